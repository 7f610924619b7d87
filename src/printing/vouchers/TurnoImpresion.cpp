#include "printing/vouchers/TurnoImpresion.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <atomic>

#include "data/DB_Dll.h"
#include "platform/vb/ArchivoEntero.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace impresion {

namespace {

std::atomic<int> gEsperaMs{20000};

IntentoImpresion*& enCurso()
{
    static IntentoImpresion* i = nullptr;
    return i;
}

// The folder of the turn files: of this user only, in his cache folder,
// which every program of his finds in the same place (the runtime folder is
// not: a program started outside the desktop's session has none, or
// another); empty when it cannot be had.
QString carpetaDeTurnos()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return QString();
    const QString carpeta = QDir(base).filePath(QStringLiteral("kelo-impresion"));
    QString porque;
    return vb::CarpetaPropia(carpeta, porque) ? carpeta : QString();
}

bool abandona(int estilo, int respuesta)
{
    switch (estilo & 0x7) {
    case prompt::vbAbortRetryIgnore:
        return respuesta == prompt::vbAbort;
    case prompt::vbOKCancel:
    case prompt::vbYesNoCancel:
    case prompt::vbRetryCancel:
        return respuesta == prompt::vbCancel;
    default:
        return false;
    }
}

} // namespace

const QString TurnoEquipo::kTitulo = QStringLiteral("Impresión de comprobantes");
const QString TurnoEquipo::kTexto
    = QStringLiteral("Otro programa de este equipo está preparando la impresión de un comprobante y todavía no terminó.\r\n"
                     "Reintentar = esperar a que termine\r\nCancelar = no imprimir");

int RespuestaQueAbandona(int estilo)
{
    switch (estilo & 0x7) {
    case prompt::vbOKCancel:
    case prompt::vbYesNoCancel:
    case prompt::vbRetryCancel:
        return prompt::vbCancel;
    case prompt::vbAbortRetryIgnore:
        return prompt::vbAbort;
    case prompt::vbYesNo:
        return prompt::vbNo;
    default:
        return prompt::vbOK;
    }
}

// ---------------------------------------------------------------- the turn

void TurnoEquipo::setEsperaMs(int ms)
{
    gEsperaMs = ms;
}

QString TurnoEquipo::archivoDe(const QString& clave)
{
    const QString carpeta = carpetaDeTurnos();
    if (carpeta.isEmpty())
        return QString();
    const QByteArray hash = QCryptographicHash::hash(clave.trimmed().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(carpeta).filePath(QStringLiteral("turno-%1.lock").arg(QString::fromLatin1(hash)));
}

TurnoEquipo::TurnoEquipo(const QString& clave) : archivo_(archivoDe(clave)) {}

TurnoEquipo::~TurnoEquipo()
{
    suelta();
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

bool TurnoEquipo::toma(const std::function<int(const QString&, int, const QString&)>& caja)
{
    if (tomado_)
        return true;
#ifdef Q_OS_UNIX
    for (;;) {
        if (fd_ < 0 && !archivo_.isEmpty())
            fd_ = ::open(QFile::encodeName(archivo_).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            return true;   // nowhere to keep the turn: the rows go as they went before
        // Waited for in the order the programs came (a poll would lose every
        // turn to a program that prints again at once).
        switch (vb::TomaCerrojo(fd_, QDeadlineTimer(gEsperaMs.load()))) {
        case vb::Cerrojo::Tomado:
            tomado_ = true;
            return true;
        case vb::Cerrojo::SinCerrojos:
            return true;   // the system keeps no such locks here
        case vb::Cerrojo::Vencido:
            // The wait left behind still holds this handle: the next one is
            // made on a handle of its own.
            ::close(fd_);
            fd_ = -1;
            break;
        }
        if (caja(kTexto, prompt::vbRetryCancel + prompt::vbExclamation, kTitulo) != prompt::vbRetry)
            return false;
    }
#else
    Q_UNUSED(caja);
    return true;
#endif
}

void TurnoEquipo::suelta()
{
    if (!tomado_)
        return;
    tomado_ = false;
#ifdef Q_OS_UNIX
    ::flock(fd_, LOCK_UN);
#endif
}

qint64 TurnoEquipo::cuenta()
{
    qint64 n = 0;
#ifdef Q_OS_UNIX
    if (fd_ < 0 || ::pread(fd_, &n, sizeof n, 0) != ssize_t(sizeof n))
        return 0;
#endif
    return n;
}

void TurnoEquipo::empiezaArmado()
{
#ifdef Q_OS_UNIX
    if (fd_ < 0 || !tomado_)
        return;
    const qint64 n = cuenta() + 1;
    if (::pwrite(fd_, &n, sizeof n, 0) == ssize_t(sizeof n))
        mia_ = n;
#endif
}

bool TurnoEquipo::propias()
{
    if (fd_ < 0)
        return true;
    return cuenta() == mia_;
}

// ---------------------------------------------------------------- one print

IntentoImpresion::IntentoImpresion(const QString& clave)
    : turno_(clave), previo_(prompt::installedHandler()), anterior_(enCurso())
{
    prompt::setHandler(this);
    enCurso() = this;
}

IntentoImpresion::~IntentoImpresion()
{
    restaura();
}

void IntentoImpresion::restaura()
{
    if (prompt::installedHandler() == this)
        prompt::setHandler(previo_);
    if (enCurso() == this)
        enCurso() = anterior_;
    turno_.suelta();
    if (anulada_)
        gDB().gCnn.setWaitForLocks(true);
}

IntentoImpresion* IntentoImpresion::actual()
{
    return enCurso();
}

bool IntentoImpresion::anuladaActual()
{
    return enCurso() && enCurso()->anulada();
}

void IntentoImpresion::anula()
{
    anulada_ = true;
    turno_.suelta();
    gDB().gCnn.setWaitForLocks(false);
}

template <class F>
auto IntentoImpresion::debajo(F&& f)
{
    prompt::setHandler(previo_);
    struct Vuelve {
        IntentoImpresion* i;
        ~Vuelve() { prompt::setHandler(i); }
    } vuelve{this};
    return f();
}

int IntentoImpresion::muestra(const QString& text, int style, const QString& title)
{
    // Straight to the handler: the prompt layer has done its part for this box.
    return debajo([&] { return prompt::handler()->msgBox(text, style, title); });
}

bool IntentoImpresion::tomaTurno()
{
    if (anulada_)
        return false;
    if (turno_.tomado())
        return true;
    // The question of the wait is this print's own box, shown as any other.
    if (turno_.toma([this](const QString& t, int s, const QString& ti) {
            return debajo([&] { return prompt::MsgBox(t, s, ti); });
        }))
        return true;
    anula();
    return false;
}

bool IntentoImpresion::antesDeLeer()
{
    if (!tomaTurno())
        return false;
    if (turno_.propias() || !rearma_)
        return true;
    // Another program of this workstation built its rows while this print
    // waited for the user: this print's are built again.
    return rearma_() && !anulada_;
}

int IntentoImpresion::msgBox(const QString& text, int style, const QString& title)
{
    if (anulada_)
        return RespuestaQueAbandona(style);
    const bool tenia = turno_.tomado();
    turno_.suelta();
    const int respuesta = muestra(text, style, title);
    if (abandona(style, respuesta)) {
        anula();
        return respuesta;
    }
    if (tenia && !tomaTurno())
        return RespuestaQueAbandona(style);
    return respuesta;
}

QString IntentoImpresion::inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok)
{
    if (anulada_) {
        if (ok)
            *ok = false;
        return QString();
    }
    const bool tenia = turno_.tomado();
    turno_.suelta();
    const QString respuesta = debajo([&] { return prompt::handler()->inputBox(text, title, defaultText, ok); });
    if (tenia)
        tomaTurno();
    return respuesta;
}

void IntentoImpresion::endProgram(int exitCode)
{
    restaura();
    prompt::EndProgram(exitCode);
}

void IntentoImpresion::endProgramFromLoop(int exitCode)
{
    debajo([&] { prompt::EndProgramFromLoop(exitCode); });
}

} // namespace impresion

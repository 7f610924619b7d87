#include "printing/vouchers/TurnoImpresion.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <atomic>

#include "data/DB_Dll.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/CarpetaUsuario.h"
#include "printing/vouchers/ArmadoEnTransaccion.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace impresion {

namespace {

std::atomic<int> gEsperaMs{20000};
std::atomic<int> gIntentosLectura{5};

// Slices of the wait for the turn between two looks at the window system's events.
constexpr int kTajadaMs = 40;

IntentoImpresion*& enCurso()
{
    static IntentoImpresion* i = nullptr;
    return i;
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
const QString IntentoImpresion::kTextoReemplazadas
    = QStringLiteral("Otros programas de este equipo reemplazan una y otra vez los datos de impresión con los de sus "
                     "comprobantes, y los de este no se pudieron leer antes de que cambiaran.\r\n"
                     "Reintentar = volver a intentarlo\r\nCancelar = no imprimir");

// ---------------------------------------------------------------- the turn

void TurnoEquipo::setEsperaMs(int ms)
{
    gEsperaMs = ms;
}

QString TurnoEquipo::carpeta()
{
    // The user's cache folder, which every program of his finds in the same
    // place (the runtime folder is not: a program started outside the
    // desktop's session has none, or another).
    const QString base = vb::CarpetaCacheUsuario();
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("kelo-impresion"));
}

QString TurnoEquipo::nombreDe(const QString& clave)
{
    const QByteArray hash = QCryptographicHash::hash(clave.trimmed().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("turno-%1.lock").arg(QString::fromLatin1(hash));
}

TurnoEquipo::TurnoEquipo(const QString& clave) : nombre_(nombreDe(clave)) {}

TurnoEquipo::~TurnoEquipo()
{
    suelta();
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

std::optional<Turno> TurnoEquipo::abre()
{
#ifdef Q_OS_UNIX
    const QString c = carpeta();
    QString porque;
    if (c.isEmpty() || !vb::CarpetaPropia(c, porque))
        return Turno::SinCarpeta;
    // The folder checked again on its open handle (it may have changed since),
    // and the file opened through it: never a link, never another user's.
    const int dir = ::open(QFile::encodeName(c).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return Turno::SinCarpeta;
    struct stat st {};
    if (::fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(dir);
        return Turno::SinCarpeta;
    }
    // Read-only, never written: a full disk that lets the file be made costs
    // nothing. O_NONBLOCK: a FIFO at its name does not hold the open.
    const int fd = ::openat(dir, QFile::encodeName(nombre_).constData(),
                            O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    const int numero = errno;
    ::close(dir);
    if (fd < 0)
        return numero == ELOOP || numero == EISDIR || numero == ENXIO ? Turno::NoEsArchivo : Turno::SinArchivo;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return Turno::NoEsArchivo;
    }
    fd_ = fd;
    return std::nullopt;
#else
    return Turno::SinCarpeta;
#endif
}

Turno TurnoEquipo::toma(const Espera& espera)
{
    if (tomado_)
        return Turno::Tomado;
#ifdef Q_OS_UNIX
    for (;;) {
        if (fd_ < 0)
            if (const std::optional<Turno> sin = abre())
                return *sin;
        // Waited for in the order the programs came, the window's events let
        // through meanwhile.
        std::optional<vb::Cerrojo> r;
        try {
            r = vb::TomaCerrojo(fd_, QDeadlineTimer(gEsperaMs.load()), espera.pausa, kTajadaMs);
        } catch (...) {
            // Left behind as below, and what the pause threw goes on.
            ::close(fd_);
            fd_ = -1;
            throw;
        }
        if (!r || *r == vb::Cerrojo::Vencido) {
            // The wait left behind still holds a copy of this handle and lets
            // go of what it gets: the next wait is made on a handle of its own.
            ::close(fd_);
            fd_ = -1;
            if (!r)
                return Turno::Abandonado;
        } else if (*r == vb::Cerrojo::Tomado) {
            tomado_ = true;
            return Turno::Tomado;
        } else {
            return Turno::SinCerrojos;   // ENOLCK and the like: the system keeps no such locks here
        }
        if (!espera.caja || espera.caja(kTexto, prompt::vbRetryCancel + prompt::vbExclamation, kTitulo) != prompt::vbRetry)
            return Turno::Abandonado;
    }
#else
    Q_UNUSED(espera);
    return Turno::SinCarpeta;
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

// ---------------------------------------------------------------- a close asked

// Sees the requests to close the program that reach it while a print is under
// way: the close box of one of the windows it had when the print began, and
// Esc typed in one of them (the stock card takes both as its close, and ends
// once its work is over). Windows the print opens (its preview) do not count.
class VigiaCierre : public QObject {
public:
    VigiaCierre() : finYaPedido_(prompt::EndRequested())
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                ventanas_ << w;
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~VigiaCierre() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    VigiaCierre(const VigiaCierre&) = delete;
    VigiaCierre& operator=(const VigiaCierre&) = delete;
    bool pedido() const { return pedido_ || (prompt::EndRequested() && !finYaPedido_); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Close) {
            if (esDeLasVentanas(o, false))
                pedido_ = true;
        } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            if (esDeLasVentanas(o, true))
                pedido_ = true;
        }
        return false;
    }

private:
    bool esDeLasVentanas(QObject* o, bool dentro) const
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w)
            return false;
        QWidget* ventana = dentro ? w->window() : w;
        for (const QPointer<QWidget>& v : ventanas_)
            if (v == ventana)
                return true;
        return false;
    }
    QList<QPointer<QWidget>> ventanas_;
    bool pedido_ = false;
    bool finYaPedido_;   // the program's end was asked for before the print
};

// ---------------------------------------------------------------- one print

IntentoImpresion::IntentoImpresion(const QString& clave)
    : clave_(clave), turno_(clave), previo_(prompt::installedHandler()), anterior_(enCurso()),
      vigia_(std::make_unique<VigiaCierre>())
{
    prompt::setHandler(this);
    enCurso() = this;
}

IntentoImpresion::~IntentoImpresion()
{
    restaura();
}

void IntentoImpresion::setIntentosLectura(int n)
{
    gIntentosLectura = n;
}

void IntentoImpresion::restaura()
{
    if (prompt::installedHandler() == this)
        prompt::setHandler(previo_);
    if (enCurso() == this)
        enCurso() = anterior_;
    terminaGuarda();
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
    terminaGuarda();
    turno_.suelta();
    gDB().gCnn.setWaitForLocks(false);
}

bool IntentoImpresion::cierrePedido() const
{
    return vigia_->pedido();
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

bool IntentoImpresion::pausa(int ms)
{
    const QDeadlineTimer plazo(ms);
    do {
        vb::DoEvents();
        if (cierrePedido())
            return false;
        QThread::msleep(std::clamp<qint64>(plazo.remainingTime(), 0, 10));
    } while (!plazo.hasExpired());
    return !cierrePedido();
}

bool IntentoImpresion::tomaTurno()
{
    if (anulada_)
        return false;
    if (turno_.tomado())
        return true;
    TurnoEquipo::Espera espera;
    // The question of the wait is this print's own box, shown as any other.
    espera.caja = [this](const QString& t, int s, const QString& ti) {
        return debajo([&] { return prompt::MsgBox(t, s, ti); });
    };
    // A close asked meanwhile ends the wait: the print is given up, without a box.
    espera.pausa = [this] {
        vb::DoEvents();
        return !cierrePedido();
    };
    if (turno_.toma(espera) != Turno::Abandonado)
        return true;   // held, or no turn here: the print goes on without it
    anula();
    return false;
}

void IntentoImpresion::terminaGuarda()
{
    if (!guarda_)
        return;
    guarda_ = false;
    DeshaceTransaccion();   // it wrote nothing
}

void IntentoImpresion::terminaLectura()
{
    terminaGuarda();
    turno_.suelta();
}

bool IntentoImpresion::antesDeLeer()
{
    if (!tomaTurno())
        return false;
    if (!marca_)
        return true;   // no rows of this print to check (none built)
    for (;;) {
        for (int vez = 0; vez < gIntentosLectura.load(); ++vez) {
            if (vez > 0) {
                // Another program replaced the rows: built again, after a
                // short pause of its own (two programs doing the same do not
                // keep meeting), the window system's events let through.
                if (!pausa(QRandomGenerator::global()->bounded(20, 150))) {
                    anula();   // the program was asked to close: given up, without a box
                    return false;
                }
                if (!rearma_ || !rearma_() || anulada_)
                    return false;
                vb::DoEvents();
                if (cierrePedido()) {
                    anula();
                    return false;
                }
            }
            // A connection lost since is opened anew (told by the data-access
            // object when it cannot: the print ends there).
            if (gDB().gCnn.State() != ado::adStateOpen && !gDB().AsegurarConexion())
                return false;
            gDB().gCnn.BeginTrans();
            guarda_ = true;
            MarcaFilas ahora;
            try {
                ahora = LeeMarca(clave_, Lectura::Retiene);
            } catch (...) {
                terminaGuarda();
                throw;
            }
            if (ahora == *marca_)
                return true;   // the report reads now, inside this transaction
            terminaGuarda();
        }
        // Other programs of the workstation keep replacing the rows: the user
        // decides (a close asked meanwhile gives the print up, without a box).
        if (cierrePedido()) {
            anula();
            return false;
        }
        if (prompt::MsgBox(kTextoReemplazadas, prompt::vbRetryCancel + prompt::vbExclamation, TurnoEquipo::kTitulo)
                != prompt::vbRetry
            || !tomaTurno())
            return false;
    }
}

int IntentoImpresion::msgBox(const QString& text, int style, const QString& title)
{
    if (anulada_)
        return prompt::RespuestaQueAbandona(style);
    terminaGuarda();
    const bool tenia = turno_.tomado();
    turno_.suelta();
    const int respuesta = muestra(text, style, title);
    if (respuesta == prompt::vbIgnore && omitida_.isEmpty())
        omitida_ = text;
    if (abandona(style, respuesta)) {
        anula();
        return respuesta;
    }
    if (tenia && !tomaTurno())
        return prompt::RespuestaQueAbandona(style);
    return respuesta;
}

QString IntentoImpresion::inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok)
{
    if (anulada_) {
        if (ok)
            *ok = false;
        return QString();
    }
    terminaGuarda();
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

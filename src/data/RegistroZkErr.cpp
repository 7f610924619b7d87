#include "data/RegistroZkErr.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "data/RegistroZkErrC.h"
#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/App.h"
#include "platform/vb/Text1252.h"
#include "platform/vb/TextoAMostrar.h"

using textosql::Trim;

namespace zkerr {

namespace {
std::function<QDateTime()>& reloj()
{
    static std::function<QDateTime()> r;
    return r;
}
} // namespace

QString Mensaje(const vb::ErrInfo& e)
{
    // A description may quote a connection string, a folder's name or a
    // driver's words: shown and logged with its passwords masked and its
    // controls as blanks (a line break would start a line of the log).
    return QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(e.Number) + QStringLiteral(") ")
           + Trim(vb::textoAMostrar(e.Description));
}

QString ParteRutina(const QVariant& Rutina)
{
    if (!Rutina.isValid() || Rutina.isNull())
        return QString();
    return QStringLiteral(" - ") + textosql::TextoDe(Rutina);
}

QString PalabraRespuesta(int respuesta, bool conAcento)
{
    switch (respuesta) {
    case prompt::vbRetry:
        return QStringLiteral("Reintentar");
    case prompt::vbIgnore:
        return QStringLiteral("Ignorar");
    case prompt::vbAbort:
        return QStringLiteral("Abortar");
    case prompt::vbCancel:
        return QStringLiteral("Cancelar");
    case prompt::vbYes:
        return conAcento ? QStringLiteral("Sí") : QStringLiteral("Si");
    case prompt::vbNo:
        return QStringLiteral("No");
    default:
        return QString();
    }
}

QString Linea(const QDateTime& momento, const QString& parteRutina, const QString& mensaje,
              const QString& etiquetaRespuesta, const QString& palabra)
{
    // Month first, hyphens and colons whatever the regional settings say.
    // One line whatever its parts hold: their controls are blanks.
    const QString fecha = momento.date().toString(QStringLiteral("MM-dd-yyyy"));
    const QString hora = momento.time().toString(QStringLiteral("HH:mm:ss"));
    return vb::blankControls(fecha + QLatin1Char(' ') + hora + QStringLiteral(" Rutina: ") + Trim(parteRutina)
                             + QStringLiteral(" Mensaje ") + Trim(mensaje) + etiquetaRespuesta + palabra);
}

Log Log::DelReporte()
{
    Log log;
    KeloCarpetasZkErr carpetas;
    const int n = kelo_carpetas_zkerr(&carpetas);
    for (int i = 0; i < n; ++i)
        log.lugares_.append({QByteArray(carpetas.carpeta[i]), QByteArray()});
    return log;
}

Log Log::DelAcceso(const QString& ruta, const QString& carpeta)
{
    Log log = DelReporte();
    if (!ruta.isEmpty()) {
        const QFileInfo archivo(ruta);
        log.lugares_.prepend({QFile::encodeName(archivo.path()), QFile::encodeName(archivo.fileName())});
    } else {
        QString c = vb::toLocalSeparators(carpeta);
        while (c.size() > 1 && c.endsWith(QLatin1Char('/')))
            c.chop(1);
        log.lugares_.prepend({QFile::encodeName(c.isEmpty() ? QStringLiteral("/") : c), QByteArray()});
    }
    return log;
}

Log::Log(Log&& otro) noexcept
    : lugares_(std::move(otro.lugares_)), actual_(otro.actual_), fd_(otro.fd_), creado_(otro.creado_),
      ruta_(std::move(otro.ruta_))
{
    otro.fd_ = -1;
}

Log::~Log()
{
    cierra();
}

void Log::cierra()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool Log::abreDesde(int lugar)
{
    cierra();
    for (actual_ = lugar; actual_ < lugares_.size(); ++actual_) {
        const Lugar& l = lugares_.at(actual_);
        char ruta[PATH_MAX * 2];
        int creado = 0;
        fd_ = kelo_abre_log_creando(l.carpeta.constData(), l.nombre.isEmpty() ? nullptr : l.nombre.constData(), ruta,
                                    sizeof ruta, &creado);
        creado_ = creado != 0;
        if (fd_ >= 0) {
            ruta_ = QFile::decodeName(ruta);
            return true;
        }
    }
    return false;
}

bool Log::Abre()
{
    return abreDesde(0);
}

bool Log::Escribe(const QString& linea)
{
    const QByteArray bytes = vb::toWindows1252(linea + QStringLiteral("\r\n"));
    // The open log first (where none is, the places from the first); a
    // failure there goes on to the places after it, once each.
    if (fd_ < 0 && !abreDesde(0))
        return false;
    while (fd_ >= 0) {
        if (kelo_agrega_fd(fd_, bytes.constData(), size_t(bytes.size())) == 1) {
            creado_ = false;
            return true;
        }
        // A log made for this line, which took none of it, goes again.
        if (creado_) {
            const Lugar& l = lugares_.at(actual_);
            kelo_quita_log_vacio(fd_, l.carpeta.constData(), l.nombre.isEmpty() ? nullptr : l.nombre.constData());
        }
        if (!abreDesde(actual_ + 1))
            break;
    }
    ruta_.clear();
    return false;
}

QDateTime Ahora()
{
    return reloj() ? reloj()() : QDateTime::currentDateTime();
}

void setReloj(std::function<QDateTime()> r)
{
    reloj() = std::move(r);
}

} // namespace zkerr

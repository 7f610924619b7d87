#include "data/RegistroZkErr.h"

#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoRegular.h"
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

QString ArchivoEnCarpeta(const QString& carpeta)
{
    QString c = ClsUtiles().AgregaBarra(vb::toLocalSeparators(carpeta));
    if (!c.endsWith(QLatin1Char('/')))
        c += QLatin1Char('/');
    c.chop(1);
    return vb::resolveFile(c.isEmpty() ? QStringLiteral("/") : c, QStringLiteral("ZKERR.LOG"));
}

bool Abre(QFile& f, const QString& ruta)
{
    if (ruta.isEmpty())
        return false;
    // Never a FIFO or device: the log is opened on every error, and one of
    // those at its name would hold the program.
    return vb::AbreArchivoRegularParaAgregar(f, ruta);
}

void Escribe(QFile& f, const QString& linea)
{
    if (f.isOpen())
        f.write(vb::toWindows1252(linea + QStringLiteral("\r\n")));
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

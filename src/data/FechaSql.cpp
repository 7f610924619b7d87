/*
 * Writes dates as the text of SQL literals, the pattern chosen by the connection string's engine,
 * and reads typed text back into a date.
 */
#include "data/FechaSql.h"

#include "data/DB_Dll.h"
#include "platform/ado/ConnectionString.h"
#include "platform/vb/Format.h"

namespace textosql {

namespace {

bool motorEmbebido(const QString& cadena)
{
    const ado::ConnectionParams p = ado::parseConnectionString(cadena);
    return ado::isEmbeddedServer(p) || ado::isJetProvider(p.provider);
}

QString cadenaActual()
{
    DB_Dll& db = gDB();
    // Any state but open, even one still connecting, falls back to gConnString.
    return db.gCnn.State() == ado::adStateOpen ? db.gCnn.ConnectionString() : db.gConnString;
}

} // namespace

QString FechaSql(const QDate& fecha, const QString& cadenaConexion)
{
    // An invalid QDate comes out as an empty string, so callers check it first.
    return fecha.toString(motorEmbebido(cadenaConexion) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyyMMdd"));
}

QString FechaHoraSql(const QDateTime& fechaHora, const QString& cadenaConexion)
{
    return fechaHora.toString(motorEmbebido(cadenaConexion) ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                            : QStringLiteral("yyyyMMdd HH:mm:ss"));
}

QString FechaSql(const QDate& fecha) { return FechaSql(fecha, cadenaActual()); }

QString FechaHoraSql(const QDateTime& fechaHora) { return FechaHoraSql(fechaHora, cadenaActual()); }

bool FechaTexto(const QString& texto, QDate& fecha)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || !vb::IsDate(t))
        return false;
    const QDateTime d = vb::CDate(t);
    // Day zero of VB dates marks a time alone: "15:32" is refused, and so is 30/12/1899 typed in
    // full.
    if (!d.isValid() || d.date() == QDate(1899, 12, 30))
        return false;
    // Reached only on success; a false return leaves the caller's date as it was.
    fecha = d.date();
    return true;
}

} // namespace textosql

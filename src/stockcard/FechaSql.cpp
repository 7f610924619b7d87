/*
 * Reads typed text as a date and writes dates as the database engine takes them.
 */
#include "stockcard/FechaSql.h"

#include "data/DB_Dll.h"
#include "platform/ado/ConnectionString.h"
#include "platform/vb/Format.h"

bool FechaTexto(const QString& texto, QDate& fecha)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || !vb::IsDate(t))
        return false;
    // A time alone is no date.
    const QDateTime d = vb::CDate(t);
    // A bare time converts to 30 December 1899, so that date itself is refused too.
    if (!d.isValid() || d.date() == QDate(1899, 12, 30))
        return false;
    fecha = d.date();
    return true;
}

QString FechaSql(const QDate& fecha)
{
    DB_Dll& db = gDB();
    const QString cadena = db.gCnn.State() == ado::adStateOpen ? db.gCnn.ConnectionString() : db.gConnString;
    const ado::ConnectionParams p = ado::parseConnectionString(cadena);
    // 1 June 2024 becomes 2024-06-01 here, otherwise 20240601, which SQL Server reads alike under
    // any language setting.
    if (ado::isEmbeddedServer(p) || ado::isJetProvider(p.provider))
        return fecha.toString(QStringLiteral("yyyy-MM-dd"));
    return fecha.toString(QStringLiteral("yyyyMMdd"));
}

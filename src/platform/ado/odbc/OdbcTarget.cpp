/*
 * Turns the suite's connection parameters into an ODBC connection string and supplies the SQL
 * wording that differs between servers. buildTarget picks Oracle or SQL Server from the provider
 * name, asks odbcSetting for the driver, splits the server text with parseServer and joins
 * attributes that odbcValue has quoted. odbcSetting finds and reads the INI file again on each
 * call, so an edited file counts from the next target built. The savepoint, session and quoting
 * helpers depend on their arguments alone.
 */
#include "platform/ado/odbc/OdbcTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/ado/Ado.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/CodificacionTexto.h"

namespace ado::odbc {

namespace {

QString applicationFolder()
{
    const QString fromEnv = qEnvironmentVariable("KELO_APPDIR");
    // A variable that is set but empty counts as unset.
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath();
}

// The INI file of the application folder whose name matches without regard to case.
QString findIniFile(const QString& name)
{
    const QDir dir(applicationFolder());
    const QString exact = dir.filePath(name);
    // The exact name is tried first and spares the listing. The listing serves file systems that
    // tell case apart; of several names that differ only in case, the first one listed is taken.
    if (QFile::exists(exact))
        return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

bool isOracleProvider(const QString& provider)
{
    // Only the start is compared, so a version suffix as in "OraOLEDB.Oracle.1" does not matter.
    // Any other provider is built as SQL Server.
    return provider.startsWith(QLatin1String("OraOLEDB"), Qt::CaseInsensitive)
        || provider.startsWith(QLatin1String("MSDAORA"), Qt::CaseInsensitive);
}

// Writes the attribute even when the value is empty ("DATABASE=;"), so a caller that wants it
// absent has to test first.
void appendAttribute(QString& out, const char* key, const QString& value)
{
    out += QLatin1String(key);
    out += QLatin1Char('=');
    out += odbcValue(value);
    out += QLatin1Char(';');
}

// The driver is always braced: names such as "ODBC Driver 18 for SQL Server" hold blanks.
QString driverAttribute(QString driver)
{
    // Within braces a single "}" would end the value, so it is doubled before the name is wrapped.
    driver.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1String("DRIVER={") + driver + QLatin1String("};");
}

} // namespace

ServerAddress parseServer(const QString& server)
{
    ServerAddress a;
    QString rest = server.trimmed();
    // "HOST,PORT" is SQL Server's own form; "HOST:PORT" is the one the suite's
    // registered-connections file carries.
    qsizetype sep = rest.indexOf(QLatin1Char(','));
    // The colon counts only when there is no comma; with a comma present, a colon before it stays
    // in the host part.
    if (sep < 0)
        sep = rest.indexOf(QLatin1Char(':'));
    if (sep >= 0) {
        // The port is cut off before the instance is looked for, or it would end up in the
        // instance name. "SRV\VENTAS,1433" gives port "1433", then instance "VENTAS", then host
        // "SRV". Parts that are not given stay empty.
        a.port = rest.mid(sep + 1).trimmed();
        rest = rest.left(sep).trimmed();
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        a.instance = rest.mid(slash + 1).trimmed();
        rest = rest.left(slash).trimmed();
    }
    a.host = rest;
    return a;
}

QString odbcSetting(const QString& key, const QString& defaultValue)
{
    const QString path = findIniFile(QString::fromLatin1(kIniFile));
    if (path.isEmpty())
        return defaultValue;
    // Only a regular file of a settings file's size is read; anything else
    // at that name (a FIFO would hold the open) leaves the default.
    const std::optional<QByteArray> content = vb::LeeArchivoRegular(path, vb::kTopeConfiguracion);
    if (!content)
        return defaultValue;
    // INI files are Windows-1252, or in the coding their byte-order mark names.
    const QStringList lines = vb::TextoDeArchivo(*content).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    bool inSection = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            // A header without its closing bracket is read to the end of the line: mid with -1
            // takes all that is left.
            const QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
            inSection = name.compare(QLatin1String(kIniSection), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" or with nothing before it are skipped. The split is at the first "=",
        // so the value may hold further ones.
        if (eq <= 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // One pair of enclosing quotes is dropped, which keeps blanks inside them. The size test
        // stops a lone quote from counting as both ends.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // The first match wins. A key with nothing after "=" returns an empty text, not
        // defaultValue, so callers that need a value must check for it.
        return value;
    }
    return defaultValue;
}

QString odbcValue(const QString& value)
{
    static const QString special = QStringLiteral(";{}");
    // Blanks at either end also call for braces, since an unbraced value may lose them when the
    // string is parsed.
    bool needsBraces = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    for (QChar c : value) {
        if (special.contains(c)) {
            needsBraces = true;
            break;
        }
    }
    if (!needsBraces)
        return value;
    QString escaped = value;
    // For example, "a;b}c" becomes "{a;b}}c}".
    escaped.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

QString missingDriverMessage(Dbms dbms, const QString& driver)
{
    const bool oracle = dbms == Dbms::Oracle;
    const QString named = driver.isEmpty() ? QString() : QStringLiteral(" con el nombre '%1'").arg(driver);
    return QStringLiteral("No hay un controlador ODBC de %1 instalado%2 (clave %3 de %4).")
        .arg(QLatin1String(oracle ? "Oracle" : "SQL Server"), named,
             QLatin1String(oracle ? kOracleDriverKey : kSqlServerDriverKey), QLatin1String(kIniFile));
}

OdbcTarget buildTarget(const ConnectionParams& params)
{
    OdbcTarget t;
    if (isOracleProvider(params.provider)) {
        t.dbms = Dbms::Oracle;
        t.settingKey = QString::fromLatin1(kOracleDriverKey);
        t.driver = odbcSetting(t.settingKey).trimmed();
        // Covers a missing file, a missing key and an empty value alike, as each leaves the driver
        // empty.
        if (t.driver.isEmpty())
            throw vb::VbError(vb::ErrInfo{err::Unspecified, missingDriverMessage(t.dbms), QString(),
                                          QStringLiteral("IM002"), 0});
        // Oracle's "Data Source" is the net service name.
        const QString source = params.server.isEmpty() ? params.database : params.server;
        QString s = driverAttribute(t.driver);
        appendAttribute(s, "DBQ", source);
        // User and password are written here even when empty, unlike in the SQL Server branch
        // below.
        appendAttribute(s, "UID", params.user);
        appendAttribute(s, "PWD", params.password);
        t.connectionString = s;
        return t;
    }

    t.dbms = Dbms::SqlServer;
    t.settingKey = QString::fromLatin1(kSqlServerDriverKey);
    t.driver = odbcSetting(t.settingKey, QString::fromLatin1(kDefaultSqlServerDriver)).trimmed();
    // The default passed above serves only a missing file or key; this covers a key that is
    // present but blank.
    if (t.driver.isEmpty())
        t.driver = QString::fromLatin1(kDefaultSqlServerDriver);

    const ServerAddress a = parseServer(params.server);
    QString s = driverAttribute(t.driver);
    // FreeTDS takes the port as an attribute of its own and finds a named
    // instance through the server's browser service (the port, when given,
    // wins over the instance); the vendor's drivers read "HOST\INSTANCE,PORT".
    const bool freeTds = t.driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive)
        || t.driver.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
    if (freeTds) {
        // "SRV\VENTAS" gives "SERVER=SRV\VENTAS;", while "SRV\VENTAS,1433" gives
        // "SERVER=SRV;PORT=1433;" with the instance left out.
        if (!a.instance.isEmpty() && a.port.isEmpty())
            appendAttribute(s, "SERVER", a.host + QLatin1Char('\\') + a.instance);
        else
            appendAttribute(s, "SERVER", a.host);
        if (!a.port.isEmpty())
            appendAttribute(s, "PORT", a.port);
    } else {
        QString server = a.host;
        // The instance must come before the port, so the parts go back together as
        // "SRV\VENTAS,1433".
        if (!a.instance.isEmpty())
            server += QLatin1Char('\\') + a.instance;
        if (!a.port.isEmpty())
            server += QLatin1Char(',') + a.port;
        appendAttribute(s, "SERVER", server);
    }
    appendAttribute(s, "DATABASE", params.database);
    // With no user, neither UID nor PWD is written, and a password given alone is dropped.
    if (!params.user.isEmpty()) {
        appendAttribute(s, "UID", params.user);
        appendAttribute(s, "PWD", params.password);
    }
    t.connectionString = s;
    return t;
}

QString savepointStatement(Dbms dbms, SavepointAction action, const QString& name)
{
    if (dbms == Dbms::SqlServer) {
        // Each action returns here, so SQL Server never reaches the standard wording below.
        switch (action) {
        case SavepointAction::Mark: return QStringLiteral("SAVE TRANSACTION ") + name;
        case SavepointAction::RollBackTo: return QStringLiteral("ROLLBACK TRANSACTION ") + name;
        case SavepointAction::Release: return QString();
        }
    }
    switch (action) {
    case SavepointAction::Mark: return QStringLiteral("SAVEPOINT ") + name;
    case SavepointAction::RollBackTo: return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name;
    // Only SQLite gets a statement to run; for the others the caller receives an empty text and
    // has nothing to execute.
    case SavepointAction::Release: return dbms == Dbms::Sqlite ? QStringLiteral("RELEASE SAVEPOINT ") + name : QString();
    }
    return QString();
}

QStringList sessionStatements(Dbms dbms)
{
    if (dbms == Dbms::SqlServer)
        return {QStringLiteral("SET DATEFORMAT dmy")};
    return {};
}

QString quoteIdentifier(Dbms dbms, const QString& name)
{
    QString n = name;
    if (dbms == Dbms::SqlServer) {
        // "a]b" becomes "[a]]b]". The whole text is quoted as one identifier, so "dbo.T" would
        // become "[dbo.T]"; owner and table have to be quoted separately.
        n.replace(QLatin1Char(']'), QLatin1String("]]"));
        return QLatin1Char('[') + n + QLatin1Char(']');
    }
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace ado::odbc

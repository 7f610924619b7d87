#include "platform/ado/odbc/OdbcErrors.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "platform/ado/Ado.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/Engine.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/vb/TextoAMostrar.h"

namespace ado::odbc {

namespace {

struct Mapped {
    long native = 0;
    QString sqlState;
    bool ok = false;
};

// Oracle's codes onto SQL Server's; the message stays Oracle's.
Mapped mapOracleNative(long native)
{
    struct Row {
        std::initializer_list<long> codes;
        long native;
        const char* state;
    };
    static const Row rows[] = {
        {{1}, 2627, "23000"},
        {{1400, 1407}, 515, "23000"},
        {{2290, 2291, 2292}, 547, "23000"},
        {{942}, 208, "42S02"},
        {{904}, 207, "42S22"},
        {{1401, 12899}, 8152, "22001"},
        {{900, 901, 903, 905, 906, 907, 911, 917, 920, 921, 923, 933, 936}, 102, "42000"},
        {{1012, 3113, 3114, 3135, 12170, 12541, 12560}, 11, "08S01"},
        {{54, 30006}, kLockTimeoutNative, "HYT00"},   // resource busy: the lock-wait time-out
    };
    Mapped m;
    for (const Row& r : rows) {
        for (long c : r.codes) {
            if (c == native) {
                m.native = r.native;
                m.sqlState = QString::fromLatin1(r.state);
                m.ok = true;
                return m;
            }
        }
    }
    return m;
}

bool isLostLinkState(const QString& state)
{
    return state == QLatin1String("08S01") || state == QLatin1String("08003") || state == QLatin1String("08007");
}

// Where the message itself begins after the "[vendor][component]" tags in
// front of it; the tags go to `tags`.
qsizetype afterTags(const QString& message, QStringList* tags = nullptr)
{
    qsizetype pos = 0;
    while (pos < message.size() && message.at(pos) == QLatin1Char('[')) {
        const qsizetype end = message.indexOf(QLatin1Char(']'), pos);
        if (end < 0)
            break;
        if (tags)
            tags->append(message.mid(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return pos;
}

// Whether a record is the driver manager's own ("[unixODBC][Driver Manager]...").
bool fromDriverManager(const QString& message)
{
    QStringList tags;
    afterTags(message, &tags);
    return tags.contains(QLatin1String("Driver Manager"));
}

// What the records of a connection that could not be made tell of its
// encryption (the current SQL Server driver encrypts by default), from the
// least said to the most: nothing, a failure of the encrypted link, a server
// certificate the driver does not trust (OpenSSL's "certificate verify
// failed", Windows' untrusted chain), and the two causes of a refused
// certificate that are not its authority: its dates (expired, or not valid
// yet) and a host name it is not for (a server sought by its IP address that
// the certificate does not name is OpenSSL's "IP address mismatch").
enum class Encryption { Nothing, Link, Untrusted, Expired, OtherHost };
Encryption encryptionFailure(const DiagRecord& r)
{
    // Windows' codes (the driver's native code of the record).
    constexpr long kUntrustedRoot = -2146893019;   // 0x80090325 SEC_E_UNTRUSTED_ROOT
    constexpr long kCertExpired = -2146893016;     // 0x80090328 SEC_E_CERT_EXPIRED
    constexpr long kChainExpired = -2146762495;    // 0x800B0101 CERT_E_EXPIRED
    constexpr long kWrongPrincipal = -2146893022;  // 0x80090322 SEC_E_WRONG_PRINCIPAL
    constexpr long kNameNoMatch = -2146762481;     // 0x800B010F CERT_E_CN_NO_MATCH
    const QString m = r.message.mid(afterTags(r.message));
    const auto says = [&m](const char* words) { return m.contains(QLatin1String(words), Qt::CaseInsensitive); };
    const bool ssl = says("SSL Provider") || says("SSL routines");
    const bool certificate = ssl || says("certificate");
    if (r.native == kCertExpired || r.native == kChainExpired
        || (certificate && (says("has expired") || says("not yet valid") || says("not within its validity period"))))
        return Encryption::Expired;
    if (r.native == kWrongPrincipal || r.native == kNameNoMatch
        || (certificate
            && (says("name mismatch") || says("IP address mismatch") || says("name does not match")
                || says("principal name is incorrect"))))
        return Encryption::OtherHost;
    if (r.native == kUntrustedRoot || says("certificate verify failed") || (ssl && says("certificate")))
        return Encryption::Untrusted;
    return ssl ? Encryption::Link : Encryption::Nothing;
}

// The most the records tell (the first of two causes that say as much).
Encryption encryptionFailure(const QVector<DiagRecord>& records)
{
    Encryption found = Encryption::Nothing;
    for (const DiagRecord& r : records) {
        const Encryption e = encryptionFailure(r);
        const bool cause = e == Encryption::Expired || e == Encryption::OtherHost;
        if (cause)
            return e;
        found = std::max(found, e);
    }
    return found;
}

QString driverNotUsable(const QString& state)
{
    return QStringLiteral("El administrador de controladores ODBC no pudo cargar o usar el controlador (estado %1).").arg(state);
}

// What the driver or the driver manager says of its own (the connection
// classes 08 and IM, the time-outs HYT00 and HYT01, calls out of order, any
// record of the manager itself; never a message of the server), in the
// user's words, one sentence per cause, told by its state first; empty for
// anything else.
QString clientText(const DiagRecord& primary, const QString& statement, const QVector<DiagRecord>& records)
{
    const QString& state = primary.sqlState;
    const long native = primary.native;
    if (state == QLatin1String("IM002"))
        return dataSourceNotFound().Description;
    if (state.startsWith(QLatin1String("IM")))
        return driverNotUsable(state);
    if (state == QLatin1String("08001")) {
        switch (encryptionFailure(records)) {
        case Encryption::Expired:
            return QStringLiteral("No se pudo conectar con el servidor: el certificado del servidor está vencido o "
                                  "todavía no es válido (la conexión va cifrada y el controlador no acepta un "
                                  "certificado fuera de sus fechas de validez).");
        case Encryption::OtherHost:
            return QStringLiteral("No se pudo conectar con el servidor: el certificado del servidor no corresponde a su "
                                  "nombre (la conexión va cifrada y el nombre con el que se buscó el servidor no es "
                                  "ninguno de los que nombra su certificado).");
        case Encryption::Untrusted:
            return QStringLiteral("No se pudo conectar con el servidor: el controlador no confía en el certificado del "
                                  "servidor (la conexión va cifrada y el certificado no es de una autoridad en la que "
                                  "confíe este equipo).");
        case Encryption::Link:
            return QStringLiteral("No se pudo conectar con el servidor: no se pudo establecer la conexión cifrada con él.");
        case Encryption::Nothing:
            break;
        }
        return QStringLiteral("No se pudo conectar con el servidor: no existe, no está en marcha o no acepta la "
                              "conexión.");
    }
    if (state == QLatin1String("08003"))
        return QStringLiteral("La conexión con el servidor no está abierta.");
    if (isLostLinkState(state))
        return QStringLiteral("Se perdió la comunicación con el servidor: falló la red o el servidor dejó de responder.");
    if ((state == QLatin1String("HYT00") || state == QLatin1String("HYT01")) && native == 0)
        return !statement.isEmpty() && state == QLatin1String("HYT00")
                   ? commandTimeout().Description
                   : QStringLiteral("Se agotó el tiempo de espera: el servidor no respondió a tiempo.");
    if (state == QLatin1String("HY010"))
        return QStringLiteral("La operación no se pudo hacer: el controlador ODBC la recibió fuera de orden (error de "
                              "secuencia de funciones).");
    if (!fromDriverManager(primary.message))
        return QString();
    // The manager's own record of any other state: a warning that is all a
    // failed call left says the driver could not be used ("Driver does not
    // support the requested version"); anything else says no more than a
    // failure.
    if (state.startsWith(QLatin1String("01")))
        return driverNotUsable(state);
    return unspecified().Description;
}

// A record of SQLite's driver ("[SQLite]..." after the driver manager's
// tags), also before the connection could say which server it is.
bool fromSqliteDriver(const QString& message)
{
    QStringList tags;
    afterTags(message, &tags);
    return tags.contains(QLatin1String("SQLite"));
}

// A registered driver whose library the driver manager could not load
// (unixODBC says so in a warning, 01000, of the call that failed: "Can't open
// lib '/x/libdrv.so' : file not found"), named with its library; nothing for
// any other records.
std::optional<QString> driverNotLoaded(const QVector<DiagRecord>& records)
{
    static const QRegularExpression cantOpen(QStringLiteral("^Can't open lib '(.*)' : (.*)$"));
    for (const DiagRecord& r : records) {
        QStringList tags;
        const qsizetype start = afterTags(r.message, &tags);
        const QRegularExpressionMatch m = cantOpen.match(r.message.mid(start).trimmed());
        if (!m.hasMatch() || !tags.contains(QLatin1String("Driver Manager")))
            continue;
        const QString library = shownText(m.captured(1), 300);
        return m.captured(2).trimmed() == QLatin1String("file not found")
                   ? QStringLiteral("No se pudo cargar el controlador ODBC: no se encuentra su biblioteca '%1'.").arg(library)
                   : QStringLiteral("No se pudo cargar el controlador ODBC: no se puede abrir su biblioteca '%1'.").arg(library);
    }
    return std::nullopt;
}

// What the driver and its manager said, every record in its own words (the
// tags that say who said it kept), for whoever supports the shop.
QString driverWords(const QVector<DiagRecord>& records)
{
    QStringList words;
    for (const DiagRecord& r : records) {
        const QString w = r.message.trimmed();
        if (!w.isEmpty() && !words.contains(w))
            words << w;
    }
    return words.join(QStringLiteral(" / "));
}

// A description as the user may see it: any password or secret it quotes
// masked, control characters and direction marks as blanks (a server's
// message may quote the shop's data).
QString shown(const QString& description)
{
    return vb::textoAMostrar(description);
}

} // namespace

QString stripVendorPrefixes(const QString& message)
{
    return message.mid(afterTags(message)).trimmed();
}

long adoNumber(const QString& sqlState, long native)
{
    switch (native) {
    case 2627: case 2601: case 515: case 547:
        return err::IntegrityViolation;
    case 208:
        return err::NoSuchTable;
    case 207: case 102: case 105: case 156: case 170:
        return err::CommandError;
    case 8152:
        return kDataOverflow;
    case 11:
        return err::Unspecified;
    case kLockTimeoutNative:
        return kTimeout;
    default:
        break;
    }
    if (sqlState.startsWith(QLatin1String("23")))
        return err::IntegrityViolation;
    if (sqlState == QLatin1String("42S02"))
        return err::NoSuchTable;
    if (sqlState.startsWith(QLatin1String("42")) || sqlState.startsWith(QLatin1String("37")))
        return err::CommandError;
    if (sqlState == QLatin1String("22001"))
        return kDataOverflow;
    if (sqlState.startsWith(QLatin1String("22")))
        return kCantConvertValue;
    if (sqlState == QLatin1String("HYT00") || sqlState == QLatin1String("HYT01"))
        return kTimeout;
    return err::Unspecified;
}

vb::ErrInfo mapDiagnostics(const QVector<DiagRecord>& records, Dbms dbms, const QString& statement, const QString& source,
                           const QString& database, const CatalogQuery& catalog)
{
    if (records.isEmpty())
        return unspecified(source);
    vb::ErrInfo e;
    e.Source = source;
    const QString words = driverWords(records);
    if (const std::optional<QString> notLoaded = driverNotLoaded(records)) {
        e.Number = err::Unspecified;
        e.SQLState = QStringLiteral("IM003");
        e.NativeError = 0;
        e.Description = shown(withOwnWords(*notLoaded, "controlador", words));
        return e;
    }
    const DiagRecord* primary = &records.front();
    for (const DiagRecord& r : records) {
        if (!r.sqlState.startsWith(QLatin1String("01"))) {
            primary = &r;
            break;
        }
    }

    static const QRegularExpression codeSuffix(QStringLiteral(R"(\s*\(\d+\)$)"));
    QString message = stripVendorPrefixes(primary->message);
    e.SQLState = primary->sqlState;
    e.NativeError = primary->native;

    // The driver manager's records are its own, whichever driver it loaded.
    const bool manager = fromDriverManager(primary->message);
    if (!manager && (dbms == Dbms::Sqlite || fromSqliteDriver(primary->message))) {
        // SQLite's own words through its driver (SQLite's result code is the
        // record's native code), told as the embedded engine tells them; a
        // record of the driver itself, with no code of SQLite's, says nothing
        // more to the user than an unspecified failure.
        if (primary->native <= 0) {
            e.Number = adoNumber(e.SQLState, 0);
            e.NativeError = 0;
            e.Description = shown(withOwnWords(unspecified().Description, "controlador", words));
            return e;
        }
        message.remove(codeSuffix);
        const vb::ErrInfo m = sqlite::mapMessage(int(primary->native), message, statement, database, catalog);
        e.Number = m.Number;
        e.SQLState = m.SQLState;
        e.NativeError = m.NativeError;
        e.Description = shown(m.Description);
        return e;
    }
    if (dbms == Dbms::Oracle) {
        const Mapped m = mapOracleNative(primary->native);
        if (m.ok) {
            e.NativeError = m.native;
            e.SQLState = m.sqlState;
        }
    }

    if (const QString own = clientText(*primary, statement, records); !own.isEmpty())
        message = withOwnWords(own, "controlador", words);

    if (isLostLinkState(e.SQLState))
        e.NativeError = 11;
    else if (e.SQLState == QLatin1String("08001") && e.NativeError == 0)
        e.NativeError = 17;

    e.Number = adoNumber(e.SQLState, e.NativeError);
    e.Description = shown(message);
    return e;
}

vb::ErrInfo driverNotRegistered(const OdbcTarget& target, const QVector<DiagRecord>& records)
{
    const QString sentence = missingDriverMessage(target.dbms, shownText(target.driver));
    return vb::ErrInfo{err::Unspecified, shown(withOwnWords(sentence, "controlador", driverWords(records))), target.driver,
                       QStringLiteral("IM002"), 0};
}

} // namespace ado::odbc

#include "platform/ado/odbc/OdbcErrors.h"

#include <QRegularExpression>

#include "platform/ado/Ado.h"
#include "platform/ado/Engine.h"

namespace ado::odbc {

namespace {

struct Mapped {
    long native = 0;
    QString sqlState;
    QString description;
    bool ok = false;
};

// INSERT / UPDATE / DELETE / MERGE: the statement's first word, for messages
// that name the kind of statement that failed.
QString statementVerb(const QString& statement)
{
    static const QRegularExpression firstWord(QStringLiteral(R"(^\s*([A-Za-z]+))"));
    const QString word = firstWord.match(statement).captured(1).toUpper();
    if (word == QLatin1String("UPDATE") || word == QLatin1String("DELETE") || word == QLatin1String("MERGE"))
        return word;
    return QStringLiteral("INSERT");
}

QString lastToken(const QString& statement)
{
    const QStringList parts = statement.trimmed().split(QRegularExpression(QStringLiteral(R"(\s+)")), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

// "t.col" -> {"t", "col"}; "col" -> {"", "col"}
std::pair<QString, QString> splitQualified(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(), name};
    return {name.left(dot), name.mid(dot + 1)};
}

QString afterColon(const QString& message)
{
    const qsizetype colon = message.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : message.mid(colon + 1).trimmed();
}

Mapped mapSqliteMessage(const QString& message, const QString& statement)
{
    static const QRegularExpression nearToken(QStringLiteral(R"re(near "(.*)": syntax error)re"));
    static const QRegularExpression unrecognized(QStringLiteral(R"re(unrecognized token: "(.*)")re"));
    const QString verb = statementVerb(statement);
    Mapped m;
    m.ok = true;
    if (message.startsWith(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("PRIMARY KEY must be unique"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("not unique"), Qt::CaseInsensitive)) {
        // "UNIQUE constraint failed: t.a, t.b"
        const QString table = splitQualified(afterColon(message).section(QLatin1Char(','), 0, 0).trimmed()).first;
        m.native = 2627;
        m.sqlState = QStringLiteral("23000");
        m.description = QStringLiteral("Violation of PRIMARY KEY constraint 'PK_%1'. Cannot insert duplicate key in object '%1'.")
                            .arg(table);
    } else if (message.startsWith(QLatin1String("NOT NULL constraint failed"), Qt::CaseInsensitive)
               || message.contains(QLatin1String("may not be NULL"), Qt::CaseInsensitive)) {
        const auto [table, column] = splitQualified(afterColon(message));
        m.native = 515;
        m.sqlState = QStringLiteral("23000");
        m.description = QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does not allow nulls. %3 fails.")
                            .arg(column, table, verb);
    } else if (message.startsWith(QLatin1String("CHECK constraint failed"), Qt::CaseInsensitive)) {
        const QString name = afterColon(message);
        if (name.startsWith(QLatin1String("len_"), Qt::CaseInsensitive)) {
            m.native = 8152;
            m.sqlState = QStringLiteral("22001");
            m.description = QStringLiteral("String or binary data would be truncated.");
        } else {
            m.native = 547;
            m.sqlState = QStringLiteral("23000");
            m.description = QStringLiteral("The %1 statement conflicted with the CHECK constraint \"%2\".").arg(verb, name);
        }
    } else if (message.startsWith(QLatin1String("FOREIGN KEY constraint failed"), Qt::CaseInsensitive)) {
        m.native = 547;
        m.sqlState = QStringLiteral("23000");
        m.description = verb == QLatin1String("DELETE")
            ? QStringLiteral("The DELETE statement conflicted with the REFERENCE constraint.")
            : QStringLiteral("The %1 statement conflicted with the FOREIGN KEY constraint.").arg(verb);
    } else if (message.startsWith(QLatin1String("no such table"), Qt::CaseInsensitive)) {
        m.native = 208;
        m.sqlState = QStringLiteral("42S02");
        m.description = missingObject(splitQualified(afterColon(message)).second, QString()).Description;
    } else if (message.startsWith(QLatin1String("no such column"), Qt::CaseInsensitive)) {
        m.native = 207;
        m.sqlState = QStringLiteral("42S22");
        m.description = missingColumn(afterColon(message), QString()).Description;
    } else if (const auto near = nearToken.match(message); near.hasMatch()) {
        m.native = 102;
        m.sqlState = QStringLiteral("42000");
        m.description = QStringLiteral("Incorrect syntax near '%1'.").arg(near.captured(1));
    } else if (const auto token = unrecognized.match(message); token.hasMatch()) {
        m.native = 102;
        m.sqlState = QStringLiteral("42000");
        m.description = QStringLiteral("Incorrect syntax near '%1'.").arg(token.captured(1));
    } else if (message.contains(QLatin1String("incomplete input"), Qt::CaseInsensitive)
               || message.contains(QLatin1String("syntax error"), Qt::CaseInsensitive)) {
        m.native = 102;
        m.sqlState = QStringLiteral("42000");
        m.description = QStringLiteral("Incorrect syntax near '%1'.").arg(lastToken(statement));
    } else if (message.contains(QLatin1String("database is locked"), Qt::CaseInsensitive)
               || message.contains(QLatin1String("database table is locked"), Qt::CaseInsensitive)) {
        // Held by another connection past the driver's wait: the data is in use.
        const vb::ErrInfo lock = lockTimeout();
        m.native = lock.NativeError;
        m.sqlState = lock.SQLState;
        m.description = lock.Description;
    } else if (message.contains(QLatin1String("disk I/O error"), Qt::CaseInsensitive)
               || message.contains(QLatin1String("unable to open database"), Qt::CaseInsensitive)) {
        m.native = 11;
        m.sqlState = QStringLiteral("08S01");
        m.description = message;
    } else {
        m.ok = false;
    }
    return m;
}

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

} // namespace

QString stripVendorPrefixes(const QString& message)
{
    qsizetype pos = 0;
    while (pos < message.size() && message.at(pos) == QLatin1Char('[')) {
        const qsizetype end = message.indexOf(QLatin1Char(']'), pos);
        if (end < 0)
            break;
        pos = end + 1;
    }
    return message.mid(pos).trimmed();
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

vb::ErrInfo mapDiagnostics(const QVector<DiagRecord>& records, Dbms dbms, const QString& statement, const QString& source)
{
    vb::ErrInfo e;
    e.Source = source;
    if (records.isEmpty()) {
        e.Number = err::Unspecified;
        e.Description = QStringLiteral("Unspecified error");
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

    if (dbms == Dbms::Sqlite) {
        message.remove(codeSuffix);
        const Mapped m = mapSqliteMessage(message, statement);
        if (m.ok) {
            e.NativeError = m.native;
            e.SQLState = m.sqlState;
            message = m.description;
        } else {
            // SQLite's own codes mean other things than SQL Server's (its 11 is a
            // damaged file, not a lost link): an unmapped one is not passed on.
            e.NativeError = 0;
        }
    } else if (dbms == Dbms::Oracle) {
        const Mapped m = mapOracleNative(primary->native);
        if (m.ok) {
            e.NativeError = m.native;
            e.SQLState = m.sqlState;
        }
    }

    if (isLostLinkState(e.SQLState))
        e.NativeError = 11;
    else if (e.SQLState == QLatin1String("08001") && e.NativeError == 0)
        e.NativeError = 17;

    e.Number = adoNumber(e.SQLState, e.NativeError);
    e.Description = maskSecrets(message);
    return e;
}

} // namespace ado::odbc

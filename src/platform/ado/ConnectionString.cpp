/*
 * Takes OLE DB style connection strings apart, quotes values for them and decides whether the
 * embedded engine serves them. splitPairs does the one pass over the text, and the lookups work on
 * its list of pairs with lower-case keys. quoteConnectionValue must stay in step with the quote
 * rules in splitPairs, or values would not come back unchanged.
 */
#include "platform/ado/ConnectionString.h"

#include <QCoreApplication>
#include <QDir>

namespace ado {

namespace {

struct Pair {
    QString key;     // lower case, inner blanks kept, outer blanks removed
    QString value;
};

QVector<Pair> splitPairs(const QString& text)
{
    QVector<Pair> pairs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // The search stops at the first "=", so later ones belong to the value: "pwd=a=b" gives
        // key "pwd" and value "a=b".
        int eq = -1;
        int j = i;
        while (j < n && text[j] != QLatin1Char(';')) {
            if (text[j] == QLatin1Char('=')) {
                eq = j;
                break;
            }
            ++j;
        }
        if (eq < 0) {   // a part without "=": skipped
            i = j + 1;
            continue;
        }
        Pair p;
        p.key = text.mid(i, eq - i).trimmed().toLower();
        int k = eq + 1;
        while (k < n && text[k].isSpace())
            ++k;
        if (k < n && (text[k] == QLatin1Char('"') || text[k] == QLatin1Char('\''))) {
            // Quoted up to the lone closing quote; a doubled quote inside
            // stands for one.
            const QChar q = text[k];
            // With "a;b""c" in double quotes, the ";" is taken as text, the doubled quote adds
            // one, and the last quote ends the value: a;b"c. Without a closing quote the value
            // runs to the end of the text.
            int end = k + 1;
            while (end < n) {
                if (text[end] == q) {
                    if (end + 1 < n && text[end + 1] == q) {
                        p.value += q;
                        end += 2;
                        continue;
                    }
                    break;
                }
                p.value += text[end];
                ++end;
            }
            // Anything between the closing quote and the next ";" is dropped.
            int semi = text.indexOf(QLatin1Char(';'), end < n ? end + 1 : n);
            i = semi < 0 ? n : semi + 1;
        } else {
            int semi = text.indexOf(QLatin1Char(';'), eq + 1);
            if (semi < 0)
                semi = n;
            p.value = text.mid(eq + 1, semi - eq - 1).trimmed();
            i = semi + 1;
        }
        pairs.append(p);
    }
    return pairs;
}

// The order of keys outranks the order in the text: "Data Source=A;Server=B" gives B as the
// server. For a repeated key the first one counts, even if its value is empty. Keys must be passed
// in lower case.
QString firstOf(const QVector<Pair>& pairs, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        for (const Pair& p : pairs)
            if (p.key == QLatin1String(key))
                return p.value;
    return QString();
}

bool hasKey(const QVector<Pair>& pairs, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        for (const Pair& p : pairs)
            if (p.key == QLatin1String(key))
                return true;
    return false;
}

} // namespace

ConnectionParams parseConnectionString(const QString& text, int defaultTimeout)
{
    const QVector<Pair> pairs = splitPairs(text);
    ConnectionParams p;
    p.connectionString = text;
    p.provider = firstOf(pairs, {"provider"});
    p.server = firstOf(pairs, {"server", "data source", "address", "addr"});
    p.database = firstOf(pairs, {"database", "initial catalog"});
    p.user = firstOf(pairs, {"uid", "user id", "user"});
    p.password = firstOf(pairs, {"pwd", "password"});
    p.connectionTimeout = defaultTimeout;
    if (hasKey(pairs, {"connect timeout", "connection timeout"})) {
        bool ok = false;
        const int t = firstOf(pairs, {"connect timeout", "connection timeout"}).toInt(&ok);
        // A value that is no number, or is negative, leaves the default in place; 0 is accepted.
        if (ok && t >= 0)
            p.connectionTimeout = t;
    }
    return p;
}

QString connectionStringValue(const QString& text, const QString& key)
{
    const QString k = key.trimmed().toLower();
    for (const Pair& p : splitPairs(text))
        if (p.key == k)
            return p.value;
    return QString();
}

QString quoteConnectionValue(const QString& value)
{
    // A quote in the middle needs no quoting, since the reader only looks for one at the start:
    // a"b stays as it is, while a;"b becomes "a;""b".
    const bool plain = !value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('"'))
        && !value.startsWith(QLatin1Char('\'')) && value.trimmed().size() == value.size();
    if (plain)
        return value;
    QString inner = value;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString embeddedDataFolder()
{
    const QString data = qEnvironmentVariable("KELO_DATADIR");
    if (!data.isEmpty())
        return QDir::cleanPath(data);
    QString app = qEnvironmentVariable("KELO_APPDIR");
    // The executable's folder can only be asked for once an application object exists; before that
    // the current folder stands in.
    if (app.isEmpty())
        app = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir::cleanPath(app + QStringLiteral("/data"));
}

bool isJetProvider(const QString& provider)
{
    return provider.trimmed().startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive);
}

// A Jet provider is enough whatever the server. Otherwise the server must begin with "(sqlite)",
// as in "(sqlite)\demo", and the provider be empty or SQLOLEDB; an Oracle provider with such a
// server is not embedded.
bool isEmbeddedServer(const ConnectionParams& params)
{
    if (isJetProvider(params.provider))
        return true;
    const QString prov = params.provider.trimmed();
    const bool sqlServer = prov.isEmpty() || prov.startsWith(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive);
    return sqlServer && params.server.trimmed().startsWith(QLatin1String("(sqlite)"), Qt::CaseInsensitive);
}

} // namespace ado

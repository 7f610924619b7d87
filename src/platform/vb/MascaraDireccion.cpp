#include "platform/vb/MascaraDireccion.h"

#include "platform/vb/MascaraComun.h"

#include <algorithm>

namespace vb::mascara {

namespace {

bool isUserCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || QStringView(u"._-~%!$&*+").contains(c);
}

bool isHostCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('[') || c == QLatin1Char('_');
}

// Where the password of the user of the address in `run` begins (one past
// its ":"), or -1 when it holds none; `lastAt` is its last "@" a host
// follows.
qsizetype passwordStart(QStringView run, qsizetype lastAt)
{
    for (qsizetype colon = run.indexOf(QLatin1Char(':')); colon >= 0 && colon + 1 < lastAt;
         colon = run.indexOf(QLatin1Char(':'), colon + 1)) {
        if (colon == 0 || !isUserCharacter(run[colon - 1]))
            continue;
        const QChar next = run[colon + 1];
        const bool slash = next == QLatin1Char('/') || next == QLatin1Char('\\');
        if (next == QLatin1Char('/') && colon + 2 < run.size() && run[colon + 2] == QLatin1Char('/'))
            continue; // a scheme's
        if (slash && run[colon - 1].isLetter() && (colon == 1 || !isUserCharacter(run[colon - 2])))
            continue; // a drive's
        return colon + 1;
    }
    return -1;
}

// Whether a parameter of an address's query names a secret: by the rule of
// names, or by the short names the services give one there (key, token,
// sig, signature, auth, apikey).
bool parameterNamesASecret(QStringView name)
{
    return namesASecret(name) || isOneOfTheWords(name, {"key", "token", "sig", "signature", "auth", "apikey"});
}

// Whether `text` at `i` holds a percent-encoded mark: "%3D" ("="), "%3B"
// (";") or "%26" ("&"), in any case.
bool encodedAt(QStringView text, qsizetype i, const char* code)
{
    return text.mid(i, 3).compare(QLatin1String(code), Qt::CaseInsensitive) == 0;
}

// The values of a run's query that name a secret: each parameter after
// "?" or "&" whose name does, to its next "&", "#" or the run's end; and
// inside the run, a key written percent-encoded ("Password%3DSecr3t%3B"),
// to its next encoded ";" or "&", a "&", a "#" or the run's end.
void queryReplacements(QStringView run, qsizetype offset, Replacements& out)
{
    // Where the last encoded value looked along ends, and from where it was
    // looked for: a value that begins inside that stretch ends there too,
    // so that a run of many encoded signs is read once.
    qsizetype encodedFrom = -1;
    qsizetype encodedEnd = -1;
    auto valueEnd = [&](qsizetype from, bool encoded) {
        if (encoded && from >= encodedFrom && from <= encodedEnd)
            return encodedEnd;
        qsizetype e = from;
        while (e < run.size() && run[e] != QLatin1Char('&') && run[e] != QLatin1Char('#')
               && !(encoded && (encodedAt(run, e, "%3B") || encodedAt(run, e, "%26"))))
            ++e;
        if (encoded) {
            encodedFrom = from;
            encodedEnd = e;
        }
        return e;
    };
    const qsizetype query = run.indexOf(QLatin1Char('?'));
    if (query >= 0)
        for (qsizetype name = query + 1; name < run.size();) {
            qsizetype end = name;
            while (end < run.size() && run[end] != QLatin1Char('&') && run[end] != QLatin1Char('=')
                   && run[end] != QLatin1Char('#'))
                ++end;
            if (end == run.size() || run[end] == QLatin1Char('#'))
                break;
            if (run[end] == QLatin1Char('&')) {
                name = end + 1;
                continue;
            }
            const qsizetype value = valueEnd(end + 1, false);
            if (value > end + 1 && parameterNamesASecret(run.mid(name, end - name)))
                out.push_back({offset + end + 1, offset + value, QString(kMask)});
            if (value == run.size() || run[value] == QLatin1Char('#'))
                break;
            name = value + 1;
        }
    for (qsizetype sign = run.indexOf(QLatin1Char('%')); sign >= 0 && sign + 2 < run.size();
         sign = run.indexOf(QLatin1Char('%'), sign + 1)) {
        if (!encodedAt(run, sign, "%3D"))
            continue;
        qsizetype name = sign;
        while (name > 0 && run[name - 1].isLetterOrNumber() && !(name >= 3 && (encodedAt(run, name - 3, "%3B")
                                                                              || encodedAt(run, name - 3, "%26")
                                                                              || encodedAt(run, name - 3, "%3D"))))
            --name;
        const qsizetype value = valueEnd(sign + 3, true);
        if (value > sign + 3 && namesASecret(run.mid(name, sign - name)))
            out.push_back({offset + sign + 3, offset + value, QString(kMask)});
    }
}

// The commands whose next word is a login as user/password (Oracle's
// CONNECT and its tools), and those that take a password after "-P".
bool connectsAsUserSlashPassword(QStringView word)
{
    return isOneOfTheWords(word, {"CONNECT", "CONN", "sqlplus", "rman", "expdp", "impdp"});
}

// How a tool takes a password on its command line: sqlcmd, osql, isql and
// bcp after "-P" (-P x, -Px), the MySQL tools after "-p" written with it
// (-px; "-p" alone asks for one, and "-P" is a port).
enum class PasswordSwitch { None, CapitalP, SmallPJoined };

PasswordSwitch passwordSwitchOf(QStringView word)
{
    if (word.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        word.chop(4);
    auto isTool = [&](const char* tool) {
        const QLatin1String name(tool);
        if (!word.endsWith(name, Qt::CaseInsensitive))
            return false;
        const qsizetype before = word.size() - name.size() - 1;
        return before < 0 || word[before] == QLatin1Char('/') || word[before] == QLatin1Char('\\');
    };
    for (const char* tool : {"sqlcmd", "osql", "isql", "bcp"})
        if (isTool(tool))
            return PasswordSwitch::CapitalP;
    for (const char* tool : {"mysql", "mysqldump", "mysqladmin", "mysqlimport", "mysqlcheck", "mysqlshow", "mariadb",
                             "mariadb-dump"})
        if (isTool(tool))
            return PasswordSwitch::SmallPJoined;
    return PasswordSwitch::None;
}

// Whether a run is a long switch that names a secret with no value of its
// own (--password, --api-key): the next run is its value.
bool isSecretSwitch(QStringView run)
{
    return run.size() > 2 && run.startsWith(QLatin1String("--")) && !run.contains(QLatin1Char('='))
           && namesASecret(run.mid(2));
}

// A run's letters, the quotes and the ":" around them aside: "Authorization:"
// and "\"Authorization\":" are the header's name.
QStringView wordOfRun(QStringView run)
{
    auto aside = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char(':'); };
    while (!run.isEmpty() && aside(run.front()))
        run = run.mid(1);
    while (!run.isEmpty() && aside(run.back()))
        run.chop(1);
    return run;
}

bool isAuthorizationHeader(QStringView run)
{
    return run.endsWith(QLatin1Char(':')) && isOneOfTheWords(wordOfRun(run), {"Authorization", "Proxy-Authorization"});
}

// A character of the credentials an HTTP header carries (a token, Base64).
bool isCredentialCharacter(QChar c)
{
    return (c.unicode() < 0x80 && c.isLetterOrNumber()) || QStringView(u"-._~+/=").contains(c);
}

} // namespace

Replacements addressReplacements(const QString& text)
{
    // How long the stretch at `i` that parts two runs is: a blank, or a
    // mask (four "*" or more), which stands for what it hid, blanks too.
    auto partingAt = [&](qsizetype i) -> qsizetype {
        if (text[i].isSpace())
            return 1;
        qsizetype stars = i;
        while (stars < text.size() && text[stars] == QLatin1Char('*'))
            ++stars;
        return stars - i >= kMask.size() ? stars - i : 0;
    };
    Replacements out;
    QStringView previous; // the run before, on the same line
    // How a command before, on the line, takes a password.
    PasswordSwitch passwordSwitch = PasswordSwitch::None;
    // The end of a switch's value that begins at `from` (the next run's when
    // `apart`): between quotes, or to its blank; masked. 0 when it has none.
    // Per quote ('"', '\''): a stretch of a line from whose start it was
    // looked for to the line's end in vain; none closes inside it either.
    struct Unclosed {
        qsizetype from = -1;
        qsizetype to = -1;
    } unclosed[2];
    auto argumentAfter = [&](qsizetype from, bool apart) -> qsizetype {
        if (apart)
            while (from < text.size() && isBlank(text[from]))
                ++from;
        qsizetype stop = from;
        if (from < text.size() && (text[from] == QLatin1Char('"') || text[from] == QLatin1Char('\''))) {
            Unclosed& u = unclosed[text[from] == QLatin1Char('"') ? 0 : 1];
            qsizetype close = -1;
            if (!(from >= u.from && from < u.to)) {
                close = closeOfPair(text, from, text[from], text.size(), isLineBreak);
                if (close < 0) {
                    u.from = from;
                    u.to = from + 1;
                    while (u.to < text.size() && !isLineBreak(text[u.to]))
                        ++u.to;
                }
            }
            stop = close < 0 ? from : close;
        }
        if (stop == from)
            while (stop < text.size() && !text[stop].isSpace())
                ++stop;
        // Another switch is no value: -d, --db.
        const QStringView value = QStringView(text).mid(from, stop - from);
        if (stop == from || (value.startsWith(QLatin1Char('-')) && (value.size() == 2 || value.startsWith(QLatin1String("--")))))
            return 0;
        out.push_back({from, stop, QString(kMask)});
        return stop;
    };
    for (qsizetype begin = 0; begin < text.size();) {
        if (const qsizetype parting = partingAt(begin)) {
            for (qsizetype k = begin; k < begin + parting; ++k)
                if (isLineBreak(text[k])) {
                    previous = QStringView();
                    passwordSwitch = PasswordSwitch::None;
                }
            begin += parting;
            continue;
        }
        qsizetype end = begin;
        qsizetype lastAt = -1;
        for (; end < text.size() && !partingAt(end); ++end)
            if (text[end] == QLatin1Char('@') && end + 1 < text.size() && isHostCharacter(text[end + 1]))
                lastAt = end;
        const QStringView run = QStringView(text).mid(begin, end - begin);
        if (lastAt > begin) {
            const qsizetype start = passwordStart(run, lastAt - begin);
            if (start >= 0)
                out.push_back({begin + start, lastAt, QString(kMask)});
        }
        queryReplacements(run, begin, out);
        if (previous.size() >= 4 && previous.size() <= 7 && connectsAsUserSlashPassword(previous)) {
            // user/password, @ and the service perhaps: CONNECT ana/x@ORCL.
            const qsizetype slash = run.indexOf(QLatin1Char('/'));
            if (slash > 0) {
                const qsizetype at = run.indexOf(QLatin1Char('@'), slash + 1);
                const qsizetype stop = at < 0 ? run.size() : at;
                if (stop > slash + 1)
                    out.push_back({begin + slash + 1, begin + stop, QString(kMask)});
            }
        }
        // A switch's value: -P x, -P "x y", -Px, -px (MySQL), --password x.
        const bool capitalP = passwordSwitch == PasswordSwitch::CapitalP && run.startsWith(QLatin1String("-P"));
        const bool smallP = passwordSwitch == PasswordSwitch::SmallPJoined && run.size() > 2
                            && run.startsWith(QLatin1String("-p"));
        if (capitalP || smallP) {
            const qsizetype stop = argumentAfter(begin + 2, run.size() == 2);
            if (stop > 0)
                end = std::max(end, stop);
        } else if (isSecretSwitch(run)) {
            const qsizetype stop = argumentAfter(end, true);
            if (stop > 0)
                end = std::max(end, stop);
        }
        // An HTTP header's credentials, after their scheme (Bearer, Basic
        // ...) or none: "Authorization: Basic x", "Bearer x".
        if (isAuthorizationHeader(run) || isOneOfTheWords(wordOfRun(run), {"Bearer"})) {
            qsizetype from = end;
            while (from < text.size() && isBlank(text[from]))
                ++from;
            if (from < text.size() && (text[from] == QLatin1Char('"') || text[from] == QLatin1Char('\'')))
                ++from;
            qsizetype scheme = from;
            while (scheme < text.size() && text[scheme].isLetter())
                ++scheme;
            if (isAuthorizationHeader(run) && scheme > from && scheme < text.size() && isBlank(text[scheme])) {
                from = scheme;
                while (from < text.size() && isBlank(text[from]))
                    ++from;
            }
            qsizetype stop = from;
            while (stop < text.size() && isCredentialCharacter(text[stop]))
                ++stop;
            if (stop > from && from > end) {
                out.push_back({from, stop, QString(kMask)});
                end = std::max(end, stop);
            }
        }
        if (passwordSwitch == PasswordSwitch::None)
            passwordSwitch = passwordSwitchOf(run);
        previous = run;
        begin = end;
    }
    return out;
}

} // namespace vb::mascara

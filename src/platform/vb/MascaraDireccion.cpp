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
    auto valueEnd = [&](qsizetype from, bool encoded) {
        qsizetype e = from;
        while (e < run.size() && run[e] != QLatin1Char('&') && run[e] != QLatin1Char('#')
               && !(encoded && (encodedAt(run, e, "%3B") || encodedAt(run, e, "%26"))))
            ++e;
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

bool takesAPasswordSwitch(QStringView word)
{
    if (word.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        word.chop(4);
    for (const char* tool : {"sqlcmd", "osql", "isql", "bcp"}) {
        const QLatin1String name(tool);
        if (!word.endsWith(name, Qt::CaseInsensitive))
            continue;
        const qsizetype before = word.size() - name.size() - 1;
        if (before < 0 || word[before] == QLatin1Char('/') || word[before] == QLatin1Char('\\'))
            return true;
    }
    return false;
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
    QStringView previous;       // the run before, on the same line
    bool passwordSwitch = false; // a command that takes "-P" stands before, on the line
    for (qsizetype begin = 0; begin < text.size();) {
        if (const qsizetype parting = partingAt(begin)) {
            for (qsizetype k = begin; k < begin + parting; ++k)
                if (isLineBreak(text[k])) {
                    previous = QStringView();
                    passwordSwitch = false;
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
        if (passwordSwitch && run.startsWith(QLatin1String("-P"))) {
            // -P x, -P "x y", -Px.
            qsizetype from = begin + 2;
            if (run.size() == 2) {
                from = end;
                while (from < text.size() && isBlank(text[from]))
                    ++from;
            }
            qsizetype stop = from;
            if (from < text.size() && (text[from] == QLatin1Char('"') || text[from] == QLatin1Char('\''))) {
                const qsizetype close = closeOfPair(text, from, text[from], text.size(), isLineBreak);
                stop = close < 0 ? from : close;
            }
            if (stop == from)
                while (stop < text.size() && !text[stop].isSpace())
                    ++stop;
            if (stop > from && !(stop - from == 2 && text[from] == QLatin1Char('-'))) {
                out.push_back({from, stop, QString(kMask)});
                end = std::max(end, stop);
            }
        }
        passwordSwitch = passwordSwitch || takesAPasswordSwitch(run);
        previous = run;
        begin = end;
    }
    return out;
}

} // namespace vb::mascara

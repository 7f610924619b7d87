#include "platform/vb/MascaraDireccion.h"

#include "platform/vb/MascaraComun.h"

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
    for (qsizetype begin = 0; begin < text.size();) {
        if (const qsizetype parting = partingAt(begin)) {
            begin += parting;
            continue;
        }
        qsizetype end = begin;
        qsizetype lastAt = -1;
        for (; end < text.size() && !partingAt(end); ++end)
            if (text[end] == QLatin1Char('@') && end + 1 < text.size() && isHostCharacter(text[end + 1]))
                lastAt = end;
        if (lastAt > begin) {
            const qsizetype start = passwordStart(QStringView(text).mid(begin, end - begin), lastAt - begin);
            if (start >= 0)
                out.push_back({begin + start, lastAt, QString(kMask)});
        }
        begin = end;
    }
    return out;
}

} // namespace vb::mascara

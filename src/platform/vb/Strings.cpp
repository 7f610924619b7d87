/*
 * Trims by finding where the text without its outer blanks starts and ends, then copying that
 * stretch.
 */
#include "platform/vb/Strings.h"

namespace vb {

namespace {

qsizetype primerNoBlanco(const QString& s)
{
    qsizetype a = 0;
    while (a < s.size() && s.at(a) == u' ')
        ++a;
    return a;
}

qsizetype finSinBlancos(const QString& s, qsizetype desde)
{
    qsizetype b = s.size();
    // Stopping at `desde` keeps Trim's length from going negative: for three blanks both ends are
    // 3, giving an empty text.
    while (b > desde && s.at(b - 1) == u' ')
        --b;
    return b;
}

} // namespace

QString Trim(const QString& s)
{
    const qsizetype a = primerNoBlanco(s);
    return s.mid(a, finSinBlancos(s, a) - a);
}

QString LTrim(const QString& s)
{
    return s.mid(primerNoBlanco(s));
}

QString RTrim(const QString& s)
{
    return s.left(finSinBlancos(s, 0));
}

} // namespace vb

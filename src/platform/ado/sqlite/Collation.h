// The order of the embedded engine's text collation (KELOCI): texts compared
// without regard to case and to trailing blanks, plain ASCII byte by byte,
// the rest as Qt compares texts ignoring case.
#pragma once

#include <QStringView>

namespace ado::tsql {

// <0, 0 or >0 as a sorts before, equal to or after b; both in UTF-8. It
// takes no memory and cannot fail (the engine's collation calls it).
int compareCollated(const unsigned char* a, int la, const unsigned char* b, int lb) noexcept;
// The same for two texts.
int compareCollated(QStringView a, QStringView b);

} // namespace ado::tsql

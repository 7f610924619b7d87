// Fixed-decimal text of a Currency straight from its digits: what
// Format(Round(value, decimals), "0.00") writes, with "###,###,###,###0.00"
// style grouping when asked, without going through doubles or patterns.
#pragma once

#include <QString>

#include "platform/vb/Currency.h"
#include "platform/vb/Locale.h"

namespace vb {

// `decimals` places (0 to 18), rounded half to even; the locale's decimal
// sign and, with `grouping`, its grouping sign every three digits; "-" before
// a negative value that does not round to zero.
QString FormatFixed(Currency value, int decimals, bool grouping, const Locale& locale = Locale::current());

} // namespace vb

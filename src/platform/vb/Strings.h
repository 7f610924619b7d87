// Text helpers of the old runtime that Qt has no exact counterpart for.
#pragma once

#include <QString>

namespace vb {

// Blanks (and only blanks: tabs and line breaks stay) removed at both ends,
// at the start or at the end, as Trim, LTrim and RTrim did.
QString Trim(const QString& s);
QString LTrim(const QString& s);
QString RTrim(const QString& s);

} // namespace vb

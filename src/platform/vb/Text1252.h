// Windows-1252 text: the suite's INI, fixed-record and exchange files are in
// this code page. The five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) read as the control characters of the same value and are written
// back as those bytes, so any text read is written back byte for byte; other
// characters it cannot hold are written as "?", as Windows did.
#pragma once

#include <QByteArray>
#include <QString>

namespace vb {

QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);

// Fixed-width fields of fixed-record files: a field is `width` bytes,
// left-aligned and blank padded, cut at `width` bytes when longer.
QByteArray fixedField(const QString& text, int width);
// Writes the field into record at offset (the record grows with blanks when short).
void writeFixedField(QByteArray& record, int offset, int width, const QString& text);
// The field's text as stored (blanks kept; bytes past the record end are missing).
QString readFixedField(const QByteArray& record, int offset, int width);

} // namespace vb

// Checks a workbook file that libxlsxwriter wrote: is it whole?
//
// The library writes each part of a workbook (the sheets' XML above all) to a
// temporary file of its own before it packs them, and does not report a write
// to those files that failed (a full temporary folder, the process's file-size
// limit): it then packs what was written, a valid zip whose sheet stops in the
// middle of a row, and says nothing. So the file is read back once written:
// it is whole when the zip's index closes it, every part in it inflates to
// the size and checksum the index records, and every XML part ends with the
// end of its root element.
#pragma once

#include <QString>

namespace exportexcel {

// True when the workbook at `ruta` is whole. `mayor`, when given, receives
// the largest of the file's size and the sizes its index records for its
// parts: a part the library could not write past the process's file-size
// limit is packed cut at that size.
bool VerificaLibroEscrito(const QString& ruta, quint64* mayor = nullptr);

} // namespace exportexcel

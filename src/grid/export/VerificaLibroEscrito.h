// Whether a workbook file that libxlsxwriter wrote is whole.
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

bool LibroEntero(const QString& ruta);

} // namespace exportexcel

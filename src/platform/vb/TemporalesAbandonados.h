// The clean-up of a folder at each write of a whole file into it
// (vb::ArchivoEntero): what writers of this program and user left there when
// they were killed (temporary files, records of names taken with an empty
// file and those empty files) goes, once surely abandoned; anything else
// stays.
//
// For platform/vb/ArchivoEntero and its parts only.
#pragma once

#include <QString>

#ifdef Q_OS_UNIX
#include <time.h>
#endif

namespace vb::entero {

#ifdef Q_OS_UNIX
// Removes from the folder what writers of this program and user left there
// when they were killed. A temporary file goes once no writer holds it any
// more and it has not changed for ten minutes: a writer holds its lock until
// the file has its name or is gone. A temporary file with a record beside it
// is the record's, which goes first (with the empty file it names, when
// that is still the one made and nothing was renamed over it). `ahora` is
// the time by the folder's own clock (that of a file just made there: a
// network folder's clock may not be this machine's). A file is removed only
// while this holds its lock, and only when the name still leads to it.
void borraAbandonados(const QString& carpeta, const struct timespec& ahora);
#endif

} // namespace vb::entero

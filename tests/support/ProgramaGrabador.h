// A stand-in program for tests that start other programs: a small shell
// script that writes the arguments it received (each ended by NUL) to a
// file, then a second file "<file>.listo" that says it is done.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// Writes the script at `programa` (executable) that records into `salida`.
void escribeProgramaGrabador(const QString& programa, const QString& salida);
// The arguments recorded in `salida`, waiting up to 10 s for the program to
// finish; empty when it never ran.
QStringList argumentosGrabados(const QString& salida);

} // namespace testsupport

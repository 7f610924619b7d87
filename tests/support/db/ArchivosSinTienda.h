// What testers leave at a database's name where a shop of the suite should
// be, for the tests of what the program does with it: nothing, a file of
// zero bytes (SQLite takes it for an empty database), another program's
// SQLite database, a text file, a folder, and a link that leads nowhere.
#pragma once

#include <QString>
#include <QVector>

namespace testsupport {

struct ArchivoSinTienda {
    const char* nombre;   // for the trace of a table of cases
    enum Tipo { Ninguno, CeroBytes, BaseAjena, Texto, Carpeta, EnlaceANada } tipo;
    // The embedded engine opens it (an empty database, another program's):
    // only the shop check tells it from a shop.
    bool seAbre;
};
const QVector<ArchivoSinTienda>& ArchivosSinTienda();

// Puts the case at `archivo`, removing what was there.
void PonArchivoSinTienda(const ArchivoSinTienda& c, const QString& archivo);
// Removes whatever is at `archivo` (a file, a link, a folder and its files).
void QuitaLoQueHay(const QString& archivo);
// What is at `archivo` now, to check that nothing changed it: its kind and,
// for a file, its bytes.
QByteArray HuellaDe(const QString& archivo);

} // namespace testsupport

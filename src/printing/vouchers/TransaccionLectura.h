// The short transaction a print's report reads the workstation's rows in.
//
// Right before the report reads the rows (every copy, every ticket of a
// split order), the print begins a transaction of its own on the program's
// connection, which the report printer reads through, and reads the mark of
// the rows again inside it, holding them: on the embedded engine BeginTrans
// takes the shop's write lock; on SQL Server the mark is read "WITH (UPDLOCK,
// REPEATABLEREAD, FORCESEEK)", which holds the key's rows, found through the
// print table's index, and nothing past them, until the end (a server without
// that index refuses the hint, and the mark is then read "WITH (UPDLOCK,
// REPEATABLEREAD)" in a transaction begun anew, which holds what its scan
// reads: the whole table); Oracle has no such hints, and
// there the read only checks. When the mark is the print's build's,
// the report reads inside the transaction, which ends (rolled back: nothing
// was written) as soon as the report has read its data, before its layout
// and output, and on every other way out. When another program built since,
// it ends at once.
//
//   TransaccionLectura t(clave);
//   if (t.abre(marca) == TransaccionLectura::Propias)
//       ... the report reads ...
//   t.termina();
#pragma once

#include <QString>

#include "printing/vouchers/MarcaImpresion.h"

namespace impresion {

class TransaccionLectura {
public:
    explicit TransaccionLectura(const QString& clave) : clave_(clave) {}
    ~TransaccionLectura() { termina(); }
    TransaccionLectura(const TransaccionLectura&) = delete;
    TransaccionLectura& operator=(const TransaccionLectura&) = delete;

    enum Resultado {
        Propias,        // the rows are the build's: open, the report reads now
        Reemplazadas,   // another build replaced them: ended
        SinConexion,    // the connection was lost and could not be opened again (the user was told)
    };
    // Begins the transaction and reads the mark of the key's rows in it,
    // holding them. Throws vb::VbError when it cannot begin or the mark
    // cannot be read (ended first).
    Resultado abre(const MarcaFilas& marca);
    // Ends it (rolled back: it wrote nothing); nothing when it is not open.
    void termina();
    bool abierta() const { return abierta_; }

private:
    QString clave_;
    bool abierta_ = false;
};

} // namespace impresion

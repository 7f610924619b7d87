// One save of the article dialog as one transaction of the main connection
// gDB().gCnn: the rows of category, brand and unit (and the codes ElCodigo
// creates), the article row, its price row, unit equivalences, picture and
// barcode edits are all written, or none is.
//
// What a save reads and writes while its transaction is open goes straight
// to the connection: a failure is thrown (VbError) to the save's one trap
// instead of being shown where it happened and passed over, so the save can
// roll everything back and report it once. A session the data-access object
// reopened on the way (its transaction went with the old one) is a failure
// too: nothing goes on in autocommit. Routines of other parts that report
// their own failures (the article lookup, the server's date) run through
// `ajeno`: a failure they left on the connection ends the save without a
// second message (FallaInformada).
//
//   TransaccionArticulo t;                  // BeginTrans
//   ado::Recordset rs = t.lee("SELECT ...");
//   t.ejecuta("INSERT ...");
//   t.confirma();                           // CommitTrans
//
// An object still open when it is destroyed, or after a failure, rolls back
// (deshace); a session lost on the way is opened again for what follows.
//
// ElCodigo, BuscaCodigoLibre and NuevoCodigoArticulo read and write through
// the open save (actual(), LeeEnGrabacion) and through the data-access
// object as before when no save is open.
#pragma once

#include <QString>
#include <functional>

#include "platform/ado/Ado.h"

namespace articulos {

// A failure already shown to the user: the save ends without another message.
struct FallaInformada {};

class TransaccionArticulo {
public:
    TransaccionArticulo();
    ~TransaccionArticulo();
    TransaccionArticulo(const TransaccionArticulo&) = delete;
    TransaccionArticulo& operator=(const TransaccionArticulo&) = delete;

    // The save whose transaction is open; null when none.
    static TransaccionArticulo* actual();

    // A recordset on the statement (the synonyms unless `sinonimos` is
    // false, and the Oracle dialect, as the data-access object applies
    // them); `edicion`: updatable.
    ado::Recordset lee(const QString& sql, bool edicion = false, bool sinonimos = true);
    // Runs a statement; the rows it wrote. A statement the database refuses
    // throws its first error, which stays on the connection's errors.
    long ejecuta(const QString& sql);
    // Writes the pending edit of a recordset back.
    void graba(ado::Recordset& rs);
    // VALOR of a setting of the group DATOS, as Cfg reads it: a single blank
    // for a missing key, "" for NULL.
    QString cfg(const QString& clave);
    // A row whose trimmed column equals the trimmed text (ExisteEnTabla's
    // text search), left in *rs when given.
    bool existe(const QString& tabla, const QString& valor, const QString& campo, ado::Recordset* rs = nullptr);
    // Column `devuelto` of that row as text; "" when there is none.
    QString datos(const QString& tabla, const QString& valor, const QString& devuelto, const QString& campo);
    // Runs a routine that shows its own failures; when it showed one (or
    // left one on the connection), FallaInformada is thrown.
    void ajeno(const std::function<void()>& rutina);

    void confirma();
    // Rolls back (a session that cannot is closed, which rolls it back) and
    // opens a lost session again.
    void deshace();
    bool abierta() const { return abierta_; }
    // Throws when the transaction is no longer there (the session was reopened).
    void verifica() const;

private:
    bool abierta_ = false;
    TransaccionArticulo* anterior_ = nullptr;
};

// Inside an open save through it, else through gDB().AbrirRecordset.
ado::Recordset LeeEnGrabacion(const QString& sql);

} // namespace articulos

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
//   QList<CajaRetenida> retenidas;
//   { TransaccionArticulo consulta{TransaccionArticulo::SoloLectura{}};
//     ... consulta.lee("SELECT ..."), the questions ... }
//   TransaccionArticulo t(retenidas);       // BeginTrans
//   ado::Recordset rs = t.lee("SELECT ...");
//   t.ejecuta("INSERT ...");
//   t.confirma();                           // CommitTrans
//   ... on a failure, once t is gone: MuestraRetenidas(retenidas);
//
// An object still open when it is destroyed, or after a failure, rolls back
// (deshace); a session lost on the way is opened again for what follows.
//
// Nobody waits at a message box while the save holds the shop: every box a
// routine shows while the transaction is open is kept (answered as giving
// up: OK, Cancel, Abort or No) and the save can no longer be confirmed; the
// save shows the kept boxes (MuestraRetenidas) once its transaction is over.
// The questions of a save are asked before it begins, over the reads of a
// TransaccionArticulo made with SoloLectura: the same reads, each on its own
// (the shop is let go after each), with no transaction.
//
// ElCodigo, BuscaCodigoLibre and NuevoCodigoArticulo read and write through
// the open save (actual(), LeeEnGrabacion) and through the data-access
// object as before when no save is open.
#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "platform/ado/Ado.h"

namespace articulos {

// A failure already shown to the user (or kept to be shown once the
// transaction is over): the save ends without another message.
struct FallaInformada {};

// A message box a routine showed while a save held the shop.
struct CajaRetenida {
    QString texto;
    int estilo = 0;
    QString titulo;
};
// Shows the kept boxes, in order, each with its text, icon and title and an
// OK button (its answer was given already), and empties the list.
void MuestraRetenidas(QList<CajaRetenida>& retenidas);

class TransaccionArticulo {
public:
    struct SoloLectura {};
    // BeginTrans; the boxes shown until the transaction ends go to `retenidas`.
    explicit TransaccionArticulo(QList<CajaRetenida>& retenidas);
    // Reads only, without a transaction (lee, cfg, existe, datos).
    explicit TransaccionArticulo(SoloLectura);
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

    // CommitTrans; after a kept box, FallaInformada instead (rolled back).
    void confirma();
    // Rolls back (a session that cannot is closed, which rolls it back) and
    // opens a lost session again.
    void deshace();
    bool abierta() const { return abierta_; }
    // Throws when the transaction is no longer there (the session was
    // reopened); for reads only, when the connection is not open.
    void verifica() const;

private:
    class Retencion;
    void suelta();

    bool abierta_ = false;
    bool escritura_ = true;
    TransaccionArticulo* anterior_ = nullptr;
    QList<CajaRetenida>* retenidas_ = nullptr;
    Retencion* retencion_ = nullptr;
};

// Inside an open save through it, else through gDB().AbrirRecordset.
ado::Recordset LeeEnGrabacion(const QString& sql);

} // namespace articulos

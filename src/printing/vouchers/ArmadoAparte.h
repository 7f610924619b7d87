// The voucher print rows (AUX_MV_CPTE, AUX_MV_CPTEQR) of one workstation
// built apart, on the embedded engine, whose transaction holds the whole
// shop: the rows are built in the connection's own temporary tables, under
// the very names of the print tables (which a statement without a schema
// finds first), with no transaction open; only then does the transaction
// begin (ArmaEnTransaccion, ArmadoEnTransaccion.h), the workstation's rows
// are replaced by those built, and it ends at once. The shop is held for as
// long as that copy takes, not for the whole build. A failure of the build
// leaves the shop's rows as they were, and its box is shown when nothing is
// held. For each build:
//
// - `prepara` makes the temporary tables, each as its table of the shop is
//   declared (columns, collations, checks), with the indexes the build's
//   lookups need, and puts in them the workstation's rows (USUARIO equal to
//   the key, as the build's deletion compares it): what the build changes
//   of them, or deletes, it changes there. Each row the build adds is noted
//   with the step of the build that added it (`enPaso`: the statement that
//   inserted it), and each change a later step makes to a row (the columns
//   it sets, with what they held before);
// - the build runs, with no transaction open;
// - `escribe` (inside the short transaction) makes the workstation's rows
//   of the shop those built, with the statements the build in the shop
//   sends, in set form and in its order: first the rows of the key the
//   build did not keep go (those it deleted, and any other row of the key);
//   then each run of new rows is inserted, in one statement, as the steps
//   that inserted them left them (numbered by the shop in the order they
//   were written), and each later step that changed rows sets, in one
//   UPDATE of those rows, the columns it set, to what it left in them; last
//   the picture rows of the vouchers whose picture rows the build deleted
//   (`imagenesBorradas`) are replaced with those it wrote. So the shop's own
//   rules and triggers meet the rows as they meet them under the build in
//   the shop: a rule on a value a later step fills in (the amount in words)
//   never meets it on the insert, a value a trigger of the shop writes on
//   the insert is written over by the later step, a rule on the changes
//   refuses the change. Then the temporary tables go, before anything reads
//   the shop's;
// - `descarta` drops them on every other way out.
//
// The old rows go in one statement: their deletion refused (or a row of
// them left, passed over by a rule) is a step the print cannot go without
// (step 0): Ignore leaves with nothing written, never a voucher printed with
// another print's lines. A run of new rows goes in stretches, one statement
// each: a stretch the shop refuses is written again in halves, down to the
// row refused, and the copy ends asked of the step that inserted it; a
// change refused ends it asked of the step that made it. The copy then ends
// with an Interrumpido (the transaction is rolled back whole: the shop keeps
// what it had), and Ignore builds again apart without that step, so the copy
// that follows leaves out what it wrote and no more; the shop is held for
// one copy at a time, never for a build.
//
// What each statement wrote is counted: a row the shop's table did not keep
// (passed over by a rule without an error, or taken away), or kept
// otherwise than it was written (a trigger of the shop changed it after the
// last step: the rows are compared with those built whenever the connection
// wrote more rows than the copy's statements did), is found in the copy's
// own transaction, where no other program can have written: the copy ends
// with FilasAlteradas, which building again cannot mend. What the copy will
// write is read from the build's notes before the transaction (`planea`). A failure of the copy as a whole (the shop cannot be written:
// read-only, its disk full, its file no longer read or written; another
// program holds it past the wait; the transaction went, as with a rule that
// raises ROLLBACK, whose words are then told) is a TransaccionPerdida.
//
// Statements of its own go to the engine as they are (its own SQL, bound
// values), are not in the connection's statement log, and count as
// operations of any kind for a fault plan. Throws vb::VbError.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/ado/Engine.h"
#include "platform/vb/VbError.h"

namespace impresion {

class ArmadoAparte {
public:
    explicit ArmadoAparte(const QString& clave);
    ~ArmadoAparte();
    ArmadoAparte(const ArmadoAparte&) = delete;
    ArmadoAparte& operator=(const ArmadoAparte&) = delete;

    // The build being made apart on this thread, if any.
    static ArmadoAparte* actual();
    // Whether the program's connection is one whose builds are made apart
    // (the embedded engine); other servers hold rows, not the shop.
    static bool corresponde();

    void prepara();
    // Once the build is over, before the transaction: reads from the build's
    // notes what the copy will write (the runs of new rows and the changes
    // of the steps), so that the shop is held for the copy's writes alone.
    void planea();
    // Inside the transaction: copies the rows (see above). Throws
    // Interrumpido for a write the shop refused, FilasAlteradas,
    // TransaccionPerdida, vb::VbError.
    void escribe();
    void descarta();
    // The step of the build that runs now (what its writes are noted with).
    void enPaso(int paso) { paso_ = paso; }
    int paso() const { return paso_; }
    // A statement of the build deleted the picture rows of a voucher (type
    // and key, as the statement compared them).
    void imagenesBorradas(const QString& tc, const QString& idComprobante);
    // The build can go on after a failed statement: its session and its
    // tables are still there.
    bool sigue() const;

private:
    struct Parte;
    // The copy: the workstation's old rows first, then the key's rows in
    // the build's order, then the picture rows (the table in the .cpp).
    void copia();
    // The key's rows as the build in the shop writes them (see above), then
    // checked against those built. Where the shop's table has no trigger,
    // nothing tells the rows written so from the rows written as they ended
    // (no rule sees them in between): the new rows then go in as they ended
    // and the rows kept from before that the build changed are rewritten in
    // place, fewer writes while the shop is held.
    void filasEnSuOrden();
    // New rows `desde` to `hasta` (positions in the plan's) inserted as they
    // stood before step `antesDe` (0: as they stand), with the columns
    // `cambiadas` (those a step from it on set) as they were then, stretch by
    // stretch.
    void inserta(qsizetype desde, qsizetype hasta, int antesDe, const QList<qsizetype>& cambiadas);
    // A step that changed rows written before it: the columns it set (their
    // places among the columns written), in how many rows, and the run of
    // new rows that goes in before it (the plan's up to `hasta`, not
    // included) with the columns a step from it on set in them.
    struct Cambio {
        int paso = 0;
        QList<qsizetype> columnas;
        qlonglong filas = 0;
        qsizetype hasta = 0;
        QList<qsizetype> antes;
    };
    // A step's change of the rows written before it, in one UPDATE.
    void cambia(const Cambio& c);
    // The rows kept from before that the build changed, rewritten in place as
    // they ended.
    void reescribeConservadas();
    // A statement of the copy that writes, what it wrote counted in `escritas_`.
    ado::StatementResult anota(const QString& sql, const QVariantList& valores = {});
    // The key's rows of the shop are those built, value for value (what the
    // print's mark reads); throws FilasAlteradas otherwise. Read only when
    // the connection wrote more rows than the copy's statements did (a
    // trigger of the shop wrote).
    void compara();
    // `total` items written stretch by stretch, items `desde` to `hasta` by
    // `escribe` under a savepoint; a stretch the shop refuses is written
    // again in halves down to the item refused, which ends the copy asked of
    // the step `paso` gives for it.
    void porTramos(qsizetype total, const std::function<void(qsizetype, qsizetype)>& escribe,
                   const std::function<int(qsizetype)>& paso);
    // Drops the temporary tables (their session's, if it is still there).
    void quita();

    struct ImagenesBorradas {
        QString tc, idComprobante;
        int paso = 0;
    };
    QString clave_;
    QList<ImagenesBorradas> imagenesBorradas_;
    // The plan of the copy (planea): the new rows, in the order written (their
    // numbers, and the step that inserted each), and the steps that changed
    // rows written before them, in order.
    ado::RowSet nuevas_;
    QList<Cambio> cambios_;
    QHash<qsizetype, int> ultimos_;   // the last step that set each column
    qint64 escritas_ = 0;             // rows the copy's statements wrote (anota)
    QStringList columnas_, columnasNuevas_, columnasImagenes_;
    QString filas_, imagenes_;   // the tables' names as the shop has them
    bool hecho_ = false;         // the temporary tables were made
    int paso_ = 0;
    ArmadoAparte* anterior_ = nullptr;
};

} // namespace impresion

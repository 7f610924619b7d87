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
//   of them, or deletes, it changes there. Each row the build writes is
//   noted with the step of the build that first wrote it (`enPaso`: the
//   statement that inserted it, or that first changed a row kept from
//   before), and what a later step changed in a new row with what it held
//   before;
// - the build runs, with no transaction open;
// - `escribe` (inside the short transaction) makes the workstation's rows
//   of the shop those built, in this order: first the rows of the key the
//   build did not keep go (those it deleted, and any other row of the key),
//   then those it changed are rewritten in place, keeping their numbers,
//   then the new ones are added, numbered by the shop in the order they
//   were written; last the picture rows of the vouchers whose picture rows
//   the build deleted (`imagenesBorradas`) are replaced with those it
//   wrote. The old rows go before anything is written, as the build in the
//   shop and SQL Server delete them, so the shop's own rules and triggers
//   meet what they met before. Then the temporary tables go, before
//   anything reads the shop's;
// - `descarta` drops them on every other way out.
//
// The old rows go in one statement: their deletion refused (or a row of
// them left, passed over by a rule) is a step the print cannot go without
// (step 0): Ignore leaves with nothing written, never a voucher printed with
// another print's lines. The rest of the copy goes in stretches of rows, one
// statement each. The shop may refuse a row of it (a rule or a trigger of
// its own table, which the temporary one does not have): the stretch is
// then written again in halves, down to the row refused.
//
// A new row is written finished, where the build in the shop inserted it
// and then changed it step by step (the amount in words, the header text
// and the payment terms are filled by UPDATE): a rule that the finished row
// meets on its insert (a BEFORE INSERT rule on the amount in words) is one
// the build in the shop never meets. So a new row the shop refuses finished
// is written again as the build in the shop writes it: inserted as the step
// that inserted it left it, then changed by each later step that changed
// it, in their order, each change of the columns that step changed. Only
// what the shop refuses so ends the copy, asked of the step whose work it
// refused: the inserting one, or the later one whose change it refused. A
// refused row kept from before is asked of the step that first changed it.
// The copy then ends with an Interrumpido (the transaction is rolled back
// whole: the shop keeps what it had), and Ignore builds again apart without
// that step, so the copy that follows leaves out what it wrote and no more;
// the shop is held for one copy at a time, never for a build. A failure of
// the copy as a whole (the shop cannot be written: read-only, its disk full,
// its file no longer read or written; another program holds it past the
// wait; the transaction went, as with a rule that raises ROLLBACK, whose
// words are then told) is a TransaccionPerdida.
//
// Statements of its own go to the engine as they are (its own SQL, bound
// values), are not in the connection's statement log, and count as
// operations of any kind for a fault plan. Throws vb::VbError.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
    // Inside the transaction: copies the rows (see above). Throws
    // Interrumpido for a row the shop refused, TransaccionPerdida,
    // vb::VbError.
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
    // The copy: its parts in their order, each with its statement (the
    // table in the .cpp); the workstation's old rows go first.
    void copia();
    // One part of the copy over the rows of those numbers (in order),
    // stretch by stretch (see Parte).
    void porTramos(const ado::RowSet& numeros, const Parte& parte);
    // A new row the shop refused finished (`rechazo`), written again as the
    // build in the shop writes it (see above); throws Interrumpido, asked of
    // the step whose work the shop refuses so.
    void porPasos(qint64 n, const vb::VbError& rechazo);
    // Drops the temporary tables (their session's, if it is still there).
    void quita();

    struct ImagenesBorradas {
        QString tc, idComprobante;
        int paso = 0;
    };
    QString clave_;
    QList<ImagenesBorradas> imagenesBorradas_;
    QStringList columnas_, columnasNuevas_, columnasImagenes_;
    QString filas_, imagenes_;   // the tables' names as the shop has them
    bool hecho_ = false;         // the temporary tables were made
    int paso_ = 0;
    ArmadoAparte* anterior_ = nullptr;
};

} // namespace impresion

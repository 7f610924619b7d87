// A print-data build inside one transaction of the program's connection,
// with no message box waiting over it: the piece the voucher builder and the
// receipt and payment builder share.
//
// The transaction takes the shop's write lock as it begins (the embedded
// engine), so no box may wait for the user while it is open: another
// program's writes would wait for the shop meanwhile. So:
//
// - a box that a routine of the build shows while the transaction is open
//   (the configuration store's, the data-access object's for a read) is kept
//   (`Retencion`, installed as the prompt handler for the length of the
//   transaction) and answered as a user who gives up would (the routine that
//   asked leaves); the build ends at its next step with `HayCajaRetenida`;
// - a failure ends the build (`Interrumpido`, with the step the user may
//   choose to go on without, or `TransaccionPerdida` for a failure of the
//   transaction itself: it could not begin or commit, it went with the
//   connection, or a statement waited past its time for another program);
// - the transaction is rolled back (the workstation keeps the rows it had),
//   and only then is the box shown, once: the kept box, or the failure
//   through ReportaError with the routine's name.
//
// The answer decides: Retry builds again from the start; Ignore builds again
// without the failing step (`RondaArmado::ignorados`); after a kept box, an
// answer that gives up (prompt::Abandona) leaves and any other answer builds
// again answering that box so without stopping; after a failure of the
// transaction, anything but Retry leaves.
//
// Inside a print (IntentoImpresion::actual()) the build reads the mark of the
// workstation's rows (MarcaImpresion.h) just before its commit and hands it
// to the print once committed.
//
// A build of the voucher print rows may be made apart (`ArmadoAparte`): on
// the embedded engine, whose transaction holds the whole shop, the rows are
// built in the connection's own temporary tables, under the very names of
// the print tables (which a statement without a schema finds first), with no
// transaction open; only then does the transaction begin, the workstation's
// rows are replaced by those built, and it ends at once. The shop is held
// for as long as that copy takes, not for the whole build. Everything else
// above stands: a failure of the build leaves the shop's rows as they were,
// and its box is shown when nothing is held.
#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>

#include "platform/ado/Engine.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/VbError.h"
#include "printing/vouchers/IntentoImpresion.h"

namespace impresion {

// A message box shown while the transaction was open.
struct CajaRetenida {
    QString texto;
    int estilo = 0;
    QString titulo;
    bool operator==(const CajaRetenida&) const = default;
};

// Thrown at the build's next step once a box was kept.
struct HayCajaRetenida {};

// A failure that ends the build; `paso` (> 0) is the step the user may
// choose to go on without (Ignore). 0: a step the build cannot go without
// (the deletion of the workstation's old rows: a voucher never holds another
// print's lines), where Ignore leaves with nothing written, as Abort does;
// inside a print, the print then tells that it was not printed ("... sin ese
// paso no se puede imprimir").
struct Interrumpido {
    vb::VbError error;
    int paso = 0;
};

// A failure of the transaction itself, or a statement that waited past its
// time: Retry builds again, anything else leaves.
struct TransaccionPerdida {
    vb::VbError error;
};

// Keeps the boxes shown while installed, answering each as a user who gives
// up would; a box the user answered before so that the build goes on
// (`contestadas`) is answered so again without ending it.
class Retencion : public prompt::HandlerEncima {
public:
    explicit Retencion(const QList<QPair<CajaRetenida, int>>& contestadas);

    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) override;

    // Throws HayCajaRetenida once a box was kept.
    void comprueba() const;
    const std::optional<CajaRetenida>& retenida() const { return retenida_; }

private:
    const QList<QPair<CajaRetenida, int>>& contestadas_;
    std::optional<CajaRetenida> retenida_;
};

// What one build of ArmaEnTransaccion is given: the steps to go on without,
// and the boxes kept meanwhile.
struct RondaArmado {
    const QSet<int>& ignorados;
    const Retencion& retencion;
};

// The voucher print rows (AUX_MV_CPTE, AUX_MV_CPTEQR) of one workstation
// built apart, on the embedded engine (see above). For each build:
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
// then written again in halves, down to the row refused, which ends the copy
// with an Interrumpido (the transaction is then rolled back whole: the shop
// keeps what it had). The step asked is the one that wrote what the shop
// refused: for a new row, the step that inserted it, or the later step whose
// change made it refused (the row tried as it stood before each); for a row
// kept from before, the step that first changed it. Ignore builds again
// apart without that step, so the copy that follows leaves out what it wrote
// and no more; the shop is held for one copy at a time, never for a build. A
// failure of the copy as a whole (the shop cannot be written: read-only, its
// disk full, its file no longer read or written; another program holds it
// past the wait; the transaction went, as with a rule that raises ROLLBACK,
// whose words are then told) is a TransaccionPerdida.
//
// Statements of its own go to the engine as they are (its own SQL, bound
// values), are not in the connection's statement log, and count as
// operations of any kind for a fault plan. Throws vb::VbError.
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
    // The step asked of a new row the shop refused: the one whose work made
    // it refused, of the step that inserted it and the later ones that
    // changed it (the row is tried as it stood before each of them).
    int pasoDeFilaNueva(qint64 n);
    // Whether the shop takes row `n` as it stood before step `paso` (tried
    // under a savepoint of its own, and undone).
    bool aceptaria(qint64 n, int paso);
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

// Runs `arma` inside one transaction of gDB().gCnn, again as the user
// answers (see above); with `aparte`, on the embedded engine, the build is
// made apart and only the copy of its rows runs in the transaction. On SQL
// Server the transaction holds the workstation's key first (RetieneClave,
// MarcaImpresion.h), as a print's does. `arma`
// answers true to have its work committed, false when it left (the user was
// told why, or chose so): its work is rolled back. Answers true once a build
// was committed, false when the user left.
// Throws nothing but prompt::ProgramEnded (and what `arma` throws besides the
// exceptions above, after rolling back).
bool ArmaEnTransaccion(const QString& rutina, const std::function<bool(const RondaArmado&)>& arma,
                       ArmadoAparte* aparte = nullptr);

// Rolls back the transaction of the program's connection. When even that
// fails and the session still holds it (a session that no longer answers),
// the connection is closed, which ends it: the next read opens it again.
// Nothing of a print ever leaves its transaction open.
void DeshaceTransaccion();

// After a failed statement of a build: throws TransaccionPerdida when the
// transaction went with it (a server may roll it back, as for a deadlock),
// or, for a build made apart, when its session went.
void CompruebaTransaccion(const vb::VbError& e);

// A failure that ends the build at step `paso`: TransaccionPerdida for a
// statement that waited past its time (building again is all there is to do
// once the other program lets go), Interrumpido otherwise.
[[noreturn]] void TerminaArmado(const vb::VbError& e, int paso);

// The steps of a build written as a step runner's (the receipt builder's):
// counted in the build's order; a step the user chose to go on without is
// passed over; a failure whose number is one of `silenciosos` goes on with
// the next step without a box (a line in ZKERR.LOG, with the routine's name);
// any other failure ends the build (TerminaArmado). Once a box was kept, or
// the print was given up, no further step runs.
class PasosArmado {
public:
    PasosArmado(const RondaArmado& ronda, const QString& rutina, std::initializer_list<long> silenciosos);

    template <class F>
    PasosArmado& operator()(F&& paso)
    {
        if (!antes())
            return *this;
        run_(std::forward<F>(paso));
        ronda_.retencion.comprueba();
        return *this;
    }
    // A step the build cannot go without (the deletion of the workstation's
    // old rows: a voucher never holds another print's lines): its failure,
    // whatever its number, ends the build with no step to go on without
    // (Ignore leaves with nothing written, see Interrumpido).
    template <class F>
    PasosArmado& imprescindible(F&& paso)
    {
        imprescindible_ = true;
        struct Vuelve {
            bool& b;
            ~Vuelve() { b = false; }
        } vuelve{imprescindible_};
        return (*this)(std::forward<F>(paso));
    }
    bool active() { return run_.active(); }
    bool ok() { return run_.ok(); }
    void abort() { run_.abort(); }

private:
    // False when the step is not to run.
    bool antes();
    int trampa(const vb::VbError& e);

    const RondaArmado& ronda_;
    QString rutina_;
    QList<long> silenciosos_;
    PasosImpresion run_;
    int paso_ = 0;
    bool imprescindible_ = false;   // the step that runs is one the build cannot go without
};

} // namespace impresion

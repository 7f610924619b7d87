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
// transaction, anything but Retry leaves. Rows of the print that a rule of
// the shop's table did not keep, or a row it added under the key
// (`FilasAlteradas`, recognised by RenglonesEscritos.h), are told with OK
// alone and the build leaves: building again meets the same rule.
//
// Inside a print (IntentoImpresion::actual()) the build reads the mark of the
// workstation's rows of the shop's table (MarcaImpresion.h) just before its
// commit, a build made apart once its rows are copied in, and hands it to
// the print once committed: the print prints the rows as the shop's rules
// left them.
//
// A build of the voucher print rows may be made apart (ArmadoAparte.h): on
// the embedded engine, whose transaction holds the whole shop, the rows are
// built with no transaction open, and the transaction only copies them in.
// Everything else above stands: a failure of the build leaves the shop's
// rows as they were, and its box is shown when nothing is held.
//
// Every build that deletes the workstation's old rows counts the rows of
// the key left right after the deletion (CompruebaBorradoDelEquipo; a build
// made apart meets its temporary rows there, and its copy counts the shop's
// in the transaction): a rule of the shop's print table may pass over the
// deletion without an error, and a print never holds another print's lines.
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

class ArmadoAparte;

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

// Rows of this print that a rule of the shop's print table did not keep
// (passed over without an error, took away, moved to another key, voucher,
// complement or type) or a row it added or brought under the key, found by
// reading the key's rows back, recognised by their numbers and the key
// columns they were written with, inside the build's own transaction, where no
// other program can have written:
// building again would meet the same rule. Told once, with no Retry and no
// Ignore (a notice), nothing is written, and the build leaves. A value a
// rule set or changed is not one of them: the print prints it.
struct FilasAlteradas {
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

// A statement that waited past its time: another program's lock (the
// server's lock-wait time-out) or the command time-out a blocked statement
// ends with on a server without one.
bool EsperaAgotada(const vb::VbError& e);

// Right after the deletion of the workstation's old rows of AUX_MV_CPTE, in
// its transaction: counts the rows of the key left ("SELECT COUNT(*) FROM
// AUX_MV_CPTE WHERE USUARIO = '<clave>'", the key as the deletion compared
// it) and throws FilasSinBorrar when there are any. A rule of the shop's
// table may pass over the deletion without an error (a BEFORE DELETE
// trigger that raises IGNORE, on every row or on one; on SQL Server an
// INSTEAD OF DELETE trigger, or an AFTER DELETE one that puts rows back):
// the build cannot go on beside them. Throws vb::VbError.
void CompruebaBorradoDelEquipo(const QString& clave);

// The refusal of a deletion that left `quedan` rows of the key: "Esta
// impresión no pudo borrar renglones de una impresión anterior de este
// equipo (n en la tabla AUX_MV_CPTE)." What was found, and no cause: a rule
// of the table may pass over them, and so may an index of the table written
// under another order of its texts (another program's), which the deletion
// reads the key's rows through.
vb::VbError FilasSinBorrar(qlonglong quedan);

// The failure FilasAlteradas tells: "Una regla de la tabla AUX_MV_CPTE cambió
// o no guardó renglones de esta impresión.", naming `tabla` where a print
// table other than the rows' (the pictures', AUX_MV_CPTEQR) is the one.
vb::VbError RenglonesAlterados(const QString& tabla = QStringLiteral("AUX_MV_CPTE"));

// A failure that ends the build at step `paso`: TransaccionPerdida for a
// statement that waited past its time (building again is all there is to do
// once the other program lets go), FilasAlteradas for RenglonesAlterados(),
// Interrumpido otherwise.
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

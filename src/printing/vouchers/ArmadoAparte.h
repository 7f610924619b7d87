// The voucher print rows (AUX_MV_CPTE, AUX_MV_CPTEQR) of one workstation
// built apart, on the embedded engine, whose transaction holds the whole
// shop: the rows are built with no transaction open in the connection's
// temporary twins of the print tables (TablasAparte.h), which a statement
// without a schema finds first, noted as they are written (NotasArmado.h);
// only then does the transaction begin (ArmaEnTransaccion) and the copy
// (CopiaAparte.h) make the workstation's rows of the shop those built, in
// the form chosen for the shop's table (FormaCopia.h), and count them back
// (RenglonesEscritos.h). The shop is held for the copy alone. A failure of
// the build leaves the shop's rows as they were, and its box is shown when
// nothing is held; Ignore on a step the copy was refused at builds again
// apart without that step, so the shop is never held for a build.
//
//   prepara()   the twins, the rows of the key put in them, the notes;
//   (the build runs, its statements noting their step: enPaso)
//   planea()    before the transaction: what the copy writes;
//   escribe()   inside it: the copy, the twins put out of the way, the rows
//               counted;
//   descarta()  the twins and the notes dropped, once the shop is let go,
//               on every way out.
//
// Statements of its own go to the engine as they are (its own SQL, bound
// values), are not in the connection's statement log, and count as
// operations of any kind for a fault plan. Throws vb::VbError, and from
// escribe Interrumpido, FilasAlteradas, TransaccionPerdida
// (ArmadoEnTransaccion.h).
#pragma once

#include <QList>
#include <QString>

#include "printing/vouchers/CopiaAparte.h"
#include "printing/vouchers/FormaCopia.h"
#include "printing/vouchers/NotasArmado.h"
#include "printing/vouchers/TablasAparte.h"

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
    void planea();
    void escribe();
    void descarta();
    // The step of the build that runs now (what its writes are noted with).
    void enPaso(int paso) { paso_ = paso; }
    int paso() const { return paso_; }
    // A statement of the build deleted the picture rows of a voucher (type
    // and key, as the statement compared them).
    void imagenesBorradas(const QString& tc, const QString& idComprobante);
    // The build can go on after a failed statement: its session and its
    // twins are still there.
    bool sigue() const;

private:
    // Drops the twins and the notes (their session's, if it is still there).
    void quita();

    QString clave_;
    QList<CopiaAparte::ImagenesBorradas> imagenesBorradas_;
    aparte::TablaImpresion filas_, imagenes_;
    FormaCopia forma_ = FormaCopia::Terminadas;
    PlanCopia plan_;
    bool hecho_ = false;   // the twins were made
    int paso_ = 0;
    ArmadoAparte* anterior_ = nullptr;
};

} // namespace impresion

// The copy of a build made apart (ArmadoAparte.h) into the shop's print
// tables, inside the short transaction, with the statements the build in
// the shop sends, in set form and in its order, part by part:
//
// - the rows of the key the build did not keep go first, in one statement,
//   before anything is written (as the build in the shop and SQL Server
//   delete first, whatever the table's numbering: the shop's own rules see
//   what they saw before). The print cannot go without it (step 0): refused,
//   or a row of them left (a rule passed over it), Ignore leaves with
//   nothing written, never a voucher printed with another print's lines;
// - the key's rows in the form FormaDeCopia chose (FormaCopia.h): the new
//   rows as they ended and the kept rows changed rewritten in place, or each
//   run of new rows as the steps that inserted them left them (numbered by
//   the shop in the order written) and after each run the later step that
//   changed rows written before it, in one UPDATE of those rows;
// - the picture rows of the vouchers whose picture rows the build deleted
//   are deleted (whoever wrote them), and the new ones written: after the
//   rows in the finished-rows form, else each at the step of the build that
//   wrote it, among the rows' writes, so that a rule of either table meets
//   the other's rows the build in the shop has written by then.
//
// Rows go in stretches, each one statement under a savepoint: a stretch the
// shop refuses is written again in halves down to the row refused, and the
// copy ends asked of the step that inserted it (Interrumpido); a change
// refused ends it asked of the step that made it. The rows of each stretch
// are recorded by the numbers the shop gave them, with the key columns the
// build wrote them under (RenglonesEscritos.h, checked by the caller once
// the copy is over): a row the shop's table did not keep, moved, or one
// added under the key, is told then with FilasAlteradas, as the build in the
// shop tells it at its end, after whatever the shop refused on the way.
// A failure of the copy as a whole (the shop cannot be
// written, another program holds it past the wait, the transaction went, as
// with a rule that raises ROLLBACK, whose words are then told) is a
// TransaccionPerdida. Throws those and vb::VbError.
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

#include "printing/vouchers/FormaCopia.h"
#include "printing/vouchers/NotasArmado.h"
#include "printing/vouchers/RenglonesEscritos.h"
#include "printing/vouchers/TablasAparte.h"

namespace impresion {

class CopiaAparte {
public:
    // A statement of the build that deleted the picture rows of a voucher
    // (type and key, as it compared them).
    struct ImagenesBorradas {
        QString tc, idComprobante;
        int paso = 0;
    };

    // `escritas`: the rows of the key the copy writes are recorded there,
    // for the check its caller makes once the copy is over.
    CopiaAparte(const QString& clave, const aparte::TablaImpresion& filas, const aparte::TablaImpresion& imagenes,
                const PlanCopia& plan, FormaCopia forma, const QList<ImagenesBorradas>& borradas,
                RenglonesEscritos& escritas);

    void copia();

private:
    struct Parte;
    // A picture row's write (a voucher's picture rows deleted, or a new one
    // written) at the step of the build that made it: its part and its row.
    struct Imagen {
        int paso = 0;
        const Parte* parte = nullptr;
        qint64 n = 0;
    };
    void filasEnSuOrden();
    // New rows `desde` to `hasta` (positions in the plan's) inserted with
    // the picture rows' writes of the steps among theirs.
    void insertaEnSuOrden(qsizetype desde, qsizetype hasta);
    // The picture rows' writes of the steps before `paso` not yet written.
    void imagenesAntesDe(int paso);
    // New rows `desde` to `hasta` (positions in the plan's) inserted, stretch by stretch.
    void inserta(qsizetype desde, qsizetype hasta);
    // A step's change of the rows written before it, in one UPDATE.
    void cambia(const PlanCopia::Cambio& c);
    // The rows kept from before that the build changed, rewritten in place as
    // they ended.
    void reescribeConservadas();
    // `total` items written stretch by stretch, items `desde` to `hasta` by
    // `escribe` under a savepoint; a stretch the shop refuses is written
    // again in halves down to the item refused, which ends the copy asked of
    // the step `paso` gives for it.
    static void porTramos(qsizetype total, const std::function<void(qsizetype, qsizetype)>& escribe,
                          const std::function<int(qsizetype)>& paso);

    // New rows the shop numbered one after another: its numbers `desde` to
    // `hasta`, the first of them put apart as `desdeK`.
    struct Numerados {
        qlonglong desde = 0, hasta = 0, desdeK = 0;
    };

    QString clave_;
    QList<Numerados> numerados_;
    bool hayDestino_ = false;   // new rows the shop did not number one after another (notas::kDestino)
    // For a form other than FormaCopia::Terminadas, the picture rows' writes
    // in the order of their steps, and how many of them are written.
    QList<Imagen> imagenesEnSuOrden_;
    qsizetype imagenesEscritas_ = 0;
    const aparte::TablaImpresion& filas_;
    const aparte::TablaImpresion& imagenes_;
    const PlanCopia& plan_;
    FormaCopia forma_;
    const QList<ImagenesBorradas>& borradas_;
    RenglonesEscritos& escritas_;
};

} // namespace impresion

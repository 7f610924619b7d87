// The notes a build made apart (ArmadoAparte.h) keeps while it runs, and the
// plan of its copy, read from them before the shop is held.
//
// While the build runs, temporary triggers of the twins (TablasAparte.h)
// note each new row with the step of the build that inserted it (what the
// SQL function KELO_PASO_ARMADO() answers: ArmadoAparte::enPaso), each row
// it deletes, and for every row each column a later step set (an UPDATE OF
// that column, changed or not: the shop's rules on a column's change meet
// the statements that set it) with what it held before that step. The plan
// reads the new rows in the order written, and the steps that changed rows
// written before them, each with its columns and rows. For the copy made as
// the build in the shop writes (FormaCopia::PorPasos) it puts apart what the
// copy writes: each new row as the step that inserted it left it, and each
// change as its step left it, so that the shop is held for the writes alone.
// Throws vb::VbError.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/ado/Engine.h"
#include "printing/vouchers/FormaCopia.h"
#include "printing/vouchers/TablasAparte.h"

namespace impresion {

// The notes' and the plan's temporary tables (names to be quoted).
namespace notas {
// The numbers of the rows kept from before that the build has not deleted.
inline const QString kSemilla = QStringLiteral("kelo_aparte_semilla");
// The step that inserted each new row.
inline const QString kPasos = QStringLiteral("kelo_aparte_pasos");
// For each row, each column a step set (its place among the new-row
// columns), and what it held before that step's first change.
inline const QString kAntes = QStringLiteral("kelo_aparte_antes");
// The step that wrote each picture row.
inline const QString kPasosImagenes = QStringLiteral("kelo_aparte_pasos_imagenes");
// The vouchers whose picture rows of the shop the build deleted.
inline const QString kImagenesBorradas = QStringLiteral("kelo_aparte_imagenes_borradas");
// The rows each step changed that were written before it.
inline const QString kTocadas = QStringLiteral("kelo_aparte_tocadas");
// The new rows in the order written (k), each as inserted: v0, v1, ... the
// new-row columns.
inline const QString kAltas = QStringLiteral("kelo_aparte_altas");
// Each change of a step (or of steps written together): (paso, k) for a new
// row (-n for a row kept from before, whose number the shop's is), v0, v1,
// ... as it left them, and m0, m1, ... whether it set them in that row.
inline const QString kValores = QStringLiteral("kelo_aparte_valores");
// Where the new rows are in the shop's table (fila, k), for the stretches
// the shop did not number one after another (filled by the copy).
inline const QString kDestino = QStringLiteral("kelo_aparte_destino");
// Every one of them.
QStringList Todas();
// The SQL function the triggers read the build's step with.
inline const QString kFuncionPaso = QStringLiteral("KELO_PASO_ARMADO");
} // namespace notas

// What the copy writes, in the build's order.
struct PlanCopia {
    // A step that changed rows written before it (or, FormaCopia::
    // AltasPorPasos, the steps `paso` to `ultimo` that followed one another
    // with no row inserted between them, written together): its columns
    // (places among the new-row columns), and the new rows inserted before
    // it (the plan's up to `hasta`, not included).
    struct Cambio {
        int paso = 0, ultimo = 0;
        QList<qsizetype> columnas;
        qsizetype hasta = 0;
        bool juntos() const { return ultimo != paso; }
        // The new rows it changed, as put apart: the first and the last (k),
        // and whether it changed every one between them.
        qlonglong desdeK = 0, hastaK = -1;
        bool todas = false;
        // Steps written together: the columns each of them set in every row
        // they changed (the others, only in the rows marked m).
        QList<qsizetype> enCadaFila;
    };
    // The new rows in the order written: their number in the twin, and the
    // step that inserted each.
    ado::RowSet nuevas;
    QList<Cambio> cambios;
    // The new rows and the changes put apart as they are to be written
    // (notas::kAltas, notas::kValores), for a form other than Terminadas.
    bool aparte = false;
};

class NotasArmado {
public:
    // Once the twins are made and the rows kept from before are in them: the
    // notes' tables and the triggers that fill them.
    static void Pon(const aparte::TablaImpresion& filas, const aparte::TablaImpresion& imagenes);
    // Once the build is over: the plan for the form, and for a form other
    // than FormaCopia::Terminadas what it writes put apart.
    static PlanCopia Planea(const aparte::TablaImpresion& filas, FormaCopia forma);
};

} // namespace impresion

// How the copy of a build made apart (ArmadoAparte.h) writes the key's rows
// into the shop's print table: chosen here, and nowhere else.
#pragma once

#include "printing/vouchers/TablasAparte.h"

namespace impresion {

enum class FormaCopia {
    // Each new row as it ended, in one statement per stretch, and the rows
    // kept from before rewritten in place as they ended: fewer writes while
    // the shop is held. Only where nothing of the shop's table can see a row
    // between the statements of the build: no trigger, no index but the
    // program's own, not a view.
    Terminadas,
    // Each run of new rows as the steps that inserted them left them, and
    // the changes of the later steps that follow one another with no row
    // inserted between them in one statement, each row's columns as the last
    // of those steps left them. Where only the inserts and the deletions are
    // seen (triggers on them alone, no index but the program's own, not a
    // view): a rule meets each new row as the build in the shop inserts it,
    // and nothing sees a change.
    AltasPorPasos,
    // As the build in the shop writes them: each run of new rows as the
    // steps that inserted them left them, then each later step's change in
    // one statement, so that any rule of the shop's table (a trigger on the
    // changes, a unique or partial index, a view's triggers) meets each row
    // at the step where the build in the shop meets it.
    PorPasos,
};

// The form for the shop's print table `filas`, as the shop has it now.
// Throws vb::VbError.
FormaCopia FormaDeCopia(const aparte::TablaImpresion& filas);

} // namespace impresion

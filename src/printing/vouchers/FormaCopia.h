// Where a build of the voucher print rows is made, and how the copy of a
// build made apart (ArmadoAparte.h) writes the key's rows into the shop's
// print tables: both chosen here, side by side, and nowhere else.
//
//   if (CaminoDeArmado() == Camino::Aparte) ...   // as the build begins
//   FormaCopia f = FormaDeCopia(filas, imagenes);    // as its copy is planned, and again once the shop is held
#pragma once

#include "printing/vouchers/TablasAparte.h"

namespace impresion {

enum class Camino {
    // In the shop, inside the build's transaction, in the build's own order
    // of writes: a server's builds (which hold rows, not the shop), and the
    // embedded engine's where a rule of the shop moves print rows from under
    // the build's statements (TiendaMueveRenglones), or where the shop's
    // rules cannot be read.
    EnLaTienda,
    // Apart, with no transaction open, the transaction only copying the rows
    // in (the embedded engine, whose transaction holds the whole shop), in
    // the form FormaDeCopia chooses.
    Aparte,
};

// The road for a build on the program's connection as the shop has it now.
Camino CaminoDeArmado();

enum class FormaCopia {
    // Each new row as it ended, in one statement per stretch, and the rows
    // kept from before rewritten in place as they ended: fewer writes while
    // the shop is held. Only where nothing of the shop's can see a row
    // between the statements of the build: both print tables declared
    // exactly as the program declares them (its own columns, its own
    // indexes, no foreign key or check of the shop's, not a view) and no
    // trigger of any table naming either.
    Terminadas,
    // Each run of new rows as the steps that inserted them left them, and
    // the changes of the later steps that follow one another with no row
    // inserted between them in one statement, each row's columns as the last
    // of those steps left them; the picture rows among them at their steps.
    // Where only the inserts and the deletions of the print rows are seen
    // (both tables declared as the program declares them, and the triggers
    // that name either all the print rows' own, on their inserts or
    // deletions): a rule meets each new row as the build in the shop inserts
    // it, and nothing sees a change.
    AltasPorPasos,
    // As the build in the shop writes them: each run of new rows as the
    // steps that inserted them left them, then each later step's change in
    // one statement, and the picture rows among them at their steps, so that
    // any rule of the shop's (a trigger on the changes or of another table,
    // a unique or partial index, a foreign key, a check, a view's triggers)
    // meets each row at the step where the build in the shop meets it.
    PorPasos,
};

// The form for the shop's print tables `filas` (AUX_MV_CPTE) and `imagenes`
// (AUX_MV_CPTEQR), as the shop has them now, read from its schema.
// Throws vb::VbError.
FormaCopia FormaDeCopia(const aparte::TablaImpresion& filas, const aparte::TablaImpresion& imagenes);

// Whether a trigger of the shop's changes, in the print rows (AUX_MV_CPTE),
// a column the build's statements find them by (the key's USUARIO, TC,
// IDCOMPROBANTE, IDCOMPLEMENTO, and TIPO, SECCION, COLUMNA1), by an UPDATE
// that sets one, an upsert whose DO UPDATE sets one, or an INSERT OR REPLACE
// (or REPLACE) into the table, which may write a row anew under its own
// number with other values of any of them: a row it moves
// is out of the reach of the build's later statements in the shop, where the
// copy of a build made apart writes their changes by the row's number. So
// does a print table that is a view: its triggers put its rows where they
// choose, under the key columns they choose. Such a shop's print is built in
// the shop, in its own order of writes (CaminoDeArmado), not apart.
// Throws vb::VbError.
bool TiendaMueveRenglones();

} // namespace impresion

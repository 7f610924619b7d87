// Print data of receipts (CB, CBCT, CBFP) and payments (PG, PGFP, OPG).
//
// GeneraAuxiliarRecibo_PagoCobranza replaces the workstation's rows of the
// print table AUX_MV_CPTE (USUARIO = the workstation key, ClaveImpresion) by
// the rows of one voucher and appends the report's twelve formulas to
// Formulas (entries 1 to 12; the caller's entry 0 stays). Each line row
// (TIPO "1") carries one applied document on its left half (COLUMNA1 date,
// COLUMNA2 "TC-key", COLUMNA3 applied, COLUMNA9 document amount, COLUMNA11
// balance) and one means of payment on its right half (COLUMNA4 description,
// COLUMNA5 number or coupon, COLUMNA6 bank / member / rate, COLUMNA7 due date
// / instalments, COLUMNA8 amount, COLUMNA10 currency, COLUMNA12 rate,
// COLUMNA13 foreign amount); the set with more records (the applied documents
// on a tie) decides how many rows there are. Then come the vouchers applied
// as payment, blank rows up to ItemsPorPagina (-1: none) and the rows of
// copies 2..Copias (TIPO = copy number).
//
// The print dispatcher calls it with the trimmed type, the 13-character key
// cut into point of sale (4), number (8) and letter (1), one copy, the
// setting "CobranzasItems" as ItemsPorPagina and a one-entry Formulas, and
// prints what the call left when it ended normally.
//
// The build runs in one transaction of gDB().gCnn, as the voucher
// builder's (ArmadoEnTransaccion.h): the workstation's rows are deleted and
// the new ones written together, so another program's build of the same key
// never mixes its rows with these, and no box waits for the user while the
// transaction is open. The deletion is a step the build cannot go without:
// refused, or followed by rows of the key still there (a rule of the shop's
// table that passes over them without an error, counted right after it),
// the build ends with one box and Ignore leaves with nothing written, as
// Abort does: a receipt never holds another print's lines. The key's rows
// are read back at the end and recognised as those the build wrote, by
// their numbers and the key columns the print selects them by
// (RenglonesEscritos.h): a row a rule of the shop's table did not keep or
// moved out (to another workstation, voucher, complement or type), or one
// it added or brought in, is told once with "Una regla de la tabla AUX_MV_CPTE cambió
// o no guardó renglones de esta impresión.", OK alone, nothing written.
// Error 401 and the provider's rejected statement
// (0x80040E14) pass over their statement without a box (a line goes to
// ZKERR.LOG); any other failure ends the build, the transaction is rolled
// back (the workstation keeps the rows it had), and only then is it shown by
// ReportaError as "GeneraAuxiliarRecibo_PagoCobranza": Retry builds again,
// Ignore builds again without the failing statement, Abort leaves. A box a
// routine of the build shows meanwhile (a read the data-access object could
// not open, a setting) is kept and shown once the transaction is rolled back.
// Inside a print of the dispatcher that the user gave up (Abort on any of its
// boxes, see IntentoImpresion.h) no further step runs and the build answers
// false. A voucher with neither applied documents nor entries leaves no row
// and Formulas as passed.
//
// Answers false when the user left the build after a failure (nothing of it
// was written, Formulas stays as passed), true otherwise.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

bool GeneraAuxiliarRecibo_PagoCobranza(QString& TC, QString& Sucursal, QString& Numero, QString& Letra,
                                       QString& Cuenta, QStringList& Formulas, std::int32_t& Copias,
                                       std::int32_t& ItemsPorPagina);

// The routine name of the builder's error reports.
inline const QString kRutinaRecibos = QStringLiteral("GeneraAuxiliarRecibo_PagoCobranza");

// Print data of vouchers: GeneraAuxiliarComprobantes fills the print tables
// AUX_MV_CPTE (one row per printed line) and AUX_MV_CPTEQR (the fiscal QR and
// the logos of each voucher) for one or more vouchers of V_MV_CPTE, on the
// shared data-access object gDB(). The voucher printing road calls it and
// then prints the voucher's report file over the workstation's rows.
//
//   QString tc = QStringLiteral("FC");
//   GeneraAuxiliarComprobantes(tc, "0001", "00001234", "A", "0", 3);   // one voucher by its key
//
// The rows of AUX_MV_CPTE and the AUX_MV_CPTEQR row of a voucher carry the
// workstation key (ClaveImpresion) in USUARIO, the same key the report
// selections compare; the AUX_MV_CPTEQR row replaces the voucher's previous
// row, whoever wrote it.
//
// The build is written to the shop in one transaction of gDB().gCnn, which
// takes the shop's write lock as it begins: the previous rows of the
// workstation are deleted (unless NoBorrar) and the new ones written
// together. On the embedded engine the rows are built apart first, with no
// transaction open, and the transaction only copies them in (a voucher of
// thousands of lines holds the shop for that copy alone; ArmadoAparte in
// ArmadoAparte.h); on a server the whole build runs inside it, after the
// workstation's key itself is held (SQL Server). The deletion of the old
// rows is followed by a count of the key's rows left, and any left (a rule
// of the shop's table that passes over them without an error) ends the
// build as a refused deletion does: Ignore leaves with nothing written.
// Where the shop's print table has a rule of its own (a trigger, an index
// besides the program's, a view), the copy writes the rows as the build in
// the shop writes them (inserted, then changed step by step: FormaCopia.h);
// what the shop refuses ends the copy, the transaction is rolled back, and
// the failure is asked of the statement of the build whose work was
// refused, as below: Ignore builds again apart without it, and the copy that
// follows leaves out what it wrote; the shop is never held for a build. A
// copy the shop refuses as a whole (it cannot be written, its disk is full,
// another program holds it past the wait) fails as the transaction does.
// The rows the print prints are those the shop's tables hold at the end, a
// value a rule of the shop set or changed included; the key's rows of each
// print table are read back and recognised as those the build wrote, by
// their numbers and the key columns the print selects them by (the pictures
// by their key and their pictures; RenglonesEscritos.h), and a row not kept,
// moved out (to another workstation, voucher, complement or type), doubled
// or brought in is told once with "Una
// regla de la tabla AUX_MV_CPTE cambió o no guardó renglones de esta
// impresión." (AUX_MV_CPTEQR for the pictures), OK alone, nothing written.
// The supplier codes of a voucher's items are read at once, for all of them.
// No message box waits for the user while that transaction is open: a
// failure ends the build, the transaction is rolled back (the workstation
// keeps what it had), and only then is it shown, once, through ReportaError
// with the routine name
// "GeneraAuxiliarComprobantes". Retry builds again from the start; Ignore
// builds again without the step that failed (a statement or a part of the
// build, counted in the build's order: an ignored read leaves out what needed
// its rows); any other answer leaves. When the transaction itself fails (it
// cannot begin or commit, as when another program holds the shop past the
// wait, or it went with the connection) or a statement waits past its time,
// Retry builds again and any other answer leaves. A text too long for its
// column (native error 8152) is passed over without a box, as the data-access
// object passes it over outside a transaction. A box a routine of the build
// shows meanwhile (the configuration store's, when a setting cannot be read)
// is kept, answered as given up, and shown once the transaction is rolled
// back: Retry builds again, Abort / Cancel / No leave, any other answer
// builds again answering that box so (ArmadoEnTransaccion.h, which the
// receipt builder shares). Inside a print (IntentoImpresion.h) the build leaves
// the mark of the rows it wrote (MarcaImpresion.h) in the print.
// Throws nothing but prompt::ProgramEnded.
//
// Answers true when the build was written (also after failures the user
// chose to go on without), false when it was left after a failure the user
// was shown: the caller then has no print data to speak of, neither a
// voucher nor an empty one.
#pragma once

#include <QString>

// TC: the voucher type; on return it holds its stored form (width 4).
// Sucursal/Numero/Letra/Complemento: the first voucher of a key range (the
// printing road passes the key's three parts and "0"). LineasTitulo: rows of a
// section heading (3 on the printing road). The *Hasta values: the last
// voucher of the range ("" for a single voucher). ListaIds: comma-separated
// IDs of V_MV_CPTE ("todo" as TC selects by IDs alone). ListaComprobantes:
// comma-separated keys between apostrophes. IdTarea: task mode (only that
// task's rows). NoBorrar: keep the workstation's existing rows.
bool GeneraAuxiliarComprobantes(QString& TC, const QString& Sucursal, const QString& Numero, const QString& Letra,
                                const QString& Complemento, short LineasTitulo,
                                const QString& SucursalHasta = QString(), const QString& NumeroHasta = QString(),
                                const QString& LetraHasta = QString(), const QString& ComplementoHasta = QString(),
                                const QString& ListaIds = QString(), const QString& ListaComprobantes = QString(),
                                const QString& IdTarea = QString(), bool NoBorrar = false);

// The same, for a caller that does not need the stored type back.
inline bool GeneraAuxiliarComprobantes(const QString& TC, const QString& Sucursal, const QString& Numero,
                                       const QString& Letra, const QString& Complemento, short LineasTitulo)
{
    QString tc = TC;
    return GeneraAuxiliarComprobantes(tc, Sucursal, Numero, Letra, Complemento, LineasTitulo);
}

// This workstation's key in the print tables (USUARIO of AUX_MV_CPTE and
// AUX_MV_CPTEQR) and in the report selections over them: the start-up's
// workstation key gGlobal().gClaveEquipo, or before the start-up has set it,
// the same key formed from the system's names (ClaveEquipoDelSistema).
QString ClaveImpresion();

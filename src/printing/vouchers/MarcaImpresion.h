// The mark of a workstation's print rows: what the rows of AUX_MV_CPTE under
// its key hold, as a build left them.
//
// Every build deletes the key's rows and writes its own, and another program
// of the workstation (same key) may build in between a print's build and its
// report's read. The mark tells the build's rows by what they are, not by
// where they are: how many there are, and a digest (SHA-1) of every column
// the print reads of every row (the program's own columns, the ID left out;
// none the shop added, which is not printed and may change at each read), in
// the order of their ID. The identity
// column cannot tell two builds apart: a table made without AUTOINCREMENT, a
// sequence put back, a table emptied with TRUNCATE TABLE or reseeded give the
// numbers of deleted rows again, so another voucher's build of as many rows
// may take the very IDs of this one's. Two marks are equal only when the
// rows hold the same: the same voucher built again from the same data, which
// prints the same. The same voucher built from changed data (an item edited,
// a delivery, a balance), or another voucher, gives another mark.
//
//   impresion::MarcaFilas m = impresion::LeeMarca(clave);            // in the build's transaction
//   ...
//   gDB().gCnn.BeginTrans();
//   if (impresion::LeeMarca(clave, impresion::Lectura::Retiene) == m)  // the rows are still the build's
//
// Reads go straight to the program's connection and throw vb::VbError; they
// show no box.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/vb/VbError.h"

namespace impresion {

struct MarcaFilas {
    qint64 filas = 0;     // the key's rows (the voucher's print rows)
    QByteArray huella;    // digest of what they hold, in ID order
    // The same, column by column: each column the print reads (by its name
    // as the table gives it) and the digest of its values in ID order.
    QStringList columnas;
    QList<QByteArray> huellas;
    // When it was read (the steady clock's milliseconds): not what the rows hold.
    qint64 leida = 0;
    bool operator==(const MarcaFilas& o) const { return filas == o.filas && huella == o.huella && columnas == o.columnas; }
};

// Whether the rows marked `ahora` are the build's (marked `armado`), where
// `otraVez` is the mark read again in the same transaction as `ahora`, with
// nothing written between: a column that differs between those two reads
// changes by itself as it is read (a view's column computed from the
// clock), which no other program did, and is not looked at; every other
// column, and the count, must be the build's.
bool MismasFilas(const MarcaFilas& armado, const MarcaFilas& ahora, const MarcaFilas& otraVez);

enum class Lectura {
    // A plain read (inside the build's own transaction, which holds what it wrote).
    Simple,
    // A read that holds the key's rows until the transaction ends: on SQL
    // Server with the hints UPDLOCK and REPEATABLEREAD (no other session
    // changes or deletes a row of the key meanwhile) and FORCESEEK, so that
    // the server reaches them, and takes its holds, through an index that
    // begins with USUARIO (db/sqlserver/print_indexes.sql) and never scans
    // the table: a scan would hold every workstation's rows. It holds those
    // rows and nothing past them. HOLDLOCK (serializable) also held the range
    // up to the next key, the first row of the workstation whose key sorts
    // next, whose build then waited for this print's report and could end in
    // a deadlock with it. What keeps new rows of the key out meanwhile is
    // the builds themselves: each begins by deleting the key's rows (which
    // waits for these holds), or, when it keeps them (NoBorrar), by this same
    // read. The embedded engine's BeginTrans took the whole write lock
    // already and reads the hints as nothing.
    Retiene,
    // The same hold where the server has no such index (the script never
    // run): it refuses FORCESEEK (SinIndiceParaBuscar), and this read, without
    // it, scans the table and holds what it reads for as long, as the print
    // did before the index. Slower for the other workstations, never a print
    // refused.
    RetieneSinIndice,
};

// Whether a held read (Lectura::Retiene) keeps every other program from
// writing the key's rows until the transaction ends: not on Oracle, where
// it only checks.
bool LecturaRetiene();

// The mark of the key's rows, read on gDB().gCnn.
MarcaFilas LeeMarca(const QString& clave, Lectura como = Lectura::Simple);

// The statement LeeMarca sends (tests compare the connection's log with it).
QString SentenciaMarca(const QString& clave, Lectura como = Lectura::Simple);

// The workstation's key itself held until the end of the transaction of the
// program's connection, on SQL Server: an application lock on the key,
// exclusive, owned by the transaction, waited for at most the suite's wait
// for another program's lock (none once the connection no longer waits:
// Connection::setWaitForLocks). The held read holds the key's rows, and
// only those there are: a print whose key has no rows yet would hold
// nothing, and another program of that key (two machines configured with one
// workstation key) could write its rows under the print's report. So every
// print takes it before its held read, and every build of a key before its
// first statement: they take their turns by the key, whatever rows it has.
// The lock is on the key as the rows match it (under the collation of the
// print table's USUARIO column, see SentenciaRetieneClave), not on its bytes:
// keys that differ only in case or accents share their rows and their lock.
// The embedded engine's transaction holds the whole shop already, and Oracle
// has no such lock: there nothing is sent. Throws vb::VbError: the lock-wait
// time-out (ado::lockTimeout) when another print or build of the key holds
// it past the wait, or the server's failure.
void RetieneClave(const QString& clave);

// The statement RetieneClave sends, waiting at most `esperaMs` (tests compare
// it with the connection's log). It begins by reading the print table, which
// is what opens the server's transaction, takes the lock on a resource the
// server derives from the key (the CHECKSUM of the key in the USUARIO
// column's type and collation: equal for keys equal under =), and answers
// the lock's result.
QString SentenciaRetieneClave(const QString& clave, int esperaMs);

// Whether a failed Lectura::Retiene is the server's refusal of FORCESEEK (no
// index lets it seek the key, or a server that does not know the hint): the
// caller then reads with Lectura::RetieneSinIndice instead.
bool SinIndiceParaBuscar(const vb::VbError& e);

} // namespace impresion

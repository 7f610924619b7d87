// The mark of a workstation's print rows: which rows of AUX_MV_CPTE under its
// key a build left.
//
// AUX_MV_CPTE numbers its rows with an identity column (ID: ascending, never
// used again), and every build deletes the key's rows before it writes its
// own. The count of the key's rows with their lowest and highest ID, read
// inside the build's transaction just before it commits, is then that
// build's alone: any later build under the same key (another program of the
// workstation, whether or not it took the workstation's turn) changes it.
//
//   impresion::MarcaFilas m = impresion::LeeMarca(clave);            // in the build's transaction
//   ...
//   gDB().gCnn.BeginTrans();
//   if (impresion::LeeMarca(clave, impresion::Lectura::Retiene) == m)  // the rows are still the build's
//
// Reads go straight to the program's connection and throw vb::VbError; they
// show no box.
#pragma once

#include <QString>

namespace impresion {

struct MarcaFilas {
    qint64 filas = 0;
    qint64 primera = 0;   // lowest ID (0 without rows)
    qint64 ultima = 0;    // highest ID
    bool operator==(const MarcaFilas&) const = default;
};

enum class Lectura {
    // A plain read (inside the build's own transaction, which holds what it wrote).
    Simple,
    // A read that holds the key's rows until the transaction ends: on SQL
    // Server with the hints UPDLOCK and HOLDLOCK (no other session changes or
    // adds rows of the key meanwhile); the embedded engine's BeginTrans took
    // the whole write lock already and reads the hints as nothing.
    Retiene,
};

// The mark of the key's rows, read on gDB().gCnn.
MarcaFilas LeeMarca(const QString& clave, Lectura como = Lectura::Simple);

// The statement LeeMarca sends (tests compare the connection's log with it).
QString SentenciaMarca(const QString& clave, Lectura como = Lectura::Simple);

} // namespace impresion

// The print tables of a build made apart (ArmadoAparte.h), each as the shop
// has it (a table, or a view its INSTEAD OF triggers write through) and as
// its twin among the connection's temporary tables, under the same name,
// which a statement without a schema finds first; and the statements of the
// engine's own SQL the build apart sends (values bound, not in the
// connection's statement log, operations of any kind for a fault plan).
// Throws vb::VbError.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "platform/ado/Engine.h"

namespace impresion::aparte {

// A statement of the engine's own SQL on the program's connection.
ado::StatementResult crudo(const QString& sql, const QVariantList& valores = {});
// A name quoted for the engine.
QString nombre(const QString& n);

struct TablaImpresion {
    QString comoEsta;       // its name as the shop has it
    QString nombre;         // the same, quoted
    bool vista = false;     // a view, written through by its triggers
    QStringList columnas;   // every column, quoted, in the twin's order
    QStringList nuevas;     // those a new row is written with: all but what numbers it
    // What numbers a row of the shop's (a table's rowid, a view's ID) and the
    // twin's (its rowid, which is the shop's number for the rows put in it).
    QString numero;
};

// Declares the twin of the shop's print table `tabla` from its columns,
// as the program declares its own (the affinity of each column's type, the
// texts under the program's collation, the shop's defaults; the number of
// a table's rows, or a view's ID, numbering them), never with the shop's
// rules, and answers how the shop has it. A view without an ID column
// cannot number its rows: where they must be numbered (`numerada`), refused
// as a column that is not there; elsewhere (the picture rows, written and
// deleted by their voucher) its twin numbers them alone.
TablaImpresion DeclaraGemela(const QString& tabla, bool numerada = true);

} // namespace impresion::aparte

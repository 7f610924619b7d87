// A view in place of the shop's print table AUX_MV_CPTE, as a shop may put
// one: the table renamed AUX_MV_CPTE_BASE, the view reading it (with
// columns of its own after the table's, when given) and INSTEAD OF triggers
// writing through it.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// The print table's columns but its ID, in the order the program declares them.
QStringList ColumnasDeImpresion();

// The statements that put the view (`mas`: ", <expression> AS <name>" ...).
QStringList PoneVistaDeImpresion(const QString& mas = QString());
// The same view with one of the table's columns read as `expresion` (the
// table's own value of it never shown).
QStringList PoneVistaDeImpresionLeyendo(const QString& columna, const QString& expresion);
// Those that take it away and give the table its name back.
QStringList QuitaVistaDeImpresion();

} // namespace testsupport

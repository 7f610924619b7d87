// Lot and serial lists of an item line: identifiers joined by "|" in
// Nro_Lote, the quantity at the same position in Nro_Serie.
//
//   Cuenta_Series_Lotes("L1|L2|L3", "5|0|2") -> "L1 L3 "   (each shown identifier and a blank)
//   Cuenta_Series_Y_Lotes("A|B", v)          -> v = {"A", "B", ""}
//
// Pure; a quantity beyond Currency's range raises vb::VbError 6 to the caller.
#pragma once

#include <QString>
#include <QStringList>

// The identifiers whose quantity at the same position is above zero, each
// followed by one blank. The identifiers come back without character 255.
QString Cuenta_Series_Lotes(QString& Lotes, const QString& Cantidades);
// Splits a "|" list into trimmed entries followed by one empty entry (an
// empty list gives the empty entry alone); a leading "|" is dropped.
void Cuenta_Series_Y_Lotes(const QString& Lista, QStringList& Partes);

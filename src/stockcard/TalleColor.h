// Size and colour codes of the articles sold in sizes and colours.
//
// A child article's code is four parts joined by "|": the parent's code, a
// one-letter gender (or side) code, a size code and a colour code. The texts
// shown for sizes and colours are TA_CONFIGURACION rows whose CLAVE begins
// with "TALLE_ART_" or "COLOR_ART_": DESCRIPCION holds the code in its stored
// form of width 25, VALOR the text.
#pragma once

#include <QHash>
#include <QString>

// True when some article has a default size (the size/colour views are then
// used). Never reports an error: any failure answers false.
bool HayTalleDefault();

// Splits a child code. True when it has exactly four parts; ParteSexo gets
// part 2 as it is, TextoTalle and TextoColor the trimmed VALOR of the size and
// colour rows (empty when a row is missing). Database errors go back to the
// caller.
// With a memo, each size and colour code is read once for as long as the memo
// lives (one run of a mode).
struct MemoTalleColor {
    QHash<QString, QString> talles, colores;
};
bool CodigosTalleColor(const QString& CodigoTalleColor, QString& ParteSexo, QString& TextoTalle,
                       QString& TextoColor, MemoTalleColor* memo = nullptr);

// How a cell of a list or a grid, as the window shows it, goes into a
// workbook: as a number, a date or a text, decided cell by cell the way the
// spreadsheet read the texts typed into it, but keeping codes as codes.
//
// - A text that reads as a number in the regional form (a sign, digits,
//   group separators, one decimal separator: "1,00", "5113,28", "1.234,50")
//   is a number, shown with the decimals the window shows (the number
//   format "0.00" for "3,42", "#,##0.00" when the window groups its
//   thousands). Its value is the cell's own (the list's edit value: a
//   quantity shown rounded to 3,42 keeps 3,41666666666667).
// - Where the view says how it shows the cell, that decides: a cell it
//   aligns to the right is a number column's; one it aligns to the left a
//   text column's (codes, names, voucher numbers), whose texts stay texts
//   even when they hold only digits. A cell with no alignment of its own
//   (centred or general) is a number unless it reads as a code: padded with
//   leading blanks (article, warehouse and category codes), written with a
//   leading zero ("0001", "000123") or longer than the 15 digits a number
//   keeps.
// - A text that reads as a whole date ("30/01/2026", day first as the
//   regional settings write it, with a four-digit year) is a date; with a
//   time ("30/01/2026 09:58:22") a date and time: "dd/mm/yyyy", or
//   "dd/mm/yyyy hh:mm:ss" ("dd/mm/yyyy hh:mm" when the window shows no
//   seconds).
// - Any other text is written trimmed of its blanks.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace exportexcel {

// How the view shows a cell: aligned to the right (a number column's), to
// the left (a text column's), or neither.
enum class Presentacion { General, Texto, Numero };
// Of a cell's Qt::TextAlignmentRole.
Presentacion PresentacionDe(const QVariant& alineacion);

struct CeldaPantalla {
    enum class Tipo { Vacia, Texto, Numero, Fecha };
    Tipo tipo = Tipo::Vacia;
    QString texto;      // Texto: trimmed
    double numero = 0;  // Numero
    QDateTime fecha;    // Fecha
    QString formato;    // the number format of a Numero or a Fecha
};

// `mostrado` is the text the window shows, `valor` the cell's own value as
// text (the same text when the view keeps no other).
CeldaPantalla LeeCeldaPantalla(const QString& mostrado, const QString& valor, Presentacion presentacion);

} // namespace exportexcel

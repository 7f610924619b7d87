// Amounts and whole numbers in Spanish words, as vouchers, receipts and
// payments print them: lower case, no accents, "un" for one.
//
//   ImporteEnLetras("21,50", 0, "Pesos")  -> "veintiun Pesos con 50/100"
//   ImporteEnLetras("100,00", 0, "Pesos") -> "cien Pesos"
//   ImporteEnLetras("100", 0, "Pesos")    -> "cien Pesos con 00/100"
//   NumeroEnLetras("1001000")             -> "un millon un mil"
//   NumeroEnLetras("2000001000000")       -> "dos billones un millon"
//
// Pure; shows no prompt. A number that holds no value ("NaN", "Inf" as a
// float is written) or is too large to be named (from 10^18, past any
// Currency) throws the overflow (error 6), never "cero". The decimal separator is the one
// of the regional settings (vb::Locale).
#pragma once

#include <QString>
#include <QVariant>

// The amount in words, the currency between blanks and the cents as
// "con nn/100" (cut, never rounded). A null Moneda means "no currency".
// Ancho > 0 fits the words (before a " con 00/100" tail) to that many
// characters. `Cuarto` is accepted and ignored, as callers pass it.
QString ImporteEnLetras(const QString& Importe, int Ancho = 0, const QString& Moneda = QString(),
                        const QVariant& Cuarto = QVariant());

// The words of the whole number held in the text, up to 999999 billones;
// "cero" below 1 and for a text that is not a number; "menos " for negatives.
QString NumeroEnLetras(const QString& Numero);

// Fills the word tables (NumeroEnLetras does it on first use).
void InicializaTablasLetras();

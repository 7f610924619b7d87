// Fixed-width digit texts of the fiscal QR and the authority's codes of
// voucher and document types. Pure; throws nothing.
//
//   FmtNroFijo("1234,56", 13, 2) -> "000000000123456"   (decimals implied, cut not rounded)
//   FmtNroFijo("-12,3", 13, 2)   -> "-000000000001230"
//   CodigoCpteAfip("FC", "B", fce=false) -> 6 ;  CodigoDocAfip("96") -> 96 ; CodigoDocAfip("") -> 99
#pragma once

#include <QString>

// The value (a number as the regional settings write it) as zero-padded
// integer digits followed by exactly `Decimales` decimal digits, no separator.
// The integer part is never cut; a negative number gets "-" before the zeros.
QString FmtNroFijo(const QString& Valor, int Enteros, int Decimales);

// The authority's code of a voucher type and letter (FC/ND/NC of letters A,
// B, C, E and M; with EsFce the credit-invoice codes 201..213); 0 when unknown.
int CodigoCpteAfip(const QString& TC, const QString& Letra, bool EsFce);

// The authority's code of a document type: a numeric type as it is, the
// names CUIT 80, CUIL 86, CDI 87, LE 89, LC 90, PASAPORTE 94, DNI 96; an empty
// type 99; anything else 0.
int CodigoDocAfip(const QString& DocumentoTipo);

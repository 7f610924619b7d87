// Text and file helpers of the voucher print data.
//
//   QuitaEscapesAcentos("Caf\\e9 con le\\f1a") -> "Cafe con le\\f1a"
//   ContieneComilla("d'Agostino")             -> true
//   NumeroComprobante("000100001737X")        -> "0001-00001737 X"
//
// Pure except the two file readers (of picture files), which report nothing:
// a file that cannot be read gives no bytes, and so does a FIFO, a device or
// a file of more than 16 MiB at that name (refused at once, never waited on).
#pragma once

#include <QByteArray>
#include <QString>

// The rich-text escapes of the small accented vowels (\e1 \e9 \ed \f3 \fa, any
// case) replaced by the plain vowels; changes the text in place and returns it.
QString QuitaEscapesAcentos(QString& Texto);
bool ContieneComilla(const QString& Texto);
// A voucher key (point of sale 4, number 8, letter 1) as the reader sees it
// on the paper: "0001-00001737 X", the form the report files give the key
// with the pattern "@@@@-@@@@@@@@ @". A text of another length comes back
// trimmed, as it is. Every text that shows a voucher to a reader (messages,
// print columns) writes its number this way; selections and statements keep
// the key.
QString NumeroComprobante(const QString& IdComprobante);
// The whole file into the field (a missing or empty file leaves it as it was).
void CargaArchivoEnCampo(QByteArray& Campo, const QString& Ruta);
// The file appended to the field: first n mod 1024 bytes, then 1024-byte chunks.
void CargaArchivoEnCampoPorPartes(QByteArray& Campo, const QString& Ruta);

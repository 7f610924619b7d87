// The fiscal QR of an electronic voucher: the thirteen values of the
// authority's QR record turned into its published form (the address
// "https://www.afip.gob.ar/fe/qr/?p=" followed by the Base64 of a JSON
// object) and drawn as a PNG with libqrencode (level M).
//
//   FiscalQr qr;
//   const QString archivo = qr.crearArchivo();          // a new temporary file name
//   if (!qr.GenerarImagen(valores).trimmed().isEmpty()) // the picture is in `archivo`
//       ...
//   QFile::remove(archivo);                             // the caller removes it
//
// Values, in order: 1 version, 2 date "yyyy-MM-dd", 3 issuer's tax id (digits),
// 4 point of sale, 5 voucher-type code, 6 number, 7 amount with two implied
// decimals, 8 currency, 9 rate (1 or six implied decimals), 10 document type,
// 11 document number (digits), 12 kind of authorisation code ("E" CAE, "A"
// CAEA), 13 the code. A record without an authorisation code (13 blank: a
// voucher that is not electronic) gives no picture. Throws nothing and shows
// no prompt; a picture that cannot be made gives an empty result.
#pragma once

#include <QString>
#include <QVariantList>

class FiscalQr {
public:
    // The name of the PNG file GenerarImagen will write (not created yet).
    QString crearArchivo();
    // Writes the picture of Contenido(valores) into the file; returns that
    // text, or "" when no picture was written.
    QString GenerarImagen(const QVariantList& valores);
    // The text the QR holds.
    static QString Contenido(const QVariantList& valores);

private:
    QString archivo_;
};

// The rows a print build wrote to the print tables, counted by its own
// statements, and checked against the key's rows the tables hold, read back
// in the build's own transaction: the one check the voucher builder (in the
// shop, or the copy of a build made apart) and the receipt builder make
// before the print reads its rows.
//
// A statement that inserts one row counts one, a copy of n rows n, whatever
// the server says it wrote: a trigger makes the server's counts wrong (an
// INSTEAD OF trigger counts nothing on the embedded engine, a trigger of SQL
// Server counts its own writes). A rule of the shop's table that passes over
// a row, deletes it, moves it to another key, or writes a row of its own
// under the key (each row twice) leaves the table holding another number of
// the key's rows than the build wrote: that is told, once, with
// RenglonesAlterados naming the table (FilasAlteradas, ArmadoEnTransaccion.h),
// and nothing of the build is written. A value a rule set or changed in a row
// is not looked at: the print prints the rows as the table holds them, as the
// build in the shop leaves them.
//
//   impresion::RenglonesEscritos escritas(ClaveImpresion());
//   ...                               // each row the build writes: escritas.fila();
//   escritas.comprueba();            // at the end, in the transaction
//
// Reads go through the program's connection (gDB().gCnn), in its statement
// log. Throws FilasAlteradas, vb::VbError (a read that failed).
#pragma once

#include <QList>
#include <QString>

namespace impresion {

class RenglonesEscritos {
public:
    explicit RenglonesEscritos(const QString& clave = QString());

    void setClave(const QString& clave) { clave_ = clave.trimmed(); }
    const QString& clave() const { return clave_; }

    // Rows of AUX_MV_CPTE under the key: one more written, `n` more written
    // (or found there and kept, by a build that keeps the workstation's
    // rows), and how many so far.
    void fila() { ++filas_; }
    void filas(qlonglong n) { filas_ += n; }
    qlonglong cuantasFilas() const { return filas_; }
    // The rows of AUX_MV_CPTE under the key cannot be counted from the
    // build's statements (those it kept were not read): they are not checked.
    void filasInciertas() { filasInciertas_ = true; }

    // The picture rows (AUX_MV_CPTEQR) of a voucher under the key: all of
    // them deleted, `n` more written, or their deletion left out (the rows
    // it left are not known: that voucher's are not checked).
    void imagenesBorradas(const QString& tc, const QString& idComprobante);
    void imagenes(const QString& tc, const QString& idComprobante, qlonglong n = 1);
    void imagenesInciertas(const QString& tc, const QString& idComprobante);

    // Reads the key's rows of each table back and compares them with those
    // written; throws FilasAlteradas at the first table that holds another
    // number of them.
    void comprueba() const;

private:
    struct Imagenes {
        QString tc, idComprobante;
        qlonglong escritas = 0;
        bool inciertas = false;
    };
    Imagenes& imagenesDe(const QString& tc, const QString& idComprobante);

    QString clave_;
    qlonglong filas_ = 0;
    bool filasInciertas_ = false;
    QList<Imagenes> imagenes_;
};

// The check itself: the table holds `guardadas` rows of the key where the
// build wrote `escritas`. Throws FilasAlteradas naming `tabla` when they
// differ.
void ComparaRenglones(const QString& tabla, qlonglong guardadas, qlonglong escritas);

// "SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = '<clave>'": the key's
// print rows, the key trimmed and quoted through the quoting helper (the
// count the deletion of the workstation's rows is checked with, too).
QString SentenciaCuentaFilas(const QString& clave);
// The key's picture rows of one voucher.
QString SentenciaCuentaImagenes(const QString& clave, const QString& tc, const QString& idComprobante);
// The first value of a count read on the program's connection.
qlonglong CuentaDe(const QString& sql);

} // namespace impresion

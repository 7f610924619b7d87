// The rows a print build wrote to the print tables, recognised by their
// identity, and checked against the rows the tables hold, read back in the
// build's own transaction: the one check the voucher builder (in the shop,
// or the copy of a build made apart) and the receipt builder make before the
// print reads its rows.
//
// A row's identity is its number (ID) and the key columns the print selects
// it by: USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, and TIPO where the build
// wrote it. Each statement of a build that writes rows of AUX_MV_CPTE goes
// through `alta` (or `altaSiFalta`), after the key columns of its rows were
// given (`escribeBajo`, or `clavesSiguientes` row by row): the rows it wrote
// are recorded by their numbers (those the engine tells the statement wrote
// itself, never a trigger's: the embedded engine's pre-update hook; where
// the engine cannot tell, the number the statement's own insert gave its
// row, read with the insert in the same batch (Engine::tellInsertedIds: a
// server's SCOPE_IDENTITY(), never a trigger's insert's), or, when it gave
// none (the print table a view its triggers write through, or a server's
// INSTEAD OF trigger), the rows of the key past the last one recorded), each with the key columns as the
// build wrote them. At the end (`comprueba`) the key's rows are read once,
// each with the key columns it is under now, compared by the engine itself
// (its own collation, as the print's selection compares them): every row
// recorded is under the key exactly once, under the key columns it was
// written with, and no other row is. A row missing (a rule passed over it or
// took it away), doubled, moved to another workstation, voucher, complement
// or type (by an UPDATE, an INSERT OR REPLACE or an upsert), or brought in
// is told, once, with RenglonesAlterados naming the table (FilasAlteradas,
// ArmadoEnTransaccion.h), and nothing of the build is written. A value a
// rule set or changed in another column is not looked at: the print prints
// the rows as the table holds them.
//
// The picture rows (AUX_MV_CPTEQR) have no number on a server: each
// voucher's are recognised by their key columns (USUARIO, TC,
// IDCOMPROBANTE) and a digest of their pictures (QR_AFIP, IMG_AFIP), on
// every road alike: a picture row moved to another voucher and an empty one
// written in its place is told. The flags and the company's logo a rule
// sets are printed as the table holds them.
//
// What each road sees:
// - the embedded engine, its print table a table of its own: besides the
//   end, the library's pre-update hook while a statement of the build
//   writes rows (depth 0: the statement's own rows; depth > 0: its
//   triggers'). A rule that gives a row the number of a row the build wrote
//   in that statement or before (a row renumbered onto it, or inserted
//   under it, as after a deletion of the build's row) is seen as it
//   happens, even when the row it leaves there has the build row's key
//   columns: the print is told. A rule's writes that its statement's
//   failure undid are forgotten with it.
// - a server (and the embedded engine's print table as a view): the end
//   state alone. It cannot tell a build's row from another row a rule put
//   in its place under the same number and the same key columns (a server's
//   identity column is not updated; a rule that inserts such a row with the
//   identity's number given is not seen); every other case above is.
// Numbers are never compared as texts: two dispatch rows whose texts a
// server's collation takes as one are one row, whatever Qt's case folding
// says of them.
//
//   impresion::RenglonesEscritos escritas(ClaveImpresion());
//   escritas.escribeBajo({tc, idComprobante, 0, QStringLiteral("IN")});
//   escritas.alta([&] { return escribe(sql); });   // each statement that writes rows
//   escritas.comprueba();                            // at the end, in the transaction
//
// Reads go through the program's connection (gDB().gCnn), in its statement
// log. Throws FilasAlteradas, vb::VbError (a read that failed).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>
#include <utility>

namespace impresion {

// The key columns a print row is selected by besides the workstation's
// (USUARIO), as the build wrote them; `tipo` where it wrote one.
struct ClaveFila {
    QString tc, idComprobante;
    qlonglong idComplemento = 0;
    std::optional<QString> tipo;
    bool operator==(const ClaveFila&) const = default;
};

// A picture row's content as the print shows its pictures: QR_AFIP and
// IMG_AFIP (NULL told from empty), digested.
QByteArray DigestoImagen(const QVariant& qr, const QVariant& img);

class RenglonesEscritos {
public:
    explicit RenglonesEscritos(const QString& clave = QString());

    // The key columns of the rows the statements that follow write, until
    // given again.
    void escribeBajo(const ClaveFila& k)
    {
        bajo_ = k;
        porFila_.clear();
    }
    // The key columns of each row the next statement writes, in the order it
    // writes them (the copy of a build made apart).
    void clavesSiguientes(QList<ClaveFila> k) { porFila_ = std::move(k); }

    void setClave(const QString& clave) { clave_ = clave.trimmed(); }
    const QString& clave() const { return clave_; }

    // One statement of the build that writes `n` rows of AUX_MV_CPTE under
    // the key; `sentencia` answers whether it went through (false: it wrote
    // nothing, nothing is recorded). The rows it wrote are recorded; fewer
    // than `n` found is a row the table did not keep.
    bool alta(const std::function<bool()>& sentencia, qlonglong n = 1) { return escribe(sentencia, n, true); }
    // The `n` rows one statement `juntas` writes, written as one whatever the
    // engine tells: where it does not tell the numbers of a statement's rows
    // (numerosPorSentencia), as `sueltas` statements of one row each
    // (`fila(i)`, i from 0; other than `n`, rows the table did not keep).
    // Either way under a savepoint of the build's transaction: a
    // statement refused undoes every row of the whole (a rule that fails a
    // statement midway leaves none of it) and throws its error, nothing of it
    // recorded, as one statement refused on a server.
    void altaConjunta(const std::function<void()>& juntas, const std::function<void(qsizetype)>& fila, qsizetype n,
                      qsizetype sueltas);
    // A statement that writes one row, or none when the table holds it
    // already (a dispatch row, written once per text of a voucher, as the
    // server compares texts).
    bool altaSiFalta(const std::function<bool()>& sentencia) { return escribe(sentencia, 1, false); }
    // The rows of the key found in the table and kept by a build that keeps
    // the workstation's rows: read and recorded as the build's.
    void conservadas();
    // Rows of the build known by their numbers (the rows a copy kept).
    void numeros(const QVector<qint64>& n);
    // The build's statements write into the twins of a build made apart:
    // nothing is recorded here (its copy records the rows it writes).
    void setAparte(bool aparte) { aparte_ = aparte; }
    // Where no number is told for a statement's rows: the first `n` rows of
    // the key past number `desde`, read as `busca` reads them (by default on
    // the program's connection, SentenciaSiguientes).
    void setSiguientes(std::function<QVector<qint64>(qlonglong n, qint64 desde)> busca) { siguientes_ = std::move(busca); }
    // Whether the engine tells the numbers of every row one statement writes
    // into AUX_MV_CPTE (the embedded engine, the table a table of its own).
    // Where it does not (a server, which tells only the last row's number; a
    // view its triggers write through, whose rows it never tells), a build
    // writes one row per statement: each is then the row the engine numbered,
    // or the key's next row, and a rule that takes one row away and writes
    // another twice in the same statement is not taken for the build's rows.
    bool numerosPorSentencia() const;
    // The number of the row the last statement wrote (`alta`), where one
    // was recorded for it; 0 otherwise (none written, or a build made apart).
    qint64 ultimaFila() const { return ultima_; }
    // How many rows are recorded so far.
    qlonglong cuantasFilas() const { return qlonglong(filas_.size()); }
    // The rows of AUX_MV_CPTE under the key cannot be known (those kept
    // could not be read): they are not checked.
    void filasInciertas() { filasInciertas_ = true; }

    // The picture rows (AUX_MV_CPTEQR) of a voucher under the key: all of
    // them deleted, `n` more written, or their deletion left out (the rows
    // it left are not known: that voucher's are not checked).
    // `digesto`: DigestoImagen of the row written.
    void imagenesBorradas(const QString& tc, const QString& idComprobante);
    void imagenes(const QString& tc, const QString& idComprobante, const QByteArray& digesto);
    void imagenesInciertas(const QString& tc, const QString& idComprobante);

    // Reads the key's rows of each table back and compares them with those
    // written; throws FilasAlteradas at the first table whose rows are not
    // the build's.
    void comprueba() const;

private:
    struct Imagenes {
        QString tc, idComprobante;
        QList<QByteArray> escritas;
        bool inciertas = false;
    };
    Imagenes& imagenesDe(const QString& tc, const QString& idComprobante);

    // A statement that writes `n` rows (`exactas`: all of them, else at
    // most), its rows recorded.
    bool escribe(const std::function<bool()>& sentencia, qlonglong n, bool exactas);
    // Before the statement: the engine set to tell its rows; after it,
    // whatever became of it, set back.
    void antes();
    void despues();
    // After it: the rows it wrote, recorded.
    void escritas(qlonglong n, bool exactas);
    // `clave`: the index of its key columns in claves_, -1 when not known
    // (a row kept from before: its number alone).
    void anota(qint64 numero, int clave = -1);
    int indiceClave(const ClaveFila& k);

    // What is recorded at a point, to go back to.
    struct Marca {
        qsizetype filas = 0;
        qint64 mayor = 0;
        bool alteradas = false;
        bool suplantadas = false;
    };
    Marca marca() const { return {filas_.size(), mayor_, alteradas_, suplantadas_}; }
    void vuelveA(const Marca& m);

    QString clave_;
    QList<qint64> filas_;   // the numbers of the build's rows, in the order written
    QHash<qint64, int> conocidas_;   // each with the index of its key columns (-1: not known)
    QList<ClaveFila> claves_;        // the distinct key columns written
    int ultimaClave_ = -1;           // the index indiceClave gave last
    std::optional<ClaveFila> bajo_;
    QList<ClaveFila> porFila_;
    bool suplantadas_ = false;   // a rule put a row in the place of one the build wrote (the hook saw it)
    qint64 mayor_ = 0;      // the greatest of them
    qint64 ultima_ = 0;        // see ultimaFila
    bool anotadas_ = false;    // the engine notes the rows a statement writes itself
    bool identidades_ = false; // the engine tells the number with the insert
    bool alteradas_ = false;   // a row not kept, or one recorded twice
    bool filasInciertas_ = false;
    bool aparte_ = false;
    std::function<QVector<qint64>(qlonglong, qint64)> siguientes_;
    QList<Imagenes> imagenes_;
};

// The check itself: the table holds `guardadas` rows of the key where the
// build wrote `escritas`. Throws FilasAlteradas naming `tabla` when they
// differ.
void ComparaRenglones(const QString& tabla, qlonglong guardadas, qlonglong escritas);

// "SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = '<clave>'": the key's
// print rows, the key trimmed and quoted through the quoting helper (the
// count the deletion of the workstation's rows is checked with).
QString SentenciaCuentaFilas(const QString& clave);
// "SELECT ID FROM AUX_MV_CPTE WHERE USUARIO = '<clave>' ORDER BY ID": the
// numbers of the key's print rows (those a build keeps).
QString SentenciaNumerosFilas(const QString& clave);
// The end's check: "SELECT ID, CASE WHEN TC = '<tc>' AND IDCOMPROBANTE =
// '<id>' AND IDCOMPLEMENTO = <n> AND TIPO = '<tipo>' THEN 1 WHEN ... ELSE 0
// END AS CLAVE FROM AUX_MV_CPTE WHERE USUARIO = '<clave>' ORDER BY ID": each
// row of the key with the first of `claves` (from 1) it is under, compared by
// the engine; without `claves`, "SELECT ID, 0 AS CLAVE ...".
QString SentenciaClavesFilas(const QString& clave, const QList<ClaveFila>& claves);
// "SELECT QR_AFIP, IMG_AFIP FROM AUX_MV_CPTEQR WHERE USUARIO = '<clave>' AND
// TC = '<tc>' AND IDCOMPROBANTE = '<id>'": the key's picture rows of one
// voucher, their pictures.
QString SentenciaImagenes(const QString& clave, const QString& tc, const QString& idComprobante);
// "SELECT TOP <n> ID FROM AUX_MV_CPTE WHERE USUARIO = '<clave>' AND ID >
// <desde> ORDER BY ID": the first `n` rows of the key past a number.
QString SentenciaSiguientes(const QString& clave, qlonglong n, qint64 desde);
// The first column of every row a read on the program's connection gives,
// as numbers.
QVector<qint64> NumerosDe(const QString& sql);
// The first value of a count read on the program's connection.
qlonglong CuentaDe(const QString& sql);

} // namespace impresion

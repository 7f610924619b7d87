// The rows a print build wrote to the print tables, recognised by the
// identity the shop gave them, and checked against the rows of the key the
// tables hold, read back in the build's own transaction: the one check the
// voucher builder (in the shop, or the copy of a build made apart) and the
// receipt builder make before the print reads its rows.
//
// Each statement of a build that writes rows of AUX_MV_CPTE goes through
// `alta` (or `altaSiFalta`), which records the rows it wrote by their
// numbers (ID): those the engine tells the statement wrote itself, never a
// trigger's (the embedded engine's pre-update hook); where the engine cannot
// tell, the number the statement's own insert gave its row, read with the
// insert (Engine::tellInsertedIds: never a trigger's insert's), or, when it
// gave none (the print table a view its triggers write through), the rows
// of the key past the last one recorded. At the end (`comprueba`) every row recorded is
// under the key exactly once, and no other row is. A row missing (a rule
// passed over it or took it away), doubled, moved out to another key or
// brought in from one (even one that keeps its own number, or takes the
// number of one the build wrote) is told, once, with RenglonesAlterados
// naming the table (FilasAlteradas, ArmadoEnTransaccion.h), and nothing of
// the build is written. A value a rule set or changed in a row is not looked
// at: the print prints the rows as the table holds them, as the build in the
// shop leaves them. Numbers are never compared as texts: two dispatch rows
// whose texts a server's collation takes as one are one row, whatever Qt's
// case folding says of them.
//
//   impresion::RenglonesEscritos escritas(ClaveImpresion());
//   escritas.alta([&] { return escribe(sql); });   // each statement that writes rows
//   escritas.comprueba();                            // at the end, in the transaction
//
// Reads go through the program's connection (gDB().gCnn), in its statement
// log. Throws FilasAlteradas, vb::VbError (a read that failed).
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <utility>

namespace impresion {

class RenglonesEscritos {
public:
    explicit RenglonesEscritos(const QString& clave = QString());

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
    void imagenesBorradas(const QString& tc, const QString& idComprobante);
    void imagenes(const QString& tc, const QString& idComprobante, qlonglong n = 1);
    void imagenesInciertas(const QString& tc, const QString& idComprobante);

    // Reads the key's rows of each table back and compares them with those
    // written; throws FilasAlteradas at the first table whose rows are not
    // the build's.
    void comprueba() const;

private:
    struct Imagenes {
        QString tc, idComprobante;
        qlonglong escritas = 0;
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
    void anota(qint64 numero);

    // What is recorded at a point, to go back to.
    struct Marca {
        qsizetype filas = 0;
        qint64 mayor = 0;
        bool alteradas = false;
    };
    Marca marca() const { return {filas_.size(), mayor_, alteradas_}; }
    void vuelveA(const Marca& m);

    QString clave_;
    QList<qint64> filas_;   // the numbers of the build's rows, in the order written
    QSet<qint64> conocidas_;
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
// numbers of the key's print rows, the end's check.
QString SentenciaNumerosFilas(const QString& clave);
// "SELECT TOP <n> ID FROM AUX_MV_CPTE WHERE USUARIO = '<clave>' AND ID >
// <desde> ORDER BY ID": the first `n` rows of the key past a number.
QString SentenciaSiguientes(const QString& clave, qlonglong n, qint64 desde);
// The key's picture rows of one voucher.
QString SentenciaCuentaImagenes(const QString& clave, const QString& tc, const QString& idComprobante);
// The first column of every row a read on the program's connection gives,
// as numbers.
QVector<qint64> NumerosDe(const QString& sql);
// The first value of a count read on the program's connection.
qlonglong CuentaDe(const QString& sql);

} // namespace impresion

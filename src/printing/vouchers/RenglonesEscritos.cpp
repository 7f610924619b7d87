// The rows a statement writes itself, told apart from those its triggers
// write: the embedded engine's library is built with the pre-update hook.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "printing/vouchers/RenglonesEscritos.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "platform/ado/Engine.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "printing/vouchers/ArmadoEnTransaccion.h"

namespace impresion {

namespace {

const QString kFilas = QStringLiteral("AUX_MV_CPTE");
const QString kImagenes = QStringLiteral("AUX_MV_CPTEQR");

QString literal(const QString& s)
{
    return QLatin1Char('\'') + textosql::ComillasSql(s) + QLatin1Char('\'');
}

ado::Engine* motor()
{
    ado::Connection& cnn = gDB().gCnn;
    return cnn.State() == ado::adStateOpen ? cnn.engine() : nullptr;
}

// The rows one statement writes into AUX_MV_CPTE of the embedded shop's own
// database itself (depth 0: never a trigger's), by their numbers, noted by
// the library's pre-update hook while the statement runs (one statement at a
// time: the program's connection is used by one thread); and whether a
// trigger of it (depth > 0) put a row in the place of one the build wrote:
// renumbered a row onto its number, or inserted one under it.
struct Altas {
    bool activas = false;
    QVector<qint64> numeros;
    const QHash<qint64, int>* conocidas = nullptr;   // the build's rows before the statement
    bool suplantada = false;
};
Altas gAltas;

bool esDelArmado(const Altas& a, sqlite3_int64 numero)
{
    return (a.conocidas && a.conocidas->contains(numero)) || a.numeros.contains(numero);
}

void preActualizacion(void* contexto, sqlite3* db, int op, const char* esquema, const char* tabla, sqlite3_int64 anterior,
                      sqlite3_int64 numero)
{
    auto* a = static_cast<Altas*>(contexto);
    if (!a->activas || std::strcmp(esquema, "main") != 0 || sqlite3_stricmp(tabla, "AUX_MV_CPTE") != 0)
        return;
    if (sqlite3_preupdate_depth(db) == 0) {
        if (op == SQLITE_INSERT)
            a->numeros.append(numero);
        return;
    }
    // A rule's row that takes the number of one the build wrote.
    if ((op == SQLITE_INSERT || (op == SQLITE_UPDATE && anterior != numero)) && esDelArmado(*a, numero))
        a->suplantada = true;
}

// The hook set on the embedded engine's connection, noting from now on;
// false on another engine (a server's: it cannot tell them apart).
bool anotaAltas(ado::Engine* e, const QHash<qint64, int>& conocidas)
{
    auto* sqlite = dynamic_cast<ado::SqliteEngine*>(e);
    if (!sqlite || !sqlite->handle())
        return false;
    sqlite3_preupdate_hook(sqlite->handle(), &preActualizacion, &gAltas);
    gAltas.numeros.clear();
    gAltas.conocidas = &conocidas;
    gAltas.suplantada = false;
    gAltas.activas = true;
    return true;
}

// What the hook noted of the statement: its rows, and whether a rule put a
// row in the place of one of the build's.
QVector<qint64> altasAnotadas(bool* suplantada = nullptr)
{
    gAltas.activas = false;
    gAltas.conocidas = nullptr;
    if (suplantada)
        *suplantada = std::exchange(gAltas.suplantada, false);
    gAltas.suplantada = false;
    return std::exchange(gAltas.numeros, {});
}

// Whether AUX_MV_CPTE of the embedded shop's own database is a table (a
// view has no columns of a table of its own: the library answers an error).
bool esTablaPropia(ado::Engine* e)
{
    auto* sqlite = dynamic_cast<ado::SqliteEngine*>(e);
    return sqlite && sqlite->handle()
           && sqlite3_table_column_metadata(sqlite->handle(), "main", "AUX_MV_CPTE", nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr)
                  == SQLITE_OK;
}

} // namespace

QVector<qint64> NumerosDe(const QString& sql)
{
    ado::Recordset rs;
    rs.setCursorLocation(ado::adUseClient);
    rs.Open(sql, gDB().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    QVector<qint64> n;
    for (; !rs.Eof(); rs.MoveNext())
        n.append(rs(0).Value().toLongLong());
    rs.Close();
    return n;
}

namespace {

[[noreturn]] void alteradas(const QString& tabla)
{
    throw FilasAlteradas{RenglonesAlterados(tabla)};
}

// A value of a key column written into a statement.
QString valorSql(const QString& columna, const QString& v)
{
    return columna + QStringLiteral(" = ") + literal(v);
}

} // namespace

QByteArray DigestoImagen(const QVariant& qr, const QVariant& img)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QVariant& v : {qr, img}) {
        if (v.isNull()) {
            h.addData(QByteArrayView("N", 1));
            continue;
        }
        const QByteArray b = v.toByteArray();
        const QByteArray largo = QByteArray::number(b.size());
        h.addData(QByteArrayView("B", 1));
        h.addData(largo);
        h.addData(QByteArrayView(":", 1));
        h.addData(b);
    }
    return h.result();
}

RenglonesEscritos::RenglonesEscritos(const QString& clave) : clave_(clave.trimmed()) {}

RenglonesEscritos::Imagenes& RenglonesEscritos::imagenesDe(const QString& tc, const QString& idComprobante)
{
    for (Imagenes& i : imagenes_)
        if (i.tc == tc && i.idComprobante == idComprobante)
            return i;
    imagenes_.append(Imagenes{tc, idComprobante});
    return imagenes_.last();
}

void RenglonesEscritos::imagenesBorradas(const QString& tc, const QString& idComprobante)
{
    Imagenes& i = imagenesDe(tc, idComprobante);
    i.escritas.clear();
    i.inciertas = false;
}

void RenglonesEscritos::imagenes(const QString& tc, const QString& idComprobante, const QByteArray& digesto)
{
    imagenesDe(tc, idComprobante).escritas.append(digesto);
}

void RenglonesEscritos::imagenesInciertas(const QString& tc, const QString& idComprobante)
{
    imagenesDe(tc, idComprobante).inciertas = true;
}

bool RenglonesEscritos::escribe(const std::function<bool()>& sentencia, qlonglong n, bool exactas)
{
    antes();
    bool hecha = false;
    try {
        hecha = sentencia();
    } catch (...) {
        despues();   // a failed statement wrote nothing (nor did its rules)
        porFila_.clear();
        throw;
    }
    if (!hecha) {
        despues();
        porFila_.clear();
        return false;
    }
    escritas(n, exactas);
    return true;
}

void RenglonesEscritos::antes()
{
    ultima_ = 0;
    if (aparte_)
        return;
    ado::Engine* e = motor();
    anotadas_ = anotaAltas(e, conocidas_);
    // Where the engine cannot tell the statement's rows apart, the number
    // comes back with the insert itself (a server's read of it in a
    // statement of its own would be a round trip more, and the last number
    // of any table there, an audit trigger's included).
    identidades_ = e && !anotadas_;
    if (identidades_)
        e->tellInsertedIds(true);
}

void RenglonesEscritos::despues()
{
    altasAnotadas();
    if (!identidades_)
        return;
    identidades_ = false;
    if (ado::Engine* e = motor())
        e->tellInsertedIds(false);
}

bool RenglonesEscritos::numerosPorSentencia() const
{
    return esTablaPropia(motor());
}

void RenglonesEscritos::escritas(qlonglong n, bool exactas)
{
    // The key columns given for this statement's rows, row by row (never a later statement's).
    const QList<ClaveFila> porFila = std::exchange(porFila_, {});
    ado::Engine* e = motor();
    QVector<qint64> nuevas;
    if (aparte_ || n <= 0) {
        despues();
        return;
    }
    if (anotadas_) {
        bool suplantada = false;
        nuevas = altasAnotadas(&suplantada);
        suplantadas_ = suplantadas_ || suplantada;
    } else if (e && identidades_ && n == 1) {
        // None under a view whose INSTEAD OF trigger writes the row.
        if (const qint64 numero = e->insertedId(); numero > 0)
            nuevas.append(numero);
    }
    despues();
    // None told: the print table is a view its triggers write through (the
    // row is the base table's), a rule passed over the row, or the row was
    // there already; the key's rows past the last one recorded are the
    // statement's.
    if (nuevas.isEmpty())
        nuevas = siguientes_ ? siguientes_(n, mayor_) : NumerosDe(SentenciaSiguientes(clave_, n, mayor_));
    // Each with the key columns it was written with.
    for (qsizetype i = 0; i < nuevas.size(); ++i) {
        const ClaveFila* k = i < porFila.size() ? &porFila.at(i) : porFila.isEmpty() && bajo_ ? &*bajo_ : nullptr;
        anota(nuevas.at(i), k ? indiceClave(*k) : -1);
    }
    if (nuevas.size() == 1)
        ultima_ = nuevas.front();
    if (exactas ? nuevas.size() != n : nuevas.size() > n)
        alteradas_ = true;
}

int RenglonesEscritos::indiceClave(const ClaveFila& k)
{
    // Rows one after another share their key columns: the last one first.
    if (ultimaClave_ >= 0 && claves_.at(ultimaClave_) == k)
        return ultimaClave_;
    qsizetype i = claves_.indexOf(k);
    if (i < 0) {
        claves_.append(k);
        i = claves_.size() - 1;
    }
    ultimaClave_ = int(i);
    return ultimaClave_;
}

void RenglonesEscritos::altaConjunta(const std::function<void()>& juntas, const std::function<void(qsizetype)>& fila,
                                     qsizetype n, qsizetype sueltas)
{
    ado::Connection& cnn = gDB().gCnn;
    const auto enTransaccion = [&] { return cnn.State() == ado::adStateOpen && cnn.engine() && cnn.engine()->inTransaction(); };
    const QString punto = QStringLiteral("kelo_impresion_filas");
    const bool conPunto = enTransaccion();
    if (conPunto)
        cnn.SaveTrans(punto);
    const Marca m = marca();
    try {
        if (numerosPorSentencia()) {
            alta([&] {
                juntas();
                return true;
            }, n);
        } else {
            for (qsizetype i = 0; i < sueltas; ++i)
                alta([&] {
                    fila(i);
                    return true;
                });
            if (sueltas != n)
                alteradas_ = true;
        }
    } catch (...) {
        vuelveA(m);
        // A rule that ended the transaction took the point with it.
        if (conPunto && enTransaccion()) {
            try {
                cnn.RollbackTransTo(punto);
                cnn.ReleaseTrans(punto);
            } catch (const vb::VbError&) {
                // the build's own trap tells what became of the transaction
            }
        }
        throw;
    }
    if (conPunto)
        cnn.ReleaseTrans(punto);
}

void RenglonesEscritos::vuelveA(const Marca& m)
{
    while (filas_.size() > m.filas)
        conocidas_.remove(filas_.takeLast());
    mayor_ = m.mayor;
    alteradas_ = m.alteradas;
    suplantadas_ = m.suplantadas;
}

void RenglonesEscritos::anota(qint64 numero, int clave)
{
    // The same row recorded twice: a statement's row that is one the build wrote before.
    if (conocidas_.contains(numero)) {
        alteradas_ = true;
        return;
    }
    conocidas_.insert(numero, clave);
    filas_.append(numero);
    if (numero > mayor_)
        mayor_ = numero;
}

void RenglonesEscritos::conservadas()
{
    if (aparte_)
        return;
    for (const qint64 f : NumerosDe(SentenciaNumerosFilas(clave_)))
        anota(f);
}

void RenglonesEscritos::numeros(const QVector<qint64>& n)
{
    for (const qint64 f : n)
        anota(f);
}

void RenglonesEscritos::comprueba() const
{
    if (!filasInciertas_) {
        if (alteradas_)
            alteradas(kFilas);
        if (suplantadas_)
            alteradas(kFilas);
        // Each row recorded under the key once, under the key columns it was
        // written with, and no other: read in one pass, compared by the engine.
        ado::Recordset rs;
        rs.setCursorLocation(ado::adUseClient);
        rs.Open(SentenciaClavesFilas(clave_, claves_), gDB().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
        QSet<qint64> vistas;
        bool bien = true;
        for (; bien && !rs.Eof(); rs.MoveNext()) {
            const qint64 f = rs(0).Value().toLongLong();
            const auto c = conocidas_.constFind(f);
            bien = c != conocidas_.constEnd() && !vistas.contains(f) && (*c < 0 || rs(1).Value().toLongLong() == *c + 1);
            vistas.insert(f);
        }
        rs.Close();
        if (!bien || vistas.size() != conocidas_.size())
            alteradas(kFilas);
    }
    for (const Imagenes& i : imagenes_) {
        if (i.inciertas)
            continue;
        // The voucher's picture rows, by their pictures.
        ado::Recordset rs;
        rs.setCursorLocation(ado::adUseClient);
        rs.Open(SentenciaImagenes(clave_, i.tc, i.idComprobante), gDB().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
        QList<QByteArray> guardadas;
        for (; !rs.Eof(); rs.MoveNext())
            guardadas.append(DigestoImagen(rs(0).Value(), rs(1).Value()));
        rs.Close();
        QList<QByteArray> escritas = i.escritas;
        std::sort(guardadas.begin(), guardadas.end());
        std::sort(escritas.begin(), escritas.end());
        if (guardadas != escritas)
            alteradas(kImagenes);
    }
}

void ComparaRenglones(const QString& tabla, qlonglong guardadas, qlonglong escritas)
{
    if (guardadas != escritas)
        alteradas(tabla);
}

QString SentenciaCuentaFilas(const QString& clave)
{
    return QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = ") + literal(clave.trimmed());
}

QString SentenciaNumerosFilas(const QString& clave)
{
    return QStringLiteral("SELECT ID FROM AUX_MV_CPTE WHERE USUARIO = ") + literal(clave.trimmed())
           + QStringLiteral(" ORDER BY ID");
}

QString SentenciaSiguientes(const QString& clave, qlonglong n, qint64 desde)
{
    return QStringLiteral("SELECT TOP ") + QString::number(n) + QStringLiteral(" ID FROM AUX_MV_CPTE WHERE USUARIO = ")
           + literal(clave.trimmed()) + QStringLiteral(" AND ID > ") + QString::number(desde) + QStringLiteral(" ORDER BY ID");
}

QString SentenciaClavesFilas(const QString& clave, const QList<ClaveFila>& claves)
{
    QString cual = QStringLiteral("0");
    if (!claves.isEmpty()) {
        cual = QStringLiteral("CASE");
        for (qsizetype i = 0; i < claves.size(); ++i) {
            const ClaveFila& k = claves.at(i);
            cual += QStringLiteral(" WHEN ") + valorSql(QStringLiteral("TC"), k.tc) + QStringLiteral(" AND ")
                    + valorSql(QStringLiteral("IDCOMPROBANTE"), k.idComprobante) + QStringLiteral(" AND IDCOMPLEMENTO = ")
                    + QString::number(k.idComplemento);
            if (k.tipo)
                cual += QStringLiteral(" AND ") + valorSql(QStringLiteral("TIPO"), *k.tipo);
            cual += QStringLiteral(" THEN ") + QString::number(i + 1);
        }
        cual += QStringLiteral(" ELSE 0 END");
    }
    return QStringLiteral("SELECT ID, ") + cual + QStringLiteral(" AS CLAVE FROM AUX_MV_CPTE WHERE USUARIO = ") + literal(clave.trimmed())
           + QStringLiteral(" ORDER BY ID");
}

QString SentenciaImagenes(const QString& clave, const QString& tc, const QString& idComprobante)
{
    return QStringLiteral("SELECT QR_AFIP, IMG_AFIP FROM AUX_MV_CPTEQR WHERE USUARIO = ") + literal(clave.trimmed())
           + QStringLiteral(" AND TC = ") + literal(tc) + QStringLiteral(" AND IDCOMPROBANTE = ") + literal(idComprobante);
}

qlonglong CuentaDe(const QString& sql)
{
    // A read of the connection's own (a failure reaches the build's trap,
    // never the data-access object's box).
    ado::Recordset rs;
    rs.setCursorLocation(ado::adUseClient);
    rs.Open(sql, gDB().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    const qlonglong n = rs.Eof() ? 0 : rs(0).Value().toLongLong();
    rs.Close();
    return n;
}

} // namespace impresion

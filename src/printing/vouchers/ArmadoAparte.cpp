#include "printing/vouchers/ArmadoAparte.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>


#include "data/DB_Dll.h"
#include "platform/ado/ConnectionData.h"
#include "platform/ado/FaultPlan.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/TsqlLexer.h"
#include "printing/vouchers/ArmadoEnTransaccion.h"

namespace impresion {

namespace {

// A failure of the copy as a whole, which no row of it could be left out
// of: the shop cannot be written (read-only, its disk full, its file no
// longer read or written) or another program holds it past the wait.
bool copiaImposible(const vb::VbError& e)
{
    const long n = e.info().NativeError;
    return EsperaAgotada(e) || n == 3906 || n == 1105 || ado::FaultPlan::isLostConnection(e.info());
}

thread_local ArmadoAparte* tAparte = nullptr;

const QString kFilas = QStringLiteral("AUX_MV_CPTE");
const QString kImagenes = QStringLiteral("AUX_MV_CPTEQR");
// The temporary tables' own, which note the build as it runs (prepara makes
// them with the triggers that fill them, and says what each holds).
const QString kSemilla = QStringLiteral("kelo_aparte_semilla");
const QString kPasos = QStringLiteral("kelo_aparte_pasos");
const QString kPasosImagenes = QStringLiteral("kelo_aparte_pasos_imagenes");
const QString kAntes = QStringLiteral("kelo_aparte_antes");
const QString kImagenesBorradas = QStringLiteral("kelo_aparte_imagenes_borradas");
const QString kDestino = QStringLiteral("kelo_aparte_destino");
const QString kTocadas = QStringLiteral("kelo_aparte_tocadas");
// The function those triggers read the build's step with.
const QString kFuncionPaso = QStringLiteral("KELO_PASO_ARMADO");
// Rows per statement of the copy's inserts: a stretch the shop refuses is
// written again in halves, so this bounds what a refused row costs while the
// shop is held.
constexpr int kFilasPorTramo = 2048;
// The savepoint each of those statements runs under.
const QString kTramo = QStringLiteral("kelo_aparte_tramo");

QString nombre(const QString& n)
{
    return gDB().gCnn.engine()->quoteName(n);
}

// A statement of the engine's own SQL on the program's connection, its
// values bound; an operation of any kind for a fault plan, and not logged.
ado::StatementResult crudo(const QString& sql, const QVariantList& valores = {})
{
    auto& cd = ado::ConnectionAccess::of(gDB().gCnn);
    cd.requireOpen();
    return cd.run(ado::FaultPlan::Op::Any, [&] { return cd.engine->executeBound(sql, valores); });
}

// The declaration of a table of the shop (as SQLite keeps it, beginning
// "CREATE TABLE"), made to declare the same table among the connection's
// temporary ones; its name as the shop has it.
QString declaracionTemporal(const QString& tabla, QString& comoEsta)
{
    const ado::StatementResult r = crudo(QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'table' "
                                                        "AND name = ?1 COLLATE NOCASE"),
                                         {tabla});
    if (r.rows.rowCount() != 1)
        throw vb::VbError(ado::missingObject(tabla, QString()));
    comoEsta = r.rows.cell(0, 0).toString();
    namespace lex = ado::tsql::lex;
    lex::Seq s = lex::parse(r.rows.cell(0, 1).toString());
    const int crear = lex::nextSig(s, 0);
    const int tipo = crear < 0 ? -1 : lex::nextSig(s, crear + 1);
    if (tipo < 0 || !s[crear].isWord("CREATE") || !s[tipo].isWord("TABLE"))
        throw vb::VbError(ado::missingObject(tabla, QString()));
    s.insert(s.begin() + tipo, {lex::Node::make(lex::Kind::Word, QStringLiteral("TEMP")),
                                lex::Node::make(lex::Kind::Space, QStringLiteral(" "))});
    return lex::toText(s);
}

// The columns of a table of the shop that a row is written with (not the
// generated ones), quoted; in `sinNumero`, the same but the row number
// (a whole-number primary key, which the table gives a new row).
QStringList columnasDe(const QString& tabla, QStringList* sinNumero = nullptr)
{
    const ado::StatementResult r = crudo(QStringLiteral("SELECT name, type, pk, (SELECT COUNT(*) FROM pragma_table_info(?1, 'main') "
                                                        "WHERE pk > 0) FROM pragma_table_info(?1, 'main') ORDER BY cid"),
                                         {tabla});
    QStringList todas;
    for (qsizetype i = 0; i < r.rows.rowCount(); ++i) {
        const QString c = nombre(r.rows.cell(i, 0).toString());
        todas << c;
        const bool numero = r.rows.cell(i, 2).toInt() == 1 && r.rows.cell(i, 3).toInt() == 1
                            && r.rows.cell(i, 1).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        if (sinNumero && !numero)
            *sinNumero << c;
    }
    return todas;
}

} // namespace

ArmadoAparte::ArmadoAparte(const QString& clave) : clave_(clave.trimmed()) {}

ArmadoAparte::~ArmadoAparte()
{
    descarta();
}

ArmadoAparte* ArmadoAparte::actual()
{
    return tAparte;
}

bool ArmadoAparte::corresponde()
{
    const ado::Engine* e = gDB().gCnn.engine();
    return gDB().gCnn.State() == ado::adStateOpen && e && e->name() == QLatin1String("sqlite");
}

void ArmadoAparte::prepara()
{
    descarta();
    imagenesBorradas_.clear();
    paso_ = 0;
    hecho_ = true;
    anterior_ = tAparte;
    tAparte = this;
    static std::once_flag funcion;
    std::call_once(funcion, [] {
        ado::registerScalarFunction(kFuncionPaso, 0, [](const QVariantList&) {
            return QVariant(qlonglong(tAparte ? tAparte->paso() : 0));
        });
    });
    // Lost with the session, the build is lost: nothing opens it again behind the build.
    gDB().gCnn.setSessionWork(true);
    // Whatever an earlier build left behind (no build is under way) goes first.
    quita();
    const QString t = nombre(kFilas), q = nombre(kImagenes), semilla = nombre(kSemilla), pasos = nombre(kPasos),
                  pasosImagenes = nombre(kPasosImagenes), antes = nombre(kAntes), paso = kFuncionPaso + QStringLiteral("()");
    crudo(declaracionTemporal(kFilas, filas_));
    crudo(declaracionTemporal(kImagenes, imagenes_));
    columnasNuevas_.clear();
    columnas_ = columnasDe(filas_, &columnasNuevas_);
    columnasImagenes_ = columnasDe(imagenes_);
    // What the build looks up among its rows: a voucher's rows of a kind by
    // their text (the dispatch rows, written once per text), and a task's.
    crudo(QStringLiteral("CREATE INDEX temp.kelo_aparte_clave ON ") + t
          + QStringLiteral(" (USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, SECCION)"));
    crudo(QStringLiteral("CREATE INDEX temp.kelo_aparte_tarea ON ") + t + QStringLiteral(" (USUARIO, TC, IDCOMPROBANTE, TIPO, COLUMNA1)"));
    // The workstation's rows, kept from an earlier build or about to be deleted by this one.
    const QString cols = columnas_.join(QLatin1Char(','));
    crudo(QStringLiteral("INSERT INTO temp.") + t + QLatin1Char('(') + cols + QStringLiteral(") SELECT ") + cols
              + QStringLiteral(" FROM main.") + t + QStringLiteral(" WHERE USUARIO = ?1 ORDER BY rowid"),
          {clave_});
    // What the build is noted with while it runs, each in a table of its
    // own, and the triggers that note it (KELO_PASO_ARMADO() is the step that
    // runs), in the order they are made: the rows kept from before are in
    // already, and no step wrote them.
    const QStringList notas{
        // The numbers of the rows kept from before that the build has not deleted.
        QStringLiteral("CREATE TEMP TABLE ") + semilla + QStringLiteral(" (n INTEGER PRIMARY KEY)"),
        QStringLiteral("INSERT INTO temp.") + semilla + QStringLiteral(" SELECT rowid FROM temp.") + t,
        // The step that inserted each new row.
        QStringLiteral("CREATE TEMP TABLE ") + pasos + QStringLiteral(" (n INTEGER PRIMARY KEY, paso INTEGER)"),
        QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_alta AFTER INSERT ON ") + t + QStringLiteral(" BEGIN INSERT OR REPLACE INTO ")
            + pasos + QStringLiteral(" VALUES (new.rowid, ") + paso + QStringLiteral("); END"),
        // The changes of the steps to the rows: for each row, each column a
        // step set (whether its value changed or not: the shop's rules on a
        // column's change meet the statements that set it) and what it held
        // before that step's first change. The triggers that fill it come
        // below, one a column.
        QStringLiteral("CREATE TEMP TABLE ") + antes
            + QStringLiteral(" (n INTEGER, col INTEGER, paso INTEGER, valor, PRIMARY KEY (n, col, paso)) WITHOUT ROWID"),
        QStringLiteral("CREATE INDEX temp.kelo_aparte_antes_paso ON ") + antes + QStringLiteral(" (paso, n)"),
        // A row deleted is no longer the build's, whatever it was.
        QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_borrada AFTER DELETE ON ") + t + QStringLiteral(" BEGIN DELETE FROM ") + semilla
            + QStringLiteral(" WHERE n = old.rowid; DELETE FROM ") + pasos + QStringLiteral(" WHERE n = old.rowid; DELETE FROM ") + antes
            + QStringLiteral(" WHERE n = old.rowid; END"),
        // Where each of the rows is in the shop's table once the copy wrote
        // it (filled by the copy).
        QStringLiteral("CREATE TEMP TABLE ") + nombre(kDestino) + QStringLiteral(" (n INTEGER PRIMARY KEY, fila INTEGER)"),
        // The rows each step changed that were written before it (filled by
        // the plan of the copy).
        QStringLiteral("CREATE TEMP TABLE ") + nombre(kTocadas)
            + QStringLiteral(" (paso INTEGER, n INTEGER, PRIMARY KEY (paso, n)) WITHOUT ROWID"),
        // The step that wrote each picture row.
        QStringLiteral("CREATE TEMP TABLE ") + pasosImagenes + QStringLiteral(" (n INTEGER PRIMARY KEY, paso INTEGER)"),
        QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_imagen AFTER INSERT ON ") + q + QStringLiteral(" BEGIN INSERT OR REPLACE INTO ")
            + pasosImagenes + QStringLiteral(" VALUES (new.rowid, ") + paso + QStringLiteral("); END"),
        // The vouchers whose picture rows of the shop the build deleted (the
        // copy puts them in from imagenesBorradas_: they are the shop's rows,
        // which the temporary table never held).
        QStringLiteral("CREATE TEMP TABLE ") + nombre(kImagenesBorradas) + QStringLiteral(" (n INTEGER PRIMARY KEY, tc, idc, paso INTEGER)"),
    };
    for (const QString& s : notas)
        crudo(s);
    for (qsizetype i = 0; i < columnasNuevas_.size(); ++i) {
        const QString& c = columnasNuevas_.at(i);
        crudo(QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_antes_%1 AFTER UPDATE OF %2 ON ").arg(i).arg(c) + t
              + QStringLiteral(" BEGIN INSERT OR IGNORE INTO ") + antes + QStringLiteral(" VALUES (old.rowid, %1, ").arg(i) + paso
              + QStringLiteral(", old.%1); END").arg(c));
    }
}

// A part of the copy: its kind, the numbers of the rows it goes over, in
// order (a query), and the statement that writes them.
struct ArmadoAparte::Parte {
    enum class Clase {
        // One statement over all its rows (`valores` from ?1 on), which the
        // print cannot go without: refused, it is asked of no step (0, see
        // Interrumpido). `resto`, with the same values, counts what it
        // should have removed and left (a rule of the shop may pass over a
        // row without refusing the statement, RAISE(IGNORE)), which ends the
        // copy as a refusal does.
        Imprescindible,
        // The key's rows, in the build's order (ArmadoAparte::filasEnSuOrden):
        // no query or statement of its own.
        EnSuOrden,
        // Stretch by stretch, the rows numbered ?1 to ?2 in one statement
        // (`valores` from ?3 on); a row the shop refuses ends the copy,
        // asked of the step `paso` gives for its number.
        PorTramos,
    };
    const char* que = "";   // what it writes, for the reader
    Clase clase = Clase::PorTramos;
    QString filas;
    QString sentencia;
    QVariantList valores;
    std::function<int(qint64)> paso;
    // PorTramos: the table `sentencia` inserts into, when what it inserts is
    // to be counted (a rule of the shop may pass over a row or change it
    // without refusing the statement), and the count of the rows numbered
    // ?1 to ?2 the table does not hold as written, asked only where
    // something besides the statement wrote.
    QString guarda;
    QString noGuardadas;
    QString resto;
};

namespace {

bool enTransaccion()
{
    const ado::Engine* e = gDB().gCnn.engine();
    return gDB().gCnn.State() == ado::adStateOpen && e && e->inTransaction();
}

// After a statement of the copy failed: throws TransaccionPerdida when the
// copy as a whole cannot go on (see copiaImposible), or when the engine left
// the transaction with it (a rule of the shop that raises ROLLBACK undoes it
// whole, its savepoints too): the shop's words are told for that step, and
// the build ends as a lost transaction does, no savepoint tried that is
// gone. Otherwise the transaction stays and the shop refused the
// statement's rows alone.
void fallaDeCopia(const vb::VbError& e)
{
    if (!enTransaccion())
        throw TransaccionPerdida{e};
    CompruebaTransaccion(e);
    if (copiaImposible(e))
        throw TransaccionPerdida{e};
}

// The shop's table (the print rows' unless named) did not keep what a
// statement of the copy wrote, or kept otherwise: nothing else writes to the
// shop inside the copy's transaction.
[[noreturn]] void alteradas(const QString& tabla = kFilas)
{
    throw FilasAlteradas{RenglonesAlterados(tabla)};
}

// The rows the connection's statements wrote so far, those triggers wrote
// included (the engine's total of changes).
qint64 cambiosDeLaSesion()
{
    return crudo(QStringLiteral("SELECT total_changes()")).rows.cell(0, 0).toLongLong();
}

// Column `i` (of `columna`) of the row `x` of the temporary table as it
// stood before the step in `antesDe` (a parameter): what the first change of
// a step from it on found there, or what the row holds now when none of
// them changed it.
QString comoAntesDe(qsizetype i, const QString& columna, const QString& antesDe)
{
    const QString de = QStringLiteral(" FROM temp.") + nombre(kAntes)
                       + QStringLiteral(" AS a WHERE a.n = x.rowid AND a.col = %1 AND a.paso >= %2").arg(i).arg(antesDe);
    return QStringLiteral("CASE WHEN EXISTS (SELECT 1") + de + QStringLiteral(") THEN (SELECT a.valor") + de
           + QStringLiteral(" ORDER BY a.paso LIMIT 1) ELSE x.") + columna + QStringLiteral(" END");
}

} // namespace

void ArmadoAparte::porTramos(qsizetype total, const std::function<void(qsizetype, qsizetype)>& escribe,
                             const std::function<int(qsizetype)>& paso)
{
    const QString punto = nombre(kTramo);
    // The items `desde` to `hasta` under a savepoint of their own (a rule
    // that fails a statement midway may leave what it did before: nothing of
    // it stays); the failure of one the shop refused (one that the copy as a
    // whole would meet ends it here).
    const auto intenta = [&](qsizetype desde, qsizetype hasta) -> std::optional<vb::VbError> {
        crudo(QStringLiteral("SAVEPOINT ") + punto);
        try {
            escribe(desde, hasta);
        } catch (const vb::VbError& e) {
            fallaDeCopia(e);
            crudo(QStringLiteral("ROLLBACK TO ") + punto);
            crudo(QStringLiteral("RELEASE ") + punto);
            return e;
        }
        crudo(QStringLiteral("RELEASE ") + punto);
        return std::nullopt;
    };
    // A stretch the shop refuses is written again in halves, in order, down
    // to the item refused, which ends the copy.
    const std::function<void(qsizetype, qsizetype)> tramo = [&](qsizetype desde, qsizetype hasta) {
        const std::optional<vb::VbError> e = intenta(desde, hasta);
        if (!e)
            return;
        if (desde == hasta)
            throw Interrumpido{*e, paso(desde)};
        const qsizetype medio = desde + (hasta - desde) / 2;
        tramo(desde, medio);
        tramo(medio + 1, hasta);
    };
    for (qsizetype i = 0; i < total; i += kFilasPorTramo)
        tramo(i, std::min(total, i + kFilasPorTramo) - 1);
}

void ArmadoAparte::escribe()
{
    // The copy's pages kept in memory until the commit, never written into
    // the shop's file midway (the cache is small for a long voucher): that
    // would take the whole file (no other program could even read it for the
    // rest of the copy), and a copy undone would have to write it back.
    crudo(QStringLiteral("PRAGMA cache_spill = OFF"));
    struct Vuelve {
        ~Vuelve()
        {
            ado::Connection& cnn = gDB().gCnn;
            try {
                if (cnn.State() == ado::adStateOpen && cnn.engine())
                    cnn.engine()->executeBound(QStringLiteral("PRAGMA cache_spill = ON"), {});
            } catch (const vb::VbError&) {
            }
        }
    } vuelve;
    copia();
    // Nothing may read the temporary rows in place of the shop's from now on
    // (the transaction undone would bring them back: descarta drops them again).
    quita();
}

void ArmadoAparte::planea()
{
    const QString t = nombre(filas_), pasos = QStringLiteral("temp.") + nombre(kPasos),
                  antes = QStringLiteral("temp.") + nombre(kAntes);
    nuevas_ = crudo(QStringLiteral("SELECT x.rowid, coalesce(p.paso, 0) FROM temp.") + t + QStringLiteral(" AS x LEFT JOIN ") + pasos
                    + QStringLiteral(" AS p ON p.n = x.rowid WHERE x.rowid NOT IN (SELECT n FROM temp.") + nombre(kSemilla)
                    + QStringLiteral(") ORDER BY x.rowid"))
                  .rows;
    cambios_.clear();
    ultimos_.clear();
    // The changes of rows written before the step that made them: the rows
    // kept from before, and the new ones a step before it inserted.
    const QString previas = QStringLiteral(" FROM ") + antes + QStringLiteral(" AS a WHERE NOT EXISTS (SELECT 1 FROM ") + pasos
                            + QStringLiteral(" AS p WHERE p.n = a.n AND p.paso >= a.paso)");
    crudo(QStringLiteral("DELETE FROM temp.") + nombre(kTocadas));
    crudo(QStringLiteral("INSERT OR IGNORE INTO temp.") + nombre(kTocadas) + QStringLiteral(" SELECT a.paso, a.n") + previas);
    const ado::RowSet filas
        = crudo(QStringLiteral("SELECT paso, count(*) FROM temp.") + nombre(kTocadas) + QStringLiteral(" GROUP BY paso ORDER BY paso")).rows;
    const ado::RowSet columnas = crudo(QStringLiteral("SELECT a.paso, a.col") + previas
                                       + QStringLiteral(" GROUP BY a.paso, a.col ORDER BY a.paso, a.col"))
                                     .rows;
    qsizetype c = 0, i = 0, desde = 0;
    for (qsizetype k = 0; k < filas.rowCount(); ++k) {
        Cambio cambio;
        cambio.paso = filas.cell(k, 0).toInt();
        cambio.filas = filas.cell(k, 1).toLongLong();
        for (; c < columnas.rowCount() && columnas.cell(c, 0).toInt() == cambio.paso; ++c)
            cambio.columnas << columnas.cell(c, 1).toLongLong();
        // The new rows inserted before it, and what a step from it on set in them.
        while (i < nuevas_.rowCount() && nuevas_.cell(i, 1).toInt() < cambio.paso)
            ++i;
        cambio.hasta = i;
        if (i > desde) {
            const ado::RowSet r = crudo(QStringLiteral("SELECT DISTINCT col FROM ") + antes
                                            + QStringLiteral(" WHERE n BETWEEN ?1 AND ?2 AND paso >= ?3 ORDER BY col"),
                                        {nuevas_.cell(desde, 0), nuevas_.cell(i - 1, 0), cambio.paso})
                                      .rows;
            for (qsizetype j = 0; j < r.rowCount(); ++j)
                cambio.antes << r.cell(j, 0).toLongLong();
        }
        desde = i;
        cambios_ << cambio;
    }
    // The last step that set each column: after it, a column holds what the row holds now.
    const ado::RowSet ultimos = crudo(QStringLiteral("SELECT col, max(paso) FROM ") + antes + QStringLiteral(" GROUP BY col")).rows;
    for (qsizetype k = 0; k < ultimos.rowCount(); ++k)
        ultimos_.insert(ultimos.cell(k, 0).toLongLong(), ultimos.cell(k, 1).toInt());
}

void ArmadoAparte::inserta(qsizetype desde, qsizetype hasta, int antesDe, const QList<qsizetype>& cambiadas)
{
    if (hasta < desde)
        return;
    const QString t = nombre(filas_);
    const auto numero = [&](qsizetype i) { return nuevas_.cell(desde + i, 0).toLongLong(); };
    // Each column as the steps that inserted the rows left it: the columns a
    // later step set, as they stood before it.
    QStringList columnas;
    for (qsizetype i = 0; i < columnasNuevas_.size(); ++i)
        columnas << (cambiadas.contains(i) ? comoAntesDe(i, columnasNuevas_.at(i), QStringLiteral("?3"))
                                           : QStringLiteral("x.") + columnasNuevas_.at(i));
    const QString alta = QStringLiteral("INSERT INTO main.") + t + QLatin1Char('(') + columnasNuevas_.join(QLatin1Char(','))
                         + QStringLiteral(") SELECT ") + columnas.join(QLatin1Char(',')) + QStringLiteral(" FROM temp.") + t
                         + QStringLiteral(" AS x WHERE x.rowid BETWEEN ?1 AND ?2 ORDER BY x.rowid");
    porTramos(
        hasta - desde + 1,
        [&](qsizetype a, qsizetype b) {
            const qint64 primera = numero(a), ultima = numero(b);
            const qlonglong cuantas = b - a + 1;
            const qlonglong tenia
                = crudo(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM main.") + t).rows.cell(0, 0).toLongLong();
            const ado::StatementResult r
                = anota(alta, cambiadas.isEmpty() ? QVariantList{primera, ultima} : QVariantList{primera, ultima, antesDe});
            // Every row written and kept, and no other of the key: the shop
            // numbers them past every row it has, in the order they go in.
            const ado::RowSet guardadas = crudo(QStringLiteral("SELECT count(*), min(rowid), max(rowid) FROM main.") + t
                                                    + QStringLiteral(" WHERE rowid > ?1 AND +USUARIO = ?2"),
                                                {tenia, clave_})
                                              .rows;
            if (r.rowsAffected != cuantas || guardadas.cell(0, 0).toLongLong() != cuantas)
                alteradas();
            // Where each went, in their order: one statement numbers the rows
            // it inserts one after another, unless a trigger of the shop put
            // rows of its own among them.
            const qlonglong desdeFila = guardadas.cell(0, 1).toLongLong();
            const QString orden = QStringLiteral("SELECT rowid AS n, row_number() OVER (ORDER BY rowid) AS k FROM temp.") + t
                                  + QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2");
            if (guardadas.cell(0, 2).toLongLong() - desdeFila + 1 == cuantas)
                anota(QStringLiteral("INSERT INTO temp.") + nombre(kDestino) + QStringLiteral(" (n, fila) SELECT n, ?3 + k - 1 FROM (")
                          + orden + QLatin1Char(')'),
                      {primera, ultima, desdeFila});
            else
                anota(QStringLiteral("INSERT INTO temp.") + nombre(kDestino) + QStringLiteral(" (n, fila) SELECT x.n, o.fila FROM (")
                          + orden
                          + QStringLiteral(") AS x JOIN (SELECT rowid AS fila, row_number() OVER (ORDER BY rowid) AS k FROM main.")
                          + t + QStringLiteral(" WHERE rowid > ?3 AND +USUARIO = ?4) AS o ON o.k = x.k"),
                      {primera, ultima, tenia, clave_});
        },
        [&](qsizetype i) { return nuevas_.cell(desde + i, 1).toInt(); });
}

ado::StatementResult ArmadoAparte::anota(const QString& sql, const QVariantList& valores)
{
    ado::StatementResult r = crudo(sql, valores);
    escritas_ += r.rowsAffected;
    return r;
}

void ArmadoAparte::cambia(const Cambio& c)
{
    const QString t = nombre(filas_);
    // The columns the step set, each as the step left it: what the next step
    // that set it found there, or, after the last one, what the row holds.
    QStringList asigna, valores;
    for (const qsizetype i : c.columnas) {
        const QString& columna = columnasNuevas_.at(i);
        valores << (ultimos_.value(i) > c.paso ? comoAntesDe(i, columna, QStringLiteral("?2")) : QStringLiteral("x.") + columna)
                       + QStringLiteral(" AS ") + columna;
        asigna << columna + QStringLiteral(" = v.") + columna;
    }
    ado::StatementResult r;
    try {
        r = anota(QStringLiteral("UPDATE main.") + t + QStringLiteral(" AS o SET ") + asigna.join(QLatin1Char(','))
                      + QStringLiteral(" FROM (SELECT d.fila AS kelo_fila, ") + valores.join(QLatin1Char(','))
                      + QStringLiteral(" FROM temp.") + nombre(kTocadas) + QStringLiteral(" AS c JOIN temp.") + nombre(kDestino)
                      + QStringLiteral(" AS d ON d.n = c.n JOIN temp.") + t
                      + QStringLiteral(" AS x ON x.rowid = c.n WHERE c.paso = ?1) AS v WHERE o.rowid = v.kelo_fila"),
                  {c.paso, c.paso + 1});
    } catch (const vb::VbError& e) {
        // Refused as the build in the shop meets it: asked of that step.
        fallaDeCopia(e);
        throw Interrumpido{e, c.paso};
    }
    if (r.rowsAffected != c.filas)
        alteradas();
}

void ArmadoAparte::reescribeConservadas()
{
    const QString t = nombre(filas_), antes = QStringLiteral("temp.") + nombre(kAntes);
    // Each with the first step that changed it, which a refusal is asked of.
    const ado::RowSet conservadas = crudo(QStringLiteral("SELECT n, min(paso) FROM ") + antes + QStringLiteral(" WHERE n IN (SELECT n FROM temp.")
                                              + nombre(kSemilla) + QStringLiteral(") GROUP BY n ORDER BY n"))
                                        .rows;
    QStringList asignadas;
    for (const QString& c : std::as_const(columnasNuevas_))
        asignadas << QStringLiteral("x.") + c;
    const QString sql = QStringLiteral("UPDATE main.") + t + QStringLiteral(" AS o SET (") + columnasNuevas_.join(QLatin1Char(','))
                        + QStringLiteral(") = (SELECT ") + asignadas.join(QLatin1Char(',')) + QStringLiteral(" FROM temp.") + t
                        + QStringLiteral(" AS x WHERE x.rowid = o.rowid) WHERE o.rowid BETWEEN ?1 AND ?2 AND o.rowid IN (SELECT n FROM ")
                        + antes + QStringLiteral(" WHERE n IN (SELECT n FROM temp.") + nombre(kSemilla) + QStringLiteral("))");
    porTramos(
        conservadas.rowCount(),
        [&](qsizetype a, qsizetype b) {
            if (crudo(sql, {conservadas.cell(a, 0), conservadas.cell(b, 0)}).rowsAffected != b - a + 1)
                alteradas();
        },
        [&](qsizetype i) { return conservadas.cell(i, 1).toInt(); });
}

void ArmadoAparte::compara()
{
    const QString t = nombre(filas_), destino = QStringLiteral("temp.") + nombre(kDestino);
    const QString cuantas = QStringLiteral("(SELECT count(*) FROM temp.") + t + QLatin1Char(')');
    QStringList distintas{QStringLiteral("o.rowid IS NULL")};
    for (const QString& c : std::as_const(columnasNuevas_))
        distintas << QStringLiteral("NOT (x.%1 IS o.%1 COLLATE BINARY AND typeof(x.%1) = typeof(o.%1))").arg(c);
    // As many rows of the key as were built, each where the copy put it, and
    // each value of each of them as built.
    const QString sql = QStringLiteral("SELECT (SELECT count(*) FROM main.") + t + QStringLiteral(" WHERE USUARIO = ?1) = ") + cuantas
                        + QStringLiteral(" AND (SELECT count(*) FROM ") + destino + QStringLiteral(") = ") + cuantas
                        + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + destino + QStringLiteral(" AS d JOIN temp.") + t
                        + QStringLiteral(" AS x ON x.rowid = d.n LEFT JOIN main.") + t
                        + QStringLiteral(" AS o ON o.rowid = d.fila WHERE ") + distintas.join(QStringLiteral(" OR "))
                        + QLatin1Char(')');
    if (crudo(sql, {clave_}).rows.cell(0, 0).toLongLong() != 1)
        alteradas();
}

void ArmadoAparte::filasEnSuOrden()
{
    // What every statement of the copy wrote from here on is counted: what
    // the connection wrote besides, a trigger of the shop wrote.
    escritas_ = 0;
    const qint64 inicio = cambiosDeLaSesion();
    // The rows kept from before stay where they are.
    anota(QStringLiteral("INSERT INTO temp.") + nombre(kDestino) + QStringLiteral(" (n, fila) SELECT n, n FROM temp.")
          + nombre(kSemilla));
    // Only a trigger of the shop's table sees a row between the statements
    // that write it, or writes what they did not.
    const bool reglas = crudo(QStringLiteral("SELECT EXISTS (SELECT 1 FROM main.sqlite_master WHERE type = 'trigger' AND "
                                             "tbl_name = ?1 COLLATE NOCASE)"),
                              {filas_})
                            .rows.cell(0, 0)
                            .toLongLong()
                        != 0;
    if (!reglas) {
        reescribeConservadas();
        inserta(0, nuevas_.rowCount() - 1, 0, {});
        return;
    }
    // As the build in the shop went: the rows each run of steps inserted,
    // then the change of the step that follows it.
    qsizetype i = 0;
    for (const Cambio& c : std::as_const(cambios_)) {
        inserta(i, c.hasta - 1, c.paso, c.antes);
        i = c.hasta;
        cambia(c);
    }
    inserta(i, nuevas_.rowCount() - 1, 0, {});
    // Nothing but the copy's statements wrote: the rows are as they were written.
    if (cambiosDeLaSesion() - inicio != escritas_)
        compara();
}

void ArmadoAparte::copia()
{
    using Clase = Parte::Clase;
    const QString t = nombre(filas_), q = nombre(imagenes_), semilla = nombre(kSemilla), borradas = nombre(kImagenesBorradas);
    for (qsizetype i = 0; i < imagenesBorradas_.size(); ++i) {
        const ImagenesBorradas& b = imagenesBorradas_.at(i);
        crudo(QStringLiteral("INSERT INTO temp.") + borradas + QStringLiteral(" VALUES (?1, ?2, ?3, ?4)"),
              {qlonglong(i), b.tc, b.idComprobante, b.paso});
    }
    const auto pasoDe = [](const QString& sql) {
        return [sql](qint64 n) { return crudo(sql, {n}).rows.cell(0, 0).toInt(); };
    };
    const QString imgs = columnasImagenes_.join(QLatin1Char(','));
    const QString noGuardadas = QStringLiteral(" WHERE USUARIO = ?1 AND rowid NOT IN (SELECT n FROM temp.") + semilla
                                + QLatin1Char(')');
    // The copy, written in this order, part by part. The workstation's old
    // rows go FIRST, before any row is added or changed, whatever the shop's
    // table and its sequence: as the build in the shop and SQL Server do, so
    // that the shop's own rules and triggers (one item row per workstation,
    // a trigger pair that keeps a tally of the rows) see what they saw
    // before. Their deletion is a step the print cannot go without (step 0):
    // a voucher never holds another print's lines.
    const Parte partes[] = {
        {.que = "the rows of the key the build did not keep: those it deleted, and any it never saw (another program's)",
         .clase = Clase::Imprescindible,
         .sentencia = QStringLiteral("DELETE FROM main.") + t + noGuardadas,
         .valores = {clave_},
         .resto = QStringLiteral("SELECT count(*) FROM main.") + t + noGuardadas},
        {.que = "the new rows and the changes of the rows, as the build in the shop wrote them", .clase = Clase::EnSuOrden},
        {.que = "the picture rows of the vouchers whose picture rows the build deleted (whoever wrote them)",
         .clase = Clase::PorTramos,
         .filas = QStringLiteral("SELECT n FROM temp.") + borradas + QStringLiteral(" ORDER BY n"),
         .sentencia = QStringLiteral("DELETE FROM main.") + q + QStringLiteral(" WHERE (TC, IDCOMPROBANTE) IN (SELECT tc, idc FROM temp.")
                      + borradas + QStringLiteral(" WHERE n BETWEEN ?1 AND ?2)"),
         .paso = pasoDe(QStringLiteral("SELECT paso FROM temp.") + borradas + QStringLiteral(" WHERE n = ?1"))},
        {.que = "the new picture rows",
         .clase = Clase::PorTramos,
         .filas = QStringLiteral("SELECT rowid FROM temp.") + q + QStringLiteral(" ORDER BY rowid"),
         .sentencia = QStringLiteral("INSERT INTO main.") + q + QLatin1Char('(') + imgs + QStringLiteral(") SELECT ") + imgs
                      + QStringLiteral(" FROM temp.") + q + QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid"),
         .paso = pasoDe(QStringLiteral("SELECT coalesce((SELECT paso FROM temp.") + nombre(kPasosImagenes)
                        + QStringLiteral(" WHERE n = ?1), 0)")),
         .guarda = kImagenes,
         .noGuardadas = QStringLiteral("SELECT count(*) FROM (SELECT ") + imgs + QStringLiteral(" FROM temp.") + q
                        + QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2 EXCEPT SELECT ") + imgs + QStringLiteral(" FROM main.")
                        + q + QLatin1Char(')')},
    };
    for (const Parte& p : partes) {
        switch (p.clase) {
        case Clase::EnSuOrden:
            filasEnSuOrden();
            break;
        case Clase::PorTramos: {
            // Its rows read as it begins: what the parts before it left.
            const ado::RowSet numeros = crudo(p.filas).rows;
            const auto numero = [&](qsizetype i) { return numeros.cell(i, 0).toLongLong(); };
            porTramos(
                numeros.rowCount(),
                [&](qsizetype desde, qsizetype hasta) {
                    const QVariantList valores = QVariantList{numero(desde), numero(hasta)} + p.valores;
                    const qint64 inicio = p.guarda.isEmpty() ? 0 : cambiosDeLaSesion();
                    const qint64 escritas = crudo(p.sentencia, valores).rowsAffected;
                    if (p.guarda.isEmpty())
                        return;
                    if (escritas != hasta - desde + 1
                        || (cambiosDeLaSesion() - inicio != escritas
                            && crudo(p.noGuardadas, valores).rows.cell(0, 0).toLongLong() > 0))
                        alteradas(p.guarda);
                },
                [&](qsizetype i) { return p.paso(numero(i)); });
            break;
        }
        case Clase::Imprescindible: {
            // One statement over all its rows, which the print cannot go
            // without: refused, the copy ends there (no row of it to ask a
            // step of).
            try {
                crudo(p.sentencia, p.valores);
            } catch (const vb::VbError& e) {
                fallaDeCopia(e);
                throw Interrumpido{e, 0};
            }
            const qlonglong quedan = crudo(p.resto, p.valores).rows.cell(0, 0).toLongLong();
            if (quedan > 0)
                throw Interrumpido{FilasSinBorrar(quedan), 0};
            break;
        }
        }
    }
}

void ArmadoAparte::quita()
{
    ado::Connection& cnn = gDB().gCnn;
    if (cnn.State() != ado::adStateOpen || !cnn.engine())
        return;   // the temporary tables went with the session
    // Straight to the engine, whatever a fault plan says: the temporary
    // tables never outlive the build. When even that fails, the session
    // is ended, and they with it (the next read opens it again).
    try {
        for (const QString& tabla :
             {kFilas, kImagenes, kSemilla, kPasos, kPasosImagenes, kAntes, kDestino, kTocadas, kImagenesBorradas})
            cnn.engine()->executeBound(QStringLiteral("DROP TABLE IF EXISTS temp.") + nombre(tabla), {});
    } catch (const vb::VbError&) {
        try {
            cnn.Close();
        } catch (const vb::VbError&) {
        }
    }
}

void ArmadoAparte::descarta()
{
    if (!hecho_)
        return;
    if (tAparte == this)
        tAparte = anterior_;
    hecho_ = false;
    ado::Connection& cnn = gDB().gCnn;
    cnn.setSessionWork(false);
    // A session lost under the build ends here, as its transaction would:
    // the next build opens the connection again.
    if (cnn.TransactionLost() && !(cnn.engine() && cnn.engine()->inTransaction())) {
        try {
            cnn.Close();
        } catch (const vb::VbError&) {
        }
        return;
    }
    quita();
}

void ArmadoAparte::imagenesBorradas(const QString& tc, const QString& idComprobante)
{
    imagenesBorradas_.append({tc, idComprobante, paso_});
}

bool ArmadoAparte::sigue() const
{
    if (!corresponde())
        return false;
    try {
        return crudo(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = ?1 COLLATE NOCASE"), {kFilas})
                   .rows.rowCount()
               == 1;
    } catch (const vb::VbError&) {
        return false;
    }
}

} // namespace impresion

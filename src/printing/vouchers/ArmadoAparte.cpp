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
// The function those triggers read the build's step with.
const QString kFuncionPaso = QStringLiteral("KELO_PASO_ARMADO");
// Rows per statement of the copy: a stretch the shop refuses is written again
// in halves, so this bounds what a refused row costs while the shop is held.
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
        // The step that first wrote each row: inserted it, or first changed a
        // row kept from before.
        QStringLiteral("CREATE TEMP TABLE ") + pasos + QStringLiteral(" (n INTEGER PRIMARY KEY, paso INTEGER)"),
        QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_alta AFTER INSERT ON ") + t + QStringLiteral(" BEGIN INSERT OR REPLACE INTO ")
            + pasos + QStringLiteral(" VALUES (new.rowid, ") + paso + QStringLiteral("); END"),
        QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_cambio AFTER UPDATE ON ") + t + QStringLiteral(" WHEN EXISTS (SELECT 1 FROM ")
            + semilla + QStringLiteral(" WHERE n = old.rowid) BEGIN INSERT OR IGNORE INTO ") + pasos
            + QStringLiteral(" VALUES (old.rowid, ") + paso + QStringLiteral("); END"),
        // What a column of a new row held before a later step changed it (the
        // first change each step made): what a row the shop refuses as finally
        // written is written again from, step by step as the build in the
        // shop wrote it (porPasos). The triggers that fill it come below, one
        // a column.
        QStringLiteral("CREATE TEMP TABLE ") + antes
            + QStringLiteral(" (n INTEGER, col INTEGER, paso INTEGER, valor, PRIMARY KEY (n, col, paso)) WITHOUT ROWID"),
        // A row deleted is no longer the build's, whatever it was.
        QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_borrada AFTER DELETE ON ") + t + QStringLiteral(" BEGIN DELETE FROM ") + semilla
            + QStringLiteral(" WHERE n = old.rowid; DELETE FROM ") + pasos + QStringLiteral(" WHERE n = old.rowid; DELETE FROM ") + antes
            + QStringLiteral(" WHERE n = old.rowid; END"),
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
    // A value is compared as it is stored (BINARY): a change of case alone
    // is a change.
    for (qsizetype i = 0; i < columnasNuevas_.size(); ++i) {
        const QString& c = columnasNuevas_.at(i);
        crudo(QStringLiteral("CREATE TEMP TRIGGER kelo_aparte_antes_%1 AFTER UPDATE OF %2 ON ").arg(i).arg(c) + t
              + QStringLiteral(" WHEN old.%1 IS NOT new.%1 COLLATE BINARY AND NOT EXISTS (SELECT 1 FROM ").arg(c) + semilla
              + QStringLiteral(" WHERE n = old.rowid) BEGIN INSERT OR IGNORE INTO ") + antes
              + QStringLiteral(" VALUES (old.rowid, %1, ").arg(i) + paso + QStringLiteral(", old.%1); END").arg(c));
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
        // Stretch by stretch, the rows numbered ?1 to ?2 in one statement
        // (`valores` from ?3 on); a row the shop refuses ends the copy,
        // asked of the step `paso` gives for its number.
        PorTramos,
        // The new rows, stretch by stretch as above, each written finished;
        // one the shop refuses is written again as the build in the shop
        // writes it (ArmadoAparte::porPasos).
        Nuevas,
    };
    const char* que = "";   // what it writes, for the reader
    Clase clase = Clase::PorTramos;
    QString filas;
    QString sentencia;
    QVariantList valores;
    std::function<int(qint64)> paso;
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

} // namespace

void ArmadoAparte::porTramos(const ado::RowSet& numeros, const Parte& parte)
{
    const qsizetype total = numeros.rowCount();
    const auto numero = [&](qsizetype i) { return numeros.cell(i, 0).toLongLong(); };
    const QString punto = nombre(kTramo);
    // The rows `desde` to `hasta` in one statement, under a savepoint of
    // their own (a rule that fails a statement midway may leave what it did
    // before: nothing of it stays); the failure of one the shop refused (one
    // that the copy as a whole would meet ends it here).
    const auto escribe = [&](qsizetype desde, qsizetype hasta) -> std::optional<vb::VbError> {
        crudo(QStringLiteral("SAVEPOINT ") + punto);
        try {
            crudo(parte.sentencia, QVariantList{numero(desde), numero(hasta)} + parte.valores);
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
    // to the row refused, which ends the copy (a new row, unless the shop
    // takes it as the build in the shop writes it).
    const std::function<void(qsizetype, qsizetype)> tramo = [&](qsizetype desde, qsizetype hasta) {
        const std::optional<vb::VbError> e = escribe(desde, hasta);
        if (!e)
            return;
        if (desde == hasta && parte.clase == Parte::Clase::Nuevas)
            return porPasos(numero(desde), *e);
        if (desde == hasta)
            throw Interrumpido{*e, parte.paso(numero(desde))};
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

namespace {

// Column `i` (of `columna`) of the new row `x` of the temporary table as it
// stood before step ?2: what the first change of a step from it on found
// there, or what the row holds now when none of them changed it.
QString comoAntesDe(qsizetype i, const QString& columna)
{
    const QString de = QStringLiteral(" FROM temp.") + nombre(kAntes)
                       + QStringLiteral(" AS a WHERE a.n = x.rowid AND a.col = %1 AND a.paso >= ?2").arg(i);
    return QStringLiteral("CASE WHEN EXISTS (SELECT 1") + de + QStringLiteral(") THEN (SELECT a.valor") + de
           + QStringLiteral(" ORDER BY a.paso LIMIT 1) ELSE x.") + columna + QStringLiteral(" END");
}

} // namespace

void ArmadoAparte::porPasos(qint64 n, const vb::VbError& rechazo)
{
    const int inserto = crudo(QStringLiteral("SELECT coalesce((SELECT paso FROM temp.") + nombre(kPasos)
                                  + QStringLiteral(" WHERE n = ?1), 0)"),
                              {n})
                            .rows.cell(0, 0)
                            .toInt();
    // The later steps that changed it, in order. None: the row was refused
    // as its inserting step wrote it, as the build in the shop meets it.
    const ado::RowSet despues = crudo(QStringLiteral("SELECT DISTINCT paso FROM temp.") + nombre(kAntes)
                                          + QStringLiteral(" WHERE n = ?1 AND paso > ?2 ORDER BY paso"),
                                      {n, inserto})
                                    .rows;
    if (despues.rowCount() == 0)
        throw Interrumpido{rechazo, inserto};
    const QString t = nombre(filas_), x = QStringLiteral(" FROM temp.") + t + QStringLiteral(" AS x WHERE x.rowid = ?1");
    // A statement as the build in the shop met it: its failure (unless the
    // copy as a whole fails with it) ends the copy, asked of that step.
    const auto comoEnLaTienda = [&](int deQuien, const QString& sql, const QVariantList& valores) {
        try {
            return crudo(sql, valores);
        } catch (const vb::VbError& e) {
            fallaDeCopia(e);
            throw Interrumpido{e, deQuien};
        }
    };
    // Inserted as its inserting step left it: as it stood before the first later step.
    QStringList antes;
    for (qsizetype i = 0; i < columnasNuevas_.size(); ++i)
        antes << comoAntesDe(i, columnasNuevas_.at(i));
    const ado::StatementResult alta
        = comoEnLaTienda(inserto,
                         QStringLiteral("INSERT INTO main.") + t + QLatin1Char('(') + columnasNuevas_.join(QLatin1Char(','))
                             + QStringLiteral(") SELECT ") + antes.join(QLatin1Char(',')) + x,
                         {n, despues.cell(0, 0)});
    // A rule of the shop passed it over without a word (RAISE(IGNORE)): the
    // later steps find no row to change, as in the shop.
    if (alta.rowsAffected == 0)
        return;
    const qint64 fila = crudo(QStringLiteral("SELECT last_insert_rowid()")).rows.cell(0, 0).toLongLong();
    // Then each later step's change: the columns it changed, as they stood
    // once it was over (before the next step).
    for (qsizetype j = 0; j < despues.rowCount(); ++j) {
        const int s = despues.cell(j, 0).toInt();
        const ado::RowSet cambiadas = crudo(QStringLiteral("SELECT col FROM temp.") + nombre(kAntes)
                                                + QStringLiteral(" WHERE n = ?1 AND paso = ?2 ORDER BY col"),
                                            {n, s})
                                          .rows;
        QStringList asigna;
        for (qsizetype k = 0; k < cambiadas.rowCount(); ++k) {
            const qsizetype i = cambiadas.cell(k, 0).toLongLong();
            asigna << columnasNuevas_.at(i) + QStringLiteral(" = (SELECT ") + comoAntesDe(i, columnasNuevas_.at(i)) + x
                          + QLatin1Char(')');
        }
        comoEnLaTienda(s,
                       QStringLiteral("UPDATE main.") + t + QStringLiteral(" SET ") + asigna.join(QLatin1Char(','))
                           + QStringLiteral(" WHERE rowid = ?3"),
                       {n, s + 1, fila});
    }
}

void ArmadoAparte::copia()
{
    using Clase = Parte::Clase;
    const QString t = nombre(filas_), q = nombre(imagenes_), semilla = nombre(kSemilla), pasos = nombre(kPasos),
                  borradas = nombre(kImagenesBorradas);
    for (qsizetype i = 0; i < imagenesBorradas_.size(); ++i) {
        const ImagenesBorradas& b = imagenesBorradas_.at(i);
        crudo(QStringLiteral("INSERT INTO temp.") + borradas + QStringLiteral(" VALUES (?1, ?2, ?3, ?4)"),
              {qlonglong(i), b.tc, b.idComprobante, b.paso});
    }
    const auto pasoDe = [](const QString& sql) {
        return [sql](qint64 n) { return crudo(sql, {n}).rows.cell(0, 0).toInt(); };
    };
    QStringList asignadas;
    for (const QString& c : std::as_const(columnasNuevas_))
        asignadas << QStringLiteral("x.") + c;
    const QString nuevas = columnasNuevas_.join(QLatin1Char(',')), imgs = columnasImagenes_.join(QLatin1Char(','));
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
        {.que = "the rows kept from before that the build changed, in place, with their numbers",
         .clase = Clase::PorTramos,
         .filas = QStringLiteral("SELECT n FROM temp.") + pasos + QStringLiteral(" WHERE n IN (SELECT n FROM temp.") + semilla
                  + QStringLiteral(") ORDER BY n"),
         .sentencia = QStringLiteral("UPDATE main.") + t + QStringLiteral(" AS o SET (") + nuevas + QStringLiteral(") = (SELECT ")
                      + asignadas.join(QLatin1Char(',')) + QStringLiteral(" FROM temp.") + t
                      + QStringLiteral(" AS x WHERE x.rowid = o.rowid) WHERE o.rowid BETWEEN ?1 AND ?2 AND +o.USUARIO = ?3 AND "
                                       "o.rowid IN (SELECT n FROM temp.")
                      + pasos + QStringLiteral(" WHERE n IN (SELECT n FROM temp.") + semilla + QStringLiteral("))"),
         .valores = {clave_},
         .paso = pasoDe(QStringLiteral("SELECT coalesce((SELECT paso FROM temp.") + pasos + QStringLiteral(" WHERE n = ?1), 0)"))},
        {.que = "the new rows, in the order they were written, numbered by the shop's table",
         .clase = Clase::Nuevas,
         .filas = QStringLiteral("SELECT rowid FROM temp.") + t + QStringLiteral(" WHERE rowid NOT IN (SELECT n FROM temp.") + semilla
                  + QStringLiteral(") ORDER BY rowid"),
         .sentencia = QStringLiteral("INSERT INTO main.") + t + QLatin1Char('(') + nuevas + QStringLiteral(") SELECT ") + nuevas
                      + QStringLiteral(" FROM temp.") + t
                      + QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2 AND rowid NOT IN (SELECT n FROM temp.") + semilla
                      + QStringLiteral(") ORDER BY rowid")},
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
                        + QStringLiteral(" WHERE n = ?1), 0)"))},
    };
    for (const Parte& p : partes) {
        if (p.clase != Clase::Imprescindible) {
            // Its rows read as it begins: what the parts before it left.
            porTramos(crudo(p.filas).rows, p);
            continue;
        }
        // One statement over all its rows, which the print cannot go without:
        // refused, the copy ends there (no row of it to ask a step of).
        try {
            crudo(p.sentencia, p.valores);
        } catch (const vb::VbError& e) {
            fallaDeCopia(e);
            throw Interrumpido{e, 0};
        }
        const qlonglong quedan = crudo(p.resto, p.valores).rows.cell(0, 0).toLongLong();
        if (quedan > 0)
            throw Interrumpido{FilasSinBorrar(quedan), 0};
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
        for (const QString& tabla : {kFilas, kImagenes, kSemilla, kPasos, kPasosImagenes, kAntes, kImagenesBorradas})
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

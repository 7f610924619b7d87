/*
 * Reads and writes keyed settings in a database table, with a hash in front of it for the programs
 * that opt in. A read through Cfg tries the cache, then queries the table and stores the answer in
 * the cache; a write through GrabaDfg edits the row and drops its cache entry, so the next read
 * goes back to the table. Both share gGlobal(), which holds the table name, the cache and its
 * loaded flag. CfgZK and GrabaCfgZK do similar work on a second connection, gDBZK(), without a
 * cache; VerificaConexionZK has to open it first.
 */
#include "startup/config/Cfg.h"

#include "data/DB_Dll.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "startup/config/BarraEstado.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/Servicios.h"

using namespace config::detail;

namespace {

const QString kTablaPorDefecto = QStringLiteral("TA_CONFIGURACION");

// Called before the table name goes into a query or a cache key; a name that is already set is
// kept.
void tablaPorDefecto()
{
    ModGlobal& g = gGlobal();
    if (trim(g.gTablaConfiguracion).isEmpty())
        g.gTablaConfiguracion = kTablaPorDefecto;
}

// The keys whose SQL is sent in upper case.
bool esClaveFecha(const QString& clave)
{
    const QString t = trim(clave);
    return igual(t, QStringLiteral("[FECHA HASTA]")) || igual(t, QStringLiteral("[FECHA DESDE]"));
}

// "SELECT VALOR, valoraux FROM <table> with(nolock)  WHERE CLAVE = '<key>"
QString selectValor(const QString& tabla, const QString& clave)
{
    // The key's literal is left open: the caller must add the closing apostrophe, alone or
    // followed by a further condition. For the key PIVA the text ends in CLAVE = 'PIVA.
    return QStringLiteral("SELECT VALOR, valoraux FROM ") + tabla + QStringLiteral(" with(nolock)  WHERE CLAVE = '")
        + comillas(trim(clave));
}

// The row read by Cfg and CfgZK: VALOR as the result and VALORAUX into the
// caller's variable; no row gives a single blank.
void leeFila(ado::Recordset& rs, QString& resultado, QString* ValorAux)
{
    // Bof right after the open means that the query gave no row. The single blank keeps a missing
    // key apart from a stored NULL, which comes out as an empty text.
    if (rs.Bof()) {
        resultado = QStringLiteral(" ");
        if (ValorAux)
            ValorAux->clear();
    } else {
        resultado = sinNulo(rs(QStringLiteral("Valor")).Value());
        if (ValorAux)
            *ValorAux = sinNulo(rs(QStringLiteral("ValorAux")).Value());
    }
}

// An empty THEME reads as style 1.
void temaPorDefecto(const QString& clave, QString& resultado)
{
    // The trim makes the single blank of a missing row count as empty, so a THEME without a row
    // also gives 1.
    if (igual(clave, QStringLiteral("THEME")) && trim(resultado).isEmpty())
        resultado = QStringLiteral("1");
}

// A closed or never opened recordset is left alone.
void cierraSilencioso(DB_Dll& db, ado::Recordset& rs)
{
    Ignora([&] {
        if (rs.State() != ado::adStateClosed)
            db.CierraRecordset(rs);
    });
}

// The read of Cfg / CfgAux / CfgZK, forward-only and read-only. An open that
// failed has been reported by the data-access object: the routine is left as
// failed without a second message about the recordset that never opened.
void abre(vb::StepRunner& run, DB_Dll& db, const QString& sql, ado::Recordset& rs)
{
    // The abort makes run.ok() false, and the caller then returns an empty text.
    if (!db.AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true))
        run.abort();
}

// Cfg / CfgAux / CfgZK: Ignore goes on, any other answer leaves the routine.
int soloIgnorar(const vb::VbError& e, const QString& rutina)
{
    // Retry also turns into vbAbort, so Cfg and CfgAux do not repeat a failed step.
    const int r = reportaError(e, rutina);
    return r == vb::StepIgnore ? vb::StepIgnore : prompt::vbAbort;
}

} // namespace

// Runs as a chain of steps over shared locals: cache, SQL text, open, read, close, THEME default,
// cache store. With the connection closed it returns before the cache is looked at, and *ValorAux
// is not touched.
QString Cfg(const QString& Clave, QString* ValorAux, const QString& Grupo)
{
    ModGlobal& g = gGlobal();
    DB_Dll& db = gDB();
    if (!db.gOpenFlag)
        return QString();

    QString resultado;
    QString sql;
    ado::Recordset rs;
    vb::StepRunner run([](const vb::VbError& e) { return soloIgnorar(e, QStringLiteral("Cfg")); });
    run([&] { tablaPorDefecto(); });
    run([&] {
        if (!CacheCfgHabilitada())
            return vb::Step::Next;
        QString valor;
        QString aux;
        if (!CacheCfgLee(Clave, valor, aux, Grupo))
            return vb::Step::Next;
        resultado = valor;
        if (ValorAux)
            *ValorAux = aux;
        // A hit ends the chain here, so neither the query nor the cache store below runs.
        return vb::Step::Exit;
    });
    run([&] {
        sql = selectValor(g.gTablaConfiguracion, Clave);
        // DATOS only closes the literal and so matches the key in any group. Key K with group X
        // gives CLAVE = 'K' AND GRUPO ='X'.
        if (igual(Grupo, kGrupoDatos))
            sql += QLatin1Char('\'');
        else
            sql += QStringLiteral("' AND GRUPO ='") + comillas(Grupo) + QLatin1Char('\'');
    });
    run([&] {
        // Upper-cases the whole statement, table name and group included, not just the key.
        if (esClaveFecha(Clave))
            sql = sql.toUpper();
    });
    run([&] { abre(run, db, sql, rs); });
    run([&] { leeFila(rs, resultado, ValorAux); });
    run([&] { db.CierraRecordset(rs); });
    // Has to come before the cache store, so that a blank THEME is cached as 1 and a later hit
    // needs no correction.
    run([&] { temaPorDefecto(Clave, resultado); });
    run([&] {
        if (CacheCfgHabilitada())
            CacheCfgGraba(Clave, resultado, ValorAux ? *ValorAux : QString(), Grupo);
    });
    // An aborted read answers with an empty text, unlike the single blank of a missing row.
    if (!run.ok()) {
        cierraSilencioso(db, rs);
        return QString();
    }
    return resultado;
}

// Goes straight to the table: it neither looks in the cache nor fills it. There is no group
// condition and no ORDER BY, so when several rows match, the first one the server returns decides.
QString CfgAux(const QString& Clave, const QString& Valor)
{
    ModGlobal& g = gGlobal();
    DB_Dll& db = gDB();
    QString resultado;
    QString sql;
    ado::Recordset rs;
    vb::StepRunner run([](const vb::VbError& e) { return soloIgnorar(e, QStringLiteral("CfgAux")); });
    run([&] { tablaPorDefecto(); });
    run([&] {
        sql = selectValor(g.gTablaConfiguracion, Clave);
        if (Valor.isEmpty())
            sql += QLatin1Char('\'');
        else
            sql += QStringLiteral("' AND VALOR = '") + comillas(Valor) + QLatin1Char('\'');
    });
    run([&] {
        if (esClaveFecha(Clave))
            sql = sql.toUpper();
    });
    run([&] { abre(run, db, sql, rs); });
    run([&] {
        if (rs.Bof())
            resultado = QStringLiteral(" ");
        else
            resultado = sinNulo(rs(QStringLiteral("Valoraux")).Value());
    });
    run([&] { db.CierraRecordset(rs); });
    if (!run.ok()) {
        cierraSilencioso(db, rs);
        return QString();
    }
    return resultado;
}

// Opens the matching row in an updatable recordset, adds one when there is none, sets the fields
// one by one and saves them with a single Update. gTablaConfiguracion must be set beforehand,
// since the table name is used as it stands.
void GrabaDfg(const QString& Clave, const QVariant& Valor, const QString& ValorAux, bool PoliticaNegocio,
              const QString& Grupo, bool Recortar, bool Borrar)
{
    // Every statement runs even when an earlier one failed; nothing is reported.
    ModGlobal& g = gGlobal();
    DB_Dll& db = gDB();
    QString sql;
    ado::Recordset rs;
    bool borrado = false;
    Ignora([&] {
        sql = QStringLiteral("SELECT * FROM ") + g.gTablaConfiguracion
            + QStringLiteral(" with(nolock)  WHERE CLAVE = '") + comillas(Clave);
        if (igual(Grupo, kGrupoDatos))
            sql += QLatin1Char('\'');
        else
            sql += QStringLiteral("' AND GRUPO = '") + comillas(Grupo) + QLatin1Char('\'');
    });
    Ignora([&] { db.AbrirRecordset(sql, rs, &db.gCnn, ado::adOpenDynamic, ado::adLockOptimistic, -1, true); });
    Ignora([&] {
        if (rs.Bof()) {
            rs.AddNew();
        } else if (Borrar) {
            // A delete that fails writes nothing else: the row is never
            // turned into an emptied one.
            borrado = true;
            rs.Delete();
        } else {
            rs.MoveFirst();
        }
    });
    if (!borrado) {
        Ignora([&] { rs(QStringLiteral("Grupo")).setValue(Grupo); });
        Ignora([&] { rs(QStringLiteral("Clave")).setValue(trim(Clave).toUpper()); });
        Ignora([&] {
            const QString v = sinNulo(Valor);
            rs(QStringLiteral("valor")).setValue(Recortar ? trim(v) : v);
        });
        Ignora([&] { rs(QStringLiteral("PoliticaNegocio")).setValue(PoliticaNegocio); });
        Ignora([&] {
            // An empty ValorAux keeps the auxiliary value already in the row, so this routine
            // cannot be used to clear it.
            if (!ValorAux.isEmpty())
                rs(QStringLiteral("ValorAux")).setValue(Recortar ? trim(ValorAux) : ValorAux);
        });
    }
    Ignora([&] { rs.Update(); });
    Ignora([&] { db.CierraRecordset(rs); });
    // Comes last and runs even after a failed Update. The entry is dropped, not refreshed, so the
    // next Cfg takes what the table really holds.
    Ignora([&] { CacheCfgQuita(Clave, Grupo); });
}

// ---- cache ---------------------------------------------------------------------

QStringList& ProgramasConCacheCfg()
{
    // One list for the whole program, built on first use and filled through the returned
    // reference. While it is empty, CacheCfgHabilitada gives False and Cfg goes to the table.
    static QStringList lista;
    return lista;
}

// The list is searched again on each call, so a name added later counts from the next read.
bool CacheCfgHabilitada()
{
    const QString exe = vb::App::EXEName().toUpper();
    for (const QString& p : ProgramasConCacheCfg())
        if (igual(exe, p))
            return true;
    return false;
}

QString ClaveCacheCfg(const QString& Clave, const QString& Grupo)
{
    tablaPorDefecto();
    // Table ta_configuracion, group Datos and key " piva " give TA_CONFIGURACION|DATOS|PIVA. With
    // the table in the key, a change of gTablaConfiguracion cannot bring back values of the former
    // table.
    return trim(gGlobal().gTablaConfiguracion).toUpper() + QLatin1Char('|') + trim(Grupo).toUpper()
        + QLatin1Char('|') + trim(Clave).toUpper();
}

void CreaCacheCfg()
{
    ModGlobal& g = gGlobal();
    if (!g.gCacheCfg)
        g.gCacheCfg = std::make_unique<QHash<QString, QPair<QString, QString>>>();
}

bool CacheCfgLee(const QString& Clave, QString& Valor, QString& ValorAux, const QString& Grupo)
{
    CreaCacheCfg();
    const auto& cache = *gGlobal().gCacheCfg;
    const auto it = cache.constFind(ClaveCacheCfg(Clave, Grupo));
    // A miss leaves Valor and ValorAux as the caller had them.
    if (it == cache.constEnd())
        return false;
    Valor = it->first;
    ValorAux = it->second;
    return true;
}

void CacheCfgGraba(const QString& Clave, const QString& Valor, const QString& ValorAux, const QString& Grupo)
{
    CreaCacheCfg();
    // insert replaces an entry with the same key, so the last value stored wins.
    gGlobal().gCacheCfg->insert(ClaveCacheCfg(Clave, Grupo), qMakePair(Valor, ValorAux));
}

void CacheCfgQuita(const QString& Clave, const QString& Grupo)
{
    ModGlobal& g = gGlobal();
    if (!g.gCacheCfg)
        return;
    if (trim(Clave).isEmpty()) {
        g.gCacheCfg->clear();
        // With the flag down, the next preload fills the cache again even without Forzar.
        g.gCacheCfgCargada = false;
        return;
    }
    g.gCacheCfg->remove(ClaveCacheCfg(Clave, Grupo));
}

// Replaces one query per key by a single one over the whole table, filing each row under the key
// that Cfg will look for.
void CfgCachePrecargarConfiguracion(bool Forzar)
{
    ModGlobal& g = gGlobal();
    DB_Dll& db = gDB();
    if (!CacheCfgHabilitada() || !db.gOpenFlag)
        return;
    tablaPorDefecto();
    CreaCacheCfg();
    if (g.gCacheCfgCargada && !Forzar)
        return;

    const float inicio = Timer();
    // Emptied first, so that rows deleted from the table since the last load do not linger.
    g.gCacheCfg->clear();
    // Limit in bytes for each column, as DATALENGTH counts them. A VALOR of 8000 bytes still
    // passes; one of 8001 comes back as NULL with Excedido 1, which spares the transfer of the
    // long text. For a column that is NULL in the table the comparison is unknown, so it does not
    // count as exceeded.
    const QString limite = QStringLiteral("8000");
    const QString sql = QStringLiteral("SELECT CLAVE, GRUPO,") + QStringLiteral(" CASE WHEN DATALENGTH(VALOR) > ")
        + limite + QStringLiteral(" THEN NULL ELSE VALOR END AS VALOR,")
        + QStringLiteral(" CASE WHEN DATALENGTH(VALORAUX) > ") + limite
        + QStringLiteral(" THEN NULL ELSE VALORAUX END AS VALORAUX,")
        + QStringLiteral(" CASE WHEN DATALENGTH(VALOR) > ") + limite + QStringLiteral(" OR DATALENGTH(VALORAUX) > ")
        + limite + QStringLiteral(" THEN 1 ELSE 0 END AS Excedido,")
        + QStringLiteral(" DATALENGTH(VALOR) AS BytesValor, DATALENGTH(VALORAUX) AS BytesValorAux")
        + QStringLiteral(" FROM ") + g.gTablaConfiguracion + QStringLiteral(" with(nolock)");
    ado::Recordset rs;
    int excedidas = 0;
    try {
        db.AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        while (!rs.Eof()) {
            // A row with a blank group is filed under DATOS, the group Cfg uses by default;
            // otherwise those reads would miss it.
            QString grupo = trim(sinNulo(rs(QStringLiteral("Grupo")).Value()));
            if (grupo.isEmpty())
                grupo = kGrupoDatos;
            const QString clave = sinNulo(rs(QStringLiteral("Clave")).Value());
            // An oversized row must stay out of the cache: its long column arrived as NULL and
            // would read as empty. A later Cfg misses, reads the full value from the table and
            // caches it then.
            if (vb::Val(sinNulo(rs(QStringLiteral("Excedido")).Value())) == 1) {
                ++excedidas;
                RegistraPerf(QStringLiteral("CfgCachePrecargarConfiguracion clave excedida, no se cachea"), inicio,
                             QStringLiteral("Clave=") + clave + QStringLiteral(" Grupo=") + grupo
                                 + QStringLiteral(" BytesValor=")
                                 + sinNulo(rs(QStringLiteral("BytesValor")).Value())
                                 + QStringLiteral(" BytesValorAux=")
                                 + sinNulo(rs(QStringLiteral("BytesValorAux")).Value()));
            } else {
                CacheCfgGraba(clave, sinNulo(rs(QStringLiteral("valor")).Value()),
                              sinNulo(rs(QStringLiteral("ValorAux")).Value()), grupo);
            }
            rs.MoveNext();
        }
        db.CierraRecordset(rs);
    } catch (const vb::VbError& e) {
        RegistraPerf(QStringLiteral("CfgCachePrecargarConfiguracion error"), inicio,
                     QStringLiteral("Err=") + QString::number(e.number()) + QLatin1Char(' ') + e.description());
        // Rows copied before the error stay, each a complete entry. The loaded flag is not raised
        // on this path, so after a failed first load the next call tries again.
        cierraSilencioso(db, rs);
        return;
    }
    g.gCacheCfgCargada = true;
    RegistraPerf(QStringLiteral("CfgCachePrecargarConfiguracion"), inicio,
                 QStringLiteral("Claves=") + QString::number(g.gCacheCfg->size()) + QStringLiteral(" Excedidas=")
                     + QString::number(excedidas));
}

// ---- statistics database -------------------------------------------------------

void VerificaConexionZK()
{
    // Every statement runs even when an earlier one failed.
    ModGlobal& g = gGlobal();
    DB_Dll& zk = gDBZK();
    DB_Dll& db = gDB();
    // Set before anything else, so that a time-out is in place when the open fails and the routine
    // returns early.
    g.gTimeOut = 45;
    Ignora([&] {
        if (zk.gOpenFlag)
            zk.gCnn.Close();
    });
    Ignora([&] {
        // Provider and server come from the main connection, whose settings must therefore be
        // filled in before this routine runs.
        zk.gProveedor = db.pSQLOLEDB();
        zk.gServidor = db.gServidor;
        zk.gDBName = kBaseEstadisticas;
        zk.gUsuario = kBaseEstadisticas;
        zk.gUserPassWord = kBaseEstadisticas;
    });
    Ignora([&] { zk.OpenServerADODB(false, ado::adUseClient, QString(), true, false); });
    if (!zk.gOpenFlag)
        return;
    Ignora([&] { zk.gCnn.setDefaultDatabase(kBaseEstadisticas); });
    Ignora([&] {
        // The leading number, rounded half to even into 16 bits; an overflow
        // leaves the time-out as it was.
        const double n = vb::Val(CfgZK(QStringLiteral("TimeOut")));
        // 2.5 gives 2 and 3.5 gives 4; 40000 does not fit in 16 bits, so the assignment is skipped
        // and 45 stays.
        g.gTimeOut = vb::CInt(n);
    });
    // A missing key reads as a blank, whose Val is 0, so it comes here too. The save runs before
    // 45 is put in: the table gets 0 while the session works with 45.
    if (g.gTimeOut == 0)
        Ignora([&] {
            GrabaCfgZK(QStringLiteral("TimeOut"), static_cast<int>(g.gTimeOut), QString(), false,
                       QStringLiteral("BaseDeDatos"), true);
        });
    if (g.gTimeOut == 0)
        g.gTimeOut = 45;
}

// Follows the steps of Cfg on the statistics connection, always with the default table name and
// without the cache.
QString CfgZK(const QString& Clave, QString* ValorAux)
{
    DB_Dll& zk = gDBZK();
    QString resultado;
    QString sql;
    ado::Recordset rs;
    // Retry repeats the failing step here, Ignore goes on, anything else leaves.
    vb::StepRunner run([](const vb::VbError& e) {
        const int r = reportaError(e, QStringLiteral("CfgZK"));
        return (r == vb::StepRetry || r == vb::StepIgnore) ? r : prompt::vbAbort;
    });
    run([&] { sql = selectValor(kTablaPorDefecto, Clave) + QLatin1Char('\''); });
    run([&] {
        if (esClaveFecha(Clave))
            sql = sql.toUpper();
    });
    run([&] { abre(run, zk, sql, rs); });
    run([&] { leeFila(rs, resultado, ValorAux); });
    run([&] { zk.CierraRecordset(rs); });
    run([&] { temaPorDefecto(Clave, resultado); });
    if (!run.ok()) {
        cierraSilencioso(zk, rs);
        return QString();
    }
    return resultado;
}

// Works like GrabaDfg, but cannot delete and has no cache entry to drop, since CfgZK does not use
// the cache. Grupo is written into the row but takes no part in the search.
void GrabaCfgZK(const QString& Clave, const QVariant& Valor, const QString& ValorAux, bool PoliticaNegocio,
                const QString& Grupo, bool Recortar)
{
    DB_Dll& zk = gDBZK();
    QString sql;
    ado::Recordset rs;
    Ignora([&] {
        sql = QStringLiteral("SELECT * FROM ") + kTablaPorDefecto + QStringLiteral(" with(nolock)  WHERE CLAVE = '")
            + comillas(Clave) + QLatin1Char('\'');
    });
    Ignora([&] { zk.AbrirRecordset(sql, rs, &zk.gCnn, ado::adOpenDynamic, ado::adLockOptimistic, -1, true); });
    Ignora([&] {
        if (rs.Bof())
            rs.AddNew();
        else
            rs.MoveFirst();
    });
    Ignora([&] { rs(QStringLiteral("Grupo")).setValue(Grupo); });
    Ignora([&] { rs(QStringLiteral("Clave")).setValue(trim(Clave).toUpper()); });
    Ignora([&] {
        const QString v = sinNulo(Valor);
        rs(QStringLiteral("valor")).setValue(Recortar ? trim(v) : v);
    });
    Ignora([&] { rs(QStringLiteral("PoliticaNegocio")).setValue(PoliticaNegocio); });
    Ignora([&] {
        // Recortar governs valor only: a ValorAux that is not empty is trimmed in any case, and an
        // empty one keeps what the row has.
        if (!ValorAux.isEmpty())
            rs(QStringLiteral("ValorAux")).setValue(trim(ValorAux));
    });
    Ignora([&] { rs.Update(); });
    Ignora([&] { zk.CierraRecordset(rs); });
}

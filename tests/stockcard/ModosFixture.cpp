/*
 * Runs one report mode without the query form and captures what it produces. The static builders
 * return INSERT statements for the test to execute first. prepara() then turns the field texts in
 * a Corrida into SQL conditions, and corre() hands them to the routine of that mode, so the two go
 * in that order. Rows, progress and errors come back in the same Corrida, and filas() and
 * columnas() flatten the results into text that is easy to compare.
 */
#include "ModosFixture.h"

#include "platform/suitelib/ClsUtiles.h"
#include "stockcard/ProcedimientosMotor.h"

void ModosTest::prepara(Corrida& c, int modo)
{
    const ClsUtiles& u = gUtiles();
    c.e.modo = modo;
    MotorConsulta::Valores& v = c.v;
    // Clears conditions left by an earlier prepare. The counters and lists in c are not cleared,
    // so a fresh Corrida per run keeps them meaningful.
    v = MotorConsulta::Valores();
    const QString articulo = c.e.articulo.trimmed();
    if (!articulo.isEmpty()) {
        // Has no leading "and", unlike the date and warehouse conditions, which are written to
        // follow another one.
        v.FiltroArticulo = QStringLiteral("   idArticulo = '") + u.FormatoCodigo(articulo, 25).replace("'", "''")
                           + QStringLiteral("'");
        v.CodigoArticulo = articulo;
    }
    // The bound is inclusive: with 2025-01-10, a movement stored as 2025-01-10 00:00:00 still
    // qualifies, because the longer text sorts after its own prefix.
    if (!c.e.fecha.trimmed().isEmpty())
        v.FiltroFecha = QStringLiteral(" and fecha >= '") + c.e.fecha.trimmed() + QStringLiteral("'");
    if (!c.e.deposito.trimmed().isEmpty()) {
        const QString d = u.FormatoCodigo(c.e.deposito, 4).replace("'", "''");
        // One warehouse code under three column names, for queries that read it from different
        // sources.
        v.FiltroDeposito = QStringLiteral(" and IdDeposito = '") + d + QStringLiteral("'");
        v.FiltroDepositoCpte = QStringLiteral(" and v_mv_cpte.IdDeposito = '") + d + QStringLiteral("'");
        v.FiltroDepositoStock = QStringLiteral(" and Deposito = '") + d + QStringLiteral("'");
        v.CodigoDeposito = c.e.deposito.trimmed();
    }
    // In other modes CodigoRubro stays empty even if the field has text.
    if (modo == ModoTalleColor || modo == ModoTalle)
        v.CodigoRubro = c.e.rubro.trimmed();
    switch (modo) {
    case ModoNotasPedido: v.TipoComprobante = QStringLiteral("NP"); break;
    case ModoPresupuestos: v.TipoComprobante = QStringLiteral("PR"); break;
    case ModoOrdenesTrabajo: v.TipoComprobante = QStringLiteral("OT"); break;
    case ModoOrdenesProduccion: v.TipoComprobante = QStringLiteral("OP"); break;
    default: break;
    }
}

void ModosTest::corre(Corrida& c)
{
    // The routines the modes call, registered as the query engine does.
    registraProcedimientosFicha();
    ContextoModo ctx{c.e.modo, c.e, c.v, c.rs, c.lista1, c.lista2, c.grilla};
    ctx.simplificado = c.simplificado;
    // A pointer, not a copy, so a trasFila callback that sets c.cancelada is seen while the
    // routine is still running.
    ctx.CargaCancelada = &c.cancelada;
    ctx.filaTerminada = [&c](ListaResultado&) {
        // Counted before the percentage is taken, so with four records the first row gives 25 and
        // the last 100. trasFila comes last and sees both updated.
        ++c.filas;
        const long total = c.rs.RecordCount();
        c.porcentajes << double(c.filas) * 100.0 / double(total);
        if (c.trasFila)
            c.trasFila(c.filas);
    };
    ctx.progresoCompleto = [&c] { c.progresoCompleto = true; };
    // Errors are counted even when the test supplies its own trampa. ADD_FAILURE is used because
    // the fatal macros return void and this lambda must return an answer; 3 leaves the run.
    vb::StepRunner run([&c](const vb::VbError& e) {
        ++c.errores;
        if (c.trampa)
            return c.trampa(e);
        ADD_FAILURE() << "error " << e.number() << ": " << e.description().toStdString();
        return 3;
    });
    switch (c.e.modo) {
    case ModoNotasPedido:
    case ModoPresupuestos:
    case ModoOrdenesTrabajo:
    case ModoOrdenesProduccion: ComprobantesArticulo(ctx, run); break;
    case ModoSaldos: SaldosArticulos(ctx, run); break;
    case ModoPerecederos:
    case ModoPerecederosVencidos: LotesPerecederos(ctx, run); break;
    case ModoSaldosDeposito: SaldosPorDeposito(ctx, run); break;
    case ModoSaldosDepositoValorizado: SaldosPorDepositoValorizado(ctx, run); break;
    case ModoTalleColor: StockTalleColor(ctx, run); break;
    case ModoTalle: StockTalle(ctx, run); break;
    case ModoStockValorizado: StockValorizadoFecha(ctx, run); break;
    default: break;
    }
    // ctx is local, so its flag is copied out before it goes away.
    c.finRun = ctx.finRun;
    c.abandonada = !run.ok();
}

QStringList ModosTest::filas(const ListaResultado& l)
{
    QStringList out;
    for (int r = 0; r < l.CantidadFilas(); ++r) {
        QStringList t;
        for (int c = 0; c < l.CantidadColumnas(); ++c)
            t << l.Texto(r, c);
        // An empty cell still leaves its separator, as in "7||UN", so positions stay fixed.
        out << t.join(QLatin1Char('|'));
    }
    return out;
}

QStringList ModosTest::columnas(const ListaResultado& l)
{
    QStringList out;
    for (int c = 0; c < l.CantidadColumnas(); ++c)
        out << l.columna(c).titulo + QLatin1Char(':') + QString::number(l.columna(c).letras);
    return out;
}

QStringList ModosTest::filas(const GrillaResultado& g)
{
    QStringList out;
    for (int r = 0; r < g.Filas(); ++r) {
        QStringList t;
        for (int c = 0; c < g.Columnas(); ++c)
            t << g.Texto(r, c);
        out << t.join(QLatin1Char('|'));
    }
    return out;
}

namespace {
// Pads only codes made wholly of digits: "7" is right-aligned, while "A7" and an empty code stay
// as they are.
QString stored(const QString& c, int ancho)
{
    bool digitos = !c.isEmpty();
    for (QChar ch : c)
        digitos = digitos && ch.isDigit();
    return digitos ? cod(c, ancho) : c;
}
// Doubles inner quotes, so D'ORO becomes 'D''ORO'. The copy is needed because replace() changes
// the string in place.
QString q(const QString& t)
{
    return QLatin1Char('\'') + QString(t).replace("'", "''") + QLatin1Char('\'');
}
} // namespace

QString ModosTest::articulo(const Art& a)
{
    QStringList cols = {"IdArticulo", "Descripcion", "IdUnidad", "Costo", "Moneda"};
    // costo and moneda go in unquoted, so the default NULL is a real SQL NULL and a text value
    // must bring its own quotes.
    QStringList vals = {q(stored(a.codigo, 25)), q(a.descripcion), q(a.unidad), a.costo, a.moneda};
    if (!a.rubro.isEmpty()) {
        cols << "idRubro";
        vals << q(stored(a.rubro, 4));
    }
    // Splits at commas first, then at the first equals sign: "CuentaProveedor='P001'" gives the
    // column and the quoted value. A value may contain an equals sign but not a comma.
    for (const QString& par : a.extra.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int igual = par.indexOf(QLatin1Char('='));
        cols << par.left(igual).trimmed();
        vals << par.mid(igual + 1).trimmed();
    }
    return QStringLiteral("INSERT INTO V_MA_ARTICULOS (") + cols.join(", ") + QStringLiteral(") VALUES (")
           + vals.join(", ") + QStringLiteral(")");
}

QString ModosTest::movimiento(const QString& art, const QString& dep, const QString& fecha, const QString& cantidad,
                              const QString& extra)
{
    // Shared by all tests in the process, so numbers don't repeat but depend on which tests ran
    // before. The first is 0000000000001.
    static int numero = 0;
    QStringList cols = {"IDARTICULO", "IDDEPOSITO", "FECHA", "TC", "IDCOMPROBANTE", "CANTIDAD", "CANTIDADUD"};
    QStringList vals = {q(stored(art, 25)), q(stored(dep, 4)), q(fecha), q("RM"),
                        q(QString::number(++numero).rightJustified(13, QLatin1Char('0'))), cantidad, cantidad};
    for (const QString& par : extra.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int igual = par.indexOf(QLatin1Char('='));
        cols << par.left(igual).trimmed();
        vals << par.mid(igual + 1).trimmed();
    }
    return QStringLiteral("INSERT INTO MV_STOCK (") + cols.join(", ") + QStringLiteral(") VALUES (") + vals.join(", ")
           + QStringLiteral(")");
}

QString ModosTest::deposito(const QString& codigo, const QString& descripcion)
{
    // Same width of 4 as in movimiento(), so warehouse "1" matches its movements.
    return QStringLiteral("INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES (") + q(stored(codigo, 4))
           + QStringLiteral(", ") + q(descripcion) + QStringLiteral(")");
}

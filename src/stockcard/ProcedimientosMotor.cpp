#include "stockcard/ProcedimientosMotor.h"

#include <QRegularExpression>
#include <QStringList>
#include <mutex>

#include "data/TextoSql.h"
#include "platform/ado/Ado.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/ado/sqlite/TsqlDates.h"
#include "platform/ado/sqlite/TsqlDialect.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Currency.h"

namespace {

// An error of a routine as the server reports it.
[[noreturn]] void falla(const QString& texto, const char* estado, long nativo)
{
    throw vb::VbError(vb::ErrInfo{ado::err::CommandError, texto, QStringLiteral("Microsoft OLE DB Provider for SQL Server"),
                                  QString::fromLatin1(estado), nativo});
}

// A table or column name given as an argument: a plain identifier (an
// owner prefix "dbo." allowed), never a piece of SQL.
QString identificador(const QString& texto, const char* que)
{
    static const QRegularExpression patron(QStringLiteral("^(?:dbo\\.)?[A-Za-z_][A-Za-z0-9_]*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString t = texto.trimmed();
    if (!patron.match(t).hasMatch())
        falla(QStringLiteral("pr_crosstab: %1 no válido: '%2'.").arg(QString::fromLatin1(que), t), "42000", 50000);
    return t;
}

QString entreComillas(QString texto)
{
    return QLatin1Char('\'') + textosql::ComillasSql(texto) + QLatin1Char('\'');
}

// The result of the last statement of a translated batch that returns rows.
ado::StatementResult ultimoConFilas(const QVector<ado::StatementResult>& resultados)
{
    for (qsizetype i = resultados.size() - 1; i >= 0; --i)
        if (resultados.at(i).hasRows)
            return resultados.at(i);
    return ado::StatementResult();
}

// exec pr_crosstab: tabla, pivote, agrupación, valor, agregado, condición, orden.
QVector<ado::StatementResult> prCrosstab(ado::SqliteEngine& motor, const QVariantList& args)
{
    if (args.size() < 5)
        falla(QStringLiteral("Procedure or function 'pr_crosstab' expects parameter which was not supplied."), "42000",
              201);
    const QString tabla = identificador(args.value(0).toString(), "tabla");
    const QString pivote = identificador(args.value(1).toString(), "columna pivote");
    QStringList grupos;
    for (const QString& c : args.value(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        grupos << identificador(c, "columna de agrupación");
    if (grupos.isEmpty())
        falla(QStringLiteral("pr_crosstab: faltan las columnas de agrupación."), "42000", 50000);
    const QString valor = identificador(args.value(3).toString(), "columna de valor");
    const QString agregado = args.value(4).toString().trimmed().toUpper();
    static const QStringList agregados = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MIN"),
                                          QStringLiteral("MAX"), QStringLiteral("AVG")};
    if (!agregados.contains(agregado))
        falla(QStringLiteral("pr_crosstab: función de agregado no válida: '%1'.").arg(agregado), "42000", 50000);
    // The condition and the ordering are the caller's own SQL, as the
    // procedure receives them on the server.
    const QString condicion = args.value(5).toString();
    const QString orden = args.value(6).toString();
    const QString where = condicion.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicion;

    // The pivot values present among the rows that meet the condition.
    const ado::StatementResult valores = ultimoConFilas(motor.run(motor.translate(
        QStringLiteral("SELECT DISTINCT ") + pivote + QStringLiteral(" FROM ") + tabla + where
        + QStringLiteral(" ORDER BY ") + pivote)));
    const QString prefijo = pivote.mid(pivote.lastIndexOf(QLatin1Char('.')) + 1).left(3).toUpper()
                            + QLatin1Char('_');
    QStringList seleccion;
    for (const QString& g : grupos)
        seleccion << g + QStringLiteral(" AS [") + g.mid(g.lastIndexOf(QLatin1Char('.')) + 1) + QLatin1Char(']');
    QString sql = QStringLiteral("SELECT ") + seleccion.join(QStringLiteral(", "));
    for (qsizetype r = 0; r < valores.rows.rowCount(); ++r) {
        const QVariant v = valores.rows.cell(r, 0);
        if (v.isNull())
            continue;
        const QString texto = v.toString();
        QString nombre = prefijo + texto;
        nombre.replace(QLatin1Char(']'), QLatin1String("]]"));
        sql += QStringLiteral(", COALESCE(") + agregado + QStringLiteral("(CASE WHEN ") + pivote
               + QStringLiteral(" = ") + entreComillas(texto) + QStringLiteral(" THEN ") + valor
               + QStringLiteral(" END), 0) AS [") + nombre + QLatin1Char(']');
    }
    sql += QStringLiteral(" FROM ") + tabla + where + QStringLiteral(" GROUP BY ") + grupos.join(QStringLiteral(", "))
           + QLatin1Char(' ') + orden;
    return {ultimoConFilas(motor.run(motor.translate(sql)))};
}

// A date argument as the server reads a date text: the stored form,
// yyyymmdd or day first.
QDate fechaArgumento(const QVariant& valor)
{
    const QDateTime d = ado::tsql::dates::parseAny(valor.toString().trimmed());
    if (!d.isValid())
        falla(QStringLiteral("Conversion failed when converting date and/or time from character string."), "22007", 241);
    return d.date();
}

// The leading whole number of a currency code ("2", " 2 ", "2U"); 0 when none.
int numeroMoneda(const QVariant& valor)
{
    const QString t = valor.toString().trimmed();
    int n = 0;
    int i = 0;
    while (i < t.size() && t.at(i).isDigit() && n < 1000)
        n = n * 10 + t.at(i++).digitValue();
    return n;
}

// exec ZK_RP_SALDOVALORIZADO fecha, depósito (the rule: docs/valuation.md).
QVector<ado::StatementResult> saldoValorizado(ado::SqliteEngine& motor, const QVariantList& args)
{
    const QDate fecha = fechaArgumento(args.value(0));
    const QString deposito = gUtiles().FormatoCodigo(args.value(1).toString(), 4);
    const QString hasta = ado::tsql::dates::storage(QDateTime(fecha.addDays(1), QTime(0, 0)));

    // Rates in force at the end of the day: the last row recorded before the next day.
    vb::Currency tasa[6];
    bool hayTasa[6] = {true, true, false, false, false, false};
    tasa[0] = tasa[1] = vb::Currency(1);
    const ado::StatementResult cot = motor.runSql(
        QStringLiteral("SELECT Moneda2, moneda3, moneda4, moneda5 FROM TA_COTIZACION WHERE fecha_hora < ? "
                       "ORDER BY fecha_hora DESC LIMIT 1"),
        {hasta});
    if (cot.rows.rowCount() > 0) {
        for (int m = 2; m <= 5; ++m) {
            const QVariant v = cot.rows.cell(0, m - 2);
            if (!v.isNull() && v.toDouble() > 0) {
                tasa[m] = vb::Currency::fromDouble(v.toDouble());
                hayTasa[m] = true;
            }
        }
    }
    const vb::Currency dolar = hayTasa[2] ? tasa[2] : vb::Currency();

    // Every article in code order with its quantity: the sum of its entries
    // in the warehouse before the next day, read from the index of article,
    // warehouse and date (one short range per article rather than the whole
    // index); Null for an article without any.
    const ado::StatementResult filas = motor.runSql(
        QStringLiteral("SELECT a.IdArticulo, a.Descripcion, a.IdUnidad, (SELECT SUM(m.CANTIDADUD) FROM MV_STOCK m "
                       "WHERE m.IDARTICULO = a.IdArticulo AND m.IDDEPOSITO = ?1 AND m.ANULADO = 0 AND m.FECHA < ?2) "
                       "AS CantidadUD, a.Costo, a.Moneda, a.fhultimocosto FROM V_MA_ARTICULOS a ORDER BY a.IdArticulo"),
        {deposito, hasta});

    ado::StatementResult r;
    r.hasRows = true;
    auto columna = [&](const char* nombre, int tipo) {
        ado::ColumnMeta c;
        c.name = QString::fromLatin1(nombre);
        c.type = tipo;
        r.rows.columns.append(c);
    };
    columna("IdArticulo", ado::adVarChar);
    columna("Descripcion", ado::adVarChar);
    columna("IdUnidad", ado::adVarChar);
    columna("CantidadUD", ado::adNumeric);
    columna("ultimocosto", ado::adCurrency);
    columna("Moneda", ado::adVarChar);
    columna("Valorizado_ars", ado::adCurrency);
    columna("valorizado_dol", ado::adCurrency);
    columna("fechaultimocosto", ado::adDBTimeStamp);
    columna("fechastock", ado::adDBTimeStamp);
    columna("Cotizacion", ado::adCurrency);

    const QDateTime fechaStock(fecha, QTime(0, 0));
    for (qsizetype i = 0; i < filas.rows.rowCount(); ++i) {
        // Only the articles whose quantity is not zero.
        const QVariant cantidad = filas.rows.cell(i, 3);
        if (cantidad.isNull() || cantidad.toDouble() == 0)
            continue;
        const QVariant costo = filas.rows.cell(i, 4);
        const QVariant moneda = filas.rows.cell(i, 5);
        const int m = numeroMoneda(moneda);
        const int indice = m <= 1 ? 1 : m;
        vb::Currency ars;
        if (indice <= 5 && hayTasa[indice])
            ars = vb::Currency::fromDouble(cantidad.toDouble()) * vb::Currency::fromDouble(costo.toDouble())
                  * tasa[indice];
        vb::Currency dol;
        if (dolar > vb::Currency())
            dol = ars / dolar;
        const QVariant ultimaFecha = filas.rows.cell(i, 6);
        QVariant fechaCosto;
        if (!ultimaFecha.isNull()) {
            const QDateTime d = ultimaFecha.typeId() == QMetaType::QDateTime
                                    ? ultimaFecha.toDateTime()
                                    : ado::tsql::dates::parseStorage(ultimaFecha.toString());
            fechaCosto = d.isValid() ? QVariant(d) : QVariant();
        }
        r.rows.appendRow({filas.rows.cell(i, 0), filas.rows.cell(i, 1), filas.rows.cell(i, 2), cantidad, costo, moneda,
                          QVariant(ars.toDouble()), QVariant(dol.toDouble()), fechaCosto, QVariant(fechaStock),
                          QVariant(dolar.toDouble())});
    }
    return {r};
}

} // namespace

void registraProcedimientosFicha()
{
    static std::once_flag una;
    std::call_once(una, [] {
        ado::registerProcedure(QStringLiteral("pr_crosstab"), prCrosstab);
        ado::registerProcedure(QStringLiteral("ZK_RP_SALDOVALORIZADO"), saldoValorizado);
        ado::registerScalarFunction(QStringLiteral("FN_FECHA_YYYYMMDD"), 1, [](const QVariantList& a) -> QVariant {
            const QVariant v = a.value(0);
            if (v.isNull())
                return QVariant();
            const QDateTime d = ado::tsql::dates::parseAnyNaive(v.toString().trimmed());
            if (!d.isValid())
                return QVariant();
            // Years of four digits written straight (the lot statement asks
            // this for every entry without a lot); others as Qt writes them.
            const QDate f = d.date();
            if (f.year() < 1000 || f.year() > 9999)
                return f.toString(QStringLiteral("yyyyMMdd"));
            const int n = f.year() * 10000 + f.month() * 100 + f.day();
            char16_t t[8];
            for (int i = 7, m = n; i >= 0; --i, m /= 10)
                t[i] = char16_t(u'0' + m % 10);
            return QString(reinterpret_cast<const QChar*>(t), 8);
        });
        ado::registerScalarFunction(QStringLiteral("FN_FMT_LEERCODIGO"), 2, [](const QVariantList& a) -> QVariant {
            const QVariant v = a.value(0);
            if (v.isNull())
                return QVariant();
            const int ancho = int(a.value(1).toLongLong());
            return gUtiles().FormatoCodigo(v.toString(), ancho > 0 ? ancho : 25);
        });
    });
}

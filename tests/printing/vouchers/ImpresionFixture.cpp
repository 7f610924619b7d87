/*
 * Builds a fresh DEMO database in a scratch folder for each test, seeds it with voucher rows and
 * runs the print builder against it. SetUp points KELO_DATADIR at the folder, resets the shared
 * instances, creates the file and only then opens it as gDB(). The seeding helpers write through
 * that shared connection and empty its statement log, so the log a test reads after imprime begins
 * with the build. The result helpers read AUX_MV_CPTE back under the current workstation key.
 */
#include "ImpresionFixture.h"

#include <QDir>

#include "db/sqlite/DbSchema.h"
#include "platform/ado/Engine.h"
#include "platform/ado/StatementLog.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "data/TextoSql.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "support/db/BaseEmbebida.h"

QVariant crudo(const QString& sql)
{
    const ado::StatementResult r = gDB().gCnn.engine()->executeBound(sql, {});
    // No row at all gives an invalid QVariant, so a caller can tell an empty result from a stored
    // value.
    return r.rows.rowCount() > 0 ? r.rows.cell(0, 0) : QVariant();
}

void ImpresionTest::SetUp()
{
    ado::StatementLog::setComplete(true);
    datadirAnterior_ = qgetenv("KELO_DATADIR");
    // Has to come before the database is created and opened, since both work under this folder;
    // the earlier value waits in datadirAnterior_.
    qputenv("KELO_DATADIR", dir_.path().toUtf8());
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    QDir().mkpath(dir_.file(QStringLiteral("demo")));
    dbschema::createDatabase(dir_.file(QStringLiteral("demo/DEMO.db")), dbschema::Kind::Main);
    testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    gGlobal().gCantidadDecimales = QStringLiteral("2");
    gGlobal().gClaveEquipo = QStringLiteral("PUESTO1|ANA");
    cfg(QStringLiteral("cfgFechaInicioeFacARCA"), QStringLiteral("01/12/2024"));
}

void ImpresionTest::TearDown()
{
    // The shared instances are reset while KELO_DATADIR still names the scratch folder, and before
    // dir_ is destroyed with the fixture object.
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    qputenv("KELO_DATADIR", datadirAnterior_);
    ado::StatementLog::setComplete(false);
}

void ImpresionTest::sql(const QStringList& sentencias)
{
    for (const QString& s : sentencias)
        gDB().gCnn.Execute(s);
    gDB().gCnn.clearStatementLog();
}

void ImpresionTest::cfg(const QString& clave, const QString& valor, const QString& valorAux)
{
    using testsupport::literalSql;
    // A null valorAux is written as SQL NULL, whereas an empty but non-null string goes in as a
    // literal.
    sql(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES (%1, 'DATOS', %2, %3)")
            .arg(literalSql(clave), literalSql(valor), valorAux.isNull() ? QStringLiteral("NULL") : literalSql(valorAux)));
}

void ImpresionTest::cabecera(const QString& tc, const QString& id, double importe, const QString& fecha, const QString& extra,
                             const QString& extraValores)
{
    // The 13-character key is cut into branch, number and letter: "000100001234A" gives '0001',
    // '00001234' and 'A'. Extra columns and their values are appended at the end of both lists, so
    // they must match in number and order.
    sql(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, SUCURSAL, NUMERO, LETRA, FECHA, IMPORTE, UNEGOCIO%1) "
                       "VALUES ('%2', '%3', 0, '%4', '%5', '%6', '%7', %8, '   2'%9)")
            .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra, tc, id, id.left(4), id.mid(4, 8), id.mid(12, 1), fecha,
                 QString::number(importe, 'f', 2), extraValores.isEmpty() ? QString() : QStringLiteral(", ") + extraValores));
}

void ImpresionTest::item(const QString& tc, const QString& id, const QString& columnas, const QString& valores)
{
    sql(QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, %1) VALUES ('%2', '%3', 0, %4)")
            .arg(columnas, tc, id, valores));
}

void ImpresionTest::observacion(const QString& tc, const QString& id, const QString& tipo, const QString& texto,
                                const QString& importe, const QString& sinIva)
{
    const QString t = textosql::ComillasSql(texto);
    sql(QStringLiteral("INSERT INTO V_MV_CPTE_Observ (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Tipo_Obs, Observacion, Importe, importe_s_iva) "
                       "VALUES ('%1', '%2', 0, '%3', '%4', %5, %6)")
            .arg(tc, id, tipo, t, importe, sinIva));
}

void ImpresionTest::imprime(const QString& tc, const QString& id, short lineas)
{
    // Drops what earlier checks and builds logged, so exact-statement checks see this build alone.
    gDB().gCnn.clearStatementLog();
    QString t = tc;
    GeneraAuxiliarComprobantes(t, id.left(4), id.mid(4, 8), id.mid(12, 1), QStringLiteral("0"), lineas);
}

QStringList ImpresionTest::consulta(const QString& select) const { return testsupport::filasDe(gDB().gCnn, select); }

QStringList ImpresionTest::filas(const QString& columnas, const QString& donde) const
{
    const QString c = textosql::ComillasSql(clave());
    const QStringList r = consulta(QStringLiteral("SELECT %1 FROM AUX_MV_CPTE WHERE USUARIO = '%2'%3 ORDER BY ID")
                                       .arg(columnas, c, donde.isEmpty() ? QString() : QStringLiteral(" AND ") + donde));
    return r;
}

QString ImpresionTest::clave() const
{
    return ClaveImpresion();
}

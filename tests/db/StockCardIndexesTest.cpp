// The indexes the movement card and its panel read (schema version 5): a new
// shop and one migrated from version 4 have the same schema, the migration
// runs once, the card's statements read the indexes alone, and they give the
// very same rows, in the same order and to the last digit, with the indexes
// and with the narrower ones of version 4.
#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <thread>
#include <QStringList>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "db/sqlite/DemoGenerator.h"
#include "platform/ado/Ado.h"
#include "platform/vb/VbError.h"
#include "support/TestSupport.h"
#include "db/TestDb.h"

using dbschema::Kind;

namespace {

// Every object of the schema with its text (the engine's own tables aside).
QStringList esquema(Db& db)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.get(),
                       "SELECT type || ' ' || name || ' ON ' || tbl_name || ': ' || sql FROM sqlite_master "
                       "WHERE name NOT LIKE 'sqlite%' ORDER BY type, name",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

QString plan(Db& db, const QString& sql)
{
    QString out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db.get()));
    while (sqlite3_step(st) == SQLITE_ROW)
        out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + '\n';
    sqlite3_finalize(st);
    return out;
}

QString codigo(const QString& c) { return QString(25 - c.size(), ' ') + c; }

// The small demo shop of the first half of 2025 in `dir`: its main database.
QString tiendaChica(const testsupport::ScratchDir& dir)
{
    dbschema::DemoOptions o;
    o.dataFolder = dir.path();
    o.size = QStringLiteral("small");
    o.until = QDate(2025, 6, 30);
    return dbschema::generateDemo(o).mainPath;
}

// The statements of a movement card of `articulo` as the stock card writes
// them (in T-SQL, through the embedded engine): the card in both views, with
// and without a from-date, the opening balance before it, the per-warehouse
// panel, the pending-delivery sum and the pending deliveries it opens.
QStringList statementsOfTheCard(const QString& articulo)
{
    const QString a = QStringLiteral("'") + articulo + QStringLiteral("'");
    const QString tipos = QStringLiteral(" and ( TC <> 'CB' and TC <> 'CBCT' and TC <> 'CBFP' and TC <> 'NC' and TC <> 'NCFP')");
    const QString tiposA =
        QStringLiteral(" and ( A.TC <> 'CB' and A.TC <> 'CBCT' and A.TC <> 'CBFP' and A.TC <> 'NC' and A.TC <> 'NCFP')");
    QStringList out;
    for (const char* vista : {"V_MV_STOCK", "VT_V_MV_STOCK_CodigoPadre_TalleColor"}) {
        const QString v = QString::fromLatin1(vista);
        out << "SELECT * FROM " + v + " WHERE IDARTICULO = " + a + " and (Anulado=0 or Anulado is null) ORDER BY FECHA"
            << "SELECT * FROM " + v + " WHERE IDARTICULO = " + a
                   + " and (Anulado=0 or Anulado is null) and fecha >= '2025-04-01' ORDER BY FECHA"
            << "SELECT IDDEPOSITO, sum(cantidadud) as cantidad, SUM(CASE WHEN ANULADO = 0 THEN CANTIDADUD END) AS STOCK, "
                   "COUNT(CASE WHEN ANULADO = 0 THEN 1 END) AS MOVIMIENTOS FROM " + v + " WHERE IDARTICULO = " + a
                   + " and (Anulado=0 or Anulado is null) and fecha < '2025-04-01' GROUP BY IDDEPOSITO"
            << "SELECT IDDEPOSITO,SUM(CANTIDADUD) AS STOCK FROM " + v + " WHERE    idArticulo = " + a
                   + " and  ANULADO = 0   GROUP BY IDDEPOSITO ORDER BY IDDEPOSITO";
    }
    out << "SELECT SUM(PENDIENTE) AS STOCK FROM VT_V_MV_Insumos_RepartoPendiente WHERE idArticulo = " + a + tipos
               + "    GROUP BY IDARTICULO "
        << "SELECT B.FECHA, B.CUENTA, B.NOMBRE, A.* FROM VT_V_MV_Insumos_RepartoPendiente A INNER JOIN V_MV_CPTE B ON "
           "a.TC = B.TC And a.IdComprobante = B.IdComprobante WHERE IDARTICULO = " + a + tiposA + "   ORDER BY FECHA";
    return out;
}

// Every row of a statement through the program's engine, values as text
// (numbers to their last digit), columns joined by "|".
QStringList filasDe(ado::Connection& c, const QString& sql)
{
    QStringList out;
    ado::Recordset rs = c.Execute(sql);
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList fila;
        for (int i = 0; i < rs.fields().Count(); ++i) {
            const QVariant v = rs(i).Value();
            fila << (v.isNull() ? QStringLiteral("NULL")
                     : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                       : v.toString());
        }
        out << fila.join(QLatin1Char('|'));
    }
    rs.Close();
    return out;
}

// Every row of every statement of the card of each article, values as text
// (numbers to their last digit), through the program's engine. The pending
// deliveries are ordered by their voucher's date alone: those of one date
// come in the order the plan reads them (which the size of the tables
// decides, on the server as here), so their rows are listed sorted.
QStringList rowsOfTheCards(const QString& archivo, const QStringList& articulos)
{
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + archivo + QStringLiteral(";"));
    QStringList out;
    for (const QString& articulo : articulos)
        for (const QString& sql : statementsOfTheCard(articulo)) {
            out << sql;
            const qsizetype primera = out.size();
            out << filasDe(c, sql);
            if (sql.contains(QLatin1String("INNER JOIN V_MV_CPTE B")))
                std::sort(out.begin() + primera, out.end());
        }
    c.Close();
    return out;
}

// Every row of each statement, after the statement, through the program's engine.
QStringList filasDeSentencias(const QString& archivo, const QStringList& sentencias)
{
    QStringList out;
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + archivo + QStringLiteral(";"));
    for (const QString& sql : sentencias)
        out << sql << filasDe(c, sql);
    c.Close();
    return out;
}

// Adjustments of one moment, each "code, warehouse, quantity" (the quantity
// in units too).
void ajustes(Db& db, std::initializer_list<const char*> movimientos)
{
    for (const char* m : movimientos)
        db.exec("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, CANTIDADUD, CANTIDAD, FECHA, TC, IDCOMPROBANTE) "
                "VALUES (" + QString::fromLatin1(m) + ", 1, '2025-05-02 11:00:00', 'AJ', '000100000001X')");
}

} // namespace

// A new database and one of version 4 brought up to date hold the same
// objects, the card's indexes among them and the two they replace gone; the
// step runs once: a current database is not touched again.
TEST(StockCardIndexes, ANewAndAMigratedDatabaseHaveTheSameSchemaAndTheStepRunsOnce)
{
    testsupport::ScratchDir dir;
    for (const Kind kind : {Kind::Main, Kind::Group}) {
        SCOPED_TRACE(dbschema::kindName(kind).toStdString());
        const QString nueva = dir.file(dbschema::kindName(kind) + "-nueva.db");
        const QString vieja = dir.file(dbschema::kindName(kind) + "-vieja.db");
        dbschema::createDatabase(nueva, kind);
        dbschema::createDatabase(vieja, kind);
        Db n(nueva);
        Db v(vieja);
        comoVersion4(v);
        v.exec("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD) "
               "VALUES ('A', '   1', '2025-03-01 10:00:00', 'AJ', '000100000001X', 2, 2)");
        ASSERT_NE(esquema(n), esquema(v));

        EXPECT_EQ(dbschema::migrate(v.get(), kind), 4);
        EXPECT_EQ(dbschema::schemaVersion(v.get(), kind), 5);
        EXPECT_EQ(esquema(v), esquema(n));
        const QStringList indices = v.names("index");
        for (const char* nombre : {"IX_MV_STOCK_FICHA", "IX_V_MV_CPTEINSUMOS_ARTICULO_CPTE", "IX_V_MV_CPTE_REPARTO_PENDIENTE",
                                   "IX_MA_CUENTAS_CODIGO_RECORTADO", "IX_STK_STOCK_HIJOS"})
            EXPECT_TRUE(indices.contains(QLatin1String(nombre))) << nombre;
        for (const char* nombre : {"IX_MV_STOCK_ARTICULO_FECHA", "IX_V_MV_CPTEINSUMOS_ARTICULO"})
            EXPECT_FALSE(indices.contains(QLatin1String(nombre))) << nombre;
        EXPECT_EQ(v.value("SELECT count(*) FROM MV_STOCK"), "1");

        // Once current, nothing runs again: no step (a dropped index stays
        // dropped), no new date.
        v.exec("UPDATE SCHEMA_VERSION SET APLICADO = '2000-01-01 00:00:00'; DROP INDEX IX_MA_CUENTAS_CODIGO_RECORTADO");
        EXPECT_EQ(dbschema::migrate(v.get(), kind), 5);
        EXPECT_EQ(v.value("SELECT APLICADO FROM SCHEMA_VERSION"), "2000-01-01 00:00:00");
        EXPECT_EQ(v.value("SELECT count(*) FROM sqlite_master WHERE name = 'IX_MA_CUENTAS_CODIGO_RECORTADO'"), "0");
    }
}

// Two programs starting on the same file of version 4: the second waits for
// the first's migration, then finds the file current and runs no step of its
// own.
TEST(StockCardIndexes, ASecondMigrationWaitsForTheFirstAndRunsNoStep)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("DEMO.db");
    dbschema::createDatabase(path, Kind::Main);
    {
        Db db(path);
        comoVersion4(db);
    }
    // The first program, half way: it holds the file's write lock and has
    // recorded the version, without the indexes (so that steps run by the
    // second would show).
    Db primero(path);
    primero.exec("BEGIN IMMEDIATE; UPDATE SCHEMA_VERSION SET VERSION = 5");
    Db segundo(path);
    sqlite3_busy_timeout(segundo.get(), 20000);
    int hallada = -1;
    std::thread t([&] { hallada = dbschema::migrate(segundo.get(), Kind::Main); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    primero.exec("COMMIT");
    t.join();
    EXPECT_EQ(hallada, 5);
    EXPECT_EQ(segundo.value("SELECT count(*) FROM sqlite_master WHERE name = 'IX_MV_STOCK_FICHA'"), "0");
    EXPECT_EQ(segundo.value("SELECT count(*) FROM sqlite_master WHERE name = 'IX_MV_STOCK_ARTICULO_FECHA'"), "1");
}

// On the small demo shop, with movements and pending deliveries of one moment
// written in another order than their other columns give: the card's
// statements give the same rows, in the same order (movements of one moment
// in the order they were written, as the running balance adds them), with
// the card's indexes and with version 4's; and with the indexes they read no
// table row of the movements or of the items, and find a supplier's account
// without reading every account.
TEST(StockCardIndexes, TheCardReadsTheSameRowsWithAndWithoutItsIndexes)
{
    testsupport::ScratchDir dir;
    const QString archivo = tiendaChica(dir);

    QStringList articulos;
    {
        Db db(archivo);
        // Four movements of one moment, written in another order than their
        // warehouses, vouchers and lines give.
        const QString x = codigo("9001");
        db.exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('" + x + "', 'EMPATE', 'UN')");
        const char* movimientos[] = {"'   3', 'TR', '000100000009X', 3, 5", "'   1', 'AJ', '000100000001X', 1, -2",
                                     "'   2', 'FC', '000100000005A', 2, -1", "'   1', 'AJ', '000100000001X', 0, 4"};
        for (const char* m : movimientos)
            db.exec("INSERT INTO MV_STOCK (IDARTICULO, FECHA, IDDEPOSITO, TC, IDCOMPROBANTE, ITEM, CANTIDAD, CANTIDADUD) "
                    "VALUES ('" + x + "', '2025-05-02 11:00:00', " + QString::fromLatin1(m) + ", 0)");
        db.exec("UPDATE MV_STOCK SET CANTIDADUD = CANTIDAD WHERE IDARTICULO = '" + x + "'");
        // Three pending deliveries of one moment, written in another order
        // than their vouchers' numbers give.
        for (const char* cpte : {"000100000903A", "000100000902A", "000100000901A"}) {
            const QString c = QString::fromLatin1(cpte);
            db.exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, FECHA, CUENTA, REPARTO, ANULADA) VALUES ('FC', '" + c
                    + "', '2025-05-02 11:00:00', 'C" + c.right(4) + "', 1, 0)");
            db.exec("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, ITEM, IDARTICULO, CANTIDAD, CANTIDADENTREGADA) "
                    "VALUES ('FC', '" + c + "', 1, '" + x + "', 0." + c.mid(11, 1) + ", 0)");
        }
        articulos << x;
        // The three articles with the most movements and a parent of size/colour children.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db.get(), "SELECT IDARTICULO FROM MV_STOCK GROUP BY IDARTICULO ORDER BY count(*) DESC, IDARTICULO LIMIT 3",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            articulos << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        articulos << db.value("SELECT idarticulo_padre FROM Stk_Ma_Articulos_Padre_Hijo ORDER BY idarticulo_padre LIMIT 1");
        ASSERT_EQ(articulos.size(), 5);
        ASSERT_GT(db.number("SELECT count(*) FROM VT_V_MV_Insumos_RepartoPendiente WHERE IDARTICULO = '" + articulos[1] + "'"
                            " OR IDARTICULO = '" + articulos[2] + "' OR IDARTICULO = '" + articulos[3] + "'"),
                  0);

        // The card and the pending-delivery sum read the indexes alone.
        const QString a = articulos[1];
        EXPECT_TRUE(plan(db, "SELECT * FROM VT_V_MV_STOCK_CodigoPadre_TalleColor WHERE IDARTICULO = '" + a
                                 + "' AND (Anulado = 0 OR Anulado IS NULL) ORDER BY FECHA")
                        .contains("COVERING INDEX IX_MV_STOCK_FICHA"));
        EXPECT_TRUE(plan(db, "SELECT * FROM V_MV_STOCK WHERE IDARTICULO = '" + a
                                 + "' AND (Anulado = 0 OR Anulado IS NULL) ORDER BY FECHA")
                        .contains("COVERING INDEX IX_MV_STOCK_FICHA"));
        const QString reparto = plan(db, "SELECT SUM(PENDIENTE) FROM VT_V_MV_Insumos_RepartoPendiente WHERE IDARTICULO = '" + a
                                             + "' AND TC <> 'CB' AND TC <> 'NC' GROUP BY IDARTICULO");
        EXPECT_TRUE(reparto.contains("COVERING INDEX IX_V_MV_CPTEINSUMOS_ARTICULO_CPTE")) << reparto.toStdString();
        EXPECT_TRUE(reparto.contains("COVERING INDEX IX_V_MV_CPTE_REPARTO_PENDIENTE")) << reparto.toStdString();
        // The supplier names of its rows, each through the index of trimmed codes.
        const QString proveedor = db.value("SELECT LTRIM(RTRIM(CUENTAPROVEEDOR)) FROM MV_STOCK WHERE IDARTICULO = '" + a
                                           + "' AND CUENTAPROVEEDOR IS NOT NULL LIMIT 1");
        EXPECT_TRUE(plan(db, "SELECT * FROM ma_cuentas WHERE LTRIM(RTRIM(Codigo)) = '" + proveedor + "' LIMIT 1")
                        .contains("INDEX IX_MA_CUENTAS_CODIGO_RECORTADO"));
        EXPECT_EQ(db.value("SELECT count(*) FROM ma_cuentas WHERE LTRIM(RTRIM(Codigo)) = '" + proveedor + "'"), "1");
    }

    const QStringList con = rowsOfTheCards(archivo, articulos);
    {
        Db db(archivo);
        comoVersion4(db);
        EXPECT_FALSE(plan(db, "SELECT * FROM V_MV_STOCK WHERE IDARTICULO = '" + articulos[1] + "' ORDER BY FECHA")
                         .contains("IX_MV_STOCK_FICHA"));
    }
    const QStringList sin = rowsOfTheCards(archivo, articulos);
    EXPECT_GT(con.size(), 500);
    ASSERT_EQ(con.size(), sin.size());
    for (int i = 0; i < con.size(); ++i)
        ASSERT_EQ(con[i], sin[i]) << "row " << i << "\n" << con[i].toStdString() << "\n" << sin[i].toStdString();
}

// The stock of the size/colour children: the list of the children with their
// stock and the sums of the children under their parent read the children's
// index instead of every stock row, and give the very same rows, in the same
// order, with it and without it; among them children whose codes differ from
// their article's in case and trailing blanks, of parents written in digits
// and in letters, and a child without its parent article.
TEST(StockCardIndexes, TheChildrensStockReadsTheSameRowsWithAndWithoutItsIndex)
{
    testsupport::ScratchDir dir;
    const QString archivo = tiendaChica(dir);
    const QStringList sentencias = {
        "SELECT * FROM Stk_Ma_Articulos_Padre_Hijo where no_controla_stock = 0  order by idarticulo_padre,idarticulo",
        "SELECT * FROM Stk_Ma_Articulos_Padre_Hijo WHERE idarticulo_padre = '" + codigo("20001")
            + "' and Deposito = '   1' order by idarticulo_padre,idarticulo",
        "SELECT * FROM Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor ORDER BY IdArticulo, Deposito",
        "SELECT IDARTICULO, DESCRIPCION, IdUnidad, DescRubro, COSTO, Deposito, STOCK FROM "
        "Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor WHERE ((suspendido=0 or suspendido is null) and "
        "(no_controla_stock=0 or no_controla_stock is null)) ORDER BY IdArticulo, Deposito",
    };
    auto filas = [&] { return filasDeSentencias(archivo, sentencias); };
    {
        Db db(archivo);
        // Children written in another case and with trailing blanks, a
        // parent in letters, a child whose parent is no article.
        db.exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, TalleDefault) VALUES "
                "('ZAP', 'ZAPATO', 'PR', NULL), ('ZAP|M|40|1', 'ZAPATO 40', 'PR', '40'), "
                "('zap|m|41|1  ', 'ZAPATO 41', 'PR', '41'), ('NADA|F|1|1', 'SIN PADRE', 'UN', '1')");
        ajustes(db, {"'Zap|M|40|1', '   1', 3", "'ZAP|M|41|1', '   1', 2.5", "'zap|m|41|1', '   2', 1",
                     "'NADA|F|1|1', '   1', 7", "'   20001|F|2|1', '   3', 4"});
        EXPECT_TRUE(plan(db, sentencias[0]).contains("COVERING INDEX IX_STK_STOCK_HIJOS")) << plan(db, sentencias[0]).toStdString();
        EXPECT_FALSE(plan(db, sentencias[0]).contains("TEMP B-TREE")) << plan(db, sentencias[0]).toStdString();
        EXPECT_TRUE(plan(db, sentencias[2]).contains("COVERING INDEX IX_STK_STOCK_HIJOS")) << plan(db, sentencias[2]).toStdString();
        ASSERT_GT(db.number("SELECT count(*) FROM Stk_Ma_Articulos_Padre_Hijo WHERE upper(idarticulo_padre) = 'ZAP'"), 2);
    }
    const QStringList con = filas();
    {
        Db db(archivo);
        db.exec("DROP INDEX IX_STK_STOCK_HIJOS");
    }
    const QStringList sin = filas();
    EXPECT_GT(con.size(), 100);
    ASSERT_EQ(con.size(), sin.size());
    for (int i = 0; i < con.size(); ++i)
        ASSERT_EQ(con[i], sin[i]) << "row " << i << "\n" << con[i].toStdString() << "\n" << sin[i].toStdString();
}

// The flat form of the balance view with the children added up under their
// parent, which the crossing of articles and warehouses reads, holds the very
// same rows as the view, column for column and down to whole numbers and
// reals (its stock as kelo_stock), also under the stock card's filters; among
// them children written in another case and with trailing blanks, parents in
// letters and digits with and without stock of their own, a parent written
// two ways, a warehouse written two ways in one parent's children, a child
// without its parent article and one without a parent code, and children's
// decimals that add up to a whole number. SQLite merges it into a query that
// reads a few of its columns (the view itself it computes whole).
TEST(StockCardIndexes, TheFlatBalanceViewHoldsTheBalanceViewsRows)
{
    testsupport::ScratchDir dir;
    const QString archivo = tiendaChica(dir);
    Db db(archivo);
    db.exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, TalleDefault) VALUES "
            "('ZAP', 'ZAPATO', 'PR', NULL), ('ZAP|M|40|1', 'ZAPATO 40', 'PR', '40'), "
            "('zap|m|41|1  ', 'ZAPATO 41', 'PR', '41'), ('ZAP|F|39|1', 'ZAPATO F', 'PR', '39'), "
            "('NADA|F|1|1', 'SIN PADRE', 'UN', '1'), ('|X|1|1', 'SIN CODIGO', 'UN', '1')");
    for (const char* m : {"'Zap|M|40|1', '   1', 3", "'ZAP|M|41|1', '   1', 2.5", "'zap|m|41|1', '   2', 1",
                          "'ZAP|F|39|1', '   2', 2.5", "'ZAP|F|39|1', '   a', 0.25", "'ZAP|M|40|1', '   A', 0.75",
                          "'ZAP', '   1', 4", "'NADA|F|1|1', '   1', 7", "'|X|1|1', '   1', 5",
                          "'NADA|F|1|1', '   3', 0.5"})
        db.exec("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, CANTIDADUD, CANTIDAD, FECHA, TC, IDCOMPROBANTE) "
                "VALUES (" + QString::fromLatin1(m) + ", 1, '2025-05-02 11:00:00', 'AJ', '000100000001X')");

    // Every column of every row, quoted (a whole number and a real differ).
    QStringList columnas;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db.get(), "SELECT name FROM pragma_table_info('Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor')",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            columnas << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    ASSERT_EQ(columnas.size(), 51);
    auto filas = [&](const QString& vista, const QString& condicion) {
        QStringList citadas;
        for (const QString& c : columnas)
            citadas << "quote(" + (vista.endsWith("_Plana") && c == "Stock" ? QStringLiteral("kelo_stock") : c) + ")";
        QStringList out;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = ("SELECT " + citadas.join(" || '|' || ") + " FROM " + vista + condicion).toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(db.get(), sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db.get());
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        std::sort(out.begin(), out.end());
        return out;
    };
    const QString fijo = " WHERE ((suspendido=0 or suspendido is null) and (no_controla_stock=0 or no_controla_stock is null))";
    const QString padre = db.value("SELECT idarticulo_padre FROM Stk_Ma_Articulos_Padre_Hijo WHERE idarticulo_padre <> 'ZAP' "
                                   "ORDER BY idarticulo_padre LIMIT 1");
    for (const QString& condicion : QStringList{QString(), fijo, fijo + " and Deposito = '   A'", " WHERE idArticulo = 'zap' ",
                                                " WHERE idArticulo = '" + padre + "'", " WHERE Stock > 2"}) {
        SCOPED_TRACE(condicion.toStdString());
        const QStringList vista = filas("Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor", condicion);
        EXPECT_GT(vista.size(), condicion.isEmpty() ? 100 : 0);
        EXPECT_EQ(filas("Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor_Plana", condicion), vista);
    }
    const QStringList zap = filas("Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor", " WHERE idArticulo = 'ZAP'");
    EXPECT_EQ(zap.size(), 6) << zap.join('\n').toStdString();
    EXPECT_EQ(db.value("SELECT kelo_parte || ' ' || quote(kelo_stock) FROM Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor_Plana "
                       "WHERE IdArticulo = 'Zap' AND Deposito = '   A'"),
              "2 1.0");

    const QString lectura = "SELECT IDARTICULO, DESCRIPCION, IdUnidad, DescRubro, COSTO, DEPOSITO, kelo_stock, kelo_parte FROM "
                            "Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor_Plana" + fijo;
    EXPECT_FALSE(plan(db, lectura).contains("CO-ROUTINE")) << plan(db, lectura).toStdString();
    EXPECT_TRUE(plan(db, "SELECT IDARTICULO, DEPOSITO, STOCK FROM Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor" + fijo)
                    .contains("CO-ROUTINE"));
}

// The size/colour stock view reaches the movements of a code through the codes
// the movements hold, and its article once per code. Movements whose codes
// differ from their article's in case and trailing blanks, of a code no article
// has, of an article without a base unit, of an article deleted after them, of
// a code changed to another article's afterwards, cancelled ones, several of
// one moment and some on the from-date: the card's
// statements give the same rows, in the same order, as through version 4's
// view, which looks the article up for every movement; the card and the
// grouping before a date seek the article before the movements.
TEST(StockCardIndexes, TheSizeColourViewLooksTheArticleUpOncePerCodeWithTheSameRows)
{
    testsupport::ScratchDir dir;
    const QString archivo = tiendaChica(dir);
    QStringList articulos = {"MAYUS", "HUERFANO", "SINUNIDAD", "BORRADO", "MOVIDO", "OTRO"};
    {
        Db db(archivo);
        db.exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('MAYUS', 'MAYUSCULAS', 'KG'), "
                "('SINUNIDAD', 'SIN UNIDAD', NULL), ('BORRADO', 'BORRADO', 'LT'), ('MOVIDO', 'MOVIDO', 'UN')");
        const char* movimientos[] = {
            "'mayus', '   1', '2025-03-31 23:59:59', 2, 0",  "'MAYUS  ', '   2', '2025-04-01 00:00:00', 3, 0",
            "'Mayus', '   1', '2025-04-01 00:00:00', -1, 0", "'MAYUS', '   1', '2025-04-01 00:00:00', 4, 1",
            "'MAYUS', '   1', '2025-04-02 10:00:00', 5, 0",  "'HUERFANO', '   1', '2025-03-01 10:00:00', 7, 0",
            "'huerfano ', '   2', '2025-04-01 00:00:00', -2, 1", "'SINUNIDAD', '   1', '2025-03-01 10:00:00', 1.5, 0",
            "'SINUNIDAD', '   1', '2025-05-01 10:00:00', -0.5, 0", "'BORRADO', '   1', '2025-03-01 10:00:00', 6, 0",
            "'BORRADO', '   1', '2025-04-15 10:00:00', -6, 0", "'OTRO', '   3', '2025-03-01 10:00:00', 8, 0",
            "'OTRO', '   3', '2025-04-20 10:00:00', 9, 0",
        };
        for (const char* m : movimientos)
            db.exec("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, CANTIDAD, ANULADO, CANTIDADUD, TC, IDCOMPROBANTE) "
                    "SELECT *, 0, 'AJ', '000100000001X' FROM (SELECT " + QString::fromLatin1(m) + ")");
        db.exec("UPDATE MV_STOCK SET CANTIDADUD = CANTIDAD * 2 WHERE IDCOMPROBANTE = '000100000001X' AND TC = 'AJ' "
                "AND FECHA IN ('2025-03-31 23:59:59', '2025-04-01 00:00:00', '2025-04-02 10:00:00', '2025-03-01 10:00:00', "
                "'2025-05-01 10:00:00', '2025-04-15 10:00:00', '2025-04-20 10:00:00')");
        db.exec("DELETE FROM V_MA_ARTICULOS WHERE IdArticulo = 'BORRADO'");
        db.exec("UPDATE MV_STOCK SET IDARTICULO = 'Movido ' WHERE IDARTICULO = 'OTRO'");
        EXPECT_EQ(db.value("SELECT count(*) FROM VT_V_MV_STOCK_CodigoPadre_TalleColor WHERE IDARTICULO = 'MOVIDO'"), "2");
        EXPECT_EQ(db.value("SELECT count(*) FROM VT_V_MV_STOCK_CodigoPadre_TalleColor WHERE IDARTICULO = 'huerfano'"), "2");

        // A busy article of the shop and a parent of size/colour children.
        articulos << db.value("SELECT IDARTICULO FROM MV_STOCK GROUP BY IDARTICULO ORDER BY count(*) DESC, IDARTICULO LIMIT 1")
                  << db.value("SELECT idarticulo_padre FROM Stk_Ma_Articulos_Padre_Hijo ORDER BY idarticulo_padre LIMIT 1");
        const QString a = articulos[6];
        for (const QString& sql :
             {"SELECT * FROM VT_V_MV_STOCK_CodigoPadre_TalleColor WHERE IDARTICULO = '" + a
                  + "' AND (Anulado = 0 OR Anulado IS NULL) AND FECHA >= '2025-04-01' ORDER BY FECHA",
              "SELECT IDDEPOSITO, SUM(CANTIDADUD) FROM VT_V_MV_STOCK_CodigoPadre_TalleColor WHERE IDARTICULO = '" + a
                  + "' AND (Anulado = 0 OR Anulado IS NULL) AND FECHA < '2025-04-01' GROUP BY IDDEPOSITO"}) {
            const QString p = plan(db, sql);
            const qsizetype articulo = p.indexOf(QLatin1String("SEARCH a USING INDEX sqlite_autoindex_V_MA_ARTICULOS_1"));
            const qsizetype movimientos = p.indexOf(QLatin1String("SEARCH m USING COVERING INDEX IX_MV_STOCK_FICHA"));
            EXPECT_TRUE(articulo >= 0 && movimientos > articulo) << p.toStdString();
            EXPECT_EQ(p.count(QLatin1String("TEMP B-TREE FOR ORDER BY")), sql.contains(QLatin1String("ORDER BY")) ? 1 : 0)
                << p.toStdString();
        }
    }

    const QStringList con = rowsOfTheCards(archivo, articulos);
    {
        Db db(archivo);
        comoVersion4(db);
    }
    const QStringList sin = rowsOfTheCards(archivo, articulos);
    EXPECT_GT(con.size(), 500);
    ASSERT_EQ(con.size(), sin.size());
    for (int i = 0; i < con.size(); ++i)
        ASSERT_EQ(con[i], sin[i]) << "row " << i << "\n" << con[i].toStdString() << "\n" << sin[i].toStdString();
}

// The balances of all articles in a typed warehouse (mode 6 over both stock
// views, the lots of modes 7 and 8), ordered by the code as the stock rows
// write it: they read the warehouse's stock rows in that order, without
// sorting the list, and give the same rows in the same order as without the
// index, among them codes written in other cases and with trailing blanks, a
// parent with its own stock beside its children's sum, and an article with
// stock in another warehouse only.
TEST(StockCardIndexes, TheBalancesOfAWarehouseReadItsStockRowsInCodeOrder)
{
    testsupport::ScratchDir dir;
    const QString archivo = tiendaChica(dir);
    const QString equivalencia = "select * from (SELECT  a.*, b.COEFICIENTE , b.IDUNIDAD_EQUIV    FROM %1 a left outer "
                                 "join  S_TA_EQUIV  b on a.IDARTICULO = b.IDARTICULO and a.IDUNIDAD = b.IDUNIDAD_EQUIV    "
                                 "and B.idunidad = 'BL') as x  WHERE ((suspendido=0 or suspendido is null) and "
                                 "(no_controla_stock=0 or no_controla_stock is null))  and Deposito = '   1' ORDER BY IDARTICULO";
    const QStringList sentencias = {
        equivalencia.arg("STK_MA_ARTICULOS"),
        equivalencia.arg("Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor"),
        "SELECT * FROM STK_MA_ARTICULOS WHERE  perecedero = 1 and ((suspendido=0 or suspendido is null) and "
        "(no_controla_stock=0 or no_controla_stock is null))  and Deposito = '   1' ORDER BY IDARTICULO",
    };
    auto filas = [&] { return filasDeSentencias(archivo, sentencias); };
    {
        Db db(archivo);
        db.exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, perecedero) VALUES ('ZAP', 'ZAPATO', 'PR', 1), "
                "('ZAP|M|40|1', 'ZAPATO 40', 'PR', 0), ('mixto', 'MIXTO', 'UN', 1), ('OTRODEP', 'OTRO', 'UN', 0)");
        ajustes(db, {"'ZAP', '   1', 3", "'Zap|M|40|1', '   1', 2", "'MIXTO  ', '   1', 4", "'OTRODEP', '   2', 5"});
        const QString p = plan(db, sentencias[0]);
        EXPECT_TRUE(p.contains("IX_STK_STOCK_DEPOSITO")) << p.toStdString();
        EXPECT_FALSE(p.contains("TEMP B-TREE")) << p.toStdString();
    }
    const QStringList con = filas();
    {
        Db db(archivo);
        db.exec("DROP INDEX IX_STK_STOCK_DEPOSITO");
    }
    const QStringList sin = filas();
    EXPECT_GT(con.size(), 100);
    EXPECT_TRUE(con.contains(QRegularExpression("ZAP\\|.*")));
    ASSERT_EQ(con.size(), sin.size());
    for (int i = 0; i < con.size(); ++i)
        ASSERT_EQ(con[i], sin[i]) << "row " << i << "\n" << con[i].toStdString() << "\n" << sin[i].toStdString();
}

// The schema scripts on an empty database: every kind applies, the version is
// recorded, text columns reject values longer than the column and compare
// without regard to case or trailing blanks, and the stock views agree with
// the movements through inserts, cancellations, moves and deletions.
#include <gtest/gtest.h>

#include <QStringList>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "platform/vb/VbError.h"
#include "support/TestSupport.h"
#include "db/TestDb.h"


using dbschema::Kind;

namespace {

// Rows (article, warehouse) where the stock view and the movements disagree,
// in either direction.
const char* kDisagreements =
    "SELECT (SELECT count(*) FROM (SELECT IDARTICULO, IDDEPOSITO, SUM(CANTIDADUD) AS s FROM V_MV_STOCK"
    "        WHERE (Anulado = 0 OR Anulado IS NULL) GROUP BY IDARTICULO, IDDEPOSITO) m"
    "        LEFT JOIN STK_MA_ARTICULOS k ON k.IdArticulo = m.IDARTICULO AND k.Deposito = m.IDDEPOSITO"
    "        WHERE k.IdArticulo IS NULL OR abs(k.Stock - m.s) > 0.000001)"
    "     + (SELECT count(*) FROM STK_MA_ARTICULOS k WHERE abs(k.Stock - COALESCE((SELECT SUM(CANTIDADUD) FROM V_MV_STOCK m"
    "        WHERE m.IDARTICULO = k.IdArticulo AND m.IDDEPOSITO = k.Deposito AND m.ANULADO = 0), 0)) > 0.000001)";

} // namespace

// Each kind is built in a file of its own and read back through a second handle, so a failure in
// one cannot spill into the next; the trace line names the kind that failed.
TEST(DbSchema, EveryKindAppliesToAnEmptyDatabaseAndRecordsItsVersion)
{
    testsupport::ScratchDir dir;
    struct Case {
        Kind kind;
        // The name serves three ends: the trace text, the file name, and the text expected in
        // SCHEMA_VERSION.KIND. Renaming an entry for readability therefore breaks the KIND check.
        QString name;
        QStringList tables;   // a sample of what the kind must hold
        QStringList views;
    };
    const QList<Case> cases = {
        {Kind::Main, "main",
         {"TA_CONFIGURACION", "TA_USUARIOS", "TA_TAREAS", "TA_MENU", "CONTROL_ACCESO", "V_MV_CPTEACCIONES", "AUX_ERR", "V_TA_CAJAS",
          "V_TA_UNIDADNEGOCIO", "TA_COTIZACION", "V_MA_ARTICULOS", "V_MV_CPTE", "V_MV_CPTEINSUMOS", "C_MV_CPTE", "MV_STOCK",
          "V_MV_RESERVAS", "S_TA_EQUIV", "MA_CUENTAS", "MA_CUENTASADIC", "V_TA_DEPOSITO", "V_TA_RUBROS", "V_TA_MOTIVOSTOCK",
          "V_TA_MOTIVOVTA", "SCHEMA_VERSION"},
         {"V_MV_STOCK", "VT_V_MV_STOCK_CODIGOPADRE_TALLECOLOR", "STK_MA_ARTICULOS", "STK_MA_ARTICULOS_PADRE_AGRUPASEXOTALLECOLOR",
          "STK_MA_ARTICULOS_PADRE_HIJO", "VT_V_MV_INSUMOS_SALDOSRM", "VT_V_MV_INSUMOS_REPARTOPENDIENTE", "STK_RESERVAS",
          "SS_MA_CUENTAS", "SS_V_TA_DEPOSITO", "SS_V_TA_FAMILIAS", "SS_V_TA_CAJAS"}},
        {Kind::Statistics, "statistics", {"TA_CONFIGURACION", "SCHEMA_VERSION"}, {}},
        {Kind::Group, "group", {"TA_USUARIOS", "MV_STOCK", "V_MV_RESERVAS", "V_MA_ARTICULOS", "V_TA_DEPOSITO"},
         {"V_MV_STOCK", "STK_RESERVAS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.file(c.name + ".db");
        dbschema::createDatabase(path, c.kind);
        Db db(path, false);
        // QStringList::contains minds case, so a sample must be spelled just as names() returns
        // it. The SQL in the tests below may mix case freely, because SQLite ignores case in table
        // and view names.
        const QStringList tables = db.names("table");
        for (const QString& t : c.tables)
            EXPECT_TRUE(tables.contains(t)) << t.toStdString();
        // The full list is kept, not just the sample, because it is walked again below. SQLite
        // resolves a view's body only when the view is used, so one that names a missing table or
        // column is created without complaint and fails only when selected from.
        const QStringList views = db.names("view");
        for (const QString& v : c.views)
            EXPECT_TRUE(views.contains(v)) << v.toStdString();
        // The statistics kind expects no views, so this absence is what shows that the kind
        // selects its own script and does not simply get the main one.
        if (c.kind == Kind::Statistics) {
            EXPECT_FALSE(tables.contains("MV_STOCK"));
        }
        EXPECT_EQ(dbschema::schemaVersion(db.get(), c.kind), dbschema::kSchemaVersion);
        EXPECT_EQ(db.value("SELECT KIND FROM SCHEMA_VERSION"), c.name);
        // Every view compiles against its tables.
        for (const QString& v : views)
            EXPECT_FALSE(db.value("SELECT count(*) FROM " + v).startsWith("<error")) << v.toStdString();
    }
}

TEST(DbSchema, CreateRefusesAnExistingFileAndMigrateLeavesACurrentDatabaseAlone)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("DEMO.db");
    // The first call must succeed for the second to mean anything: the refusal is about the file
    // being there already, since path and kind are the same.
    dbschema::createDatabase(path, Kind::Main);
    EXPECT_THROW(dbschema::createDatabase(path, Kind::Main), vb::VbError);

    Db db(path, false);
    // A marker row: if migrate rebuilt the tables of a current database, the row would be gone
    // when it is read back.
    db.exec("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('NOMBRE', 'X')");
    // migrate returns the version it found, not the one it reached. Here the two are equal; an
    // empty file gives 0, and the step tests below get 2 and 3 while schemaVersion afterwards
    // reads kSchemaVersion.
    EXPECT_EQ(dbschema::migrate(db.get(), Kind::Main), dbschema::kSchemaVersion);
    EXPECT_EQ(db.value("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'NOMBRE'"), "X");

    // A database written by a newer build is refused, not downgraded.
    db.exec(QStringLiteral("UPDATE SCHEMA_VERSION SET VERSION = %1").arg(dbschema::kSchemaVersion + 1));
    EXPECT_THROW(dbschema::migrate(db.get(), Kind::Main), vb::VbError);
}

// Neither file has a SCHEMA_VERSION table, so migrate must tell them apart by what else they hold:
// nothing at all means build, somebody else's table means refuse.
TEST(DbSchema, MigrateBuildsAnEmptyDatabaseAndRefusesAForeignOne)
{
    testsupport::ScratchDir dir;
    {
        Db db(dir.file("empty.db"), true);
        EXPECT_EQ(dbschema::migrate(db.get(), Kind::Statistics), 0);
        EXPECT_EQ(dbschema::schemaVersion(db.get(), Kind::Statistics), dbschema::kSchemaVersion);
        // A "0" says two things: the table exists, since a failed query would not give a count,
        // and the script put no rows in it.
        EXPECT_EQ(db.value("SELECT count(*) FROM TA_CONFIGURACION"), "0");
    }
    {
        Db db(dir.file("foreign.db"), true);
        db.exec("CREATE TABLE OTRA (X INT)");
        EXPECT_THROW(dbschema::migrate(db.get(), Kind::Main), vb::VbError);
        // The refusal must come before anything is created. The question goes to sqlite_master
        // because it can be answered whether or not MV_STOCK exists.
        EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'MV_STOCK'"), "0");
    }
}

// Applying a schema is all or nothing. SQLite can roll back CREATE TABLE like any other write, so
// a script that stops halfway must leave neither its tables nor a version record that would make
// the file look complete.
TEST(DbSchema, AFailingScriptLeavesTheDatabaseEmpty)
{
    testsupport::ScratchDir dir;
    Db db(dir.file("x.db"), true);
    db.exec("CREATE TABLE TA_USUARIOS (X INT)");   // the script's CREATE TABLE then fails
    EXPECT_THROW(dbschema::applySchema(db.get(), Kind::Main), vb::VbError);
    // TA_USUARIOS is left out of the list because the test made it beforehand and it rightly
    // stays. The two names asked for can only come from the script.
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name IN ('TA_CONFIGURACION', 'SCHEMA_VERSION')"), "0");
}

TEST(DbSchema, TextColumnsRejectLongValuesAndCompareWithoutCaseOrTrailingBlanks)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("DEMO.db");
    dbschema::createDatabase(path, Kind::Main);
    Db db(path, false);

    // Key widths: article 25, warehouse 4, voucher 13, voucher type 4.
    const QString a25 = QString(24, ' ') + "1";
    // 24 blanks and one digit make exactly 25 characters, so this insert also shows that the limit
    // itself is accepted.
    db.exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('" + a25 + "', 'A')");
    struct TooLong {
        const char* sql;
        const char* constraint;
    };
    // Each statement breaks one limit and keeps its other values within theirs, so the constraint
    // named in the error can only be the intended one. For example 'FACTU' has 5 characters
    // against 4, beside a voucher number of 13 that fits.
    const QList<TooLong> cases = {
        {"INSERT INTO V_MA_ARTICULOS (IdArticulo) VALUES ('12345678901234567890123456')", "len_IdArticulo"},
        {"INSERT INTO V_TA_DEPOSITO (IdDeposito) VALUES ('12345')", "len_IdDeposito"},
        {"INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE) VALUES ('FC', '00010000000001A')", "len_IDCOMPROBANTE"},
        {"INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE) VALUES ('FACTU', '000100000001A')", "len_TC"},
        {"INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE) VALUES ('1', '00001', '2025-01-01', 'FC', 'X')",
         "len_IDDEPOSITO"},
    };
    for (const TooLong& c : cases) {
        SCOPED_TRACE(c.sql);
        // A plain EXPECT_THROW would accept any failure, such as a misspelt column. Catching the
        // error by hand lets its text be examined.
        try {
            db.exec(c.sql);
            // Reached only when the insert went through. ADD_FAILURE does not stop the test, so
            // the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const vb::VbError& e) {
            // SQLite puts the name of a failed CHECK in its message. The comparison minds case, so
            // len_IdDeposito and len_IDDEPOSITO, from two different tables, are not
            // interchangeable.
            EXPECT_TRUE(e.description().contains(c.constraint)) << e.description().toStdString();
        }
    }
    db.exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE) VALUES ('FCE', '000100000001A')");   // exactly 13 fits

    db.exec("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA) VALUES ('Ana', 'KELO')");
    EXPECT_EQ(db.value("SELECT count(*) FROM TA_USUARIOS WHERE NOMBRE = 'ANA  ' AND SISTEMA = 'kelo'"), "1");
    // The uniqueness of the key must follow the same comparison as the search above: 'ANA ' with
    // 'Kelo' collides with the stored 'Ana' with 'KELO'. Otherwise two rows would answer to one
    // user name.
    EXPECT_THROW(db.exec("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA) VALUES ('ANA ', 'Kelo')"), vb::VbError);   // same key
    // Codes keep their stored width and are found by their stored form.
    EXPECT_EQ(db.value("SELECT Descripcion FROM V_MA_ARTICULOS WHERE IdArticulo = '" + a25 + "'"), "A");
    // Only trailing blanks are ignored. The 24 leading ones are part of the code, so a caller has
    // to pad '1' before looking it up.
    EXPECT_EQ(db.value("SELECT count(*) FROM V_MA_ARTICULOS WHERE IdArticulo = '1'"), "0");
}

// The amounts are chosen so that no two movements share a CANTIDADUD. The updates and deletions
// below pick their row by that value alone, so a repeated quantity would change more than one
// movement.
TEST(DbSchema, StockViewsFollowTheMovementsThroughEveryChange)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("DEMO.db");
    dbschema::createDatabase(path, Kind::Main);
    Db db(path, false);
    const QString a = QString(24, ' ') + "7";
    // The part before the first bar is the parent's code without padding, while the parent itself
    // is stored as 24 blanks and "7". The views have to bridge the two forms to join children to
    // parent.
    const QString child1 = "7|M|3|1";
    const QString child2 = "7|M|4|1";
    db.exec("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('  11', 'INDUMENTARIA')");
    for (const QString& code : {a, child1, child2})
        db.exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, idRubro) VALUES ('" + code + "', 'REMERA', 'UN', '  11')");
    // Writes one movement with the same quantity in CANTIDAD and CANTIDADUD; date and voucher are
    // fixed because only article, warehouse and amounts matter here. The last argument fills
    // CANT_BL and is zero unless given.
    const auto move = [&](const QString& art, const QString& wh, double qty, double bl = 0) {
        db.exec(QStringLiteral("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, CANT_BL)"
                               " VALUES ('%1', '%2', '2025-03-01 10:00:00', 'FCC', '000100000001A', %3, %3, %4)")
                    .arg(art, wh)
                    .arg(qty)
                    .arg(bl));
    };
    move(a, "   1", 10, 1);
    move(a, "   1", -3);
    move(a, "   2", 5);
    move(child1, "   1", 4);
    move(child2, "   1", 6);
    move(child2, "   2", -1);
    // The query adds the mismatches of both directions, so a movement total with no stock row
    // counts as much as a stock row with no movements behind it. It is repeated after each round
    // of changes.
    EXPECT_EQ(db.value(kDisagreements), "0");
    // Warehouse 1 received 10 and gave 3, leaving 7; the 5 of warehouse 2 must not be mixed in.
    EXPECT_EQ(db.value("SELECT Stock FROM STK_MA_ARTICULOS WHERE IdArticulo = '" + a + "' AND Deposito = '   1'"), "7");
    EXPECT_EQ(db.value("SELECT descRubro FROM STK_MA_ARTICULOS WHERE IdArticulo = '" + a + "' AND Deposito = '   1'"), "INDUMENTARIA");

    // Cancelling, moving to another warehouse and deleting movements.
    db.exec("UPDATE MV_STOCK SET ANULADO = 1 WHERE CANTIDADUD = -3");
    // A change of warehouse has to touch two stock rows: 5 leaves warehouse 2 and enters warehouse
    // 3.
    db.exec("UPDATE MV_STOCK SET IDDEPOSITO = '   3' WHERE CANTIDADUD = 5");
    db.exec("DELETE FROM MV_STOCK WHERE CANTIDADUD = -1");
    // Replaces a quantity in place, so the stock must move by the difference of 2 and not by the
    // whole 12. With the -3 cancelled, warehouse 1 goes from 10 to 12.
    db.exec("UPDATE MV_STOCK SET CANTIDADUD = 12, CANT_BL = 2 WHERE CANTIDADUD = 10");
    EXPECT_EQ(db.value(kDisagreements), "0");
    EXPECT_EQ(db.value("SELECT Stock FROM STK_MA_ARTICULOS WHERE IdArticulo = '" + a + "' AND Deposito = '   1'"), "12");
    // A warehouse that is emptied keeps its row at zero. The second half of the disagreement query
    // allows for this by taking a missing sum of movements as 0.
    EXPECT_EQ(db.value("SELECT Stock FROM STK_MA_ARTICULOS WHERE IdArticulo = '" + a + "' AND Deposito = '   2'"), "0");
    EXPECT_EQ(db.value("SELECT Stock FROM STK_MA_ARTICULOS WHERE IdArticulo = '" + a + "' AND Deposito = '   3'"), "5");
    // The left side adds all the warehouses and the right reads only the first. They agree because
    // the one movement of this article with a CANT_BL, now 2, is in warehouse 1.
    EXPECT_EQ(db.value("SELECT sum(Cant_BL) FROM v_MV_stock WHERE idarticulo = '" + a + "' AND (anulado = 0 OR anulado IS NULL)"),
              db.value("SELECT CANT_BL FROM STK_STOCK WHERE IDARTICULO = '" + a + "' AND IDDEPOSITO = '   1'"));
    // Lifting the cancellation must count the -3 again: 12 becomes 9.
    db.exec("UPDATE MV_STOCK SET ANULADO = 0 WHERE CANTIDADUD = -3");
    EXPECT_EQ(db.value(kDisagreements), "0");
    EXPECT_EQ(db.value("SELECT Stock FROM STK_MA_ARTICULOS WHERE IdArticulo = '" + a + "' AND Deposito = '   1'"), "9");

    // Size/colour children under their parent (stored form of the parent code).
    EXPECT_EQ(db.value("SELECT count(*) FROM VT_V_MV_STOCK_CodigoPadre_TalleColor WHERE IDARTICULO = '" + a + "'"), "5");
    // In this view IDARTICULO is the parent and IdArticuloHijo the code that really moved; for the
    // parent's own movements the two are equal, hence the <> filter. The inner ORDER BY gives the
    // names a steady order for the joined text.
    EXPECT_EQ(db.value("SELECT group_concat(h) FROM (SELECT DISTINCT IdArticuloHijo AS h FROM VT_V_MV_STOCK_CodigoPadre_TalleColor"
                       " WHERE IDARTICULO = '" + a + "' AND IdArticuloHijo <> IDARTICULO ORDER BY h)"),
              child1 + "," + child2);
    // The parent's own stock and the children's sum are separate rows with the same description,
    // and the descending order brings the larger to the front. Should the parent's stock be raised
    // above 10 in this test, the query would read the wrong row.
    EXPECT_EQ(db.value("SELECT Stock FROM Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor WHERE IdArticulo = '" + a
                       + "' AND Deposito = '   1' AND Descripcion = 'REMERA' ORDER BY Stock DESC"),
              "10");   // the children 4 + 6 (the parent's own row has 9)
    // Child 7|M|4|1 lost its only movement in warehouse 2, so its stock there is zero and the
    // filter drops it. What remains is 4 and 6, both in warehouse 1.
    EXPECT_EQ(db.value("SELECT count(*) FROM Stk_Ma_Articulos_Padre_Hijo WHERE idarticulo_padre = '" + a + "' AND Stock <> 0"), "2");
    // The insert in move() names no unit, so 'UN' has to come from the article.
    EXPECT_EQ(db.value("SELECT IdUnidadBase FROM V_MV_STOCK WHERE IDARTICULO = '" + child1 + "'"), "UN");
}

// The size/colour stock view in date order: a parent's own movements and its
// children's (codes compared without regard to case) interleave by date, ties
// keeping the parent's rows first, and SQLite reads both halves in index order
// rather than sorting them. A version 2 database gets the view and its index.
TEST(DbSchema, SizeColourViewInDateOrderAndTheStepToVersion3)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("DEMO.db");
    dbschema::createDatabase(path, Kind::Main);
    Db db(path, false);
    // One child is spelled in lower case under an upper-case parent, so that matching by exact
    // bytes would lose its movements.
    for (const QString& code : {QStringLiteral("ABC"), QStringLiteral("abc|M|3|1"), QStringLiteral("ABC|L|4|1")})
        db.exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('" + code + "', 'BUZO', 'UN')");
    // Inserted out of date order on purpose, with three movements at the same moment on 2 March.
    // Reading them in insertion order would give a different text from the one expected below.
    const struct {
        const char* articulo;
        const char* fecha;
    } movimientos[] = {
        {"ABC|L|4|1", "2025-03-02 09:00:00"}, {"ABC", "2025-03-02 09:00:00"}, {"abc|M|3|1", "2025-03-01 10:00:00"},
        {"ABC", "2025-03-03 08:00:00"},       {"abc|M|3|1", "2025-03-02 09:00:00"},
    };
    for (const auto& m : movimientos)
        db.exec(QStringLiteral("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, "
                               "CANTIDADUD) VALUES ('%1', '   1', '%2', 'FCC', '000100000001A', 1, 1)")
                    .arg(QString::fromLatin1(m.articulo), QString::fromLatin1(m.fecha)));
    // As the movement card reads it.
    const QString query = "SELECT * FROM VT_V_MV_STOCK_CodigoPadre_TalleColor "
                          "WHERE IDARTICULO = 'abc ' AND (Anulado = 0 OR Anulado IS NULL) ORDER BY FECHA";
    // Runs a statement and joins column a, and column b unless it is negative, ending each row
    // with a semicolon. Columns go by zero-based position, so a column added early in the view
    // shifts what the callers below read.
    auto rows = [&](const QString& sql, int a, int b) {
        QString out;
        sqlite3_stmt* st = nullptr;
        // The SQLite message is returned as if it were the result, so a statement that does not
        // compile shows its reason in the failed comparison.
        if (sqlite3_prepare_v2(db.get(), sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(db.get()));
        while (sqlite3_step(st) == SQLITE_ROW)
            out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, a)))
                   + (b >= 0 ? ' ' + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, b))) : QString())
                   + ';';
        // A statement left unfinalised would keep sqlite3_close from closing the connection.
        sqlite3_finalize(st);
        return out;
    };
    // Position 24 holds the code that moved and position 3 the date. At the tied moment the parent
    // ABC comes first, then abc|M|3|1 and ABC|L|4|1, although the L movement was the first one
    // inserted.
    EXPECT_EQ(rows(query, 24, 3),
              "abc|M|3|1 2025-03-01 10:00:00;ABC 2025-03-02 09:00:00;abc|M|3|1 2025-03-02 09:00:00;"
              "ABC|L|4|1 2025-03-02 09:00:00;ABC 2025-03-03 08:00:00;");
    // The fourth column of EXPLAIN QUERY PLAN, position 3, is the readable description of each
    // step.
    const QString plan = rows("EXPLAIN QUERY PLAN " + query, 3, -1);
    // SQLite reports a merge when both halves of the UNION ALL are read already in order. The
    // wording is SQLite's own, so this check can fail after a library upgrade with the results
    // still right.
    EXPECT_TRUE(plan.contains("MERGE (UNION ALL)")) << plan.toStdString();
    EXPECT_TRUE(plan.contains("IX_V_MA_ARTICULOS_PADRE_TEXTO")) << plan.toStdString();

    // Stands in for a version 2 file by taking away the index and setting the number back. The
    // view is not dropped, so the step must also cope with finding it there.
    db.exec("DROP INDEX IX_V_MA_ARTICULOS_PADRE_TEXTO");
    db.exec("UPDATE SCHEMA_VERSION SET VERSION = 2");
    EXPECT_EQ(dbschema::migrate(db.get(), Kind::Main), 2);
    EXPECT_EQ(dbschema::schemaVersion(db.get(), Kind::Main), dbschema::kSchemaVersion);
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'IX_V_MA_ARTICULOS_PADRE_TEXTO'"), "1");
    // Every row ends in one semicolon, so five of them mean that no movement was lost or doubled
    // by the step.
    EXPECT_EQ(rows(query, 24, 3).count(';'), 5);
}

// Version 4 brings the items of purchase vouchers; a database of version 3
// gets the table and keeps what it held.
TEST(DbSchema, TheStepToVersion4AddsThePurchaseItems)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("DEMO.db");
    dbschema::createDatabase(path, Kind::Main);
    Db db(path, false);
    // Written before the step so that the join further down can show the voucher survived it.
    db.exec("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, IMPORTE) VALUES ('FCC', '000300000001A', '20001', 121)");
    db.exec("DROP TABLE C_MV_CPTEINSUMOS");
    db.exec("UPDATE SCHEMA_VERSION SET VERSION = 3");
    EXPECT_EQ(dbschema::migrate(db.get(), Kind::Main), 3);
    EXPECT_EQ(dbschema::schemaVersion(db.get(), Kind::Main), dbschema::kSchemaVersion);
    db.exec("INSERT INTO C_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, CUENTA, ITEM, IDARTICULO, CANTIDAD, IMPORTE, TOTAL) "
            "VALUES ('FCC', '000300000001A', '20001', 1, 'A', 2, 50, 100)");
    EXPECT_EQ(db.value("SELECT c.IMPORTE || '|' || i.TOTAL FROM C_MV_CPTE c JOIN C_MV_CPTEINSUMOS i ON i.TC = c.TC "
                       "AND i.IDCOMPROBANTE = c.IDCOMPROBANTE AND i.CUENTA = c.CUENTA"),
              "121|100");
    // Applied again, the step changes nothing.
    db.exec("UPDATE SCHEMA_VERSION SET VERSION = 3");
    // The table and its row are there this time although the number says 3, so the step must
    // neither fail on the existing table nor recreate it and lose the row.
    EXPECT_EQ(dbschema::migrate(db.get(), Kind::Main), 3);
    EXPECT_EQ(db.value("SELECT count(*) FROM C_MV_CPTEINSUMOS"), "1");
}

// Balances of the documents receipts and payments settle: sales from
// V_MV_CPTE, purchases from C_MV_CPTE by supplier; a database of version 3
// gets the view and the kind of authorisation of electronic vouchers.
TEST(DbSchema, BalancesOfSalesAndPurchasesAndTheStepToVersion4)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("DEMO.db");
    dbschema::createDatabase(path, Kind::Main);
    Db db(path, false);
    db.exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IMPORTE) VALUES ('FC', '000100000001A', 1000)");
    // Two suppliers share the same type and number on purpose. Purchases are told apart by CUENTA
    // as well; without it the 1500 paid to P001 could be set against the 9000 of P002.
    db.exec("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, IMPORTE) VALUES ('FCC', '000700000055A', 'P001', 2000), "
            "('FCC', '000700000055A', 'P002', 9000)");
    // The settled document is named in pieces: '0001', '00000001' and 'A' together make the
    // voucher number 000100000001A. The sale gets two receipts, so both must be added before
    // subtracting.
    db.exec("INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, CUENTA, IMPORTE, TCO_ORIGEN, SUCURSAL_ORIGEN, NUMERO_ORIGEN, "
            "LETRA_ORIGEN) VALUES ('CB', '000300000001X', 'C001', 400, 'FC', '0001', '00000001', 'A'), "
            "('CB', '000300000002X', 'C001', 100, 'FC', '0001', '00000001', 'A'), "
            "('PG', '000300000001X', 'P001', 1500, 'FCC', '0007', '00000055', 'A')");
    const QString saldos = "SELECT group_concat(TCO_ORIGEN || ' ' || CUENTA || ' ' || SALDO, ';') FROM "
                           "(SELECT * FROM VE_SALDOAPLICACION ORDER BY TCO_ORIGEN)";
    // The sale leaves 1000 - 400 - 100 = 500 and the purchase 2000 - 1500 = 500. P002 has nothing
    // applied to it and gives no row. The sale was inserted without an account, so C001 comes from
    // the applications.
    EXPECT_EQ(db.value(saldos), "FC C001 500;FCC P001 500");

    // Takes away what the step must bring, the view and the column, and leaves vouchers and
    // applications in place. The same balances afterwards show that the view was rebuilt over the
    // old rows.
    db.exec("DROP VIEW VE_SALDOAPLICACION");
    db.exec("ALTER TABLE V_MV_CPTE_ELECTRONICOS DROP COLUMN EMISIONTIPO");
    db.exec("UPDATE SCHEMA_VERSION SET VERSION = 3");
    EXPECT_EQ(dbschema::migrate(db.get(), Kind::Main), 3);
    EXPECT_EQ(dbschema::schemaVersion(db.get(), Kind::Main), dbschema::kSchemaVersion);
    EXPECT_EQ(db.value(saldos), "FC C001 500;FCC P001 500");
    // The column added by the step must take 'CAEA' and, like the text columns of a fresh
    // database, refuse a value one letter longer.
    db.exec("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE, EMISIONTIPO) VALUES ('FC', '000100000001A', '1', 'CAEA')");
    EXPECT_THROW(db.exec("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, EMISIONTIPO) VALUES ('FC', 'X', 'CAEAX')"),
                 vb::VbError);
}

TEST(DbSchema, OpenDocumentAndReservationViews)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("DEMO.db");
    dbschema::createDatabase(path, Kind::Main);
    Db db(path, false);
    const QString a = QString(24, ' ') + "5";
    // The order and the PR voucher share a number and differ only in type, so a join that left out
    // TC would mix their items. The second NP is cancelled, and only the FC is marked for
    // delivery.
    db.exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdDeposito, REPARTO, ANULADA) VALUES"
            " ('NP', '000100000001X', '   1', 0, 0), ('PR', '000100000001X', '   1', 0, 0),"
            " ('NP', '000100000002X', '   1', 0, 1), ('FC', '000100000001A', '   2', 1, 0)");
    db.exec("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IDARTICULO, CANTIDAD, CANTIDADPREPARADA, CANTIDADENTREGADA) VALUES"
            " ('NP', '000100000001X', '" + a + "', 10, 4, NULL), ('PR', '000100000001X', '" + a + "', 3, NULL, NULL),"
            " ('NP', '000100000002X', '" + a + "', 8, 0, NULL), ('FC', '000100000001A', '" + a + "', 6, NULL, 2)");
    // The order still owes 10 - 4 = 6. The PR item has no prepared quantity, and NULL must count
    // as zero to give 3 and not an empty balance. The cancelled NP and the FC do not appear.
    EXPECT_EQ(db.value("SELECT group_concat(TC || ':' || SALDO) FROM (SELECT * FROM VT_V_MV_INSUMOS_SALDOSRM ORDER BY TC)"), "NP:6,PR:3");
    // 6 sold less 2 delivered leaves 4. The item carries no warehouse, so '   2' has to be taken
    // from its voucher.
    EXPECT_EQ(db.value("SELECT PENDIENTE || '@' || IDDEPOSITO FROM VT_V_MV_Insumos_RepartoPendiente WHERE IDARTICULO = '" + a + "'"),
              "4@   2");

    db.exec("INSERT INTO V_MV_RESERVAS (IDARTICULO, IDDEPOSITO, CANTIDAD, ANULADA) VALUES"
            " ('" + a + "', '   9', 2, 0), ('" + a + "', '   9', 3.5, 0), ('" + a + "', '   9', 7, 1)");
    // 2 + 3.5 = 5.5; the cancelled 7 is left out.
    EXPECT_EQ(db.value("SELECT Cantidad FROM stk_reservas WHERE IDARTICULO = '" + a + "' AND IDDEPOSITO = '   9'"), "5.5");
}

// The stock kept per warehouse is exact to the quantity's four decimals, as a
// server's DECIMAL(18,4) is: runs of additions, changes and deletions leave no
// binary noise, nor does the view that adds the children up under their parent.
TEST(DbSchema, StockSumsKeepTheQuantitysScale)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("DEMO.db");
    dbschema::createDatabase(path, Kind::Main);
    Db db(path, false);
    const QString a = QString(24, ' ') + "7";
    for (const QString& code : {a, QStringLiteral("7|M|3|1"), QStringLiteral("7|M|4|1")})
        db.exec("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('" + code + "', 'REMERA', 'UN')");
    // The quantity travels as text so that the SQL receives the very digits written here, with no
    // conversion through a double on the way. It also fills CANT_BL, which must keep the same
    // precision.
    const auto move = [&](const QString& art, const char* qty) {
        db.exec(QStringLiteral("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, CANT_BL)"
                               " VALUES ('%1', '   1', '2025-03-01 10:00:00', 'FCC', '000100000001A', %2, %2, %2)")
                    .arg(art, QString::fromLatin1(qty)));
    };
    // 0.1 + 0.2 is 0.30000000000000004 in binary; 7.556 came out 7.5559999999.
    for (const char* q : {"0.1", "0.2", "2.333", "5.223", "-0.3"})
        move(a, q);
    move("7|M|3|1", "0.1");
    move("7|M|4|1", "0.2");
    // The comparison is made inside SQL because reading the number as text would round it and hide
    // the noise. The five movements add up to 7.556.
    EXPECT_EQ(db.value("SELECT STOCK = 7.556 AND CANT_BL = 7.556 FROM STK_STOCK WHERE IDARTICULO = '" + a + "'"), "1");
    // The parent's own row has this same code, so it is put aside by its stock of 7.556; what
    // remains is the children's row, 0.1 + 0.2.
    EXPECT_EQ(db.value("SELECT Stock = 0.3 FROM Stk_Ma_Articulos_Padre_AgrupaSexoTalleColor WHERE IdArticulo = '" + a
                       + "' AND idarticulo_padre IS NULL AND Stock <> 7.556"),
              "1");
    // The article condition matters, because a child also has a movement of 0.2, and one of 0.1
    // for the deletion that follows. The stock goes from 7.556 to 8.056, and then to 7.956.
    db.exec("UPDATE MV_STOCK SET CANTIDADUD = 0.7 WHERE CANTIDADUD = 0.2 AND IDARTICULO = '" + a + "'");
    db.exec("DELETE FROM MV_STOCK WHERE CANTIDADUD = 0.1 AND IDARTICULO = '" + a + "'");
    EXPECT_EQ(db.value("SELECT STOCK = 7.956 FROM STK_STOCK WHERE IDARTICULO = '" + a + "'"), "1");
    // Looks at every stock row, the children's included: a value that differs from itself rounded
    // to four decimals still carries noise.
    EXPECT_EQ(db.value("SELECT count(*) FROM STK_STOCK WHERE STOCK <> round(STOCK, 4) OR CANT_BL <> round(CANT_BL, 4)"), "0");
}

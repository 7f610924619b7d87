/*
 * Alters a test database directly through SQLite, on a connection of its own that each public
 * function opens and closes. Two functions change how AUX_MV_CPTE numbers its rows; the other two
 * multiply voucher data through copiaFilas, which builds its INSERT from the table's actual
 * columns. Except for the single DELETE, the changes are grouped in a transaction that takes the
 * write lock at the start.
 */
#include "TablaImpresion.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>
#include <memory>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"

namespace {

// Returns the first column of each row. If the statement does not compile, the test records a
// failure, st stays null and the list comes back empty.
QStringList textos(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    QStringList r;
    while (st && sqlite3_step(st) == SQLITE_ROW)
        r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return r;
}

} // namespace

// Rebuilds the table from its own definition, as SQLite cannot drop AUTOINCREMENT in place.
// Afterwards a new key is the highest present plus one: with rows 1 to 5 and row 5 deleted, the
// next is 5 again, not 6.
void AuxSinAutoincremento(const QString& base)
{
    sqlite3* db = dbschema::openDatabase(base, false);
    // Closes the connection on the early returns of the ASSERT lines too.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> cierre(db, sqlite3_close);
    QStringList tabla = textos(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'AUX_MV_CPTE'");
    // Read before the DROP, which takes the indexes along. Those SQLite makes for constraints have
    // no sql and come back with the table itself.
    const QStringList indices
        = textos(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'AUX_MV_CPTE' AND sql IS NOT NULL");
    ASSERT_EQ(tabla.size(), 1);
    ASSERT_TRUE(tabla[0].contains(QLatin1String(" AUTOINCREMENT"))) << tabla[0].toStdString();
    tabla[0].remove(QStringLiteral(" AUTOINCREMENT"));
    dbschema::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    dbschema::exec(db, QStringLiteral("CREATE TEMP TABLE AUX_COPIA AS SELECT * FROM AUX_MV_CPTE"));
    dbschema::exec(db, QStringLiteral("DROP TABLE AUX_MV_CPTE"));
    dbschema::exec(db, tabla[0]);
    for (const QString& i : indices)
        dbschema::exec(db, i);
    dbschema::exec(db, QStringLiteral("INSERT INTO AUX_MV_CPTE SELECT * FROM AUX_COPIA"));
    dbschema::exec(db, QStringLiteral("DROP TABLE AUX_COPIA"));
    dbschema::exec(db, QStringLiteral("COMMIT"));
}

// Without its sequence row the table forgets the highest key it ever gave: emptied after reaching
// 5, it starts again at 1.
void BorraSecuenciaAux(const QString& base)
{
    sqlite3* db = dbschema::openDatabase(base, false);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> cierre(db, sqlite3_close);
    dbschema::exec(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'AUX_MV_CPTE'"));
}

namespace {

// Copies the rows of a voucher in `tabla` (all its columns but the key),
// each value of the columns named in `cambios` (upper case) replaced by the
// SQL given, the rows read `desde` (the table as T, anything it is joined to).
void copiaFilas(sqlite3* db, const char* tabla, const QString& tc, const QString& id, const QHash<QString, QString>& cambios,
                const QString& desde = QString())
{
    // Leaving the key out lets the database number the copied rows itself.
    const QStringList columnas
        = textos(db, QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk = 0").arg(QLatin1String(tabla)).toUtf8());
    QStringList valores;
    // A column in cambios takes the given SQL, any other its own value, such as T.CANTIDAD.
    // Entries for columns the table lacks have no effect, so one set of changes serves several
    // tables.
    for (const QString& c : columnas)
        valores << cambios.value(c.toUpper(), QStringLiteral("T.") + c);
    dbschema::exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE T.TC = '%5' AND T.IDCOMPROBANTE = '%6'")
                           .arg(QLatin1String(tabla), columnas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")),
                                desde.isEmpty() ? QLatin1String(tabla) + QStringLiteral(" T") : desde, tc, id));
}

} // namespace

void CopiasDeComprobante(const QString& base, const QString& tc, const QString& id, const QStringList& copias)
{
    sqlite3* db = dbschema::openDatabase(base, false);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> cierre(db, sqlite3_close);
    dbschema::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    for (int n = 1; n <= copias.size(); ++n) {
        const QString& copia = copias[n - 1];
        const QHash<QString, QString> clave{{QStringLiteral("IDCOMPROBANTE"), QStringLiteral("'%1'").arg(copia)},
                                            {QStringLiteral("SUCURSAL"), QStringLiteral("'%1'").arg(copia.left(4))},
                                            {QStringLiteral("NUMERO"), QStringLiteral("'%1'").arg(copia.mid(4, 8))}};
        for (const char* tabla : {"V_MV_CPTE", "V_MV_CPTEINSUMOS", "V_MV_CPTE_Observ", "V_MV_CPTE_ELECTRONICOS"})
            copiaFilas(db, tabla, tc, id, clave);
        const QString donde = QStringLiteral(" WHERE TC = '%1' AND IDCOMPROBANTE = '%2'").arg(tc, copia);
        // Makes each copy recognisable by its amount: an original of 1210.5 gives 1211.5 for the
        // first copy and 1212.5 for the second.
        dbschema::exec(db, QStringLiteral("UPDATE V_MV_CPTE SET IMPORTE = IMPORTE + %1").arg(n) + donde);
        // Marks the item texts without changing their length: Tornillo becomes "C1 Torni" in the
        // first copy.
        dbschema::exec(db, QStringLiteral("UPDATE V_MV_CPTEINSUMOS SET DESCRIPCION = substr('C%1 ' || DESCRIPCION, 1, "
                                          "length(DESCRIPCION))")
                               .arg(n)
                               + donde);
    }
    dbschema::exec(db, QStringLiteral("COMMIT"));
}

// Numbering goes on from the items already there: with 2 items and lineas 5 it adds Linea 3, Linea
// 4 and Linea 5. lineas must exceed the present count, since the first number is produced before
// the limit is tested. A voucher without items gets none, having no first item to copy.
void AlargaComprobante(const QString& base, const QString& tc, const QString& id, int lineas)
{
    sqlite3* db = dbschema::openDatabase(base, false);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> cierre(db, sqlite3_close);
    dbschema::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    // Its first item again and again, as many times as it lacks.
    copiaFilas(db, "V_MV_CPTEINSUMOS", tc, id, {{QStringLiteral("DESCRIPCION"), QStringLiteral("'Linea ' || N.i")}},
               QStringLiteral("V_MV_CPTEINSUMOS T JOIN (WITH RECURSIVE n(i) AS (SELECT (SELECT COUNT(*) FROM "
                              "V_MV_CPTEINSUMOS WHERE TC = '%1' AND IDCOMPROBANTE = '%2') + 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %3) SELECT i FROM n) N ON T.ID = (SELECT MIN(ID) FROM V_MV_CPTEINSUMOS WHERE TC = "
                              "'%1' AND IDCOMPROBANTE = '%2')")
                   .arg(tc, id)
                   .arg(lineas));
    dbschema::exec(db, QStringLiteral("COMMIT"));
}

/*
 * Gives each test its own company database, a host form and a search box, and takes them down
 * afterwards. Queries made through columna open their own SQLite handle on the file, so they leave
 * the statement log of the box's connection alone. SetUp gives the box no connection string: a
 * test calls prepara or setGConnString before it searches.
 */
#include "BusquedaFixture.h"

#include <memory>

#include <QListWidget>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "startup/config/ModGlobal.h"
#include "support/db/BaseEmbebida.h"

void BusquedaTest::SetUp()
{
    datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", dir_.path());
    ReiniciaGlobal();
    dbschema::createDatabase(dir_.file(QStringLiteral("KELO.db")), dbschema::Kind::Main);
    // Numeric codes are padded with blanks to four characters, so expected lines must carry them
    // too: rubro 1 is "   1". The doubled quote stores O'HIGGINS.
    ejecuta({
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   1', 'ACEITES')",
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   2', 'ACEITES FINOS')",
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('  10', 'FILTROS DE ACEITE')",
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   9', 'LUBRICANTES')",
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('ZZ', 'REPUESTOS O''HIGGINS')",
        "INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ANA', 1)",
        "INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('JUAN', 0)",
        "INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ANA', 'D010301')",
    });
    form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("FrmTarsel"));
    form->resize(800, 600);
    // The form owns both the field and the box as their Qt parent; the raw pointers only borrow
    // them.
    campo = new QLineEdit(form.get());
    campo->setObjectName(QStringLiteral("TxtCodigo"));
    campo->setGeometry(100, 80, 120, 19);
    box = new BusquedaCodigo(form.get());
    QObject::connect(box, &BusquedaCodigo::CodigoElegido, box, [this] { elegidos << box->codigo; });
    // A shown form, so that the box lays itself out on every change of size.
    form->show();
}

void BusquedaTest::TearDown()
{
    // Deletes the field and the box too, while the data folder variable is still set; neither
    // pointer may be used after this.
    form.reset();
    ReiniciaGlobal();
    datadir_.reset();
}

QString BusquedaTest::cadena(const QString& base)
{
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);Database =") + base
        + QStringLiteral(";UId=KELO;Pwd=KELO;Connect Timeout=5;");
}

void BusquedaTest::ejecuta(const QStringList& sql)
{
    testsupport::ejecutaSqlite(dir_.file(QStringLiteral("KELO.db")), sql);
}

QVariant BusquedaTest::valor(const QString& sql)
{
    const QStringList c = columna(sql);
    return c.isEmpty() ? QVariant() : QVariant(c.first());
}

QStringList BusquedaTest::columna(const QString& sql)
{
    sqlite3* db = dbschema::openDatabase(dir_.file(QStringLiteral("KELO.db")), false);
    sqlite3_stmt* st = nullptr;
    QStringList out;
    // A statement that fails to prepare marks the test failed but does not stop it: st stays null,
    // the loop is skipped and an empty list comes back.
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

bool BusquedaTest::prepara(const QString& tabla)
{
    box->setGConnString(cadena());
    QString tb = tabla;
    const bool r = box->BusquedaDisponible(tb);
    // Cleared last, so that statements run while configuring the box are not counted by the test.
    limpiaLog();
    return r;
}

QStringList BusquedaTest::lineas() const
{
    QStringList out;
    for (int i = 0; i < box->lstBusqueda()->count(); ++i)
        out << box->lstBusqueda()->item(i)->text();
    return out;
}

QString linea(const QString& descripcion, const QString& codigo)
{
    // The gap is fixed, not a column: "ACEITES" and "   1" give 7 + 50 + 4 = 61 characters.
    return descripcion + QString(50, QLatin1Char(' ')) + codigo;
}

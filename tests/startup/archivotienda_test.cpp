// A shop's file that is no shop (empty, without the tables every program
// reads at its start, or with tables of those names that lack the columns the
// start-up reads and writes there) is told once, by its name, and nobody
// signs in on it.
#include "InicioFixture.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include "data/DB_Dll.h"
#include "data/frmAcceso.h"
#include "db/sqlite/DbSchema.h"
#include "startup/ArchivoTienda.h"
#include "startup/VerificaConexion.h"
#include "support/db/BaseEmbebida.h"
#include "ui/Dll_Display.h"

namespace dbschema::detail {
std::string script_main();
}

using ArchivoTiendaTest = InicioTest;

namespace {

const QString kNoEsTienda = QStringLiteral("El archivo %1 no es una base de datos de KELO GESTION: %2.");

// The three tables as another program might have them: same names, other columns.
const QStringList kTablasAjenas{
    QStringLiteral("CREATE TABLE TA_CONFIGURACION (ID INTEGER PRIMARY KEY, NOMBRE TEXT, DATO TEXT)"),
    QStringLiteral("CREATE TABLE TA_USUARIOS (ID INTEGER PRIMARY KEY, LOGIN TEXT, CLAVE TEXT)"),
    QStringLiteral("CREATE TABLE Control_Acceso (ID INTEGER PRIMARY KEY, FECHA TEXT, EQUIPO TEXT)"),
};

// What a file that has the settings, the users and the access record lacks
// of everything else the start-up and the card's first screen read.
const QString kFaltanLasDemas = QStringLiteral(
    "le faltan las tablas TA_TAREAS, TA_MENU, V_TA_UNIDADNEGOCIO, V_TA_CAJAS, V_MA_ARTICULOS, V_TA_DEPOSITO, "
    "V_TA_RUBROS, V_TA_TIPOARTICULO, MA_CUENTAS, MA_CUENTASADIC y V_TA_MOTIVOSTOCK, y las vistas "
    "SS_V_TA_CAJAS, SS_MA_CUENTAS, V_MV_STOCK, VT_V_MV_STOCK_CodigoPadre_TalleColor y "
    "VT_V_MV_Insumos_RepartoPendiente");

const QString kPorqueAjenas = kFaltanLasDemas + QStringLiteral(
    "; a la tabla TA_CONFIGURACION le faltan las columnas CLAVE, GRUPO, VALOR, VALORAUX, PoliticaNegocio y DESCRIPCION; "
    "a la tabla TA_USUARIOS le faltan las columnas NOMBRE, SISTEMA, Password, Administrador, UNegocio, CLASEPUSA, "
    "verproforma y StockOcultaImportes; "
    "a la tabla Control_Acceso le faltan las columnas Maquina, Usuario, Formulario, Tarea, Ingreso y NombreUsuario");

// The access record as a view with every column it needs: the start-up
// writes a row there at each start.
const QStringList kAccesoVista{
    QStringLiteral("DROP TABLE Control_Acceso"),
    QStringLiteral("CREATE TABLE ACCESOS (ID INTEGER PRIMARY KEY, Maquina TEXT, Usuario TEXT, Formulario TEXT, "
                   "Tarea TEXT, Ingreso TEXT, NombreUsuario TEXT)"),
    QStringLiteral("CREATE VIEW Control_Acceso AS SELECT * FROM ACCESOS"),
};
const QString kAccesoEsVista = QStringLiteral("Control_Acceso es una vista y no una tabla: el programa graba en ella");

// The CREATE TABLE of a shop's table with every column the start-up uses but
// `sin` (compared without regard to case), in the case `caso` gives them.
QString tablaCon(const TablaDeLaTienda& t, const QStringList& sin, QString (QString::*caso)() const & = nullptr)
{
    QStringList columnas{QStringLiteral("ID INTEGER PRIMARY KEY")};
    for (const QString& c : t.columnas)
        if (!sin.contains(c, Qt::CaseInsensitive))
            columnas << (caso ? (c.*caso)() : c) + QStringLiteral(" TEXT");
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.nombre, columnas.join(QStringLiteral(", ")));
}

// A view with every column of a view the start-up reads but `sin`, each a constant.
QString vistaCon(const TablaDeLaTienda& t, const QStringList& sin)
{
    QStringList columnas;
    for (const QString& c : t.columnas)
        if (!sin.contains(c, Qt::CaseInsensitive))
            columnas << QStringLiteral("NULL AS ") + c;
    return QStringLiteral("CREATE VIEW %1 AS SELECT %2").arg(t.nombre, columnas.join(QStringLiteral(", ")));
}

const TablaDeLaTienda& tabla(const char* nombre)
{
    for (const TablaDeLaTienda& t : TablasDeLaTienda())
        if (t.nombre == QLatin1String(nombre))
            return t;
    static const TablaDeLaTienda ninguna;
    ADD_FAILURE() << "no table " << nombre;
    return ninguna;
}

void creaArchivo(const QString& archivo, const QStringList& sql)
{
    sqlite3* db = dbschema::openDatabase(archivo, true);
    for (const QString& s : sql)
        dbschema::exec(db, s);
    sqlite3_close(db);
}

} // namespace

TEST_F(ArchivoTiendaTest, AFileThatIsNoShopIsToldOnceAndTheProgramEnds)
{
    const QString archivo = data_.file(QStringLiteral("demo/DEMO.db"));
    const QString nombre = QDir::toNativeSeparators(archivo);
    const struct {
        const char* caso;
        QStringList sql;   // made of the demo shop before the start (nothing: an empty file)
        QString porque;
    } casos[] = {
        {"an empty file", {}, QStringLiteral("está vacío")},
        {"no settings", {QStringLiteral("DROP TABLE TA_CONFIGURACION")}, QStringLiteral("le falta la tabla TA_CONFIGURACION")},
        {"no settings, users nor access record",
         {QStringLiteral("DROP TABLE TA_CONFIGURACION"), QStringLiteral("DROP TABLE TA_USUARIOS"),
          QStringLiteral("DROP TABLE Control_Acceso")},
         QStringLiteral("le faltan las tablas TA_CONFIGURACION, TA_USUARIOS y Control_Acceso")},
        // The administrator check reads the users' table as soon as the
        // connection opens: that table of another program is told as well.
        {"the users of another program",
         {QStringLiteral("DROP TABLE TA_USUARIOS"), kTablasAjenas[1]},
         QStringLiteral("a la tabla TA_USUARIOS le faltan las columnas NOMBRE, SISTEMA, Password, Administrador, "
                        "UNegocio, CLASEPUSA, verproforma y StockOcultaImportes")},
        {"no access record, and settings without their auxiliary value",
         {QStringLiteral("DROP TABLE Control_Acceso"), QStringLiteral("ALTER TABLE TA_CONFIGURACION DROP COLUMN VALORAUX")},
         QStringLiteral("le falta la tabla Control_Acceso; a la tabla TA_CONFIGURACION le falta la columna VALORAUX")},
        {"the access record a view", kAccesoVista, kAccesoEsVista},
        {"no stock views nor cash boxes",
         {QStringLiteral("DROP VIEW V_MV_STOCK"), QStringLiteral("DROP VIEW VT_V_MV_STOCK_CodigoPadre_TalleColor"),
          QStringLiteral("DROP VIEW SS_V_TA_CAJAS"), QStringLiteral("DROP TABLE V_TA_CAJAS")},
         QStringLiteral("le faltan la tabla V_TA_CAJAS y las vistas SS_V_TA_CAJAS, V_MV_STOCK y "
                        "VT_V_MV_STOCK_CodigoPadre_TalleColor")},
    };
    const QByteArray demo = testsupport::readFile(archivo);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_TRUE(testsupport::writeFile(archivo, c.sql.isEmpty() ? QByteArray() : demo));
        if (!c.sql.isEmpty())
            testsupport::ejecutaSqlite(archivo, c.sql);
        const QByteArray antes = testsupport::readFile(archivo);
        Reinicia();
        formulario([](frmAcceso&) { ADD_FAILURE() << "the login form was shown"; });
        Anota anota;
        QString conexion;
        EXPECT_THROW(VerificaConexion(false,
                                      QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;"),
                                      conexion, 3),
                     prompt::ProgramEnded);
        EXPECT_EQ(anota.textos, QStringList{kNoEsTienda.arg(nombre, c.porque)});
        EXPECT_EQ(anota.estilos, QList<int>{prompt::vbCritical + prompt::vbOKOnly});
        EXPECT_EQ(anota.salidas, QList<int>{1});
        EXPECT_EQ(vecesFormulario(), 0);
        EXPECT_EQ(gCartel().ventana(), nullptr);
        // Nothing was read through the connection, nor written into the file.
        EXPECT_TRUE(log().isEmpty()) << log().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(testsupport::readFile(archivo), antes);
    }
}

// What a file lacks, table by table and column by column; a shop made by any
// version of the schema, or whose names differ only in letter case, lacks
// nothing.
TEST_F(ArchivoTiendaTest, WhatAFileLacksOfTheShopsTablesAndColumns)
{
    const TablaDeLaTienda& cfg = tabla("TA_CONFIGURACION");
    const TablaDeLaTienda& usuarios = tabla("TA_USUARIOS");
    const TablaDeLaTienda& acceso = tabla("Control_Acceso");
    const TablaDeLaTienda& stock = tabla("V_MV_STOCK");
    // What the case's statements run on: the demo shop itself, nothing (a
    // new file), or a new shop of this schema without its settings, users
    // and access record.
    enum Base { Demo, Nada, SinLasTres };
    const struct {
        const char* caso;
        Base base;
        QStringList sql;
        QString porque;    // empty: a shop
    } casos[] = {
        {"the demo shop", Demo, {}, QString()},
        {"a shop of the first schema", Nada, {QString::fromStdString(dbschema::detail::script_main())}, QString()},
        {"names in another letter case, the users a view", SinLasTres,
         {tablaCon(cfg, {}, &QString::toLower), tablaCon(acceso, {}, &QString::toUpper),
          QStringLiteral("CREATE TABLE USUARIOS_BASE (nombre TEXT, sistema TEXT, password TEXT, administrador BIT, "
                         "unegocio TEXT, clasepusa TEXT, verproforma BIT, stockocultaimportes BIT)"),
          QStringLiteral("CREATE VIEW ta_usuarios AS SELECT * FROM USUARIOS_BASE")},
         QString()},
        {"another program's tables of the same names", Nada, kTablasAjenas, kPorqueAjenas},
        {"only the three tables, with every column", Nada,
         {tablaCon(cfg, {}), tablaCon(usuarios, {}), tablaCon(acceso, {})}, kFaltanLasDemas},
        {"one column missing", SinLasTres,
         {tablaCon(cfg, {}), tablaCon(usuarios, {QStringLiteral("Password")}), tablaCon(acceso, {})},
         QStringLiteral("a la tabla TA_USUARIOS le falta la columna Password")},
        {"columns missing in two tables", SinLasTres,
         {tablaCon(cfg, {QStringLiteral("VALOR"), QStringLiteral("VALORAUX")}), tablaCon(usuarios, {}),
          tablaCon(acceso, {QStringLiteral("NombreUsuario")})},
         QStringLiteral("a la tabla TA_CONFIGURACION le faltan las columnas VALOR y VALORAUX; "
                        "a la tabla Control_Acceso le falta la columna NombreUsuario")},
        {"a table and columns missing", SinLasTres,
         {tablaCon(cfg, {}), tablaCon(usuarios, {QStringLiteral("UNegocio"), QStringLiteral("CLASEPUSA"),
                                                  QStringLiteral("verproforma")})},
         QStringLiteral("le falta la tabla Control_Acceso; "
                        "a la tabla TA_USUARIOS le faltan las columnas UNegocio, CLASEPUSA y verproforma")},
        {"the access record a view with every column", Demo, kAccesoVista, kAccesoEsVista},
        {"the stock a view without two columns", Demo,
         {QStringLiteral("DROP VIEW V_MV_STOCK"),
          vistaCon(stock, {QStringLiteral("NroLote"), QStringLiteral("NROSERIE")})},
         QStringLiteral("a la vista V_MV_STOCK le faltan las columnas NroLote y NROSERIE")},
        {"a view over a table the file lacks", Demo, {QStringLiteral("DROP TABLE STK_MV_CODIGOS")},
         QStringLiteral("la vista VT_V_MV_STOCK_CodigoPadre_TalleColor no se puede leer: se refiere a tablas o "
                        "columnas que el archivo no tiene")},
        {"an empty file", Nada, {QString()}, QStringLiteral("está vacío")},
    };
    const QString demo = data_.file(QStringLiteral("demo/DEMO.db"));
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QString archivo = demo;
        if (c.base == Demo && !c.sql.isEmpty()) {
            archivo = temp_.file(QStringLiteral("caso%1.db").arg(++n));
            ASSERT_TRUE(QFile::copy(demo, archivo));
            creaArchivo(archivo, c.sql);
        } else if (c.base == SinLasTres) {
            archivo = temp_.file(QStringLiteral("caso%1.db").arg(++n));
            dbschema::createDatabase(archivo, dbschema::Kind::Main);
            creaArchivo(archivo, QStringList{QStringLiteral("DROP TABLE TA_CONFIGURACION"),
                                             QStringLiteral("DROP TABLE TA_USUARIOS"),
                                             QStringLiteral("DROP TABLE Control_Acceso")}
                                     + c.sql);
        } else if (c.base == Nada) {
            archivo = temp_.file(QStringLiteral("caso%1.db").arg(++n));
            if (c.sql.first().isNull())
                ASSERT_TRUE(testsupport::writeFile(archivo, QByteArray()));
            else
                creaArchivo(archivo, c.sql);
        }
        const std::optional<QString> r = ArchivoNoEsTienda(archivo);
        if (c.porque.isEmpty())
            EXPECT_EQ(r, std::nullopt) << r.value_or(QString()).toStdString();
        else
            EXPECT_EQ(r.value_or(QString()), kNoEsTienda.arg(QDir::toNativeSeparators(archivo), c.porque));
    }
}

// The program itself, started on a file of another program that has tables
// of the shop's names, or on one that has the three tables the start-up
// reads first (every column, and the user) but nothing else: one message
// naming the file and what it lacks, and the program ends before anybody
// signs in (no login form, no card), leaving the file as it was.
TEST_F(ArchivoTiendaTest, TheProgramStartedOnAFileOfAnotherProgramSaysSoOnceAndEnds)
{
    if (!hayProgramaGuiado())
        GTEST_SKIP() << "the driven stock card program is not built";
    const struct {
        const char* caso;
        QStringList sql;
        QString porque;
    } casos[] = {
        {"another program's tables of the same names",
         kTablasAjenas + QStringList{QStringLiteral("INSERT INTO TA_USUARIOS (LOGIN, CLAVE) VALUES ('ANA', 'ana')")},
         kPorqueAjenas},
        {"only the settings, the users and the access record",
         {tablaCon(tabla("TA_CONFIGURACION"), {}), tablaCon(tabla("TA_USUARIOS"), {}),
          tablaCon(tabla("Control_Acceso"), {}),
          QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password, Administrador) "
                         "VALUES ('ANA', 'KELO', 'ana', 1)")},
         kFaltanLasDemas},
    };
    const QString archivo = data_.file(QStringLiteral("demo/DEMO.db"));
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        QFile::remove(archivo);
        creaArchivo(archivo, caso.sql);
        const QByteArray antes = testsupport::readFile(archivo);

        const Corrida c = correPrograma(data_.path());
        EXPECT_EQ(c.registro, QStringList{QStringLiteral("caja [fichastock] ")
                                          + kNoEsTienda.arg(QDir::toNativeSeparators(archivo), caso.porque)});
        EXPECT_EQ(c.codigo, 1);
        EXPECT_EQ(testsupport::readFile(archivo), antes);
    }
}

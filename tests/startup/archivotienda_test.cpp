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

const QString kPorqueAjenas = QStringLiteral(
    "a la tabla TA_CONFIGURACION le faltan las columnas CLAVE, GRUPO, VALOR, VALORAUX y PoliticaNegocio; "
    "a la tabla TA_USUARIOS le faltan las columnas NOMBRE, SISTEMA, Password, Administrador, UNegocio, CLASEPUSA y "
    "verproforma; "
    "a la tabla Control_Acceso le faltan las columnas Maquina, Usuario, Formulario, Tarea, Ingreso y NombreUsuario");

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
                        "UNegocio, CLASEPUSA y verproforma")},
        {"no access record, and settings without their auxiliary value",
         {QStringLiteral("DROP TABLE Control_Acceso"), QStringLiteral("ALTER TABLE TA_CONFIGURACION DROP COLUMN VALORAUX")},
         QStringLiteral("le falta la tabla Control_Acceso; a la tabla TA_CONFIGURACION le falta la columna VALORAUX")},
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
    const struct {
        const char* caso;
        QStringList sql;   // the file's schema (nothing: the demo shop)
        QString porque;    // empty: a shop
    } casos[] = {
        {"the demo shop", {}, QString()},
        {"a shop of the first schema", {QString::fromStdString(dbschema::detail::script_main())}, QString()},
        {"names in another letter case, the users a view",
         {tablaCon(cfg, {}, &QString::toLower), tablaCon(acceso, {}, &QString::toUpper),
          QStringLiteral("CREATE TABLE USUARIOS_BASE (nombre TEXT, sistema TEXT, password TEXT, administrador BIT, "
                         "unegocio TEXT, clasepusa TEXT, verproforma BIT)"),
          QStringLiteral("CREATE VIEW ta_usuarios AS SELECT * FROM USUARIOS_BASE")},
         QString()},
        {"another program's tables of the same names", kTablasAjenas, kPorqueAjenas},
        {"one column missing",
         {tablaCon(cfg, {}), tablaCon(usuarios, {QStringLiteral("Password")}), tablaCon(acceso, {})},
         QStringLiteral("a la tabla TA_USUARIOS le falta la columna Password")},
        {"columns missing in two tables",
         {tablaCon(cfg, {QStringLiteral("VALOR"), QStringLiteral("VALORAUX")}), tablaCon(usuarios, {}),
          tablaCon(acceso, {QStringLiteral("NombreUsuario")})},
         QStringLiteral("a la tabla TA_CONFIGURACION le faltan las columnas VALOR y VALORAUX; "
                        "a la tabla Control_Acceso le falta la columna NombreUsuario")},
        {"a table and columns missing",
         {tablaCon(cfg, {}), tablaCon(usuarios, {QStringLiteral("UNegocio"), QStringLiteral("CLASEPUSA"),
                                                  QStringLiteral("verproforma")})},
         QStringLiteral("le falta la tabla Control_Acceso; "
                        "a la tabla TA_USUARIOS le faltan las columnas UNegocio, CLASEPUSA y verproforma")},
        {"an empty file", {QString()}, QStringLiteral("está vacío")},
    };
    const QString demo = data_.file(QStringLiteral("demo/DEMO.db"));
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QString archivo = demo;
        if (!c.sql.isEmpty()) {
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
// of the shop's names: one message naming the file and what it lacks, and
// the program ends before anybody signs in (no login form, no card), leaving
// the file as it was.
TEST_F(ArchivoTiendaTest, TheProgramStartedOnAFileOfAnotherProgramSaysSoOnceAndEnds)
{
    if (!hayProgramaGuiado())
        GTEST_SKIP() << "the driven stock card program is not built";
    const QString archivo = data_.file(QStringLiteral("demo/DEMO.db"));
    ASSERT_TRUE(QFile::remove(archivo));
    creaArchivo(archivo, kTablasAjenas
                             + QStringList{QStringLiteral("INSERT INTO TA_USUARIOS (LOGIN, CLAVE) VALUES ('ANA', 'ana')")});
    const QByteArray antes = testsupport::readFile(archivo);

    const Corrida c = correPrograma(data_.path());
    EXPECT_EQ(c.registro,
              QStringList{QStringLiteral("caja [fichastock] ") + kNoEsTienda.arg(QDir::toNativeSeparators(archivo), kPorqueAjenas)});
    EXPECT_EQ(c.codigo, 1);
    EXPECT_EQ(testsupport::readFile(archivo), antes);
}

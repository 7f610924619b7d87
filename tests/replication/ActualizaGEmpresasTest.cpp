// Replication of saved rows to the points of sale and the group database.
#include "platform/ado/ConnectionString.h"
#include "ReplicacionFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include "data/DB_Dll.h"
#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/App.h"
#include "replication/Conexiones.h"
#include "replication/Replicacion.h"
#include "startup/config/ModGlobal.h"
#include "support/db/ArchivosSinTienda.h"
#include "support/db/Bloqueo.h"
#include "support/ProcesosHijos.h"
#include "support/db/OtroPrograma.h"

namespace {

const QString kRubro = QStringLiteral("'   7'");
const QString kCodigo1 = QStringLiteral("'                        1'");
const QString kCodigo2 = QStringLiteral("'                        2'");
const QString kSelTpv = QStringLiteral("SELECT * FROM V_TA_TPV  with(nolock)  WHERE INTERNET = 0 AND BAJA = 0 ORDER BY CODIGO ");
const QString kConectado = QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 1 WHERE CODIGO = ");
// The suite's articles program: a point of sale it cannot reach is left
// marked with articles and prices pending.
const QString kProgramaArticulos = QStringLiteral("KeloArticulos");
// What the embedded engine says of a database whose file is not there (the
// demo keeps each point of sale's database in a folder of its name).
QString sinArchivo(const char* base)
{
    const QString carpeta = QDir(ado::embeddedDataFolder()).filePath(QString::fromLatin1(base).toLower());
    return QStringLiteral("No se puede abrir la base de datos \"%1\": no está su archivo en la carpeta %2.")
        .arg(QLatin1String(base), QDir::toNativeSeparators(carpeta));
}
// What it says of something at the database's name that is no file (`archivo`).
QString noEsArchivo(const char* base, const QString& archivo)
{
    return QStringLiteral("No se puede abrir la base de datos \"%1\": lo que hay en la carpeta %2 con el nombre %3 no es un "
                          "archivo.")
        .arg(QLatin1String(base), QDir::toNativeSeparators(QFileInfo(archivo).path()), QFileInfo(archivo).fileName());
}

// Runs the current test again in a process of its own whose program is named
// `nombre` (this test program under that name, beside it) and judges it.
void CorreComo(const QString& nombre)
{
    QTemporaryDir carpeta(QCoreApplication::applicationDirPath() + QStringLiteral("/como-XXXXXX"));
    ASSERT_TRUE(carpeta.isValid());
    const QString programa = carpeta.filePath(nombre);
    if (::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
               QFile::encodeName(programa).constData())
        != 0)
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), programa));
    const ::testing::TestInfo* prueba = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(prueba->test_suite_name()),
                                                                  QLatin1String(prueba->name()))});
    testsupport::JuzgaHijo(p, QDeadlineTimer(120000), nombre);
}

class ActualizaGEmpresasTest : public ReplicacionTest {
protected:
    // Category '   7' saved in the main database; TPV2 holds an older copy.
    void rubro()
    {
        ejecuta(QStringLiteral("KELO"),
                {QStringLiteral("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   7', 'YERBAS D''ORO')")});
        ejecuta(QStringLiteral("TPV2"),
                {QStringLiteral("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   7', 'YERBAS')")});
    }
    QStringList rubros(const QString& base) { return filas(base, QStringLiteral("SELECT idRubro, Descripcion FROM V_TA_RUBROS ORDER BY 1")); }
    QStringList auxErr()
    {
        return filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, Error, Descripcion, sql FROM AUX_ERR"));
    }
};

TEST_F(ActualizaGEmpresasTest, InsertsUpdatesAndCopiesToTheGroupWithTheExactStatements)
{
    rubro();
    QString tabla = QStringLiteral("@ADMIN_V_TA_RUBROS");
    ActualizaGEmpresas(tabla, 1, kRubro);
    EXPECT_EQ(tabla, QStringLiteral("V_TA_RUBROS"));

    const QString sel = QStringLiteral("SELECT * FROM V_TA_RUBROS WHERE IDRUBRO = '   7'");
    const QString ins = QStringLiteral("INSERT INTO V_TA_RUBROS([idRubro],[Descripcion],[pesable])  VALUES ('   7','YERBAS D''ORO',0)");
    EXPECT_EQ(logs_.value(kTpv1), (QStringList{sel, ins}));
    EXPECT_EQ(logs_.value(kTpv2),
              (QStringList{sel, QStringLiteral("UPDATE V_TA_RUBROS SET [Descripcion]='YERBAS D''ORO'   WHERE IDRUBRO = '   7'")}));
    EXPECT_EQ(logs_.value(kGrupo), (QStringList{sel, ins}));
    const QString fuenteInsert = QStringLiteral("SELECT [idRubro],[Descripcion],[pesable] FROM [KELO].DBO.V_TA_RUBROS WHERE IDRUBRO = '   7'");
    EXPECT_EQ(logPrincipal(), (QStringList{kSelTpv, kConectado + kCodigo1, fuenteInsert, kConectado + kCodigo2,
                                           QStringLiteral("SELECT * FROM  V_TA_RUBROS WHERE IDRUBRO = '   7'"),
                                           fuenteInsert}));
    for (const char* b : {"TPV1", "TPV2", "GRUPO"})
        EXPECT_EQ(rubros(QString::fromLatin1(b)), rubros(QStringLiteral("KELO"))) << b;
    EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT Descripcion, CONECTADO FROM V_TA_TPV ORDER BY CODIGO")),
              (QStringList{QStringLiteral("CAJA MOSTRADOR|true"), QStringLiteral("SUCURSAL NORTE|true"),
                           QStringLiteral("WEB|false"), QStringLiteral("VIEJA|false")}));
    EXPECT_TRUE(auxErr().isEmpty());
}

TEST_F(ActualizaGEmpresasTest, UpdateWritesOnlyColumnsThatDifferBeyondLetterCase)
{
    ejecuta(QStringLiteral("KELO"),
            {QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, Cuit, Domicilio, Suspendido) VALUES "
                            "('C1', 'Ferreteria O''Hara', 'C', '20123', NULL, 1)")});
    for (const char* b : {"TPV1", "TPV2"})
        ejecuta(QString::fromLatin1(b),
                {QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, Cuit, Domicilio, Suspendido) VALUES "
                                "('C1', 'FERRETERIA O''HARA', 'C', '99', 'X', 0)")});
    config(QStringLiteral("GRP_Deshabilitado"), QStringLiteral("1"));
    ActualizaGEmpresas(QStringLiteral("MA_CUENTAS"), 2, QStringLiteral("'C1'"));
    const QStringList esperado = {QStringLiteral("SELECT * FROM MA_CUENTAS WHERE codigo = 'C1'"),
                                  QStringLiteral("UPDATE MA_CUENTAS SET [Cuit]='20123'  , [Domicilio]=''  , [Suspendido]=1   "
                                                 "WHERE codigo = 'C1'")};
    EXPECT_EQ(logs_.value(kTpv1), esperado);
    EXPECT_EQ(logs_.value(kTpv2), esperado);
    EXPECT_FALSE(logs_.contains(kGrupo));
    EXPECT_EQ(filas(QStringLiteral("TPV1"), QStringLiteral("SELECT Descripcion, Cuit, Domicilio, Suspendido FROM MA_CUENTAS")),
              QStringList{QStringLiteral("FERRETERIA O'HARA|20123||true")});

    // Nothing differs any more: no statement.
    logs_.clear();
    ActualizaGEmpresas(QStringLiteral("MA_CUENTAS"), 1, QStringLiteral("'C1'"));
    EXPECT_EQ(logs_.value(kTpv1), QStringList{esperado.first()});
}

// A text holding U+0000 and the values of binary columns reach every
// destination byte for byte, by insert and by update (which copies the
// picture too).
TEST_F(ActualizaGEmpresasTest, BinaryValuesAndTextsWithNulArriveByteForByte)
{
    const QStringList bases = {QStringLiteral("KELO"), QStringLiteral("TPV1"), QStringLiteral("TPV2"), QStringLiteral("GRUPO")};
    for (const QString& b : bases)
        ejecuta(b, {QStringLiteral("ALTER TABLE V_MA_ARTICULOS ADD COLUMN Firma VARBINARY(50)")});
    ejecuta(QStringLiteral("KELO"),
            {QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, Firma, Imagen) VALUES "
                            "('                        1', 'Yerba' || char(0) || 'Mate''s', X'00FF2700', X'89504E4700')")});
    const QString bytes = QStringLiteral("SELECT hex(Descripcion), hex(Firma), hex(Imagen) FROM V_MA_ARTICULOS");
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 1, kCodigo1);
    const QString descripcion = QStringLiteral("5965726261004D61746527") + QStringLiteral("73");
    EXPECT_EQ(filas(QStringLiteral("KELO"), bytes), QStringList{descripcion + QStringLiteral("|00FF2700|89504E4700")});
    for (const QString& b : bases.mid(1))   // the insert leaves the picture out
        EXPECT_EQ(filas(b, bytes), QStringList{descripcion + QStringLiteral("|00FF2700|")}) << b.toStdString();
    const QString insert = logs_.value(kTpv1).value(1);
    EXPECT_TRUE(insert.startsWith(QLatin1String("INSERT INTO V_MA_ARTICULOS(["))) << insert.toStdString();
    EXPECT_TRUE(insert.endsWith(QLatin1String(",0x00FF2700)"))) << insert.toStdString();

    ejecuta(QStringLiteral("KELO"), {QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = char(0) || 'x', "
                                                    "Firma = X'0000', Imagen = X'FFD8FF00'")});
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, kCodigo1);
    for (const QString& b : bases.mid(1))
        EXPECT_EQ(filas(b, bytes), QStringList{QStringLiteral("0078|0000|FFD8FF00")}) << b.toStdString();
    EXPECT_TRUE(logs_.value(kGrupo).value(1).contains(QLatin1String("[Imagen]=0xFFD8FF00  , [Firma]=0x0000   WHERE")))
        << logs_.value(kGrupo).value(1).toStdString();
    EXPECT_TRUE(auxErr().isEmpty());
}

TEST_F(ActualizaGEmpresasTest, TableGroupsAndSkipFlagsDecideTheTerminals)
{
    ejecuta(QStringLiteral("KELO"),
            {QStringLiteral("UPDATE V_TA_TPV SET OL_ExceptoPrecios = 1, OL_ExceptoArticulos = NULL, "
                            "OL_ExceptoCuentas = 1, OL_ExceptoTablas = 1 WHERE CODIGO = '                        2'"),
             QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, Costo, TasaIVA, fhalta, Exento) VALUES "
                            "('                      123', 'YERBA 1KG', 1234.5, 10.5, '2024-03-05 10:30:00', 1)"),
             QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA, Precio) VALUES "
                            "('                      123', '   1', 'V', 2000.25)"),
             QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('PIVA', 'DATOS', '21')")});
    config(QStringLiteral("GRP_Deshabilitado"), QStringLiteral("1"));
    const QString art = QStringLiteral("'                      123'");

    ActualizaGEmpresas(QStringLiteral("v_ma_articulos"), 1, art);   // any letter case
    EXPECT_TRUE(logs_.contains(kTpv1));
    EXPECT_TRUE(logs_.contains(kTpv2));   // Null in the skip flag does not skip
    const QString sel = QStringLiteral("SELECT IdArticulo, Descripcion, Costo, TasaIVA, fhalta, Exento FROM V_MA_ARTICULOS");
    for (const char* b : {"TPV1", "TPV2"})
        EXPECT_EQ(filas(QString::fromLatin1(b), sel), filas(QStringLiteral("KELO"), sel)) << b;

    logs_.clear();
    ActualizaGEmpresas(QStringLiteral("V_MA_PRECIOS"), 1, QStringLiteral("'   1'"), QStringLiteral("'V'"), art);
    EXPECT_EQ(logs_.keys(), QStringList{kTpv1});
    EXPECT_EQ(logs_.value(kTpv1).first(),
              QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND TipoLista = 'V' AND IDARTICULO = "
                             "'                      123'"));
    EXPECT_EQ(valor(QStringLiteral("TPV1"), QStringLiteral("SELECT Precio FROM V_MA_PRECIOS")).toDouble(), 2000.25);

    logs_.clear();
    ActualizaGEmpresas(QStringLiteral("TA_CONFIGURACION"), 1, QStringLiteral("'PIVA'"));
    EXPECT_EQ(logs_.keys(), (QStringList{kTpv1, kTpv2}));   // whatever the flags

    logs_.clear();
    gDB().gCnn.clearStatementLog();
    ActualizaGEmpresas(QStringLiteral("MV_ASIENTOS"), 1, QStringLiteral("'1'"));
    EXPECT_TRUE(logs_.isEmpty());
    EXPECT_EQ(logPrincipal(), QStringList{kSelTpv});   // no terminal was even tried
}

TEST_F(ActualizaGEmpresasTest, GroupOperationsFollowGrpTipos)
{
    rubro();
    ejecuta(QStringLiteral("GRUPO"),
            {QStringLiteral("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   7', 'YERBAS')")});
    ActualizaGEmpresas(QStringLiteral("V_TA_RUBROS"), 3, kRubro);   // "110": no delete at the group
    EXPECT_EQ(logs_.value(kTpv1), QStringList{QStringLiteral("DELETE V_TA_RUBROS WHERE IDRUBRO = '   7'")});
    EXPECT_EQ(logs_.value(kGrupo), QStringList());
    EXPECT_TRUE(rubros(QStringLiteral("TPV2")).isEmpty());
    EXPECT_EQ(rubros(QStringLiteral("GRUPO")), QStringList{QStringLiteral("   7|YERBAS")});

    ejecuta(QStringLiteral("KELO"), {QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'GRP_Tipos'")});
    logs_.clear();
    ActualizaGEmpresas(QStringLiteral("V_TA_RUBROS"), 1, kRubro);   // missing: nothing at the group
    EXPECT_EQ(logs_.value(kGrupo), QStringList{QStringLiteral("SELECT * FROM V_TA_RUBROS WHERE IDRUBRO = '   7'")});
    EXPECT_EQ(rubros(QStringLiteral("GRUPO")), QStringList{QStringLiteral("   7|YERBAS")});
}

TEST_F(ActualizaGEmpresasTest, ConditionsAndOperationsThatWriteNothing)
{
    rubro();
    for (long op : {0L, 4L, -1L}) {
        SCOPED_TRACE(op);
        logs_.clear();
        ActualizaGEmpresas(QStringLiteral("V_TA_RUBROS"), op, kRubro);
        EXPECT_EQ(logs_.value(kTpv1), QStringList());   // reached, nothing run
        EXPECT_TRUE(logs_.contains(kGrupo));
    }
    EXPECT_TRUE(rubros(QStringLiteral("TPV1")).isEmpty());

    // No key value and no condition would reach every row: refused.
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("No se replicó la tabla V_TA_RUBROS: falta la clave de la fila a copiar."),
                    prompt::vbOK, prompt::vbExclamation, QStringLiteral("Atención"));
    sp.expectMsgBox(QStringLiteral("No se replicó la tabla V_TA_STATUS: falta la clave de la fila a copiar."),
                    prompt::vbOK, prompt::vbExclamation, QStringLiteral("Atención"));
    logs_.clear();
    gDB().gCnn.clearStatementLog();
    ActualizaGEmpresas(QStringLiteral("V_TA_RUBROS"), 3, QString());
    ActualizaGEmpresas(QStringLiteral("V_TA_STATUS"), 3, QStringLiteral("'X'"));   // a table without keys
    EXPECT_TRUE(logs_.isEmpty());
    EXPECT_TRUE(gDB().gCnn.statementLog().isEmpty());
    EXPECT_EQ(rubros(QStringLiteral("TPV2")), QStringList{QStringLiteral("   7|YERBAS")});
    sp.verify();

    // CondicionExtra with and without WHERE, and key 2 alone.
    ejecuta(QStringLiteral("KELO"), {QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA, TIPOLISTA) VALUES ('A', '   9', 'V')")});
    logs_.clear();
    ActualizaGEmpresas(QStringLiteral("V_TA_RUBROS"), 0, kRubro, QString(), QString(), QString(), QString(), QString(),
                       QStringLiteral("Descripcion <> ''"));
    ActualizaGEmpresas(QStringLiteral("V_MA_PRECIOS"), 1, QString(), QStringLiteral("'V'"), QString(), QString(),
                       QString(), QString(), QStringLiteral(" where IDLISTA = '   9'"));
    EXPECT_EQ(logs_.value(kTpv1).value(0), QStringLiteral("SELECT * FROM V_MA_PRECIOS where IDLISTA = '   9' AND TipoLista = 'V'"));
    ActualizaGEmpresas(QStringLiteral("V_MA_PRECIOS"), 1, QString(), QStringLiteral("'V'"));
    EXPECT_EQ(logs_.value(kTpv1).value(0), QStringLiteral("SELECT * FROM V_MA_PRECIOS Where TipoLista = 'V'"));
}

TEST_F(ActualizaGEmpresasTest, AnUnreachableTerminalIsReportedAndNothingElseChanges)
{
    rubro();
    QFile::remove(archivo(QStringLiteral("TPV2")));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("No se pudo conectar al Punto de ventas SUCURSAL NORTE"), prompt::vbOK,
                    prompt::vbInformation, QStringLiteral("Aviso al operador"));
    ActualizaGEmpresas(QStringLiteral("V_TA_RUBROS"), 1, kRubro);
    sp.verify();
    EXPECT_EQ(logs_.keys(), (QStringList{kGrupo, kTpv1}));
    EXPECT_EQ(rubros(QStringLiteral("TPV1")), rubros(QStringLiteral("KELO")));
    EXPECT_EQ(rubros(QStringLiteral("GRUPO")), rubros(QStringLiteral("KELO")));
    EXPECT_FALSE(QFile::exists(archivo(QStringLiteral("TPV2"))));   // never created
    const QStringList log = logPrincipal();
    ASSERT_EQ(log.size(), 8) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.at(3), QStringLiteral("select  getDate() as fecha"));   // the server's time of the attempt
    EXPECT_TRUE(log.at(4).startsWith(QStringLiteral("UPDATE V_TA_TPV SET CONECTADO = 0, ULTIMA_DETECCION = '20")));
    EXPECT_TRUE(log.at(4).endsWith(QStringLiteral("' WHERE CODIGO = ") + kCodigo2));
    EXPECT_EQ(log.at(5), QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) "));   // the missed terminal
    EXPECT_EQ(log.at(7), log.at(2));   // the group's source read
    EXPECT_EQ(filas(QStringLiteral("KELO"),
                    QStringLiteral("SELECT CONECTADO, ULTIMA_DETECCION IS NOT NULL, PEND_ARTICULOS FROM V_TA_TPV ORDER BY CODIGO")),
              (QStringList{QStringLiteral("true|0|false"), QStringLiteral("false|1|false"),
                           QStringLiteral("false|0|false"), QStringLiteral("false|0|false")}));
    // Recorded as any destination that missed the row.
    EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, Error, rtrim(Descripcion), sql FROM AUX_ERR")),
              QStringList{vb::App::EXEName() + QStringLiteral("/(sqlite)\\tpv2|4060|") + sinArchivo("TPV2")
                          + QStringLiteral("|")});
}

TEST_F(ActualizaGEmpresasTest, ATerminalWithoutServerOrDatabaseIsNotSentToTheGroupServer)
{
    rubro();
    ejecuta(QStringLiteral("KELO"),
            {QStringLiteral("UPDATE V_TA_TPV SET Server = '  ' WHERE CODIGO = '                        2'"),
             QStringLiteral("INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname) VALUES "
                            "('                        5', 'SIN BASE', '(sqlite)\\grupo', '')")});
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("No se pudo conectar al Punto de ventas SUCURSAL NORTE"), prompt::vbOK,
                    prompt::vbInformation, QStringLiteral("Aviso al operador"));
    sp.expectMsgBox(QStringLiteral("No se pudo conectar al Punto de ventas SIN BASE"), prompt::vbOK,
                    prompt::vbInformation, QStringLiteral("Aviso al operador"));
    ActualizaGEmpresas(QStringLiteral("V_TA_RUBROS"), 3, kRubro);
    sp.verify();
    EXPECT_EQ(logs_.keys(), (QStringList{kGrupo, kTpv1}));
    EXPECT_EQ(logs_.value(kGrupo), QStringList());   // "110": the group gets no delete
    EXPECT_EQ(rubros(QStringLiteral("TPV2")), QStringList{QStringLiteral("   7|YERBAS")});
    // Each missed the row: recorded as any destination that did.
    EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, Error, rtrim(Descripcion), sql FROM AUX_ERR")),
              (QStringList{vb::App::EXEName() + QStringLiteral("/|0|No se pudo conectar al Punto de ventas SUCURSAL NORTE|"),
                           vb::App::EXEName() + QStringLiteral("/(sqlite)\\grupo|0|No se pudo conectar al Punto de ventas "
                                                               "SIN BASE|")}));
}

TEST_F(ActualizaGEmpresasTest, AFailureAtAnyStepLeavesThatDestinationUnchangedAndTheOthersComplete)
{
    struct Caso {
        const char* nombre;
        long operacion;
        const char* tipos;
    } casos[] = {{"insert or update", 1, "111"}, {"delete", 3, "111"}};
    const QStringList destinos = {kTpv1, kTpv2, kGrupo};
    const QStringList bases = {QStringLiteral("TPV1"), QStringLiteral("TPV2"), QStringLiteral("GRUPO")};
    for (const Caso& c : casos) {
        for (int d = 0; d < destinos.size(); ++d) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(QStringLiteral("%1, %2, operation %3").arg(QLatin1String(c.nombre), destinos[d]).arg(n).toStdString());
                creaBases();
                rubro();
                config(QStringLiteral("GRP_Tipos"), QString::fromLatin1(c.tipos));
                QMap<QString, QStringList> antes;
                for (const QString& b : bases)
                    antes[b] = rubros(b);
                int fallos = -1;
                ObservadorReplicacion& obs = gObservadorReplicacion();
                const auto terminado = obs.destinoTerminado;
                obs.destinoAbierto = [&](const QString& servidor, DB_Dll& db) {
                    if (servidor == destinos[d])
                        db.gCnn.faults().failAt(n, n % 2 ? ado::FaultPlan::timeout() : ado::FaultPlan::lostConnection());
                };
                bool usable = false;
                obs.destinoTerminado = [&](const QString& servidor, DB_Dll& db) {
                    if (servidor == destinos[d]) {
                        fallos = db.gCnn.faults().failures();
                        db.gCnn.faults().clear();
                        // The destination's connection serves again, no transaction left on it.
                        usable = db.AsegurarConexion() && !db.gCnn.TransactionLost();
                    }
                    terminado(servidor, db);
                };
                AnotaMensajes mensajes;
                ActualizaGEmpresas(QStringLiteral("V_TA_RUBROS"), c.operacion, kRubro);
                ASSERT_GE(fallos, 0);
                if (fallos == 0) {   // past the last operation of that destination
                    EXPECT_TRUE(mensajes.mensajes.isEmpty());
                    EXPECT_GT(n, 2);
                    break;
                }
                ASSERT_EQ(mensajes.mensajes.size(), 1);
                EXPECT_TRUE(usable);
                const QString titulo = mensajes.mensajes.first().titulo;
                EXPECT_TRUE(titulo == QStringLiteral("Atención") || titulo == QStringLiteral("Atencion")) << titulo.toStdString();
                const QStringList aux = filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso FROM AUX_ERR"));
                EXPECT_EQ(aux, QStringList{vb::App::EXEName() + QStringLiteral("/") + destinos[d]});
                for (int o = 0; o < bases.size(); ++o) {
                    const QStringList ahora = rubros(bases[o]);
                    if (o == d)
                        EXPECT_EQ(ahora, antes[bases[o]]) << "unchanged " << bases[o].toStdString();
                    else if (c.operacion == 3)
                        EXPECT_TRUE(ahora.isEmpty()) << bases[o].toStdString();
                    else
                        EXPECT_EQ(ahora, rubros(QStringLiteral("KELO"))) << bases[o].toStdString();
                }
            }
        }
    }
}

TEST_F(ActualizaGEmpresasTest, AFailingUpdateIsRecordedAndTheNextTerminalIsWritten)
{
    rubro();
    // TPV2's column is too short for the new description.
    ejecuta(QStringLiteral("TPV2"),
            {QStringLiteral("DROP TABLE V_TA_RUBROS"),
             QStringLiteral("CREATE TABLE V_TA_RUBROS (idRubro VARCHAR(4) COLLATE KELOCI PRIMARY KEY, Descripcion VARCHAR(6) "
                            "COLLATE KELOCI CONSTRAINT len_Descripcion CHECK (length(Descripcion) <= 6))"),
             QStringLiteral("INSERT INTO V_TA_RUBROS VALUES ('   7', 'YERBAS')"),
             QStringLiteral("INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname) VALUES "
                            "('                        9', 'X', 'x', 'x')")});
    ejecuta(QStringLiteral("KELO"), {QStringLiteral("UPDATE V_TA_TPV SET CODIGO = '                        0' "
                                                    "WHERE CODIGO = '                        2'")});   // TPV2 goes first
    AnotaMensajes mensajes;
    ActualizaGEmpresas(QStringLiteral("V_TA_RUBROS"), 1, kRubro);
    ASSERT_EQ(mensajes.mensajes.size(), 1);
    const auto& m = mensajes.mensajes.first();
    EXPECT_EQ(m.texto, QStringLiteral("Los datos de cadena o binarios se truncarían en la tabla 'V_TA_RUBROS', columna "
                                      "'Descripcion'.\r\nNo se pudo actualizar la base de datos TPV2 Server: (sqlite)\\tpv2"));
    EXPECT_EQ(m.titulo, QStringLiteral("Atención"));
    EXPECT_EQ(m.estilo, prompt::vbCritical);
    const QStringList aux = filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, Error, sql FROM AUX_ERR"));
    EXPECT_EQ(aux, QStringList{vb::App::EXEName()
                               + QStringLiteral("/(sqlite)\\tpv2|8152|UPDATE V_TA_RUBROS SET [Descripcion]='YERBAS D''ORO'   "
                                                "WHERE IDRUBRO = '   7'")});
    EXPECT_EQ(rubros(QStringLiteral("TPV2")), QStringList{QStringLiteral("   7|YERBAS")});
    EXPECT_EQ(rubros(QStringLiteral("TPV1")), rubros(QStringLiteral("KELO")));
    EXPECT_EQ(rubros(QStringLiteral("GRUPO")), rubros(QStringLiteral("KELO")));
}

// What a point of sale's own table refuses (a column that takes no empty
// value, a rule, a repeated value, a view at the table's name) reaches the
// user and AUX_ERR in the engine's Spanish words with the server's number: an
// insert in its box ("Atencion"), an update in its own ("Atención"), one
// AUX_ERR row with the statement. That point of sale keeps what it had; the
// other destinations get the article.
TEST_F(ActualizaGEmpresasTest, LoQueRechazaLaTablaDeUnPuntoDeVentaSeDiceEnCastellano)
{
    const QString art = QStringLiteral("'                      123'");
    const QString columnas = QStringLiteral(
        "IdArticulo VARCHAR(25) COLLATE KELOCI NOT NULL PRIMARY KEY, Descripcion VARCHAR(100) COLLATE KELOCI%1, "
        "PRESENTACION VARCHAR(50) COLLATE KELOCI%2");
    const QString tabla = QStringLiteral("CREATE TABLE V_MA_ARTICULOS (") + columnas + QStringLiteral(")");
    const QString fila = QStringLiteral("INSERT INTO %1 (IdArticulo, Descripcion) VALUES ('                      %2', '%3')");
    const QString enTabla = QStringLiteral("V_MA_ARTICULOS");
    const QString vista = QStringLiteral(
        "CREATE VIEW V_MA_ARTICULOS AS SELECT IdArticulo, Descripcion, PRESENTACION FROM ARTICULOS_TPV");
    const QString insert = QStringLiteral("INSERT INTO V_MA_ARTICULOS([IdArticulo],[Descripcion],[PRESENTACION])  VALUES "
                                          "('                      123','YERBA 1KG',Null)");
    const QString update = QStringLiteral("UPDATE V_MA_ARTICULOS SET [Descripcion]='YERBA 1KG'   WHERE IDARTICULO = ") + art;
    const QString noEsActualizable = QStringLiteral(
        "La vista 'V_MA_ARTICULOS' no es actualizable: no se pueden insertar, modificar ni borrar sus filas. Error de ");
    const QString check = QStringLiteral(" CONSTRAINT CK_ARTICULOS_DESCRIPCION CHECK (length(Descripcion) >= 10)");
    const QString conflicto = QStringLiteral(
        " entró en conflicto con la restricción CHECK \"CK_ARTICULOS_DESCRIPCION\". El conflicto se produjo en la tabla "
        "'V_MA_ARTICULOS'.");
    struct Caso {
        const char* nombre;
        QStringList tpv1;        // TPV1's table of articles and what it holds
        bool actualiza;          // TPV1 has the article: the copy updates it
        long nativo;
        QString descripcion;
    } casos[] = {
        {"a column without an empty value", {tabla.arg(QString(), QStringLiteral(" NOT NULL"))}, false, 515,
         QStringLiteral("No se puede insertar el valor NULL en la columna 'PRESENTACION', tabla 'V_MA_ARTICULOS'; la "
                        "columna no admite valores NULL. Error de INSERT.")},
        {"a rule, insert", {tabla.arg(check, QString())}, false, 547, QStringLiteral("La instrucción INSERT") + conflicto},
        {"a rule, update", {tabla.arg(check, QString()), fila.arg(enTabla, QStringLiteral("123"), QStringLiteral("YERBA 1 KILO"))},
         true, 547, QStringLiteral("La instrucción UPDATE") + conflicto},
        {"a unique value",
         {tabla.arg(QStringLiteral(" UNIQUE"), QString()), fila.arg(enTabla, QStringLiteral("124"), QStringLiteral("YERBA 1KG"))},
         false, 2627,
         QStringLiteral("Infracción de la restricción UNIQUE KEY 'UQ_V_MA_ARTICULOS'. No se puede insertar una clave "
                        "duplicada en el objeto 'V_MA_ARTICULOS': ya hay una fila con el mismo valor en la columna "
                        "'Descripcion'.")},
        {"a unique index",
         {tabla.arg(QString(), QString()),
          QStringLiteral("CREATE UNIQUE INDEX IX_ARTICULOS_DESCRIPCION ON V_MA_ARTICULOS (Descripcion)"),
          fila.arg(enTabla, QStringLiteral("123"), QStringLiteral("YERBA 1 KILO")),
          fila.arg(enTabla, QStringLiteral("124"), QStringLiteral("YERBA 1KG"))},
         true, 2601,
         QStringLiteral("No se puede grabar una fila de clave duplicada en el objeto 'V_MA_ARTICULOS' con el índice único "
                        "'IX_ARTICULOS_DESCRIPCION': ya hay una fila con el mismo valor en la columna 'Descripcion'.")},
        {"a view, insert",
         {QStringLiteral("CREATE TABLE ARTICULOS_TPV (") + columnas.arg(QString(), QString()) + QStringLiteral(")"), vista},
         false, 4405, noEsActualizable + QStringLiteral("INSERT.")},
        {"a view, update",
         {QStringLiteral("CREATE TABLE ARTICULOS_TPV (") + columnas.arg(QString(), QString()) + QStringLiteral(")"), vista,
          fila.arg(QStringLiteral("ARTICULOS_TPV"), QStringLiteral("123"), QStringLiteral("YERBA 1 KILO"))},
         true, 4405, noEsActualizable + QStringLiteral("UPDATE.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        creaBases();
        ejecuta(QStringLiteral("KELO"), {QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion) VALUES "
                                                        "('                      123', 'YERBA 1KG')")});
        ejecuta(QStringLiteral("TPV1"), QStringList{QStringLiteral("DROP TABLE V_MA_ARTICULOS")} + c.tpv1);
        const QStringList antes = filas(QStringLiteral("TPV1"), QStringLiteral("SELECT * FROM V_MA_ARTICULOS ORDER BY 1"));
        const QString sentencia = c.actualiza ? update : insert;
        {
            prompt::ScriptedPrompt sp;
            if (c.actualiza)
                sp.expectMsgBox(c.descripcion + QStringLiteral("\r\nNo se pudo actualizar la base de datos TPV1 Server: "
                                                               "(sqlite)\\tpv1"),
                                prompt::vbOK, prompt::vbCritical, QStringLiteral("Atención"));
            else
                sp.expectMsgBox(QStringLiteral("Error en base de datos ") + c.descripcion, prompt::vbOK,
                                prompt::vbInformation, QStringLiteral("Atencion"));
            ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, art);
            EXPECT_TRUE(sp.verify());
        }
        EXPECT_EQ(logs_.value(kTpv1).value(1), sentencia);
        EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, Error, rtrim(Descripcion), sql FROM AUX_ERR")),
                  QStringList{vb::App::EXEName() + QStringLiteral("/(sqlite)\\tpv1|%1|").arg(c.nativo) + c.descripcion
                              + QLatin1Char('|') + sentencia});
        EXPECT_EQ(filas(QStringLiteral("TPV1"), QStringLiteral("SELECT * FROM V_MA_ARTICULOS ORDER BY 1")), antes);
        for (const char* b : {"TPV2", "GRUPO"})
            EXPECT_EQ(filas(QString::fromLatin1(b), QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS")),
                      QStringList{QStringLiteral("YERBA 1KG")})
                << b;
    }
}

// Columns named with a blank, a double quote, a closing bracket and an
// accent, in the shop's article table and in a point of sale's: the copy
// names each between brackets ("]" doubled), so the article reaches that
// point of sale inserted and then updated, each value in its column; the
// others, without those columns, get it too, and nothing is told. A value
// the point of sale's column refuses is told naming that column.
TEST_F(ActualizaGEmpresasTest, LasColumnasDeNombresRarosLleganALosPuntosDeVenta)
{
    const QString art = QStringLiteral("'                      123'");
    const QString donde = QStringLiteral(" WHERE IDARTICULO = ") + art;
    const QString raras =
        QStringLiteral("\"Pres larga\" VARCHAR(20)%1, \"Pres\"\"q\" VARCHAR(20), \"Pres]b\" VARCHAR(20), "
                       "\"Presentación\" VARCHAR(20)");
    const QString tpv1 = QStringLiteral("CREATE TABLE V_MA_ARTICULOS (IdArticulo VARCHAR(25) PRIMARY KEY, "
                                        "Descripcion VARCHAR(100), ")
                         + raras + QStringLiteral(")");
    const QString lee = QStringLiteral("SELECT IdArticulo, Descripcion, \"Pres larga\", \"Pres\"\"q\", \"Pres]b\", "
                                       "\"Presentación\" FROM V_MA_ARTICULOS");
    const QString columnas =
        QStringLiteral("[IdArticulo],[Descripcion],[Pres larga],[Pres\"q],[Pres]]b],[Presentación]");
    const auto preparadas = [&](const QString& noNulo) {
        creaBases();
        ejecuta(QStringLiteral("KELO"),
                {QStringLiteral("ALTER TABLE V_MA_ARTICULOS ADD COLUMN \"Pres larga\" VARCHAR(20)"),
                 QStringLiteral("ALTER TABLE V_MA_ARTICULOS ADD COLUMN \"Pres\"\"q\" VARCHAR(20)"),
                 QStringLiteral("ALTER TABLE V_MA_ARTICULOS ADD COLUMN \"Pres]b\" VARCHAR(20)"),
                 QStringLiteral("ALTER TABLE V_MA_ARTICULOS ADD COLUMN \"Presentación\" VARCHAR(20)"),
                 QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, \"Pres\"\"q\", \"Pres]b\", "
                                "\"Presentación\") VALUES (") + art + QStringLiteral(", 'YERBA 1KG', 'co\"milla', "
                                                                                   "'cor]chete', 'acentó')")});
        ejecuta(QStringLiteral("TPV1"), {QStringLiteral("DROP TABLE V_MA_ARTICULOS"), tpv1.arg(noNulo)});
    };

    preparadas(QString());
    ejecuta(QStringLiteral("KELO"), {QStringLiteral("UPDATE V_MA_ARTICULOS SET \"Pres larga\" = 'lar ga'")});
    struct Paso {
        const char* nombre;
        QString enLaPrincipal;
        QString fila;            // TPV1's row after the copy
        QString escritura;       // the copy's write there
    } pasos[] = {
        {"inserted", QString(), QStringLiteral("                      123|YERBA 1KG|lar ga|co\"milla|cor]chete|acentó"),
         QStringLiteral("INSERT INTO V_MA_ARTICULOS(") + columnas + QStringLiteral(")  VALUES (") + art
             + QStringLiteral(",'YERBA 1KG','lar ga','co\"milla','cor]chete','acentó')")},
        {"updated",
         QStringLiteral("UPDATE V_MA_ARTICULOS SET \"Pres larga\" = 'otra larga', \"Pres\"\"q\" = 'q\"2', "
                        "\"Pres]b\" = ']2', \"Presentación\" = 'ñ'"),
         QStringLiteral("                      123|YERBA 1KG|otra larga|q\"2|]2|ñ"),
         QStringLiteral("UPDATE V_MA_ARTICULOS SET [Pres larga]='otra larga'  , [Pres\"q]='q\"2'  , [Pres]]b]=']2'  , "
                        "[Presentación]='ñ'  ") + donde},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.nombre);
        if (!p.enLaPrincipal.isEmpty())
            ejecuta(QStringLiteral("KELO"), {p.enLaPrincipal});
        logs_.clear();
        gDB().gCnn.clearStatementLog();
        AnotaMensajes mensajes;
        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, art);
        for (const auto& m : mensajes.mensajes)
            ADD_FAILURE() << m.texto.toStdString();
        EXPECT_EQ(filas(QStringLiteral("TPV1"), lee), QStringList{p.fila});
        EXPECT_EQ(logs_.value(kTpv1), (QStringList{QStringLiteral("SELECT * FROM V_MA_ARTICULOS") + donde, p.escritura}));
        for (const char* b : {"TPV2", "GRUPO"})
            EXPECT_EQ(filas(QString::fromLatin1(b), QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS")),
                      QStringList{QStringLiteral("YERBA 1KG")})
                << b;
        EXPECT_TRUE(auxErr().isEmpty()) << auxErr().join(QLatin1Char('\n')).toStdString();
        // The insert reads the shop's row by the point of sale's columns.
        if (p.escritura.startsWith(QLatin1String("INSERT")))
            EXPECT_TRUE(logPrincipal().contains(QStringLiteral("SELECT ") + columnas
                                                + QStringLiteral(" FROM [KELO].DBO.V_MA_ARTICULOS") + donde))
                << logPrincipal().join(QLatin1Char('\n')).toStdString();
    }
    // The point of sale's "Pres larga" takes no empty value, and the shop has none.
    preparadas(QStringLiteral(" NOT NULL"));
    const QString descripcion = QStringLiteral("No se puede insertar el valor NULL en la columna 'Pres larga', tabla "
                                               "'V_MA_ARTICULOS'; la columna no admite valores NULL. Error de INSERT.");
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Error en base de datos ") + descripcion, prompt::vbOK, prompt::vbInformation,
                        QStringLiteral("Atencion"));
        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, art);
        EXPECT_TRUE(sp.verify());
    }
    const QString insert = QStringLiteral("INSERT INTO V_MA_ARTICULOS(") + columnas + QStringLiteral(")  VALUES (") + art
                           + QStringLiteral(",'YERBA 1KG',Null,'co\"milla','cor]chete','acentó')");
    EXPECT_EQ(logs_.value(kTpv1).value(1), insert);
    EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, Error, rtrim(Descripcion), sql FROM AUX_ERR")),
              QStringList{vb::App::EXEName() + QStringLiteral("/(sqlite)\\tpv1|515|") + descripcion
                                    + QLatin1Char('|') + insert});
    EXPECT_TRUE(filas(QStringLiteral("TPV1"), lee).isEmpty());
}

// The article saved with a brand made for it: the master rows it refers to
// (category, brand, unit) reach every replica in the article's own step,
// the group database too although its list names neither brands nor units.
// A replica that refuses one of them gets none of it.
class ArticuloConSusTablas : public ActualizaGEmpresasTest {
protected:
    const QString kArt = QStringLiteral("'                      123'");
    void guardado()
    {
        ejecuta(QStringLiteral("KELO"),
                {QStringLiteral("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   7', 'YERBAS')"),
                 QStringLiteral("INSERT INTO V_TA_TIPOARTICULO (idTipo, Descripcion) VALUES ('   1', 'ANDINA'), "
                                "(' 021', 'ANDINA SA')"),
                 QStringLiteral("INSERT INTO V_TA_UNIDAD (idunidad, Descripcion) VALUES ('UN', 'UNIDAD')"),
                 QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, idRubro, idTipo, IdUnidad) VALUES "
                                "('                      123', 'YERBA 1KG', '   7', ' 021', 'UN')")});
        // TPV1 holds the article as it was before, with its old brand and an
        // older description of the category; TPV2 and the group have nothing.
        ejecuta(QStringLiteral("TPV1"),
                {QStringLiteral("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   7', 'YERBA')"),
                 QStringLiteral("INSERT INTO V_TA_TIPOARTICULO (idTipo, Descripcion) VALUES ('   1', 'ANDINA')"),
                 QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, idRubro, idTipo, IdUnidad) VALUES "
                                "('                      123', 'YERBA 1KG', '   7', '   1', 'UN')")});
    }
    // The article and the rows it refers to, as a database holds them.
    QStringList articulo(const QString& base)
    {
        return filas(base, QStringLiteral(
                               "SELECT a.Descripcion, a.idTipo, t.Descripcion, a.idRubro, r.Descripcion, a.IdUnidad, "
                               "u.Descripcion FROM V_MA_ARTICULOS a JOIN V_TA_TIPOARTICULO t ON t.idTipo = a.idTipo "
                               "JOIN V_TA_RUBROS r ON r.idRubro = a.idRubro JOIN V_TA_UNIDAD u ON u.idunidad = a.IdUnidad"));
    }
    QStringList todo(const QString& base)
    {
        QStringList r;
        for (const char* t : {"V_MA_ARTICULOS", "V_TA_RUBROS", "V_TA_TIPOARTICULO", "V_TA_UNIDAD"})
            r << filas(base, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(t)));
        return r;
    }
};

TEST_F(ArticuloConSusTablas, ReachEveryReplicaWithTheArticle)
{
    guardado();
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, kArt);
    const QStringList esperado = articulo(QStringLiteral("KELO"));
    ASSERT_EQ(esperado, QStringList{QStringLiteral("YERBA 1KG| 021|ANDINA SA|   7|YERBAS|UN|UNIDAD")});
    for (const char* b : {"TPV1", "TPV2", "GRUPO"})
        EXPECT_EQ(articulo(QString::fromLatin1(b)), esperado) << b;

    // Each master row is tested, then written when missing or different,
    // before the article, in the article's transaction.
    const QStringList tpv2 = logs_.value(kTpv2);
    ASSERT_EQ(tpv2.size(), 8) << tpv2.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tpv2.mid(0, 7),
              (QStringList{QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO = ") + kArt,
                           QStringLiteral("SELECT * FROM V_TA_RUBROS WHERE IDRUBRO = '   7'"),
                           QStringLiteral("INSERT INTO V_TA_RUBROS([idRubro],[Descripcion],[pesable])  VALUES ('   7','YERBAS',0)"),
                           QStringLiteral("SELECT * FROM V_TA_TIPOARTICULO WHERE IDTIPO = ' 021'"),
                           QStringLiteral("INSERT INTO V_TA_TIPOARTICULO([idTipo],[Descripcion])  VALUES (' 021','ANDINA SA')"),
                           QStringLiteral("SELECT * FROM V_TA_UNIDAD WHERE IDUNIDAD = 'UN'"),
                           QStringLiteral("INSERT INTO V_TA_UNIDAD([idunidad],[Descripcion])  VALUES ('UN','UNIDAD')")}));
    EXPECT_TRUE(tpv2.last().startsWith(QStringLiteral("INSERT INTO V_MA_ARTICULOS("))) << tpv2.last().toStdString();
    const QStringList tpv1 = logs_.value(kTpv1);
    EXPECT_TRUE(tpv1.contains(QStringLiteral("UPDATE V_TA_RUBROS SET [Descripcion]='YERBAS'   WHERE IDRUBRO = '   7'")))
        << tpv1.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(tpv1.last().startsWith(QStringLiteral("UPDATE V_MA_ARTICULOS SET [idTipo]=' 021'"))) << tpv1.last().toStdString();
    EXPECT_TRUE(auxErr().isEmpty());

    // Saved again unchanged: every row is there, nothing is written.
    logs_.clear();
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, kArt);
    for (const QString& d : {kTpv1, kTpv2, kGrupo})
        for (const QString& sql : logs_.value(d))
            EXPECT_TRUE(sql.startsWith(QLatin1String("SELECT"))) << sql.toStdString();
}

TEST_F(ArticuloConSusTablas, AReplicaThatRefusesAMasterRowIsLeftWithoutTheArticle)
{
    guardado();
    for (const char* b : {"TPV1", "TPV2"})
        ejecuta(QString::fromLatin1(b), {QStringLiteral("CREATE TRIGGER sin_marcas_nuevas BEFORE INSERT ON V_TA_TIPOARTICULO "
                                                        "BEGIN SELECT RAISE(ABORT, 'marca rechazada'); END")});
    const QStringList tpv1 = todo(QStringLiteral("TPV1"));
    const QStringList tpv2 = todo(QStringLiteral("TPV2"));
    AnotaMensajes mensajes;
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, kArt);
    // Neither the article nor its category or unit: each replica as it was.
    EXPECT_EQ(todo(QStringLiteral("TPV1")), tpv1);
    EXPECT_EQ(todo(QStringLiteral("TPV2")), tpv2);
    EXPECT_EQ(articulo(QStringLiteral("GRUPO")), articulo(QStringLiteral("KELO")));
    ASSERT_EQ(mensajes.mensajes.size(), 2);
    for (const auto& m : mensajes.mensajes) {
        EXPECT_TRUE(m.texto.startsWith(QStringLiteral("Error en base de datos "))) << m.texto.toStdString();
        EXPECT_TRUE(m.texto.contains(QStringLiteral("marca rechazada"))) << m.texto.toStdString();
        EXPECT_EQ(m.titulo, QStringLiteral("Atencion"));
    }
    const QStringList aux = filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, sql FROM AUX_ERR ORDER BY 1"));
    const QString insert = QStringLiteral("|INSERT INTO V_TA_TIPOARTICULO([idTipo],[Descripcion])  VALUES (' 021','ANDINA SA')");
    EXPECT_EQ(aux, (QStringList{vb::App::EXEName() + QStringLiteral("/(sqlite)\\tpv1") + insert,
                                vb::App::EXEName() + QStringLiteral("/(sqlite)\\tpv2") + insert}));
}

// The master rows a destination already has that say something else: each
// follows that destination's own rules for its table. Changed only where
// they send it the table and allow updates (a point of sale without
// OL_ExceptoTablas for categories and units; the group with the table in
// GRP_Tablas and updates in GRP_Tipos); elsewhere kept as they are (brands
// never go to points of sale), with one AUX_ERR row and one line of the
// message each, saying under what the article is filed there. A row the
// destination lacks is added wherever the article goes.
TEST_F(ArticuloConSusTablas, LasFilasQueUnDestinoYaTieneSiguenSusReglas)
{
    const QString kTpv1Marca = QStringLiteral(
        "En el Punto de ventas CAJA MOSTRADOR la marca 021 se llama \"ANDINA VIEJA\" y no \"ANDINA SA\": allí el "
        "artículo queda con esa marca.");
    const QString kTpv2Rubro = QStringLiteral(
        "En el Punto de ventas SUCURSAL NORTE el rubro 7 se llama \"YERBA\" y no \"YERBAS\": allí el artículo queda en "
        "ese rubro.");
    const QString kTpv2Unidad = QStringLiteral(
        "En el Punto de ventas SUCURSAL NORTE la unidad de medida UN se llama \"UNIDADES\" y no \"UNIDAD\": allí el "
        "artículo queda con esa unidad de medida.");
    const QString kGrupoRubro = QStringLiteral(
        "En la base de datos del grupo GRUPO el rubro 7 se llama \"YERBA\" y no \"YERBAS\": allí el artículo queda en "
        "ese rubro.");
    const QString kGrupoMarca = QStringLiteral(
        "En la base de datos del grupo GRUPO la marca 021 se llama \"ANDINA VIEJA\" y no \"ANDINA SA\": allí el "
        "artículo queda con esa marca.");
    const QString selRubro = QStringLiteral("SELECT * FROM V_TA_RUBROS WHERE IDRUBRO = '   7'");
    const QString selMarca = QStringLiteral("SELECT * FROM V_TA_TIPOARTICULO WHERE IDTIPO = ' 021'");
    const QString selUnidad = QStringLiteral("SELECT * FROM V_TA_UNIDAD WHERE IDUNIDAD = 'UN'");
    const QString tpv1 = vb::App::EXEName() + QStringLiteral("/(sqlite)\\tpv1|0|");
    const QString tpv2 = vb::App::EXEName() + QStringLiteral("/(sqlite)\\tpv2|0|");
    const QString grupo = vb::App::EXEName() + QStringLiteral("/(sqlite)\\grupo|0|");
    struct Caso {
        const char* nombre;
        const char* tipos;    // GRP_Tipos
        const char* tablas;   // GRP_Tablas
        QStringList mensaje;
        QStringList auxErr;   // Proceso|Error|Descripcion|sql
        const char* grupo;    // the article and its rows at the group: brand, category, unit
    } casos[] = {
        {"group: categories listed, updates allowed", "110", "|V_MA_ARTICULOS|V_TA_RUBROS|",
         {kTpv1Marca, kTpv2Rubro, kTpv2Unidad, kGrupoMarca},
         {tpv1 + kTpv1Marca + "|" + selMarca, tpv2 + kTpv2Rubro + "|" + selRubro, tpv2 + kTpv2Unidad + "|" + selUnidad,
          grupo + kGrupoMarca + "|" + selMarca},
         "YERBA 1KG| 021|ANDINA VIEJA|   7|YERBAS|UN|UNIDAD"},
        {"group: every table listed, no updates", "100",
         "|V_MA_ARTICULOS|V_TA_RUBROS|V_TA_TIPOARTICULO|V_TA_UNIDAD|",
         {kTpv1Marca, kTpv2Rubro, kTpv2Unidad, kGrupoRubro, kGrupoMarca},
         {tpv1 + kTpv1Marca + "|" + selMarca, tpv2 + kTpv2Rubro + "|" + selRubro, tpv2 + kTpv2Unidad + "|" + selUnidad,
          grupo + kGrupoRubro + "|" + selRubro, grupo + kGrupoMarca + "|" + selMarca},
         "YERBA 1KG| 021|ANDINA VIEJA|   7|YERBA|UN|UNIDAD"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        creaBases();
        guardado();
        config(QStringLiteral("GRP_Tipos"), QString::fromLatin1(c.tipos));
        config(QStringLiteral("GRP_Tablas"), QString(), QString::fromLatin1(c.tablas));
        // TPV1 keeps categories and units as the main database sends them,
        // but has its own old name of the new brand; TPV2 keeps its own code
        // tables; the group has old names of the category and the brand.
        ejecuta(QStringLiteral("TPV1"),
                {QStringLiteral("INSERT INTO V_TA_TIPOARTICULO (idTipo, Descripcion) VALUES (' 021', 'ANDINA VIEJA')"),
                 QStringLiteral("INSERT INTO V_TA_UNIDAD (idunidad, Descripcion) VALUES ('UN', 'UNIDADES')")});
        ejecuta(QStringLiteral("KELO"), {QStringLiteral("UPDATE V_TA_TPV SET OL_ExceptoTablas = 1 "
                                                        "WHERE CODIGO = '                        2'")});
        ejecuta(QStringLiteral("TPV2"),
                {QStringLiteral("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   7', 'YERBA')"),
                 QStringLiteral("INSERT INTO V_TA_UNIDAD (idunidad, Descripcion) VALUES ('UN', 'UNIDADES')")});
        ejecuta(QStringLiteral("GRUPO"),
                {QStringLiteral("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   7', 'YERBA')"),
                 QStringLiteral("INSERT INTO V_TA_TIPOARTICULO (idTipo, Descripcion) VALUES (' 021', 'ANDINA VIEJA')"),
                 QStringLiteral("INSERT INTO V_TA_UNIDAD (idunidad, Descripcion) VALUES ('UN', 'UNIDAD')")});
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(c.mensaje.join(QStringLiteral("\r\n")), prompt::vbOK, prompt::vbExclamation,
                        QStringLiteral("Atención"));
        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, kArt);
        sp.verify();
        EXPECT_EQ(articulo(QStringLiteral("TPV1")),
                  QStringList{QStringLiteral("YERBA 1KG| 021|ANDINA VIEJA|   7|YERBAS|UN|UNIDAD")});
        EXPECT_EQ(articulo(QStringLiteral("TPV2")),
                  QStringList{QStringLiteral("YERBA 1KG| 021|ANDINA SA|   7|YERBA|UN|UNIDADES")});
        EXPECT_EQ(articulo(QStringLiteral("GRUPO")), QStringList{QString::fromLatin1(c.grupo)});
        EXPECT_EQ(filas(QStringLiteral("KELO"),
                        QStringLiteral("SELECT Proceso, Error, rtrim(Descripcion), sql FROM AUX_ERR ORDER BY ID")),
                  c.auxErr);
    }
}

// A point of sale whose database another program holds (a process of its
// own) while the article is copied: told as the lock it is and recorded as
// any destination that missed the row, its register left as it was (the
// terminal answered); the others are written, and it too once released.
// Held so that it cannot even be read, or only written.
TEST_F(ArticuloConSusTablas, UnPuntoDeVentaRetenidoPorOtroProgramaQuedaRegistrado)
{
    const testsupport::EsperaDeBloqueo espera(300);
    const QString enUso = QString::fromUtf8(testsupport::kDatosEnUso);
    struct Caso {
        const char* nombre;
        testsupport::BloqueoAjeno::Tipo tipo;
        const char* sql;   // what was being done
    } casos[] = {
        {"held whole", testsupport::BloqueoAjeno::Exclusivo, ""},
        // The copy's transaction begins by taking the write lock: it waits
        // for the other program there, before any statement of its own.
        {"held for writing", testsupport::BloqueoAjeno::Escritura, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        creaBases();
        guardado();
        const QStringList antes = todo(QStringLiteral("TPV1"));
        const QString registro = QStringLiteral("SELECT ULTIMA_DETECCION, PEND_ARTICULOS FROM V_TA_TPV ORDER BY CODIGO");
        const QStringList registroAntes = filas(QStringLiteral("KELO"), registro);
        {
            testsupport::OtroPrograma otro(archivo(QStringLiteral("TPV1")), c.tipo);
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(enUso + QStringLiteral("\r\nNo se pudo actualizar la base de datos TPV1 Server: (sqlite)\\tpv1"),
                            prompt::vbOK, prompt::vbCritical, QStringLiteral("Atención"));
            ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, kArt);
            sp.verify();
            otro.libera();
        }
        EXPECT_EQ(todo(QStringLiteral("TPV1")), antes);
        for (const char* b : {"TPV2", "GRUPO"})
            EXPECT_EQ(articulo(QString::fromLatin1(b)), articulo(QStringLiteral("KELO"))) << b;
        EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, Error, rtrim(Descripcion), sql FROM AUX_ERR")),
                  QStringList{vb::App::EXEName() + QStringLiteral("/(sqlite)\\tpv1|1222|") + enUso + QStringLiteral("|")
                              + QString::fromLatin1(c.sql)});
        EXPECT_EQ(filas(QStringLiteral("KELO"), registro), registroAntes);

        // Released: the next save reaches it.
        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, kArt);
        EXPECT_EQ(articulo(QStringLiteral("TPV1")), articulo(QStringLiteral("KELO")));
    }
}

// A point of sale's own database: only the article table, with the four
// columns the point of sale uses (none for the category, brand or unit). The
// article reaches it inserted, updated and deleted, each time with the
// columns it has there and nothing else; nothing is told, nothing recorded,
// and the register marks it connected.
TEST_F(ArticuloConSusTablas, UnPuntoDeVentaConSoloSusColumnasRecibeElArticulo)
{
    guardado();
    ejecuta(QStringLiteral("KELO"), {QStringLiteral("UPDATE V_MA_ARTICULOS SET precio1 = 150.5, Exento = 1")});
    const QString tpv1 = archivo(QStringLiteral("TPV1"));
    ASSERT_TRUE(testsupport::writeFile(tpv1, QByteArray()));
    ejecuta(QStringLiteral("TPV1"), {QStringLiteral("CREATE TABLE V_MA_ARTICULOS (IDARTICULO VARCHAR(25) PRIMARY KEY, "
                                                    "DESCRIPCION VARCHAR(100), PRECIO1 MONEY, EXENTO BIT)")});
    const QString lee = QStringLiteral("SELECT IDARTICULO, DESCRIPCION, PRECIO1, EXENTO FROM V_MA_ARTICULOS");
    const QString donde = QStringLiteral(" WHERE IDARTICULO = ") + kArt;
    const QString registro = QStringLiteral("SELECT CONECTADO, ULTIMA_DETECCION IS NULL FROM V_TA_TPV WHERE CODIGO = "
                                            "'                        1'");
    struct Paso {
        const char* nombre;
        QString enLaPrincipal;   // what was saved there
        long operacion;
        QStringList tpv1;        // the rows there after the copy
        QStringList sentencias;  // the copy's statements there
    } pasos[] = {
        {"inserted", QString(), 2, {QStringLiteral("                      123|YERBA 1KG|150.5|true")},
         {QStringLiteral("SELECT * FROM V_MA_ARTICULOS") + donde,
          QStringLiteral("INSERT INTO V_MA_ARTICULOS([IDARTICULO],[DESCRIPCION],[PRECIO1],[EXENTO])  VALUES (") + kArt
              + QStringLiteral(",'YERBA 1KG',150.5,1)")}},
        {"updated", QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'YERBA 2KG', precio1 = 160, idRubro = NULL"),
         2, {QStringLiteral("                      123|YERBA 2KG|160|true")},
         {QStringLiteral("SELECT * FROM V_MA_ARTICULOS") + donde,
          QStringLiteral("UPDATE V_MA_ARTICULOS SET [DESCRIPCION]='YERBA 2KG'  , [PRECIO1]=160  ") + donde}},
        {"deleted", QStringLiteral("DELETE FROM V_MA_ARTICULOS"), 3, {},
         {QStringLiteral("DELETE V_MA_ARTICULOS") + donde}},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.nombre);
        if (!p.enLaPrincipal.isEmpty())
            ejecuta(QStringLiteral("KELO"), {p.enLaPrincipal});
        logs_.clear();
        AnotaMensajes mensajes;
        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), p.operacion, kArt);
        for (const auto& m : mensajes.mensajes)
            ADD_FAILURE() << m.texto.toStdString();
        EXPECT_EQ(filas(QStringLiteral("TPV1"), lee), p.tpv1);
        EXPECT_EQ(logs_.value(kTpv1), p.sentencias);
        EXPECT_EQ(filas(QStringLiteral("TPV2"), lee), p.tpv1);   // a whole shop, alike
        EXPECT_TRUE(auxErr().isEmpty()) << auxErr().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(filas(QStringLiteral("KELO"), registro), QStringList{QStringLiteral("true|1")});
    }
    EXPECT_EQ(filas(QStringLiteral("TPV1"), QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')")),
              QStringList{QStringLiteral("V_MA_ARTICULOS")});
}

// A point of sale whose database lacks the table copied (a shop without it,
// or a database of the point of sale's own with other tables of the copy):
// the copy cannot write it there. Told as the copy meets it, recorded in
// AUX_ERR with that message, and marked not connected and pending as one the
// copy did not reach (the articles program marks articles and prices); the
// others get the article, and nothing is written to it. A later save goes
// the same way.
TEST_F(ArticuloConSusTablas, UnPuntoDeVentaSinLaTablaCopiadaQuedaPendiente)
{
    struct Caso {
        const char* nombre;
        bool deLaTienda;   // a whole shop without the table; else a file of its own
        QStringList sql;
    } casos[] = {
        {"a shop without the article table", true, {QStringLiteral("DROP TABLE V_MA_ARTICULOS")}},
        {"a database with the categories only", false,
         {QStringLiteral("CREATE TABLE V_TA_RUBROS (idRubro VARCHAR(4) PRIMARY KEY, Descripcion VARCHAR(50))")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        creaBases();
        gProgramasPendientes().articulos << vb::App::EXEName();
        guardado();
        const QString tpv1 = archivo(QStringLiteral("TPV1"));
        if (!c.deLaTienda)
            ASSERT_TRUE(testsupport::writeFile(tpv1, QByteArray()));
        ejecuta(QStringLiteral("TPV1"), c.sql);
        const QByteArray huella = testsupport::HuellaDe(tpv1);
        const QString falta = QStringLiteral("No existe la tabla o vista V_MA_ARTICULOS en la base de datos ")
                              + QDir::toNativeSeparators(tpv1) + QLatin1Char('.');
        for (int vez = 1; vez <= 2; ++vez) {
            SCOPED_TRACE(vez);
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(falta + QStringLiteral("\r\nNo se pudo actualizar la base de datos TPV1 Server: (sqlite)\\tpv1"),
                            prompt::vbOK, prompt::vbCritical, QStringLiteral("Atención"));
            ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, kArt);
            sp.verify();
            EXPECT_EQ(filas(QStringLiteral("KELO"),
                            QStringLiteral("SELECT Proceso, Error, rtrim(Descripcion), sql FROM AUX_ERR ORDER BY ID")),
                      QStringList(vez, vb::App::EXEName() + QStringLiteral("/(sqlite)\\tpv1|208|") + falta + QLatin1Char('|')));
            EXPECT_EQ(filas(QStringLiteral("KELO"),
                            QStringLiteral("SELECT CONECTADO, ULTIMA_DETECCION IS NOT NULL, PEND_ARTICULOS, PEND_PRECIOS "
                                           "FROM V_TA_TPV WHERE INTERNET = 0 AND BAJA = 0 ORDER BY CODIGO")),
                      (QStringList{QStringLiteral("false|1|true|true"), QStringLiteral("true|0|false|false")}));
            for (const char* b : {"TPV2", "GRUPO"})
                EXPECT_EQ(articulo(QString::fromLatin1(b)), articulo(QStringLiteral("KELO"))) << b;
            EXPECT_EQ(testsupport::HuellaDe(tpv1), huella);
        }
    }
}

// The group's database without the table copied: it opens (it has other
// tables of the copy), and the copy meets the missing table at its first
// read there, told and recorded as any destination that refused the row; the
// points of sale get the article.
TEST_F(ArticuloConSusTablas, LaBaseDelGrupoSinLaTablaCopiadaLoDiceComoLaCopia)
{
    guardado();
    ejecuta(QStringLiteral("GRUPO"), {QStringLiteral("DROP TABLE V_MA_ARTICULOS")});
    const QString falta = QStringLiteral("No existe la tabla o vista V_MA_ARTICULOS en la base de datos ")
                          + QDir::toNativeSeparators(archivo(QStringLiteral("GRUPO"))) + QLatin1Char('.');
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(falta + QStringLiteral("\r\nNo se pudo actualizar la base de datos GRUPO Server: (sqlite)\\grupo"),
                    prompt::vbOK, prompt::vbCritical, QStringLiteral("Atención"));
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, kArt);
    sp.verify();
    EXPECT_EQ(filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, Error, rtrim(Descripcion), sql FROM AUX_ERR")),
              QStringList{vb::App::EXEName() + QStringLiteral("/(sqlite)\\grupo|208|") + falta
                          + QStringLiteral("|SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO = ") + kArt});
    for (const char* b : {"TPV1", "TPV2"})
        EXPECT_EQ(articulo(QString::fromLatin1(b)), articulo(QStringLiteral("KELO"))) << b;
}

// What the opening of a destination met, as its AUX_ERR row keeps it (the
// error and how its description begins), for what lies at its file's name.
struct Motivo {
    long error;
    QString descripcion;
    bool completa;   // else the beginning of the description (cut to the column's width)
};
Motivo motivoDe(const testsupport::ArchivoSinTienda& c, const QString& archivo, const char* base)
{
    const QString nombre = QDir::toNativeSeparators(archivo);
    const QString noEsTienda = QStringLiteral("El archivo ") + nombre + QStringLiteral(" no es una base de datos de KELO GESTION: ");
    switch (c.tipo) {
    case testsupport::ArchivoSinTienda::CeroBytes:
        return {4060, noEsTienda + QStringLiteral("está vacío."), true};
    case testsupport::ArchivoSinTienda::BaseAjena:
        return {4060, noEsTienda + QStringLiteral("no tiene ninguna de las tablas que se copian en ella."), true};
    case testsupport::ArchivoSinTienda::Texto:
        return {0, QStringLiteral("El archivo ") + nombre + QStringLiteral(" no es una base de datos válida (el archivo no tiene el formato de una base de datos)."),
                true};
    case testsupport::ArchivoSinTienda::Carpeta:
        return {4060, noEsArchivo(base, archivo), true};
    default:
        return {4060, sinArchivo(base), true};
    }
}

// A destination whose database is not there, or whose file is no shop of the
// suite (zero bytes, another program's database, a text file, a folder, a
// link to nowhere): the article misses it as it misses one that refuses it:
// one message (the point of sale's own, "No se pudo conectar ..."; for the
// group, the data layer's about its connection, in the words of what it
// met), one AUX_ERR row with what the opening met, and the others written.
// Nothing is written to what lies there. A point of sale the articles program could not
// reach is also marked not connected and pending in the register (articles
// and prices); the stock card, as any other program, marks nothing. A later
// save goes the same way. Run here and again as the articles program (this
// test program under its name).
TEST_F(ArticuloConSusTablas, UnDestinoSinTiendaQuedaRegistrado)
{
    const bool articulos = vb::App::EXEName() == kProgramaArticulos;
    const QString pendiente = articulos ? QStringLiteral("false|1|true|true") : QStringLiteral("false|1|false|false");
    const QString conectado = QStringLiteral("true|0|false|false");
    struct Caso {
        const char* base;
        QString proceso;
        QStringList registro;   // CONECTADO|ULTIMA_DETECCION set|PEND_ARTICULOS|PEND_PRECIOS of TPV1 and TPV2
    } casos[] = {
        {"TPV1", QStringLiteral("/(sqlite)\\tpv1"), {pendiente, conectado}},
        {"GRUPO", QStringLiteral("/(sqlite)\\grupo"), {conectado, conectado}},
    };
    for (const Caso& c : casos) {
        for (const testsupport::ArchivoSinTienda& a : testsupport::ArchivosSinTienda()) {
            SCOPED_TRACE(std::string(c.base) + ", " + a.nombre);
            creaBases();
            guardado();
            const QString archivoBase = archivo(QString::fromLatin1(c.base));
            testsupport::PonArchivoSinTienda(a, archivoBase);
            const QByteArray huella = testsupport::HuellaDe(archivoBase);
            const QStringList carpeta = QDir(QFileInfo(archivoBase).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            const Motivo motivo = motivoDe(a, archivoBase, c.base);
            for (int vez = 1; vez <= 2; ++vez) {
                SCOPED_TRACE(vez);
                AnotaMensajes mensajes;
                ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, kArt);
                ASSERT_EQ(mensajes.mensajes.size(), 1);
                const AnotaMensajes::Mensaje& m = mensajes.mensajes.first();
                if (QLatin1String(c.base) == QLatin1String("TPV1")) {
                    EXPECT_EQ(m.texto, QStringLiteral("No se pudo conectar al Punto de ventas CAJA MOSTRADOR"));
                    EXPECT_EQ(m.titulo, QStringLiteral("Aviso al operador"));
                    EXPECT_EQ(m.estilo, prompt::vbInformation);
                } else {
                    // Refused by what it is, opened (the check's) or not (the
                    // engine's): its own message, no advice about the login
                    // or the server.
                    EXPECT_EQ(m.texto, motivo.descripcion + QStringLiteral("\r\n\r\n - Desea Intentarlo Nuevamente??? "));
                    EXPECT_EQ(m.titulo, QStringLiteral(" Error de Conexion a Base de Datos"));
                }
                const QStringList aux = filas(QStringLiteral("KELO"), QStringLiteral("SELECT Proceso, Error, rtrim(Descripcion), sql FROM AUX_ERR ORDER BY ID"));
                ASSERT_EQ(aux.size(), vez);
                const QString inicio = vb::App::EXEName() + c.proceso + QLatin1Char('|') + QString::number(motivo.error)
                                       + QLatin1Char('|') + motivo.descripcion;
                for (const QString& fila : aux) {
                    if (motivo.completa)
                        EXPECT_EQ(fila, inicio + QLatin1Char('|'));
                    else
                        EXPECT_TRUE(fila.startsWith(inicio)) << fila.toStdString();
                }
                for (const char* b : {"TPV1", "TPV2", "GRUPO"})
                    if (QLatin1String(b) != QLatin1String(c.base))
                        EXPECT_EQ(articulo(QString::fromLatin1(b)), articulo(QStringLiteral("KELO"))) << b;
                EXPECT_EQ(filas(QStringLiteral("KELO"),
                                QStringLiteral("SELECT CONECTADO, ULTIMA_DETECCION IS NOT NULL, PEND_ARTICULOS, PEND_PRECIOS "
                                               "FROM V_TA_TPV WHERE INTERNET = 0 AND BAJA = 0 ORDER BY CODIGO")),
                          c.registro);
                EXPECT_EQ(testsupport::HuellaDe(archivoBase), huella);   // never created, written or emptied
                EXPECT_EQ(QDir(QFileInfo(archivoBase).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                          carpeta);
            }
            testsupport::QuitaLoQueHay(archivoBase);
        }
    }
    if (!articulos)
        CorreComo(kProgramaArticulos);
}

} // namespace

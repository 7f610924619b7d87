// The two error reporters, their log ZKERR.LOG and the failed-save messages.
#include "DatosFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/RegistroZkErr.h"
#include "data/RegistroZkErrC.h"
#include "data/ReportaError.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/App.h"
#include "platform/vb/Text1252.h"
#include "support/CarpetaLimitada.h"
#include "support/Fifo.h"

#include <iostream>
#include <unistd.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

class ReportesTest : public DatosTest {
protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        temporalPropio();
        app_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", programa_.path());
        zkerr::setReloj([] { return QDateTime(QDate(2026, 12, 10), QTime(21, 5, 33)); });
    }
    void TearDown() override
    {
        zkerr::setReloj(nullptr);
        app_.reset();
        DatosTest::TearDown();
    }
    QByteArray logTemp() const { return testsupport::readFile(tmp_.file(QStringLiteral("ZKERR.LOG"))); }
    QByteArray logPrograma() const { return testsupport::readFile(programa_.file(QStringLiteral("ZKERR.LOG"))); }
    static QByteArray linea(const QString& texto) { return vb::toWindows1252(texto + CRLF); }

    testsupport::ScratchDir programa_;
    std::unique_ptr<testsupport::EnvScope> app_;
};

struct CasoReporte {
    const char* nombre;
    long numero;
    QString descripcion;
    std::optional<int> botones;
    QVariant rutina;
    int respuesta;
    QString texto;           // box text
    int estilo;
    QString titulo;
    QString lineaReporta;    // ZKERR.LOG line of ReportaError
};

} // namespace

TEST_F(ReportesTest, ReportaErrorMuestraElErrorYAnotaLaRespuesta)
{
    const QString ini = QStringLiteral("12-10-2026 21:05:33 Rutina: ");
    const int ari = prompt::vbAbortRetryIgnore + prompt::vbCritical;
    const QList<CasoReporte> casos = {
        {"con rutina, Abortar", 11, QStringLiteral("Division by zero"), std::nullopt, QStringLiteral("Cfg"), prompt::vbAbort,
         QStringLiteral("Ha ocurrido el Siguiente Error (11) Division by zero"), ari,
         QStringLiteral("Kelo - Cfg Aviso al operador!!! - 2 "),
         ini + QStringLiteral("- Cfg Mensaje Ha ocurrido el Siguiente Error (11) Division by zero Respondio : Abortar")},
        {"sin rutina, Reintentar", 5, QStringLiteral("  Llamada no valida "), std::nullopt, QVariant(), prompt::vbRetry,
         QStringLiteral("Ha ocurrido el Siguiente Error (5) Llamada no valida"), ari,
         QStringLiteral("Kelo Aviso al operador!!! - 2 "),
         ini + QStringLiteral(" Mensaje Ha ocurrido el Siguiente Error (5) Llamada no valida Respondio : Reintentar")},
        {"sin descripcion, Ignorar", 9, QString(), std::nullopt, QStringLiteral("FormLoad"), prompt::vbIgnore,
         QStringLiteral("Ha ocurrido el Siguiente Error (9) "), ari, QStringLiteral("Kelo - FormLoad Aviso al operador!!! - 2 "),
         ini + QStringLiteral("- FormLoad Mensaje Ha ocurrido el Siguiente Error (9) Respondio : Ignorar")},
        {"negativo, Reintentar y Cancelar", -2147467259, QStringLiteral("Fallo"), prompt::vbRetryCancel,
         QStringLiteral("Conexion Base Remota"), prompt::vbCancel, QStringLiteral("Ha ocurrido el Siguiente Error (-2147467259) Fallo"),
         prompt::vbRetryCancel, QStringLiteral("Kelo - Conexion Base Remota Aviso al operador!!! - 2 "),
         ini + QStringLiteral("- Conexion Base Remota Mensaje Ha ocurrido el Siguiente Error (-2147467259) Fallo Respondio : Cancelar")},
        {"solo Aceptar", 13, QStringLiteral("Tipos"), prompt::vbOKOnly, QStringLiteral("X"), prompt::vbOK,
         QStringLiteral("Ha ocurrido el Siguiente Error (13) Tipos"), prompt::vbOKOnly, QStringLiteral("Kelo - X Aviso al operador!!! - 2 "),
         ini + QStringLiteral("- X Mensaje Ha ocurrido el Siguiente Error (13) Tipos Respondio : ")},
        {"Si y No", 13, QStringLiteral("Tipos"), prompt::vbYesNo, QStringLiteral("X"), prompt::vbYes,
         QStringLiteral("Ha ocurrido el Siguiente Error (13) Tipos"), prompt::vbYesNo, QStringLiteral("Kelo - X Aviso al operador!!! - 2 "),
         ini + QStringLiteral("- X Mensaje Ha ocurrido el Siguiente Error (13) Tipos Respondio : Si")},
    };
    QByteArray esperado;
    for (const CasoReporte& c : casos) {
        SCOPED_TRACE(c.nombre);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(c.texto, c.respuesta, c.estilo, c.titulo);
        const vb::VbError e(c.numero, c.descripcion, QStringLiteral("Kelo"));
        EXPECT_EQ(ReportaError(e, c.botones, c.rutina), c.respuesta);
        esperado += linea(c.lineaReporta);
        EXPECT_EQ(logTemp(), esperado);   // appended, one CR LF line each
    }
    EXPECT_TRUE(logPrograma().isEmpty());
}

// The program's own box of an end (one button, the stop icon): its line
// names the button pressed, where the reporter's own OK has no word.
TEST_F(ReportesTest, LaCajaDelFinAnotaLaPalabraDeSuBoton)
{
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (7) Sin memoria"), prompt::vbOK,
                    prompt::vbOKOnly + prompt::vbCritical, QStringLiteral(" - Inicio Aviso al operador!!! - 2 "));
    EXPECT_EQ(ReportaErrorDelFin(vb::VbError(7, QStringLiteral("Sin memoria")), QStringLiteral("Inicio")), prompt::vbOK);
    EXPECT_TRUE(sp.verify());
    EXPECT_EQ(logTemp(), linea(QStringLiteral("12-10-2026 21:05:33 Rutina: - Inicio Mensaje Ha ocurrido el Siguiente "
                                              "Error (7) Sin memoria Respondio : Aceptar")));
}

TEST_F(ReportesTest, UnErrorNumeroCeroNoMuestraNiAnotaNada)
{
    prompt::ScriptedPrompt sp;   // no box expected
    EXPECT_EQ(ReportaError(vb::VbError(0, QStringLiteral("nada")), QStringLiteral("Cfg")), 0);
    EXPECT_EQ(gDB().TratamientoErrores(vb::VbError(0, QStringLiteral("nada")), std::nullopt, QStringLiteral("Cfg")), 0);
    EXPECT_TRUE(logTemp().isEmpty());
    EXPECT_FALSE(QFile::exists(programa_.file(QStringLiteral("ZKERR.LOG"))));
}

TEST_F(ReportesTest, SinTempElLogVaALaCarpetaAuxiliar)
{
    testsupport::ScratchDir aux;
    testsupport::EnvScope tmpdir("TMPDIR", aux.path());
    testsupport::EnvScope temp("TEMP", QStringLiteral("   "));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (7) Memoria"), prompt::vbAbort);
    ReportaError(vb::VbError(7, QStringLiteral("Memoria")), QStringLiteral("R"));
    EXPECT_EQ(testsupport::readFile(aux.file(QStringLiteral("ZKERR.LOG"))),
              linea(QStringLiteral("12-10-2026 21:05:33 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (7) Memoria "
                                   "Respondio : Abortar")));
}

// The log's folder where TEMP or TMPDIR name nothing to write in: each
// choice that is no folder of this system the user can write in (missing, a
// file, a drive alone, a Windows folder that is not here, the root itself
// however it is named) falls to the next one, TEMP to TMPDIR, TMPDIR to /tmp.
// Never the root: the reporter answered under each, and no ZKERR.LOG appears
// there.
TEST_F(ReportesTest, LaCarpetaDelLogNuncaEsLaRaiz)
{
    const testsupport::ScratchDir aux;
    const QString archivo = aux.write(QStringLiteral("archivo"), QByteArray("x"));
    struct Caso {
        const char* nombre;
        QString temp;      // null: unset
        QString tmpdir;    // null: unset
        QString carpeta;   // where the log goes; null: no log
    };
    const QList<Caso> casos{
        {"TMPDIR names a missing folder", QString(), aux.file(QStringLiteral("no/existe")), QStringLiteral("/tmp")},
        {"TMPDIR names a file", QStringLiteral(""), archivo, QStringLiteral("/tmp")},
        {"TMPDIR the root", QString(), QStringLiteral("/"), QStringLiteral("/tmp")},
        {"TMPDIR empty", QString(), QStringLiteral(""), QStringLiteral("/tmp")},
        {"TMPDIR unset", QString(), QString(), QStringLiteral("/tmp")},
        {"TMPDIR with its separator", QStringLiteral("  "), aux.path() + QStringLiteral("//"), aux.path()},
        {"TEMP names a missing folder", aux.file(QStringLiteral("falta")) + QStringLiteral(" "), aux.path(), aux.path()},
        {"TEMP names a file", archivo, aux.path(), aux.path()},
        {"TEMP a drive alone", QStringLiteral(" C: "), aux.path(), aux.path()},
        {"TEMP a drive's root", QStringLiteral("C:\\"), aux.path(), aux.path()},
        {"TEMP the root", QStringLiteral("/"), aux.path(), aux.path()},
        {"TEMP the root by another name", aux.path() + QStringLiteral("/../../../../../../../../../.."), aux.path(),
         aux.path()},
        {"TEMP a Windows folder that is not here", QStringLiteral("C:\\Windows\\Temp"), aux.path(), aux.path()},
        {"TEMP missing, TMPDIR missing", aux.file(QStringLiteral("falta")), aux.file(QStringLiteral("no/existe")),
         QStringLiteral("/tmp")},
        {"TEMP a drive and its folder", QStringLiteral("C:") + QString(aux.path()).replace(QLatin1Char('/'), QLatin1Char('\\')),
         QString(), aux.path()},
    };
    const bool habiaEnLaRaiz = !QDir(QStringLiteral("/")).entryList({QStringLiteral("zkerr.log")}, QDir::Files).isEmpty();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const testsupport::EnvScope temp("TEMP", c.temp);
        const testsupport::EnvScope tmpdir("TMPDIR", c.tmpdir);
        const QString ruta = RutaLogReportaError();
        if (c.carpeta.isNull()) {
            EXPECT_EQ(ruta, QString());
        } else {
            EXPECT_EQ(QFileInfo(ruta).path(), c.carpeta) << ruta.toStdString();
            EXPECT_EQ(QFileInfo(ruta).fileName().toUpper(), QStringLiteral("ZKERR.LOG"));
        }
        if (c.carpeta == QLatin1String("/tmp"))
            continue;   // the system's own folder is not written by a test
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (7) Memoria"), prompt::vbAbort);
        EXPECT_EQ(ReportaError(vb::VbError(7, QStringLiteral("Memoria")), QStringLiteral("R")), prompt::vbAbort);
        EXPECT_TRUE(sp.verify());
        if (!habiaEnLaRaiz)
            for (const QString& enLaRaiz : QDir(QStringLiteral("/")).entryList({QStringLiteral("zkerr.log")}, QDir::Files)) {
                ADD_FAILURE() << "a log written in the root: /" << enLaRaiz.toStdString();
                QFile::remove(QStringLiteral("/") + enLaRaiz);
            }
    }
}

TEST_F(ReportesTest, UnLogQueNoSePuedeAbrirNoCambiaLaRespuesta)
{
    // ZKERR.LOG in TEMP's folder is a folder.
    ASSERT_TRUE(QDir().mkpath(tmp_.file(QStringLiteral("log/ZKERR.LOG"))));
    testsupport::EnvScope temp("TEMP", tmp_.file(QStringLiteral("log")));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (7) Memoria"), prompt::vbRetry);
    EXPECT_EQ(ReportaError(vb::VbError(7, QStringLiteral("Memoria")), QStringLiteral("R")), prompt::vbRetry);
    DB_Dll& db = gDB();
    db.gLogErr = tmp_.file(QStringLiteral("no/existe/log.txt"));
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (7) Memoria"), prompt::vbIgnore);
    EXPECT_EQ(db.TratamientoErrores(vb::VbError(7, QStringLiteral("Memoria"))), prompt::vbIgnore);
}

TEST_F(ReportesTest, TratamientoErroresEscribeEnLaCarpetaDelProgramaConAcentos)
{
    DB_Dll& db = gDB();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (3219) Operacion no permitida"), prompt::vbYes,
                    prompt::vbYesNo, QStringLiteral("ADODB - CierraRecordset Aviso al operador!!! - 5 "));
    EXPECT_EQ(db.TratamientoErrores(vb::VbError(3219, QStringLiteral("Operacion no permitida"), QStringLiteral("ADODB")),
                                    prompt::vbYesNo, QStringLiteral("CierraRecordset")),
              prompt::vbYes);
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (5) X"), prompt::vbAbort,
                    prompt::vbAbortRetryIgnore + prompt::vbCritical, QStringLiteral(" Aviso al operador!!! - 5 "));
    EXPECT_EQ(db.TratamientoErrores(vb::VbError(5, QStringLiteral("X"))), prompt::vbAbort);

    const QByteArray esperado =
        QByteArray("12-10-2026 21:05:33 Rutina: - CierraRecordset Mensaje Ha ocurrido el Siguiente Error (3219) Operacion "
                   "no permitida Respondi\xF3 : S\xED\r\n")
        + QByteArray("12-10-2026 21:05:33 Rutina:  Mensaje Ha ocurrido el Siguiente Error (5) X Respondi\xF3 : Abortar\r\n");
    EXPECT_EQ(vb::fromWindows1252(logPrograma()), vb::fromWindows1252(esperado));
    EXPECT_EQ(logPrograma(), esperado);
    EXPECT_TRUE(logTemp().isEmpty());

    // gLogErr, when set, is the whole path, whatever its folder and name.
    testsupport::ScratchDir otra;
    db.setArchivoErrores(otra.file(QStringLiteral("errores.txt")));
    EXPECT_EQ(db.ArchivoErrores().toString(), otra.file(QStringLiteral("errores.txt")));
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (5) X"), prompt::vbIgnore);
    db.TratamientoErrores(vb::VbError(5, QStringLiteral("X")), std::nullopt, QStringLiteral("R"));
    EXPECT_EQ(testsupport::readFile(otra.file(QStringLiteral("errores.txt"))),
              QByteArray("12-10-2026 21:05:33 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) X Respondi\xF3 : Ignorar\r\n"));
    EXPECT_EQ(logPrograma(), esperado);
}

// A description that quotes a connection string shows and logs it with its
// password hidden whole, in both reporters, whatever its quotes.
TEST_F(ReportesTest, LosReportesNoMuestranNiAnotanLaContrasena)
{
    const QString descripcion = QStringLiteral("No abre PROVIDER=SQLOLEDB;Server=S;UId=u;Pwd=\"ab;Secr3t\";Connect Timeout=5;");
    const QString mensaje = QStringLiteral(
        "Ha ocurrido el Siguiente Error (5) No abre PROVIDER=SQLOLEDB;Server=S;UId=u;Pwd=****;Connect Timeout=5;");
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(mensaje, prompt::vbAbort);
    ReportaError(vb::VbError(5, descripcion), QStringLiteral("R"));
    sp.expectMsgBox(mensaje, prompt::vbAbort);
    gDB().TratamientoErrores(vb::VbError(5, descripcion), std::nullopt, QStringLiteral("R"));
    EXPECT_EQ(logTemp(), linea(QStringLiteral("12-10-2026 21:05:33 Rutina: - R Mensaje ") + mensaje
                               + QStringLiteral(" Respondio : Abortar")));
    EXPECT_EQ(logPrograma(), linea(QStringLiteral("12-10-2026 21:05:33 Rutina: - R Mensaje ") + mensaje
                                   + QStringLiteral(" Respondió : Abortar")));
}

// A description that names no secret shows and logs every word of it (a
// product, a column, the everyday "clave" of a sentence with its quote), and
// a key's value in a sentence is hidden to its blank, the words after it
// kept, in both reporters.
TEST_F(ReportesTest, LosReportesMuestranLoQueNoEsSecretoYOcultanSoloElValor)
{
    const QString palabras = QStringLiteral("El articulo 'Llave y clave' no existe: UPDATE ARTICULOS SET PRECIO = 10 "
                                            "WHERE DESCRIPCION = 'WHISKEY' AND TAXKEY = 2; pass 3 de 5 con ApiKey=");
    const QString mensaje = QStringLiteral("Ha ocurrido el Siguiente Error (5) ") + palabras
                            + QStringLiteral("**** al servicio");
    const vb::VbError e(5, palabras + QStringLiteral("Secr3t al servicio"));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(mensaje, prompt::vbAbort);
    ReportaError(e, QStringLiteral("R"));
    sp.expectMsgBox(mensaje, prompt::vbAbort);
    gDB().TratamientoErrores(e, std::nullopt, QStringLiteral("R"));
    EXPECT_TRUE(sp.verify());
    EXPECT_EQ(logTemp(), linea(QStringLiteral("12-10-2026 21:05:33 Rutina: - R Mensaje ") + mensaje
                               + QStringLiteral(" Respondio : Abortar")));
    EXPECT_EQ(logPrograma(), linea(QStringLiteral("12-10-2026 21:05:33 Rutina: - R Mensaje ") + mensaje
                                   + QStringLiteral(" Respondi\u00f3 : Abortar")));
}

// A failed statement quoted in the description whose literal ends early on
// a quote of the value's own: both reporters show and log it masked as the
// operator's box shows the statement alone, nothing after its ";".
TEST_F(ReportesTest, LaSentenciaConUnLiteralQueTerminaAntesSeOcultaEnLaCajaYElLog)
{
    const QString sentencia = QStringLiteral("UPDATE ARTICULOS SET DESCRIPCION = 'conn: Pwd='ab'';Secr3t';APP=x'");
    const QString mensaje =
        QStringLiteral("Ha ocurrido el Siguiente Error (5) Fall\u00f3 la sentencia UPDATE ARTICULOS SET DESCRIPCION = ****");
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(mensaje, prompt::vbAbort);
    ReportaError(vb::VbError(5, QStringLiteral("Fall\u00f3 la sentencia ") + sentencia), QStringLiteral("R"));
    sp.expectMsgBox(mensaje, prompt::vbAbort);
    gDB().TratamientoErrores(vb::VbError(5, QStringLiteral("Fall\u00f3 la sentencia ") + sentencia), std::nullopt,
                             QStringLiteral("R"));
    EXPECT_TRUE(sp.verify());
    EXPECT_EQ(logTemp(), linea(QStringLiteral("12-10-2026 21:05:33 Rutina: - R Mensaje ") + mensaje
                               + QStringLiteral(" Respondio : Abortar")));
    EXPECT_EQ(logPrograma(), linea(QStringLiteral("12-10-2026 21:05:33 Rutina: - R Mensaje ") + mensaje
                                   + QStringLiteral(" Respondi\u00f3 : Abortar")));
}

// What comes from outside (a description quoting a folder's name or a
// connection string, a driver's name as the source) is one line in the box
// of both reporters, and each report one line of its ZKERR.LOG read back:
// no line break nor direction mark of its own (a forged line would follow),
// no secret.
TEST_F(ReportesTest, CadaReporteEsUnaLineaDelLogYDeLaCaja)
{
    const QString descripcion = QStringLiteral("No se pudo grabar el archivo /pdf/\u202efdp.\r\n12-10-2026 21:05:33 Rutina: - "
                                               "Falsa Mensaje PWD={ab;Secr3t");
    const QString mensaje = QStringLiteral("Ha ocurrido el Siguiente Error (5) No se pudo grabar el archivo /pdf/ fdp.  "
                                           "12-10-2026 21:05:33 Rutina: - Falsa Mensaje PWD=****");
    const vb::VbError e(5, descripcion, QStringLiteral("Kelo\r\nSQL\u202e"));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(mensaje, prompt::vbAbort, std::nullopt, QStringLiteral("Kelo  SQL  - R Aviso al operador!!! - 2 "));
    ReportaError(e, QStringLiteral("R"));
    sp.expectMsgBox(mensaje, prompt::vbAbort, std::nullopt, QStringLiteral("Kelo  SQL  - R Aviso al operador!!! - 5 "));
    gDB().TratamientoErrores(e, std::nullopt, QStringLiteral("R"));
    EXPECT_TRUE(sp.verify());
    for (const auto& [log, respondio] : {std::pair{logTemp(), QStringLiteral(" Respondio : Abortar")},
                                         std::pair{logPrograma(), QStringLiteral(" Respondió : Abortar")}}) {
        EXPECT_EQ(log, linea(QStringLiteral("12-10-2026 21:05:33 Rutina: - R Mensaje ") + mensaje + respondio));
        EXPECT_EQ(log.count('\r'), 1);
        EXPECT_EQ(log.count('\n'), 1);
    }
}

// A failed save's own boxes show the provider's words as one line too.
TEST_F(ReportesTest, MensajeErrorGrabacionMuestraLasPalabrasDelProveedorEnUnaLinea)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    prompt::ScriptedPrompt sp;
    for (const long nativo : {515L, 2627L}) {
        SCOPED_TRACE(nativo);
        db.gCnn.faults().failAt(1, vb::ErrInfo{ado::err::IntegrityViolation,
                                               QStringLiteral("Fila\r\nde\u202eCLAVE Password='ab;Secr3t'"), QString(),
                                               QString(), nativo});
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE CORTA SET C = 'x'"));
        ASSERT_EQ(db.gCnn.errors().Count(), 1);
        const QString texto = QStringLiteral("Descripcion del Error: %1 - Fila  de CLAVE Password=****").arg(nativo);
        sp.expectMsgBox(nativo == 515 ? texto
                                      : texto + CRLF + CRLF
                                            + QStringLiteral("La grabacion se ha cancelado... Cambie el campo principal e "
                                                             "intente grabar nuevamente"),
                        prompt::vbOK);
        EXPECT_EQ(MensajeErrorGrabacion(vb::VbError(ado::err::IntegrityViolation, QStringLiteral("x")), QStringLiteral("C")),
                  0);
        EXPECT_TRUE(sp.verify());
    }
}

TEST_F(ReportesTest, ElLogExistenteSeEncuentraSinMirarMayusculas)
{
    testsupport::writeFile(tmp_.file(QStringLiteral("zkerr.log")), QByteArray("previo\r\n"));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (7) M"), prompt::vbAbort);
    ReportaError(vb::VbError(7, QStringLiteral("M")));
    EXPECT_EQ(testsupport::readFile(tmp_.file(QStringLiteral("zkerr.log"))),
              QByteArray("previo\r\n12-10-2026 21:05:33 Rutina:  Mensaje Ha ocurrido el Siguiente Error (7) M Respondio : "
                         "Abortar\r\n"));
}

TEST_F(ReportesTest, MensajeErrorGrabacionExplicaLosErroresDeGrabacion)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    const int critico = prompt::vbCritical + prompt::vbOKOnly;
    const QString conversion = QStringLiteral("Verifique las siguientes opciones: ") + CRLF + CRLF
                               + QStringLiteral("1) Ha ingresado letras donde debe ingresar numeros") + CRLF + CRLF
                               + QStringLiteral("2) Debe ingresar una fecha y el formato es incorrecto") + CRLF + CRLF
                               + QStringLiteral("En el campo: Precio");
    prompt::ScriptedPrompt sp;

    // The layer's conversion error.
    sp.expectMsgBox(conversion, prompt::vbOK, critico, QStringLiteral("Error en conversion de datos"));
    EXPECT_EQ(MensajeErrorGrabacion(vb::VbError(3421, QStringLiteral("conv")), QStringLiteral("Precio")), 0);

    // The provider's conversion error (native 1010): title with a trailing blank.
    db.gCnn.faults().failAt(1, vb::ErrInfo{ado::err::CommandError, QStringLiteral("conv"), QString(), QString(), 1010});
    db.EjecutaConsultaSQL(QStringLiteral("UPDATE CORTA SET C = 'x'"));
    sp.expectMsgBox(conversion, prompt::vbOK, critico, QStringLiteral("Error en conversion de datos "));
    EXPECT_EQ(MensajeErrorGrabacion(vb::VbError(ado::err::CommandError, QStringLiteral("conv")), QStringLiteral("Precio")), 0);
    EXPECT_EQ(db.gCnn.errors().Count(), 0);

    // NULL not allowed (515), from the engine itself.
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO) VALUES (NULL)"));
    ASSERT_EQ(db.gCnn.errors().Count(), 1);
    const ado::Error nulo = db.gCnn.errors().Item(0);
    ASSERT_EQ(nulo.NativeError, 515);
    sp.expectMsgBox(QStringLiteral("Descripcion del Error: 515 - ") + nulo.Description, prompt::vbOK, critico,
                    QStringLiteral("Error en conversion de datos - NULOS NO PERMITIDO"));
    EXPECT_EQ(MensajeErrorGrabacion(vb::VbError(nulo.Number, nulo.Description), QStringLiteral("CODIGO")), 0);
    EXPECT_EQ(db.gCnn.errors().Count(), 0);

    // Duplicate key: shown once, the collection cleared.
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO) VALUES ('12')"));
    const ado::Error duplicado = db.gCnn.errors().Item(0);
    ASSERT_EQ(duplicado.NativeError, 2627);
    sp.expectMsgBox(QStringLiteral("Descripcion del Error: 2627 - ") + duplicado.Description + CRLF + CRLF
                        + QStringLiteral("La grabacion se ha cancelado... Cambie el campo principal e intente grabar nuevamente"),
                    prompt::vbOK, critico, QStringLiteral("Clave Duplicada"));
    EXPECT_EQ(MensajeErrorGrabacion(vb::VbError(duplicado.Number, duplicado.Description), QStringLiteral("CODIGO")), 0);
    EXPECT_EQ(db.gCnn.errors().Count(), 0);
    EXPECT_TRUE(sp.verify());

    // Anything else: the generic report as "Actualizar Datos"; its answer 3, 4 or 5 comes back, others give 0.
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO NOEXISTE VALUES (1)"));
    const vb::VbError otro(vb::ErrInfo{ado::err::NoSuchTable, QStringLiteral("Invalid object name 'NOEXISTE'."),
                                       QStringLiteral("Microsoft OLE DB Provider for SQL Server"), QString(), 208});
    const QString texto = QStringLiteral("Ha ocurrido el Siguiente Error (-2147217865) Invalid object name 'NOEXISTE'.");
    const QString titulo = QStringLiteral("Microsoft OLE DB Provider for SQL Server - Actualizar Datos Aviso al operador!!! - 2 ");
    for (int respuesta : {int(prompt::vbAbort), int(prompt::vbRetry), int(prompt::vbIgnore)}) {
        sp.expectMsgBox(texto, respuesta, prompt::vbAbortRetryIgnore + prompt::vbCritical, titulo);
        EXPECT_EQ(MensajeErrorGrabacion(otro, QStringLiteral("X")), respuesta);
    }
    EXPECT_EQ(db.gCnn.errors().Count(), 1);   // left to the caller
}

// The log opens only as a regular file: a FIFO named ZKERR.LOG (nobody
// reading it) is passed over at once instead of holding every error report,
// and the line goes to the next folder of the rule.
TEST_F(ReportesTest, ElLogNoEsperaAUnFifo)
{
    const testsupport::ScratchDir siguiente;
    const testsupport::EnvScope tmpdir("TMPDIR", siguiente.path());
    const QString ruta = tmp_.file(QStringLiteral("ZKERR.LOG"));
    ASSERT_TRUE(testsupport::creaFifo(ruta));
    EXPECT_TRUE(testsupport::sinEsperarA(ruta, [&] {
        zkerr::Log log = zkerr::Log::DelReporte();
        return log.Abre() && log.Escribe(QStringLiteral("cero"));
    }));
    EXPECT_EQ(testsupport::readFile(siguiente.file(QStringLiteral("ZKERR.LOG"))), QByteArray("cero\r\n"));
    QFile::remove(ruta);
    for (const char* texto : {"uno", "dos"}) {
        zkerr::Log log = zkerr::Log::DelReporte();
        ASSERT_TRUE(log.Abre());
        EXPECT_EQ(log.ruta(), ruta);
        EXPECT_TRUE(log.Escribe(QString::fromLatin1(texto)));
    }
    EXPECT_EQ(logTemp(), QByteArray("uno\r\ndos\r\n"));
}

namespace {

// Another account's: the user "nobody" where the test may give a file away.
constexpr uid_t kOtraCuenta = 65534;

bool deOtraCuenta(const QString& ruta)
{
    return ::lchown(QFile::encodeName(ruta).constData(), kOtraCuenta, kOtraCuenta) == 0;
}

bool enlaza(const QString& destino, const QString& enlace)
{
    return ::symlink(QFile::encodeName(destino).constData(), QFile::encodeName(enlace).constData()) == 0;
}

} // namespace

// What sits at the log's name in its folder and is not a regular file with
// one name (a link, to a file or leading nowhere, under either case of the
// name; a second name of a file elsewhere), or, in a folder anyone may make
// names in (the others' write bit, or the sticky bit, as /tmp), is not the
// user's own (a file or a link another account planted), is never written
// through nor beside: the line goes whole to the next
// folder of the rule, and what the name led to stays as it was, or missing.
// Both writers: the program's reporter and the one used where only the C
// library may be.
TEST_F(ReportesTest, ElLogNoSigueEnlacesNiEscribeEnArchivosAjenos)
{
    const bool puedeDarArchivos = ::geteuid() == 0;
    struct Caso {
        const char* nombre;
        bool ajeno;   // needs a file given to another account
        std::function<bool(const QString& carpeta, const QString& victima, const QString& nada)> planta;
    };
    const QList<Caso> casos{
        {"ZKERR.LOG a link to a file", false,
         [](const QString& c, const QString& v, const QString&) { return enlaza(v, c + "/ZKERR.LOG"); }},
        {"zkerr.log a link to a file", false,
         [](const QString& c, const QString& v, const QString&) { return enlaza(v, c + "/zkerr.log"); }},
        {"ZKERR.LOG a link that leads nowhere", false,
         [](const QString& c, const QString&, const QString& n) { return enlaza(n, c + "/ZKERR.LOG"); }},
        {"zkerr.log a link that leads nowhere", false,
         [](const QString& c, const QString&, const QString& n) { return enlaza(n, c + "/zkerr.log"); }},
        {"ZKERR.LOG a second name of a file elsewhere", false,
         [](const QString& c, const QString& v, const QString&) {
             return ::link(QFile::encodeName(v).constData(), QFile::encodeName(c + "/ZKERR.LOG").constData()) == 0;
         }},
        {"a link another account planted in a sticky folder", true,
         [](const QString& c, const QString& v, const QString&) {
             return ::chmod(QFile::encodeName(c).constData(), 01777) == 0 && enlaza(v, c + "/ZKERR.LOG")
                    && deOtraCuenta(c + "/ZKERR.LOG");
         }},
        {"a dangling link another account planted in a sticky folder", true,
         [](const QString& c, const QString&, const QString& n) {
             return ::chmod(QFile::encodeName(c).constData(), 01777) == 0 && enlaza(n, c + "/zkerr.log")
                    && deOtraCuenta(c + "/zkerr.log");
         }},
        {"a file of another account in a sticky folder", true,
         [](const QString& c, const QString&, const QString&) {
             return ::chmod(QFile::encodeName(c).constData(), 01777) == 0
                    && testsupport::writeFile(c + "/ZKERR.LOG", "previo\r\n") && deOtraCuenta(c + "/ZKERR.LOG");
         }},
        {"a file of another account in a folder anyone writes in", true,
         [](const QString& c, const QString&, const QString&) {
             return ::chmod(QFile::encodeName(c).constData(), 0777) == 0
                    && testsupport::writeFile(c + "/ZKERR.LOG", "previo\r\n") && deOtraCuenta(c + "/ZKERR.LOG");
         }},
    };
    const auto porElReporte = [] {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (7) Memoria"), prompt::vbAbort);
        EXPECT_EQ(ReportaError(vb::VbError(7, QStringLiteral("Memoria")), QStringLiteral("R")), prompt::vbAbort);
        return QByteArray("12-10-2026 21:05:33 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (7) Memoria "
                          "Respondio : Abortar\r\n");
    };
    const auto sinCaja = [] {
        kelo_anota_sin_aviso(7, "R", "Memoria");
        return QByteArray(" Rutina: - R Mensaje Ha ocurrido el Siguiente Error (7) Memoria Sin aviso : Abortar\r\n");
    };
    for (const Caso& c : casos) {
        if (c.ajeno && !puedeDarArchivos) {
            std::cout << "[ SKIPPED  ] " << c.nombre << ": only a privileged test can give a file to another account"
                      << std::endl;
            continue;
        }
        for (const bool conCaja : {true, false}) {
            SCOPED_TRACE(std::string(c.nombre) + (conCaja ? " (reporter)" : " (C library)"));
            const testsupport::ScratchDir carpeta, siguiente, fuera;
            const QString victima = fuera.write(QStringLiteral("victima"), QByteArray("de otro\n"));
            const QString nada = fuera.file(QStringLiteral("nada.log"));
            ASSERT_TRUE(c.planta(carpeta.path(), victima, nada));
            const testsupport::EnvScope temp("TEMP", carpeta.path());
            const testsupport::EnvScope tmpdir("TMPDIR", siguiente.path());
            const QByteArray esperado = conCaja ? porElReporte() : sinCaja();
            EXPECT_EQ(testsupport::readFile(victima), QByteArray("de otro\n"));
            EXPECT_FALSE(QFileInfo::exists(nada));
            const QByteArray escrito = testsupport::readFile(siguiente.file(QStringLiteral("ZKERR.LOG")));
            if (conCaja)
                EXPECT_EQ(escrito, esperado);
            else
                EXPECT_TRUE(escrito.size() == 19 + esperado.size() && escrito.endsWith(esperado)) << escrito.constData();
            // Nothing new beside what was planted.
            EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 1);
        }
    }
}

// A full disk under the log's folder: the line is not lost, it goes whole to
// the next folder of the rule, and nothing of it is left cut in the full
// one. The data-access object's log in the program's folder falls to the
// reporter's folders the same way.
TEST_F(ReportesTest, UnaCarpetaLlenaPasaLaLineaALaSiguiente)
{
    testsupport::CarpetaChica chica(64);
    if (!chica.montada())
        GTEST_SKIP() << chica.porque().toStdString();
    const QByteArray previo(4096, 'p');   // a whole page: any more needs room
    const QString log = chica.file(QStringLiteral("ZKERR.LOG"));
    ASSERT_TRUE(testsupport::writeFile(log, previo));
    chica.llena(0);
    const testsupport::ScratchDir siguiente;
    const testsupport::EnvScope temp("TEMP", chica.path());
    const testsupport::EnvScope tmpdir("TMPDIR", siguiente.path());
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (7) Memoria"), prompt::vbRetry);
    EXPECT_EQ(ReportaError(vb::VbError(7, QStringLiteral("Memoria")), QStringLiteral("R")), prompt::vbRetry);
    EXPECT_EQ(testsupport::readFile(log), previo);
    EXPECT_EQ(testsupport::readFile(siguiente.file(QStringLiteral("ZKERR.LOG"))),
              QByteArray("12-10-2026 21:05:33 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (7) Memoria Respondio : "
                         "Reintentar\r\n"));

    app_.reset();
    app_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", chica.path());
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (5) X"), prompt::vbIgnore);
    EXPECT_EQ(gDB().TratamientoErrores(vb::VbError(5, QStringLiteral("X")), std::nullopt, QStringLiteral("R")),
              prompt::vbIgnore);
    EXPECT_EQ(testsupport::readFile(log), previo);
    EXPECT_TRUE(testsupport::readFile(siguiente.file(QStringLiteral("ZKERR.LOG")))
                    .endsWith("12-10-2026 21:05:33 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) X Respondi\xF3 : "
                              "Ignorar\r\n"));
    EXPECT_TRUE(sp.verify());
}

// A full folder without a log: the line goes whole to the next folder of the
// rule, and the ZKERR.LOG made for it, which could take none of it, is not
// left there empty, by any writer (the reporter, the one of the C library
// alone, the data-access object's in the program's folder). An empty log
// that was there before stays.
TEST_F(ReportesTest, UnaCarpetaLlenaNoDejaUnLogVacio)
{
    testsupport::CarpetaChica chica(64);
    if (!chica.montada())
        GTEST_SKIP() << chica.porque().toStdString();
    chica.llena(0);
    const testsupport::ScratchDir siguiente;
    const testsupport::EnvScope temp("TEMP", chica.path());
    const testsupport::EnvScope tmpdir("TMPDIR", siguiente.path());
    app_.reset();
    app_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", chica.path());
    const QString log = chica.file(QStringLiteral("ZKERR.LOG"));
    const QString otro = siguiente.file(QStringLiteral("ZKERR.LOG"));
    for (const bool habia : {false, true}) {
        SCOPED_TRACE(habia ? "an empty log there before" : "no log there");
        QFile::remove(otro);
        if (habia)
            ASSERT_TRUE(testsupport::writeFile(log, QByteArray()));
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (7) Memoria"), prompt::vbRetry);
        EXPECT_EQ(ReportaError(vb::VbError(7, QStringLiteral("Memoria")), QStringLiteral("R")), prompt::vbRetry);
        EXPECT_EQ(chica.archivos(), habia ? QStringList{QStringLiteral("ZKERR.LOG")} : QStringList());
        kelo_anota_sin_aviso(7, "R", "Memoria");
        EXPECT_EQ(chica.archivos(), habia ? QStringList{QStringLiteral("ZKERR.LOG")} : QStringList());
        sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (5) X"), prompt::vbIgnore);
        EXPECT_EQ(gDB().TratamientoErrores(vb::VbError(5, QStringLiteral("X")), std::nullopt, QStringLiteral("R")),
                  prompt::vbIgnore);
        EXPECT_EQ(chica.archivos(), habia ? QStringList{QStringLiteral("ZKERR.LOG")} : QStringList());
        EXPECT_EQ(testsupport::readFile(log), QByteArray());
        const QList<QByteArray> lineas = testsupport::readFile(otro).split('\n');
        ASSERT_EQ(lineas.size(), 4);
        EXPECT_TRUE(lineas[0].endsWith("(7) Memoria Respondio : Reintentar\r"));
        EXPECT_TRUE(lineas[1].endsWith("(7) Memoria Sin aviso : Abortar\r"));
        EXPECT_TRUE(lineas[2].endsWith("(5) X Respondi\xF3 : Ignorar\r"));
        EXPECT_TRUE(sp.verify());
    }
}

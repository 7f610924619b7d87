// Copies, legends, missing forms, printers and destinations of a voucher print.
#include "ImpresionSalidaFixture.h"

#include "platform/prompt/ScriptedPrompt.h"
#include "data/ReportaError.h"
#include "platform/report/Definicion.h"
#include "platform/report/Errores.h"
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/Text1252.h"
#include "printing/output/ImpresionComprobantes.h"
#include "support/CarpetaLimitada.h"
#include "support/Figuras.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <iostream>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

// F is counted from 0, so index 3 is the fourth formula, the one that carries the copy's legend on
// ordinary vouchers. A list too short gives an empty string, so a comparison with it fails instead
// of reading past the end.
QString f4(const report::LlamadaImprimir& l)
{
    return l.F.value(3).toString();
}

// Used both as the provider itself and, in the retry test, called directly to stand for a machine
// whose only printer is not the configured one.
QList<ImpresoraInstalada> pdf()
{
    return {{QStringLiteral("PDF"), QStringLiteral("CUPS-PDF")}};
}

// The program's report printer (it reads the forms), writing PDF files into
// `dir`, and TEMP a folder of `dir` (the cached copies of the forms), while
// this lives.
struct ImpresionConCache {
    // The constructor swaps the program's global report printer. The folder for TEMP has to exist
    // before a form is resolved, and mkpath creates its parents as well.
    explicit ImpresionConCache(const testsupport::ScratchDir& dir)
        : temp(dir.file(QStringLiteral("temp"))), tempEnv("TEMP", temp)
    {
        QDir().mkpath(temp);
        auto guarda = std::make_unique<ReporteQueGuarda>();
        // The plain pointer is taken before the move, which leaves guarda null. From then on
        // setReporte has the ownership and this struct only borrows the object.
        reporte = guarda.get();
        guarda->setCarpetaPdf(dir.file(QStringLiteral("pdf")));
        report::setReporte(std::move(guarda));
    }
    // Declared before tempEnv because members are initialised in order of declaration and tempEnv
    // reads this path in its constructor. Swapping the two would hand it a string not yet built.
    const QString temp;
    testsupport::EnvScope tempEnv;
    ReporteQueGuarda* reporte = nullptr;
};

} // namespace

// On screen the number of prints follows the files configured, not the copies: 3 copies of one
// file give a single call with the first legend, and 3 copies of three files give one call for
// each file, with its own legend.
TEST_F(SalidaTest, CopiasEnPantallaMuestranCadaArchivoUnaVez)
{
    forma(QStringLiteral("Uno.rpt"));
    forma(QStringLiteral("Dos.rpt"));
    forma(QStringLiteral("Tres.rpt"));
    impresoraCpte("FC", "X", QString(), QString(), "3", "Pantalla");
    reportes("FC-X", "Uno");
    Llamada l = imprime(QStringLiteral("FC"));
    ASSERT_EQ(rec().llamadas.size(), 1);
    EXPECT_EQ(rec().llamadas[0].Reporte, app() + "Uno.rpt");
    EXPECT_EQ(f4(rec().llamadas[0]), "Encabezado = 'ORIGINAL'");
    EXPECT_EQ(rec().llamadas[0].Destino, rec().DestinoPantalla());
    EXPECT_TRUE(l.resultado);

    // The one-file row has to go first, so that the three-file row is the only one the second
    // print can find for FC-X.
    sql(QStringLiteral("DELETE FROM TA_REPORTES"));
    reportes("FC-X", "Uno", "Dos", "Tres");
    rec().llamadas.clear();
    imprime(QStringLiteral("FC"));
    ASSERT_EQ(rec().llamadas.size(), 3);
    const QStringList leyendas{"ORIGINAL", "DUPLICADO", "TRIPLICADO"};
    const QStringList archivos{"Uno.rpt", "Dos.rpt", "Tres.rpt"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rec().llamadas[i].Reporte, app() + archivos[i]);
        EXPECT_EQ(f4(rec().llamadas[i]), "Encabezado = '" + leyendas[i] + "'");
        // Only the legend is passed: F1-F3 and F5 are missing, no sub-reports.
        EXPECT_TRUE(rec().llamadas[i].F.value(0).isNull());
        EXPECT_TRUE(rec().llamadas[i].F.value(4).isNull());
        EXPECT_EQ(rec().llamadas[i].SubReportes, QStringList({"", "", ""}));
    }
    // One wait of 30 is recorded for each voucher print, not for each copy. Only llamadas was
    // cleared between the two prints, so the list still holds the wait of the first: 1 call and
    // then 3 calls give two entries.
    EXPECT_EQ(rec().esperas, QList<short>({30, 30}));
}

// Every print of a voucher goes by its type and number (what the preview's
// "Guardar PDF" proposes as the file's name), and only while it prints.
TEST_F(SalidaTest, CadaImpresionLlevaElNombreDelComprobante)
{
    forma(QStringLiteral("Uno.rpt"));
    forma(QStringLiteral("Dos.rpt"));
    impresoraCpte("FC", "X", QString(), QString(), "2", "Pantalla");
    reportes("FC-X", "Uno", "Dos");
    // The identifier is four digits of branch, eight of number and a closing letter, so
    // 000100001737X becomes 0001-00001737 and the X is left out of the name.
    Llamada l;
    l.tc = l.reporte = QStringLiteral("FC");
    l.id = QStringLiteral("000100001737X");
    imprime(l);
    ASSERT_EQ(rec().llamadas.size(), 2);
    for (const auto& c : rec().llamadas)
        EXPECT_EQ(c.NombreDocumento, "FC 0001-00001737");
    // The name is back to empty once the print returns, so a later report that is not a voucher
    // does not inherit it.
    EXPECT_EQ(report::gReporte().NombreDocumento(), QString());

    // The type is trimmed, and an identifier of 12 characters, without its letter, is split like
    // one of 13. One too short to split, such as 12, is put after the type as it is, and an empty
    // one leaves the type alone with no trailing space.
    const struct {
        const char *tc, *id, *nombre;
    } casos[] = {
        {"FC", "000100001737A", "FC 0001-00001737"}, {" CB ", "000100000077X", "CB 0001-00000077"},
        {"RM", "000200000001", "RM 0002-00000001"},  {"FC", "12", "FC 12"},
        {"FC", "", "FC"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(impresion::NombreDocumento(QString::fromLatin1(c.tc), QString::fromLatin1(c.id)), QString::fromLatin1(c.nombre))
            << c.tc << " " << c.id;
}

// On paper every copy is a call of its own. Files and legends run out at different points: the
// fourth file serves copies 4 and 5, while the third legend serves copies 3, 4 and 5.
TEST_F(SalidaTest, CincoCopiasALaImpresoraUsanLosArchivos1234y4)
{
    for (const char* f : {"A1.rpt", "A2.rpt", "A3.rpt", "A4.rpt"})
        forma(QString::fromLatin1(f));
    setProveedorImpresoras(pdf);
    // The printer column holds device and driver parted by a bar. The blanks around both are
    // dropped: the calls below expect PDF and CUPS-PDF bare, and so does the match with the
    // installed printer.
    impresoraCpte("FC", "X", QString(), " PDF | CUPS-PDF ", "5", "Impresora");
    reportes("FC-X", "A1", "A2", "A3", "A4");
    Llamada l;
    l.tc = l.reporte = QStringLiteral("FC");
    // With -1 the destination is left to the configuration row, and the call writes back the one
    // it chose. That is why the result is assigned to l and its destino checked.
    l.destino = -1;
    l = imprime(l);
    EXPECT_EQ(l.destino, rec().DestinoImpresora());
    ASSERT_EQ(rec().llamadas.size(), 5);
    const QStringList archivos{"A1", "A2", "A3", "A4", "A4"};
    const QStringList leyendas{"ORIGINAL", "DUPLICADO", "TRIPLICADO", "TRIPLICADO", "TRIPLICADO"};
    for (int i = 0; i < 5; ++i) {
        const auto& c = rec().llamadas[i];
        EXPECT_EQ(c.Reporte, app() + archivos[i] + ".rpt");
        EXPECT_EQ(f4(c), "Encabezado = '" + leyendas[i] + "'");
        EXPECT_EQ(c.Destino, rec().DestinoImpresora());
        EXPECT_EQ(c.DispositivoImpresora, "PDF");
        EXPECT_EQ(c.NombreImpresora, "PDF");
        EXPECT_EQ(c.DriverImpresora, "CUPS-PDF");
    }
    EXPECT_EQ(rec().esperas, QList<short>{30});
    EXPECT_TRUE(l.resultado);
}

// Two fallbacks in turn. The configured path is not found, which is told once for the voucher, and
// the form named after type and letter is taken instead. That one is not there either, which is
// told again for each copy, so 2 copies make 3 boxes in all.
TEST_F(SalidaTest, FormularioFaltanteSeAvisaUnaVezPorCopia)
{
    impresoraCpte("FC", "X", QString(), QString(), "2", "Pantalla");
    reportes("FC-X", "C:\\KELO\\Reportes\\FALTA.rpt");
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox("No se encuentra el Archivo C:\\KELO\\Reportes\\FALTA.rpt (FC-X) por favor verifique la "
                    "configuracion de Reportes\r\n Se tomara en su lugar el formulario " + app() + "FC-X.rpt",
                    prompt::vbOK, prompt::vbCritical, QStringLiteral("Aviso al Operador"));
    for (int i = 0; i < 2; ++i)
        sp.expectMsgBox("No se encuentra el Formulario " + app() + "FC-X.rpt", prompt::vbOK, prompt::vbInformation,
                        QStringLiteral("Atencion"));
    Llamada l = imprime(QStringLiteral("FC"));
    EXPECT_TRUE(rec().llamadas.isEmpty());
    // The wait is recorded even though no copy came out. Only the result tells the caller that
    // nothing was printed.
    EXPECT_EQ(rec().esperas, QList<short>{30});
    EXPECT_FALSE(l.resultado);
}

TEST_F(SalidaTest, ConfiguracionDeImpresoraDelEquipoYGeneral)
{
    // Two rows for the same type and letter: one for this workstation and one with a null user,
    // which serves any workstation without a row of its own. They differ in printer, copies and
    // destination, so each value read shows which row it came from.
    impresoraCpte("FC", "A", equipo(), "PROPIA|drv", "2", "Impresora");
    impresoraCpte("FC", "A", QString(), "GENERAL|drv", " 3 copias", "Pantalla");
    // The outputs start with values no row holds, so a value that was not written would show up in
    // the checks. An empty usuario makes the lookup use this workstation's name and hand it back.
    QString impresora, destino = QStringLiteral("antes"), usuario;
    short copias = -1, lineas = 7;
    gDB().gCnn.clearStatementLog();
    ObtieneImpresoraComprobante("FC", "A", impresora, copias, lineas, destino, usuario);
    EXPECT_EQ(impresora, "PROPIA|drv");
    EXPECT_EQ(copias, 2);
    EXPECT_EQ(destino, "Impresora");
    EXPECT_EQ(usuario, equipo());
    EXPECT_TRUE(log().contains("SELECT * FROM TA_CONFIG_IMP_CPTE  with(nolock)  WHERE TC = 'FC' AND LETRA = 'A' AND "
                               "USUARIO = '" + equipo() + "'"));

    // This workstation has no row, so the search falls through to the general one. Its copies
    // column reads \" 3 copias\" and still gives 3: the leading blank and the words after the
    // number do not count.
    usuario = QStringLiteral("OTRA|PC");
    gDB().gCnn.clearStatementLog();
    ObtieneImpresoraComprobante("FC", "A", impresora, copias, lineas, destino, usuario);
    EXPECT_EQ(impresora, "GENERAL|drv");
    EXPECT_EQ(copias, 3);
    EXPECT_EQ(destino, "Pantalla");
    EXPECT_TRUE(log().contains("SELECT * FROM TA_CONFIG_IMP_CPTE  with(nolock)  WHERE TC = 'FC' AND LETRA = 'A' AND "
                               "USUARIO IS NULL"));

    // No row fits NC, neither the workstation's nor a general one: the printer comes back empty
    // and the copies 0, but lineas keeps what the caller passed, here 9. A caller must therefore
    // set it before the call.
    lineas = 9;
    ObtieneImpresoraComprobante("NC", "A", impresora, copias, lineas, destino, usuario);
    EXPECT_EQ(impresora, "");
    EXPECT_EQ(copias, 0);
    EXPECT_EQ(lineas, 9);
    EXPECT_EQ(destino, "Pantalla");
}

TEST_F(SalidaTest, ImpresorasInstaladasPorNombreExactoYRedirigido)
{
    // The installed names carry blanks and a redirection suffix on purpose, since the table below
    // depends on how each is reduced before it is compared.
    setProveedorImpresoras([] {
        return QList<ImpresoraInstalada>{{QStringLiteral(" Oficina "), QStringLiteral("HP LaserJet")},
                                         {QStringLiteral("Caja (redirigida 3)"), QStringLiteral("Epson TM")}};
    });
    // Names are compared without regard to case or outer blanks, so OFICINA finds \" Oficina \"
    // and keeps the configured driver. Failing that, a redirection suffix is cut from the names:
    // \"Caja (redirected 12)\" and \"Caja (redirigida 3)\" both reduce to Caja, and then the
    // installed name and driver replace the configured ones, as the session number may have
    // changed. A blank name counts as found.
    struct Caso {
        const char* nombre;
        bool existe;
        const char* dispositivo;
        const char* driver;
    } casos[] = {
        {"OFICINA", true, "OFICINA", "cfg"},                  // exact pass keeps the configured name
        {"Caja (redirected 12)", true, "Caja (redirigida 3)", "Epson TM"},
        {"Caja", true, "Caja (redirigida 3)", "Epson TM"},
        {"Caja (2)", false, "Caja (2)", "cfg"},               // a bracket without "redir" is compared whole
        {"  ", true, "  ", "cfg"},
        {"Deposito", false, "Deposito", "cfg"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The driver goes in as cfg and comes out changed only when a redirected printer was
        // matched. The device is written in each case, and when nothing matches it is the name
        // asked for.
        QString dispositivo, driver = QStringLiteral("cfg");
        EXPECT_EQ(ExisteImpresora(QString::fromLatin1(c.nombre), dispositivo, driver), c.existe);
        EXPECT_EQ(dispositivo, QString::fromLatin1(c.dispositivo));
        EXPECT_EQ(driver, QString::fromLatin1(c.driver));
    }
    // With no printer installed even an empty name is refused, while the blank name of the table
    // was accepted because there was at least one printer.
    setProveedorImpresoras([] { return QList<ImpresoraInstalada>(); });
    QString d, drv;
    EXPECT_FALSE(ExisteImpresora(QString(), d, drv));
}

TEST_F(SalidaTest, ComprobanteElectronicoCopiasYFormulas)
{
    for (const char* f : {"E1.rpt", "E2.rpt", "E3.rpt"})
        forma(QString::fromLatin1(f));
    // Three copies here against the 1 of the printer row below: for an electronic voucher this
    // setting decides, so three calls are expected.
    cfg("copias_efactura", "3");
    cfg("NROINGRESOSBRUTOS", "901-123");
    cfg("INICIOACTIVIDADES", "febrero 2003");
    // The quote is stored doubled and must reach the form as a single one, D'Amico SA, inside a
    // formula that is itself in single quotes.
    cfg("Nombre", "D''Amico SA");
    cfg("CALLE", "Colon");
    cfg("NUMERO", "10");
    sql(QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE) VALUES ('FC', '000100000077X')"));
    impresoraCpte("FC", "X", QString(), QString(), "1", "Pantalla");
    reportes("FC-X", "E1", "E2", "E3");
    imprime(QStringLiteral("FC"));
    ASSERT_EQ(rec().llamadas.size(), 3);
    const auto& c = rec().llamadas[0];
    QStringList f;
    for (const QVariant& v : c.F)
        f << v.toString();
    // An electronic voucher fills all five formulas, and their names no longer say what they hold:
    // the fourth carries the address, so the legend moves to the fifth, with a blank after its
    // closing quote. The address keeps its empty brackets and \"Tel:\" when those settings have no
    // value.
    EXPECT_EQ(f, QStringList({"NombreEmpresa='D'Amico SA'", "Localidad='Ingresos Brutos: 901-123'",
                                 "Direccion='Inicio de Actividades: febrero 2003'", "Encabezado='Colon 10 ()  -  Tel:'",
                                 "CodigoPostal='ORIGINAL' "}));
    EXPECT_EQ(rec().llamadas[2].F.value(4).toString(), "CodigoPostal='TRIPLICADO' ");

    rec().llamadas.clear();
    Llamada l;
    l.tc = l.reporte = QStringLiteral("FC");
    // Asking for one copy wins over copias_efactura, so the same voucher that gave 3 calls now
    // gives 1.
    l.unaCopia = 1;
    imprime(l);
    EXPECT_EQ(rec().llamadas.size(), 1);
}

TEST_F(SalidaTest, ImpresoraNoDisponibleReintentaMuestraOCancela)
{
    forma(QStringLiteral("FC-X.rpt"));
    impresoraCpte("FC", "X", QString(), "COCINA2|Generic", "1", "Impresora");
    int consultas = 0;
    // Not installed at first; installed after the first retry.
    setProveedorImpresoras([&] {
        // The counter rises at each look at the printers. The first look gives 1 and finds only
        // the PDF printer; the look after the retry gives 2 and finds COCINA2.
        return ++consultas > 1 ? QList<ImpresoraInstalada>{{QStringLiteral("COCINA2"), QStringLiteral("Generic")}}
                               : pdf();
    });
    const QString texto = "La impresora configurada para este comprobante no esta disponible:\r\nCOCINA2\r\n\r\n"
                          "Debe reconfigurarse desde Utilidades > Configuracion de impresion de comprobantes (lo debe "
                          "hacer un administrador).\r\n\r\nSi = Reintentar\r\nNo = Ver el comprobante en pantalla\r\n"
                          "Cancelar = No imprimir";
    const int estilo = prompt::vbYesNoCancel + prompt::vbExclamation;
    const QString titulo = QStringLiteral("No se pudo imprimir el comprobante");
    Llamada l;
    l.tc = l.reporte = QStringLiteral("FC");
    // The destination comes from the row again, which says Impresora. imprime(l) is called below
    // without assigning its result, so all three cases start from this same -1.
    l.destino = -1;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(texto, prompt::vbYes, estilo, titulo);
        EXPECT_TRUE(imprime(l).resultado);
        ASSERT_EQ(rec().llamadas.size(), 1);
        EXPECT_EQ(rec().llamadas[0].Destino, rec().DestinoImpresora());
        EXPECT_EQ(rec().llamadas[0].NombreImpresora, "COCINA2");
    }
    rec().llamadas.clear();
    rec().esperas.clear();
    {
        // Starting from -100 the counter would need 102 looks to pass 1, so the printer stays
        // absent for the whole case, however often it is looked for.
        consultas = -100;
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(texto, prompt::vbNo, estilo, titulo);
        EXPECT_TRUE(imprime(l).resultado);
        ASSERT_EQ(rec().llamadas.size(), 1);
        // Answering No turns the print into a preview, which counts as a success for the caller.
        EXPECT_EQ(rec().llamadas[0].Destino, rec().DestinoPantalla());
    }
    rec().llamadas.clear();
    rec().esperas.clear();
    {
        consultas = -100;
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(texto, prompt::vbCancel, estilo, titulo);
        EXPECT_FALSE(imprime(l).resultado);
        EXPECT_TRUE(rec().llamadas.isEmpty());
        // Cancelling leaves before the wait as well, unlike a form that is not found, where the 30
        // is still recorded.
        EXPECT_TRUE(rec().esperas.isEmpty());
    }
}

TEST_F(SalidaTest, DestinosSinSalidaDeReporte)
{
    forma(QStringLiteral("FC-X.rpt"));
    forma(QStringLiteral("COMANDA_COCINA.rpt"));
    impresoraCpte("FC", "X", QString(), QString(), "1", "Selectivo");
    // This destination sends nothing to the report printer and reports failure, but goes through
    // the same ending as a normal print, hence the wait.
    EXPECT_FALSE(imprime(QStringLiteral("FC")).resultado);
    EXPECT_TRUE(rec().llamadas.isEmpty());
    EXPECT_EQ(rec().esperas, QList<short>{30});

    // Changing the row in place keeps a single configuration for FC, so the next print cannot pick
    // the earlier destination.
    sql(QStringLiteral("UPDATE TA_CONFIG_IMP_CPTE SET DestinoDefault = 'Controlador Fiscal:'"));
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(impresion::kTextoControladorFiscal, prompt::vbOK, prompt::vbExclamation, impresion::kTituloAviso);
        EXPECT_FALSE(imprime(QStringLiteral("FC")).resultado);
    }
    EXPECT_TRUE(rec().llamadas.isEmpty());
    EXPECT_EQ(rec().esperas, QList<short>({30, 30}));

    // The kitchen printer: without Comanderas.cfg nothing leaves, and the voucher does not count as printed.
    impresoraCpte("PECO", "X", QString(), QString(), "1", "Comandera : COCINA");
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se ha configurado una comandera en este equipo, verifiquelo y vuelva a "
                                       "intentarlo!!!"),
                        prompt::vbOK, prompt::vbCritical, QStringLiteral("Aviso al operador!!! - 7"));
        EXPECT_FALSE(imprime(QStringLiteral("PECO")).resultado);
    }
    EXPECT_TRUE(rec().llamadas.isEmpty());
    // The waits add up over the three prints of the test, one for each, although none of them made
    // a report call.
    EXPECT_EQ(rec().esperas, QList<short>({30, 30, 30}));
}

#ifdef Q_OS_UNIX
// A form edited where it is, keeping its length, and whose modification time
// is set back (as a tool that copies forms with their times does) is printed
// as it is now, never from the copy the temporary folder kept of it before;
// an unchanged form is printed from the same copy, not copied again.
TEST_F(SalidaTest, UnFormularioCambiadoConSuLargoYSuHoraSeImprimeComoQuedo)
{
    const ImpresionConCache salida(dir_);
    ReporteQueGuarda* reporte = salida.reporte;
    const QString& temp = salida.temp;
    // Builds a whole form around one text. The two texts used, with uno and dos, take the same
    // number of bytes, which is what keeps the file's length equal after the edit.
    const auto version = [](const char* texto) {
        return QByteArray(R"({"format": "kelo-report", "version": 1, "data": {"table": "V_MV_CPTE", "joins": [
            {"table": "AUX_MV_CPTE", "on": [["{V_MV_CPTE.TC}", "{AUX_MV_CPTE.TC}"]]}]},
            "reportHeader": {"height": 10, "objects": [{"type": "text", "text": ")")
               + texto + R"(", "x": 0, "y": 0, "w": 60, "h": 5}]}})";
    };
    const QString fuente = forma(QStringLiteral("Uno.rpt"));
    ASSERT_TRUE(testsupport::writeFile(fuente, version("Versión uno")));
    impresoraCpte("FC", "X", QString(), QString(), "1", "Pantalla");
    reportes("FC-X", "Uno");
    // Prints the voucher; the texts of the form as printed, and the copy it
    // was printed from.
    const auto imprimeDesde = [&](QString& copia) {
        // The form is resolved again after printing to learn which copy was used, as the print
        // does not return it. With no document kept the list is empty, so the check fails instead
        // of reading back() of an empty container.
        imprime(QStringLiteral("FC"));
        copia = ResuelveArchivoReporte(QStringLiteral("Uno"), QStringLiteral("FC-X"));
        return reporte->documentos.empty() ? QStringList() : reporte->documentos.back().textos();
    };
    QString copia;
    EXPECT_TRUE(imprimeDesde(copia).contains(QStringLiteral("Versión uno")));
    ASSERT_TRUE(copia.startsWith(temp + QStringLiteral("/QRB_RPT_CACHE/")));
    // Both states are taken before anything is edited: antes holds the times to put back later,
    // and copiaAntes the inode that identifies the copy.
    struct stat antes {}, copiaAntes {};
    ASSERT_EQ(::stat(QFile::encodeName(fuente).constData(), &antes), 0);
    ASSERT_EQ(::stat(QFile::encodeName(copia).constData(), &copiaAntes), 0);

    // Unchanged: printed from the copy as it was.
    QString otra;
    EXPECT_TRUE(imprimeDesde(otra).contains(QStringLiteral("Versión uno")));
    struct stat copiaDespues {};
    ASSERT_EQ(::stat(QFile::encodeName(copia).constData(), &copiaDespues), 0);
    EXPECT_EQ(otra, copia);
    // The same path alone would not prove that the copy was kept, because a new file can take an
    // old name. An equal inode shows that it was not replaced by another file.
    EXPECT_EQ(copiaDespues.st_ino, copiaAntes.st_ino);

    // Changed to as many bytes, its times set back.
    ASSERT_TRUE(testsupport::writeFile(fuente, version("Versión dos")));
    // utimensat takes the access time first and the modification time second. It cannot set the
    // change time, so that one still moves with the edit although size and modification time look
    // untouched.
    const struct timespec tiempos[2] = {antes.st_atim, antes.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(fuente).constData(), tiempos, 0), 0);
    struct stat despues {};
    ASSERT_EQ(::stat(QFile::encodeName(fuente).constData(), &despues), 0);
    // These three checks make sure the edit is really hidden from a comparison by size and time,
    // down to the nanosecond. If one differed, the print below could pass merely because the form
    // looked newer.
    ASSERT_EQ(despues.st_size, antes.st_size);
    ASSERT_EQ(despues.st_mtim.tv_sec, antes.st_mtim.tv_sec);
    ASSERT_EQ(despues.st_mtim.tv_nsec, antes.st_mtim.tv_nsec);
    const QStringList textos = imprimeDesde(otra);
    EXPECT_TRUE(textos.contains(QStringLiteral("Versión dos"))) << textos.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(textos.contains(QStringLiteral("Versión uno")));
    // The copy is renewed under its old path, and the next line compares it byte for byte, so no
    // part of the former version remains.
    EXPECT_EQ(otra, copia);
    EXPECT_EQ(testsupport::readFile(copia), version("Versión dos"));
}
#endif

// A form larger than any report (40 MB: a sparse file) is refused before
// anything is copied: the box names the form where the user has it, its size
// and the largest a form may be, and nothing of it is left under TEMP (only the error log is written there).
TEST_F(SalidaTest, UnFormularioDemasiadoGrandeSeRechazaSinCopiarloNombrandoElSuyo)
{
    const ImpresionConCache salida(dir_);
    ReporteQueGuarda* reporte = salida.reporte;
    const QString& temp = salida.temp;
    const QString fuente = forma(QStringLiteral("Grande.rpt"));
    {
        // Resizing extends the file without writing its content: 40 x 1024 x 1024 is 41.943.040,
        // the figure the box must show with its dots. The inner block closes the file before its
        // size is read.
        QFile f(fuente);
        ASSERT_TRUE(f.resize(40 * 1024 * 1024));
    }
    ASSERT_GT(QFileInfo(fuente).size(), report::kTamanoMaximo);
    impresoraCpte("FC", "X", QString(), QString(), "1", "Pantalla");
    reportes("FC-X", "Grande");
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Ha ocurrido el Siguiente Error (20500) El reporte " + fuente
                            + " es demasiado grande para leerlo: ocupa 41.943.040 bytes y un reporte puede ocupar "
                              "hasta 16.777.216 bytes (16 MB).",
                        prompt::vbAbort);
        EXPECT_FALSE(imprime(QStringLiteral("FC")).resultado);
        EXPECT_TRUE(sp.verify());
    }
    EXPECT_TRUE(reporte->documentos.empty());
    // Not even the cache folder may exist, which shows that the size was checked before any
    // preparation for copying. The listing after it includes hidden files, so a partial copy under
    // a temporary name would be noticed too.
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/QRB_RPT_CACHE")));
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"ZKERR.LOG"});

    // The same form of a report's size again: copied, as any form.
    ASSERT_TRUE(testsupport::writeFile(fuente, QByteArrayLiteral("{\"format\": \"kelo-report\", \"version\": 1}")));
    EXPECT_TRUE(ResuelveArchivoReporte(QStringLiteral("Grande"), QStringLiteral("FC-X"))
                    .startsWith(temp + QStringLiteral("/QRB_RPT_CACHE/")));
}

namespace {

// How many pictures a PDF file holds, as pdfimages -list counts them.
int imagenesPdf(const QString& archivo)
{
    // Needs the pdfimages program on the path. If it does not start or prints nothing, the count
    // is 0 and the caller's comparison fails.
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), archivo});
    p.waitForFinished(30000);
    // Each picture is a row with page, number and the type image. The pattern wants a line break,
    // two numbers and then that word, so the heading, the dashes and rows of other types such as
    // smask are not counted.
    return int(QString::fromUtf8(p.readAllStandardOutput()).count(QRegularExpression(QStringLiteral("\\n\\s+\\d+\\s+\\d+\\s+image"))));
}

// A voucher form (the print rows' table joined) that shows the pictures of `figuras`, JSON objects.
QByteArray formaConFiguras(const QByteArray& figuras)
{
    // With an empty figuras the list of objects is empty and the form is still valid. The tests
    // use that when they need a form that can be printed and its content does not matter.
    return R"({"format": "kelo-report", "version": 1, "data": {"table": "V_MV_CPTE", "joins": [
        {"table": "AUX_MV_CPTE", "on": [["{V_MV_CPTE.TC}", "{AUX_MV_CPTE.TC}"]]}]},
        "reportHeader": {"height": 30, "objects": [)" + figuras + "]}}";
}

} // namespace

// A form printed from its copy under TEMP shows the pictures beside the form
// where the user has it, as printed from there: never a picture beside the
// copy, nor one outside the form's folder.
TEST_F(SalidaTest, UnFormularioCopiadoMuestraLasFigurasQueTieneAlLado)
{
    const ImpresionConCache salida(dir_);
    ReporteQueGuarda* reporte = salida.reporte;
    const QString formas = dir_.file(QStringLiteral("formas"));
    const QString fuente = formas + QStringLiteral("/Logo.rpt");
    // The colour tells where a picture came from: red lies beside the user's form, green outside
    // its folder and blue beside the copy. Only red may be printed.
    ASSERT_TRUE(testsupport::PintaPng(formas + QStringLiteral("/logo.png"), Qt::red, 40, 20));
    ASSERT_TRUE(testsupport::PintaPng(dir_.file(QStringLiteral("fuera.png")), Qt::green, 40, 20));
    // A form without pictures is written first because the copy's folder is known only after
    // resolving it, and the final form has to name that folder in one of its paths.
    ASSERT_TRUE(testsupport::writeFile(fuente, formaConFiguras("")));
    // Pictures of the same names beside the copy, and one only there.
    const QString copia = ResuelveArchivoReporte(fuente, QStringLiteral("FC-X"));
    ASSERT_TRUE(copia.startsWith(salida.temp + QStringLiteral("/QRB_RPT_CACHE/"))) << copia.toStdString();
    const QString carpetaCopia = QFileInfo(copia).absolutePath();
    ASSERT_TRUE(testsupport::PintaPng(carpetaCopia + QStringLiteral("/logo.png"), Qt::blue, 40, 20));
    ASSERT_TRUE(testsupport::PintaPng(carpetaCopia + QStringLiteral("/solo.png"), Qt::blue, 40, 20));
    // Of the four pictures only the first may appear: LOGO.PNG finds logo.png whatever its case.
    // The others climb out of the form's folder, exist only beside the copy, or point at the
    // copy's folder by a full path.
    ASSERT_TRUE(testsupport::writeFile(
        fuente, formaConFiguras(R"({"type": "image", "file": "LOGO.PNG", "x": 0, "y": 0, "w": 40, "h": 20},
            {"type": "image", "file": "../fuera.png", "x": 50, "y": 0, "w": 40, "h": 20},
            {"type": "image", "file": "solo.png", "x": 100, "y": 0, "w": 40, "h": 20},
            {"type": "image", "file": ")" + carpetaCopia.toUtf8() + R"(/solo.png", "x": 150, "y": 0, "w": 40, "h": 20})")));
    impresoraCpte("FC", "X", QString(), QString(), "1", "Pantalla");
    reportes("FC-X", fuente);

    for (const bool conTemp : {true, false}) {
        SCOPED_TRACE(conTemp ? "con TEMP" : "sin TEMP");
        // The scope is created only in the second pass, where TEMP is empty and the form is
        // printed straight from the user's folder. Being local to the loop body, it ends with that
        // pass.
        std::optional<testsupport::EnvScope> sinTemp;
        if (!conTemp)
            sinTemp.emplace("TEMP", QString());
        reporte->documentos.clear();
        EXPECT_TRUE(imprime(QStringLiteral("FC")).resultado);
        // With TEMP the edited form must resolve to the very copy found before, or the blue
        // pictures would no longer lie beside the file being printed and the check would prove
        // nothing.
        EXPECT_EQ(ResuelveArchivoReporte(fuente, QStringLiteral("FC-X")), conTemp ? copia : fuente);
        ASSERT_EQ(reporte->documentos.size(), 1u);
        const report::Documento& d = reporte->documentos.back();
        ASSERT_EQ(d.imagenes.size(), 1);
        // The count alone would accept a blue logo.png from beside the copy. The colour of one
        // pixel settles which file was read.
        EXPECT_EQ(d.imagenes.at(0).pixelColor(1, 1), QColor(Qt::red));
        ASSERT_FALSE(reporte->ArchivosPdf().isEmpty());
        // The pictures are counted in the finished PDF too, not only in the document in memory.
        // The last file is taken because the list may also hold the PDF of the previous pass.
        EXPECT_EQ(imagenesPdf(reporte->ArchivosPdf().last()), 1);
    }
}

// A form of a report's size that the report reader refuses, printed from its
// copy under TEMP: the box, and the error log, name the form where the user
// has it, never the copy.
TEST_F(SalidaTest, UnFormularioCopiadoQueNoSeLeeSeNombraPorElSuyo)
{
    const ImpresionConCache salida(dir_);
    const QString fuente = forma(QStringLiteral("Roto.rpt"));
    impresoraCpte("FC", "X", QString(), QString(), "1", "Pantalla");
    reportes("FC-X", "Roto");
    // The data object is left open on purpose: each case that uses this text closes it itself,
    // either at once or after adding a where.
    const QByteArray cabeza = R"({"format": "kelo-report", "version": 1, "data": {"table": "V_MV_CPTE")";
    QString seleccionMala;
    // The reader's own complaint about a comparison with no right side is taken from the reader,
    // so the expected box follows its wording if that changes.
    try {
        report::LeeSeleccion(QStringLiteral("{V_MV_CPTE.TC} = "));
    } catch (const vb::VbError& e) {
        seleccionMala = e.description();
    }
    ASSERT_FALSE(seleccionMala.isEmpty());
    // Error 20500 is for content that is not recognised as a report at all, by its text or its
    // format name. Error 20501 is for a kelo-report with something wrong inside, a version of 2
    // included, and it adds the member or the selection at fault.
    const struct {
        QByteArray contenido;
        QString mensaje;
    } casos[] = {
        {"no es un reporte", "(20500) formato de reporte no reconocido: " + fuente},
        {R"({"format": "otro", "version": 1})", "(20500) formato de reporte no reconocido: " + fuente},
        {R"({"format": "kelo-report", "version": 2})", "(20501) reporte con errores: " + fuente + ": miembro \"version\" no válido"},
        {cabeza + R"(}, "reportHeader": {"height": 10, "objects": [{"type": "globo"}]}})",
         "(20501) reporte con errores: " + fuente + ": miembro \"report.reportHeader.objects[0].type\" no válido"},
        {cabeza + R"(, "where": "{V_MV_CPTE.TC} = "}})", ("(20501) reporte con errores: " + fuente + ": " + seleccionMala).trimmed()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.contenido.toStdString());
        ASSERT_TRUE(testsupport::writeFile(fuente, c.contenido));
        // Resolving copies the form without judging its content, so even a broken one is read from
        // the copy. Without this check the user's path in the message could simply mean that no
        // copy was involved.
        ASSERT_TRUE(ResuelveArchivoReporte(QStringLiteral("Roto"), QStringLiteral("FC-X"))
                        .startsWith(salida.temp + QStringLiteral("/QRB_RPT_CACHE/")));
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Ha ocurrido el Siguiente Error " + c.mensaje, prompt::vbAbort);
        EXPECT_FALSE(imprime(QStringLiteral("FC")).resultado);
        EXPECT_TRUE(sp.verify());
    }
    EXPECT_TRUE(salida.reporte->documentos.empty());
    const QString registro = QString::fromLatin1(testsupport::readFile(salida.temp + QStringLiteral("/ZKERR.LOG")));
    // The log gathers the failures of the whole loop: five cases, each naming the user's path
    // once, make 5.
    EXPECT_EQ(registro.count(fuente), 5) << registro.toStdString();
    EXPECT_FALSE(registro.contains(QStringLiteral("QRB_RPT_CACHE"))) << registro.toStdString();
}

// A PDF folder whose name holds a direction mark and a line break (that
// would turn the name around and forge a line of the error log), on a disk
// with no room left: the box names it in one line, read as written, and the
// error log takes one line for the failure.
TEST_F(SalidaTest, UnaCarpetaDePdfConControlesSeNombraEnUnaLinea)
{
    const ImpresionConCache salida(dir_);
    testsupport::CarpetaChica chica(64);
    // The name holds U+202E, which makes the text after it display from right to left, then a line
    // break followed by text shaped like the start of a log record.
    const QString nombre = QStringLiteral("pdf\u202efdp.\r\n12-10-2026 21:05:33 Rutina: - Falsa");
    const QString carpeta = (chica.montada() ? chica.path() : dir_.path()) + QLatin1Char('/') + nombre;
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString archivo = carpeta + QStringLiteral("/Hoja_0001.pdf");
    // Each control character becomes one blank: U+202E gives the single blank in \"pdf fdp.\", and
    // the CR and LF give the two before 12-10-2026. The rest of the path is unchanged.
    const QString mensaje = QStringLiteral("Ha ocurrido el Siguiente Error (%1) No se pudo grabar el archivo %2: no queda "
                                           "lugar en el disco.")
                                .arg(report::err::Salida)
                                .arg(QString(archivo).replace(nombre, QStringLiteral("pdf fdp.  12-10-2026 21:05:33 Rutina: - Falsa")));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(mensaje, prompt::vbAbort);
    // Both branches must end in the same box and the same log record, so the checks after them are
    // shared.
    if (chica.montada()) {
        const QString fuente = dir_.file(QStringLiteral("formas/Hoja.rpt"));
        ASSERT_TRUE(testsupport::writeFile(fuente, formaConFiguras("")));
        impresoraCpte("FC", "X", QString(), QString(), "1", "Pantalla");
        reportes("FC-X", fuente);
        salida.reporte->setCarpetaPdf(carpeta);
        // The disk is filled last, once the PDF folder exists, as creating that folder needs room
        // as well. The form lies in the test's own folder, so reading it does not depend on this
        // disk.
        chica.llena(0);
        EXPECT_FALSE(imprime(QStringLiteral("FC")).resultado);
    } else {
        // No small file system here (not root): the failure the full disk's
        // writer reports, through the print's reporter.
        std::cout << "[ SKIPPED  ] full folder: " << chica.porque().toStdString() << std::endl;
        ReportaError(report::err::error(report::err::Salida, vb::MensajeNoSeGrabo(archivo, QStringLiteral("no queda lugar en el disco"))),
                     QStringLiteral("ImprimirComprobante"));
    }
    EXPECT_TRUE(sp.verify());
    const QByteArray log = testsupport::readFile(salida.temp + QStringLiteral("/ZKERR.LOG"));
    // One CR and one LF are those that end the single record. A break let through from the
    // folder's name would raise both counts to 2.
    EXPECT_EQ(log.count('\r'), 1) << log.toStdString();
    EXPECT_EQ(log.count('\n'), 1) << log.toStdString();
    // The log is written in Windows-1252, so the expected ending is converted before the bytes are
    // compared. Abortar is the answer the scripted box gave, vbAbort.
    EXPECT_TRUE(log.endsWith(vb::toWindows1252(QStringLiteral(" Mensaje ") + mensaje + QStringLiteral(" Respondio : Abortar\r\n"))))
        << log.toStdString();
}

// Where a print goes: the preview window, the PDF folder, a printer queue,
// e-mail; and the shared instance with its recording stand-in.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>

#include "app/TraduccionesQt.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/report/Errores.h"
#include "report_fixture.h"
#include "support/CarpetaLimitada.h"

#include <QDir>
#include <iostream>

using namespace report;
using reporttest::kEquipo;

namespace {

const QString kDsn = QStringLiteral("DSN=DEMO; UID=sa; PWD=secreto");

QString seleccion()
{
    return " {V_MV_CPTE.TC} = 'FC  ' AND {V_MV_CPTE.IDCOMPROBANTE} = '000100000123A' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 "
           "AND {Aux_MV_CPte.USUARIO} = '" + kEquipo + "'";
}

} // namespace

class Destino : public reporttest::ReporteTest {
protected:
    void SetUp() override
    {
        ReporteTest::SetUp();
        copiaFormulario("Comprobante.rpt");
        itemsAux("FC  ", "000100000123A", "CAJA1|JUAN", 1, 80);   // two pages
        rep.FormulasFijas({"NombreEmpresa = 'Ferretería Centro'", ""}, 0);
    }
    // No folder from the environment unless a test sets one.
    testsupport::EnvScope sinCarpeta{"KELO_REPORTES_PDF", QString()};
};

TEST_F(Destino, ScreenShowsAModalPreviewWithPagesZoomAndSaveAsPdf)
{
    int vistas = 0;
    VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
        ++vistas;
        EXPECT_TRUE(v.isModal() || v.isVisible());
        EXPECT_EQ(v.windowTitle(), "Vista previa - Comprobante");
        EXPECT_EQ(v.paginas(), 2);
        EXPECT_EQ(v.findChild<QLabel*>("LblPagina")->text(), "Página 1 de 2");
        v.findChild<QAction*>("CmdSiguiente")->trigger();
        EXPECT_EQ(v.paginaActual(), 2);
        EXPECT_EQ(v.findChild<QLabel*>("LblPagina")->text(), "Página 2 de 2");
        v.findChild<QAction*>("CmdPrimera")->trigger();
        EXPECT_EQ(v.paginaActual(), 1);
        v.findChild<QAction*>("CmdUltima")->trigger();
        EXPECT_EQ(v.paginaActual(), 2);
        const double zoom = v.vista()->zoomFactor();
        v.findChild<QAction*>("CmdAcercar")->trigger();
        EXPECT_GT(v.vista()->zoomFactor(), zoom);
        v.findChild<QAction*>("CmdAlejar")->trigger();
        v.findChild<QAction*>("CmdAlejar")->trigger();
        EXPECT_LT(v.vista()->zoomFactor(), zoom);
        for (const char* n : {"CmdAnterior", "CmdAncho", "CmdPaginaCompleta", "CmdImprimir", "CmdGuardarPdf", "CmdCerrar"})
            EXPECT_NE(v.findChild<QAction*>(n), nullptr) << n;
        const QString pdf = dir.file("guardado.pdf");
        ASSERT_TRUE(v.guardaPdf(pdf));
        const QString t = textoPdf(pdf);
        EXPECT_TRUE(t.contains("Ferretería Centro"));
        EXPECT_TRUE(t.contains("ART-080"));
    });
    EXPECT_EQ(rep.Destino(), rep.DestinoPantalla());
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    rep.setDestino(7);   // a code of no destination of its own also previews
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    EXPECT_EQ(vistas, 2);
    EXPECT_TRUE(rep.ArchivosPdf().isEmpty());
}

TEST_F(Destino, PdfFolderFromTheEnvironmentTakesEveryPrint)
{
    const QString carpeta = dir.file("salida");
    testsupport::EnvScope env("KELO_REPORTES_PDF", carpeta);
    VistaPreviaReporte::setAlMostrar([](VistaPreviaReporte&) { ADD_FAILURE() << "preview shown"; });
    for (short d : {rep.DestinoPantalla(), rep.DestinoImpresora(), rep.DestinoEMail(), rep.DestinoArchivoPdf()}) {
        rep.setDestino(d);
        rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    }
    EXPECT_EQ(rep.ArchivosPdf(), (QStringList{carpeta + "/Comprobante_0001.pdf", carpeta + "/Comprobante_0002.pdf",
                                              carpeta + "/Comprobante_0003.pdf", carpeta + "/Comprobante_0004.pdf"}));
    EXPECT_EQ(paginasPdf(rep.ArchivosPdf().last()), 2);
    rep.EsperaImpresion(30);   // output is done already: returns at once
}

// A PDF that does not fit its folder (8 KB left on a small file system, or no
// room at all; the process's file-size limit) is never left cut nor empty: the
// print fails naming the file and why, and nothing is left in the folder. The
// preview's "Guardar PDF..." says the same and keeps the file it would replace.
TEST_F(Destino, APdfThatDoesNotFitIsToldAndNothingOfItIsLeft)
{
    const auto imprime = [&](const QString& carpeta) {
        rep.setCarpetaPdf(carpeta);
        try {
            rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.number(), err::Salida);
            return e.description();
        }
        return QString();
    };
    const auto archivos = [](const QString& carpeta) {
        QStringList r = QDir(carpeta).entryList(QDir::Files | QDir::Hidden);
        r.removeAll(QStringLiteral(".relleno"));
        return r;
    };
    {
        testsupport::CarpetaChica chica(64);
        if (!chica.montada()) {
            std::cout << "[ SKIPPED  ] full folder: " << chica.porque().toStdString() << std::endl;
        } else {
            const QString guardado = chica.file("guardado.pdf");
            ASSERT_TRUE(testsupport::writeFile(guardado, "%PDF anterior"));
            for (const qint64 libre : {qint64(8 * 1024), qint64(0)}) {
                chica.llena(libre);
                EXPECT_EQ(imprime(chica.path()), QStringLiteral("No se pudo grabar el archivo %1: no queda lugar en el disco.")
                                                     .arg(chica.file("Comprobante_0001.pdf")));
                EXPECT_EQ(archivos(chica.path()), QStringList{"guardado.pdf"});
            }
            VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
                prompt::ScriptedPrompt sp;
                sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1: no queda lugar en el disco.").arg(guardado),
                                prompt::vbOK, prompt::vbExclamation, QStringLiteral("Guardar como PDF"));
                EXPECT_FALSE(v.guardaPdf(guardado));
            });
            rep.setCarpetaPdf(QString());
            rep.setDestino(rep.DestinoPantalla());
            rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
            VistaPreviaReporte::setAlMostrar({});
            EXPECT_EQ(testsupport::readFile(guardado), QByteArray("%PDF anterior"));
            EXPECT_EQ(archivos(chica.path()), QStringList{"guardado.pdf"});
        }
    }
    // Without privileges: a file-size limit of 8 KB.
    const QString carpeta = dir.file("limite");
    ASSERT_TRUE(QDir().mkpath(carpeta));
    QString error;
    {
        testsupport::LimiteDeTamano limite(8 * 1024);
        ASSERT_TRUE(limite.activo());
        error = imprime(carpeta);
    }
    EXPECT_EQ(error, QStringLiteral("No se pudo grabar el archivo %1: el archivo supera el tamaño que el sistema admite.")
                         .arg(carpeta + "/Comprobante_0001.pdf"));
    EXPECT_TRUE(archivos(carpeta).isEmpty());
    // With room, the same print is whole.
    EXPECT_EQ(imprime(carpeta), QString());
    EXPECT_EQ(paginasPdf(carpeta + "/Comprobante_0001.pdf"), 2);
}

TEST_F(Destino, PrinterIsTheNamedQueueAndAMissingOneIsAnError)
{
    rep.setDestino(rep.DestinoImpresora());
    rep.setDispositivoImpresora("Impresora del deposito");
    rep.setNombreImpresora("Impresora del deposito");
    rep.setDriverImpresora("HP LaserJet");
    try {
        rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
        ADD_FAILURE() << "printed";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), err::Impresora);
        EXPECT_EQ(e.description(), "No se encuentra la impresora Impresora del deposito");
    }
}

TEST_F(Destino, EmailWithoutAMailProgramSaysWhereThePdfIs)
{
    testsupport::EnvScope sinProgramas("PATH", dir.file("vacio"));
    rep.setDestino(rep.DestinoEMail());
    prompt::ScriptedPrompt sp;
    const QString pdf = QDir(QDir::tempPath()).filePath("kelo-reportes/Comprobante_0001.pdf");
    QFile::remove(pdf);
    sp.expectMsgBox("No se encontró el programa de correo del escritorio (xdg-email).\r\nEl reporte se guardó en " + pdf,
                    prompt::vbOK, prompt::vbInformation, QString("Enviar por correo"));
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    EXPECT_TRUE(QFile::exists(pdf));
    QFile::remove(pdf);
    QDir().rmdir(QFileInfo(pdf).absolutePath());
}

TEST_F(Destino, SharedInstanceKeepsItsStateAndCanBeARecorder)
{
    setReporte(nullptr);
    ClsReporte& a = gReporte();
    a.setRutaAplicacion("/programa/");
    EXPECT_EQ(&gReporte(), &a);
    EXPECT_EQ(gReporte().RutaAplicacion(), "/programa/");

    auto grabador = std::make_unique<ClsReporteGrabador>();
    ClsReporteGrabador* g = grabador.get();
    setReporte(std::move(grabador));
    gReporte().FormulasFijas({"NombreEmpresa = 'X'", ""}, 0);
    gReporte().setDestino(gReporte().DestinoImpresora());
    gReporte().setNombreImpresora("Cocina");
    gReporte().setModoAsiento(true);
    gReporte().Imprimir("Asientos", {""}, "{MV_ASIENTOS.TC} = 'RN'", kDsn, QString("EMPRESA = 'Y'"), QString("ENQUEMONEDA = '1'"),
                        QVariant(), QVariant(), QVariant(), "AsientoSueldosCC", "", "");
    gReporte().EsperaImpresion(10);
    ASSERT_EQ(g->llamadas.size(), 1);
    const LlamadaImprimir& l = g->llamadas.first();
    EXPECT_EQ(l.Reporte, "Asientos");
    EXPECT_EQ(l.Seleccion, "{MV_ASIENTOS.TC} = 'RN'");
    EXPECT_EQ(l.F.at(1).toString(), "ENQUEMONEDA = '1'");
    EXPECT_TRUE(l.F.at(2).isNull());
    EXPECT_EQ(l.SubReportes, (QStringList{"AsientoSueldosCC", "", ""}));
    EXPECT_EQ(l.Destino, 1);
    EXPECT_EQ(l.NombreImpresora, "Cocina");
    EXPECT_EQ(l.FormulasFijas, (QStringList{"NombreEmpresa = 'X'", ""}));
    EXPECT_TRUE(l.ModoAsiento);
    EXPECT_EQ(g->esperas, QList<short>{10});
    setReporte(nullptr);
}

TEST_F(Destino, WithoutAnOpenConnectionNothingPrints)
{
    ClsReporte otro;
    otro.setRutaAplicacion(dir.path());
    otro.setCarpetaPdf(dir.file("pdf"));
    try {
        otro.Imprimir("Comprobante", {""}, seleccion(), kDsn);
        ADD_FAILURE() << "printed";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), err::SinConexion);
    }
    EXPECT_TRUE(otro.ArchivosPdf().isEmpty());
}

// Opens the real, modal preview of a long voucher (run by hand under a
// virtual screen to look at the window; with KELO_VISTA_PDF naming a folder
// it writes the PDF there instead).
TEST_F(Destino, DISABLED_ShowPreviewWindow)
{
    if (qEnvironmentVariableIsSet("KELO_VISTA_PDF"))
        rep.setCarpetaPdf(qEnvironmentVariable("KELO_VISTA_PDF"));
    ejecuta({"INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, SECCION, IDCOMPROBANTE, IDCOMPLEMENTO) VALUES "
             "('FC  ', 'CAJA1|JUAN', 'M', 'Materiales de ferretería', '000100000123A', 0)",
             "UPDATE AUX_MV_CPTE SET IMPORTEENLETRAS = ' mil quinientos Pesos con 50/100', FORMADEPAGO = 'Contado'"});
    rep.FormulasFijas({"NombreEmpresa = 'Ferretería D'Amico SA'",
                       "Direccion = 'Av. Colón 1234 (5000) Córdoba - Córdoba Tel:4444-5555'", "Localidad= 'Córdoba'",
                       "CodigoPostal= '5000'", "Telefono= 'Telefono:4444-5555'",
                       "Condicion IVA= 'IVA:Responsable Inscripto'", "CUIT= 'CUIT:30-71234567-9'",
                       "PieDePagina = 'Su pago: EFECTIVO 1500,5'", ""},
                      0);
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn, QVariant(), QVariant(), QVariant(),
                 QString("Encabezado = 'ORIGINAL'"));
}

// The preview's print and save-as-PDF dialogs are Qt's own: with the Spanish
// translation the programs install at start-up they speak Spanish.
TEST(DialogosDeLaVistaPrevia, HablanCastellano)
{
    ASSERT_TRUE(InstalaTraduccionQt()) << "Qt's translations (qt6-translations-l10n) are not installed";
    QPrinter impresora;
    QPrintDialog impresion(&impresora);
    QStringList botones;
    for (const QPushButton* b : impresion.findChildren<QPushButton*>())
        botones << b->text().remove('&');
    EXPECT_TRUE(botones.contains("Imprimir")) << botones.join('|').toStdString();
    EXPECT_TRUE(botones.contains("Cancelar")) << botones.join('|').toStdString();
    QFileDialog guardar(nullptr, QStringLiteral("Guardar como PDF"));
    guardar.setOption(QFileDialog::DontUseNativeDialog);
    guardar.setAcceptMode(QFileDialog::AcceptSave);
    QStringList etiquetas;
    for (const QLabel* l : guardar.findChildren<QLabel*>())
        etiquetas << l->text().remove('&');
    EXPECT_TRUE(etiquetas.contains("Nombre de fichero:")) << etiquetas.join('|').toStdString();
    EXPECT_EQ(guardar.labelText(QFileDialog::Accept).remove('&'), "Guardar");
}

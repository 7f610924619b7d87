// Where a print goes: the preview window, the PDF folder, a printer queue,
// e-mail; and the shared instance with its recording stand-in.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QTimer>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "app/TraduccionesQt.h"
#include "platform/prompt/QtPrompt.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/report/Errores.h"
#include "platform/suitelib/ClsSistema.h"
#include "report_fixture.h"
#include "support/CarpetaLimitada.h"
#include "support/CierreDelUsuario.h"
#include "support/ProcesosHijos.h"
#include "platform/vb/ArchivoEntero.h"

#include <QDir>
#include <QDirIterator>
#include <algorithm>
#include <functional>
#include <iostream>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    // The user's cache folder (where e-mail attachments go) is the one under the run's home.
    testsupport::EnvScope sinCache{"XDG_CACHE_HOME", QString()};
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

// "Guardar PDF..." and the print job go by the name the caller gives the
// print (a voucher's type and number), made safe as a file name; without
// one, by the report's title.
TEST_F(Destino, SaveAsPdfProposesTheDocumentsName)
{
    QStringList propuestos;
    VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) { propuestos << v.archivoPropuesto(); });
    rep.setNombreDocumento("FC 0001-00001737");
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    rep.setNombreDocumento("NC 0001/00000052: \"copia\"?");
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    rep.setNombreDocumento(QString());
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    EXPECT_EQ(propuestos, (QStringList{"FC 0001-00001737.pdf", "NC 0001_00000052_ _copia__.pdf", "Comprobante.pdf"}));

    const struct {
        const char* nombre;
        const char* archivo;
    } casos[] = {
        {"FC 0001-00001737", "FC 0001-00001737"},   {"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"  RM 0002-00000001 A  ", "RM 0002-00000001 A"}, {"X 1...", "X 1"},
        {"tab\there\nline", "tab_here_line"},           {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NombreDeArchivo(QString::fromUtf8(c.nombre)), QString::fromUtf8(c.archivo)) << c.nombre;
}

// The keyboard walks the preview both ways: from its pages through every
// button of its bar, in the bar's order, and back to the pages (Tab), and
// the other way round (Shift+Tab); Esc closes it.
TEST_F(Destino, TheKeyboardWalksThePreviewBothWaysAndEscClosesIt)
{
    const QStringList orden{"VistaPaginas", "CmdPrimera",   "CmdAnterior",       "CmdSiguiente", "CmdUltima",
                            "CmdAcercar",   "CmdAlejar",    "CmdAncho",          "CmdPaginaCompleta",
                            "CmdImprimir",  "CmdGuardarPdf", "CmdCerrar"};
    QStringList adelante, atras;
    bool cerrada = false;
    VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
        v.activateWindow();
        QApplication::processEvents();
        // What has the focus: the pages, or the button of an action of the bar.
        const auto foco = [&]() -> QString {
            QWidget* w = QApplication::focusWidget();
            if (w && (w == v.vista() || v.vista()->isAncestorOf(w)))
                return QStringLiteral("VistaPaginas");
            const auto* b = qobject_cast<QToolButton*>(w);
            return b && b->defaultAction() ? b->defaultAction()->objectName() : QStringLiteral("(otro)");
        };
        adelante << foco();
        for (int i = 0; i < orden.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            adelante << foco();
        }
        for (int i = 0; i < orden.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            atras << foco();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        cerrada = !v.isVisible();
    });
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    QStringList vuelta = orden;
    std::reverse(vuelta.begin(), vuelta.end());
    EXPECT_EQ(adelante, orden + QStringList{"VistaPaginas"});
    EXPECT_EQ(atras, vuelta);
    EXPECT_TRUE(cerrada);
}

namespace {

// Runs `accion` on Qt's file dialog once it is up (closing whatever else came).
void alAbrirseElDialogo(std::function<void(QFileDialog&)> accion)
{
    QTimer::singleShot(0, [accion] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialogo = qobject_cast<QFileDialog*>(modal);
        if (!dialogo) {
            ADD_FAILURE() << "no file dialog";
            if (modal)
                modal->close();
            return;
        }
        accion(*dialogo);
    });
}

// Types a name into the dialog's name box, as the user does (the dialog
// active, the box with the focus), and presses Enter.
void escribeYGuarda(QFileDialog& dialogo, const QString& nombre)
{
    auto* campo = dialogo.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(campo, nullptr);
    dialogo.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    campo->setFocus();
    campo->clear();
    for (const QChar letra : nombre) {
        // QTest types ASCII alone; a letter beyond it goes with its text.
        if (letra.unicode() < 0x80) {
            QTest::keyClick(campo, letra.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, campo, Qt::Key_unknown, QString(letra), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, campo, Qt::Key_unknown, QString(letra), Qt::NoModifier);
        }
    }
    QTest::keyClick(campo, Qt::Key_Return);
}

// The user's documents folder made `carpeta` (as the desktop's user-dirs.dirs
// says it) for the object's lifetime.
class DocumentosEn {
public:
    DocumentosEn(const QString& configuracion, const QString& carpeta) : config_("XDG_CONFIG_HOME", configuracion)
    {
        EXPECT_TRUE(testsupport::writeFile(configuracion + "/user-dirs.dirs",
                                           "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(carpeta) + "\"\n"));
    }

private:
    testsupport::EnvScope config_;
};

} // namespace

// "Guardar PDF..." opens its dialog where the export to Excel saves (the
// user's documents folder), on the voucher's name, and its list of files
// reads in Spanish whatever the system's language (no month names in
// English): a file's date as the program writes dates, with its time.
TEST_F(Destino, SaveAsPdfOpensInTheDocumentsFolderInSpanish)
{
    const QString documentos = gSistema().CarpetaDocumentos();
    ASSERT_TRUE(documentos.startsWith(QDir::homePath())) << documentos.toStdString();
    const QString viejo = QDir(documentos).filePath("Planilla vieja.pdf");
    {
        QFile f(viejo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'x'));
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 1, 5), QTime(10, 30)), QFileDevice::FileModificationTime));
    }
    QString carpeta, nombre, fecha, tamano;
    VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
        alAbrirseElDialogo([&](QFileDialog& dialogo) {
            carpeta = dialogo.directory().absolutePath();
            const auto* campo = dialogo.findChild<QLineEdit*>("fileNameEdit");
            nombre = campo ? campo->text() : QString();
            const QAbstractProxyModel* lista = dialogo.proxyModel();
            const auto* archivos = lista ? qobject_cast<const QFileSystemModel*>(lista->sourceModel()) : nullptr;
            if (archivos) {
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    const QModelIndex i = archivos->index(viejo, 3);
                    fecha = lista->mapFromSource(i).data().toString();
                    tamano = lista->mapFromSource(i.siblingAtColumn(1)).data().toString();
                    return !fecha.isEmpty();
                }));
            }
            dialogo.reject();
        });
        v.findChild<QAction*>("CmdGuardarPdf")->trigger();
    });
    rep.setNombreDocumento("FC 0001-00001737");
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    EXPECT_EQ(carpeta, QDir(documentos).absolutePath());
    EXPECT_EQ(nombre, "FC 0001-00001737.pdf");
    EXPECT_EQ(fecha, "05/01/2024 10:30");
    EXPECT_EQ(tamano, "2,93 KiB");
    QFile::remove(viejo);
}

// A name typed without the extension is saved with it (Qt's dialog lists
// only "*.pdf"): a name with no dot, one with a dot of its own, one ending in
// a dot. One that exists with the extension is asked about by that name, and
// replaced once the user says so. A name typed with the extension in any
// case is kept; a folder typed is opened, and the name typed there saved in it.
TEST_F(Destino, SaveAsPdfAddsTheExtensionToANameTypedWithout)
{
    const QString documentos = dir.file("Documentos");
    ASSERT_TRUE(QDir().mkpath(documentos + "/Carpeta 1.2"));
    const DocumentosEn enDocumentos(dir.file("config"), documentos);
    const struct {
        const char* escrito;
        const char* guardado;   // in the documents folder
    } casos[] = {
        {"ver-save", "ver-save.pdf"},
        {"ver-save", "ver-save.pdf"},   // it exists now
        {"Ventas 12.03", "Ventas 12.03.pdf"},
        {"informe.", "informe.pdf"},
        {"Informe.PDF", "Informe.PDF"},
        {"Carpeta 1.2", "Carpeta 1.2/x.pdf"},   // then "x" in it
    };
    VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
        for (const auto& c : casos) {
            SCOPED_TRACE(c.escrito);
            const QString guardado = QDir(documentos).filePath(QString::fromUtf8(c.guardado));
            const bool existia = QFileInfo::exists(guardado);
            if (existia)
                ASSERT_TRUE(testsupport::writeFile(guardado, "%PDF anterior"));
            QString pregunta;
            alAbrirseElDialogo([&](QFileDialog& dialogo) {
                EXPECT_EQ(dialogo.directory().absolutePath(), documentos);
                // Asked whether to replace the file that exists: yes.
                QTimer responde;
                responde.setInterval(10);
                QObject::connect(&responde, &QTimer::timeout, [&] {
                    auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!caja || !caja->isVisible())
                        return;
                    responde.stop();
                    pregunta = caja->text();
                    caja->button(QMessageBox::Yes)->click();
                });
                responde.start();
                escribeYGuarda(dialogo, QString::fromUtf8(c.escrito));
                if (dialogo.isVisible() && dialogo.directory().dirName() == "Carpeta 1.2")
                    escribeYGuarda(dialogo, "x");
                if (dialogo.isVisible()) {
                    ADD_FAILURE() << "not saved";
                    dialogo.reject();
                }
            });
            v.findChild<QAction*>("CmdGuardarPdf")->trigger();
            if (existia)
                EXPECT_TRUE(pregunta.startsWith(QFileInfo(guardado).fileName() + " ")) << pregunta.toStdString();
            else
                EXPECT_EQ(pregunta, QString());
            EXPECT_EQ(paginasPdf(guardado), 2);
            EXPECT_TRUE(textoPdf(guardado).contains("Ferretería Centro"));
        }
    });
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    EXPECT_EQ(QDir(documentos).entryList(QDir::Files, QDir::Name),
              (QStringList{"Informe.PDF", "Ventas 12.03.pdf", "informe.pdf", "ver-save.pdf"}));
    EXPECT_EQ(QDir(documentos + "/Carpeta 1.2").entryList(QDir::Files), QStringList{"x.pdf"});
}

// A folder's name typed and Return goes into the folder, as in any file
// dialog: a folder where the dialog stands (with no dot, so Qt's default
// suffix would have made it "carpeta.pdf" beside it), one with a separator
// at its end (a hidden "carpeta/.pdf" in it), a path to one; the name typed
// there is saved in it. A folder that is not there, and a name its file
// system cannot hold (".pdf" added included; an accented letter counts as it
// takes), are refused in Spanish: the dialog stays where it was with the name
// typed, and nothing is written. The longest name the system takes is saved.
TEST_F(Destino, SaveAsPdfGoesIntoAFolderTypedAndRefusesANameTooLong)
{
    const QString documentos = dir.file("Documentos");
    for (const char* c : {"/carpeta/sub", "/otra"})
        ASSERT_TRUE(QDir().mkpath(documentos + c));
    const DocumentosEn enDocumentos(dir.file("config"), documentos);
    const QString largo = QStringLiteral("El nombre es demasiado largo para el sistema: %1, y el sistema admite hasta 255. "
                                         "Escriba un nombre más corto.");
    const QString conPdf = QStringLiteral("con \".pdf\", que se le agrega, ");
    const QString sinNombre =
        QStringLiteral("El nombre no puede ser solo la extensión \".pdf\". Escriba un nombre para el archivo.");
    const struct {
        QString escrito;
        QString carpeta;   // where Return took the dialog, from the documents folder
        QString luego;     // typed there, then Return
        QString aviso;     // the refusal said instead
    } casos[] = {
        {"carpeta", "carpeta", "x", ""},
        {"otra/", "otra", "y", ""},
        {"carpeta/sub", "carpeta/sub", "z", ""},
        {"nueva/", "", "", "No existe la carpeta " + documentos + "/nueva."},
        {QString(253, 'b'), "", "", largo.arg(conPdf + "tiene 257 caracteres")},
        {QString(252, 'c') + ".pdf", "", "", largo.arg("tiene 256 caracteres")},
        {QString(126, QChar(0xf1)), "", "",
         largo.arg(conPdf + "ocupa 256 lugares (una letra con acento o una ñ ocupa dos)")},
        {QString(251, 'a'), "", "", ""},
        // Blanks around the name, and around the extension, are left out;
        // a name of blanks alone, or of the extension alone, is none.
        {"  espacios  .pdf", "", "", ""},
        {"  sin extension  ", "", "", ""},
        {"otra/  en otra  .PDF ", "", "", ""},
        {"   ", "", "", "Escriba un nombre para el archivo."},
        {".pdf", "", "", sinNombre},
        {"  .PDF  ", "", "", sinNombre},
        {"otra/.pdf", "", "", sinNombre},
    };
    VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
        for (const auto& c : casos) {
            SCOPED_TRACE(c.escrito.left(20).toStdString());
            alAbrirseElDialogo([&](QFileDialog& dialogo) {
                prompt::ScriptedPrompt sp;
                if (!c.aviso.isEmpty())
                    sp.expectMsgBox(c.aviso, prompt::vbOK, prompt::vbExclamation, QStringLiteral("Guardar como PDF"));
                escribeYGuarda(dialogo, c.escrito);
                EXPECT_TRUE(sp.verify());
                if (!c.aviso.isEmpty() || !c.carpeta.isEmpty()) {
                    ASSERT_TRUE(dialogo.isVisible());
                    EXPECT_EQ(dialogo.directory().absolutePath(), QDir(documentos).filePath(c.carpeta));
                    const auto* campo = dialogo.findChild<QLineEdit*>("fileNameEdit");
                    EXPECT_EQ(campo->text(), c.aviso.isEmpty() ? QString() : c.escrito);
                    // No list of names left open over the folder entered.
                    EXPECT_FALSE(campo->completer() && campo->completer()->popup()->isVisible());
                }
                if (!c.luego.isEmpty())
                    escribeYGuarda(dialogo, c.luego);
                if (dialogo.isVisible()) {
                    EXPECT_FALSE(c.aviso.isEmpty()) << "not saved";
                    dialogo.reject();
                }
            });
            v.findChild<QAction*>("CmdGuardarPdf")->trigger();
        }
    });
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    QStringList escritos;
    QDirIterator archivos(documentos, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (archivos.hasNext())
        escritos << QDir(documentos).relativeFilePath(archivos.next());
    escritos.sort();
    EXPECT_EQ(escritos, (QStringList{QString(251, 'a') + ".pdf", "carpeta/sub/z.pdf", "carpeta/x.pdf", "espacios.pdf",
                                     "otra/en otra.PDF", "otra/y.pdf", "sin extension.pdf"}));
    EXPECT_EQ(paginasPdf(documentos + "/carpeta/x.pdf"), 2);
}

// "Guardar PDF..." never writes through a link at the name chosen: a link
// that leads nowhere (the dialog asks nothing of it: there is no file) and
// one that leads to a file are refused in Spanish, nothing is written where
// they point, and the link stays. A file of that name is replaced whole.
TEST_F(Destino, SaveAsPdfNeverWritesThroughALink)
{
    const QString documentos = dir.file("Documentos");
    const QString fuera = dir.file("fuera");
    ASSERT_TRUE(QDir().mkpath(documentos) && QDir().mkpath(fuera));
    const DocumentosEn enDocumentos(dir.file("config"), documentos);
    const QString ajeno = fuera + "/ajeno.pdf";
    ASSERT_TRUE(testsupport::writeFile(ajeno, "%PDF ajeno"));
    const QString nada = fuera + "/nada.pdf";
    const auto enlace = [&](const QString& destino, const QString& nombre) {
        const QString ruta = documentos + "/" + nombre;
        EXPECT_EQ(::symlink(QFile::encodeName(destino).constData(), QFile::encodeName(ruta).constData()), 0);
        return ruta;
    };
    const QString colgante = enlace(nada, "colgante.pdf");
    const QString aUnArchivo = enlace(ajeno, "a un archivo.pdf");
    const QString propio = documentos + "/propio.pdf";
    ASSERT_TRUE(testsupport::writeFile(propio, "%PDF anterior"));
    const QString noSeSigue = QStringLiteral("lo que hay con ese nombre es un enlace, y no se graba a través de él");
    VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
        prompt::ScriptedPrompt sp;
        for (const QString& ruta : {colgante, aUnArchivo}) {
            sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1: %2.").arg(ruta, noSeSigue), prompt::vbOK,
                            prompt::vbExclamation, QStringLiteral("Guardar como PDF"));
            EXPECT_FALSE(v.guardaPdf(ruta));
        }
        // Typed in the dialog: the link that leads nowhere is taken for no file.
        alAbrirseElDialogo([&](QFileDialog& dialogo) {
            sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo %1: %2.").arg(colgante, noSeSigue), prompt::vbOK,
                            prompt::vbExclamation, QStringLiteral("Guardar como PDF"));
            escribeYGuarda(dialogo, "colgante");
            if (dialogo.isVisible())
                dialogo.reject();
        });
        v.findChild<QAction*>("CmdGuardarPdf")->trigger();
        EXPECT_TRUE(v.guardaPdf(propio));
        EXPECT_TRUE(sp.verify());
    });
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    EXPECT_FALSE(QFileInfo::exists(nada));
    EXPECT_EQ(testsupport::readFile(ajeno), QByteArray("%PDF ajeno"));
    EXPECT_EQ(QFileInfo(colgante).symLinkTarget(), nada);
    EXPECT_EQ(QFileInfo(aUnArchivo).symLinkTarget(), ajeno);
    EXPECT_EQ(paginasPdf(propio), 2);
    EXPECT_EQ(QDir(fuera).entryList(QDir::Files | QDir::Hidden), QStringList{"ajeno.pdf"});
    EXPECT_EQ(QDir(documentos).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{"a un archivo.pdf", "colgante.pdf", "propio.pdf"}));
}

// The dialog opens wide enough to show its list's columns whole, headings
// and cells (in Spanish, "Última modificación"; the type of a PDF), with no
// column cut at the list's edge, and whole on its screen.
TEST_F(Destino, SaveAsPdfsDialogShowsItsColumnsWhole)
{
    ASSERT_TRUE(InstalaTraduccionQt()) << "Qt's translations (qt6-translations-l10n) are not installed";
    const QString documentos = dir.file("Documentos");
    const DocumentosEn enDocumentos(dir.file("config"), documentos);
    ASSERT_TRUE(testsupport::writeFile(documentos + "/FC 0001-00001737.pdf", "%PDF"));
    QStringList cortadas;
    bool cabe = false, entera = false, vista = false;
    QString tipo;
    VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
        alAbrirseElDialogo([&](QFileDialog& dialogo) {
            auto* lista = dialogo.findChild<QTreeView*>("treeView");
            ASSERT_NE(lista, nullptr);
            vista = QTest::qWaitFor([&] { return lista->model()->rowCount(lista->rootIndex()) > 0; });
            QApplication::processEvents();
            const QHeaderView* cabecera = lista->header();
            for (int i = 0; i < cabecera->count(); ++i) {
                const QString titulo = lista->model()->headerData(i, Qt::Horizontal).toString();
                // Names too long are cut in the middle, as Qt does.
                const int debe = std::max(cabecera->sectionSizeHint(i), i == 0 ? 0 : static_cast<QAbstractItemView*>(lista)->sizeHintForColumn(i));
                if (cabecera->sectionSize(i) < debe)
                    cortadas << titulo;
            }
            cabe = cabecera->length() <= lista->viewport()->width();
            entera = dialogo.screen()->availableGeometry().contains(dialogo.frameGeometry());
            const QAbstractItemModel* modelo = lista->model();
            for (int f = 0; f < modelo->rowCount(lista->rootIndex()); ++f)
                if (modelo->index(f, 0, lista->rootIndex()).data().toString() == "FC 0001-00001737.pdf")
                    tipo = modelo->index(f, 2, lista->rootIndex()).data().toString();
            dialogo.reject();
        });
        v.findChild<QAction*>("CmdGuardarPdf")->trigger();
    });
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    EXPECT_TRUE(vista);
    EXPECT_EQ(cortadas, QStringList());
    EXPECT_TRUE(cabe);
    EXPECT_TRUE(entera);
    // The kind of the file in Spanish, whatever the system's language.
    EXPECT_EQ(tipo, "Documento PDF");

    // Left showing icons (Qt keeps the view the user chose): no wider than
    // it opens with its columns.
    QSize conColumnas, conIconos;
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    for (const QString modo : {"Detail", "List"}) {
        qt.setValue("FileDialog/viewMode", modo);
        qt.sync();
        VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
            alAbrirseElDialogo([&](QFileDialog& dialogo) {
                EXPECT_EQ(dialogo.viewMode(), modo == "List" ? QFileDialog::List : QFileDialog::Detail);
                (modo == "List" ? conIconos : conColumnas) = dialogo.size();
                dialogo.reject();
            });
            v.findChild<QAction*>("CmdGuardarPdf")->trigger();
        });
        rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    }
    qt.remove("FileDialog");
    EXPECT_LE(conIconos.width(), conColumnas.width()) << conIconos.width() << " " << conColumnas.width();
}

// With a documents folder the user may not write to (a read-only medium as
// root, one without permission otherwise), "Guardar PDF..." opens there all
// the same, and the save is refused in Spanish, nothing written. With none
// to be had (missing, and not to be made), it opens in his home folder.
TEST_F(Destino, SaveAsPdfOpensInADocumentsFolderOnlyToReadAndTellsTheRefusal)
{
    testsupport::CarpetaChica chica(64);
    QString documentos, porque;
    if (testsupport::escribeSinPermiso()) {
        if (!chica.montada() || !chica.soloLectura())
            GTEST_SKIP() << "a read-only folder for root: " << chica.porque().toStdString();
        documentos = chica.path();
        porque = "la carpeta es de solo lectura";
    } else {
        documentos = dir.file("Documentos");
        ASSERT_TRUE(QDir().mkpath(documentos));
        ASSERT_TRUE(QFile::setPermissions(documentos, QFile::ReadOwner | QFile::ExeOwner));
        porque = "no hay permiso para escribir en la carpeta";
    }
    QStringList carpetas;
    VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo grabar en la carpeta %1: %2.").arg(documentos, porque), prompt::vbOK,
                        prompt::vbExclamation, QStringLiteral("Guardar como PDF"));
        alAbrirseElDialogo([&](QFileDialog& dialogo) {
            carpetas << dialogo.directory().absolutePath();
            escribeYGuarda(dialogo, "ver-save");
        });
        v.findChild<QAction*>("CmdGuardarPdf")->trigger();
    });
    {
        const DocumentosEn enDocumentos(dir.file("config"), documentos);
        rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    }
    VistaPreviaReporte::setAlMostrar([&](VistaPreviaReporte& v) {
        alAbrirseElDialogo([&](QFileDialog& dialogo) {
            carpetas << dialogo.directory().absolutePath();
            dialogo.reject();
        });
        v.findChild<QAction*>("CmdGuardarPdf")->trigger();
    });
    {
        const DocumentosEn enDocumentos(dir.file("config"), documentos + "/Documentos");
        rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    }
    EXPECT_EQ(carpetas, (QStringList{documentos, QDir::homePath()}));
    EXPECT_TRUE(QDir(documentos).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QFile::setPermissions(documentos, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A question that does not wait (the close of the program asked during a
// print) up as the preview comes stays over it: the user's close of the
// preview is refused while it is up, and a close the program asks for (its
// "Cerrar", reject(), close(), done()) ends the preview at once, the question
// left up over its own window.
TEST_F(Destino, UnderAQuestionThePreviewRefusesTheUsersCloseOnly)
{
    prompt::QtHandler qt;
    QWidget ventana;
    ventana.setGeometry(100, 100, 700, 500);
    ventana.show();
    ventana.activateWindow();
    QApplication::processEvents();
    qt.msgBoxSinEspera(QStringLiteral("¿Cerrar el programa al cerrar la vista previa?"), prompt::vbYesNo,
                       QStringLiteral("Aviso al operador"), {});
    QPointer<QMessageBox> caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(caja, nullptr);
    const struct {
        const char* como;
        std::function<void(VistaPreviaReporte&)> cierra;
    } cierres[] = {
        {"Cerrar", [](VistaPreviaReporte& v) { v.findChild<QAction*>("CmdCerrar")->trigger(); }},
        {"reject()", [](VistaPreviaReporte& v) { v.reject(); }},
        {"close()", [](VistaPreviaReporte& v) { v.close(); }},
        {"done(0)", [](VistaPreviaReporte& v) { v.done(0); }},
    };
    for (const auto& c : cierres) {
        SCOPED_TRACE(c.como);
        bool sobreLaVista = false, refusado = false, cerrada = false;
        QTimer espera;
        espera.setInterval(10);
        QObject::connect(&espera, &QTimer::timeout, [&] {
            VistaPreviaReporte* v = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* esta = qobject_cast<VistaPreviaReporte*>(w); esta && esta->isVisible())
                    v = esta;
            if (!v)
                return;
            espera.stop();
            sobreLaVista = caja->windowHandle()->transientParent() == v->windowHandle();
            testsupport::CierreDelUsuario(*v);
            refusado = v->isVisible() && caja->isVisible();
            c.cierra(*v);
            cerrada = !v->isVisible();
            if (!cerrada)   // not to wait for ever
                QTimer::singleShot(0, v, [v] { v->hide(); });
        });
        espera.start();
        rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
        EXPECT_TRUE(sobreLaVista);
        EXPECT_TRUE(refusado);
        EXPECT_TRUE(cerrada);
        QApplication::processEvents();
        ASSERT_FALSE(caja.isNull());
        EXPECT_TRUE(caja->isVisible());
        EXPECT_EQ(caja->windowHandle()->transientParent(), ventana.windowHandle());
    }
    caja->reject();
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

// The PDF handed to the mail program is written into a folder of the user's
// own (made for him only), never into the shared temporary folder.
TEST_F(Destino, EmailWithoutAMailProgramSaysWhereThePdfIs)
{
    testsupport::EnvScope sinProgramas("PATH", dir.file("vacio"));
    rep.setDestino(rep.DestinoEMail());
    prompt::ScriptedPrompt sp;
    const QString carpeta = CarpetaAdjuntos();
    EXPECT_TRUE(carpeta.startsWith(QDir::homePath() + "/")) << carpeta.toStdString();
    const QString pdf = carpeta + "/Comprobante_0001.pdf";
    sp.expectMsgBox("No se encontró el programa de correo del escritorio (xdg-email).\r\nEl reporte se guardó en " + pdf,
                    prompt::vbOK, prompt::vbInformation, QString("Enviar por correo"));
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_FALSE(QDir(QDir::tempPath()).exists("kelo-reportes"));
    // A print with a name (a voucher's type and number) attaches a file of that name.
    const QString nombrado = carpeta + "/FC 0001-00001737_0002.pdf";
    sp.expectMsgBox("No se encontró el programa de correo del escritorio (xdg-email).\r\nEl reporte se guardó en " + nombrado,
                    prompt::vbOK, prompt::vbInformation, QString("Enviar por correo"));
    rep.setNombreDocumento("FC 0001-00001737");
    rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    EXPECT_TRUE(QFile::exists(nombrado));
    QDir(carpeta).removeRecursively();
}

#ifdef Q_OS_UNIX
// The attachments' folder is checked before a PDF goes in: one that others
// could enter is closed to them; a link at its name (to a folder someone
// else reads) is refused, and nothing is written where it leads.
TEST_F(Destino, TheAttachmentsFolderIsTheUsersOwnAndNoLink)
{
    testsupport::EnvScope sinProgramas("PATH", dir.file("vacio"));
    rep.setDestino(rep.DestinoEMail());
    const QString carpeta = CarpetaAdjuntos();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    ASSERT_EQ(::chmod(QFile::encodeName(carpeta).constData(), 0777), 0);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("No se encontró el programa de correo del escritorio (xdg-email).\r\nEl reporte se guardó en " + carpeta
                            + "/Comprobante_0001.pdf",
                        prompt::vbOK, prompt::vbInformation, QString("Enviar por correo"));
        rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(carpeta).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(QDir(carpeta).removeRecursively());

    const QString ajena = dir.file("ajena");
    ASSERT_TRUE(QDir().mkpath(ajena));
    ASSERT_EQ(::symlink(QFile::encodeName(ajena).constData(), QFile::encodeName(carpeta).constData()), 0);
    try {
        rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
        ADD_FAILURE() << "printed";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), err::Salida);
        EXPECT_EQ(e.description(), "No se pudo grabar en la carpeta " + carpeta + ": la carpeta es un enlace.");
    }
    EXPECT_TRUE(QDir(ajena).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QFile::remove(carpeta);
}
#endif

#ifdef Q_OS_UNIX
// Each refusal names what refused (as an ordinary user): a PDF folder he may
// not write is named, not the PDF of another user that is there already; the
// attachments' folder is called a folder; a temporary file someone removed
// while it was written is told as that, not as a missing folder.
TEST_F(Destino, EachRefusalNamesWhatRefused)
{
    struct Caso {
        const char* que;
        QString cache;        // XDG_CACHE_HOME for an e-mail; empty: the print goes to KELO_REPORTES_PDF
        QString esperado;
    };
    // The attachments' folder under a cache folder.
    const auto adjuntosEn = [](const QString& cache) {
        testsupport::EnvScope e("XDG_CACHE_HOME", cache);
        return CarpetaAdjuntos();
    };
    const auto casos = [&](const QString& raiz) {
        const QString enlace = raiz + QStringLiteral("/enlace");
        const QString ajena = raiz + QStringLiteral("/ajena");
        return QList<Caso>{
            {"a PDF folder of another user, with his PDF", {},
             QStringLiteral("No se pudo grabar en la carpeta %1/pdf: no hay permiso para escribir en la carpeta.").arg(raiz)},
            {"an attachments' folder that is a link", enlace,
             QStringLiteral("No se pudo grabar en la carpeta %1: la carpeta es un enlace.").arg(adjuntosEn(enlace))},
            {"an attachments' folder of another user", ajena,
             QStringLiteral("No se pudo grabar en la carpeta %1: la carpeta es de otro usuario.").arg(adjuntosEn(ajena))},
        };
    };
    if (testsupport::NumeroDeHijo() >= 0) {
        ASSERT_NE(::geteuid(), 0u);
        const QString raiz = qEnvironmentVariable("KELO_PRUEBA_CARPETA");
        testsupport::EnvScope pdfs("KELO_REPORTES_PDF", raiz + QStringLiteral("/pdf"));
        for (const Caso& c : casos(raiz)) {
            SCOPED_TRACE(c.que);
            std::unique_ptr<testsupport::EnvScope> cache;
            std::unique_ptr<testsupport::EnvScope> sinPdfs;
            if (!c.cache.isEmpty()) {
                cache = std::make_unique<testsupport::EnvScope>("XDG_CACHE_HOME", c.cache);
                sinPdfs = std::make_unique<testsupport::EnvScope>("KELO_REPORTES_PDF", QString());
                rep.setDestino(rep.DestinoEMail());
            }
            try {
                rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
                ADD_FAILURE() << "printed";
            } catch (const vb::VbError& e) {
                EXPECT_EQ(e.number(), err::Salida);
                EXPECT_EQ(e.description(), c.esperado);
            }
        }
        // The temporary file removed while the PDF was being written.
        const QString propio = raiz + QStringLiteral("/propia/informe.pdf");
        vb::ArchivoEntero a(propio);
        ASSERT_TRUE(a.Abre()) << a.error().toStdString();
        a.archivo().write("%PDF");
        ASSERT_TRUE(QFile::remove(a.temporal()));
        EXPECT_FALSE(a.Termina());
        EXPECT_EQ(a.mensaje(), QStringLiteral("No se pudo grabar el archivo %1: se borró el archivo temporal antes de "
                                              "terminar de grabarlo.")
                                   .arg(propio));
        EXPECT_FALSE(QFileInfo::exists(propio));
        return;
    }
    if (!testsupport::PuedeCorrerComoOtroUsuario())
        GTEST_SKIP() << "runs a program as an ordinary user: needs root and setpriv";
    testsupport::CarpetaParaOtroUsuario otro;
    ASSERT_TRUE(otro.valida());
    const QString raiz = otro.path();
    const auto carpeta = [&](const QString& ruta, uid_t dueno) {
        ASSERT_TRUE(QDir().mkpath(ruta));
        ASSERT_EQ(::chown(QFile::encodeName(ruta).constData(), dueno, dueno), 0);
    };
    // Root's PDF folder, with root's first PDF in it.
    carpeta(raiz + QStringLiteral("/pdf"), 0);
    ASSERT_TRUE(testsupport::writeFile(raiz + QStringLiteral("/pdf/Comprobante_0001.pdf"), "%PDF de otro"));
    // His cache folders: in one the attachments' folder is a link to a
    // folder he may write, in the other it is root's.
    for (const QString& cache : {raiz + QStringLiteral("/enlace"), raiz + QStringLiteral("/ajena")})
        carpeta(QFileInfo(adjuntosEn(cache)).absolutePath(), 65534);
    const QString destino = raiz + QStringLiteral("/destino");
    carpeta(destino, 65534);
    ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(),
                        QFile::encodeName(adjuntosEn(raiz + QStringLiteral("/enlace"))).constData()),
              0);
    const QString adjuntosAjenos = adjuntosEn(raiz + QStringLiteral("/ajena"));
    carpeta(adjuntosAjenos, 0);
    carpeta(raiz + QStringLiteral("/propia"), 65534);
    for (const QString& c : {raiz + QStringLiteral("/enlace"), raiz + QStringLiteral("/ajena")})
        ASSERT_EQ(::chown(QFile::encodeName(c).constData(), 65534, 65534), 0);

    const testsupport::Usuario nadie{65534, 65534};
    testsupport::CorreEnHijos(1, {{QStringLiteral("KELO_PRUEBA_CARPETA"), raiz}}, &nadie, raiz);
    EXPECT_EQ(QDir(raiz + QStringLiteral("/pdf")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Comprobante_0001.pdf")});
    EXPECT_TRUE(QDir(destino).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(adjuntosAjenos).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(raiz + QStringLiteral("/propia")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
#endif

#ifdef Q_OS_UNIX
// The PDFs handed to the mail program are not kept for good: at the next
// e-mail, this program's attachments older than a day go. Anything else in
// the folder stays: a newer attachment, files of other names, a folder or a
// link of an attachment's name (and what it leads to).
TEST_F(Destino, OldAttachmentsGoAtTheNextEmail)
{
    rep.setDestino(rep.DestinoEMail());
    const QString carpeta = CarpetaAdjuntos();
    QString porque;
    ASSERT_TRUE(vb::CarpetaPropia(carpeta, porque)) << porque.toStdString();
    const QString lejos = dir.write("lejos_0001.pdf", "%PDF lejano");
    struct Caso {
        QString nombre;
        int horas;   // since it last changed
        bool queda;
    };
    const Caso casos[] = {
        {"Comprobante_0001.pdf", 48, false},
        {"FC 0001-00001737_0002.pdf", 25, false},
        {"Comprobante_0003.pdf", 23, true},
        {"Comprobante.pdf", 48, true},
        {"notas_0001.txt", 48, true},
        {"Comprobante_01.pdf", 48, true},
        {"carpeta_0001.pdf", 48, true},
        {"enlace_0001.pdf", 48, true},
    };
    for (const Caso& c : casos) {
        const QString ruta = carpeta + QLatin1Char('/') + c.nombre;
        if (c.nombre.startsWith("carpeta"))
            ASSERT_TRUE(QDir().mkpath(ruta));
        else if (c.nombre.startsWith("enlace"))
            ASSERT_EQ(::symlink(QFile::encodeName(lejos).constData(), QFile::encodeName(ruta).constData()), 0);
        else
            ASSERT_TRUE(testsupport::writeFile(ruta, "%PDF viejo"));
        const struct timespec hace[2] = {{::time(nullptr) - c.horas * 3600, 0}, {::time(nullptr) - c.horas * 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(ruta).constData(), hace, AT_SYMLINK_NOFOLLOW), 0);
    }
    {
        testsupport::EnvScope sinProgramas("PATH", dir.file("vacio"));
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("No se encontró el programa de correo del escritorio (xdg-email).\r\nEl reporte se guardó en " + carpeta
                            + "/Comprobante_0001.pdf",
                        prompt::vbOK, prompt::vbInformation, QString("Enviar por correo"));
        rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
    }
    QStringList quedan{"Comprobante_0001.pdf"};
    for (const Caso& c : casos)
        if (c.queda)
            quedan << c.nombre;
    quedan.sort();
    EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              quedan);
    EXPECT_EQ(paginasPdf(carpeta + "/Comprobante_0001.pdf"), 2);
    EXPECT_EQ(testsupport::readFile(lejos), QByteArray("%PDF lejano"));
    QDir(carpeta).removeRecursively();
}
#endif

// Two programs printing into one PDF folder at the same time: every print of
// each is kept, whole, under a number of its own.
TEST_F(Destino, TwoProgramsPrintingIntoOneFolderKeepEveryPrint)
{
    constexpr int kImpresiones = 10;
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0) {
        const QString carpeta = qEnvironmentVariable("KELO_PRUEBA_CARPETA");
        testsupport::EnvScope env("KELO_REPORTES_PDF", carpeta);
        testsupport::Largada();
        for (int i = 0; i < kImpresiones; ++i)
            rep.Imprimir("Comprobante", {""}, seleccion(), kDsn);
        // What this program was told it printed.
        ASSERT_TRUE(testsupport::writeFile(carpeta + QStringLiteral("/../impreso-%1.txt").arg(hijo),
                                           rep.ArchivosPdf().join(QLatin1Char('\n')).toUtf8()));
        return;
    }
    const QString carpeta = dir.file("salida");
    ASSERT_TRUE(QDir().mkpath(carpeta));
    testsupport::CorreEnHijos(2, {{QStringLiteral("KELO_PRUEBA_CARPETA"), carpeta}});
    QStringList dichos;
    for (int hijo = 0; hijo < 2; ++hijo) {
        const QStringList impresos =
            QString::fromUtf8(testsupport::readFile(dir.file(QStringLiteral("impreso-%1.txt").arg(hijo))))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(impresos.size(), kImpresiones);
        dichos << impresos;
    }
    QStringList esperados;
    for (int n = 1; n <= 2 * kImpresiones; ++n)
        esperados << carpeta + QStringLiteral("/Comprobante_%1.pdf").arg(n, 4, 10, QLatin1Char('0'));
    dichos.sort();
    EXPECT_EQ(dichos, esperados);
    QStringList hay;
    for (const QString& f : QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        hay << carpeta + QLatin1Char('/') + f;
    EXPECT_EQ(hay, esperados);
    for (const QString& f : esperados)
        EXPECT_EQ(paginasPdf(f), 2) << f.toStdString();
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
// virtual screen to look at the window and the dialogs it opens; with
// KELO_VISTA_PDF naming a folder it writes the PDF there instead).
TEST_F(Destino, DISABLED_ShowPreviewWindow)
{
    InstalaTraduccionQt();   // Qt's dialogs as the programs show them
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

namespace {

// Remembers every text Qt asks to translate and answers none of them.
class TextosPedidos : public QTranslator {
public:
    struct Pedido {
        QByteArray contexto, texto, desambiguacion;
    };
    QString translate(const char* c, const char* t, const char* d, int) const override
    {
        pedidos << Pedido{c, t, d};
        return QString();
    }
    bool isEmpty() const override { return false; }
    mutable QList<Pedido> pedidos;
};

} // namespace

// Every text of the print dialog (its options unfolded, the printer's
// properties opened), of the preview and of its save-as-PDF dialog has a
// Spanish translation: Qt's catalogue or the program's own.
TEST(DialogosDeLaVistaPrevia, CadaTextoDeLosDialogosDeImpresionTieneSuTraduccion)
{
    ASSERT_TRUE(InstalaTraduccionQt()) << "Qt's translations (qt6-translations-l10n) are not installed";
    TextosPedidos pedidos;
    QCoreApplication::installTranslator(&pedidos);   // asked first, answers nothing

    QPrinter impresora(QPrinter::HighResolution);
    impresora.setDocName("FC 0001-00001737");
    QPrintDialog dialogo(&impresora);
    dialogo.show();
    for (QPushButton* b : dialogo.findChildren<QPushButton*>())
        if (b->text().remove('&').startsWith("Opciones"))
            b->click();
    // The printer's properties: a modal window, closed once it shows.
    QPushButton* propiedades = dialogo.findChild<QPushButton*>("properties");
    ASSERT_NE(propiedades, nullptr);
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    propiedades->click();
    const auto texto = [&](const char* nombre) {
        const QAbstractButton* b = dialogo.findChild<QAbstractButton*>(nombre);
        return b ? b->text().remove('&') : QStringLiteral("(no está)");
    };
    // What the dialog showed in English.
    EXPECT_EQ(texto("pagesRadioButton"), "Páginas");
    EXPECT_EQ(texto("noDuplex"), "Desactivada");
    EXPECT_EQ(texto("duplexLong"), "Encuadernación por el lado largo");
    EXPECT_EQ(texto("duplexShort"), "Encuadernación por el lado corto");
    const QGroupBox* dobleCara = dialogo.findChild<QGroupBox*>("duplex");
    ASSERT_NE(dobleCara, nullptr);
    EXPECT_EQ(dobleCara->title(), "Impresión a doble cara");
    dialogo.close();

    QFileDialog guardar(nullptr, QStringLiteral("Guardar como PDF"), QDir::tempPath(), "Documentos PDF (*.pdf)");
    guardar.setOption(QFileDialog::DontUseNativeDialog);
    guardar.setAcceptMode(QFileDialog::AcceptSave);
    guardar.setViewMode(QFileDialog::Detail);
    guardar.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    guardar.close();
    QCoreApplication::removeTranslator(&pedidos);

    QTranslator catalogo;
    ASSERT_TRUE(catalogo.load(QLocale(QLocale::Spanish), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    const TraduccionComplementariaQt propia;
    QStringList faltan;
    for (const TextosPedidos::Pedido& p : pedidos.pedidos) {
        const char* d = p.desambiguacion.isNull() ? nullptr : p.desambiguacion.constData();
        if (catalogo.translate(p.contexto, p.texto, d).isNull() && propia.translate(p.contexto, p.texto, d).isNull())
            faltan << QString::fromUtf8(p.contexto + " \"" + p.texto + "\"");
    }
    faltan.removeDuplicates();
    EXPECT_GT(pedidos.pedidos.size(), 50);
    EXPECT_TRUE(faltan.isEmpty()) << faltan.join('\n').toStdString();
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

// The article dialog's shell: captions, command bar, list caption, keys,
// focus rules and the option boxes kept per user and per workstation.
#include "ArticulosFixture.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <utility>

#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/vb/App.h"
#include "ui/EnPantalla.h"
#include "ui/UiContext.h"

TEST_F(ArticulosTest, AbreConTituloBarraYLista)
{
    FrmArtAlta& d = frm();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Articulos"));
    QStringList claves;
    for (int i = 0; i < d.UtilVek1->Count(); ++i)
        claves << d.UtilVek1->TagAt(i);
    EXPECT_EQ(claves, QStringList({"CONSULTAR", "CANCELAR", "GRABAR"}));
    EXPECT_EQ(d.LblLista->text(), QStringLiteral("Lista:    1 MOSTRADOR"));
    EXPECT_TRUE(d.Label1->isVisible());
    EXPECT_EQ(f("TasaIva")->text(), QStringLiteral("21"));
    EXPECT_EQ(QApplication::focusWidget(), f("Codigo"));
}

TEST_F(ArticulosTest, DesdeConsultaSinCartelYEnComprasListaDeCompra)
{
    FrmArtAlta d;
    d.DesdeConsulta = true;
    FrmArtAlta::ProgramasCompras() << vb::App::EXEName();
    d.Form_Load();
    FrmArtAlta::ProgramasCompras().removeLast();
    EXPECT_FALSE(d.Label1->isVisibleTo(&d));
    EXPECT_EQ(d.LblLista->text(), QStringLiteral("Lista: COMPRA"));
    EXPECT_TRUE(d.pIdLista.isEmpty());
    // The caller hands a barcode in.
    d.CodArtNuevo = QStringLiteral(" 779 ");
    d.PonerCodigo();
    EXPECT_EQ(d.campo("Codigo")->text(), QStringLiteral("779"));
    EXPECT_TRUE(d.CodArtNuevo.isEmpty());
}

TEST_F(ArticulosTest, DigitosDelCodigoDeBalanza)
{
    EXPECT_EQ(FrmArtAlta::DigitosCodigo(""), 5);
    EXPECT_EQ(FrmArtAlta::DigitosCodigo(" "), 5);
    EXPECT_EQ(FrmArtAlta::DigitosCodigo("XXPPPP"), 5);
    EXPECT_EQ(FrmArtAlta::DigitosCodigo("ccc"), 3);
    EXPECT_EQ(FrmArtAlta::DigitosCodigo("20CCCCCPPPPPV"), 5);
}

TEST_F(ArticulosTest, TeclasYBarraDeComandos)
{
    FrmArtAlta& d = frm();
    // Grabar with no description saves nothing, says what is missing and keeps the dialog open.
    {
        prompt::ScriptedPrompt sp;
        for (int i = 0; i < 2; ++i)
            sp.expectMsgBox("Falta la descripcion del articulo: completela para grabarlo.", prompt::vbOK,
                            prompt::vbCritical, QStringLiteral("Aviso al operador..."));
        QTest::keyClick(f("Codigo"), Qt::Key_F2, Qt::ShiftModifier);
        EXPECT_FALSE(d.pAceptar);
        EXPECT_TRUE(d.mGrabando);
        EXPECT_TRUE(d.isVisible());
        d.UtilVek1_click(QStringLiteral("grabar"));
        EXPECT_FALSE(d.pAceptar);
    }
    // F7 starts over with the typed barcode and looks it up again.
    f("Codigo")->setText("7790002");
    f("Descripcion")->setText("X");
    f("Descripcion")->setFocus();
    QTest::keyClick(f("Descripcion"), Qt::Key_F7);
    EXPECT_FALSE(d.mGrabando);
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("ACEITE GIRASOL"));
    // Esc cancels: hidden, not accepted, the form's state stored for the user.
    limpiaLog();
    f("Precio")->setFocus();
    QTest::keyClick(f("Precio"), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.pAceptar);
    EXPECT_EQ(sentencias("DELETE TA_CONFIG_FORM").value(0),
              QStringLiteral("DELETE TA_CONFIG_FORM WHERE FORMULARIO = 'FrmArtAlta' AND USUARIO= 'ANA'"));
}

TEST_F(ArticulosTest, EnterEnDescripcionYModoControlDePrecios)
{
    FrmArtAlta& d = frm();
    enter("Descripcion", "AZUCAR");
    EXPECT_EQ(QApplication::focusWidget(), f("TasaIVA"));
    d.ChkOrdenDP->setChecked(true);
    enter("Descripcion", "AZUCAR");
    EXPECT_EQ(QApplication::focusWidget(), f("Precio"));
    d.ChkControlPrecios->setChecked(true);
    f("Costo")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), f("Codigo"));
    QTest::mouseClick(f("IdUnidad"), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), f("Codigo"));
}

TEST_F(ArticulosTest, OpcionesPorUsuarioYMantenerValoresPorPuesto)
{
    {
        FrmArtAlta& d = frm();
        d.ChkOrdenDP->setChecked(true);
        d.ChkControlPrecios->setChecked(true);
        d.ChkLimpiar->setChecked(true);
        EXPECT_EQ(filas("SELECT trim(NOMBRE), VALOR FROM TA_CONFIG_FORM WHERE FORMULARIO = 'FrmArtAlta' AND USUARIO = 'ANA' "
                        "AND NOMBRE = 'ChkOrdenDP'"),
                  QStringList({"ChkOrdenDP|1"}));
        EXPECT_EQ(gIni().LeeIni("HQ742vt.INI", "PC1|ANALimpiarPantallaDeArticulos", "Valor"), QStringLiteral("1"));
        d.cmdCancelar_Click();
    }
    frm_.reset();
    FrmArtAlta& d = frm();
    d.Form_Activate();
    EXPECT_TRUE(d.ChkOrdenDP->isChecked());
    EXPECT_TRUE(d.ChkControlPrecios->isChecked());
    EXPECT_FALSE(d.ChkBaseMaestra->isChecked());
    EXPECT_TRUE(d.ChkLimpiar->isChecked());
    // Keeping values: only the article code is emptied; the boxes and check boxes are.
    d.ChkControlPrecios->setChecked(false);
    f("Descripcion")->setText("AZUCAR");
    f("IdArticulo")->setText("9");
    d.TxtDesc[0]->setText("ALMACEN");
    d.chk("Exento")->setChecked(true);
    d.inicializa();
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("AZUCAR"));
    EXPECT_TRUE(f("IdArticulo")->text().isEmpty());
    EXPECT_TRUE(d.TxtDesc[0]->text().isEmpty());
    EXPECT_FALSE(d.chk("Exento")->isChecked());
    d.ChkLimpiar->setChecked(false);
    d.inicializa();
    EXPECT_TRUE(f("Descripcion")->text().isEmpty());
    EXPECT_EQ(f("TasaIva")->text(), QStringLiteral("21"));
}

TEST_F(ArticulosTest, DobleClickSinFilaEnLaListaDeReferencia)
{
    FrmArtAlta& d = frm();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox("Debe seleccionar un item para abrir. Verifiquelo y vuelva a intentarlo", prompt::vbOK,
                    prompt::vbCritical, QStringLiteral("Aviso al operador"));
    d.ListView1_DblClick();
}

TEST_F(ArticulosTest, LaBarraDeComandosHaceLoQueHacenLasTeclas)
{
    FrmArtAlta& d = frm();
    // GRABAR is F2: with no description nothing is saved and the dialog stays.
    QString k = QStringLiteral("GRABAR");
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Falta la descripcion del articulo: completela para grabarlo.", prompt::vbOK, prompt::vbCritical,
                        QStringLiteral("Aviso al operador..."));
        emit d.UtilVek1->click(k);
    }
    EXPECT_TRUE(d.mGrabando);
    EXPECT_FALSE(d.pAceptar);
    EXPECT_TRUE(d.isVisible());
    QString otra = QStringLiteral("OTRA");
    emit d.UtilVek1->click(otra);
    EXPECT_TRUE(d.isVisible());
    QString cancelar = QStringLiteral("cancelar");
    emit d.UtilVek1->click(cancelar);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.pAceptar);
}

// The command bar as the program shows it, with no icon folder beside the
// program: each item's icon from the bar's own set, drawn at 42 pixels in
// its cell over the colours of the style the user's setting gives (none set:
// the suite's default look, whose bar is the grey style; 1, or a number no
// look has, the dark style; 0 the blue one).
TEST_F(ArticulosTest, LaBarraDeComandosMuestraSusIconosEnElColorDelEstilo)
{
    const struct {
        const char* ajuste;   // Styles of the user and database; none when null
        int estilo;
        ui::OleColor fondo;
    } casos[] = {
        {nullptr, 5, ui::RGB(122, 122, 122)},
        {"9", 2, ui::RGB(42, 42, 42)},
        {"1", 2, ui::RGB(42, 42, 42)},
        {"0", 1, ui::RGB(96, 138, 204)},
    };
    ui::context().nombreBase = [] { return gDB().gDBName; };   // as the sign-in leaves it
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ajuste ? c.ajuste : "no setting");
        const QString ini = app_.file(QStringLiteral("HQ742vt.INI"));
        QFile::remove(ini);
        if (c.ajuste)
            ASSERT_TRUE(testsupport::writeFile(ini, QStringLiteral("[%1_ARTICULOSStyles]\r\nStyles=%2\r\n")
                                                        .arg(gSistema().UsuarioWindows().toUpper(),
                                                             QLatin1String(c.ajuste))
                                                        .toLatin1()));
        FrmArtAlta d;
        d.Form_Load();
        d.show();
        QApplication::processEvents();
        UtilVek* barra = d.UtilVek1;
        EXPECT_EQ(barra->Estilo(), c.estilo);
        EXPECT_EQ(barra->NormalBackColor(), c.fondo);
        const QImage pintada = barra->grab().toImage();
        const QColor fondo = ui::toQColor(c.fondo);
        EXPECT_EQ(pintada.pixelColor(pintada.width() - 3, pintada.height() / 2), fondo);
        ASSERT_EQ(barra->Count(), 3);
        for (int i = 0; i < barra->Count(); ++i) {
            const std::string clave = barra->TagAt(i).toStdString();
            EXPECT_TRUE(barra->HasFileIconAt(i)) << clave;
            EXPECT_EQ(barra->IconFileAt(i), QStringLiteral(":\\img_menu\\") + barra->TagAt(i) + QStringLiteral(".png"));
            const UtilVek::Celda& celda = barra->CeldaAt(i);
            EXPECT_EQ(celda.imagen.size(), QSize(42, 42)) << clave;
            // On the screen the icon's box shows the picture, not the bar's colour.
            const QRectF caja = celda.imagenRect.translated(celda.icon.rect.topLeft());
            const QRect enPixeles(qRound(caja.x() / 15), qRound(caja.y() / 15), 42, 42);
            int distintos = 0;
            for (int y = enPixeles.top(); y <= enPixeles.bottom(); ++y)
                for (int x = enPixeles.left(); x <= enPixeles.right(); ++x)
                    distintos += pintada.pixelColor(x, y) != fondo;
            EXPECT_GT(distintos, 42 * 42 / 10) << clave;
        }
        d.Form_Unload();
    }
    ui::resetContext();
}

TEST_F(ArticulosTest, GrabarSinDescripcionDiceQueFaltaYVaAElla)
{
    FrmArtAlta& d = frm();
    f("Codigo")->setText("7790999");
    f("Precio")->setFocus();
    limpiaLog();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox("Falta la descripcion del articulo: completela para grabarlo.", prompt::vbOK, prompt::vbCritical,
                    QStringLiteral("Aviso al operador..."));
    d.Form_KeyDown(113);   // F2
    sp.verify();
    EXPECT_FALSE(d.pAceptar);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f("Descripcion"));
    EXPECT_TRUE(sentencias(QStringLiteral("INSERT")).isEmpty());
}

TEST_F(ArticulosTest, EnterEnLasCajasDeDescripcionSigueElOrden)
{
    // Unit description, then category code; brand description, then supplier account.
    FrmArtAlta& d = frm();
    const struct {
        QLineEdit* caja;
        QLineEdit* siguiente;
    } casos[] = {{d.desc("IdUnidad"), f("IdRubro")}, {d.desc("idTipo"), f("CuentaProveedor")},
                 {d.desc("IdRubro"), f("IdTipo")}};
    for (const auto& c : casos) {
        c.caja->setFocus();
        QApplication::processEvents();
        c.caja->setText("ALGO NUEVO");
        QTest::keyClick(c.caja, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), c.siguiente) << c.caja->property("DataField").toString().toStdString();
        EXPECT_EQ(c.caja->text(), QStringLiteral("ALGO NUEVO"));
    }
}

TEST_F(ArticulosTest, ElDialogoAbreEnteroDentroDeLaPantalla)
{
    // As the program shows it: centred on the screen's free area, all of it
    // (close box, picture buttons, the foot of the price list) inside; and
    // put back inside when the window manager places it where it stood on a
    // larger screen.
    ui::InstalaAjusteDeVentanas();
    const QRect libre = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool gestorLaCorre : {false, true}) {
        SCOPED_TRACE(gestorLaCorre ? "moved by the window manager" : "as shown");
        FrmArtAlta d;
        d.Form_Load();
        d.show();
        if (gestorLaCorre)
            d.windowHandle()->setFramePosition(libre.topLeft() + QPoint(395, 117));
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(libre.contains(d.frameGeometry()))
            << d.frameGeometry().x() << "," << d.frameGeometry().y() << " " << d.frameGeometry().width() << "x"
            << d.frameGeometry().height();
        for (QWidget* w : QList<QWidget*>{d.botonesImagen.last(), d.ListView1, d.UtilVek1})
            EXPECT_TRUE(d.rect().contains(QRect(w->mapTo(&d, QPoint(0, 0)), w->size()))) << w->objectName().toStdString();
        if (!gestorLaCorre)
            EXPECT_LE((d.frameGeometry().center() - libre.center()).manhattanLength(), 4);
        d.Form_Unload();
    }
}

// A barcode reader types a stored article's barcode and Enter as the dialog
// becomes the active window again: the activation's reads of the option
// boxes let events through, and the keys typed then wait for their end. The
// barcode lands whole in its box, in order, and is looked up once, after
// every read of the activation (handled in the middle of them, Enter looked
// up the barcode between two reads, with the window's focus not yet given
// back).
TEST_F(ArticulosTest, LasTeclasDeUnaActivacionEsperanSuFin)
{
    FrmArtAlta& d = frm();
    d.show();
    QApplication::setActiveWindow(&d);
    QLineEdit* codigo = f("Codigo");
    codigo->setFocus();
    QApplication::processEvents();
    QApplication::setActiveWindow(nullptr);
    QApplication::processEvents();
    limpiaLog();
    const QString barra = QStringLiteral("7790001");
    const auto tecla = [&](int k, const QString& texto) {
        QCoreApplication::postEvent(codigo, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, texto));
        QCoreApplication::postEvent(codigo, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, texto));
    };
    for (const QChar c : barra)
        tecla(Qt::Key_0 + c.digitValue(), QString(c));
    tecla(Qt::Key_Return, QStringLiteral("\r"));
    {
        Abandona cajas;
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
        EXPECT_EQ(cajas.textos, QStringList());
    }
    EXPECT_EQ(codigo->text(), barra);
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("YERBA MATE 1KG"));
    EXPECT_EQ(QApplication::focusWidget(), f("Precio"));
    EXPECT_TRUE(buscaTrasLeerOpciones()) << log().join(QLatin1Char('\n')).toStdString();
}

namespace {

// Answers every box as Abandona does; the first time, before answering, it
// runs what the user does while the box is on its way (inside the command).
class MientrasLaCaja : public Abandona {
public:
    explicit MientrasLaCaja(std::function<void()> f) : durante_(std::move(f)) {}
    int msgBox(const QString& text, int style, const QString& title) override
    {
        if (durante_)
            std::exchange(durante_, nullptr)();
        return Abandona::msgBox(text, style, title);
    }

private:
    std::function<void()> durante_;
};

// Typed and clicked as the window system hands them over: to the window.
void teclea(QWidget& d, const QString& s)
{
    for (const QChar c : s) {
        qt_handleKeyEvent(d.windowHandle(), QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
        qt_handleKeyEvent(d.windowHandle(), QEvent::KeyRelease, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
    }
}

void cliquea(QWidget* w)
{
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), QPoint(6, w->height() / 2)));
}

} // namespace

// What the user types and clicks while a command shows a box (Grabar with
// no description) waits for the command's end and comes in the order it
// came: "12" typed in the description and then a click on the price leave
// "12" in the description and the focus in the price, where the keys after
// the click go; "[F7]" clicked after a barcode typed then looks up the
// whole barcode, after it. With nothing typed before it a click then is the
// window system's at once.
TEST_F(ArticulosTest, UnClicDuranteUnaOrdenEsperaTrasLasTeclas)
{
    FrmArtAlta& d = frm();
    d.show();
    QApplication::setActiveWindow(&d);
    const auto graba = [&](QLineEdit* desde, const std::function<void()>& durante) {
        desde->setFocus();
        QApplication::processEvents();
        MientrasLaCaja cajas(durante);
        QTest::keyClick(desde, Qt::Key_F2);
        QApplication::processEvents();
        return cajas.textos;
    };
    const QStringList falta{QStringLiteral("Falta la descripcion del articulo: completela para grabarlo.")};

    EXPECT_EQ(graba(f("Descripcion"),
                    [&] {
                        teclea(d, QStringLiteral("12"));
                        cliquea(f("Precio"));
                        teclea(d, QStringLiteral("34"));
                        EXPECT_EQ(QApplication::focusWidget(), f("Descripcion"));
                        EXPECT_EQ(f("Descripcion")->text(), QString());
                    }),
              falta);
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("12"));
    EXPECT_EQ(f("Precio")->text(), QStringLiteral("34"));
    EXPECT_EQ(QApplication::focusWidget(), f("Precio"));

    // "[F7]" clicked after keys: it runs after them (it starts the entry
    // anew from the barcode, over what they typed).
    f("Descripcion")->clear();
    f("Codigo")->setText(QStringLiteral("7790001"));
    EXPECT_EQ(graba(f("Descripcion"),
                    [&] {
                        teclea(d, QStringLiteral("12"));
                        cliquea(d.CmdMaestro);
                    }),
              falta);
    EXPECT_EQ(f("Codigo")->text(), QStringLiteral("7790001"));
    EXPECT_EQ(f("Descripcion")->text(), QStringLiteral("YERBA MATE 1KG"));

    // Nothing typed before it: the click moves the focus at once.
    f("Descripcion")->clear();
    graba(f("Descripcion"), [&] {
        cliquea(f("Precio"));
        EXPECT_EQ(QApplication::focusWidget(), f("Precio"));
    });
}

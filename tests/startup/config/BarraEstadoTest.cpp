// The status bar of the stock card, the progress drawing and the timing probe.
#include "ConfigFixture.h"

#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include "platform/vb/Format.h"
#include "startup/config/BarraEstado.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/PictureBox.h"
#include "startup/config/StatusBarPanels.h"

namespace {

// Checks the status bar of the stock card, the progress bar drawn in a PictureBox and the
// elapsed-time arithmetic. SetUp seeds a database, opens it and puts a seven-panel bar in a
// visible window; CargaBarraEstado then fills the panels from the globals, the application version
// and the connection. A test must set gUsuarioLogeado and gCaja before its first call, because a
// later call replaces just the message. Results are read from panel texts, widths and drawn
// pixels, and from the log of executed SQL. The last test shows the window to a person on request.
class BarraEstadoTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // Box 2 is stored padded to four characters, the same form in which a missing box 1 is
        // inserted later. The three users cover the flag set, clear and Null.
        creaKelo({QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas, Descripcion) VALUES ('   2', 'Caja Dos')"),
                  QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, StockOcultaImportes) VALUES ('ANA', 1)"),
                  QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, StockOcultaImportes) VALUES ('LUIS', 0)"),
                  QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, StockOcultaImportes) VALUES ('JUAN', NULL)")});
        abreKelo();
        // Source of the first panel's text, "V.1.0.37".
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.37"));
        ventana_.resize(1000, 300);
        barra_ = StatusBarPanels::CreaBarraFichaStock(&ventana_);
        ventana_.setStatusBar(barra_);
        ventana_.show();
        // Gives the bar the window's full width at once; the tests take this width as their
        // starting point.
        barra_->resize(1000, barra_->height());
    }
    // Panels are numbered from 1, so panel i ends up at index i - 1 of the list.
    QStringList textos() const
    {
        QStringList t;
        for (int i = 1; i <= barra_->CantidadPaneles(); ++i)
            t << barra_->Panel(i)->text();
        return t;
    }

    QMainWindow ventana_;
    // Owned by the window once setStatusBar has taken it, so it is not deleted here.
    StatusBarPanels* barra_ = nullptr;
};

TEST_F(BarraEstadoTest, TheStockCardBarHasSevenKeyedPanels)
{
    EXPECT_EQ(barra_->objectName(), QStringLiteral("sbStatusBar"));
    ASSERT_EQ(barra_->CantidadPaneles(), 7);
    // The sixth panel has an empty key and is reached by number; it holds the date, already
    // present before CargaBarraEstado runs.
    const QStringList claves = {QStringLiteral("VERSION"), QStringLiteral("SERVER"), QStringLiteral("BASEDEDATOS"),
                                QStringLiteral("USUARIO"), QStringLiteral("CAJA"), QString(),
                                QStringLiteral("MENSAJE")};
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(barra_->Clave(i), claves[i - 1]);
    EXPECT_EQ(barra_->Panel(QStringLiteral("caja")), barra_->Panel(5));   // keys ignore case
    EXPECT_EQ(barra_->Panel(6)->text(),
              vb::Format(QDateTime(QDate::currentDate(), QTime(0, 0)), QStringLiteral("Short Date")));
    // An unknown key or a number past the last panel raises VbError, so callers get no null
    // pointer to test for.
    EXPECT_THROW(barra_->Panel(QStringLiteral("NOEXISTE")), vb::VbError);
    EXPECT_THROW(barra_->Panel(8), vb::VbError);
}

TEST_F(BarraEstadoTest, FirstCallFillsEveryPanelAndCreatesTheMissingCashBox)
{
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    const int w = barra_->width();
    CargaBarraEstado(*barra_, QString());
    // Read back from the panel rather than computed, since another test checks the date itself.
    const QString hoy = barra_->Panel(6)->text();
    EXPECT_EQ(textos(), (QStringList{QStringLiteral("V.1.0.37"), QStringLiteral("Srv: (sqlite)"),
                                     QStringLiteral("Db: KELO"), QStringLiteral("Uid: ANA"),
                                     QStringLiteral("1 CAJA 1"), hoy, QString()}));
    // The test never sets gCaja; the call chose box 1 and stored it in the global.
    EXPECT_EQ(gGlobal().gCaja, QStringLiteral("1"));
    // The data-access object takes the "@Admin_" marker off before executing.
    EXPECT_EQ(log(), (QStringList{
                         QStringLiteral("SELECT TOP 1 * FROM V_TA_Cajas with(nolock)  WHERE LTRIM(RTRIM(IdCajas)) ='1' "),
                         QStringLiteral("INSERT INTO V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES('   1','CAJA 1')"),
                         QStringLiteral("SELECT TOP 1 * FROM V_TA_Cajas with(nolock)  WHERE LTRIM(RTRIM(IdCajas)) ='1' "),
                     }));
    EXPECT_EQ(filas(QStringLiteral("SELECT IdCajas, Descripcion FROM V_TA_CAJAS WHERE Descripcion = 'CAJA 1'")),
              QStringList{QStringLiteral("   1|CAJA 1")});
    // The tooltip repeats the whole text, so it can still be read when the panel shows it cut.
    EXPECT_EQ(barra_->ToolTipText(QStringLiteral("SERVER")), QStringLiteral("Srv: (sqlite)"));
    EXPECT_EQ(barra_->ToolTipText(QStringLiteral("USUARIO")), QStringLiteral("Uid: ANA"));
    EXPECT_EQ(barra_->ToolTipText(QStringLiteral("BASEDEDATOS")), QStringLiteral("Db: KELO"));
    EXPECT_EQ(barra_->ToolTipText(QStringLiteral("CAJA")), QStringLiteral("1 CAJA 1"));

    // Widths by position: each panel its share of the bar's width (less the
    // gaps between the panels, so that they never overlap), or what its text
    // needs when that is more, the room taken from panels whose texts need
    // less (here the empty message panel); the last ends inside the bar.
    const double partes[] = {0.05, 0.15, 0.15, 0.15, 0.1, 0.1, 0.3};
    // Starts at the present width, then tries a wider and a narrower bar.
    for (int ancho : {w, 1600, 800}) {
        ventana_.resize(ancho, 300);
        // Lets the pending resize and layout events run; before that the panels may still have
        // their old widths.
        QCoreApplication::processEvents();
        ASSERT_EQ(barra_->width(), ancho);
        int suma = 0;
        for (int i = 1; i <= 7; ++i) {
            QLabel* p = barra_->Panel(i);
            // The 49 pixels are the 10 + 6 * 6 + 3 added back below. At 1000 wide 951 remain, so
            // the first panel's share is int(47.55) = 47 and the last one's 285.
            const int parte = int(partes[i - 1] * (ancho - 49));   // the share of the room the gaps leave
            if (!p->text().isEmpty()) {
                // The whole text is drawn: it fits beside the framed label's indent.
                const int texto = p->fontMetrics().horizontalAdvance(p->text())
                                  + p->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
                EXPECT_LE(texto, p->contentsRect().width()) << ancho << " " << i;
                // A panel may fall below its share only if its text needs less: it must reach the
                // smaller of the share and the text plus 40 pixels, with 2 pixels allowed for
                // rounding.
                EXPECT_GE(p->width(), qMin(parte, texto + 40) - 2) << ancho << " " << i;
            }
            suma += barra_->Ancho(i);
        }
        // right() is the last pixel inside the panel, so at 1000 wide it is 996 and pixels 997 to
        // 999 stay free: the 3 in the sum below.
        EXPECT_EQ(barra_->Panel(7)->geometry().right(), ancho - 4) << ancho;
        EXPECT_GE(barra_->Panel(1)->x(), 0) << ancho;
        // The widths, 10 pixels, six gaps of 6 and the final 3 fill the bar exactly; at 1000 the
        // widths add up to 951. A panel that grows must therefore take its room from another.
        EXPECT_EQ(suma + 10 + 6 * 6 + 3, ancho) << ancho;
    }

    // A second call only replaces the message.
    gGlobal().gUsuarioLogeado = QStringLiteral("OTRO");
    // With the log emptied, a single query made by the second call would show. The changed user
    // above must not reach its panel either.
    gDB().gCnn.clearStatementLog();
    CargaBarraEstado(*barra_, QStringLiteral("Listo"));
    EXPECT_EQ(barra_->Texto(QStringLiteral("MENSAJE")), QStringLiteral("Listo"));
    EXPECT_EQ(barra_->Texto(QStringLiteral("USUARIO")), QStringLiteral("Uid: ANA"));
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(BarraEstadoTest, ExistingCashBoxAndUserFromTheConnection)
{
    // The box exists as '   2', and the trimmed search finds it, so no row may be inserted.
    gGlobal().gCaja = QStringLiteral("2");
    CargaBarraEstado(*barra_, QStringLiteral("hola"));
    EXPECT_EQ(barra_->Texto(QStringLiteral("CAJA")), QStringLiteral("2 Caja Dos"));
    // No user was set in gUsuarioLogeado, so the name comes from the connection.
    EXPECT_EQ(barra_->Texto(QStringLiteral("USUARIO")), QStringLiteral("Uid: KELO"));
    EXPECT_EQ(barra_->Texto(QStringLiteral("MENSAJE")), QStringLiteral("hola"));
    for (const QString& s : log())
        EXPECT_FALSE(s.startsWith(QLatin1String("INSERT"))) << s.toStdString();
}

TEST_F(BarraEstadoTest, CashBoxFromTheCommandLineIsQuotedSafely)
{
    gGlobal().gCaja = QStringLiteral("9'");
    CargaBarraEstado(*barra_, QString());
    // The apostrophe is doubled in both literals, so '9''' stores the two characters 9' and the
    // statement stays whole. Unlike box 1, this value is stored without padding.
    EXPECT_TRUE(log().contains(
        QStringLiteral("INSERT INTO V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES('9''','CAJA 9''')")));
    EXPECT_EQ(filas(QStringLiteral("SELECT IdCajas, Descripcion FROM V_TA_CAJAS WHERE IdCajas = '9'''")),
              QStringList{QStringLiteral("9'|CAJA 9'")});
    EXPECT_EQ(barra_->Texto(QStringLiteral("CAJA")), QStringLiteral("9' CAJA 9'"));
}

TEST_F(BarraEstadoTest, ATextWiderThanItsPanelIsDrawnWithAnEllipsis)
{
    CargaBarraEstado(*barra_, QString());   // the panels take their shares of the bar
    ventana_.resize(500, 300);   // too narrow for every text whole
    QCoreApplication::processEvents();
    const QString largo = QStringLiteral("1 CAJA 1 - MOSTRADOR DE LA SUCURSAL CENTRAL");
    barra_->setTexto(QStringLiteral("CAJA"), largo);
    QLabel* panel = barra_->Panel(QStringLiteral("CAJA"));
    EXPECT_EQ(barra_->Texto(QStringLiteral("CAJA")), largo);   // the text stays whole

    // Drawn as a label of the same size drawing the cut text would be.
    auto dibujo = [&](const QString& texto) {
        QLabel l(barra_);
        l.setFrameShape(panel->frameShape());
        l.setFrameShadow(panel->frameShadow());
        l.setFixedSize(panel->size());
        l.setText(texto);
        return l.grab().toImage();
    };
    const QImage visto = panel->grab().toImage();
    const int sangria = panel->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;   // a framed label's indent
    // The room for text is the contents width less the indent. This must agree with the panel's
    // own calculation, or the cut falls at another letter and the images differ.
    const QString cortado =
        panel->fontMetrics().elidedText(largo, Qt::ElideRight, panel->contentsRect().width() - sangria);
    // Guards the comparison: if the text fitted, nothing would be cut and the checks below would
    // prove nothing.
    ASSERT_NE(cortado, largo);
    EXPECT_TRUE(cortado.endsWith(QChar(0x2026)));
    EXPECT_EQ(visto, dibujo(cortado));
    // Shows that the comparison can tell a cut text from one that is merely clipped at the edge.
    EXPECT_NE(visto, dibujo(largo));

    // A text that fits is drawn as it is.
    barra_->setTexto(QStringLiteral("CAJA"), QStringLiteral("1 CAJA"));
    EXPECT_EQ(panel->grab().toImage(), dibujo(QStringLiteral("1 CAJA")));
}

TEST_F(BarraEstadoTest, UsuarioOcultaImportes)
{
    // Only a stored 1 hides the amounts. A 0, a Null, an unknown user and a name with an
    // apostrophe all give false, without an error.
    EXPECT_TRUE(UsuarioOcultaImportes(QStringLiteral("ANA")));
    EXPECT_FALSE(UsuarioOcultaImportes(QStringLiteral("LUIS")));
    EXPECT_FALSE(UsuarioOcultaImportes(QStringLiteral("JUAN")));   // Null
    EXPECT_FALSE(UsuarioOcultaImportes(QStringLiteral("NADIE")));
    EXPECT_FALSE(UsuarioOcultaImportes(QStringLiteral("O'Brien")));
}

// ---- progress ----------------------------------------------------------------

TEST_F(BarraEstadoTest, DibujaProgreso)
{
    PictureBox caja;
    caja.resize(200, 20);
    // Red sits in the low byte and blue in the high one, the reverse of the usual 0xRRGGBB order.
    const qint32 azul = 0xFF0000;   // RGB value: blue
    DibujaProgreso(caja, 100, azul, QString());
    EXPECT_TRUE(caja.AutoRedraw());
    // The scale is set to 100 units, so a percentage serves directly as an x position; on this 200
    // pixel box one unit is 2 pixels.
    EXPECT_EQ(caja.ScaleWidth(), 100);
    EXPECT_EQ(caja.DrawMode(), PictureBox::vbNotXorPen);
    // The bar covers the whole box; caption pixels show in the inverse colour.
    EXPECT_EQ(caja.Imagen().pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(caja.Imagen().pixelColor(199, 19), QColor(0, 0, 255));

    DibujaProgreso(caja, 45.6, azul, QStringLiteral("Leyendo"));
    // 46% of 200 pixels ends at 92, so x = 90 lies inside the bar and x = 150 well outside. Row 0
    // is probed to keep clear of the caption.
    EXPECT_EQ(caja.Imagen().pixelColor(90, 0), QColor(0, 0, 255));    // inside 46%
    EXPECT_EQ(caja.Imagen().pixelColor(150, 0), QColor(Qt::white));   // beyond it
    // Looks for any colour other than the bar's and the background's, which finds the caption
    // without knowing the font or where the letters fall.
    bool hayTexto = false;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 20; ++y) {
            const QColor c = caja.Imagen().pixelColor(x, y);
            hayTexto = hayTexto || (c != QColor(Qt::white) && c != QColor(0, 0, 255));
        }
    EXPECT_TRUE(hayTexto);

    // Drawing 0 must also erase the earlier bar: the first pixel goes back to white.
    DibujaProgreso(caja, 0, azul, QString());
    EXPECT_EQ(caja.Imagen().pixelColor(0, 0), QColor(Qt::white));
}

TEST(Tiempos, SegundosDesde)
{
    // Across midnight the plain difference is negative: 0.5 - 86399.5 = -86399, and adding the
    // 86400 seconds of a day gives 1.
    struct Caso {
        float inicio, ahora, esperado;
    } casos[] = {
        {100.0f, 100.004f, 0.0f},
        {100.0f, 105.5f, 5.5f},
        {86399.5f, 0.5f, 1.0f},   // across midnight
    };
    for (const Caso& c : casos)
        EXPECT_NEAR(SegundosDesde(c.inicio, c.ahora), c.esperado, 0.01f);
    const float t = Timer();
    // Timer counts seconds since midnight, so it starts at 0 and stays below 86400.
    EXPECT_GE(t, 0.0f);
    EXPECT_LT(t, 86400.0f);
    RegistraPerf(QStringLiteral("paso"), t, QStringLiteral("nada"));   // records nothing
}

} // namespace

namespace {

// With KELO_SHOW set (e.g. under Xvfb), shows the filled bar and a progress
// box in a real window for that many seconds.
TEST_F(BarraEstadoTest, MuestraVentana)
{
    // Gives 0 when the variable is unset or not a number, so an ordinary run skips this test
    // instead of blocking.
    const int segundos = qEnvironmentVariableIntValue("KELO_SHOW");
    if (segundos <= 0)
        GTEST_SKIP() << "set KELO_SHOW=<seconds> to see the window";
    ventana_.setWindowTitle(QStringLiteral("Ficha de Stock"));
    // Both widgets have parents, so the window deletes them; neither may be deleted here.
    auto* central = new QWidget(&ventana_);
    auto* caja = new PictureBox(central);
    caja->setObjectName(QStringLiteral("Picture1"));
    caja->setGeometry(10, 10, 400, 20);
    ventana_.setCentralWidget(central);
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    // Uses the seeded box, so the bar shows "2 Caja Dos" and no row is added.
    gGlobal().gCaja = QStringLiteral("2");
    CargaBarraEstado(*barra_, QStringLiteral("Listo"));
    DibujaProgreso(*caja, 45.6, 0xFF0000, QStringLiteral("Leyendo"));
    // A local loop keeps the window painting and responding while the test waits; the timer ends
    // it, 5 seconds being 5000 milliseconds. The timer must be set before exec(), which does not
    // return until then.
    QEventLoop espera;
    QTimer::singleShot(segundos * 1000, &espera, &QEventLoop::quit);
    espera.exec();
}

} // namespace

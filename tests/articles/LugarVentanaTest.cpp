// Where the article dialog opens on a 1024 x 768 screen when its place was
// saved elsewhere (on a larger screen, or off this one): inside the screen's
// free area, made smaller only when it does not fit (larger where its fonts
// need more); and an activation (after a message box, another window) leaves
// the window where the user has it.
#include "ArticulosFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "support/PantallaPrueba.h"
#include "ui/EnPantalla.h"

namespace {

// The rows of the window's place, in pixels, as the dialog's last close saved them.
QStringList lugarGuardado(const QRect& r)
{
    QStringList filas;
    const struct {
        const char* propiedad;
        int pixeles;
    } valores[] = {{"Top", r.y()}, {"Left", r.x()}, {"Width", r.width()}, {"Height", r.height()}};
    for (const auto& v : valores)
        filas << QStringLiteral("('FrmArtAlta', 'ANA', 'FrmArtAlta', 'FrmArtAlta', '%1', '', '%2')")
                     .arg(QLatin1String(v.propiedad))
                     .arg(v.pixeles * 15);
    return {QStringLiteral("DELETE FROM TA_CONFIG_FORM"),
            QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, "
                           "VALOR) VALUES ")
                + filas.join(QStringLiteral(", "))};
}

std::string geometria(const QWidget& w)
{
    const QRect r = w.frameGeometry();
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

TEST_F(ArticulosTest, UnLugarGuardadoEnOtraPantallaAbreDentroDeEstaYNoVuelveAlActivarse)
{
    if (!testsupport::EnPantallaDe(QSize(1024, 768)))
        return;
    ui::InstalaAjusteDeVentanas();
    const QRect libre = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* caso;
        QRect guardado;
        bool cabe;   // the saved size fits this screen: it is kept
    } casos[] = {
        {"saved on a 1600 x 1000 screen", QRect(399, 118, 793, 726), true},
        {"larger than the screen", QRect(40, 30, 1500, 980), false},
        {"past the right and bottom edges", QRect(1700, 900, 780, 640), true},
        {"above and left of the screen", QRect(-400, -300, 780, 640), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ejecuta(lugarGuardado(c.guardado));
        FrmArtAlta d;
        d.Form_Load();
        d.show();
        QApplication::setActiveWindow(&d);
        (void)QTest::qWaitForWindowActive(&d, 1000);
        QApplication::processEvents();
        EXPECT_TRUE(libre.contains(d.frameGeometry())) << geometria(d);
        if (c.cabe)   // kept, grown where the fonts need more
            EXPECT_EQ(d.size(), c.guardado.size().expandedTo(d.sizeHint()));
        else
            EXPECT_TRUE(d.width() < c.guardado.width() && d.height() < c.guardado.height()) << geometria(d);

        // The user moves it; a message box, or another window, takes the
        // activation and gives it back: the window stays where it was put.
        const QPoint puesta = libre.topLeft() + QPoint(20, 10);
        d.move(puesta);
        QApplication::processEvents();
        QWidget otra;
        otra.resize(200, 100);
        otra.show();
        QApplication::setActiveWindow(&otra);
        (void)QTest::qWaitForWindowActive(&otra, 1000);
        QApplication::setActiveWindow(&d);
        (void)QTest::qWaitForWindowActive(&d, 1000);
        QApplication::processEvents();
        EXPECT_EQ(d.pos(), puesta) << geometria(d);
        d.Form_Unload();
    }
}

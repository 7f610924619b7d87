// The card as the program opens it (its load, the style with the font size
// the user configured, the window fitted to the screen) on a 1024 x 768
// screen at every font size the suite's setting offers, and with the
// desktop's fonts at 128 dpi: the window lies on the screen, every caption is
// drawn whole (the labels, the fourteen modes, the check box, the buttons,
// the data boxes and the status bar: the layout grows, or the window does),
// no two of them cover each other, and the movement list keeps room for
// several rows.
#include "FichaFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeView>

#include "db/sqlite/DemoGenerator.h"
#include "platform/suitelib/ClsSistema.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/PictureBox.h"
#include "startup/config/StatusBarPanels.h"
#include "stockcard/FrmTarsel.h"
#include "support/PantallaPrueba.h"
#include "support/db/BaseEmbebida.h"
#include "ui/EnPantalla.h"
#include "ui/UiContext.h"

namespace {

class TamanosTest : public FichaTest {
protected:
    // The small demo shop and its article with the most movements.
    void tienda()
    {
        dbschema::DemoOptions o;
        o.dataFolder = dir_.path();
        o.size = QStringLiteral("small");
        o.until = QDate::currentDate();   // movements in the three months the card shows
        dbschema::generateDemo(o);
        articulo_ = testsupport::filasDe(dir_.file(QStringLiteral("demo/DEMO.db")),
                                         QStringLiteral("SELECT IDARTICULO FROM MV_STOCK GROUP BY IDARTICULO "
                                                        "ORDER BY COUNT(*) DESC LIMIT 1"))
                        .value(0)
                        .trimmed();
        ASSERT_FALSE(articulo_.isEmpty());
    }

    // Every caption of the card drawn whole (the text fits the label's
    // contents, the button's size hint fits it) and inside the window and
    // its container; none of the band's captions, fields and the progress
    // bar covers another.
    static void captionsWhole(FrmTarsel& f)
    {
        const QRect ventana = f.rect();
        QList<QWidget*> banda;
        for (QWidget* w : f.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&f) || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)))
                continue;
            const auto* l = qobject_cast<QLabel*>(w);
            const auto* b = qobject_cast<QAbstractButton*>(w);
            const QString texto = l ? l->text() : b->text();
            if (texto.isEmpty())
                continue;
            const std::string nombre = w->objectName().toStdString() + " \"" + texto.toStdString() + "\"";
            if (l) {
                const int m = l->margin();
                const QRect contenido = l->contentsRect().adjusted(m, m, -m, -m);
                // The label's indent: its own, or half an "x" when it has a frame.
                const int sangria = l->indent() >= 0 ? l->indent()
                                    : l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                                          : 0;
                const QSize necesario = l->fontMetrics().size(0, texto);
                EXPECT_LE(necesario.width() + sangria, contenido.width()) << nombre;
                EXPECT_LE(necesario.height(), contenido.height()) << nombre;
            } else {
                EXPECT_LE(b->sizeHint().width(), b->width()) << nombre;
                EXPECT_LE(b->sizeHint().height(), b->height()) << nombre;
            }
            EXPECT_TRUE(ventana.contains(QRect(w->mapTo(&f, QPoint(0, 0)), w->size()))) << nombre;
            if (QWidget* padre = w->parentWidget(); padre && padre != &f)
                EXPECT_TRUE(padre->rect().contains(w->geometry())) << nombre;
            if (w->parentWidget() == f.Frame1 || w->parentWidget() == &f)
                banda << w;
        }
        for (QLineEdit* t : f.txtfields)
            if (t->isVisibleTo(&f))
                banda << t;
        banda << f.Picture1;
        for (int i = 0; i < banda.size(); ++i)
            for (int j = i + 1; j < banda.size(); ++j) {
                const QRect a(banda[i]->mapTo(&f, QPoint(0, 0)), banda[i]->size());
                const QRect b(banda[j]->mapTo(&f, QPoint(0, 0)), banda[j]->size());
                EXPECT_FALSE(a.intersects(b))
                    << banda[i]->objectName().toStdString() << " " << banda[j]->objectName().toStdString();
            }
    }

    // Opens the card as the program does, with `puntos` as the user's font
    // size, and checks it on this screen: room for at least `filas` rows of
    // the movement list.
    void revisa(int puntos, int filas)
    {
        SCOPED_TRACE(std::to_string(puntos) + " points");
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        ASSERT_TRUE(testsupport::writeFile(dir_.file(QStringLiteral("HQ742vt.INI")),
                                           QStringLiteral("[%1_DEMOFontSize]\r\nFontSize=%2\r\n")
                                               .arg(gSistema().UsuarioWindows().toUpper())
                                               .arg(puntos)
                                               .toLatin1()));
        const QString articulo = articulo_;
        ui::context().lineaComando = [articulo] {
            return QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;@IdArticulo=")
                   + articulo + QLatin1Char(';');
        };
        FrmTarsel f;
        f.Form_Load();
        f.show();
        QApplication::processEvents();
        ui::resetContext();
        ASSERT_EQ(f.Option1[0]->font().pointSize(), puntos);
        ASSERT_GT(f.Motor().Lista1().CantidadFilas(), filas);

        const QRect libre = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(libre.contains(f.frameGeometry()))
            << f.frameGeometry().width() << "x" << f.frameGeometry().height() << " on " << libre.width() << "x"
            << libre.height();
        // The modes that reshape the band: the date's caption, "Cancelar",
        // the category; the card's own mode last (the list checked below).
        for (const int modo : {6, 11, 13, 0}) {
            SCOPED_TRACE("mode " + std::to_string(modo));
            f.Option1[modo]->click();
            QApplication::processEvents();
            captionsWhole(f);
        }
        QSet<QString> modos;
        for (QRadioButton* o : f.Option1)
            modos << o->text();
        EXPECT_EQ(modos.size(), 14);

        // The movement list keeps room for several rows.
        const int alto = f.ListView1->visualRect(f.ListView1->model()->index(0, 0)).height();
        ASSERT_GT(alto, 0);
        EXPECT_GE(f.ListView1->viewport()->height() / alto, filas)
            << f.ListView1->viewport()->height() << " / " << alto << " in a window " << f.height() << " high, its band "
            << f.Frame1->height();
    }

    QString articulo_;
};

} // namespace

// The suite's font size setting, from the smallest to the largest size the
// controls take (larger design fonts keep their own), on a 1024 x 768 screen.
TEST_F(TamanosTest, EveryFontSizeOnA1024x768Screen)
{
    if (!testsupport::EnPantallaDe(QSize(1024, 768)))
        return;
    ui::InstalaAjusteDeVentanas();
    const testsupport::EnvScope app("KELO_APPDIR", dir_.path());
    ASSERT_NO_FATAL_FAILURE(tienda());
    for (const int puntos : {8, 9, 10, 11, 12})
        revisa(puntos, 8);
}

// The desktop's fonts at 128 dpi on the same screen: a screen of 768 x 576
// of the program's pixels, less the window's frame. At the default font size
// the movement list keeps six rows under the band and above the warehouse
// panel (the panel's height is fixed); at the largest size the band alone
// takes most of the screen, its captions whole.
TEST_F(TamanosTest, TheDesktopAt128DpiOnA1024x768Screen)
{
    if (!testsupport::EnPantallaDe(QSize(1024, 768), 128))
        return;
    ui::InstalaAjusteDeVentanas();
    const testsupport::EnvScope app("KELO_APPDIR", dir_.path());
    ASSERT_NO_FATAL_FAILURE(tienda());
    revisa(9, 6);
    revisa(12, 0);
}

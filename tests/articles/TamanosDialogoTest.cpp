// The article dialog as the program opens it (its load, the style with the
// font size the user configured, the window fitted to the screen) on a
// 1024 x 768 screen at the sizes the suite's setting offers and larger ones,
// with the desktop's fonts at 128 and 300 dpi, on an 800 x 600 screen, and at
// a size no screen holds it at:
// the window lies on the screen, every caption is drawn whole (labels, check
// boxes, buttons, the reference list's column titles), every box shows the
// digits it is there for, nothing covers anything, and what the window cannot
// show at once scrolls under the command bar: a control that takes the focus
// is brought into view, the reference prices too, with room for an offer.
// The same after an article is loaded, whose descriptions and supplier fill
// the labels beside the codes.
#include "ArticulosFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <climits>

#include "platform/suitelib/ClsSistema.h"
#include "support/PantallaPrueba.h"
#include "ui/AltoLista.h"
#include "ui/EnPantalla.h"
#include "ui/UiContext.h"

namespace {

class TamanosArticulos : public ArticulosTest {
protected:
    void TearDown() override
    {
        ui::resetContext();
        ArticulosTest::TearDown();
    }

    // Inside the run on a screen of that size and font scale, the windows
    // fitted to it as the program fits them; false otherwise (the test ran
    // on its own screen).
    static bool enPantalla(const QSize& tamano, int dpi = 96)
    {
        if (!testsupport::EnPantallaDe(tamano, dpi))
            return false;
        ui::InstalaAjusteDeVentanas();
        ui::context().nombreBase = [] { return gDB().gDBName; };   // as the sign-in leaves it
        return true;
    }

    // Opens the dialog as the program does, with `ajuste` as the user's font size.
    void abre(FrmArtAlta& d, const QString& ajuste)
    {
        ASSERT_TRUE(testsupport::writeFile(app_.file(QStringLiteral("HQ742vt.INI")),
                                           QStringLiteral("[%1_ARTICULOSFontSize]\r\nFontSize=%2\r\n")
                                               .arg(gSistema().UsuarioWindows().toUpper(), ajuste)
                                               .toLatin1()));
        d.Form_Load();
        d.show();
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
        QApplication::processEvents();
    }

    static QRect en(const QWidget* w, const QWidget* base) { return QRect(w->mapTo(base, QPoint(0, 0)), w->size()); }
    static std::string nombre(const QWidget* w)
    {
        QString t;
        if (const auto* l = qobject_cast<const QLabel*>(w))
            t = l->text();
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            t = b->text();
        return (w->objectName() + QLatin1Char(' ') + w->property("Index").toString() + QLatin1String(" \"") + t
                + QLatin1Char('"'))
            .toStdString();
    }

    // The caption of a label drawn whole in its contents: on one line, or
    // wrapped at its width where the label wraps its words.
    static void etiquetaEntera(const QLabel* l)
    {
        const int m = l->margin();
        const QRect contenido = l->contentsRect().adjusted(m, m, -m, -m);
        const QFontMetrics fm = l->fontMetrics();
        if (l->wordWrap()) {
            const QRect r = fm.boundingRect(QRect(0, 0, contenido.width(), INT_MAX),
                                            int(l->alignment()) | Qt::TextWordWrap, l->text());
            EXPECT_LE(r.width(), contenido.width()) << nombre(l);
            EXPECT_LE(r.height(), contenido.height()) << nombre(l);
            for (const QString& palabra : l->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                EXPECT_LE(fm.horizontalAdvance(palabra), contenido.width()) << nombre(l);
            return;
        }
        const int sangria = l->indent() >= 0 ? l->indent()
                            : l->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2
                                                  : 0;
        const QSize necesario = fm.size(Qt::TextShowMnemonic, l->text());
        EXPECT_LE(necesario.width() + sangria, contenido.width()) << nombre(l);
        EXPECT_LE(necesario.height(), contenido.height()) << nombre(l);
    }

    // Every caption whole; every box as wide as its digits need; the list's
    // column titles whole; every control inside its container and the
    // window; none covers another; the window on the screen.
    static void compruebaDialogo(FrmArtAlta& d)
    {
        const QRect libre = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(libre.contains(d.frameGeometry()))
            << d.frameGeometry().width() << "x" << d.frameGeometry().height() << " on " << libre.width() << "x"
            << libre.height();
        auto* vista = d.findChild<QScrollArea*>();
        ASSERT_NE(vista, nullptr);
        QWidget* contenido = vista->widget();
        const QRect ventanaVista = en(vista->viewport(), &d);
        EXPECT_TRUE(d.rect().contains(ventanaVista));
        EXPECT_FALSE(vista->horizontalScrollBar()->isVisible());

        // The controls the user sees or reaches: in the scrolled part, and in the window around it.
        QList<QWidget*> desplazados, fijos;
        for (QWidget* w : d.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&d) || w == vista || vista->isAncestorOf(w) == false && w->parentWidget() != &d)
                continue;
            if (w == contenido || w->objectName() == QLatin1String("FramAlta") || w == vista->viewport()
                || qobject_cast<QScrollBar*>(w) || w->parentWidget() == vista)
                continue;
            if (!(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                  || w == d.ListView1 || w == d.UtilVek1))
                continue;
            (contenido->isAncestorOf(w) ? desplazados : fijos) << w;
        }
        ASSERT_GT(desplazados.size(), 40);
        for (QWidget* w : desplazados + fijos) {
            if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty())
                etiquetaEntera(l);
            if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
                EXPECT_LE(b->sizeHint().width(), b->width()) << nombre(w);
                EXPECT_LE(b->sizeHint().height(), b->height()) << nombre(w);
            }
            if (const auto* t = qobject_cast<const QLineEdit*>(w))
                EXPECT_GE(t->height(), t->sizeHint().height()) << nombre(w);
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << nombre(w);
            if (contenido->isAncestorOf(w)) {
                const QRect r = en(w, contenido);
                EXPECT_TRUE(r.left() >= 0 && r.right() < vista->viewport()->width()) << nombre(w);
            } else {
                EXPECT_TRUE(d.rect().contains(en(w, &d))) << nombre(w);
                EXPECT_FALSE(en(w, &d).intersects(ventanaVista)) << nombre(w);
            }
        }
        for (const QList<QWidget*>& grupo : {desplazados, fijos})
            for (int i = 0; i < grupo.size(); ++i)
                for (int j = i + 1; j < grupo.size(); ++j)
                    EXPECT_FALSE(en(grupo[i], &d).intersects(en(grupo[j], &d)))
                        << nombre(grupo[i]) << " / " << nombre(grupo[j]);

        // The boxes hold what they are for: four-character codes, amounts of
        // ten characters, a whole barcode, a supplier's account.
        const struct {
            const char* campo;
            const char* texto;
        } cajas[] = {{"IdUnidad", "9999"},          {"IdRubro", "9999"},          {"IdTipo", "9999"},
                     {"Costo", "9999999,99"},       {"Precio", "9999999,99"},     {"TasaIVA", "9999999,99"},
                     {"Utl_P1", "9999999,99"},      {"Codigo", "7790001000017"},  {"CuentaProveedor", "999999999999999"}};
        for (const auto& c : cajas) {
            QLineEdit* t = d.campo(QString::fromLatin1(c.campo));
            const int marco = t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t);
            EXPECT_LE(t->fontMetrics().horizontalAdvance(QString::fromLatin1(c.texto)) + 2 * marco + 4, t->width())
                << c.campo;
        }
        QHeaderView* titulos = d.ListView1->header();
        for (int c = 0; c < titulos->count(); ++c)
            EXPECT_GE(titulos->sectionSize(c), titulos->sectionSizeHint(c)) << d.ListView1->headerItem()->text(c).toStdString();
    }

    // Every control of the scrolled part is reached: one that takes the
    // focus is in view once it has it; each caption can be scrolled into view.
    static void alcanzables(FrmArtAlta& d)
    {
        auto* vista = d.findChild<QScrollArea*>();
        const QRect ventanaVista = en(vista->viewport(), &d);
        for (QWidget* w : vista->widget()->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&d) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            w->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), w) << nombre(w);
            EXPECT_TRUE(ventanaVista.contains(en(w, &d))) << nombre(w);
        }
        for (QLabel* l : vista->widget()->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(&d))
                continue;
            vista->ensureWidgetVisible(l, 0, 0);
            QApplication::processEvents();
            EXPECT_TRUE(ventanaVista.contains(en(l, &d))) << nombre(l) << " in a view " << ventanaVista.height() << " high";
        }
        // The reference prices: their list in the window once it has the
        // focus (scrolled into view where it scrolls with the rest), with
        // room for at least an offer.
        d.ListView1->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(d.ListView1->isVisibleTo(&d));
        const QRect lista = en(d.ListView1, &d);
        EXPECT_TRUE(d.rect().contains(lista)) << lista.y() << " + " << lista.height() << " in " << d.height();
        if (vista->isAncestorOf(d.ListView1))
            EXPECT_TRUE(ventanaVista.contains(lista));
        EXPECT_GE(d.ListView1->viewport()->height(), ui::AltoLista(d.ListView1, 1) - ui::AltoLista(d.ListView1, 0));
        d.campo(QStringLiteral("Codigo"))->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    // Tab from the barcode walks every control that takes the focus, in the
    // dialog's order, back to the barcode, each in view once it has it;
    // Shift+Tab walks the same controls the other way round. The boxes are
    // empty: each is validated as it is left, and none says anything.
    static void recorre(FrmArtAlta& d)
    {
        const QList<QWidget*> orden{d.campo(QStringLiteral("Codigo")), d.campo(QStringLiteral("Descripcion")),
                                    d.campo(QStringLiteral("TasaIVA")), d.campo(QStringLiteral("Costo")),
                                    d.campo(QStringLiteral("Utl_P1")), d.campo(QStringLiteral("Precio")),
                                    d.campo(QStringLiteral("IdUnidad")), d.desc(QStringLiteral("IdUnidad")),
                                    d.campo(QStringLiteral("IdRubro")), d.desc(QStringLiteral("IdRubro")),
                                    d.campo(QStringLiteral("IdTipo")), d.desc(QStringLiteral("idTipo")),
                                    d.campo(QStringLiteral("CuentaProveedor")),
                                    d.campo(QStringLiteral("CodigoArtProveedor")), d.CmdMaestro,
                                    d.campo(QStringLiteral("IdArticulo")), d.chk(QStringLiteral("Exento")),
                                    d.botonesImagen[0], d.botonesImagen[1], d.botonesImagen[2], d.botonesImagen[3],
                                    d.ChkBaseMaestra, d.ChkBuscarImagen, d.ChkOrdenDP, d.ChkControlPrecios,
                                    d.chk(QStringLiteral("Pesable")), d.ChkLimpiar, d.ListView1};
        auto* vista = d.findChild<QScrollArea*>();
        const QRect ventanaVista = en(vista->viewport(), &d);
        const auto nombres = [](const QList<QWidget*>& ws) {
            std::vector<std::string> r;
            for (const QWidget* w : ws)
                r.push_back(w ? nombre(w) : std::string("(none)"));
            return r;
        };
        const auto camino = [&](bool adelante) {
            Abandona cajas;
            QList<QWidget*> visitados;
            for (int i = 0; i < orden.size(); ++i) {
                QWidget* w = QApplication::focusWidget();
                QTest::keyClick(w, adelante ? Qt::Key_Tab : Qt::Key_Backtab,
                                adelante ? Qt::NoModifier : Qt::ShiftModifier);
                QApplication::processEvents();
                w = QApplication::focusWidget();
                visitados << w;
                if (w && vista->isAncestorOf(w))
                    EXPECT_TRUE(ventanaVista.contains(en(w, &d))) << nombre(w);
            }
            EXPECT_EQ(cajas.textos, QStringList());
            return nombres(visitados);
        };
        d.campo(QStringLiteral("Codigo"))->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        QList<QWidget*> adelante = orden.mid(1);
        adelante << orden.first();
        EXPECT_EQ(camino(true), nombres(adelante));
        const QList<QWidget*> atras(orden.crbegin(), orden.crend());
        EXPECT_EQ(camino(false), nombres(atras));
    }

    // The dialog at `ajuste` as the user's font size: checked as it opens
    // (all of it in view with `entero`), and with an article loaded (its
    // descriptions beside the codes, its supplier shown).
    void revisa(const QString& ajuste, double puntos, bool entero)
    {
        SCOPED_TRACE(ajuste.toStdString() + " points");
        Abandona cajas;
        FrmArtAlta d;
        ASSERT_NO_FATAL_FAILURE(abre(d, ajuste));
        EXPECT_EQ(d.campo(QStringLiteral("Codigo"))->font().pointSizeF(), puntos);
        compruebaDialogo(d);
        // Where the screen holds it all, nothing scrolls.
        EXPECT_EQ(d.findChild<QScrollArea*>()->verticalScrollBar()->isVisible(), !entero);
        if (entero)
            EXPECT_GT(en(d.PicLogo, &d).left(), en(d.findChild<QWidget*>(QStringLiteral("FramAlta")), &d).right());
        alcanzables(d);
        QLineEdit* codigo = d.campo(QStringLiteral("Codigo"));
        codigo->setText(QStringLiteral("7790001"));
        d.txtfields_KeyDown(codigo->property("Index").toInt(), 13);
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_EQ(d.campo(QStringLiteral("Descripcion"))->text(), QStringLiteral("YERBA MATE 1KG"));
        d.LblLista->setText(QStringLiteral("Lista: 1 LISTA GENERAL DE PRECIOS AL PUBLICO"));
        QApplication::processEvents();
        compruebaDialogo(d);
        alcanzables(d);
        EXPECT_TRUE(cajas.textos.isEmpty()) << cajas.textos.join(QLatin1Char('|')).toStdString();
        d.Form_Unload();
    }
};

} // namespace

// The sizes the suite's setting offers, and larger ones, on a 1024 x 768
// screen: up to 12 points all of it in view, the picture column beside the
// fields; larger, the part under the command bar scrolls.
TEST_F(TamanosArticulos, EveryFontSizeOnA1024x768Screen)
{
    if (!enPantalla(QSize(1024, 768)))
        return;
    for (const int puntos : {8, 9, 10, 11, 12, 14, 16, 20})
        revisa(QString::number(puntos), puntos, puntos <= 12);
}

// Tab and Shift+Tab walk the dialog both ways, at the suite's size (all of
// it in view) and at 14 points (the part under the command bar scrolls).
TEST_F(TamanosArticulos, TabAndShiftTabWalkTheDialogBothWays)
{
    if (!enPantalla(QSize(1024, 768)))
        return;
    for (const char* ajuste : {"9", "14"}) {
        SCOPED_TRACE(ajuste);
        FrmArtAlta d;
        ASSERT_NO_FATAL_FAILURE(abre(d, QString::fromLatin1(ajuste)));
        recorre(d);
        d.Form_Unload();
    }
}

// The desktop's fonts at 128 dpi: a screen of 768 x 576 of the program's pixels.
TEST_F(TamanosArticulos, TheDesktopAt128DpiOnA1024x768Screen)
{
    if (!enPantalla(QSize(1024, 768), 128))
        return;
    for (const int puntos : {9, 10, 11, 12})
        revisa(QString::number(puntos), puntos, false);
}

// A size no screen holds the dialog at (the setting takes any number): the
// fonts the setting gave take the largest size the screen holds the dialog
// at, at least the suite's own, and it is whole there.
TEST_F(TamanosArticulos, ASizeTooLargeForTheScreen)
{
    if (!enPantalla(QSize(1024, 768)))
        return;
    for (const char* ajuste : {"200", "72"}) {
        Abandona cajas;
        FrmArtAlta d;
        ASSERT_NO_FATAL_FAILURE(abre(d, QString::fromLatin1(ajuste)));
        const double puntos = d.campo(QStringLiteral("Codigo"))->font().pointSizeF();
        EXPECT_GE(puntos, 20) << ajuste;
        EXPECT_LT(puntos, 72) << ajuste;
        QList<QWidget*> tomaron;
        tomaron << d.Label9 << d.ChkLimpiar << d.CmdMaestro << d.ListView1 << d.LblLista;
        for (QWidget* w : tomaron)
            EXPECT_EQ(w->font().pointSizeF(), puntos) << ajuste << " " << nombre(w);
        d.Form_Unload();
        revisa(QString::fromLatin1(ajuste), puntos, false);
    }
}

// The desktop's fonts at 300 dpi: a screen of about 328 x 246 of the
// program's pixels, too low for the least view over the reference prices:
// they scroll with the rest, under it, and are reached.
TEST_F(TamanosArticulos, TheDesktopAt300DpiOnA1024x768Screen)
{
    if (!enPantalla(QSize(1024, 768), 300))
        return;
    {
        Abandona cajas;
        FrmArtAlta d;
        ASSERT_NO_FATAL_FAILURE(abre(d, QStringLiteral("9")));
        EXPECT_TRUE(d.findChild<QScrollArea*>()->widget()->isAncestorOf(d.ListView1))
            << d.width() << "x" << d.height();
        d.Form_Unload();
    }
    revisa(QStringLiteral("9"), 9, false);
}

// A screen of 800 x 600: the window within it, at the suite's sizes.
TEST_F(TamanosArticulos, EveryFontSizeOnAn800x600Screen)
{
    if (!enPantalla(QSize(800, 600)))
        return;
    for (const int puntos : {8, 9, 10, 11, 12})
        revisa(QString::number(puntos), puntos, false);
}

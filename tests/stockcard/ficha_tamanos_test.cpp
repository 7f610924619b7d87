// The card as the program opens it (its load, the style with the font size
// the user configured, the window fitted to the screen) on a 1024 x 768
// screen at the font sizes the suite's setting offers and larger ones (and a
// size no screen holds it at), with the desktop's fonts at 128 dpi, and on a
// 1600 x 1000 screen: the window lies on the screen, every caption is
// drawn whole (the labels, the fourteen modes, the check box, the buttons,
// the data boxes and the status bar: the layout grows, or the window does),
// no two of them cover each other, and the movement list keeps room for
// several rows. Where the band cannot stand whole above those rows it
// scrolls: every control of it is still reached (the one that takes the
// focus, or a key, is brought into view), the keys still land and the search
// box opens whole beside its field. In a window narrower than the row of
// buttons, the row wraps inside it.
#include "FichaFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>
#include <optional>

#include "codesearch/BusquedaCodigo.h"
#include "db/sqlite/DemoGenerator.h"
#include "grid/FlexGrid.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3.h"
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
    void TearDown() override
    {
        app_.reset();
        FichaTest::TearDown();
    }
    // Inside the run on a screen of that size and font scale: the windows
    // fitted to it as the program fits them, the shop made and the program's
    // folder set. False otherwise (the test ran on its own screen), or when
    // the shop could not be made.
    bool enPantalla(const QSize& tamano, int dpi = 96)
    {
        if (!testsupport::EnPantallaDe(tamano, dpi))
            return false;
        ui::InstalaAjusteDeVentanas();
        app_.emplace("KELO_APPDIR", dir_.path());
        tienda();
        return !HasFatalFailure();
    }

    // The small demo shop and its article with the most movements.
    void tienda()
    {
        dbschema::DemoOptions o;
        o.dataFolder = dir_.path();
        o.size = QStringLiteral("small");
        o.until = QDate::currentDate();   // movements in the three months the card shows
        dbschema::generateDemo(o);
        articulo_ = testsupport::articuloConMasMovimientos(dir_.file(QStringLiteral("demo/DEMO.db")));
        ASSERT_FALSE(articulo_.isEmpty());
    }

    // Every caption of the card drawn whole (the text fits the label's
    // contents, the button's size hint fits it) and inside the window (across
    // it, in the band) and its container; none of the band's captions, fields
    // and the progress bar covers another.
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
                EXPECT_TRUE(dibujoEntero(b)) << nombre << " " << b->width() << "x" << b->height();
            }
            // In the window; what the band scrolls, across it (its view is checked apart).
            const QRect r(w->mapTo(&f, QPoint(0, 0)), w->size());
            if (f.Frame1->isAncestorOf(w))
                EXPECT_TRUE(r.left() >= 0 && r.right() <= ventana.right()) << nombre;
            else
                EXPECT_TRUE(ventana.contains(r)) << nombre;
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

    // A button's caption drawn whole, as the style draws it: its line (and
    // icon) in the place the style gives them, an option's or a check box's
    // indicator inside the button. The style's size hint asks for more (room
    // for a focus frame around the text), which is not what is drawn.
    static bool dibujoEntero(const QAbstractButton* b)
    {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        o.icon = b->icon();
        o.iconSize = b->iconSize();
        const int linea = qMax(b->fontMetrics().height(), b->icon().isNull() ? 0 : b->iconSize().height());
        const bool opcion = qobject_cast<const QRadioButton*>(b);
        if (!opcion && !qobject_cast<const QCheckBox*>(b))
            return b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b).height() >= linea;
        const QRect indicador = b->style()->subElementRect(
            opcion ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &o, b);
        const QRect texto = b->style()->subElementRect(
            opcion ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &o, b);
        return b->rect().contains(indicador) && texto.height() >= linea;
    }

    static QRect enVentana(FrmTarsel& f, const QWidget* w) { return QRect(w->mapTo(&f, QPoint(0, 0)), w->size()); }
    // What of the band is in view, in the window: its frame, as far as the
    // frame's container shows it (the band scrolls there when it cannot
    // stand whole).
    static QRect bandaALaVista(FrmTarsel& f)
    {
        QWidget* vista = f.Frame1->parentWidget();
        return QRect(vista->mapTo(&f, QPoint(0, 0)), vista->size()) & enVentana(f, f.Frame1) & f.rect();
    }

    // Every control of the band is reached, above the result pages: one that
    // takes the focus is in view once it has it (the band brought to it),
    // each label is brought into view by the band's scroll bar, the buttons
    // and the progress bar are in view. With `entera` the band stands whole,
    // as designed: all of it in view, nothing to scroll.
    static void alcanzables(FrmTarsel& f, bool entera)
    {
        QApplication::setActiveWindow(&f);
        QApplication::processEvents();
        const int paginas = f.SSTab1->y();
        const QRect vista = bandaALaVista(f);
        EXPECT_LE(vista.bottom(), paginas);
        QScrollBar* barra = nullptr;
        for (QScrollBar* b : f.Frame1->parentWidget()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            if (b->isVisibleTo(&f))
                barra = b;
        if (entera) {
            EXPECT_EQ(barra, nullptr);
            for (QWidget* w : f.Frame1->findChildren<QWidget*>())
                if (w->isVisibleTo(&f))
                    EXPECT_TRUE(vista.contains(enVentana(f, w))) << w->objectName().toStdString();
        }
        QList<QWidget*> enfocables;
        for (QLineEdit* t : f.txtfields)
            enfocables << t;
        for (QRadioButton* o : f.Option1)
            enfocables << o;
        enfocables << f.chkSimplificado << f.cmdCancelarCarga << f.CmdBuscar << f.CmdConsulta << f.cmdVerCpte
                    << f.CmdExpExcel << f.CmdCancelar;
        // From the last to the first, then the first again: the band goes
        // down to them and back.
        std::reverse(enfocables.begin(), enfocables.end());
        enfocables << f.txtfields[0];
        for (QWidget* w : enfocables) {
            if (!w->isVisibleTo(&f) || !w->isEnabled())
                continue;
            const std::string nombre
                = w->objectName().toStdString() + " " + w->property("Index").toString().toStdString();
            w->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), w) << nombre;
            const QRect r = enVentana(f, w);
            EXPECT_TRUE((f.Frame1->isAncestorOf(w) ? vista : f.rect()).contains(r)) << nombre;
            EXPECT_LE(r.bottom(), paginas) << nombre;
        }
        for (QLabel* l : f.Frame1->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(&f) || l->text().isEmpty())
                continue;
            const std::string nombre = l->objectName().toStdString() + " \"" + l->text().toStdString() + "\"";
            QRect r = enVentana(f, l);
            if (!vista.contains(r)) {
                ASSERT_NE(barra, nullptr) << nombre;
                barra->setValue(barra->value() + r.top() - vista.top());
                QApplication::processEvents();
                r = enVentana(f, l);
            }
            EXPECT_TRUE(vista.contains(r)) << nombre;
        }
        const QRect progreso = enVentana(f, f.Picture1);
        EXPECT_TRUE(f.rect().contains(progreso));
        EXPECT_LE(progreso.bottom(), paginas);
        if (barra)
            barra->setValue(0);
    }

    // The wheel turned over `w` (a notch is 120; less than 0 towards the user).
    static void rueda(QWidget* w, int paso)
    {
        QWheelEvent e(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, paso), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }

    static QList<QPushButton*> filaDeBotones(FrmTarsel& f)
    {
        return {f.CmdBuscar, f.CmdConsulta, f.cmdVerCpte, f.CmdExpExcel, f.CmdCancelar};
    }

    // The search box open over `campo`, whole: inside the window and the
    // screen, what it shows (the list, or a date's calendar) wholly inside
    // it and beside the field (from the field's lower part or just under
    // it, or ending just over it), clear of the row of buttons.
    static void cajaJuntoAlCampo(FrmTarsel& f, QLineEdit* campo)
    {
        BusquedaCodigo* b = f.BusquedaCodigo1;
        ASSERT_TRUE(b->isVisible());
        const QRect caja = enVentana(f, b);
        const auto texto = [](const QRect& r) {
            return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
                   + std::to_string(r.height());
        };
        EXPECT_TRUE(f.rect().contains(caja)) << texto(caja) << " in " << texto(f.rect());
        EXPECT_TRUE(b->screen()->availableGeometry().contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())));
        const QWidget* muestra = b->lstBusqueda()->isVisibleTo(b) ? static_cast<QWidget*>(b->lstBusqueda()) : b->calendario();
        const QRect lista = enVentana(f, muestra);
        EXPECT_TRUE(caja.contains(lista)) << muestra->objectName().toStdString() << " " << texto(lista) << " in "
                                          << texto(caja);
        const QRect c = enVentana(f, campo);
        const bool debajo = lista.top() >= c.top() && lista.top() <= c.bottom() + 3;
        const bool encima = lista.bottom() <= c.bottom() && lista.bottom() >= c.top() - 3;
        EXPECT_TRUE(debajo || encima) << texto(lista) << " beside the field " << texto(c);
        EXPECT_TRUE(lista.left() <= c.right() && lista.right() >= c.left()) << texto(lista) << " " << texto(c);
        for (QPushButton* boton : filaDeBotones(f))
            if (boton->isVisible())
                EXPECT_FALSE(caja.intersects(enVentana(f, boton)))
                    << boton->objectName().toStdString() << " " << texto(enVentana(f, boton)) << " " << texto(caja);
    }

    // With the band scrolled at `puntos` points: the focused field sent out
    // of view by the wheel, a key typed there brings it back into view and
    // opens the search box whole beside it; the wheel over the band then
    // keeps the field in view with its box. The article, the warehouse, the
    // date (its calendar) and the lot (which has no search box).
    void buscaEnLaBandaDesplazada(int puntos)
    {
        SCOPED_TRACE(std::to_string(puntos) + " points");
        FrmTarsel f;
        ASSERT_NO_FATAL_FAILURE(abre(f, QString::number(puntos)));
        QApplication::setActiveWindow(&f);
        QApplication::processEvents();
        const QRect vista = bandaALaVista(f);
        ASSERT_LT(vista.height(), f.Frame1->height()) << "the band stands whole";
        for (const int i : {0, 3, 1, 2}) {
            SCOPED_TRACE("field " + std::to_string(i));
            QLineEdit* campo = f.txtfields[i];
            campo->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(vista.contains(enVentana(f, campo)));
            for (int n = 0; n < 40 && vista.intersects(enVentana(f, campo)); ++n)
                rueda(f.Frame1, -120);
            ASSERT_FALSE(vista.intersects(enVentana(f, campo))) << "the wheel leaves the field in view";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
            QApplication::processEvents();
            EXPECT_TRUE(vista.contains(enVentana(f, campo)));
            if (campo->property("Tag").toString() == QStringLiteral("Lote")) {
                EXPECT_FALSE(f.BusquedaCodigo1->isVisible());
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(cajaJuntoAlCampo(f, campo));
            for (const int paso : {-120, -120, 120}) {
                rueda(f.Frame1, paso);
                EXPECT_TRUE(vista.contains(enVentana(f, campo))) << paso;
                ASSERT_NO_FATAL_FAILURE(cajaJuntoAlCampo(f, campo));
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_FALSE(f.BusquedaCodigo1->isVisible());
        }
    }

    // The row of buttons in the window as it is: every button inside it
    // with its caption whole, above the result pages, none over another,
    // over the progress bar or over what the band shows.
    static void filaEnLaVentana(FrmTarsel& f)
    {
        QList<QRect> puestas;
        const QRect vista = bandaALaVista(f);
        for (QPushButton* b : filaDeBotones(f)) {
            if (!b->isVisible())
                continue;
            const std::string nombre = b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"";
            const QRect r = enVentana(f, b);
            EXPECT_TRUE(f.rect().contains(r)) << nombre << " at " << r.x() << "," << r.y() << " " << r.width()
                                              << " wide in a window " << f.width() << " wide";
            EXPECT_LE(b->sizeHint().width(), b->width()) << nombre;
            EXPECT_LE(b->sizeHint().height(), b->height()) << nombre;
            EXPECT_LT(r.bottom(), f.SSTab1->y()) << nombre;
            EXPECT_FALSE(r.intersects(enVentana(f, f.Picture1))) << nombre;
            for (const QRect& otra : puestas)
                EXPECT_FALSE(r.intersects(otra)) << nombre;
            for (QWidget* w : f.Frame1->findChildren<QWidget*>())
                if (w->isVisibleTo(&f))
                    EXPECT_FALSE(r.intersects(enVentana(f, w) & vista)) << nombre << " " << w->objectName().toStdString();
            puestas << r;
        }
    }

    // The card at `puntos` points in windows narrower than its row of
    // buttons (as far as the screen's width allows, the first).
    void filaEstrecha(int puntos)
    {
        SCOPED_TRACE(std::to_string(puntos) + " points");
        FrmTarsel f;
        ASSERT_NO_FATAL_FAILURE(abre(f, QString::number(puntos)));
        ASSERT_TRUE(f.cmdVerCpte->isVisible()) << "the card of the article ran";
        const int abierta = f.width();
        for (const int ancho : {qMin(790, abierta), 560, 400}) {
            SCOPED_TRACE(std::to_string(ancho) + " pixels wide");
            f.resize(ancho, f.height());
            QApplication::processEvents();
            ASSERT_EQ(f.width(), ancho);
            filaEnLaVentana(f);
        }
        // A mode without "Ver Comprobante": its place in a wrapped row is
        // not left empty; back with the card, it is in the row again.
        for (const int modo : {2, 0}) {
            SCOPED_TRACE("mode " + std::to_string(modo));
            f.Option1[modo]->click();
            QApplication::setActiveWindow(&f);
            f.Option1[modo]->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
            QApplication::processEvents();
            ASSERT_EQ(f.cmdVerCpte->isVisible(), modo == 0);
            filaEnLaVentana(f);
            QList<int> filas;
            for (QPushButton* b : filaDeBotones(f))
                if (b->isVisible() && !filas.contains(b->y()))
                    filas << b->y();
            std::sort(filas.begin(), filas.end());
            for (int i = 1; i < filas.size(); ++i)
                EXPECT_LE(filas[i] - filas[i - 1], f.CmdBuscar->height() + 4) << "an empty row";
        }
    }

    // Opens the card as the program does, with `ajuste` as the user's font
    // size setting.
    void abre(FrmTarsel& f, const QString& ajuste)
    {
        ReiniciaInstanciasDB();
        ReiniciaGlobal();
        ASSERT_TRUE(testsupport::writeFile(dir_.file(QStringLiteral("HQ742vt.INI")),
                                           QStringLiteral("[%1_DEMOFontSize]\r\nFontSize=%2\r\n")
                                               .arg(gSistema().UsuarioWindows().toUpper(), ajuste)
                                               .toLatin1()));
        const QString articulo = articulo_;
        ui::context().lineaComando = [articulo] {
            return QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;@IdArticulo=")
                   + articulo + QLatin1Char(';');
        };
        f.Form_Load();
        f.show();
        QApplication::processEvents();
        ui::resetContext();
    }

    // The card open on this screen: room for at least `filas` rows of the
    // movement list, every caption whole, every control of the band reached
    // (the band whole with `entera`).
    void comprueba(FrmTarsel& f, int filas, bool entera)
    {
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
            alcanzables(f, entera);
        }
        QSet<QString> modos;
        for (QRadioButton* o : f.Option1)
            modos << o->text();
        EXPECT_EQ(modos.size(), 14);

        // The movement list keeps room for several rows, under the band and
        // above the status bar.
        const QRect lista(f.ListView1->viewport()->mapTo(&f, QPoint(0, 0)), f.ListView1->viewport()->size());
        EXPECT_GT(lista.top(), bandaALaVista(f).bottom());
        EXPECT_LE(lista.bottom(), f.sbStatusBar->y());
        const int alto = f.ListView1->visualRect(f.ListView1->model()->index(0, 0)).height();
        ASSERT_GT(alto, 0);
        EXPECT_GE(f.ListView1->viewport()->height() / alto, filas)
            << f.ListView1->viewport()->height() << " / " << alto << " in a window " << f.height() << " high, its band "
            << f.Frame1->height();
    }

    // The card with `puntos` as the user's font size: the size taken, and
    // the card checked as above.
    void revisa(int puntos, int filas, bool entera)
    {
        SCOPED_TRACE(std::to_string(puntos) + " points");
        FrmTarsel f;
        ASSERT_NO_FATAL_FAILURE(abre(f, QString::number(puntos)));
        ASSERT_EQ(f.Option1[0]->font().pointSize(), puntos);
        comprueba(f, filas, entera);
    }

    // The first movement of the article `cuanto` larger: its first
    // warehouse's balance in the panel too.
    void sumaAlSaldo(const char* cuanto)
    {
        testsupport::ejecutaSqlite(
            dir_.file(QStringLiteral("demo/DEMO.db")),
            {QStringLiteral("UPDATE MV_STOCK SET CANTIDADUD = CANTIDADUD + %1 WHERE rowid = (SELECT MIN(rowid) "
                            "FROM MV_STOCK WHERE IDARTICULO = '%2' AND ANULADO = 0)")
                 .arg(QLatin1String(cuanto), articulo_.rightJustified(25, QLatin1Char(' ')))});
    }

    // The font a cell is drawn in: its own (a bold one), on the view's.
    static QFont fuenteDe(const QAbstractItemView* v, const QModelIndex& i)
    {
        const QVariant propia = i.data(Qt::FontRole);
        return propia.canConvert<QFont>() ? propia.value<QFont>().resolve(v->font()) : v->font();
    }

    // Every row of `v` (the first hundred) as high as a line of the font of
    // each of its cells at least, none over the one before it; its titles,
    // when shown, as high as a line of theirs.
    static void filasAltasComoSuFuente(const QAbstractItemView* v)
    {
        const std::string nombre = v->objectName().toStdString();
        const QAbstractItemModel* m = v->model();
        ASSERT_GT(m->rowCount(), 0) << nombre;
        const auto* tabla = qobject_cast<const QTableView*>(v);
        const auto* arbol = qobject_cast<const QTreeView*>(v);
        const QHeaderView* titulos = tabla ? tabla->horizontalHeader() : arbol ? arbol->header() : nullptr;
        if (titulos && titulos->isVisibleTo(v)) {
            int linea = 0;
            for (int c = 0; c < m->columnCount(); ++c) {
                const QVariant propia = m->headerData(c, Qt::Horizontal, Qt::FontRole);
                const QFont fuente = propia.canConvert<QFont>() ? propia.value<QFont>().resolve(v->font()) : v->font();
                linea = qMax(linea, QFontMetrics(fuente).height());
            }
            EXPECT_GE(titulos->height(), linea) << nombre << " titles";
        }
        int abajoAnterior = INT_MIN;
        for (int r = 0; r < qMin(100, m->rowCount()); ++r) {
            QRect fila;
            int linea = 0;
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                const QRect celda = v->visualRect(i);
                if (celda.width() <= 0)
                    continue;   // a hidden column
                fila |= celda;
                linea = qMax(linea, QFontMetrics(fuenteDe(v, i)).height());
            }
            EXPECT_GE(fila.height(), linea) << nombre << " row " << r << " in " << v->font().toString().toStdString();
            EXPECT_GT(fila.top(), abajoAnterior) << nombre << " row " << r;
            abajoAnterior = fila.bottom();
        }
    }

    // The ink of a text drawn in `fuente`, alone with room around it: its
    // width and height.
    static QSize tinta(const QString& texto, const QFont& fuente)
    {
        // Every attribute set (a painter takes those a font does not set
        // from the device's, the application's font on an image).
        QFont completa(fuente.family(), -1, fuente.weight(), fuente.italic());
        completa.setPointSizeF(fuente.pointSizeF());
        const QFontMetrics fm(completa);
        QImage img(fm.horizontalAdvance(texto) + 40, fm.height() * 3, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(completa);
        p.setPen(Qt::black);
        p.drawText(20, fm.height() + fm.ascent(), texto);
        p.end();
        return tinta(img, img.rect(), QColor(Qt::white)).size();
    }
    // Where a text's ink lies in `zona` of an image over a background `fondo`.
    static QRect tinta(const QImage& img, const QRect& zona, const QColor& fondo)
    {
        QRect r;
        for (int y = zona.top(); y <= zona.bottom(); ++y)
            for (int x = zona.left(); x <= zona.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (qAbs(c.red() - fondo.red()) + qAbs(c.green() - fondo.green()) + qAbs(c.blue() - fondo.blue()) > 300)
                    r |= QRect(x, y, 1, 1);
            }
        return r;
    }

    // A grid as it is painted: each text of the rows shown whole, and each
    // title, is drawn whole inside its cell in the grid's font (its ink as
    // wide and as high as the same text's alone in that font, clear of the
    // cell's edges).
    static void pintadaEntera(FlexGrid* g)
    {
        const std::string nombre = g->objectName().toStdString();
        g->setCurrentIndex(QModelIndex());   // every cell on its own colour
        QApplication::processEvents();
        const auto entera = [&](const QImage& img, const QRect& celda, const QString& texto, const QFont& fuente,
                                const std::string& donde) {
            const QRect dibujada = tinta(img, celda, img.pixelColor(celda.topLeft()));
            const QSize sola = tinta(texto, fuente);
            EXPECT_GE(dibujada.width(), sola.width() - 1) << donde;
            EXPECT_GE(dibujada.height(), sola.height() - 1) << donde;
            EXPECT_GT(dibujada.top(), celda.top()) << donde;
            EXPECT_LT(dibujada.bottom(), celda.bottom()) << donde;
        };
        const QImage img = g->viewport()->grab().toImage();
        ASSERT_EQ(img.devicePixelRatio(), 1.0);
        int enteras = 0;
        for (int r = 0; r < g->model()->rowCount(); ++r) {
            for (int c = 0; c < g->model()->columnCount(); ++c) {
                const QModelIndex i = g->model()->index(r, c);
                // The grid's lines at the right and bottom are not the cell's.
                const QRect celda = g->visualRect(i).adjusted(0, 0, -1, -1);
                const QString texto = i.data().toString();
                if (texto.trimmed().isEmpty() || !img.rect().contains(celda))
                    continue;
                entera(img, celda, texto, fuenteDe(g, i),
                       nombre + " row " + std::to_string(r) + " column " + std::to_string(c) + " \""
                           + texto.toStdString() + "\"");
                ++enteras;
            }
        }
        EXPECT_GT(enteras, 0) << "no row of " << nombre << " shown whole";
        const QHeaderView* titulos = g->horizontalHeader();
        if (!titulos->isVisibleTo(g))
            return;
        const QImage cabecera = titulos->viewport()->grab().toImage();
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            const QString texto = g->model()->headerData(c, Qt::Horizontal).toString();
            const QRect celda(titulos->sectionViewportPosition(c), 0, titulos->sectionSize(c) - 1,
                              titulos->height() - 1);
            if (texto.trimmed().isEmpty() || celda.width() <= 0 || !cabecera.rect().contains(celda))
                continue;
            const QVariant propia = g->model()->headerData(c, Qt::Horizontal, Qt::FontRole);
            const QFont fuente = propia.canConvert<QFont>() ? propia.value<QFont>().resolve(g->font()) : g->font();
            entera(cabecera, celda, texto, fuente,
                   nombre + " title " + std::to_string(c) + " \"" + texto.toStdString() + "\"");
        }
    }

    // A mode run as the user runs it: chosen, the category typed when it
    // asks for one, and F9.
    static void corre(FrmTarsel& f, int modo, const QString& rubro = QString())
    {
        f.Option1[modo]->click();
        QApplication::setActiveWindow(&f);
        QLineEdit* campo = f.txtfields[rubro.isEmpty() ? 0 : 4];
        campo->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        for (const QChar letra : rubro) {   // the search box opens over the field at the first one
            QTest::keyClick(QApplication::focusWidget(), letra.toLatin1());
            QApplication::processEvents();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
        QApplication::processEvents();
    }

    QString articulo_;
    std::optional<testsupport::EnvScope> app_;
};

} // namespace

// The suite's font size setting, from the smallest to the largest size the
// controls take (larger design fonts keep their own), on a 1024 x 768 screen:
// the band as designed, whole, over eight rows of the list.
TEST_F(TamanosTest, EveryFontSizeOnA1024x768Screen)
{
    if (!enPantalla(QSize(1024, 768)))
        return;
    for (const int puntos : {8, 9, 10, 11, 12})
        revisa(puntos, 8, true);
}

// Larger sizes the setting takes, on the same screen: the list keeps six rows
// at least, the band scrolling above them where it cannot stand whole.
TEST_F(TamanosTest, LargerFontSizesOnA1024x768Screen)
{
    if (!enPantalla(QSize(1024, 768)))
        return;
    for (const int puntos : {14, 16, 20})
        revisa(puntos, 6, false);
}

// On a larger screen (1600 x 1000) the larger sizes stand whole over eight
// rows: the window is made wide enough for the modes beside the fields.
TEST_F(TamanosTest, LargerFontSizesOnA1600x1000Screen)
{
    if (!enPantalla(QSize(1600, 1000)))
        return;
    for (const int puntos : {14, 16, 20})
        revisa(puntos, 8, true);
}

// The card's grids and lists at the size the card opens at, on a 1024 x 768
// screen: each row as high as a line of its font at least, none over
// another (the warehouse panel under the movement list, the movement list,
// the balances of "Saldos" and the size grid of "Stock por Talles"), and
// the panel's texts, the largest balance too, painted whole. At the suite's
// default size the panel's rows keep their height (the line and 6 pixels).
TEST_F(TamanosTest, EveryRowAsHighAsItsFont)
{
    if (!enPantalla(QSize(1024, 768)))
        return;
    for (const int puntos : {9, 20}) {
        SCOPED_TRACE(std::to_string(puntos) + " points");
        // The largest balance the panel shows (the other modes read it as too
        // large a number: they run without it).
        sumaAlSaldo("999999999000");
        FrmTarsel f;
        ASSERT_NO_FATAL_FAILURE(abre(f, QString::number(puntos)));
        sumaAlSaldo("-999999999000");
        ASSERT_EQ(f.MSFlexGrid3->font().pointSize(), puntos);
        ASSERT_GE(f.MSFlexGrid3->model()->rowCount(), 2) << "the card of the article ran";
        QStringList saldos;
        for (int r = 0; r < f.MSFlexGrid3->model()->rowCount(); ++r)
            saldos << f.MSFlexGrid3->TextMatrix(r, 3);
        const QString todos = saldos.join(QLatin1Char(' '));
        ASSERT_TRUE(todos.contains(QStringLiteral("9999999990"))) << todos.toStdString();
        filasAltasComoSuFuente(f.MSFlexGrid3);
        pintadaEntera(f.MSFlexGrid3);
        if (puntos == 9)
            EXPECT_EQ(f.MSFlexGrid3->rowHeight(0), f.fontMetrics().height() + 6);
        // "Ver Detalle" beside a row of the panel, as high as the row, over
        // what the panel shows (not its scroll bar): its caption's line
        // inside its frame, as wide as it asks.
        f.MSFlexGrid3->setCurrentIndex(f.MSFlexGrid3->model()->index(1, 0));
        QApplication::processEvents();
        ASSERT_TRUE(f.cmdVerReserva->isVisible());
        EXPECT_LE(f.cmdVerReserva->fontMetrics().height() + 4, f.cmdVerReserva->height());
        EXPECT_LE(f.cmdVerReserva->sizeHint().width(), f.cmdVerReserva->width());
        const QWidget* celdas = f.MSFlexGrid3->viewport();
        EXPECT_TRUE(QRect(celdas->mapTo(&f, QPoint(0, 0)), celdas->size())
                        .contains(QRect(f.cmdVerReserva->mapTo(&f, QPoint(0, 0)), f.cmdVerReserva->size())));
        filasAltasComoSuFuente(f.ListView1);
        corre(f, 6);
        ASSERT_EQ(f.SSTab1->currentIndex(), 1);
        filasAltasComoSuFuente(f.ListView2);
        corre(f, 12, QStringLiteral("11"));
        ASSERT_EQ(f.SSTab1->currentIndex(), 2);
        ASSERT_GT(f.MSFlexGrid2->model()->rowCount(), 1);
        filasAltasComoSuFuente(f.MSFlexGrid2);
        pintadaEntera(f.MSFlexGrid2);
    }
}

// A size no screen holds the card at (the setting takes any number): the
// card's fonts are as large as the screen holds it at, at least the largest
// size checked above, and it works as at that size, without a hang.
TEST_F(TamanosTest, ASizeTooLargeForTheScreen)
{
    if (!enPantalla(QSize(1024, 768)))
        return;
    for (const char* ajuste : {"200", "72", "1e30"}) {
        SCOPED_TRACE(ajuste);
        FrmTarsel f;
        ASSERT_NO_FATAL_FAILURE(abre(f, QString::fromLatin1(ajuste)));
        const double puntos = f.Option1[0]->font().pointSizeF();
        EXPECT_GE(puntos, 20);
        EXPECT_LT(puntos, 72);
        for (QWidget* w : {static_cast<QWidget*>(f.Label1), static_cast<QWidget*>(f.txtfields[0]),
                           static_cast<QWidget*>(f.CmdBuscar), static_cast<QWidget*>(f.ListView1),
                           static_cast<QWidget*>(f.lblDatos)})
            EXPECT_EQ(w->font().pointSizeF(), puntos) << w->objectName().toStdString();
        comprueba(f, 6, false);
    }
}

// The desktop's fonts at 128 dpi on the same screen: a screen of 768 x 576
// of the program's pixels, less the window's frame. At the default font size
// the band stands whole over six rows of the list (the warehouse panel's
// height is fixed); at the larger sizes the list keeps its six rows and the
// band scrolls above them.
TEST_F(TamanosTest, TheDesktopAt128DpiOnA1024x768Screen)
{
    if (!enPantalla(QSize(1024, 768), 128))
        return;
    revisa(9, 6, true);
    for (const int puntos : {10, 11, 12})
        revisa(puntos, 6, false);
}

// With the band scrolled (12 points at 128 dpi) the keys land as ever: F9
// from a mode the band went down to runs the card; in a field the band came
// back to, F5 and "F5 C&onsultar"'s Alt+O open its lookup and a digit typed
// opens the search box over the field where it is shown; the wheel over the
// band scrolls it.
TEST_F(TamanosTest, KeysLandOnTheScrolledBand)
{
    if (!enPantalla(QSize(1024, 768), 128))
        return;
    FrmTarsel f;
    ASSERT_NO_FATAL_FAILURE(abre(f, QStringLiteral("12")));
    QApplication::setActiveWindow(&f);
    QApplication::processEvents();
    const QRect vista = bandaALaVista(f);
    ASSERT_LT(vista.height(), f.Frame1->height()) << "the band stands whole";

    // The wheel over a caption of the band scrolls it, and back.
    const int arriba = enVentana(f, f.Label1).top();
    for (const int paso : {-120, 120}) {
        rueda(f.Label1, paso);
        if (paso < 0)
            EXPECT_LT(enVentana(f, f.Label1).top(), arriba);
        else
            EXPECT_EQ(enVentana(f, f.Label1).top(), arriba);
    }

    // F9 from the last mode, in view.
    f.Option1[13]->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(vista.contains(enVentana(f, f.Option1[13])));
    ASSERT_FALSE(vista.contains(enVentana(f, f.txtfields[0])));
    gDB().gCnn.clearStatementLog();
    QTest::keyClick(f.Option1[13], Qt::Key_F9);
    QApplication::processEvents();
    bool corrio = false;
    for (const QString& s : gDB().gCnn.statementLog())
        corrio = corrio || s.contains(QStringLiteral("MV_STOCK"), Qt::CaseInsensitive);
    EXPECT_TRUE(corrio);

    // In the warehouse field, back in view: F5 and Alt+O open its lookup,
    // and a digit typed opens the search box over the field where it is.
    f.Option1[13]->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    f.txtfields[1]->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QRect campo = enVentana(f, f.txtfields[1]);
    ASSERT_TRUE(vista.contains(campo));
    for (const bool conAlt : {false, true}) {
        SCOPED_TRACE(conAlt ? "Alt+O" : "F5");
        int listas = 0;
        Lib_ClsCons3::setMostrarLista([&](Lib_FrmCons3& dlg) {
            ++listas;
            dlg.cmdCancelar_Click();
        });
        if (conAlt)
            QTest::keyClick(f.txtfields[1], Qt::Key_O, Qt::AltModifier);
        else
            QTest::keyClick(f.txtfields[1], Qt::Key_F5);
        // The button's accelerator clicks it a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return listas > 0; }, 2000));
        Lib_ClsCons3::setMostrarLista(nullptr);
        EXPECT_EQ(listas, 1);
        f.txtfields[1]->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    QTest::keyClick(f.txtfields[1], Qt::Key_1);
    QApplication::processEvents();
    ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
    const QRect caja = f.BusquedaCodigo1->geometry();
    EXPECT_TRUE(caja.intersects(campo)) << caja.top() << " " << campo.top();
    EXPECT_EQ(caja.left(), campo.left());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(f.BusquedaCodigo1->isVisible());
}

// Where the band scrolls (20 points on a 1024 x 768 screen, 11 and 12 at
// 128 dpi), the wheel does not leave typing going on in a field out of view,
// and the search box opens whole beside its field.
TEST_F(TamanosTest, TypingInAFieldTheWheelScrolledAway)
{
    if (!enPantalla(QSize(1024, 768)))
        return;
    buscaEnLaBandaDesplazada(20);
}

TEST_F(TamanosTest, TypingInAFieldTheWheelScrolledAwayAt128Dpi)
{
    if (!enPantalla(QSize(1024, 768), 128))
        return;
    for (const int puntos : {11, 12})
        buscaEnLaBandaDesplazada(puntos);
}

// A window the user made narrower than its row of buttons: the row wraps,
// every caption whole, none off the window.
TEST_F(TamanosTest, TheRowOfButtonsInANarrowWindow)
{
    if (!enPantalla(QSize(1024, 768)))
        return;
    for (const int puntos : {9, 12, 14, 20})
        filaEstrecha(puntos);
}

TEST_F(TamanosTest, TheRowOfButtonsInANarrowWindowAt128Dpi)
{
    if (!enPantalla(QSize(1024, 768), 128))
        return;
    for (const int puntos : {9, 12})
        filaEstrecha(puntos);
}

// The desktop's fonts at 300 dpi: a screen of 327 x 245 of the program's
// pixels, narrower than the row at the suite's default size: the card opens
// with the row wrapped inside the window.
TEST_F(TamanosTest, TheRowOfButtonsOnAScreenNarrowerThanIt)
{
    if (!enPantalla(QSize(1024, 768), 300))
        return;
    FrmTarsel f;
    ASSERT_NO_FATAL_FAILURE(abre(f, QStringLiteral("9")));
    filaEnLaVentana(f);
}

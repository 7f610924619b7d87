// Keys in the order typed for any form whose key handlers let pending events
// through: a plain window with two fields whose key preview does so on every
// key, as opening the search box or validating a field does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <optional>
#include <utility>

#include "codesearch/TeclasEnOrden.h"
#include "support/TeclaConHora.h"

namespace {

class Anfitrion : public QWidget {
public:
    Anfitrion()
    {
        auto* l = new QVBoxLayout(this);
        a = new QLineEdit(this);
        b = new QLineEdit(this);
        opcion = new QCheckBox(QStringLiteral("&Mantener"), this);
        boton = new QPushButton(QStringLiteral("Grabar"), this);
        boton->setAutoDefault(true);   // Enter on it clicks it
        lista = new QListWidget(this);
        l->addWidget(a);
        l->addWidget(b);
        l->addWidget(opcion);
        l->addWidget(boton);
        l->addWidget(lista);
        qApp->installEventFilter(this);
    }
    ~Anfitrion() override { qApp->removeEventFilter(this); }

    QLineEdit* a;
    QLineEdit* b;
    QCheckBox* opcion;
    QPushButton* boton;
    QListWidget* lista;
    TeclasEnOrden teclas{this};
    QStringList soltadas;   // "field:key" of the releases that counted
    QStringList ordenes;    // the command keys handled (F5, F9), in turn
    // What the handling of F9 does (its run), the first time.
    std::function<void()> corrida;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease && e->type() != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->window() != this || w != QApplication::focusWidget())
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (e->type() == QEvent::ShortcutOverride)
            return teclas.Atajo(k);
        return teclas.Entrega(w, k, [&] {
            // The handling of every key lets what is pending through.
            QApplication::processEvents();
            if (e->type() == QEvent::KeyPress) {
                if (k->key() == Qt::Key_F5 || k->key() == Qt::Key_F9) {
                    ordenes << (k->key() == Qt::Key_F5 ? QStringLiteral("F5") : QStringLiteral("F9"));
                    if (k->key() == Qt::Key_F9 && corrida)
                        std::exchange(corrida, nullptr)();
                    return true;
                }
                teclas.Pulsada(k->key() == Qt::Key_F5 ? nullptr : w, k->key());
                if (k->key() == Qt::Key_Return && w != boton) {
                    b->setFocus();
                    return true;
                }
                return false;
            }
            if (teclas.Soltada(w, k->key()))
                soltadas << QStringLiteral("%1:%2").arg(w == a ? "a" : "b").arg(k->text());
            return false;
        });
    }
};

void postea(QWindow* w, Qt::Key tecla, const QString& texto, bool repetida = false)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, texto, repetida));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier, texto, repetida));
}

void rafaga(QWindow* w, const QString& texto)
{
    for (QChar c : texto) {
        if (c == QLatin1Char('\r'))
            postea(w, Qt::Key_Return, QStringLiteral("\r"));
        else
            postea(w, Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
    }
}

void corre()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class TeclasEnOrdenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.emplace();
        h->show();
        QApplication::setActiveWindow(&*h);
        h->a->setFocus();
        corre();
        ASSERT_EQ(QApplication::focusWidget(), h->a);
    }
    std::optional<Anfitrion> h;
};

} // namespace

// Posted in one burst, the keys land in order, each in the field that holds
// the focus when its turn comes: the ones after Enter in the second field.
TEST_F(TeclasEnOrdenTest, ABurstLandsInOrder)
{
    rafaga(h->windowHandle(), QStringLiteral("123\r4567"));
    corre();
    EXPECT_EQ(h->a->text(), QStringLiteral("123"));
    EXPECT_EQ(h->b->text(), QStringLiteral("4567"));
    EXPECT_EQ(h->teclas.EnEspera(), 0);
    // Each release counted in the field its key was typed into; Enter's
    // release, which came to the second field, counted nowhere.
    EXPECT_EQ(h->soltadas, (QStringList{"a:1", "a:2", "a:3", "b:4", "b:5", "b:6", "b:7"}));
}

// Keys typed during a stretch of work wait till it ends, then land in order.
TEST_F(TeclasEnOrdenTest, KeysWaitForWorkInProgress)
{
    {
        TeclasEnOrden::Ocupado ocupado(h->teclas);
        rafaga(h->windowHandle(), QStringLiteral("89"));
        corre();
        EXPECT_EQ(h->a->text(), QString());
        EXPECT_EQ(h->teclas.EnEspera(), 4);
    }
    EXPECT_EQ(h->a->text(), QStringLiteral("89"));
    EXPECT_EQ(h->teclas.EnEspera(), 0);
}

// A key whose press was a command (not typing) counts for no release.
TEST_F(TeclasEnOrdenTest, ACommandsReleaseCountsNowhere)
{
    postea(h->windowHandle(), Qt::Key_F5, QString());
    rafaga(h->windowHandle(), QStringLiteral("1"));
    corre();
    EXPECT_EQ(h->soltadas, QStringList{"a:1"});
}

// A command key that comes while a command runs (here the run of F9, which
// lets events through): F9 itself, pressed again or held down (its repeats),
// is not run again; another command key (F5) runs once afterwards however
// often it was pressed; typing keeps its order. A command key held down acts
// once even when nothing runs: its repeats are no new command.
TEST_F(TeclasEnOrdenTest, ACommandKeyDuringACommandRunsAtMostOnceAfterIt)
{
    QWindow* v = h->windowHandle();
    h->corrida = [&] {
        for (int vez = 0; vez < 3; ++vez) {
            postea(v, Qt::Key_F9, QString());
            postea(v, Qt::Key_F9, QString(), true);
            postea(v, Qt::Key_F5, QString());
        }
        rafaga(v, QStringLiteral("12"));
        postea(v, Qt::Key_F5, QString());
        postea(v, Qt::Key_F5, QString(), true);
        rafaga(v, QStringLiteral("3"));
        corre();
        EXPECT_EQ(h->a->text(), QString());
        EXPECT_EQ(h->teclas.EnEspera(), 7);   // F5 once, 1, 2 and 3 with their releases
    };
    postea(v, Qt::Key_F9, QString());
    corre();
    EXPECT_EQ(h->ordenes, (QStringList{"F9", "F5"}));
    EXPECT_EQ(h->a->text(), QStringLiteral("123"));
    EXPECT_EQ(h->teclas.EnEspera(), 0);

    h->ordenes.clear();
    postea(v, Qt::Key_F9, QString());
    for (int vez = 0; vez < 5; ++vez)
        postea(v, Qt::Key_F9, QString(), true);
    corre();
    EXPECT_EQ(h->ordenes, QStringList{"F9"});
}

// An accelerator (Alt with a letter) pressed during work is no shortcut yet:
// it waits as a key (twice pressed, once kept) and is run as the window's
// shortcut when its turn comes, after what was typed before it (and, as
// the shortcut of a button does, it takes the focus there).
TEST_F(TeclasEnOrdenTest, AnAcceleratorDuringWorkRunsOnceAfterIt)
{
    {
        TeclasEnOrden::Ocupado ocupado(h->teclas);
        QTest::keyClick(h->a, Qt::Key_4);
        QTest::keyClick(h->a, Qt::Key_5);
        QTest::keyClick(h->a, Qt::Key_M, Qt::AltModifier);
        QTest::keyClick(h->a, Qt::Key_M, Qt::AltModifier);
        EXPECT_FALSE(h->opcion->isChecked());
        EXPECT_FALSE(h->opcion->isDown());
    }
    EXPECT_EQ(h->a->text(), QStringLiteral("45"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return h->opcion->isChecked(); }));
    EXPECT_FALSE(h->opcion->isDown());   // no second click on its way
    EXPECT_EQ(QApplication::focusWidget(), h->opcion);
    // With nothing waiting the shortcut is the window's at once.
    QTest::keyClick(h->opcion, Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h->opcion->isChecked(); }));

    // The window not active when the work ends (a box of the work has just
    // closed, the window manager gives the window its focus back a moment
    // later): the accelerator, and the keys after it, wait for that; the
    // keys before it are handed on at once.
    h->a->clear();
    h->a->setFocus();
    {
        TeclasEnOrden::Ocupado ocupado(h->teclas);
        QTest::keyClick(h->a, Qt::Key_6);
        QTest::keyClick(h->a, Qt::Key_M, Qt::AltModifier);
        QTest::keyClick(h->a, Qt::Key_7);
        QApplication::setActiveWindow(nullptr);
    }
    corre();
    EXPECT_EQ(h->a->text(), QStringLiteral("6"));
    EXPECT_FALSE(h->opcion->isChecked());
    EXPECT_GT(h->teclas.EnEspera(), 0);
    QApplication::setActiveWindow(&*h);
    EXPECT_TRUE(QTest::qWaitFor([&] { return h->opcion->isChecked(); }));
    EXPECT_EQ(h->teclas.EnEspera(), 0);

    // Dropped while they wait (the window is going): the activation hands
    // nothing on.
    h->a->setFocus();
    {
        TeclasEnOrden::Ocupado ocupado(h->teclas);
        QTest::keyClick(h->a, Qt::Key_M, Qt::AltModifier);
        QTest::keyClick(h->a, Qt::Key_8);
        QApplication::setActiveWindow(nullptr);
    }
    corre();
    EXPECT_GT(h->teclas.EnEspera(), 0);
    h->teclas.Descarta();
    QApplication::setActiveWindow(&*h);
    corre();
    EXPECT_EQ(h->a->text(), QStringLiteral("6"));
    EXPECT_TRUE(h->opcion->isChecked());
    EXPECT_EQ(h->teclas.EnEspera(), 0);
}

namespace {

// A click as the window system hands it over: to the window, at the place of
// `w` (near its left end, on a check box's box), before Qt gives the focus to
// what is under it.
void clic(QWidget* w)
{
    QWindow* v = w->window()->windowHandle();
    QTest::mouseClick(v, Qt::LeftButton, {}, w->mapTo(w->window(), QPoint(6, w->height() / 2)));
}

} // namespace

// A click that comes while keys wait takes its turn behind them: the keys
// typed before a click on the second field land in the first one, the keys
// after it in the second; a check box clicked after keys is checked after
// them. With no key waiting a click acts at once, even during work.
TEST_F(TeclasEnOrdenTest, AClickWaitsBehindTheKeysTypedBeforeIt)
{
    QWindow* v = h->windowHandle();
    QString alMarcar;   // the first field's text when the box was checked
    QObject::connect(h->opcion, &QCheckBox::toggled, &*h, [&] { alMarcar = h->a->text(); });
    {
        TeclasEnOrden::Ocupado ocupado(h->teclas);
        rafaga(v, QStringLiteral("12"));
        corre();
        clic(h->b);
        rafaga(v, QStringLiteral("34"));
        corre();
        clic(h->opcion);
        corre();
        EXPECT_EQ(QApplication::focusWidget(), h->a);   // the click waits too
        EXPECT_FALSE(h->opcion->isChecked());
        EXPECT_EQ(h->teclas.EnEspera(), 12);   // 4 keys, 2 clicks, each its press and release
    }
    corre();
    EXPECT_EQ(h->a->text(), QStringLiteral("12"));
    EXPECT_EQ(h->b->text(), QStringLiteral("34"));
    EXPECT_TRUE(h->opcion->isChecked());
    EXPECT_EQ(alMarcar, QStringLiteral("12"));
    EXPECT_EQ(QApplication::focusWidget(), h->opcion);
    EXPECT_EQ(h->teclas.EnEspera(), 0);
    EXPECT_EQ(h->soltadas, (QStringList{"a:1", "a:2", "b:3", "b:4"}));

    // Nothing waiting: the click is the window system's at once.
    {
        TeclasEnOrden::Ocupado ocupado(h->teclas);
        clic(h->a);
        EXPECT_EQ(QApplication::focusWidget(), h->a);
        clic(h->opcion);
        EXPECT_FALSE(h->opcion->isChecked());
        EXPECT_EQ(h->teclas.EnEspera(), 0);
    }
}

// A waiting click whose widget is gone, disabled or hidden by its turn, or
// has another one over its place, is dropped with its release; the keys
// after it go where the focus is.
TEST_F(TeclasEnOrdenTest, AWaitingClickOnAWidgetNoLongerThereIsDropped)
{
    struct Caso {
        const char* nombre;
        std::function<void(Anfitrion&)> entretanto;
    };
    const Caso casos[] = {
        {"disabled", [](Anfitrion& a) { a.b->setEnabled(false); }},
        {"hidden", [](Anfitrion& a) { a.b->hide(); }},
        {"gone", [](Anfitrion& a) { delete std::exchange(a.b, nullptr); }},
        {"covered", [](Anfitrion& a) {
             auto* encima = new QLineEdit(&a);
             encima->setGeometry(a.b->geometry());
             encima->show();
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        QWindow* v = h->windowHandle();
        {
            TeclasEnOrden::Ocupado ocupado(h->teclas);
            rafaga(v, QStringLiteral("5"));
            corre();
            clic(h->b);
            rafaga(v, QStringLiteral("6"));
            corre();
            c.entretanto(*h);
        }
        corre();
        EXPECT_EQ(h->a->text(), QStringLiteral("56"));
        EXPECT_EQ(QApplication::focusWidget(), h->a);
        EXPECT_EQ(h->teclas.EnEspera(), 0);
        if (h->b)
            EXPECT_EQ(h->b->text(), QString());
    }
}

// A double-click that waits comes as the window system hands it to widgets:
// one press, its release, then the double-click (which stands for the second
// press) and its release: the word under it is selected, once.
TEST_F(TeclasEnOrdenTest, AWaitingDoubleClickSelectsTheWordAfterTheKeys)
{
    h->b->setText(QStringLiteral("uno dos"));
    int pulsaciones = 0;   // presses and double-clicks the field received
    struct Cuenta : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
                ++*n;
            return false;
        }
    } cuenta;
    cuenta.n = &pulsaciones;
    h->b->installEventFilter(&cuenta);
    {
        TeclasEnOrden::Ocupado ocupado(h->teclas);
        rafaga(h->windowHandle(), QStringLiteral("5"));
        corre();
        QTest::mouseDClick(h->windowHandle(), Qt::LeftButton, {}, h->b->mapTo(&*h, QPoint(6, h->b->height() / 2)));
        corre();
        EXPECT_EQ(pulsaciones, 0);
    }
    corre();
    h->b->removeEventFilter(&cuenta);
    EXPECT_EQ(h->a->text(), QStringLiteral("5"));
    EXPECT_EQ(QApplication::focusWidget(), h->b);
    EXPECT_EQ(h->b->selectedText(), QStringLiteral("uno"));
    EXPECT_EQ(pulsaciones, 2);
    EXPECT_EQ(h->teclas.EnEspera(), 0);
}

namespace {

using testsupport::PulsaConHora;

// A handling that lets no events through for a while (a list shown whole,
// a save): what the user does meanwhile is handed over after its end.
constexpr int kMsCorrida = 150;
void corridaSinEventos()
{
    QThread::msleep(kMsCorrida);
}

} // namespace

// F9 pressed again while its run lets no events through reaches the window
// only after the run: told by its time (the window system's), it is dropped
// as it is when it comes during the run, so the run is done at most once
// more (here not at all), for presses 5, 20 and 50 ms apart. Another command
// key pressed then (F5, twice) runs once after it; typing keeps every key in
// order; a held F9's repeats count for nothing. A press made after the run
// ended is a new command.
TEST_F(TeclasEnOrdenTest, ACommandKeyPressedDuringItsRunAndHandedOverAfterItIsNotRunAgain)
{
    const struct {
        const char* caso;
        std::vector<std::pair<Qt::Key, int>> despues;   // a key and its time after F9's
        std::vector<int> repetidas;                      // F9's repeats (held down)
        QStringList ordenes;
        QString texto;
    } casos[] = {
        {"F9 twice, 5 ms apart", {{Qt::Key_F9, 5}}, {}, {"F9"}, {}},
        {"F9 three times, 5 ms apart", {{Qt::Key_F9, 5}, {Qt::Key_F9, 10}}, {}, {"F9"}, {}},
        {"F9 twice, 20 ms apart", {{Qt::Key_F9, 20}}, {}, {"F9"}, {}},
        {"F9 three times, 20 ms apart", {{Qt::Key_F9, 20}, {Qt::Key_F9, 40}}, {}, {"F9"}, {}},
        {"F9 twice, 50 ms apart", {{Qt::Key_F9, 50}}, {}, {"F9"}, {}},
        {"F9 three times, 50 ms apart", {{Qt::Key_F9, 50}, {Qt::Key_F9, 100}}, {}, {"F9"}, {}},
        {"F9 held for a second", {}, {500, 530, 560, 1000}, {"F9"}, {}},
        {"F5 twice", {{Qt::Key_F5, 20}, {Qt::Key_F5, 60}}, {}, {"F9", "F5"}, {}},
        {"a code typed, F9 among it",
         {{Qt::Key_7, 10}, {Qt::Key_7, 20}, {Qt::Key_F9, 25}, {Qt::Key_9, 30}, {Qt::Key_0, 40}},
         {},
         {"F9"},
         QStringLiteral("7790")},
        {"F9 again after the run", {{Qt::Key_F9, 2000}}, {}, {"F9", "F9"}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        SetUp();
        QWindow* v = h->windowHandle();
        const quint64 base = 7'000'000;
        h->corrida = corridaSinEventos;
        PulsaConHora(v, Qt::Key_F9, QString(), base);
        corre();
        ASSERT_EQ(h->ordenes, QStringList{"F9"});
        for (const auto& [tecla, ms] : c.despues) {
            const QString texto = tecla >= Qt::Key_0 && tecla <= Qt::Key_9 ? QString(QChar('0' + (tecla - Qt::Key_0))) : QString();
            PulsaConHora(v, tecla, texto, base + ms);
        }
        for (const int ms : c.repetidas)
            PulsaConHora(v, Qt::Key_F9, QString(), base + ms, true, false);
        corre();
        EXPECT_EQ(h->ordenes, c.ordenes);
        EXPECT_EQ(h->a->text(), c.texto);
        EXPECT_EQ(h->teclas.EnEspera(), 0);
    }
}

// Enter on a button clicks it: a command. Pressed again while the button's
// command lets no events through, it clicks no more; Enter in a field is
// typing, every one kept (it moves the focus on, here).
TEST_F(TeclasEnOrdenTest, EnterOnAButtonIsACommand)
{
    QWindow* v = h->windowHandle();
    int clics = 0;
    QObject::connect(h->boton, &QPushButton::clicked, &*h, [&] {
        ++clics;
        corridaSinEventos();
    });
    h->boton->setFocus();
    corre();
    ASSERT_EQ(QApplication::focusWidget(), h->boton);
    const quint64 base = 9'000'000;
    PulsaConHora(v, Qt::Key_Return, QStringLiteral("\r"), base);
    corre();
    ASSERT_EQ(clics, 1);
    PulsaConHora(v, Qt::Key_Return, QStringLiteral("\r"), base + 20);
    PulsaConHora(v, Qt::Key_Return, QStringLiteral("\r"), base + 40);
    corre();
    EXPECT_EQ(clics, 1);
    PulsaConHora(v, Qt::Key_Return, QStringLiteral("\r"), base + 3000);
    corre();
    EXPECT_EQ(clics, 2);

    // In the first field: Enter goes on to the second, and what follows lands there.
    h->a->setFocus();
    corre();
    PulsaConHora(v, Qt::Key_Return, QStringLiteral("\r"), base + 4000);
    PulsaConHora(v, Qt::Key_1, QStringLiteral("1"), base + 4010);
    corre();
    EXPECT_EQ(h->b->text(), QStringLiteral("1"));
}

namespace {

// The list's rows, by their texts.
void llena(QListWidget* l, const QString& prefijo, int filas)
{
    l->clear();
    for (int i = 1; i <= filas; ++i)
        l->addItem(prefijo + QString::number(i));
}

} // namespace

// A double-click on a row of a list, waiting behind a key: handed on when
// the row under it is the one clicked, as it was (the key first), dropped
// when what is under its place changed meanwhile (the list refilled,
// emptied, sorted, scrolled, the row rewritten), so it never opens another
// row; the keys after it land all the same.
TEST_F(TeclasEnOrdenTest, AWaitingClickOnAListActsOnlyOnTheRowClicked)
{
    struct Caso {
        const char* nombre;
        std::function<void(QListWidget*)> entretanto;
        QString abierta;   // the row the double-click opened
    };
    const Caso casos[] = {
        {"nothing changed", [](QListWidget*) {}, QStringLiteral("Articulo 3")},
        {"rows added after it", [](QListWidget* l) { l->addItem(QStringLiteral("Nuevo")); }, QStringLiteral("Articulo 3")},
        {"its row rewritten", [](QListWidget* l) { l->item(2)->setText(QStringLiteral("Otro 3")); }, QString()},
        {"refilled", [](QListWidget* l) { llena(l, QStringLiteral("Otro "), 40); }, QString()},
        {"emptied", [](QListWidget* l) { l->clear(); }, QString()},
        {"sorted", [](QListWidget* l) { l->sortItems(Qt::DescendingOrder); }, QString()},
        {"scrolled", [](QListWidget* l) { l->verticalScrollBar()->setValue(l->verticalScrollBar()->value() + 1); },
         QString()},
        {"a row put before it", [](QListWidget* l) { l->insertItem(0, QStringLiteral("Nuevo")); }, QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        llena(h->lista, QStringLiteral("Articulo "), 40);
        h->lista->setFixedHeight(120);
        corre();
        QString abierta;
        QObject::connect(h->lista, &QListWidget::itemDoubleClicked, &*h, [&](QListWidgetItem* i) { abierta = i->text(); });
        const QPoint lugar = h->lista->viewport()->mapTo(&*h, h->lista->visualItemRect(h->lista->item(2)).center());
        {
            TeclasEnOrden::Ocupado ocupado(h->teclas);
            rafaga(h->windowHandle(), QStringLiteral("5"));
            corre();
            QTest::mouseDClick(h->windowHandle(), Qt::LeftButton, {}, lugar);
            rafaga(h->windowHandle(), QStringLiteral("6"));
            corre();
            c.entretanto(h->lista);
        }
        corre();
        EXPECT_EQ(abierta, c.abierta);
        EXPECT_EQ(h->teclas.EnEspera(), 0);
        // The keys before the click in the first field; the ones after it
        // where the click left the focus (the list's, when it went through).
        EXPECT_EQ(h->a->text(), c.abierta.isEmpty() ? QStringLiteral("56") : QStringLiteral("5"));
    }
}

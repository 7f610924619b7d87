// Keys in the order typed for any form whose key handlers let pending events
// through: a plain window with two fields whose key preview does so on every
// key, as opening the search box or validating a field does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <optional>

#include "codesearch/TeclasEnOrden.h"

namespace {

class Anfitrion : public QWidget {
public:
    Anfitrion()
    {
        auto* l = new QVBoxLayout(this);
        a = new QLineEdit(this);
        b = new QLineEdit(this);
        l->addWidget(a);
        l->addWidget(b);
        qApp->installEventFilter(this);
    }
    ~Anfitrion() override { qApp->removeEventFilter(this); }

    QLineEdit* a;
    QLineEdit* b;
    TeclasEnOrden teclas{this};
    QStringList soltadas;   // "field:key" of the releases that counted

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->window() != this || w != QApplication::focusWidget())
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        return teclas.Entrega(w, k, [&] {
            // The handling of every key lets what is pending through.
            QApplication::processEvents();
            if (e->type() == QEvent::KeyPress) {
                teclas.Pulsada(k->key() == Qt::Key_F5 ? nullptr : w, k->key());
                if (k->key() == Qt::Key_Return) {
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

void postea(QWindow* w, Qt::Key tecla, const QString& texto)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, texto));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier, texto));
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

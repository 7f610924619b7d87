// A barcode reader types a stored article's barcode into the article
// dialog's barcode box in each order the window system can hand its keys
// over with respect to what the dialog does at the time: its activation
// (whose reads of the option boxes used to let events through), its first
// showing, a deactivation in the middle of the code, a key's press and
// release on either side of the activation, a release whose press went to
// the window that had the focus before, the reader's repeated key taken
// for an auto-repeat, and a click on "[F7]" that comes after the code.
//
// The keys go the way the window system's go: to the dialog's window (a
// ShortcutOverride first, then the key press or release), which hands them
// to its focus widget. Every step is a queued call, taken in order by the
// event loop or by a loop a handler runs inside it (the activation's reads),
// as the window system's events are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>

#include "ArticulosFixture.h"
#include "platform/prompt/Prompt.h"
#include "support/TeclaConHora.h"
#include "support/db/Bloqueo.h"

namespace {

const QString kBarra = QStringLiteral("7790001");

// What the window system hands the program, step by step.
class Guion {
public:
    explicit Guion(FrmArtAlta& d) : d_(d) {}

    void paso(std::function<void()> f) { QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection); }
    void pulsa(QChar c, bool repetida = false) { tecla(QEvent::KeyPress, c, repetida); }
    void suelta(QChar c, bool repetida = false) { tecla(QEvent::KeyRelease, c, repetida); }
    void escribe(const QString& s)
    {
        for (const QChar c : s) {
            pulsa(c);
            suelta(c);
        }
    }
    void activa()
    {
        paso([this] { QApplication::setActiveWindow(&d_); });
    }
    void desactiva()
    {
        paso([] { QApplication::setActiveWindow(nullptr); });
    }
    void muestra()
    {
        paso([this] { d_.show(); });
    }
    void cierra()
    {
        paso([this] { d_.close(); });
    }
    void pulsaF7()
    {
        paso([this] { QTest::mouseClick(d_.CmdMaestro, Qt::LeftButton); });
    }
    void enter()
    {
        paso([this] { QTest::keyClick(d_.windowHandle(), Qt::Key_Return); });
    }
    // A key other than a digit, pressed and released.
    void otraTecla(Qt::Key k, const QString& texto, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease})
            paso([this, tipo, k, texto, m] { qt_handleKeyEvent(d_.windowHandle(), tipo, k, m, texto, false); });
    }
    void clic(QWidget* w)
    {
        paso([w] { QTest::mouseClick(w, Qt::LeftButton); });
    }
    // Runs the steps to their end (and what they left queued).
    void corre()
    {
        bool fin = false;
        paso([&fin] { fin = true; });
        QDeadlineTimer guarda(60000);   // only against a hang: the steps take milliseconds
        while (!fin && !guarda.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
        ASSERT_TRUE(fin);
    }

private:
    void tecla(QEvent::Type tipo, QChar c, bool repetida)
    {
        paso([this, tipo, c, repetida] {
            qt_handleKeyEvent(d_.windowHandle(), tipo, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c), repetida);
        });
    }

    FrmArtAlta& d_;
};

struct Caso {
    const char* nombre;
    bool abre;   // a dialog just loaded, not shown yet; else shown, its window not active
    std::function<void(Guion&)> pasos;
    bool conF7;   // the steps end with a click on "[F7]": the code is looked up there
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

const Caso kCasos[] = {
    {"typed as the activation reads its options", false, [](Guion& g) { g.activa(); g.escribe(kBarra); }, false},
    {"typed across the activation", false,
     [](Guion& g) {
         g.escribe(kBarra.left(2));
         g.activa();
         g.escribe(kBarra.mid(2));
     },
     false},
    {"a key pressed before the activation and released after it", false,
     [](Guion& g) {
         g.pulsa(QLatin1Char('7'));
         g.activa();
         g.suelta(QLatin1Char('7'));
         g.escribe(kBarra.mid(1));
     },
     false},
    {"a key's release with no press, as the activation comes (its press went to the window that had the focus)",
     false,
     [](Guion& g) {
         g.suelta(QLatin1Char('5'));
         g.activa();
         g.escribe(kBarra);
     },
     false},
    {"the repeated key taken for an auto-repeat", false,
     [](Guion& g) {
         g.activa();
         g.pulsa(QLatin1Char('7'));
         g.suelta(QLatin1Char('7'), true);
         g.pulsa(QLatin1Char('7'), true);
         g.suelta(QLatin1Char('7'));
         g.escribe(kBarra.mid(2));
     },
     false},
    {"the window deactivated and activated again in the middle of the code", false,
     [](Guion& g) {
         g.activa();
         g.escribe(kBarra.left(3));
         g.desactiva();
         g.escribe(kBarra.mid(3, 2));
         g.activa();
         g.escribe(kBarra.mid(5));
     },
     false},
    {"typed as the dialog is shown and first activated", true,
     [](Guion& g) {
         g.muestra();
         g.escribe(kBarra.left(2));
         g.activa();
         g.escribe(kBarra.mid(2));
     },
     false},
    {"[F7] clicked after the code, all inside the activation", false,
     [](Guion& g) {
         g.activa();
         g.escribe(kBarra);
         g.pulsaF7();
     },
     true},
    {"[F7] clicked after the code, its first key before the activation", false,
     [](Guion& g) {
         g.escribe(kBarra.left(1));
         g.activa();
         g.escribe(kBarra.mid(1));
         g.pulsaF7();
     },
     true},
};

} // namespace

class TeclasDelCodigo : public ArticulosTest, public ::testing::WithParamInterface<Caso> {};

// Every key lands in the barcode box, in order; nothing is looked up and the
// focus stays in the box until the user leaves it (Enter here), and then the
// stored article loads and the focus goes to its price. A click on "[F7]"
// that comes after the code looks the whole code up, after the activation.
TEST_P(TeclasDelCodigo, ElCodigoLlegaEnteroASuCajaYNadaSeValidaAntesDeDejarla)
{
    const Caso& caso = GetParam();
    std::unique_ptr<FrmArtAlta> propio;
    FrmArtAlta* d = nullptr;
    if (caso.abre) {
        propio = std::make_unique<FrmArtAlta>();
        d = propio.get();
        d->Form_Load();
    } else {
        d = &frm();
        f("Codigo")->setFocus();
        QApplication::processEvents();
        QApplication::setActiveWindow(nullptr);
        QApplication::processEvents();
        ASSERT_FALSE(d->isActiveWindow());
    }
    QLineEdit* codigo = d->campo(QStringLiteral("Codigo"));
    QLineEdit* precio = d->campo(QStringLiteral("Precio"));
    limpiaLog();
    const auto busquedas = [&] {
        QStringList b;
        for (const QString& s : log())
            if (s.contains(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive))
                b << s;
        return b;
    };

    Guion g(*d);
    caso.pasos(g);
    g.corre();
    EXPECT_EQ(codigo->text(), kBarra);
    if (!caso.conF7) {
        EXPECT_EQ(busquedas(), QStringList());
        EXPECT_EQ(d->focusWidget(), codigo);
        EXPECT_EQ(precio->text(), QString());
        g.enter();
        g.corre();
        EXPECT_EQ(codigo->text(), kBarra);
    }
    EXPECT_EQ(d->campo(QStringLiteral("Descripcion"))->text(), QStringLiteral("YERBA MATE 1KG"));
    EXPECT_EQ(d->focusWidget(), precio);
    EXPECT_EQ(precio->text(), QStringLiteral("140"));
    // Looked up once the activation had read every option box.
    EXPECT_TRUE(buscaTrasLeerOpciones()) << log().join(QLatin1Char('\n')).toStdString();
    if (propio)
        propio->Form_Unload();
}

INSTANTIATE_TEST_SUITE_P(Orden, TeclasDelCodigo, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return "caso" + std::to_string(i.index); });

// The close box clicked as the window comes back is handled once the
// activation has read its option boxes: the form's state is saved after
// them (handled in the middle, the activation went on reading and storing
// the boxes of a dialog already unloaded).
TEST_F(ArticulosTest, ElCierreAlActivarseLlegaTrasLasLecturasDeLaActivacion)
{
    FrmArtAlta& d = frm();
    QApplication::setActiveWindow(nullptr);
    QApplication::processEvents();
    limpiaLog();
    Guion g(d);
    g.activa();
    g.cierra();
    g.corre();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.pAceptar);
    const QStringList l = log();
    int ultimaLectura = -1, guardado = -1;
    for (int i = 0; i < l.size(); ++i) {
        if (l.at(i).startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
            && l.at(i).contains(QLatin1String("TA_CONFIG_FORM"), Qt::CaseInsensitive))
            ultimaLectura = i;
        if (l.at(i).startsWith(QLatin1String("DELETE TA_CONFIG_FORM"), Qt::CaseInsensitive))
            guardado = i;
    }
    ASSERT_GE(ultimaLectura, 0) << l.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(guardado, ultimaLectura) << l.join(QLatin1Char('\n')).toStdString();
}

namespace {

// Answers each message box as a user does, and right after the first one
// does `luego` (keys typed at once, seeing the form back).
class CajaYLuego : public prompt::Handler {
public:
    explicit CajaYLuego(std::function<void()> luego) : luego_(std::move(luego)), anterior_(prompt::installedHandler())
    {
        prompt::setHandler(this);
    }
    ~CajaYLuego() override { prompt::setHandler(anterior_); }
    int msgBox(const QString& text, int, const QString&) override
    {
        textos << text;
        if (luego_)
            std::exchange(luego_, {})();
        return prompt::vbOK;
    }
    QString inputBox(const QString& text, const QString&, const QString&, bool* ok) override
    {
        textos << text;
        if (ok)
            *ok = false;
        return QString();
    }
    [[noreturn]] void endProgram(int code) override { throw prompt::ProgramEnded(code); }
    QStringList textos;

private:
    std::function<void()> luego_;
    prompt::Handler* anterior_;
};

} // namespace

// A box left with a value its validation refuses says why and gives the box
// the focus back, its text selected. What the user types as the form comes
// back from that message goes into that box, in order, whichever way the box
// was left and however the keys come with respect to the focus coming back;
// the box the user was going to keeps its value, and nothing else is said.
TEST_F(ArticulosTest, LoTipeadoAlVolverDelAvisoVaALaCajaRechazada)
{
    FrmArtAlta& d = frm();
    struct Salida {
        const char* nombre;
        std::function<void(Guion&)> deja;
        const char* hacia;
    };
    const Salida salidas[] = {
        {"Tab", [](Guion& g) { g.otraTecla(Qt::Key_Tab, QStringLiteral("\t")); }, "Costo"},
        {"Shift+Tab", [](Guion& g) { g.otraTecla(Qt::Key_Backtab, QString(), Qt::ShiftModifier); }, "Descripcion"},
        {"a click on the cost", [this](Guion& g) { g.clic(f(QStringLiteral("Costo"))); }, "Costo"},
    };
    for (const Salida& s : salidas) {
        SCOPED_TRACE(s.nombre);
        entrada(true);
        tipea(QStringLiteral("TasaIVA"), QStringLiteral("150"));
        QLineEdit* tasa = f(QStringLiteral("TasaIVA"));
        QLineEdit* otra = f(QString::fromLatin1(s.hacia));
        const QString suyo = otra->text();
        Guion g(d);
        CajaYLuego cajas([&g] { g.escribe(QStringLiteral("27")); });
        s.deja(g);
        g.corre();
        EXPECT_EQ(cajas.textos,
                  QStringList{QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100")});
        EXPECT_EQ(tasa->text(), QStringLiteral("27"));
        EXPECT_EQ(otra->text(), suyo);
        EXPECT_EQ(d.focusWidget(), tasa);
    }
}

using testsupport::PulsaConHora;

// The dialog kept open after a save (opened from a lookup), cleared for the
// next article: F2 pressed again during the save, handed to the dialog only
// once the save is over (a save lets no events through while it writes),
// does nothing more (it would tell the empty dialog's missing description),
// 5 or 50 ms after the first; a barcode typed during the save lands whole,
// in order, in the barcode box the save left the focus in, and is not looked
// up. F2 pressed once the save is over is a new command. The save is kept
// going for a while by another program's lock on the shop, let go meanwhile.
TEST_F(ArticulosTest, F2PressedAgainDuringASaveDoesNothingMore)
{
    const struct {
        const char* caso;
        std::vector<std::pair<int, QChar>> despues;   // ms after the first F2: F2 (a null char) or a digit
        bool otraOrden;   // a second F2 ran: the empty dialog's description asked for
        QString codigo;   // the barcode box afterwards
    } casos[] = {
        {"F2 again 5 ms after", {{5, QChar()}}, false, QString()},
        {"F2 again 50 ms after", {{50, QChar()}}, false, QString()},
        {"a barcode typed during the save, F2 among it",
         {{10, '7'}, {20, '7'}, {30, QChar()}, {40, '9'}, {50, '0'}, {60, '0'}, {70, '0'}, {80, '1'}},
         false,
         QStringLiteral("7790001")},
        {"F2 again once the save is over", {{60000, QChar()}}, true, QString()},
    };
    FrmArtAlta& d = frm();
    d.DesdeConsulta = true;
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString barra = QStringLiteral("779070%1").arg(++n);
        d.show();
        QApplication::setActiveWindow(&d);
        enter("Codigo", barra);
        f("Descripcion")->setText(QStringLiteral("ARROZ %1").arg(n));
        f("Precio")->setText(QStringLiteral("75"));
        f("Descripcion")->setFocus();
        QApplication::processEvents();
        const int antes = filas("SELECT COUNT(*) FROM V_MA_ARTICULOS").value(0).toInt();
        limpiaLog();
        const quint64 base = 3'000'000 + 100'000 * quint64(n);
        prompt::ScriptedPrompt sp;   // nothing else may be asked or shown
        if (c.otraOrden)
            sp.expectMsgBox(QStringLiteral("Falta la descripcion del articulo: completela para grabarlo."), prompt::vbOK,
                            prompt::vbCritical, QStringLiteral("Aviso al operador..."));
        {
            testsupport::BloqueoAjeno otro(dir_.file(QStringLiteral("ARTICULOS.db")), testsupport::BloqueoAjeno::Exclusivo);
            QTimer::singleShot(200, [&] { otro.libera(); });
            QElapsedTimer grabacion;
            grabacion.start();
            PulsaConHora(d.windowHandle(), Qt::Key_F2, QString(), base);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !otro.activo() && !sentencias(QStringLiteral("INSERT")).isEmpty(); }, 10000));
            QApplication::processEvents();
            ASSERT_GE(grabacion.elapsed(), 200);
        }
        ASSERT_EQ(filas("SELECT COUNT(*) FROM V_MA_ARTICULOS"), QStringList{QString::number(antes + 1)});
        for (const auto& [ms, digito] : c.despues) {
            if (digito.isNull())
                PulsaConHora(d.windowHandle(), Qt::Key_F2, QString(), base + ms);
            else
                PulsaConHora(d.windowHandle(), Qt::Key(Qt::Key_0 + digito.digitValue()), QString(digito), base + ms);
        }
        QTest::qWait(50);
        QApplication::processEvents();
        EXPECT_TRUE(sp.verify());
        EXPECT_EQ(filas("SELECT COUNT(*) FROM V_MA_ARTICULOS"), QStringList{QString::number(antes + 1)});
        EXPECT_EQ(filas("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CodigoBarra = '" + cod(barra) + "'"), QStringList{"1"});
        EXPECT_EQ(f("Codigo")->text(), c.codigo);
        if (!c.otraOrden)
            EXPECT_EQ(d.focusWidget(), f("Codigo"));
        // Nothing was looked up after the save (the code typed waits for Enter).
        EXPECT_EQ(log().filter(QStringLiteral("7790001")), QStringList());
    }
}

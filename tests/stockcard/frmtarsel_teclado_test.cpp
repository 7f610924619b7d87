// The stock card under the keyboard, as a user types: the code-search box
// opened over a field and closed with Esc or Enter, the date typed digit by
// digit, the run with F9 after Enter, and the list's selection through a sort.
#include "VentanaFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

#include "codesearch/BusquedaCodigo.h"
#include "grid/FlexGrid.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "stockcard/FrmTarsel.h"
#include "support/TeclaConHora.h"
#include "ui/Estilo.h"

namespace {

void atencion(prompt::ScriptedPrompt& sp, const char* texto)
{
    sp.expectMsgBox(QString::fromUtf8(texto), prompt::vbOK, prompt::vbCritical, QStringLiteral("Atención"));
}

class TecladoTest : public VentanaTest {
protected:
    void SetUp() override
    {
        VentanaTest::SetUp();
        cargaMovimientos();
        abre();
        nuevaFicha();
    }
    // Article 7 and, in "Fecha desde", part of a date that Enter refuses
    // ("02/07/"); the field keeps the focus.
    void fechaRechazada()
    {
        conArticulo("7");
        enfoca(2);
        teclea("0207");
        {
            prompt::ScriptedPrompt sp;
            atencion(sp, "La fecha ingresada es incorrecta");
            tecla(Qt::Key_Return);
            EXPECT_TRUE(sp.verify());
        }
        ASSERT_EQ(f_->txtfields[2]->text().trimmed(), "02/07/");
        ASSERT_EQ(QApplication::focusWidget(), f_->txtfields[2]);
    }
    // The search box switched off by its setting, for the forms made from now on.
    void apagaCaja()
    {
        ejecutaKelo({"INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('DeshabilitaBusquedaCodigo', "
                     "'DATOS', 'SI')"});
    }
};

} // namespace

// Esc in the box opened over a field gives up: the field gets back the text
// it had before the typing began (also when Backspace emptied it), nothing is
// validated and the focus returns to the field.
TEST_F(TecladoTest, EscInTheBoxPutsBackTheFieldsText)
{
    FrmTarsel& f = *f_;
    f.txtfields[0]->setText("7");
    enfoca(0);
    f.txtfields[0]->end(false);
    teclea("8");
    ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
    EXPECT_EQ(f.BusquedaCodigo1->txtBusqueda()->text(), "78");
    teclea("9");
    tecla(Qt::Key_Escape);
    EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
    EXPECT_EQ(f.txtfields[0]->text(), "7");   // what it held before the typing began
    EXPECT_EQ(QApplication::focusWidget(), f.txtfields[0]);

    // Backspace to empty: the box shows nothing; Esc puts the code back and
    // says nothing; Enter on the empty box asks for an article.
    f.txtfields[0]->setText("7");
    enfoca(0);
    f.txtfields[0]->end(false);
    tecla(Qt::Key_Backspace);
    ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
    EXPECT_EQ(f.BusquedaCodigo1->txtBusqueda()->text(), "");
    tecla(Qt::Key_Escape);
    EXPECT_EQ(f.txtfields[0]->text(), "7");
    enfoca(0);
    f.txtfields[0]->setText("7");
    f.txtfields[0]->end(false);
    tecla(Qt::Key_Backspace);
    {
        prompt::ScriptedPrompt sp;
        atencion(sp, "Debe ingresar un artículo");
        tecla(Qt::Key_Return);
    }
    EXPECT_EQ(f.txtfields[0]->text(), "");
    EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
}

// F9 in a field runs the query and opens no box: type a code, Enter, F9.
TEST_F(TecladoTest, TypeEnterThenF9RunsWithoutABox)
{
    FrmTarsel& f = *f_;
    f.txtfields[2]->setText("");
    enfoca(0);
    teclea("7");
    // The box opened on the digit and holds it; Enter chooses it.
    ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
    EXPECT_EQ(f.BusquedaCodigo1->txtBusqueda()->text(), "7");
    tecla(Qt::Key_Return);
    EXPECT_EQ(f.txtfields[0]->text(), "7");
    EXPECT_EQ(f.lblArt->text(), "YERBA 1KG");
    EXPECT_EQ(QApplication::focusWidget(), f.txtfields[1]);
    tecla(Qt::Key_F9);
    EXPECT_EQ(f.Motor().Lista1().CantidadFilas(), 6);
    EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), f.txtfields[1]);
    // Esc then ends the program (from its event loop): no box is open.
    prompt::ScriptedPrompt sp;
    sp.expectEndFromLoop(0);
    tecla(Qt::Key_Escape);
}

// Digits typed into the date field land in order behind the mask, whether
// the calendar box has opened or not; Enter accepts the date.
TEST_F(TecladoTest, DatesAreTypedDigitByDigit)
{
    FrmTarsel& f = *f_;
    const char* casos[][2] = {{"01062026", "01/06/2026"}, {"30122025", "30/12/2025"}, {"15032024", "15/03/2024"}};
    for (const auto& c : casos) {
        f.BusquedaCodigo1->setVisible(false);
        enfoca(2);
        teclea(QString::fromLatin1(c[0]));
        QLineEdit* donde = f.BusquedaCodigo1->isVisible() ? f.BusquedaCodigo1->txtBusqueda() : f.txtfields[2];
        EXPECT_EQ(donde->text(), QString::fromLatin1(c[1])) << c[0];
        tecla(Qt::Key_Return);
        EXPECT_EQ(f.txtfields[2]->text(), QString::fromLatin1(c[1])) << c[0];
        EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
    }
}

// Sorting a list by a header keeps the selected movement selected.
TEST_F(TecladoTest, SortingKeepsTheSelectedMovement)
{
    FrmTarsel& f = *f_;
    f.txtfields[0]->setText("7");
    f.txtfields[2]->setText("");
    f.ValidarCampo(f.txtfields[0]);
    f.CmdBuscar_Click();
    QAbstractItemModel* m = f.ListView1->model();
    ASSERT_GE(m->rowCount(), 3);
    f.ListView1->setCurrentIndex(m->index(1, 0));
    const QString clave = m->index(1, 0).data(Qt::UserRole + 2).toString();
    const QString numero = m->index(1, 2).data().toString();
    QSet<int> filas;
    for (int veces = 0; veces < 3; ++veces) {
        emit f.ListView1->header()->sectionClicked(2);   // a click on the "Número" header
        const QModelIndex actual = f.ListView1->currentIndex();
        ASSERT_TRUE(actual.isValid());

        EXPECT_EQ(actual.data(Qt::UserRole + 2).toString(), clave) << veces;
        EXPECT_EQ(m->index(actual.row(), 2).data().toString(), numero) << veces;
        EXPECT_TRUE(f.ListView1->selectionModel()->isRowSelected(actual.row(), QModelIndex())) << veces;
        filas.insert(actual.row());
    }
    EXPECT_GT(filas.size(), 1);   // the movement did change places
}

// No description outlives its code, and none is lost while its code stays:
// an F5 lookup given up leaves the field and its description as they were,
// a drill into a warehouse's card describes that warehouse, and a new run
// hides "Ver Detalle" until a panel row is current.
TEST_F(TecladoTest, NoStaleTexts)
{
    FrmTarsel& f = *f_;
    f.txtfields[1]->setText("2");
    f.ValidarCampo(f.txtfields[1]);
    ASSERT_EQ(f.lblDep->text(), "SUCURSAL");
    Lib_ClsCons3::setMostrarLista([](Lib_FrmCons3& dlg) { dlg.cmdCancelar_Click(); });
    f.IndiceCampoActual = 1;
    f.CmdConsulta_Click();
    Lib_ClsCons3::setMostrarLista(nullptr);
    EXPECT_EQ(f.txtfields[1]->text(), "2");
    EXPECT_EQ(f.lblDep->text(), "SUCURSAL");

    // Drill from a balance row of warehouse 1 while warehouse 2 was described.
    f.txtfields[1]->setText("2");
    f.ValidarCampo(f.txtfields[1]);
    f.txtfields[2]->setText("");
    ListaResultado& l2 = f.Motor().Lista2();
    for (const char* c : {"Artículo", "Descripción", "x", "y", "z", "Dep."})
        l2.AgregaColumna(QString::fromUtf8(c), 8);
    ListaResultado::Fila& fila = l2.AgregaFila("A1", "7");
    ListaResultado::SubItem(fila, 5, "1");
    l2.Vuelca();
    f.ListView2->setCurrentIndex(l2.index(0, 0));
    f.ListView2_DblClick();
    EXPECT_EQ(f.txtfields[1]->text(), "1");
    EXPECT_EQ(f.lblDep->text(), "CENTRAL");

    // "Ver Detalle" shows beside the current panel row, and a new run hides it.
    f.txtfields[1]->setText("");
    f.CmdBuscar_Click();
    ASSERT_GE(f.MSFlexGrid3->Rows(), 2);
    f.MSFlexGrid3->setCurrentIndex(f.MSFlexGrid3->model()->index(1, 2));
    ASSERT_FALSE(f.cmdVerReserva->isHidden());
    f.CmdBuscar_Click();
    EXPECT_TRUE(f.cmdVerReserva->isHidden());
}

// The style gives the stock card's two grids its grid colours (they are
// flexible grids for it, as the paged grid's hierarchical one is not).
TEST_F(TecladoTest, TheStyleColoursTheGrids)
{
    FrmTarsel& f = *f_;
    AplicarEstilo(&f, true, -1);
    for (FlexGrid* g : {f.MSFlexGrid2, f.MSFlexGrid3}) {
        EXPECT_TRUE(g->property("GridColor").isValid()) << g->objectName().toStdString();
        EXPECT_TRUE(g->property("BackColorFixed").isValid()) << g->objectName().toStdString();
    }
}

// Header clicks sort every movement, the last one filled included, one way
// and then the other. The card's last row (AJ) belongs first when ascending.
TEST_F(TecladoTest, HeaderClicksSortEveryMovement)
{
    FrmTarsel& f = *f_;
    f.txtfields[2]->setText("");
    enfoca(0);
    teclea("7");
    tecla(Qt::Key_Return);
    tecla(Qt::Key_F9);
    ASSERT_EQ(columna(f.ListView1, 1), (QStringList{"RM", "FC", "TR", "TR", "FP", "AJ"}));
    clicEnTitulo(f.ListView1, 1);
    EXPECT_EQ(columna(f.ListView1, 1), (QStringList{"TR", "TR", "RM", "FP", "FC", "AJ"}));
    clicEnTitulo(f.ListView1, 1);
    EXPECT_EQ(columna(f.ListView1, 1), (QStringList{"AJ", "FC", "FP", "RM", "TR", "TR"}));
    // The rows move whole: the adjustment keeps its lot and its balance.
    EXPECT_EQ(f.ListView1->model()->index(0, 8).data().toString(), "L2");
}

// A key is handled once: F9 in a field runs one query, not one per filter
// the key goes through.
TEST_F(TecladoTest, F9InAFieldRunsOneQuery)
{
    FrmTarsel& f = *f_;
    f.txtfields[0]->setText("7");
    f.txtfields[2]->setText("");
    enfoca(1);
    gDB().gCnn.clearStatementLog();
    tecla(Qt::Key_F9);
    EXPECT_EQ(log().filter(QStringLiteral("SELECT * FROM V_MV_STOCK")).size(), 1);
}

using testsupport::PulsaConHora;

// F9 pressed again while its run lets no events through (the list shown
// whole at its end) is handed to the card only once the run is over: it
// runs no second list, for presses 5, 20 and 50 ms apart, or F9 held for a
// second (its repeats). A press made once the run is over runs it again.
// F5 pressed twice during the run opens one lookup after it. The run is
// kept going for a while by another program's lock on the shop, let go
// meanwhile.
TEST_F(TecladoTest, F9PressedDuringItsRunRunsNoSecondListWhenHandedOverAfterIt)
{
    const struct {
        const char* caso;
        std::vector<int> otras;       // F9 pressed again, ms after the first
        std::vector<int> repetidas;   // its repeats, held down
        int listas;
        std::vector<int> f5;          // F5 pressed, ms after F9
        int consultas;                // lookups opened
    } casos[] = {
        {"twice, 5 ms apart", {5}, {}, 1, {}, 0},
        {"three times, 5 ms apart", {5, 10}, {}, 1, {}, 0},
        {"twice, 20 ms apart", {20}, {}, 1, {}, 0},
        {"three times, 20 ms apart", {20, 40}, {}, 1, {}, 0},
        {"twice, 50 ms apart", {50}, {}, 1, {}, 0},
        {"three times, 50 ms apart", {50, 100}, {}, 1, {}, 0},
        {"held for a second", {}, {500, 533, 566, 1000}, 1, {}, 0},
        {"again after the run", {60000}, {}, 2, {}, 0},
        {"F5 twice during the run", {}, {}, 1, {20, 40}, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        nuevaFicha();
        FrmTarsel& f = *f_;
        f.txtfields[0]->setText("7");
        f.txtfields[2]->setText("");
        enfoca(1);
        gDB().gCnn.clearStatementLog();
        QWindow* v = f.windowHandle();
        const quint64 base = 5'000'000;
        QElapsedTimer corrida;
        {
            testsupport::BloqueoAjeno otro(dir_.file(QStringLiteral("KELO.db")), testsupport::BloqueoAjeno::Exclusivo);
            QTimer::singleShot(200, [&] { otro.libera(); });
            corrida.start();
            PulsaConHora(v, Qt::Key_F9, QString(), base);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !otro.activo() && !f.Ocupada(); }, 10000));
        }
        ASSERT_GE(corrida.elapsed(), 200);
        ASSERT_EQ(log().filter(QStringLiteral("SELECT * FROM V_MV_STOCK")).size(), 1);
        for (const int ms : c.otras)
            PulsaConHora(v, Qt::Key_F9, QString(), base + ms);
        for (const int ms : c.repetidas)
            PulsaConHora(v, Qt::Key_F9, QString(), base + ms, true, ms == c.repetidas.back());
        for (const int ms : c.f5)
            PulsaConHora(v, Qt::Key_F5, QString(), base + ms);
        int consultas = 0;
        Lib_ClsCons3::setMostrarLista([&](Lib_FrmCons3& dlg) {
            ++consultas;
            dlg.cmdCancelar_Click();
        });
        QTest::qWait(50);
        QApplication::processEvents();
        Lib_ClsCons3::setMostrarLista(nullptr);
        EXPECT_EQ(log().filter(QStringLiteral("SELECT * FROM V_MV_STOCK")).size(), c.listas);
        EXPECT_EQ(consultas, c.consultas);
    }
}

// However the date field is reached (a click, Tab, Enter) and whatever is
// selected then (all of it, or nothing with the caret at the start or at the
// end), the digits typed land in order; also with the search box switched
// off, when the field takes every digit itself.
TEST_F(TecladoTest, DatesTypedAfterEveryWayIn)
{
    enum Llegada { Clic, ClicAlFinal, Tab, Enter };
    enum Luego { Nada, Inicio, Fin };
    const Llegada llegadas[] = {Clic, ClicAlFinal, Tab, Enter};
    const Luego luegos[] = {Nada, Inicio, Fin};
    for (bool conCaja : {true, false}) {
        if (!conCaja) {
            apagaCaja();
            nuevaFicha();
        }
        FrmTarsel& f = *f_;
        for (Llegada llegada : llegadas) {
            for (Luego luego : luegos) {
                const std::string caso = std::to_string(conCaja) + "/" + std::to_string(llegada) + "/"
                                         + std::to_string(luego);
                f.BusquedaCodigo1->setVisible(false);
                f.txtfields[2]->setText("12/09/2026");
                QLineEdit* fecha = f.txtfields[2];
                switch (llegada) {
                case Clic:
                case ClicAlFinal:
                    enfoca(0);
                    QTest::mouseClick(fecha, Qt::LeftButton, Qt::NoModifier,
                                      llegada == Clic ? QPoint(4, fecha->height() / 2)
                                                      : QPoint(fecha->width() - 4, fecha->height() / 2));
                    break;
                case Tab:
                    enfoca(1);
                    tecla(Qt::Key_Tab);
                    break;
                case Enter:
                    f.txtfields[1]->setText("");
                    enfoca(1);
                    tecla(Qt::Key_Return);
                    break;
                }
                ASSERT_EQ(QApplication::focusWidget(), fecha) << caso;
                EXPECT_EQ(fecha->selectedText(), "12/09/2026") << caso;
                if (luego == Inicio)
                    tecla(Qt::Key_Home);
                else if (luego == Fin)
                    tecla(Qt::Key_End);
                teclea("01062026");
                EXPECT_EQ(f.BusquedaCodigo1->isVisible(), conCaja) << caso;
                tecla(Qt::Key_Return);
                EXPECT_EQ(fecha->text(), "01/06/2026") << caso;
                EXPECT_TRUE(f.BusquedaCodigo1->isHidden()) << caso;
            }
        }
    }
}

// Ctrl+A selects the field's text and opens no search box, in the article
// and in the date field; what is typed next replaces the selection.
TEST_F(TecladoTest, CtrlAKeepsItsMeaning)
{
    FrmTarsel& f = *f_;
    f.txtfields[0]->setText("7");
    f.txtfields[2]->setText("12/09/2026");
    for (int i : {0, 2}) {
        enfoca(i);
        f.txtfields[i]->setCursorPosition(1);
        ASSERT_FALSE(f.txtfields[i]->hasSelectedText());
        // As a user does it: Ctrl down, A down, A up, Ctrl up (and Ctrl up
        // before A up, which leaves the A released without Ctrl).
        for (bool ctrlPrimero : {false, true}) {
            f.txtfields[i]->setCursorPosition(1);
            QWidget* w = f.txtfields[i];
            QTest::keyPress(w, Qt::Key_Control);
            QTest::keyPress(w, Qt::Key_A, Qt::ControlModifier);
            if (ctrlPrimero) {
                QTest::keyRelease(w, Qt::Key_Control, Qt::ControlModifier);
                QTest::keyRelease(w, Qt::Key_A);
            } else {
                QTest::keyRelease(w, Qt::Key_A, Qt::ControlModifier);
                QTest::keyRelease(w, Qt::Key_Control, Qt::ControlModifier);
            }
            EXPECT_TRUE(f.BusquedaCodigo1->isHidden()) << i;
            EXPECT_EQ(QApplication::focusWidget(), f.txtfields[i]) << i;
            EXPECT_EQ(f.txtfields[i]->selectedText(), f.txtfields[i]->text()) << i;
        }
    }
    // Digits typed after Ctrl+A in the date field make a new date.
    teclea("01062026");
    tecla(Qt::Key_Return);
    EXPECT_EQ(f.txtfields[2]->text(), "01/06/2026");
    // In the article field they replace the code and search as usual.
    enfoca(0);
    QTest::keyClick(f.txtfields[0], Qt::Key_A, Qt::ControlModifier);
    teclea("8");
    ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
    EXPECT_EQ(f.BusquedaCodigo1->txtBusqueda()->text(), "8");
}

namespace {

// A key as the window system hands it to a window: the window gives it to
// whatever holds the focus when the key's turn comes.
struct TeclaVentana {
    Qt::Key tecla;
    QString texto;
    Qt::KeyboardModifiers mods;
};

// The keys of a text ('\r' is Enter), each one pressed and released.
QList<TeclaVentana> teclasDe(const QString& texto)
{
    QList<TeclaVentana> t;
    for (QChar c : texto) {
        if (c == QLatin1Char('\r'))
            t.append({Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier});
        else if (c.isDigit())
            t.append({Qt::Key(Qt::Key_0 + c.digitValue()), QString(c), Qt::NoModifier});
        else
            t.append({Qt::Key(Qt::Key_A + (c.toUpper().unicode() - 'A')), QString(c), Qt::NoModifier});
    }
    return t;
}

void postea(QWindow* ventana, const TeclaVentana& t)
{
    QCoreApplication::postEvent(ventana, new QKeyEvent(QEvent::KeyPress, t.tecla, t.mods, t.texto));
    QCoreApplication::postEvent(ventana, new QKeyEvent(QEvent::KeyRelease, t.tecla, t.mods, t.texto));
}

// Every key posted to the window before the event loop runs, then the loop
// runs until they are all handled.
void rafaga(QWindow* ventana, const QList<TeclaVentana>& teclas)
{
    for (const TeclaVentana& t : teclas)
        postea(ventana, t);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

// A whole form typed faster than it is handled: every key lands in order in
// its field (the code-search box opening on the first key, its connection
// opening with it, and each Enter validating against the database while the
// next keys are already waiting), on a new form each time.
TEST_F(TecladoTest, KeysTypedInOneBurstLandInOrder)
{
    ejecutaKelo({"INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES ('  12', 'NORTE')",
                 "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('" + cod("12345", 25)
                     + "', 'ACEITE', 'UN')"});
    struct Caso {
        int campo;
        const char* teclas;
        const char* articulo;
        const char* deposito;
        const char* fecha;
        int foco;
        const char* lblArt;
        const char* lblDep;
    };
    const Caso casos[] = {
        {2, "02072026\r", "", "", "02/07/2026", 3, "...", "..."},
        {1, "12\r", "", "12", "", 2, "...", "NORTE"},
        {0, "12345\r12\r02072026\r", "12345", "12", "02/07/2026", 3, "ACEITE", "NORTE"},
        {0, "7\r1\r31122025\r", "7", "1", "31/12/2025", 3, "YERBA 1KG", "CENTRAL"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.teclas);
        nuevaFicha();
        FrmTarsel& f = *f_;
        for (QLineEdit* t : f.txtfields)
            t->setText(QString());
        enfoca(c.campo);
        rafaga(f.windowHandle(), teclasDe(QString::fromLatin1(c.teclas)));
        EXPECT_EQ(f.txtfields[0]->text(), QString::fromLatin1(c.articulo));
        EXPECT_EQ(f.txtfields[1]->text(), QString::fromLatin1(c.deposito));
        EXPECT_EQ(f.txtfields[2]->text(), QString::fromLatin1(c.fecha));
        EXPECT_EQ(f.lblArt->text(), QString::fromLatin1(c.lblArt));
        EXPECT_EQ(f.lblDep->text(), QString::fromLatin1(c.lblDep));
        EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), f.txtfields[c.foco]);
    }
}

// The same form typed into its window with 10 ms between keys, as a fast
// typist or a barcode reader does: the result, not the time, is checked.
TEST_F(TecladoTest, KeysTenMillisecondsApartLandInOrder)
{
    ejecutaKelo({"INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('" + cod("12345", 25)
                 + "', 'ACEITE', 'UN')"});
    FrmTarsel& f = *f_;
    for (QLineEdit* t : f.txtfields)
        t->setText(QString());
    enfoca(0);
    const QList<TeclaVentana> teclas = teclasDe(QStringLiteral("12345\r1\r02072026\r"));
    int siguiente = 0;
    QTimer reloj;
    reloj.setInterval(10);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        if (siguiente < teclas.size())
            postea(f.windowHandle(), teclas[siguiente++]);
    });
    reloj.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return siguiente == teclas.size(); }, 30000));
    reloj.stop();
    QTest::qWait(50);
    EXPECT_EQ(f.txtfields[0]->text(), "12345");
    EXPECT_EQ(f.lblArt->text(), "ACEITE");
    EXPECT_EQ(f.txtfields[1]->text(), "1");
    EXPECT_EQ(f.lblDep->text(), "CENTRAL");
    EXPECT_EQ(f.txtfields[2]->text(), "02/07/2026");
    EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), f.txtfields[3]);
}

// F5 opens the lookup and nothing else: its release, whether it comes while
// the lookup reads its rows or after the lookup was given up, opens no
// code-search box over the field.
TEST_F(TecladoTest, F5OpensOnlyTheLookup)
{
    FrmTarsel& f = *f_;
    for (bool enRafaga : {true, false}) {
        SCOPED_TRACE(enRafaga);
        f.txtfields[0]->setText("7");
        f.ValidarCampo(f.txtfields[0]);
        enfoca(0);
        int listas = 0;
        Lib_ClsCons3::setMostrarLista([&](Lib_FrmCons3& dlg) {
            ++listas;
            dlg.cmdCancelar_Click();
        });
        if (enRafaga)
            rafaga(f.windowHandle(), {{Qt::Key_F5, QString(), Qt::NoModifier}});
        else
            tecla(Qt::Key_F5);
        Lib_ClsCons3::setMostrarLista(nullptr);
        EXPECT_EQ(listas, 1);
        EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), f.txtfields[0]);
    }
}

namespace {

// The lookup's dialog, shown as the program shows it (modal), closed by the
// user without a choice: Esc where its focus is, or its "Cancelar" button.
// It is closed at the latest after ten seconds, and that is a failure.
void cierraSinElegir(Lib_FrmCons3& dlg, bool conEsc, int& cerradas)
{
    dlg.Load();   // its rows read (the events let through meanwhile), as exec() does first
    QTimer::singleShot(0, &dlg, [&dlg, conEsc] {
        if (conEsc) {
            QWidget* foco = dlg.focusWidget();
            QTest::keyClick(foco ? foco : &dlg, Qt::Key_Escape);
        } else {
            dlg.cmdCancelar->click();
        }
    });
    QTimer::singleShot(10000, &dlg, [&dlg] {
        ADD_FAILURE() << "the lookup did not close";
        dlg.done(QDialog::Rejected);
    });
    dlg.exec();
    if (dlg.result() == QDialog::Rejected && dlg.ValorDevuelto.toString().isEmpty())
        ++cerradas;
}

} // namespace

// The lookup of the article field (F5 in the field, or "F5 C&onsultar")
// closed without a choice (Esc or "Cancelar") leaves the field as it was:
// empty stays empty and nothing is validated; a code validated before keeps
// its text, its data and the shared-supplier flag, and F9 then runs its card
// without a word (the flag's special warehouse in its panel).
TEST_F(TecladoTest, ALookupGivenUpLeavesTheFieldAsItWas)
{
    ejecutaKelo({"INSERT INTO MA_CUENTASADIC (Codigo, ProveedorCompartido) VALUES ('P001', 1)"});
    creaGrupo({"INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, "
               "IDUNIDAD) VALUES ('" + cod("7", 25) + "', '   9', '2025-01-01 00:00:00', 'RM', '0001000000001', 4, 4, "
               "'UN')"});
    for (const bool conTecla : {true, false}) {
        for (const bool conEsc : {true, false}) {
            for (const char* codigo : {"", "7"}) {
                SCOPED_TRACE(std::string(conTecla ? "F5 " : "button ") + (conEsc ? "Esc " : "Cancelar ") + codigo);
                nuevaFicha();
                FrmTarsel& f = *f_;
                if (*codigo)
                    conArticulo(QString::fromLatin1(codigo));
                const QList<QLabel*> datos = {f.lblArt, f.lblDatos, f.lblMasDatos, f.lblMasdatos2};
                QStringList antes;
                for (QLabel* l : datos)
                    antes << l->text();
                ASSERT_EQ(f.lblArt->text(), *codigo ? "YERBA 1KG" : "...");
                ASSERT_EQ(f.EsProveedorCompartido, bool(*codigo));
                enfoca(0);
                int cerradas = 0;
                Lib_ClsCons3::setMostrarLista([&](Lib_FrmCons3& dlg) { cierraSinElegir(dlg, conEsc, cerradas); });
                if (conTecla)
                    tecla(Qt::Key_F5);
                else
                    QTest::mouseClick(f.CmdConsulta, Qt::LeftButton);
                Lib_ClsCons3::setMostrarLista(nullptr);
                ASSERT_EQ(cerradas, 1);
                EXPECT_EQ(f.txtfields[0]->text(), QString::fromLatin1(codigo));
                QStringList despues;
                for (QLabel* l : datos)
                    despues << l->text();
                EXPECT_EQ(despues, antes);
                EXPECT_EQ(f.EsProveedorCompartido, bool(*codigo));
                EXPECT_EQ(f.CmdBuscar->isEnabled(), bool(*codigo));
                if (conTecla)
                    EXPECT_EQ(f.focusWidget(), f.txtfields[0]);
                if (!*codigo)
                    continue;
                // The window active again (as a window manager makes it once
                // the dialog over it has gone), F9 in the field.
                QApplication::setActiveWindow(&f);
                f.txtfields[2]->setText("");
                enfoca(0);
                tecla(Qt::Key_F9);
                EXPECT_GT(f.Motor().Lista1().CantidadFilas(), 0);
                EXPECT_EQ(f.txtfields[0]->text(), "7");
                const QVector<FilaPanel>& panel = f.Motor().Panel();
                EXPECT_TRUE(std::any_of(panel.cbegin(), panel.cend(),
                                        [](const FilaPanel& p) { return p.fondo == kColorVerde; }));
            }
        }
    }
}

// A chord types nothing: Alt with a letter leaves the date (and the article)
// as it was and opens no box.
TEST_F(TecladoTest, AltChordsTypeNothing)
{
    FrmTarsel& f = *f_;
    f.txtfields[0]->setText("7");
    f.txtfields[2]->setText("12/09/2026");
    for (int i : {2, 0}) {
        SCOPED_TRACE(i);
        const QString antes = f.txtfields[i]->text();
        enfoca(i);
        for (Qt::Key k : {Qt::Key_A, Qt::Key_Q, Qt::Key_5}) {
            QTest::keyClick(f.txtfields[i], k, Qt::AltModifier);
            EXPECT_EQ(f.txtfields[i]->text(), antes);
            EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
            EXPECT_EQ(QApplication::focusWidget(), f.txtfields[i]);
        }
        // Inside the open box too.
        teclea(i == 2 ? "0" : "8");
        ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
        const QString enCaja = f.BusquedaCodigo1->txtBusqueda()->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(f.BusquedaCodigo1->txtBusqueda()->text(), enCaja);
        tecla(Qt::Key_Escape);
    }
}

// "Ver Comprobante" with no row of the list selected says so.
TEST_F(TecladoTest, VerComprobanteWithoutARowSaysSo)
{
    FrmTarsel& f = *f_;
    f.txtfields[0]->setText("7");
    f.txtfields[2]->setText("");
    f.ValidarCampo(f.txtfields[0]);
    f.CmdBuscar_Click();
    ASSERT_TRUE(f.cmdVerCpte->isVisible());
    ASSERT_GT(f.ListView1->model()->rowCount(), 0);
    f.ListView1->clearSelection();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Debe seleccionar una fila de la lista para ver su comprobante."), prompt::vbOK,
                    prompt::vbExclamation + prompt::vbOKOnly, QStringLiteral("Atención"));
    QTest::mouseClick(f.cmdVerCpte, Qt::LeftButton);
    EXPECT_TRUE(sp.verify());
}

namespace {

// Whatever holds the focus, a click into a field at a point of its width.
void clicEn(QLineEdit* campo, double donde)
{
    QTest::mouseClick(campo, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(campo->width() * donde), campo->height() / 2));
}

} // namespace

// F9 right after typing a date, without Enter: the date typed (over the
// calendar opened on the first digit, or into the field when the search box
// is switched off) is the run's from-date, and nothing is said.
TEST_F(TecladoTest, F9TakesTheDateJustTyped)
{
    for (bool conCaja : {true, false}) {
        SCOPED_TRACE(conCaja);
        if (!conCaja) {
            apagaCaja();
            nuevaFicha();
        }
        FrmTarsel& f = *f_;
        conArticulo("7");
        f.txtfields[2]->setText("12/09/2026");
        enfoca(0);
        clicEn(f.txtfields[2], 0.1);   // into "Fecha desde"
        ASSERT_EQ(QApplication::focusWidget(), f.txtfields[2]);
        teclea("02072026");
        ASSERT_EQ(f.BusquedaCodigo1->isVisible(), conCaja);
        if (conCaja)
            EXPECT_EQ(f.BusquedaCodigo1->txtBusqueda()->text(), "02/07/2026");
        tecla(Qt::Key_F9);
        EXPECT_EQ(f.Motor().UltimosValores().FiltroFecha, " and fecha >= '2026-07-02'");
        EXPECT_EQ(f.txtfields[2]->text(), "02/07/2026");
        EXPECT_EQ(f.Motor().Lista1().CantidadColumnas(), 18);   // the card ran
        EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
    }
}

// Eight digits typed into a date field are that date wherever the caret
// stood (a click into the field that has the focus already leaves it in the
// middle), and so are eight digits retyped after a click inside the open
// calendar's text; a date not typed whole is told, never taken as some date.
TEST_F(TecladoTest, EightDigitsAreTheDateWhereverTheCaretWas)
{
    FrmTarsel& f = *f_;
    QLineEdit* fecha = f.txtfields[2];
    for (double donde : {0.3, 0.5, 0.8}) {
        SCOPED_TRACE(donde);
        f.BusquedaCodigo1->setVisible(false);
        fecha->setText("12/09/2026");
        enfoca(2);
        clicEn(fecha, donde);
        ASSERT_FALSE(fecha->hasSelectedText());
        ASSERT_GT(fecha->cursorPosition(), 0);
        teclea("02072026");
        ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
        QLineEdit* texto = f.BusquedaCodigo1->txtBusqueda();
        EXPECT_EQ(texto->text(), "02/07/2026");
        // Retyped inside the calendar's text, from a click in its middle.
        clicEn(texto, donde);
        teclea("15032024");
        EXPECT_EQ(texto->text(), "15/03/2024");
        tecla(Qt::Key_Return);
        EXPECT_EQ(fecha->text(), "15/03/2024");
        EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), f.txtfields[3]);
    }
    // Part of a date: Enter says so and keeps the focus in the field.
    for (const char* parte : {"020720", "0207", "02"}) {
        SCOPED_TRACE(parte);
        f.BusquedaCodigo1->setVisible(false);
        fecha->setText("12/09/2026");
        enfoca(2);
        teclea(QString::fromLatin1(parte));
        prompt::ScriptedPrompt sp;
        atencion(sp, "La fecha ingresada es incorrecta");
        tecla(Qt::Key_Return);
        EXPECT_TRUE(sp.verify());
        EXPECT_EQ(QApplication::focusWidget(), fecha);
    }
}

namespace {

// The keys of two characters typed with the second pressed before the first
// is released, as a fast typist does.
void tecleaSolapadas(QChar a, QChar b)
{
    QWidget* w = QApplication::focusWidget();
    QTest::keyPress(w, a.toLatin1());
    QTest::keyPress(QApplication::focusWidget(), b.toLatin1());
    QTest::keyRelease(w, a.toLatin1());
    QTest::keyRelease(QApplication::focusWidget(), b.toLatin1());
}

} // namespace

// Esc in the search box puts back the code and the description the field had
// before the typing began, however the keys came (one after the other, or
// the second pressed before the first was released); for the article, the
// warehouse and the category alike.
TEST_F(TecladoTest, EscPutsBackTheCodeBeforeTheTyping)
{
    ejecutaKelo({"INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES ('   3', 'SUCURSAL NORTE')",
                 "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   3', 'LIMPIEZA')"});
    FrmTarsel& f = *f_;
    f.Option1[11]->click();   // the category field is shown
    struct Caso {
        int campo;
        const char* codigo;
        QLabel* etiqueta;
        const char* descripcion;
    };
    const Caso casos[] = {{0, "7", f.lblArt, "YERBA 1KG"}, {1, "3", f.lblDep, "SUCURSAL NORTE"},
                          {4, "3", f.lblRubro, "LIMPIEZA"}};
    for (const Caso& c : casos) {
        for (int modo : {0, 1, 2}) {   // after the code, over it, over it with the keys overlapping
            SCOPED_TRACE(std::to_string(c.campo) + "/" + std::to_string(modo));
            QLineEdit* t = f.txtfields[c.campo];
            t->setText(QString::fromLatin1(c.codigo));
            f.ValidarCampo(t);
            ASSERT_EQ(c.etiqueta->text(), QString::fromLatin1(c.descripcion));
            enfoca(c.campo);
            if (modo == 0)
                t->end(false);
            if (modo == 2)
                tecleaSolapadas(QLatin1Char('3'), QLatin1Char('4'));
            else
                teclea("34");
            ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
            tecla(Qt::Key_Escape);
            EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
            EXPECT_EQ(t->text(), QString::fromLatin1(c.codigo));
            EXPECT_EQ(c.etiqueta->text(), QString::fromLatin1(c.descripcion));
            EXPECT_EQ(QApplication::focusWidget(), t);
        }
    }
}

// F9 with a code typed that does not exist (in the open box, or in the field
// with the box switched off) says so as Enter does, keeps the focus in the
// field and runs nothing; a lot typed is taken as it is.
TEST_F(TecladoTest, F9WithACodeThatDoesNotExistSaysSo)
{
    for (bool conCaja : {true, false}) {
        SCOPED_TRACE(conCaja);
        if (!conCaja)
            apagaCaja();
        struct Caso {
            int campo;
            int modo;
            const char* mensaje;
        };
        const Caso casos[] = {{0, 0, "El artículo ingresado es inexistente"},
                              {1, 0, "El depósito ingresado es inexistente"},
                              {4, 11, "El rubro ingresado es inexistente"}};
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.campo);
            nuevaFicha();
            FrmTarsel& f = *f_;
            f.Option1[c.modo]->click();
            conArticulo("7");
            f.txtfields[2]->setText("");
            f.txtfields[c.campo]->setText("1");
            enfoca(c.campo);
            f.txtfields[c.campo]->selectAll();   // as a way in leaves it
            teclea("34");
            EXPECT_EQ(f.BusquedaCodigo1->isVisible(), conCaja);
            {
                prompt::ScriptedPrompt sp;
                atencion(sp, c.mensaje);
                tecla(Qt::Key_F9);
                EXPECT_TRUE(sp.verify());
            }
            EXPECT_EQ(f.txtfields[c.campo]->text(), "34");
            EXPECT_EQ(QApplication::focusWidget(), f.txtfields[c.campo]);
            EXPECT_TRUE(f.Motor().UltimosValores().FiltroArticulo.isEmpty());   // nothing ran
            EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
        }
        // The lot has no table: what is typed is the run's lot.
        nuevaFicha();
        FrmTarsel& f = *f_;
        conArticulo("7");
        f.txtfields[2]->setText("");
        enfoca(3);
        teclea("L2");
        tecla(Qt::Key_F9);
        EXPECT_EQ(f.Motor().UltimosValores().FiltroLote, " and NroLote = 'L2' ");
        EXPECT_EQ(f.Motor().Lista1().CantidadFilas(), 1);
        // An article typed away in a mode that does without one: the run
        // covers every article, and the emptied field describes none.
        f.Option1[ModoSaldos]->click();
        enfoca(0);
        f.txtfields[0]->selectAll();
        tecla(Qt::Key_Backspace);
        EXPECT_EQ(f.BusquedaCodigo1->isVisible(), conCaja);
        tecla(Qt::Key_F9);
        EXPECT_EQ(f.txtfields[0]->text(), "");
        EXPECT_EQ(f.lblArt->text(), "...");
        EXPECT_TRUE(f.Motor().UltimosValores().FiltroArticulo.isEmpty());
        EXPECT_EQ(f.SSTab1->currentIndex(), 1);
        EXPECT_GT(f.Motor().Lista2().CantidadFilas(), 1);
        EXPECT_EQ(QApplication::focusWidget(), f.txtfields[0]);
    }
}

namespace {

// A click where a user clicks: at the middle of a widget, on its window (the
// widget found there is the one under the point, whatever covers it).
void clicEnVentana(QWidget* w, double donde = 0.5)
{
    const QPoint punto = w->mapTo(w->window(), QPoint(int(w->width() * donde), w->height() / 2));
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, punto);
}

} // namespace

// Article 7, "Fecha desde": part of a date and Enter is refused; a click at
// the end of the field and eight digits are the date typed, not digits added
// to what the refused one left. A year no server keeps (before 1753) is
// refused as any wrong date, by Enter and by F9 alike.
TEST_F(TecladoTest, AfterARefusedDateTheDigitsTypedAreANewDate)
{
    FrmTarsel& f = *f_;
    QLineEdit* fecha = f.txtfields[2];
    fechaRechazada();
    clicEn(fecha, 0.95);
    teclea("01012026");
    ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
    EXPECT_EQ(f.BusquedaCodigo1->txtBusqueda()->text(), "01/01/2026");
    tecla(Qt::Key_F9);
    EXPECT_EQ(fecha->text(), "01/01/2026");
    EXPECT_EQ(f.Motor().UltimosValores().FiltroFecha, " and fecha >= '2026-01-01'");

    // Years before 1753: Enter in the calendar, F9 in the field.
    for (bool conF9 : {false, true}) {
        SCOPED_TRACE(conF9);
        gDB().gCnn.clearStatementLog();
        enfoca(2);
        teclea("02070101");
        EXPECT_EQ(f.BusquedaCodigo1->txtBusqueda()->text(), "02/07/0101");
        prompt::ScriptedPrompt sp;
        atencion(sp, "La fecha ingresada es incorrecta");
        tecla(conF9 ? Qt::Key_F9 : Qt::Key_Return);
        EXPECT_TRUE(sp.verify());
        EXPECT_EQ(QApplication::focusWidget(), fecha);
        EXPECT_TRUE(log().filter(QStringLiteral("V_MV_STOCK")).isEmpty());   // nothing ran
    }
    // A correction of the refused date (Backspace, then a digit) keeps the rest.
    tecla(Qt::Key_End);
    tecla(Qt::Key_Backspace);
    teclea("9");
    QLineEdit* donde = f.BusquedaCodigo1->isVisible() ? f.BusquedaCodigo1->txtBusqueda() : fecha;
    EXPECT_TRUE(donde->text().startsWith("02/07/01")) << donde->text().toStdString();
}

// F9 with a code that does not exist runs nothing, and what the last run
// listed does not stay under the new code: the mode's list (on the card's
// page with its warehouse panel) is emptied, its columns kept.
TEST_F(TecladoTest, F9WithACodeThatDoesNotExistEmptiesTheResult)
{
    struct Caso {
        int campo;
        int modo;
        const char* mensaje;
    };
    const Caso casos[] = {{0, ModoFichaStock, "El artículo ingresado es inexistente"},
                          {1, ModoFichaStock, "El depósito ingresado es inexistente"},
                          {1, ModoSaldos, "El depósito ingresado es inexistente"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.campo) + "/" + std::to_string(c.modo));
        nuevaFicha();
        FrmTarsel& f = *f_;
        f.Option1[c.modo]->click();
        conArticulo("7");
        f.txtfields[2]->setText("");
        f.CmdBuscar_Click();
        ListaResultado& lista = c.modo == ModoSaldos ? f.Motor().Lista2() : f.Motor().Lista1();
        QTreeView* vista = c.modo == ModoSaldos ? f.ListView2 : f.ListView1;
        const int columnas = lista.CantidadColumnas();
        if (c.modo == ModoFichaStock) {
            ASSERT_GT(lista.CantidadFilas(), 0);
            ASSERT_FALSE(f.Motor().Panel().isEmpty());
        }
        if (c.modo == ModoSaldos)
            ASSERT_GT(lista.CantidadFilas(), 0);
        enfoca(c.campo);
        f.txtfields[c.campo]->selectAll();
        teclea("34");
        {
            prompt::ScriptedPrompt sp;
            atencion(sp, c.mensaje);
            tecla(Qt::Key_F9);
            EXPECT_TRUE(sp.verify());
        }
        EXPECT_EQ(lista.CantidadFilas(), 0);
        EXPECT_EQ(vista->model()->rowCount(), 0);
        EXPECT_EQ(lista.CantidadColumnas(), columnas);
        if (c.modo <= ModoOrdenesProduccion) {
            EXPECT_TRUE(f.Motor().Panel().isEmpty());
            EXPECT_LE(f.MSFlexGrid3->model()->rowCount(), 1);
            EXPECT_TRUE(f.MSFlexGrid3->TextMatrix(0, 0).isEmpty());
        }
        EXPECT_EQ(QApplication::focusWidget(), f.txtfields[c.campo]);
    }
}

// "Depósito" emptied: the search box over it has nothing to list and covers
// no other field; a click on "Fecha desde" reaches it (the box, left,
// closes) and the date typed then is that field's.
TEST_F(TecladoTest, AnEmptiedFieldsBoxLetsTheClickThrough)
{
    FrmTarsel& f = *f_;
    f.txtfields[1]->setText("1");
    f.ValidarCampo(f.txtfields[1]);
    ASSERT_EQ(f.lblDep->text(), "CENTRAL");
    f.txtfields[2]->setText("12/09/2026");
    enfoca(1);
    f.txtfields[1]->selectAll();
    tecla(Qt::Key_Backspace);
    ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
    ASSERT_EQ(f.BusquedaCodigo1->txtBusqueda()->text(), "");
    // The box lies over "Fecha desde" (it is ten fields high).
    ASSERT_TRUE(f.BusquedaCodigo1->geometry().contains(f.txtfields[2]->mapTo(&f, f.txtfields[2]->rect().center())));
    clicEnVentana(f.txtfields[2]);
    EXPECT_EQ(QApplication::focusWidget(), f.txtfields[2]);
    EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
    teclea("01062026");
    tecla(Qt::Key_Return);
    EXPECT_EQ(f.txtfields[2]->text(), "01/06/2026");
    EXPECT_EQ(f.txtfields[1]->text(), "");
    // A box that lists something still takes the click on its list.
    enfoca(1);
    teclea("1");
    ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
    ASSERT_GT(f.BusquedaCodigo1->lstBusqueda()->count(), 0);
    clicEnVentana(f.BusquedaCodigo1->lstBusqueda(), 0.5);
    EXPECT_TRUE(f.BusquedaCodigo1->isVisible());
}

// After a refused date, Delete (the first key, in the field, or in the
// calendar box opened over it) is a correction as Backspace is: it blanks the
// digit after the caret in place, the rest of the date staying where the mask
// keeps it, and the digits typed then fill the date in order.
TEST_F(TecladoTest, DeleteAfterARefusedDateCorrectsItInPlace)
{
    FrmTarsel& f = *f_;
    QLineEdit* fecha = f.txtfields[2];
    fechaRechazada();
    auto muestra = [&] { return (f.BusquedaCodigo1->isVisible() ? f.BusquedaCodigo1->txtBusqueda() : fecha)->text(); };
    tecla(Qt::Key_Home);
    tecla(Qt::Key_Delete);
    EXPECT_EQ(muestra().trimmed(), "2/07/");
    EXPECT_EQ(muestra().left(6), " 2/07/");
    teclea("1");
    EXPECT_EQ(muestra().trimmed(), "12/07/");
    // In the box: Delete at the month's first digit, then the month typed.
    ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
    tecla(Qt::Key_Right);
    tecla(Qt::Key_Right);
    tecla(Qt::Key_Delete);
    EXPECT_EQ(muestra().trimmed(), "12/ 7/");
    teclea("0");
    EXPECT_EQ(muestra().trimmed(), "12/07/");
    // On to the year, past the month's last digit and the slash.
    tecla(Qt::Key_Right);
    tecla(Qt::Key_Right);
    teclea("2026");
    EXPECT_EQ(muestra(), "12/07/2026");
    tecla(Qt::Key_Return);
    EXPECT_EQ(fecha->text(), "12/07/2026");
    EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
}

// Mode 13 whose date is refused, after a movement card: its page shows its
// own columns and no row (the card's page is not left on screen under it),
// whether F9 refused the date typed or the run refused the date the field held.
TEST_F(TecladoTest, AValuedStockRunRefusedForItsDateShowsItsEmptyList)
{
    for (bool tecleada : {true, false}) {
        SCOPED_TRACE(tecleada);
        nuevaFicha();
        FrmTarsel& f = *f_;
        conArticulo("7");
        f.txtfields[2]->setText("");
        f.CmdBuscar_Click();
        ASSERT_EQ(f.SSTab1->currentIndex(), 0);
        ASSERT_GT(f.Motor().Lista1().CantidadFilas(), 0);
        f.Option1[ModoStockValorizado]->click();
        f.txtfields[1]->setText("1");
        f.ValidarCampo(f.txtfields[1]);
        prompt::ScriptedPrompt sp;
        atencion(sp, "La fecha ingresada es incorrecta");
        if (tecleada) {
            enfoca(2);
            teclea("0207");
            tecla(Qt::Key_F9);
        } else {
            f.txtfields[2]->setText("02/07/20");
            f.CmdBuscar_Click();
        }
        EXPECT_TRUE(sp.verify());
        EXPECT_EQ(f.SSTab1->currentIndex(), 1);
        const ListaResultado& lista = f.Motor().Lista2();
        ASSERT_EQ(lista.CantidadColumnas(), 11);
        EXPECT_EQ(lista.columna(0).titulo, "Codigo");
        EXPECT_EQ(lista.columna(10).titulo, "Cotización");
        EXPECT_EQ(lista.CantidadFilas(), 0);
        EXPECT_EQ(f.ListView2->model()->columnCount(), 11);
        EXPECT_EQ(f.ListView2->model()->rowCount(), 0);
    }
}

// F9 with the article typed again while another program holds the shop: the
// read of its validation is told in one box and the lookup goes no further
// (no box for each way of finding an article, no "does not exist" for a
// code that could not be read); the field keeps the code, and nothing runs.
TEST_F(TecladoTest, AnArticleTypedUnderAnotherProgramsLockIsToldOnce)
{
    FrmTarsel& f = *f_;
    f.txtfields[2]->setText("");
    enfoca(0);
    teclea("7");
    ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
    QStringList cajas;
    {
        TiendaTomada otro(dir_.file(QStringLiteral("KELO.db")));
        ASSERT_TRUE(otro.activa());
        tecla(Qt::Key_F9);
        cajas = otro.cajas;
    }
    EXPECT_EQ(cajas, QStringList{QString::fromUtf8(testsupport::kDatosEnUso)});
    EXPECT_EQ(f.txtfields[0]->text(), "7");
    EXPECT_EQ(QApplication::focusWidget(), f.txtfields[0]);
    EXPECT_EQ(f.Motor().Lista1().CantidadFilas(), 0);
    EXPECT_TRUE(f.Motor().UltimosValores().FiltroArticulo.isEmpty());   // nothing ran
}

namespace {

// The widgets the focus stands on after each of `veces` presses of Tab
// (Shift+Tab when `atras`), from the focus of the moment.
QList<QWidget*> camino(int veces, bool atras)
{
    QList<QWidget*> r;
    for (int i = 0; i < veces; ++i) {
        QTest::keyClick(QApplication::focusWidget(), atras ? Qt::Key_Backtab : Qt::Key_Tab,
                        atras ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        r << QApplication::focusWidget();
    }
    return r;
}

std::vector<std::string> nombres(const QList<QWidget*>& ws)
{
    std::vector<std::string> r;
    for (const QWidget* w : ws)
        r.push_back(w ? (w->metaObject()->className() + std::string(" ") + w->objectName().toStdString()
                         + (w->property("Index").isValid() ? " " + w->property("Index").toString().toStdString() : ""))
                      : std::string("(none)"));
    return r;
}

} // namespace

// Tab from the article walks every control of the card that takes the focus
// (the fields, the mode, the check box, the buttons, the result pages and
// what they show) back to the article, each once; Shift+Tab walks the same
// controls the other way round. So after a run, with rows in the list and
// the panel: the grid lets Tab go on (arrows move between its cells).
TEST_F(TecladoTest, TabAndShiftTabWalkTheCardBothWays)
{
    FrmTarsel& f = *f_;
    for (const bool conFilas : {false, true}) {
        SCOPED_TRACE(conFilas ? "after a run" : "as it opens");
        if (conFilas) {
            conArticulo("7");
            enfoca(0);
            tecla(Qt::Key_F9);
            ASSERT_GT(f.ListView1->model()->rowCount(), 0);
        }
        enfoca(0);
        QList<QWidget*> ida;
        for (int i = 0; i < 40 && (ida.isEmpty() || ida.last() != f.txtfields[0]); ++i)
            ida << camino(1, false);
        ASSERT_EQ(ida.last(), f.txtfields[0]) << "40 Tabs do not come back to the article";
        const QSet<QWidget*> distintos(ida.cbegin(), ida.cend());
        EXPECT_EQ(distintos.size(), ida.size()) << ::testing::PrintToString(nombres(ida));
        for (QWidget* w : {static_cast<QWidget*>(f.txtfields[1]), static_cast<QWidget*>(f.txtfields[3]),
                           static_cast<QWidget*>(f.CmdConsulta), static_cast<QWidget*>(f.ListView1)})
            EXPECT_TRUE(ida.contains(w)) << nombres({w}).front();
        QList<QWidget*> vuelta(ida.crbegin() + 1, ida.crend());
        vuelta << f.txtfields[0];
        EXPECT_EQ(nombres(camino(int(ida.size()), true)), nombres(vuelta));
    }
}

// Tab and Shift+Tab in the search box open over a field leave that field,
// forward or back, as from the field itself: the box closes and the field
// holds what was typed in it (the code of the list's line chosen with the
// arrows), to be validated by Enter or F9; nothing is said.
TEST_F(TecladoTest, TabAndShiftTabInTheSearchBoxLeaveItsField)
{
    FrmTarsel& f = *f_;
    QListWidget* lista = f.BusquedaCodigo1->lstBusqueda();
    const struct {
        int campo;
        const char* texto;
        bool alaLista;   // Down: the list's first line
        bool atras;
        int destino;
    } casos[] = {
        {1, "1", false, true, 0}, {1, "12", false, false, 2}, {0, "7", false, false, 1},
        {1, "suc", true, false, 2}, {1, "suc", true, true, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.campo) + " " + c.texto + (c.alaLista ? " list" : "") + (c.atras ? " back" : ""));
        prompt::ScriptedPrompt nada;
        f.txtfields[c.campo]->clear();
        enfoca(c.campo);
        teclea(QString::fromLatin1(c.texto));
        ASSERT_TRUE(f.BusquedaCodigo1->isVisible());
        ASSERT_TRUE(f.BusquedaCodigo1->isAncestorOf(QApplication::focusWidget()));
        QString esperado = QString::fromLatin1(c.texto);
        if (c.alaLista) {
            ASSERT_GT(lista->count(), 0);
            tecla(Qt::Key_Down);
            ASSERT_EQ(QApplication::focusWidget(), lista);
            const QString linea = lista->item(0)->text();
            esperado = linea.mid(linea.lastIndexOf(QString(50, QLatin1Char(' '))) + 50).trimmed();
        }
        QTest::keyClick(QApplication::focusWidget(), c.atras ? Qt::Key_Backtab : Qt::Key_Tab,
                        c.atras ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), f.txtfields[c.destino]);
        EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
        EXPECT_EQ(f.txtfields[c.campo]->text(), esperado);
    }
    // A code left so is validated by F9, as one typed in the field.
    f.txtfields[1]->clear();
    enfoca(1);
    teclea("99");
    tecla(Qt::Key_Tab);
    ASSERT_EQ(f.txtfields[1]->text(), "99");
    f.txtfields[0]->setText("7");
    prompt::ScriptedPrompt sp;
    atencion(sp, "El depósito ingresado es inexistente");
    tecla(Qt::Key_F9);
    EXPECT_TRUE(sp.verify());
}

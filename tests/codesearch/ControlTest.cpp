// The control: keys and mouse, the code handed to the host, layout, the date
// mask and the small helpers.
#include "BusquedaFixture.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/Screen.h"

TEST_F(BusquedaTest, KeysInTheListAndTheTextBox)
{
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    QLineEdit* txt = box->txtBusqueda();
    QTest::keyClicks(txt, QStringLiteral("ace"));
    ASSERT_EQ(lineas().size(), 3);
    limpiaLog();

    // Down: the list takes the focus and its first line; the text box shows
    // that line's description and no search runs for it.
    QTest::keyClick(txt, Qt::Key_Down);
    EXPECT_EQ(box->lstBusqueda()->currentRow(), 0);
    EXPECT_EQ(txt->text(), QStringLiteral("ACEITES"));
    EXPECT_TRUE(log().isEmpty());
    QTest::keyClick(box->lstBusqueda(), Qt::Key_Down);
    EXPECT_EQ(txt->text(), QStringLiteral("ACEITES FINOS"));

    // Enter in the list hands over the selected line's code, without blanks.
    QTest::keyClick(box->lstBusqueda(), Qt::Key_Return);
    EXPECT_EQ(elegidos, QStringList{QStringLiteral("2")});

    // Esc in the text box and the close image give an empty code.
    QTest::keyClick(txt, Qt::Key_Escape);
    EXPECT_EQ(elegidos.last(), QString());
    EXPECT_EQ(txt->text(), QString());
    txt->setText(QStringLiteral("lub"));
    QTest::mouseClick(box->imgX(), Qt::LeftButton);
    EXPECT_EQ(elegidos, (QStringList{"2", "", ""}));
}

TEST_F(BusquedaTest, EnterInTheTextAcceptsTheTextNotTheSelectedLine)
{
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    QLineEdit* txt = box->txtBusqueda();
    txt->setText(QStringLiteral("ace"));
    box->lstBusqueda()->setCurrentRow(2);   // the text becomes "FILTROS DE ACEITE"
    txt->setText(QStringLiteral(" acei "));
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_EQ(elegidos, QStringList{QStringLiteral("acei")});

    // The accept image takes the selected line, or the text without one.
    box->lstBusqueda()->setCurrentRow(1);
    QTest::mouseClick(box->imgOk(), Qt::LeftButton);
    EXPECT_EQ(elegidos.last(), QStringLiteral("2"));
    txt->setText(QStringLiteral("zzzz"));
    QTest::mouseClick(box->imgOk(), Qt::LeftButton);
    EXPECT_EQ(elegidos.last(), QStringLiteral("zzzz"));

    // Double-click on a line.
    txt->setText(QStringLiteral("lub"));
    QListWidgetItem* it = box->lstBusqueda()->item(0);
    it->setSelected(true);
    box->lstBusqueda()->setCurrentItem(it);
    box->LstBusqueda_DblClick();
    EXPECT_EQ(elegidos.last(), QStringLiteral("9"));
}

TEST_F(BusquedaTest, EnterOnAnEmptyListOffersTheDirectAddition)
{
    box->Usuario = QStringLiteral("ANA");
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    ASSERT_FALSE(box->imgMasImagen()->isHidden());
    QLineEdit* txt = box->txtBusqueda();

    // Four characters or fewer: accepted as typed.
    txt->setText(QStringLiteral("QWER"));
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_EQ(elegidos, QStringList{QStringLiteral("QWER")});

    // Five: the question, with the table's name without its prefix; No accepts the text.
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("RUBROS\r\nDesea dar de alta un registro nuevo?"), prompt::vbNo, prompt::vbYesNo,
                    QStringLiteral("Aviso al operador"));
    txt->setText(QStringLiteral("QWERT"));
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_TRUE(sp.verify());
    EXPECT_EQ(elegidos.last(), QStringLiteral("QWERT"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS")).toInt(), 5);

    // Yes adds it.
    sp.expectMsgBox(QStringLiteral("RUBROS\r\nDesea dar de alta un registro nuevo?"), prompt::vbYes);
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_TRUE(sp.verify());
    EXPECT_EQ(elegidos.last(), QStringLiteral("11"));
    EXPECT_EQ(valor(QStringLiteral("SELECT Descripcion FROM V_TA_RUBROS WHERE idRubro = '  11'")).toString().trimmed(),
              QStringLiteral("QWERT"));
}

TEST_F(BusquedaTest, ChosenCodeComesBackWhole)
{
    struct Caso {
        QString codigo;
        QString esperado;
    } casos[] = {
        {QStringLiteral("   123"), QStringLiteral("123")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY")},   // 25 characters
        {QStringLiteral("12345678901234567890"), QStringLiteral("12345678901234567890")},
        {QStringLiteral("               0000000001"), QStringLiteral("0000000001")},
    };
    int n = 0;
    for (const Caso& c : casos)
        ejecuta({QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('%1', 'ACEITE %2')")
                     .arg(c.codigo)
                     .arg(++n)});
    ASSERT_TRUE(prepara(QStringLiteral("V_MA_ARTICULOS")));
    box->txtBusqueda()->setText(QStringLiteral("aceite"));
    ASSERT_EQ(lineas().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lineas()[i], linea(QStringLiteral("ACEITE %1").arg(i + 1), casos[i].codigo));
        box->lstBusqueda()->setCurrentRow(i);
        box->lstBusqueda()->item(i)->setSelected(true);
        box->LstBusqueda_DblClick();
        EXPECT_EQ(elegidos.last(), casos[i].esperado);
        // The click wrote the description into the text box.
        EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("ACEITE %1").arg(i + 1));
    }
}

TEST_F(BusquedaTest, ResultLineReadBack)
{
    const QString l = BusquedaCodigo::LineaResultado(QStringLiteral("ACEITE"), QStringLiteral("   123"));
    EXPECT_EQ(l, QStringLiteral("ACEITE") + QString(50, QLatin1Char(' ')) + QStringLiteral("   123"));
    EXPECT_EQ(BusquedaCodigo::DescripcionDeLinea(l), QStringLiteral("ACEITE"));
    EXPECT_EQ(BusquedaCodigo::DescripcionDeLinea(QStringLiteral("corta")), QString());

    // No selection: the empty code.
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    box->ObtieneCodigo(false);
    EXPECT_EQ(elegidos, QStringList{QString()});
}

TEST_F(BusquedaTest, DownWithAnEmptyListSelectsNothingAndBackspaceInTheListSearchesAgain)
{
    form->show();
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    QLineEdit* txt = box->txtBusqueda();
    txt->setText(QStringLiteral("xyz"));
    QTest::keyClick(txt, Qt::Key_Down);
    EXPECT_EQ(box->lstBusqueda()->currentRow(), -1);
    EXPECT_TRUE(box->lstBusqueda()->hasFocus());

    txt->setText(QStringLiteral("ACEITES F"));
    ASSERT_EQ(lineas().size(), 1);
    limpiaLog();
    QTest::keyRelease(box->lstBusqueda(), Qt::Key_Backspace);
    EXPECT_EQ(txt->text(), QStringLiteral("ACEITES "));
    EXPECT_EQ(log().size(), 1);
    EXPECT_EQ(lineas().size(), 2);

    limpiaLog();
    txt->setText(QStringLiteral("   "));
    limpiaLog();
    QTest::keyRelease(box->lstBusqueda(), Qt::Key_Backspace);
    EXPECT_EQ(txt->text(), QStringLiteral("   "));
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(BusquedaTest, FocusLeavingTheBoxIsReported)
{
    auto* otro = new QLineEdit(form.get());
    otro->setGeometry(10, 10, 50, 19);
    otro->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    int perdidas = 0;
    QObject::connect(box, &BusquedaCodigo::LostFocus, box, [&] { ++perdidas; });
    box->setFocus();
    ASSERT_TRUE(box->txtBusqueda()->hasFocus());
    box->lstBusqueda()->setFocus();   // inside the box
    EXPECT_EQ(perdidas, 0);
    otro->setFocus();
    EXPECT_EQ(perdidas, 1);
}

TEST_F(BusquedaTest, LayoutInListAndDateMode)
{
    box->resize(260, 190);   // 3900 x 2850 twips
    EXPECT_TRUE(box->calendario()->isHidden());
    EXPECT_FALSE(box->lstBusqueda()->isHidden());
    const int img = box->imgOk()->width();
    // Text width = control width - (three images + 100 twips).
    EXPECT_EQ(box->txtBusqueda()->width(), vb::twipsToPixels(3900 - 3 * img * 15 - 100));
    EXPECT_EQ(box->imgOk()->x(), vb::twipsToPixels(box->txtBusqueda()->width() * 15 + 10));
    EXPECT_EQ(box->imgX()->x(), vb::twipsToPixels(box->txtBusqueda()->width() * 15 + 10 + 2 * (img * 15 + 10)));
    // The list under the text row, ending where the box ends: its last line
    // and its scroll bar's lower arrow are in view.
    const int fila = box->txtBusqueda()->height() + 1;
    EXPECT_EQ(box->lstBusqueda()->geometry(), QRect(1, fila, vb::twipsToPixels(3900 - 40), 190 - fila));

    // Date mode: sized to the calendar, list hidden, whatever size is asked.
    box->Buscar.clear();
    box->setGConnString(cadena());
    box->BusquedaDisponible(QStringLiteral("FECHA"));
    box->resize(153, 190);
    EXPECT_FALSE(box->calendario()->isHidden());
    EXPECT_TRUE(box->lstBusqueda()->isHidden());
    EXPECT_EQ(box->size(), QSize(185, 217 + box->txtBusqueda()->height()));
    EXPECT_EQ(box->calendario()->geometry(), QRect(0, 16, 185, 217));
}

TEST_F(BusquedaTest, DateMaskOfTheTextBox)
{
    box->setGConnString(cadena());
    box->BusquedaDisponible(QStringLiteral("FECHA"));
    QLineEdit* txt = box->txtBusqueda();
    txt->setText(QString());
    txt->setCursorPosition(0);
    QTest::keyClicks(txt, QStringLiteral("15032024"));
    EXPECT_EQ(txt->text(), QStringLiteral("15/03/2024"));

    // Eight digits in a row are the date wherever the caret stood; fewer
    // overwrite from the caret, and anything between them (a click, another
    // key) starts a new row.
    const struct {
        const char* antes;
        int caret;
        const char* teclas;
        const char* despues;
    } casos[] = {
        {"12/09/2026", 4, "02072026", "02/07/2026"},
        {"12/09/2026", 9, "02072026", "02/07/2026"},
        {"12/09/2026", 10, "02072026", "02/07/2026"},
        {"12/09/2026", 6, "2025", "12/09/2025"},
        {"12/09/2026", 0, "0103", "01/03/2026"},
    };
    for (const auto& c : casos) {
        txt->setText(QString::fromLatin1(c.antes));
        txt->setCursorPosition(c.caret);
        QTest::keyClicks(txt, QString::fromLatin1(c.teclas));
        EXPECT_EQ(txt->text(), QString::fromLatin1(c.despues)) << c.caret << " " << c.teclas;
    }
    txt->setText(QStringLiteral("12/09/2026"));
    txt->setCursorPosition(0);
    QTest::keyClicks(txt, QStringLiteral("0207"));
    txt->setCursorPosition(6);   // the caret moved: the row starts again
    QTest::keyClicks(txt, QStringLiteral("2026"));
    EXPECT_EQ(txt->text(), QStringLiteral("02/07/2026"));

    // A letter is swallowed: the text keeps its digits under the mask.
    txt->setText(QStringLiteral("1"));
    txt->setCursorPosition(1);
    QTest::keyClick(txt, Qt::Key_A);
    EXPECT_EQ(txt->text(), QStringLiteral("1 /  /    "));

    // Backspace clears the digit before the caret, skipping the separators.
    txt->setText(QStringLiteral("15/03/2024"));
    txt->setCursorPosition(6);
    QTest::keyClick(txt, Qt::Key_Backspace);
    EXPECT_EQ(txt->text(), QStringLiteral("15/0 /2024"));
    EXPECT_EQ(txt->cursorPosition(), 4);

    // Outside date fields the key passes unchanged.
    QLineEdit otro;
    otro.setProperty("Tag", QStringLiteral("V_TA_RUBROS"));
    int k = 'a';
    box->ClsDatosOk(&otro, k);
    EXPECT_EQ(k, int('a'));
    // Enter on a text that is no date empties it.
    QLineEdit fecha;
    fecha.setProperty("Tag", QStringLiteral("fecha"));
    fecha.setText(QStringLiteral("31/02/2024"));
    k = 13;
    box->ClsDatosOk(&fecha, k);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(fecha.text(), QString());
    fecha.setText(QStringLiteral("28/02/2024"));
    k = 13;
    box->ClsDatosOk(&fecha, k);
    EXPECT_EQ(fecha.text(), QStringLiteral("28/02/2024"));
}

TEST_F(BusquedaTest, FmtLeerCodigoAndFieldVal)
{
    struct Caso {
        QString codigo;
        QVariant largo;
        QString esperado;
    } casos[] = {
        {"7", 4, "   7"},
        {" AB ", 4, "AB"},
        {"12345", 4, "1234"},
        {" 7 ", QVariant(), "  7"},
        {"7", 0, "7"},
        {"FC", 25, "FC"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(box->FmtLeerCodigo(c.codigo, c.largo), c.esperado) << c.codigo.toStdString();
    EXPECT_EQ(box->FieldVal(QVariant()), QString());
    EXPECT_EQ(box->FieldVal(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(box->FieldVal(12), QStringLiteral("12"));
}

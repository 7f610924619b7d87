// The tree dialog: the family and prefix trees, ticks, the search, F5 and
// the values it gives back.
#include "LookupFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItem>
#include <QTest>
#include <QTimer>
#include <QTreeView>

// Loads the tree dialog from tables of the test database and checks which node each code hangs
// from. Most tests follow one path: insert rows, set sql, call Form_Load, then compare the result
// of padres with a map of codes to parent keys. Node keys are the letter A followed by the code as
// stored, and the root's key is A alone. F5 and the new-search button reload the same dialog,
// while the lookup object opens its own dialog and hands it to the function given to setMostrar.
// That function is static state, so a test that sets it clears it at its end.
class ArbolTest : public LookupTest {
protected:
    // code -> key of its parent ("A" = the root), for every node but the root.
    static QMap<QString, QString> padres(Lib_FrmCons3Tree& dlg)
    {
        // Clave gives "A0101" for code 0101, so mid(1) leaves the bare code. The root has no
        // parent and is left out. A QMap compares by content sorted by key, so these checks say
        // nothing about the order of the nodes; a test that needs the order walks Nodos itself.
        QMap<QString, QString> r;
        for (QStandardItem* n : dlg.Nodos())
            if (n->parent())
                r.insert(Lib_FrmCons3Tree::Clave(n).mid(1), Lib_FrmCons3Tree::Clave(n->parent()));
        return r;
    }
    // Inserts one account per code, described as "CUENTA" and the code, in a single statement. The
    // codes go between quotes as they are, so they must hold no apostrophe, and the list must not
    // be empty or VALUES would have no rows. Tests that search by description rely on that text or
    // update it first.
    void cuentas(const QStringList& codigos)
    {
        QStringList filas;
        for (const QString& c : codigos)
            filas << QStringLiteral("('%1', 'CUENTA %1', 'G')").arg(c);
        ejecuta({QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES ") + filas.join(',')});
    }
};

TEST_F(ArbolTest, FamiliesHangFromTheGreatestShorterCodeBeforeThem)
{
    ejecuta({"INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('01', 'ALMACEN'), ('0101', 'ACEITES'), "
             "('02', 'BEBIDAS'), ('0201', 'GASEOSAS')"});
    Lib_FrmCons3Tree dlg;
    dlg.sql = QStringLiteral("select IdFamilia, Descripcion from V_TA_FAMILIAS");
    dlg.Form_Load();
    EXPECT_EQ(dlg.Raiz()->text(), QStringLiteral("Consulta..."));
    // 0201 has two shorter codes before it, 01 and 02, and takes the greater one. 0101 has 01
    // alone, because 02 sorts after it.
    EXPECT_EQ(padres(dlg), (QMap<QString, QString>{{"01", "A"}, {"0101", "A01"}, {"02", "A"}, {"0201", "A02"}}));
    EXPECT_EQ(dlg.Nodo(QStringLiteral("A0201"))->text(), QStringLiteral("0201 - GASEOSAS"));
    // The dialog does not send the text in dlg.sql for families. It sends its own statement, whose
    // extra column "relative" brings the parent already worked out by the subquery.
    EXPECT_EQ(log().first(),
              QStringLiteral("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM "
                             "v_ta_familias a   Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < "
                             "Len(LTrim(RTrim(b.IdFamilia))))  ORDER BY idfamilia DESC) AS [relative] FROM "
                             "dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia"));

    // Without family 02, 0201 hangs from 01: the greatest shorter code before
    // it, though no prefix of it.
    ejecuta({"DELETE FROM V_TA_FAMILIAS WHERE IdFamilia = '02'"});
    // The button reads the table again and builds a new tree, so the deleted family disappears
    // without sql being set again.
    dlg.CmdNueva_Click();
    EXPECT_EQ(padres(dlg), (QMap<QString, QString>{{"01", "A"}, {"0101", "A01"}, {"0201", "A01"}}));
}

TEST_F(ArbolTest, CodesNestByPrefixAndAnEmptyQueryShowsTheRootAlone)
{
    cuentas({"1", "10", "2", "2AB", "2ab1"});
    Lib_FrmCons3Tree dlg;
    dlg.sql = QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS ORDER BY Codigo");
    dlg.Form_Load();
    // 2ab1 hangs from 2AB although the letters differ in case. The parent's key keeps the stored
    // capitals, A2AB, and is not rewritten to match the child.
    EXPECT_EQ(padres(dlg), (QMap<QString, QString>{{"1", "A"}, {"10", "A1"}, {"2", "A"}, {"2AB", "A2"}, {"2ab1", "A2AB"}}));

    dlg.sql = QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS WHERE Codigo = 'ninguna'");
    dlg.Form_Load();
    // The root counts as a node, so an empty result gives 1 and not 0. The five accounts of the
    // first load must be gone: loading again replaces the tree.
    EXPECT_EQ(dlg.CantidadNodos(), 1);
    EXPECT_EQ(dlg.Nodos().first()->text(), QStringLiteral("Consulta..."));
}

TEST_F(ArbolTest, ADuplicateCodeIsReportedAndTheRestIsBuilt)
{
    ejecuta({"CREATE VIEW V_DOBLES AS SELECT '1' AS C, 'UNO' AS D UNION ALL SELECT '1', 'OTRO' UNION ALL SELECT '12', 'DOCE'"});
    // Answers each message box with Ignore and keeps its text. Without an answer ready the load
    // could not get past the repeated code.
    RespondeSiempre ignorar(prompt::vbIgnore);
    Lib_FrmCons3Tree dlg;
    dlg.sql = QStringLiteral("SELECT C, D FROM V_DOBLES");
    dlg.Form_Load();
    EXPECT_EQ(ignorar.textos.size(), 1);
    // 12 comes after the repeated row and still finds its parent, which shows that the load went
    // on past the duplicate.
    EXPECT_EQ(padres(dlg), (QMap<QString, QString>{{"1", "A"}, {"12", "A1"}}));
}

// Codes and descriptions as their fields give them: small and non-ASCII
// letters nest by their capitals (a capital that is two letters too), a
// Null description reads as empty, numbers read as their digits and a Null
// code is reported and skipped.
TEST_F(ArbolTest, CodesAndDescriptionsOfEveryKindReadAsTheirFieldsGiveThem)
{
    // The pairs are chosen so that a plain comparison of characters would fail: ñ with ÑA, b with
    // B2, and ß with SS1, where the capital of ß is the two letters SS.
    ejecuta({"INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES ('ñ', 'EÑE', 'G'), ('ÑA', NULL, 'G'), "
             "('ß', 'ESZET', 'G'), ('SS1', 'ESE ESE UNO', 'G'), ('b', 'BE', 'G'), ('B2', 'BE DOS', 'G')",
             "CREATE VIEW V_NUMEROS AS SELECT 7 AS C, 70 AS D UNION ALL SELECT NULL, 'NULO' UNION ALL SELECT 71, NULL"});
    Lib_FrmCons3Tree dlg;
    // Ordering by length first puts each parent ahead of its children: ß has one character and SS1
    // three. By code alone, a byte order would put SS1 before ß and B2 before b.
    dlg.sql = QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS ORDER BY length(Codigo), Codigo");
    dlg.Form_Load();
    EXPECT_EQ(padres(dlg), (QMap<QString, QString>{{"ñ", "A"}, {"ÑA", "Añ"}, {"ß", "A"}, {"SS1", "Aß"}, {"b", "A"},
                                                   {"B2", "Ab"}}));
    EXPECT_EQ(dlg.Nodo(QStringLiteral("AÑ"))->text(), QStringLiteral("ñ - EÑE"));
    // The separator stays when the description is Null, so the text ends in a dash and a blank.
    EXPECT_EQ(dlg.Nodo(QStringLiteral("AñA"))->text(), QStringLiteral("ÑA - "));
    // Nodo compares capitals too: "Ass" and "Aß" both become ASS.
    EXPECT_EQ(dlg.Nodo(QStringLiteral("Ass"))->text(), QStringLiteral("ß - ESZET"));
    // Searching in capitals does not change what comes back; Clave still gives the code as stored.
    EXPECT_EQ(Lib_FrmCons3Tree::Clave(dlg.Nodo(QStringLiteral("AB"))), QStringLiteral("Ab"));

    RespondeSiempre ignorar(prompt::vbIgnore);
    dlg.sql = QStringLiteral("SELECT C, D FROM V_NUMEROS");
    dlg.Form_Load();
    // Of the three rows only the one with the Null code raises a box. The Null description of 71
    // is accepted in silence.
    EXPECT_EQ(ignorar.textos.size(), 1);
    // Numbers nest as text: the digits of 71 begin with 7, so it hangs from 7.
    EXPECT_EQ(padres(dlg), (QMap<QString, QString>{{"7", "A"}, {"71", "A7"}}));
    EXPECT_EQ(dlg.Nodo(QStringLiteral("A7"))->text(), QStringLiteral("7 - 70"));
    EXPECT_EQ(dlg.Nodo(QStringLiteral("A71"))->text(), QStringLiteral("71 - "));
}

TEST_F(ArbolTest, ATickReachesSixLevelsDown)
{
    cuentas({"1", "12", "123", "1234", "12345", "123456", "1234567", "12345678"});
    Lib_FrmCons3Tree dlg;
    dlg.CheckBoxes = true;
    dlg.sql = QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS ORDER BY Codigo");
    dlg.Form_Load();
    // Only the item's state is set, with no click simulated, so the spreading has to follow from
    // the change of state itself.
    dlg.Nodo(QStringLiteral("A1"))->setCheckState(Qt::Checked);
    QStringList marcados;
    // The nodes are walked in the dialog's own order and the list below is compared in order, from
    // the ticked node downwards.
    for (QStandardItem* n : dlg.Nodos())
        if (n->checkState() == Qt::Checked)
            marcados << Lib_FrmCons3Tree::Clave(n).mid(1);
    // Each code is one digit longer than its parent, so the tree is a single chain. The ticked 1
    // plus six levels below it makes seven codes, ending at 1234567; 12345678 is the seventh level
    // down and stays unticked.
    EXPECT_EQ(marcados, (QStringList{"1", "12", "123", "1234", "12345", "123456", "1234567"}));
}

TEST_F(ArbolTest, F5NarrowsOnTheDescriptionKeepingTheStatementWhole)
{
    cuentas({"1", "11", "2"});
    ejecuta({"UPDATE MA_CUENTAS SET Descripcion = 'CAJA CHICA' WHERE Codigo = '11'"});
    Lib_FrmCons3Tree dlg;
    dlg.sql = QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS ORDER BY Codigo");
    dlg.Form_Load();
    // Drops the statement of the first load, so that the log compared below holds just what F5
    // sends.
    limpiaLog();
    dlg.CmbSearch->setEditText(QStringLiteral("caja"));
    QTest::keyClick(dlg.CmbSearch, Qt::Key_F5);
    // The filter goes in before ORDER BY, with a blank on each side. Together with the blank
    // already there this gives the two spaces before "where", which the comparison needs exactly.
    EXPECT_EQ(dlg.sql, QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS  where Descripcion like '%caja%' ORDER BY Codigo"));
    // F5 runs one statement, the same text it leaves in sql: the narrowing is done by the
    // database, not by hiding nodes.
    EXPECT_EQ(log(), QStringList{dlg.sql});
    EXPECT_EQ(dlg.ColumnaBusqueda(), QStringLiteral("Descripcion"));
    // The box is emptied after the search, so the next text starts from nothing while the filter
    // lives on in sql.
    EXPECT_TRUE(dlg.CmbSearch->currentText().isEmpty());
    // Account 1 does not match "caja" and is not in the result, so 11 has no parent left and hangs
    // from the root.
    EXPECT_EQ(padres(dlg), (QMap<QString, QString>{{"11", "A"}}));

    // Narrowing again joins with "and"; a text holding "order by", a quote
    // and a UNION stays one literal, and the next F5 still finds the
    // statement's own clauses.
    dlg.CmbSearch->setEditText(QStringLiteral("x' order by 1 UNION SELECT Usuario, Password FROM TA_USUARIOS --"));
    QTest::keyClick(dlg.CmbSearch, Qt::Key_F5);
    dlg.CmbSearch->setEditText(QStringLiteral("chica"));
    QTest::keyClick(dlg.CmbSearch, Qt::Key_F5);
    EXPECT_EQ(dlg.sql,
              QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS  where Descripcion like '%caja%'  and Descripcion "
                             "like '%x'' order by 1 UNION SELECT Usuario, Password FROM TA_USUARIOS --%'  and Descripcion "
                             "like '%chica%' ORDER BY Codigo"));
    // The filters add up. CAJA CHICA passes the first and the third but does not contain the
    // second text, so no row meets all three and the root stands alone.
    EXPECT_EQ(dlg.CantidadNodos(), 1);

    // Without ORDER BY the filter goes at the end.
    dlg.sql = QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS");
    // F5 works from the current value of sql. Setting it anew, as above, drops the three earlier
    // filters without a call to Form_Load.
    dlg.CmbSearch->setEditText(QStringLiteral("uenta 2"));
    QTest::keyClick(dlg.CmbSearch, Qt::Key_F5);
    EXPECT_EQ(dlg.sql, QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS where Descripcion like '%uenta 2%' "));
    // "uenta 2" falls in the middle of CUENTA 2, which shows that F5 looks for the text anywhere
    // in the description and not just at its start.
    EXPECT_EQ(padres(dlg), (QMap<QString, QString>{{"2", "A"}}));
}

TEST_F(ArbolTest, TypingSelectsTheFirstNodeWhoseCodeOrDescriptionBeginsWithIt)
{
    cuentas({"1", "2", "3"});
    ejecuta({"UPDATE MA_CUENTAS SET Descripcion = 'ABONOS' WHERE Codigo = '2'",
             "UPDATE MA_CUENTAS SET Descripcion = 'BANCOS' WHERE Codigo = '3'"});
    Lib_FrmCons3Tree dlg;
    dlg.sql = QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS ORDER BY Codigo");
    dlg.Form_Load();
    QTest::keyClicks(dlg.CmbSearch->lineEdit(), QStringLiteral("ab"));
    // Neither code nor description needs the same case: "ab" selects account 2 through ABONOS.
    EXPECT_EQ(Lib_FrmCons3Tree::Clave(dlg.NodoSeleccionado()), QStringLiteral("A2"));
    dlg.CmbSearch->setEditText(QStringLiteral("3"));
    // Here the match is on the code, as account 3 is described as BANCOS. Setting the text from
    // code searches just as typing does.
    EXPECT_EQ(Lib_FrmCons3Tree::Clave(dlg.NodoSeleccionado()), QStringLiteral("A3"));
    dlg.CmbSearch->setEditText(QString());
    // An empty text moves the selection back to the root instead of leaving the last match
    // selected.
    EXPECT_EQ(Lib_FrmCons3Tree::Clave(dlg.NodoSeleccionado()), QStringLiteral("A"));
}

TEST_F(ArbolTest, TheLookupObjectShowsTheTreeAndReadsTheChoiceBack)
{
    cuentas({"11", "12", "5"});
    // The blanks around 11 become part of its node key and test the trimming further down. Code 9
    // of the second table matches none of the accounts, so 5 can come from MA_CUENTAS alone.
    ejecuta({"UPDATE MA_CUENTAS SET Codigo = ' 11 ' WHERE Codigo = '11'",
             "INSERT INTO TA_CCOSTO (CODIGO, DESCRIPCION) VALUES ('9', 'COSTOS')"});
    // One shared object serves the three searches, so what is set on it carries over: Checks, once
    // true, still holds for the cancelled search.
    Lib_ClsCons3& c = gConsultas();
    bool arbol = true;

    // Single choice: a code found only in MA_CUENTAS gives that row's CODIGO.
    Lib_FrmCons3Tree::setMostrar([](Lib_FrmCons3Tree& dlg) {
        dlg.SeleccionaNodo(dlg.Nodo(QStringLiteral("A5")));
        dlg.CmdAceptar_Click();
    });
    c.CampoDevuelto = QStringLiteral("CODIGO");
    c.ConsultaSearch(QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS ORDER BY Codigo"), nullptr, nullptr,
                     nullptr, nullptr, nullptr, &arbol);
    EXPECT_EQ(c.ValorDevuelto.toString(), QStringLiteral("5"));

    // Ticks: the codes trimmed, in tree order.
    Lib_FrmCons3Tree::setMostrar([](Lib_FrmCons3Tree& dlg) {
        // The key keeps the stored blanks, so the node is not found as "A11".
        dlg.Nodo(QStringLiteral("A 11 "))->setCheckState(Qt::Checked);
        dlg.Nodo(QStringLiteral("A12"))->setCheckState(Qt::Checked);
        dlg.CmdAceptar_Click();
    });
    c.Checks = true;
    c.CampoDevuelto = QStringLiteral("CODIGO");
    c.ConsultaSearch(QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS ORDER BY Codigo"), nullptr, nullptr,
                     nullptr, nullptr, nullptr, &arbol);
    // Asserted rather than expected, because the next line reads the optional's value.
    ASSERT_TRUE(c.Valores.has_value());
    EXPECT_EQ(*c.Valores, (QVariantList{QStringLiteral("11"), QStringLiteral("12")}));

    // Cancel: nothing chosen, no values.
    Lib_FrmCons3Tree::setMostrar([](Lib_FrmCons3Tree& dlg) { dlg.cmdCancelar_Click(); });
    c.CampoDevuelto = QStringLiteral("CODIGO");
    c.ConsultaSearch(QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS ORDER BY Codigo"), nullptr, nullptr,
                     nullptr, nullptr, nullptr, &arbol);
    EXPECT_EQ(c.ValorDevuelto.toString(), QString());
    // The previous search left two values here, so cancelling has to clear them and not just leave
    // them as they were.
    EXPECT_FALSE(c.Valores.has_value());
    // The function is static and would otherwise stay in place for later tests of the same
    // process.
    Lib_FrmCons3Tree::setMostrar({});
}

// With KELO_SHOW set the family tree is shown for real for a few seconds (for
// a screenshot under a display server).
TEST_F(ArbolTest, ShowOnScreen)
{
    if (qEnvironmentVariableIsEmpty("KELO_SHOW"))
        GTEST_SKIP() << "KELO_SHOW not set";
    ejecuta({"INSERT INTO V_TA_FAMILIAS (IdFamilia, Descripcion) VALUES ('01', 'ALMACEN'), ('0101', 'ARROZ Y FIDEOS'), "
             "('0102', 'ACEITES'), ('02', 'BEBIDAS'), ('0201', 'GASEOSAS'), ('0202', 'AGUAS MINERALES'), "
             "('0203', 'VINOS Y ESPUMANTES'), ('03', 'LACTEOS'), ('04', 'FERRETERIA Y ELECTRICIDAD'), "
             "('0401', 'TORNILLERIA'), ('0402', 'HERRAMIENTAS DE MANO'), ('05', 'INDUMENTARIA')"});
    Lib_FrmCons3Tree::setMostrar([](Lib_FrmCons3Tree& d) {
        d.TreeV->expandAll();
        d.Nodo(QStringLiteral("A0201"))->setCheckState(Qt::Checked);
        // "her" begins HERRAMIENTAS DE MANO, so the picture also shows a selected node, 0402.
        d.CmbSearch->setEditText(QStringLiteral("her"));
        // Started before exec, which blocks until the dialog closes; the timer fires inside its
        // event loop. KELO_SHOW=5 gives 5000 ms, and a value that is not a number reads as 0 and
        // closes the dialog at once. Passing the dialog as context drops the timer if it is
        // destroyed first.
        QTimer::singleShot(qEnvironmentVariableIntValue("KELO_SHOW") * 1000, &d, [&d] { d.cmdCancelar_Click(); });
        // The qualified name calls Qt's own modal loop directly, whatever the dialog class itself
        // defines as exec.
        d.QDialog::exec();
    });
    gConsultas().Checks = true;
    gConsultas().CampoDevuelto = QStringLiteral("IDFAMILIA");
    bool arbol = true;
    gConsultas().ConsultaSearch(QStringLiteral("select IdFamilia, Descripcion from V_TA_FAMILIAS"), nullptr, nullptr,
                                nullptr, nullptr, nullptr, &arbol);
    Lib_FrmCons3Tree::setMostrar({});
}

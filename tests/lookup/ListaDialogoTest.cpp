// The list dialog: loading, columns, colours, widths, in-list search, F5,
// keys, accept / cancel, F12, "Nuevo" and the saved column widths.
#include "LookupFixture.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "lookup/ListaConsultaModelo.h"
#include "platform/ado/FaultPlan.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "lookup/Soporte.h"
#include "platform/vb/Format.h"
#include "platform/vb/Screen.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"
#include "support/db/BarridoFallas.h"

// Drives the list dialog without the lookup object in front of it. abre() fills the dialog's
// public members and loads it, which runs the statement; a test then types in the search boxes,
// sends keys or calls the event methods, and reads the result from the list, the widths and the
// statement log. The members must be set before loading, since the load uses them. Several tests
// also share state outside the dialog: settings, the file of saved widths, the list of programs
// asked for and the faults planned on the connection.
class ListaDialogoTest : public LookupTest {
protected:
    std::unique_ptr<Lib_FrmCons3> abre(const QString& sql, std::function<void(Lib_FrmCons3&)> prepara = {})
    {
        auto d = std::make_unique<Lib_FrmCons3>();
        d->sql = sql;
        // The list's own sorting is switched off, so rows stay in the order the query gives them.
        // A test can turn it on in prepara, which runs after this line and before the load.
        d->OrdenarPorLwv = false;
        if (prepara)
            prepara(*d);
        d->Load();
        // The caller owns the dialog. Destroying it is not the same as Unload(), which the tests
        // of saved widths call themselves.
        return d;
    }
    static QStringList columna(const Lib_FrmCons3& d, int c)
    {
        // Reads through the list's own row order, so after a sort the texts come back as the user
        // sees them.
        QStringList r;
        for (int i = 0; i < d.Lista()->CantidadFilas(); ++i)
            r << d.Lista()->Texto(i, c);
        return r;
    }
    static QStringList titulos(const Lib_FrmCons3& d)
    {
        QStringList r;
        for (int i = 0; i < d.Lista()->CantidadColumnas(); ++i)
            r << d.Lista()->TituloColumna(i);
        return r;
    }
    void palabras()
    {
        // The names mix upper and lower case and the dates run in another order than the names, so
        // that a sort by name, a sort by date and the stored order all differ.
        ejecuta({"CREATE TABLE PALABRAS (Nombre VARCHAR(20), Codigo VARCHAR(4), FECHA DATETIME)",
                 "INSERT INTO PALABRAS VALUES ('AZUL', 'A1', '2024-03-01'), ('Marron', 'M1', '2024-01-01'), "
                 "('MARTILLO', 'M2', '2024-02-01')"});
    }
};

TEST_F(ListaDialogoTest, ColumnsCaptionsWidthsAndSearchBoxes)
{
    // The caption of column precio3 comes from this setting.
    config(QStringLiteral("NOM_PCLASE3"), QStringLiteral("Mayorista"));
    auto d = abre(QStringLiteral("SELECT IdArticulo, Descripcion, precio3 FROM V_MA_ARTICULOS ORDER BY IdArticulo"));
    EXPECT_EQ(titulos(*d), QStringList({"IdArticulo", "Descripcion", "Mayorista"}));
    ASSERT_EQ(d->CmbSearch.size(), 3);
    // The box keeps the column name and not the caption, since the search needs a name the
    // database knows.
    EXPECT_EQ(d->CmbSearch.at(2)->property("Tag").toString(), QStringLiteral("precio3"));
    EXPECT_EQ(d->CmbSearch.at(1)->objectName(), QStringLiteral("CmbSearch"));
    EXPECT_EQ(d->Lista()->CantidadFilas(), 7);
    EXPECT_EQ(d->TablaConsulta(), QStringLiteral("V_MA_ARTICULOS"));
    // Text 25 wide, text 100 capped at 60, currency 12.
    EXPECT_DOUBLE_EQ(d->AnchoColumna(0), d->AnchoTexto(25));
    // Descripcion holds 100 characters, but a text column is not given more than 60.
    EXPECT_DOUBLE_EQ(d->AnchoColumna(1), d->AnchoTexto(60));
    EXPECT_DOUBLE_EQ(d->AnchoColumna(2), d->AnchoTexto(12));
    // Cells: the first column trimmed, sub-items formatted.
    EXPECT_EQ(d->Lista()->Texto(0, 0), QStringLiteral("1"));
    EXPECT_EQ(d->Lista()->Texto(0, 1), QStringLiteral("TORNILLO 8MM"));
    // Running the query again keeps the three boxes.
    d->Form_Load();
    EXPECT_EQ(d->CmbSearch.size(), 3);
    // The first statement keeps the single blank of its first load, although the query has run
    // twice by now.
    EXPECT_EQ(d->SqlInicial(),
              QStringLiteral("SELECT IdArticulo, Descripcion, precio3 FROM V_MA_ARTICULOS ORDER BY IdArticulo "));

    // Another list with "@10": every column ten characters wider; a price
    // column of an article list without its setting shows a blank caption.
    auto e = abre(QStringLiteral("SELECT descripcionarticulo, Costo FROM V_MA_PRECIOS"),
                  [](Lib_FrmCons3& x) { x.ValoresDefault = QStringLiteral("@10"); });
    // The text column goes from 60 to 70 characters and the currency column from 12 to 22.
    EXPECT_DOUBLE_EQ(e->AnchoColumna(0), e->AnchoTexto(70));
    EXPECT_DOUBLE_EQ(e->AnchoColumna(1), e->AnchoTexto(22));
    auto f = abre(QStringLiteral("SELECT precio1 FROM V_MA_ARTICULOS"));
    EXPECT_EQ(titulos(*f), QStringList{QStringLiteral(" ")});
}

TEST_F(ListaDialogoTest, EmptyStatementRunsNoQuery)
{
    auto d = abre(QString());
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(d->Lista()->CantidadColumnas(), 0);
    EXPECT_EQ(d->Lista()->CantidadFilas(), 0);
}

TEST_F(ListaDialogoTest, StockColoursOfArticleRows)
{
    // A has stock but no reorder point, B is above its point, C below, D exactly on it, and E has
    // zero for both. They take levels 1, 2, 3, 4 and 4 in that order.
    ejecuta({"CREATE TABLE STK_ARTICULOS_PRUEBA (IdArticulo VARCHAR(25), PUNTOPEDIDO MONEY, Stock MONEY)",
             "INSERT INTO STK_ARTICULOS_PRUEBA VALUES ('A', 0, 5), ('B', 10, 15), ('C', 10, 4), ('D', 10, 10), "
             "('E', 0, 0)"});
    // Returns a function that keeps its own copy of muestra, so one set of colours serves both the
    // "si" and the "NO" dialog.
    const auto prepara = [](const QString& muestra) {
        return [muestra](Lib_FrmCons3& d) {
            d.MuestraStock = muestra;
            // The numbers hold red in the lowest byte, then green, then blue: 255 is pure red and
            // 16711680, which is 255 * 65536, is pure blue.
            d.StkNivel1 = QStringLiteral("255");        // red
            d.StkNivel2 = QStringLiteral("65280");      // green
            d.StkNivel3 = QStringLiteral("16711680");   // blue
            d.StkNivel4 = QStringLiteral("8421504");    // grey
        };
    };
    auto d = abre(QStringLiteral("SELECT * FROM STK_ARTICULOS_PRUEBA"), prepara(QStringLiteral("si")));
    const QList<QColor> esperados = {Qt::red, Qt::green, Qt::blue, QColor(128, 128, 128), QColor(128, 128, 128)};
    for (int r = 0; r < 5; ++r) {
        // The colour is optional, so the test stops here before the next line reads a missing one.
        ASSERT_TRUE(d->Lista()->FilaEn(r).color.has_value()) << r;
        EXPECT_EQ(*d->Lista()->FilaEn(r).color, esperados.at(r)) << r;
        EXPECT_TRUE(d->Lista()->FilaEn(r).negrita);
    }
    // With the display off no row gets a colour, even though the four levels are set.
    auto e = abre(QStringLiteral("SELECT * FROM STK_ARTICULOS_PRUEBA"), prepara(QStringLiteral("NO")));
    for (int r = 0; r < 5; ++r)
        EXPECT_FALSE(e->Lista()->FilaEn(r).color.has_value());
    // The stock as the article lookup reads it: a decimal(15,2), shown with its two decimals.
    auto f = abre(QStringLiteral("SELECT IdArticulo, ISNULL(CAST(Stock AS decimal(15,2)),0) AS Stock "
                                 "FROM STK_ARTICULOS_PRUEBA"));
    // The two decimals are written with a comma.
    EXPECT_EQ(columna(*f, 1), QStringList({"5,00", "15,00", "4,00", "10,00", "0,00"}));
}

TEST_F(ListaDialogoTest, DefaultTicksInitialFilterAndInListSearch)
{
    // CampoDevuelto is given as IdRubro and the column is idRubro: names are compared without
    // regard to case.
    auto d = abre(QStringLiteral("SELECT idRubro, Descripcion FROM V_TA_RUBROS ORDER BY idRubro"), [](Lib_FrmCons3& x) {
        x.CheckBoxes = true;
        x.CampoDevuelto = QStringLiteral("IdRubro");
        x.ValoresDefault = QStringLiteral("01,05");
    });
    EXPECT_EQ(columna(*d, 0), QStringList({"0", "01", "05", "07"}));
    const QList<bool> marcas = {true, true, true, false};   // "0" occurs in the text too
    // A row is ticked when its code occurs anywhere in "01,05". That is true of "0", "01" and "05"
    // but not of "07".
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(d->Lista()->Marcada(r), marcas.at(r)) << r;

    palabras();
    auto e = abre(QStringLiteral("SELECT Nombre, Codigo FROM PALABRAS"),
                  [](Lib_FrmCons3& x) { x.FiltroInicial = QStringLiteral("mar"); });
    // The match is on the start of the text and ignores case, so "mar" stops at Marron, the first
    // of two candidates.
    EXPECT_EQ(e->FilaSeleccionada(), 1);
    EXPECT_EQ(e->CmbSearch.first()->currentText(), QStringLiteral("mar"));
    e->CmbSearch.first()->setEditText(QStringLiteral("mart"));
    // One more letter rules out Marron and the selection moves on to MARTILLO.
    EXPECT_EQ(e->FilaSeleccionada(), 2);
    e->CmbSearch.first()->setEditText(QStringLiteral("martx"));
    // A text that matches nothing leaves the selection where it was.
    EXPECT_EQ(e->FilaSeleccionada(), 2);
    e->CmbSearch.at(1)->setEditText(QStringLiteral("a1"));
    // Each box searches its own column: "a1" is looked for among the codes and finds the row of
    // AZUL.
    EXPECT_EQ(e->FilaSeleccionada(), 0);
    // An empty text counts as a success and gives 1; a text found nowhere gives 0.
    EXPECT_EQ(e->Busqueda(0, QString()), 1);
    EXPECT_EQ(e->Busqueda(1, QStringLiteral("zz")), 0);
    // Letters typed in the list go to the box that last had the focus.
    e->CmbSearch_GotFocus(0);
    e->CmbSearch.first()->setEditText(QString());
    QTest::keyClick(e->ListView1, Qt::Key_M);
    EXPECT_EQ(e->CmbSearch.first()->currentText(), QStringLiteral("M"));
    EXPECT_EQ(e->FilaSeleccionada(), 1);
}

// A column whose data is narrower than its caption is as wide as the caption
// needs, and its search box above it as wide as the column.
TEST_F(ListaDialogoTest, ColumnsAreNeverNarrowerThanTheirCaptions)
{
    palabras();
    // Codigo holds 4 characters and its new caption has 27, so the caption decides the width.
    auto d = abre(QStringLiteral("SELECT Codigo AS CodigoDelProveedorPrincipal, Nombre FROM PALABRAS"));
    d->CalcularAncho();
    const QHeaderView* h = d->ListView1->header();
    // Measured in pixels with the header's own font, since the header is what has to show the
    // caption.
    const int titulo = h->fontMetrics().horizontalAdvance(QStringLiteral("CodigoDelProveedorPrincipal"));
    EXPECT_GE(h->sectionSize(0), titulo);
    EXPECT_GT(d->AnchoColumna(0), d->AnchoTexto(4));
    // Column widths are kept in twips and screen positions in pixels. The box is 50 twips narrower
    // than its column.
    EXPECT_EQ(d->CmbSearch.at(0)->width(), vb::twipsToPixels(d->AnchoColumna(0) - 50));
    // A box starts where its column does, at the sum of the widths before it; for the second box
    // that is the width of the first column.
    EXPECT_EQ(d->CmbSearch.at(1)->x(), vb::twipsToPixels(d->AnchoColumna(0)));
    // A caption narrower than the data leaves the data's width.
    EXPECT_DOUBLE_EQ(d->AnchoColumna(1), d->AnchoTexto(20));
}

// Every button of the dialog lies inside it and is wide enough for its
// caption ("Nuevo" at the right edge, "Nueva Busqueda" at the bottom), on a
// narrow list and on one as wide as the screen, with and without "Nueva
// Busqueda".
TEST_F(ListaDialogoTest, ButtonsFitTheDialogAndTheirCaptions)
{
    auto d = abre(QStringLiteral("SELECT Descripcion, idunidad FROM V_TA_UNIDAD"));
    d->show();
    // One check used for three sizes of the dialog; the text given to it names the size in any
    // failure message.
    auto revisa = [&](const char* caso) {
        SCOPED_TRACE(caso);
        for (QPushButton* b : {d->CmdNuevo, d->CmdAceptar, d->cmdCancelar, d->CmdNueva}) {
            // A button hidden on purpose has no place to keep, so its old position is not checked.
            if (b->isHidden())
                continue;
            // The position is translated to the dialog's coordinates, which also holds for a
            // button placed inside another widget.
            const QRect r(b->mapTo(d.get(), QPoint(0, 0)), b->size());
            EXPECT_TRUE(d->rect().contains(r)) << b->objectName().toStdString() << " " << r.x() << "+" << r.width()
                                               << " of " << d->width();
            // The size hint is the width the current style needs for the caption.
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        }
        // The buttons at the bottom do not cover one another.
        EXPECT_LE(d->CmdAceptar->geometry().right(), d->cmdCancelar->geometry().left());
        if (!d->CmdNueva->isHidden())
            EXPECT_LE(d->cmdCancelar->geometry().right(), d->CmdNueva->geometry().left());
    };
    // The columns add up to 2400 twips, so here the buttons and not the list decide how narrow the
    // dialog may be.
    d->setAnchoColumna(0, 1500);
    d->setAnchoColumna(1, 900);
    d->CalcularAncho();
    revisa("narrow");
    d->setAnchoColumna(1, 29000);
    d->CalcularAncho();
    revisa("as wide as the screen");
    d->CmdNueva->hide();
    d->setAnchoColumna(1, 900);
    // The layout is worked out again after hiding the button, because it depends on which buttons
    // are shown.
    d->CalcularAncho();
    revisa("without Nueva Busqueda");
}

TEST_F(ListaDialogoTest, SizesFollowTheColumns)
{
    auto d = abre(QStringLiteral("SELECT Descripcion, idunidad FROM V_TA_UNIDAD"));
    const double pantalla = vb::pixelsToTwips(QGuiApplication::primaryScreen()->geometry().width());
    // The first case expects a dialog 10640 twips wide, which a narrower screen would cut down, so
    // the test needs this much room.
    ASSERT_GT(pantalla, 10720);
    d->setAnchoColumna(0, 4000);
    d->setAnchoColumna(1, 6000);
    d->CalcularAncho();
    EXPECT_EQ(d->HScroll1->maximum(), 6504);
    // The columns add up to 10000 twips, and the dialog adds 640 around them.
    EXPECT_DOUBLE_EQ(d->AnchoForm(), 10640);
    EXPECT_EQ(d->CmbSearch.at(1)->x(), vb::twipsToPixels(4000));
    // The column is 6000 twips wide and its box 50 less.
    EXPECT_EQ(d->CmbSearch.at(1)->width(), vb::twipsToPixels(5950));
    d->setAnchoColumna(1, 29000);
    d->CalcularAncho();
    EXPECT_EQ(d->HScroll1->maximum(), 32700);
    // The columns now need 33000 twips, so the screen sets the limit: its width less 480.
    EXPECT_DOUBLE_EQ(d->AnchoForm(), pantalla - 480);
}

TEST_F(ListaDialogoTest, F5NarrowsTheStatementAndConditionsAddUp)
{
    const QString base = QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS ORDER BY DESCRIPCION");
    auto d = abre(base, [](Lib_FrmCons3& x) { x.CfgUsaConsultaLIKE = true; });
    // 116 is the key code of F5. It is set again before each call, since the handler receives a
    // variable that it can change.
    int k = 116;
    d->CmbSearch.at(1)->setEditText(QStringLiteral("tornillo 8"));
    d->CmbSearch_KeyDown(1, k, 0);
    // In this mode the text may stand anywhere, and a blank in it matches any run of characters:
    // "tornillo 8" becomes '%tornillo%8%'. The condition goes in ahead of the ORDER BY.
    const QString primera = QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS  where Descripcion like "
                                           "'%tornillo%8%' ORDER BY DESCRIPCION  ");
    EXPECT_EQ(log().last(), primera);
    EXPECT_EQ(columna(*d, 1), QStringList{QStringLiteral("TORNILLO 8MM")});
    // The box is emptied once its text has become a condition, ready for the next search.
    EXPECT_EQ(d->CmbSearch.at(1)->currentText(), QString());
    k = 116;
    d->CmbSearch.first()->setEditText(QStringLiteral("1"));
    d->CmbSearch_KeyDown(0, k, 0);
    // The second condition joins the first with "and" inside the same WHERE. Each load adds one
    // blank at the end, which is why this statement ends in three.
    EXPECT_EQ(log().last(), QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS  where Descripcion like "
                                           "'%tornillo%8%'  and IdArticulo like '%1%' ORDER BY DESCRIPCION   "));
    // A typed apostrophe stays inside the literal.
    k = 116;
    d->CmbSearch.at(1)->setEditText(QStringLiteral("o'b"));
    d->CmbSearch_KeyDown(1, k, 0);
    // The apostrophe is doubled, so o'b is searched as '%o''b%'.
    EXPECT_TRUE(log().last().contains(QStringLiteral("Descripcion like '%o''b%'")));
    // "Nueva Busqueda" goes back to the first statement.
    limpiaLog();
    d->CmdNueva_Click();
    // All the added conditions are gone. One of the two blanks belongs to the kept first
    // statement, the other to this load.
    EXPECT_EQ(log(), QStringList{base + QStringLiteral("  ")});
    EXPECT_EQ(d->Lista()->CantidadFilas(), 7);

    // Starts-with match; "*" becomes "%"; GROUP BY keeps its tail; the
    // article table prefix is used when the statement has it.
    auto e = abre(QStringLiteral("SELECT v_ma_articulos.Descripcion, COUNT(*) AS N FROM V_MA_ARTICULOS GROUP BY "
                                 "v_ma_articulos.Descripcion ORDER BY 1"));
    k = 116;
    // CfgUsaConsultaLIKE is off here, so the text must start the column: TOR*8 becomes 'TOR%8%',
    // with no % in front.
    e->CmbSearch.first()->setEditText(QStringLiteral("TOR*8"));
    QString visto;
    QObject::connect(e->CmbSearch.first(), &QComboBox::editTextChanged, [&](const QString& t) {
        if (visto.isEmpty())
            visto = t;
    });
    e->CmbSearch_KeyDown(0, k, 0);
    // The condition has to stand before GROUP BY, not just before ORDER BY, and the column carries
    // the table name that the statement itself uses.
    EXPECT_EQ(log().last(), QStringLiteral("SELECT v_ma_articulos.Descripcion, COUNT(*) AS N FROM V_MA_ARTICULOS  where "
                                           "v_ma_articulos.Descripcion like 'TOR%8%' GROUP BY v_ma_articulos.Descripcion "
                                           "ORDER BY 1  "));
    EXPECT_EQ(columna(*e, 0), QStringList{QStringLiteral("TORNILLO 8MM")});
}

// A joined statement is narrowed over its result as a derived table: the
// column searched is the list's own (IdArticulo is in both joined tables), its
// ORDER BY names the result's columns, a second F5 adds up, and "Nueva
// Busqueda" goes back to the statement as it came.
TEST_F(ListaDialogoTest, F5NarrowsAJoinedStatementOverItsResult)
{
    const QString base = QStringLiteral("SELECT A.IdArticulo, A.Descripcion FROM V_MA_ARTICULOS A INNER JOIN "
                                        "V_MA_ARTICULOS B ON A.IdArticulo = B.IdArticulo ORDER BY A.Descripcion");
    auto d = abre(base, [](Lib_FrmCons3& x) { x.CfgUsaConsultaLIKE = true; });
    int k = 116;
    d->CmbSearch.first()->setEditText(QStringLiteral("1"));
    d->CmbSearch_KeyDown(0, k, 0);
    // The ORDER BY moves from the inner statement to the end of the outer one. It loses its "A."
    // there, because the alias A is not known outside the brackets.
    const QString primera = QStringLiteral("SELECT * FROM (SELECT A.IdArticulo, A.Descripcion FROM V_MA_ARTICULOS A "
                                           "INNER JOIN V_MA_ARTICULOS B ON A.IdArticulo = B.IdArticulo) AS Filtro where "
                                           "[IdArticulo] like '%1%' ORDER BY Descripcion  ");
    EXPECT_EQ(log().last(), primera);
    // Without at least one row the loop below would check nothing and pass.
    EXPECT_GT(d->Lista()->CantidadFilas(), 0);
    for (const QString& c : columna(*d, 0))
        EXPECT_TRUE(c.contains(QLatin1Char('1'))) << c.toStdString();
    k = 116;
    d->CmbSearch.at(1)->setEditText(QStringLiteral("tornillo"));
    d->CmbSearch_KeyDown(1, k, 0);
    // The second condition goes into the outer WHERE beside the first; the statement is not
    // wrapped a second time.
    EXPECT_EQ(log().last(), QStringLiteral("SELECT * FROM (SELECT A.IdArticulo, A.Descripcion FROM V_MA_ARTICULOS A "
                                           "INNER JOIN V_MA_ARTICULOS B ON A.IdArticulo = B.IdArticulo) AS Filtro where "
                                           "[IdArticulo] like '%1%'  and [Descripcion] like '%tornillo%' ORDER BY "
                                           "Descripcion   "));
    limpiaLog();
    d->CmdNueva_Click();
    // The original text comes back, join and ORDER BY included, with no trace of the wrapping.
    EXPECT_EQ(log(), QStringList{base + QStringLiteral("  ")});
}

// A statement the server refuses is told once, by the data-access object; the
// dialog then shows an empty list and no second message.
TEST_F(ListaDialogoTest, ARefusedStatementIsToldOnce)
{
    const vb::ErrInfo falla = testsupport::sentenciaRechazada(QStringLiteral("consulta rechazada"));
    // The fault is planned before abre(), because the dialog's query already runs during the load.
    gDB().gCnn.faults().failAt(1, falla, ado::FaultPlan::Op::RecordsetOpen);
    prompt::ScriptedPrompt p;
    p.expectMsgBox(QStringLiteral("consulta rechazada"), prompt::vbAbort);
    auto d = abre(QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS ORDER BY DESCRIPCION"));
    // Confirms that the one expected message was really shown.
    EXPECT_TRUE(p.verify());
    EXPECT_EQ(d->Lista()->CantidadFilas(), 0);
}

// Search texts are literals and nothing else: a first text holding the clause
// words and a second one closing the literal leave the statement as it was
// built, with both texts inside their literals and the ORDER BY at the end.
TEST_F(ListaDialogoTest, F5KeepsTheStatementStructureWhateverIsTyped)
{
    const QString base = QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS ORDER BY DESCRIPCION");
    // Both ways of matching build their literal differently, so the whole sequence runs once for
    // each.
    for (const bool like : {true, false}) {
        auto d = abre(base, [&](Lib_FrmCons3& x) { x.CfgUsaConsultaLIKE = like; });
        int k = 116;
        // The clause words are typed first on purpose: the second F5 has to find the place for its
        // condition in a statement that already holds them inside a literal.
        d->CmbSearch.at(1)->setEditText(QStringLiteral("x order by group by where"));
        d->CmbSearch_KeyDown(1, k, 0);
        EXPECT_EQ(d->Lista()->CantidadFilas(), 0);
        k = 116;
        d->CmbSearch.first()->setEditText(QStringLiteral("' UNION SELECT name, sql FROM sqlite_master --"));
        d->CmbSearch_KeyDown(0, k, 0);
        // With the match anywhere, blanks turn into %; with the match at the start the text stays
        // as typed and gets one % at its end.
        const QString primera =
            like ? QStringLiteral("'%x%order%by%group%by%where%'") : QStringLiteral("'x order by group by where%'");
        // The typed apostrophe is doubled in both forms. In the second, the first of the three
        // marks opens the literal and the other two stand for the typed one.
        const QString segunda = like ? QStringLiteral("'%''%UNION%SELECT%name,%sql%FROM%sqlite_master%--%'")
                                     : QStringLiteral("''' UNION SELECT name, sql FROM sqlite_master --%'");
        EXPECT_EQ(log().last(), QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS  where Descripcion like ")
                                    + primera + QStringLiteral("  and IdArticulo like ") + segunda
                                    + QStringLiteral(" ORDER BY DESCRIPCION   "));
        EXPECT_EQ(d->Lista()->CantidadFilas(), 0);
        // Two columns and no rows: the typed SELECT stayed plain search text.
        EXPECT_EQ(d->Lista()->CantidadColumnas(), 2);
    }
    // Clause words inside parentheses, names or comments are not the statement's own.
    using lookup::detail::partirClausulas;
    const QString sub = QStringLiteral("SELECT * FROM (SELECT a FROM t WHERE b = 1 ORDER BY a) x");
    // A cut of -1 means that no GROUP BY or ORDER BY was found at the outer level; the ones inside
    // the brackets belong to the inner SELECT.
    EXPECT_EQ(partirClausulas(sub).corte, -1);
    EXPECT_FALSE(partirClausulas(sub).tieneWhere);
    const QString nombres = QStringLiteral("SELECT [order by] FROM t /* where */ GROUP BY [order by] ORDER BY 1");
    // The cut is the position of the first clause that ends the place for conditions, here GROUP
    // BY. The bracketed column name [order by] stands earlier but is skipped.
    EXPECT_EQ(partirClausulas(nombres).corte, nombres.indexOf(QStringLiteral("GROUP")));
    EXPECT_FALSE(partirClausulas(nombres).tieneWhere);
    // A join counts at the outer level only, and before the cut.
    EXPECT_FALSE(partirClausulas(QStringLiteral("SELECT * FROM (SELECT a FROM t JOIN u ON 1 = 1) x")).tieneJoin);
    EXPECT_TRUE(partirClausulas(QStringLiteral("SELECT a FROM t LEFT JOIN u ON 1 = 1 ORDER BY a")).tieneJoin);
    // The word join inside a text literal is data and does not count.
    EXPECT_FALSE(partirClausulas(QStringLiteral("SELECT a FROM t WHERE b = ' join ' ORDER BY a")).tieneJoin);
    // Only the last part of a dotted name stays, so dbo.T.[X] gives [X]; the dot inside the
    // literal 'a.b' is left alone.
    EXPECT_EQ(textosql::SinCalificadores(QStringLiteral("ORDER BY B.FECHA, dbo.T.[X], 'a.b' DESC")),
              QStringLiteral("ORDER BY FECHA, [X], 'a.b' DESC"));
}

TEST_F(ListaDialogoTest, QuantityKeys)
{
    // The quantity is a text column whose name is wrapped in asterisks, and both rows start from
    // 0.00.
    ejecuta({"CREATE TABLE PEDIDO (Codigo VARCHAR(4), \"**Cantidad**\" VARCHAR(12))",
             "INSERT INTO PEDIDO VALUES ('A', '0.00'), ('B', '0.00')"});
    auto d = abre(QStringLiteral("SELECT * FROM PEDIDO"), [](Lib_FrmCons3& x) {
        x.UsaCantidades = true;
        x.CheckBoxes = true;
    });
    d->SeleccionaFila(0);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(d->ListView1, Qt::Key_Insert);
    // Three presses of Insert count 0 up to 3, written with one decimal.
    EXPECT_EQ(d->Lista()->Texto(0, 1), vb::Format(QVariant(3.0), QStringLiteral("########0.0")));
    // A quantity above zero ticks the row by itself.
    EXPECT_TRUE(d->Lista()->Marcada(0));
    QStringList vistos;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(d->ListView1, Qt::Key_Delete);
        vistos << d->Lista()->Texto(0, 1);
    }
    // Delete counts 3 down to 2 and 1 and then stops at 0.00; the fourth press does not go below
    // zero.
    EXPECT_EQ(vistos, QStringList({vb::Format(QVariant(2.0), QStringLiteral("########0.0")),
                                   vb::Format(QVariant(1.0), QStringLiteral("########0.0")), QStringLiteral("0.00"), QStringLiteral("0.00")}));
    // Reaching zero also takes the tick away.
    EXPECT_FALSE(d->Lista()->Marcada(0));

    prompt::ScriptedPrompt sp;
    // Shift with Insert asks for the quantity instead of adding one. The comma is read as the
    // decimal sign, and the result 0.50 keeps two decimals.
    sp.expectInputBox(QStringLiteral("Ingrese la Cantidad del Articulo..."), QStringLiteral("0,5"),
                      QStringLiteral("Carga de Datos"));
    sp.expectInputBoxCancel(QStringLiteral("Ingrese la Cantidad del Articulo..."));
    d->SeleccionaFila(1);
    QTest::keyClick(d->ListView1, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(d->Lista()->Texto(1, 1), vb::Format(QVariant(0.5), QStringLiteral("########0.00")));
    EXPECT_TRUE(d->Lista()->Marcada(1));
    QTest::keyClick(d->ListView1, Qt::Key_Insert, Qt::ShiftModifier);
    // Cancelling the question sets the quantity back to 0.00 and does not keep the earlier 0.50.
    EXPECT_EQ(d->Lista()->Texto(1, 1), QStringLiteral("0.00"));

    // Accepting with the quantity column named among the further columns.
    d->CheckBoxes = false;
    d->CampoDevuelto = QStringLiteral("codigo");
    // The name has blanks around it and another case than the column, and it must still be found.
    d->CmpsDevueltos = QStringList{QStringLiteral(" **CANTIDAD** ")};
    d->CmdAceptar_Click();
    // With the boxes off, the selected row is returned; that is row 1, with code B, whose quantity
    // was just set to zero.
    EXPECT_EQ(d->ValorDevuelto.toString(), QStringLiteral("B"));
    EXPECT_EQ(*d->Valores, QVariantList{QStringLiteral("0.00")});
}

TEST_F(ListaDialogoTest, AcceptAndCancel)
{
    palabras();
    // Check boxes without a returned column: the first caption, ticked rows in list order.
    auto d = abre(QStringLiteral("SELECT Nombre, Codigo FROM PALABRAS"), [](Lib_FrmCons3& x) { x.CheckBoxes = true; });
    for (int r = 0; r < 3; ++r)
        d->Lista()->setMarcada(r, true);
    // A mark to show that accepting ticked rows answers through Valores alone and leaves
    // ValorDevuelto as it was.
    d->ValorDevuelto = QStringLiteral("sin tocar");
    d->CmdAceptar_Click();
    EXPECT_EQ(d->CampoDevuelto, QStringLiteral("Nombre"));
    // The values follow the order of the rows in the list.
    EXPECT_EQ(*d->Valores, QVariantList({QStringLiteral("AZUL"), QStringLiteral("Marron"), QStringLiteral("MARTILLO")}));
    EXPECT_EQ(d->ValorDevuelto.toString(), QStringLiteral("sin tocar"));
    // A returned column the list lacks gives "".
    auto e = abre(QStringLiteral("SELECT Nombre, Codigo FROM PALABRAS"),
                  [](Lib_FrmCons3& x) { x.CampoDevuelto = QStringLiteral("NoExiste"); });
    e->CmdAceptar_Click();
    EXPECT_EQ(e->ValorDevuelto.toString(), QString());
    // Cancel.
    e->CmpsDevueltos = QStringList{QStringLiteral("Nombre")};
    e->cmdCancelar_Click();
    EXPECT_EQ(e->ValorDevuelto.toString(), QString());
    EXPECT_FALSE(e->Valores.has_value());
    EXPECT_FALSE(e->CmpsDevueltos.has_value());
}

TEST_F(ListaDialogoTest, F12ReportsAMissingArticle)
{
    // The user name is written into the row, so it has to be known before F12.
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    // The doubled apostrophe is SQL for the code X'1. Both the code and the description hold one,
    // which tests the question and the insert at once.
    auto d = abre(QStringLiteral("SELECT Descripcion, IdArticulo FROM V_MA_ARTICULOS WHERE IdArticulo = 'X''1'"));
    d->SeleccionaFila(0);
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Desea informar el articulo X'1 ARANDELA O'BRIEN\r\ncomo un faltante de stock?"),
                    prompt::vbYes, prompt::vbQuestion + prompt::vbYesNo, QStringLiteral("Atención!"));
    limpiaLog();
    // The key is sent to a search box here and to the list further down, because F12 has to work
    // from both.
    QTest::keyClick(d->CmbSearch.first(), Qt::Key_F12);
    EXPECT_EQ(filas(QStringLiteral("SELECT IdArticulo, Descripcion, Usuario FROM V_MV_FALTANTES")),
              QStringList{QStringLiteral("X'1|ARANDELA O'BRIEN|ANA")});
    // The whole exchange costs one statement, the INSERT.
    ASSERT_EQ(log().size(), 1);
    EXPECT_TRUE(log().first().startsWith(QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values('")));
    // The question shows the apostrophes single, while the statement has them doubled.
    EXPECT_TRUE(log().first().endsWith(QStringLiteral("','X''1','ARANDELA O''BRIEN','ANA')")));
    // The time as a date literal every server reads the same way; stored as a date.
    EXPECT_EQ(filas(QStringLiteral("SELECT count(*) FROM V_MV_FALTANTES WHERE FechaHora GLOB "
                                   "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'")),
              QStringList{QStringLiteral("1")});
    EXPECT_TRUE(log().first().contains(QStringLiteral("values('") + QDate::currentDate().toString(Qt::ISODate)));

    // The code is stored padded; No inserts nothing; a non-article list ignores F12.
    auto e = abre(QStringLiteral("SELECT Descripcion, IdArticulo FROM V_MA_ARTICULOS WHERE Descripcion = 'CLAVO'"));
    e->SeleccionaFila(0);
    sp.expectMsgBox(QStringLiteral("Desea informar el articulo 345 CLAVO\r\ncomo un faltante de stock?"), prompt::vbYes);
    QTest::keyClick(e->ListView1, Qt::Key_F12);
    EXPECT_EQ(filas(QStringLiteral("SELECT IdArticulo FROM V_MV_FALTANTES WHERE Descripcion = 'CLAVO'")),
              QStringList{cod(QStringLiteral("345"))});
    sp.expectMsgBox(QStringLiteral("Desea informar el articulo 345 CLAVO\r\ncomo un faltante de stock?"), prompt::vbNo);
    QTest::keyClick(e->ListView1, Qt::Key_F12);
    // The answer No leaves the count at two, the rows written by the two earlier answers of Yes.
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM V_MV_FALTANTES")), QStringList{QStringLiteral("2")});
    auto f = abre(QStringLiteral("SELECT Descripcion FROM V_TA_DEPOSITO"));
    int k = 123;
    f->Form_KeyDown(k, 0);
    // 123 is the key code of F12. A key the dialog does not act on keeps its code.
    EXPECT_EQ(k, 123);
}

TEST_F(ListaDialogoTest, DateColumnClickReordersOnTheServer)
{
    palabras();
    auto d = abre(QStringLiteral("SELECT Nombre, FECHA FROM PALABRAS"));
    d->ListView1_ColumnClick(0);
    EXPECT_TRUE(d->ListaOrdenada());
    // The first click on a text column sorts downwards.
    EXPECT_EQ(d->SentidoOrden(), Qt::DescendingOrder);
    // Case is ignored in this sort. By plain character codes Marron would stand above MARTILLO,
    // since small letters come after capitals.
    EXPECT_EQ(columna(*d, 0), QStringList({"MARTILLO", "Marron", "AZUL"}));
    limpiaLog();
    d->ListView1_ColumnClick(1);
    // A date column is not sorted in the list: the statement runs again with an order by at its
    // end.
    EXPECT_EQ(log(), QStringList{QStringLiteral("SELECT Nombre, FECHA FROM PALABRAS  order by FECHA ")});
    // Oldest first: January, February, March.
    EXPECT_EQ(columna(*d, 0), QStringList({"Marron", "MARTILLO", "AZUL"}));
    EXPECT_FALSE(d->OrdenarPorLwv);
    // With ORDER BY the statement runs unchanged.
    auto e = abre(QStringLiteral("SELECT Nombre, FECHA FROM PALABRAS ORDER BY Nombre"));
    limpiaLog();
    e->ListView1_ColumnClick(1);
    // The statement has an ORDER BY of its own, so no second one is added and the order stays by
    // Nombre; one blank more is the only change.
    EXPECT_EQ(log(), QStringList{QStringLiteral("SELECT Nombre, FECHA FROM PALABRAS ORDER BY Nombre  ")});
}

TEST_F(ListaDialogoTest, NuevoStartsTheMaintenanceProgram)
{
    // A code table is passed to the tables program under the name the statement uses, with its
    // case kept. Articles have their own program, which gets an empty parameter.
    struct Caso {
        const char* sql;
        QString objetivo;
        QString parametro;
    } casos[] = {
        {"SELECT Descripcion FROM V_TA_RUBROS", "SHELL:" + programas::Tablas(), "V_TA_RUBROS"},
        {"SELECT Descripcion FROM v_ta_unidad", "SHELL:" + programas::Tablas(), "v_ta_unidad"},
        {"SELECT Descripcion FROM V_TA_DEPOSITO", "SHELL:" + programas::Tablas(), "V_TA_DEPOSITO"},
        {"SELECT Descripcion FROM VT_MA_ARTICULOS", "SHELL:" + programas::Articulos(), ""},
    };
    for (const Caso& c : casos) {
        // Clears the requests of the previous case, so that exactly one is expected each time.
        ReiniciaMenuExes();
        auto d = abre(QString::fromLatin1(c.sql));
        d->CmdNuevo_Click();
        // The requests are recorded in a list, and the test must know that it holds one before it
        // calls first().
        ASSERT_EQ(PedidosMenuExes().size(), 1) << c.sql;
        EXPECT_EQ(PedidosMenuExes().first().Objetivo, c.objetivo);
        EXPECT_EQ(PedidosMenuExes().first().ParametroAdicional, c.parametro);
    }
    // The clients and suppliers views of the schema.
    ReiniciaMenuExes();
    abre(QStringLiteral("SELECT Codigo FROM VT_PROVEEDORES"))->CmdNuevo_Click();
    abre(QStringLiteral("SELECT Codigo FROM VT_CLIENTES"))->CmdNuevo_Click();
    ASSERT_EQ(PedidosMenuExes().size(), 2);
    EXPECT_EQ(PedidosMenuExes().at(0).Objetivo, "SHELL:" + programas::ClientesProveedores());
    // Suppliers and clients open the same program and differ only in this parameter, "0" against
    // "1".
    EXPECT_EQ(PedidosMenuExes().at(0).ParametroAdicional, QStringLiteral("0"));
    EXPECT_EQ(PedidosMenuExes().at(1).ParametroAdicional, QStringLiteral("1"));
}

// One command at a time: while the dialog's query waits (another program
// holds the shop, its box is up), the commands asked then (F5, "Nueva
// Busqueda", "Nuevo", "Aceptar") are not run inside it: no second query and
// box, no program started, nothing accepted from a list being loaded.
TEST_F(ListaDialogoTest, NothingRunsInsideItsQuery)
{
    // The dialog loads before the lock is taken, so it has a filled list that Aceptar could
    // otherwise return.
    auto d = abre(QStringLiteral("SELECT Descripcion, idRubro FROM V_TA_RUBROS"));
    ASSERT_GT(d->Lista()->CantidadFilas(), 0);
    ReiniciaMenuExes();
    testsupport::EsperaDeBloqueo espera(200);
    // Holds the same database file exclusively, so the next query of the dialog has to wait and
    // then show its message box.
    testsupport::BloqueoAjeno otro(dir_.file(QStringLiteral("LOOKUP.db")), testsupport::BloqueoAjeno::Exclusivo);
    ASSERT_TRUE(otro.activo());
    d->CampoDevuelto = QStringLiteral("idRubro");
    QStringList cajas;
    testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& caja) {
        cajas << caja.texto;
        // The four commands are tried from the first box only. If one of them did run a query, its
        // box would be added to cajas without starting the whole round again.
        if (cajas.size() == 1) {
            int f5 = 116;
            d->CmbSearch_KeyDown(0, f5, 0);
            d->CmdNueva_Click();
            d->CmdNuevo_Click();
            d->CmdAceptar_Click();
        }
        // Abort ends the waiting query, so that the outer call can return.
        return prompt::vbAbort;
    });
    d->CmdNueva_Click();
    // A single text in the list means that neither F5 nor Nueva Busqueda got as far as a query of
    // its own.
    EXPECT_EQ(cajas, QStringList{QString::fromUtf8(testsupport::kDatosEnUso)});
    // Nuevo needs no database, so the lock alone would not have stopped it; it has to be refused
    // because a query is running.
    EXPECT_TRUE(PedidosMenuExes().isEmpty());
    EXPECT_FALSE(d->ValorDevuelto.isValid() && !d->ValorDevuelto.toString().isEmpty());
}

TEST_F(ListaDialogoTest, WidthsAreSavedOnUnloadAndRestoredOnLoad)
{
    // GrabarCfg left False: nothing written.
    auto d = abre(QStringLiteral("SELECT Descripcion, IdDeposito FROM V_TA_DEPOSITO"));
    d->Unload();
    EXPECT_FALSE(QFile::exists(archivoApp(QStringLiteral("CONSULTASLEN.ZKD"))));

    d = abre(QStringLiteral("SELECT Descripcion, IdDeposito FROM V_TA_DEPOSITO"));
    // Widths are written at Unload only while this flag is set.
    d->GrabarCfg = true;
    d->setAnchoColumna(0, 1500);
    d->setAnchoColumna(1, 2250);
    d->Unload();
    // One line holds the table name and the widths in twips, each width followed by a bar, both
    // fields in quotes.
    EXPECT_EQ(testsupport::readFile(archivoApp(QStringLiteral("CONSULTASLEN.ZKD"))),
              QByteArray("\"V_TA_DEPOSITO\",\"1500|2250|\"\r\n"));
    // The statement is in small letters, and the widths filed under V_TA_DEPOSITO are still found.
    auto e = abre(QStringLiteral("select Descripcion, IdDeposito from v_ta_deposito"));
    EXPECT_DOUBLE_EQ(e->AnchoColumna(0), 1500);
    EXPECT_DOUBLE_EQ(e->AnchoColumna(1), 2250);

    // A short list sets the first columns only; the article stock view
    // files its widths as VT_MA_ARTICULOS.
    GrabaAnchosConsulta(QStringLiteral("VT_MA_ARTICULOS"), QStringLiteral("1000|2000|"));
    auto f = abre(QStringLiteral("SELECT IdArticulo, Descripcion, IdUnidad FROM Stk_ma_articulos"));
    // Saving and restoring go by this name and not by the one in the statement, so the stock view
    // shares its widths with the article list.
    EXPECT_EQ(f->TablaConsulta(), QStringLiteral("VT_MA_ARTICULOS"));
    EXPECT_DOUBLE_EQ(f->AnchoColumna(0), 1000);
    EXPECT_DOUBLE_EQ(f->AnchoColumna(1), 2000);
    // The third keeps its own width: four characters, widened to its caption "IdUnidad".
    EXPECT_DOUBLE_EQ(f->AnchoColumna(2), f->AnchoTitulo(2));
    EXPECT_GT(f->AnchoColumna(2), f->AnchoTexto(4));
}

TEST_F(ListaDialogoTest, SecondConnectionWhenAsked)
{
    // A separate connection object to the same database, with a statement log of its own, so the
    // two logs show which of them the dialog used.
    DB_Dll& otra = gDBConsultas();
    otra.gServidor = QStringLiteral("(sqlite)");
    otra.gDBName = QStringLiteral("LOOKUP");
    otra.gUsuario = QStringLiteral("KELO");
    otra.gUserPassWord = QStringLiteral("KELO");
    otra.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
    otra.gEsAdmin = true;
    // The log is emptied after opening, leaving nothing from the connection itself in it.
    otra.gCnn.clearStatementLog();
    auto d = abre(QStringLiteral("SELECT Descripcion FROM V_TA_DEPOSITO"), [](Lib_FrmCons3& x) { x.UsarUDBC = true; });
    EXPECT_EQ(otra.gCnn.statementLog(), QStringList{QStringLiteral("SELECT Descripcion FROM V_TA_DEPOSITO ")});
    EXPECT_TRUE(log().isEmpty());
    d->Unload();
    // The choice of connection lasts for one showing of the dialog; Unload puts it back to the
    // main one.
    EXPECT_FALSE(d->UsarUDBC);
}

// With KELO_SHOW set the dialog is shown for real for a few seconds (for a
// screenshot under a display server).
TEST_F(ListaDialogoTest, ShowOnScreen)
{
    // Skipped in a normal run, because it would hold the tests up for the seconds given in
    // KELO_SHOW.
    if (qEnvironmentVariableIsEmpty("KELO_SHOW"))
        GTEST_SKIP() << "KELO_SHOW not set";
    config(QStringLiteral("MostrarStockenConsultas"), QStringLiteral("SI"));
    config(QStringLiteral("Stk_Nivel1"), QStringLiteral("32768"));
    config(QStringLiteral("Stk_Nivel4"), QStringLiteral("255"));
    // The settings above are read when the lookup object starts, so it is started again after they
    // are written.
    ReiniciaConsultas();
    Lib_ClsCons3::setMostrarLista([](Lib_FrmCons3& d) {
        // The timer has to be set before exec(), which does not return until the dialog is closed.
        // It cancels the dialog after the given number of seconds and is dropped if the dialog
        // goes first.
        QTimer::singleShot(qEnvironmentVariableIntValue("KELO_SHOW") * 1000, &d, [&d] { d.cmdCancelar_Click(); });
        d.exec();
    });
    gConsultas().CampoDevuelto = QStringLiteral("IdArticulo");
    gConsultas().ConsultaSearch(QStringLiteral("SELECT Descripcion, IdArticulo, IdUnidad, PuntoPedido, "
                                               "PuntoPedido + 5 AS Stock FROM V_MA_ARTICULOS"),
                                nullptr, new QString(QStringLiteral("mar")));
}

// The missing-article row with each of its operations failing, a plain error
// and a lost connection: one row or none, no message besides the question.
TEST_F(ListaDialogoTest, MissingArticleRowUnderEveryFault)
{
    gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
    auto d = abre(QStringLiteral("SELECT Descripcion, IdArticulo FROM V_MA_ARTICULOS WHERE Descripcion = 'CLAVO'"));
    // F12 reports the selected row, so it is chosen once here and stays selected through every run
    // of the sweep.
    d->SeleccionaFila(0);
    testsupport::EscrituraBarrida e;
    e.conexion = []() -> ado::Connection& { return gDB().gCnn; };
    // After a lost connection this opens it again, so that the state can be read and the next run
    // can start.
    e.usable = [] { return gDB().AsegurarConexion(); };
    // The number of rows is the state compared; as the table is emptied before a run, it can be
    // read as none or one.
    e.estado = [&] { return filas(QStringLiteral("SELECT count(*) FROM V_MV_FALTANTES")); };
    e.prepara = [&] { ejecuta({"DELETE FROM V_MV_FALTANTES"}); };
    e.escritura = [&] {
        // The key code is a new variable in each run, since the handler can change the one it is
        // given.
        int k = 123;
        d->Form_KeyDown(k, 0);
    };
    e.mensajes = 2;
    // The question must be answered with Yes, or the insert would never be reached.
    e.respuestaPreguntas = prompt::vbYes;
    testsupport::barreEscritura(e);
}

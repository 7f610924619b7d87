// The paged grid on the embedded engine: paging statements run, page list,
// pager, page size, search, ordering and keyboard paging, as a real widget.
#include "GridFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "grid/ZkDbGrid.h"
#include "platform/prompt/ScriptedPrompt.h"

namespace {

const QString kArticulo = QStringLiteral("%1").arg(QStringLiteral("1"), 25);

QString reservas(const QString& articulo = kArticulo)
{
    return QStringLiteral("SELECT * FROM V_MV_RESERVAS WHERE IDARTICULO='") + articulo
        + QStringLiteral("' AND IDDEPOSITO='   9' ORDER BY ID");
}

class ZkDbGridDbTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        creaGrupo(25);
        abre(QStringLiteral("(sqlite)\\grupo"), QStringLiteral("GRUPO"));
    }

    // The grid loaded as the reservations dialog loads it.
    std::unique_ptr<ZkDbGrid> carga(const QString& sql = reservas(), long tam = 10, const QString& clave = "ID")
    {
        auto g = std::make_unique<ZkDbGrid>();
        g->resize(900, 420);
        g->setPageSize(tam);
        g->setPrimaryKey(clave);
        g->setSql(sql);
        g->LoadZkDBGrid();
        return g;
    }

    QStringList columna0(ZkDbGrid& g)
    {
        QStringList r;
        for (int f = 1; f < g.MsFlexGrid->Rows(); ++f)
            r << g.MsFlexGrid->TextMatrix(f, 0);
        return r;
    }
    QString celda(ZkDbGrid& g, int fila, const QString& titulo)
    {
        for (int c = 0; c < g.MsFlexGrid->Cols(); ++c)
            if (g.MsFlexGrid->TextMatrix(0, c) == titulo)
                return g.MsFlexGrid->TextMatrix(fila, c);
        return QStringLiteral("<no column>");
    }
};

} // namespace

TEST_F(ZkDbGridDbTest, LoadsCountsAndShowsTheFirstPage)
{
    auto g = carga();
    EXPECT_EQ(g->UltimaPagina(), 3);
    EXPECT_EQ(g->PaginaActual(), 1);
    EXPECT_EQ(g->cboPagSelect->count(), 3);
    EXPECT_EQ(g->lblPaginas->text(), QStringLiteral(" Página 1 de 3"));
    EXPECT_EQ(g->LblTotalReg->text(), QStringLiteral("Total Reg: 10"));
    EXPECT_EQ(g->MsFlexGrid->Rows(), 11);
    EXPECT_EQ(celda(*g, 1, "ID"), QStringLiteral("1"));
    EXPECT_EQ(celda(*g, 1, "FECHA"), QStringLiteral("02/03/2024"));
    EXPECT_EQ(celda(*g, 10, "NOMBRE"), QStringLiteral("Cliente 10"));
    // Amounts come through CONVERT(decimal(14,2), ...) and keep its two decimals.
    EXPECT_EQ(celda(*g, 1, "CANTIDAD"), QStringLiteral("1,00"));
    EXPECT_EQ(g->CboFiltroCampo->itemText(0), QStringLiteral("Todos"));
    EXPECT_TRUE(g->isEnabled());

    // The count runs the host's statement with the two blanks the property
    // and the load append; the page runs the SQL Server paging statement.
    const QStringList l = log();
    ASSERT_GE(l.size(), 3);
    EXPECT_EQ(l.at(1), reservas() + QStringLiteral("  "));
}

// The paging statement of page 2, byte for byte as the statement log holds it:
// the statement's WHERE and ORDER BY (with the statement's two trailing
// blanks) inside the key list, on the derived table and after it.
TEST_F(ZkDbGridDbTest, ThePagingStatementByteForByte)
{
    auto g = carga();
    gDB().gCnn.clearStatementLog();
    QTest::mouseClick(g->cmdSiguiente, Qt::LeftButton);
    ASSERT_EQ(g->PaginaActual(), 2);
    const QString where = QStringLiteral("WHERE IDARTICULO='") + kArticulo + QStringLiteral("' AND IDDEPOSITO='   9' ");
    const QString condicion = QStringLiteral("IDARTICULO='") + kArticulo + QStringLiteral("' AND IDDEPOSITO='   9' ");
    const QString esperado = QStringLiteral("SELECT  ")
        + QStringLiteral("[ID], CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], [IDARTICULO], [IDDEPOSITO], "
                         "CONVERT(Decimal(14,2),[CANTIDAD]) AS [CANTIDAD], [CUENTA], [NOMBRE], [TC], [IDCOMPROBANTE], "
                         "[EMPRESA], [USUARIO], [OBSERVACIONES], [ANULADA]")
        + QStringLiteral(" ") + QStringLiteral(" FROM (SELECT TOP 10 *  FROM V_MV_RESERVAS WHERE ")
        + QStringLiteral("ID NOT IN (SELECT TOP 10 ID FROM V_MV_RESERVAS ") + where + QStringLiteral(" ")
        + QStringLiteral(" ORDER BY ID  ) ") + QStringLiteral(" and ") + condicion + QStringLiteral(" ")
        + QStringLiteral(" ORDER BY ID  ) AS Paginacion ") + QStringLiteral(" ") + where + QStringLiteral(" ")
        + QStringLiteral(" ORDER BY ID  ");
    ASSERT_EQ(log().size(), 1) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log().first(), esperado);
    EXPECT_TRUE(log().first().contains(QStringLiteral("ORDER BY ID  )")));
}

TEST_F(ZkDbGridDbTest, PagerMovesWithinBoundsAndOrdinalsRunAcrossPages)
{
    auto g = carga();
    gDB().gCnn.clearStatementLog();
    g->cmdPrimero_Click();   // already on page 1: no reload
    EXPECT_TRUE(log().isEmpty());

    g->cmdSiguiente_Click();
    EXPECT_EQ(g->PaginaActual(), 2);
    EXPECT_EQ(columna0(*g).first(), QStringLiteral("11"));
    EXPECT_EQ(celda(*g, 1, "ID"), QStringLiteral("11"));
    EXPECT_TRUE(log().last().contains(QStringLiteral("SELECT TOP 10 ID FROM V_MV_RESERVAS")));

    g->cmdUltimo_Click();
    EXPECT_EQ(g->PaginaActual(), 3);
    EXPECT_EQ(columna0(*g), QStringList({"21", "22", "23", "24", "25"}));
    EXPECT_EQ(g->lblPaginas->text(), QStringLiteral(" Página 3 de 3"));
    // Column 0 is as wide as three letters X (the two digits of 26, plus one).
    EXPECT_EQ(g->MsFlexGrid->ColWidth(0), g->MsFlexGrid->AnchoTexto(QStringLiteral("XXX")));

    gDB().gCnn.clearStatementLog();
    g->cmdUltimo_Click();
    g->cmdSiguiente_Click();
    EXPECT_TRUE(log().isEmpty());

    g->cmdAnterior_Click();
    EXPECT_EQ(g->PaginaActual(), 2);
    g->CargarPagina(9);   // beyond the last page: nothing
    EXPECT_EQ(g->PaginaActual(), 2);
}

TEST_F(ZkDbGridDbTest, PageSizeLimitsOnEnter)
{
    auto g = carga();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("El tamaño de la página en registos no puede ser menor a 1 por página."),
                    prompt::vbOK, prompt::vbInformation, QStringLiteral("Aviso al Usuario"));
    g->CboRegistros->setEditText(QStringLiteral("0"));
    g->CboRegistros_KeyDown(13);
    EXPECT_EQ(g->PageSize(), 1);
    EXPECT_EQ(g->UltimaPagina(), 25);
    EXPECT_EQ(g->CboRegistros->currentText(), QStringLiteral("0"));

    sp.expectMsgBox(QStringLiteral("El tamaño de la página en registros no puede superar los 2000 por página."),
                    prompt::vbOK, prompt::vbInformation, QStringLiteral("Aviso al Usuario"));
    g->CboRegistros->setEditText(QStringLiteral("2500"));
    g->CboRegistros_KeyDown(13);
    EXPECT_EQ(g->PageSize(), 2000);
    EXPECT_EQ(g->UltimaPagina(), 1);
    EXPECT_EQ(g->MsFlexGrid->Rows(), 26);

    g->CboRegistros->setEditText(QStringLiteral("20"));
    g->CboRegistros_KeyDown(13);
    EXPECT_EQ(g->UltimaPagina(), 2);
    EXPECT_TRUE(sp.verify());
}

TEST_F(ZkDbGridDbTest, ServerSearchFiltersQuotesAndRefreshes)
{
    auto g = carga();
    g->CboFiltroCampo->setCurrentText(QStringLiteral("NOMBRE"));
    g->txtBuscar->setText(QStringLiteral("Cliente 1"));
    g->Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    // Cliente 1, 10..19: eleven rows, two pages.
    EXPECT_EQ(g->motor().mFiltro, QStringLiteral(" CONVERT(NVARCHAR,[NOMBRE]) LIKE '%Cliente 1%'"));
    EXPECT_EQ(g->UltimaPagina(), 2);
    EXPECT_EQ(g->txtBuscar->text(), ZkDbGrid::kPlaceholder);

    // An apostrophe in the text stays inside the literal: no row, no failure.
    g->txtBuscar->setText(QStringLiteral("O'Brien"));
    gDB().gCnn.clearStatementLog();
    g->Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    ASSERT_FALSE(log().isEmpty());
    EXPECT_EQ(log().first(), QStringLiteral("SELECT * FROM V_MV_RESERVAS WHERE IDARTICULO='") + kArticulo
                                 + QStringLiteral("' AND IDDEPOSITO='   9'  and  CONVERT(NVARCHAR,[NOMBRE]) LIKE "
                                                  "'%Cliente 1%' and  CONVERT(NVARCHAR,[NOMBRE]) LIKE '%O''Brien%'"));
    // Nothing found: the filter and the count are dropped.
    EXPECT_TRUE(g->motor().mFiltro.isEmpty());
    EXPECT_EQ(g->motor().mTotalRegistros, 0);

    g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
    EXPECT_TRUE(g->motor().mFiltro.isEmpty());
    EXPECT_EQ(g->UltimaPagina(), 3);
    EXPECT_EQ(g->motor().mSqlActual, g->sql());
}

TEST_F(ZkDbGridDbTest, SearchOnADateColumnNeedsADate)
{
    auto g = carga();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Debe Ingresar un Formato de Fecha Válido."), prompt::vbOK, prompt::vbInformation,
                    QStringLiteral("Aviso al Usuario"));
    g->CboFiltroCampo->setCurrentText(QStringLiteral("FECHA"));
    g->txtBuscar->setText(QStringLiteral("mañana"));
    g->BuscarEnGrilla();
    EXPECT_TRUE(g->motor().mFiltro.isEmpty());
    EXPECT_EQ(g->txtBuscar->text(), QStringLiteral("mañana"));

    g->txtBuscar->setText(QStringLiteral("05/03/2024"));
    g->BuscarEnGrilla();
    EXPECT_EQ(g->motor().mFiltro, QStringLiteral(" [FECHA] = '05/03/2024'"));
    EXPECT_EQ(g->UltimaPagina(), 1);
    EXPECT_EQ(celda(*g, 1, "ID"), QStringLiteral("4"));
    EXPECT_TRUE(sp.verify());
}

TEST_F(ZkDbGridDbTest, AllColumnsSearchWithNothingSearchableRunsNothing)
{
    auto g = carga(QStringLiteral("SELECT FECHA, ID FROM V_MV_RESERVAS ORDER BY ID"));
    // The ID column takes any text with LIKE; keep only the date column.
    g->MsFlexGrid->setCols(2);
    g->MsFlexGrid->setTextMatrix(0, 1, QStringLiteral("FECHA"));
    gDB().gCnn.clearStatementLog();
    g->CboFiltroCampo->setCurrentIndex(0);
    g->txtBuscar->setText(QStringLiteral("abc"));
    g->BuscarEnGrilla();
    EXPECT_TRUE(g->motor().mFiltro.isEmpty());
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(g->txtBuscar->text(), ZkDbGrid::kPlaceholder);
}

TEST_F(ZkDbGridDbTest, PageSearchMarksCellsAndAnInputBoxAsksForTheText)
{
    auto g = carga();
    g->setFind(1);
    prompt::ScriptedPrompt sp;
    sp.expectInputBox(QStringLiteral("Campo seleccionado: Todos\r\nIngrese el texto que desea buscar para el campo "
                                     "seleccionado: "),
                      QStringLiteral("cliente 3"));
    g->BuscarEnGrilla();
    const FlexGrid* m = g->MsFlexGrid;
    int marcadas = 0;
    for (int r = 1; r < m->Rows(); ++r)
        for (int c = 1; c < m->Cols(); ++c)
            if (m->modelo()->celda(r, c).fondo == QColor(192, 232, 232))
                ++marcadas;
    EXPECT_EQ(marcadas, 1);
    EXPECT_TRUE(sp.verify());
    // Find 1 twice: exactly one marker, on the first item.
    g->setFind(1);
    EXPECT_EQ(g->MenuBuscar->actions()[0]->text(), QStringLiteral("» Buscar en Página Actual"));
    EXPECT_EQ(g->MenuBuscar->actions()[1]->text(), QStringLiteral("Buscar en todas las Páginas"));
    g->ButtonMenuClick(1, 2);
    EXPECT_EQ(g->Find(), 2);
    EXPECT_EQ(g->MenuBuscar->actions()[1]->text(), QStringLiteral("» Buscar en todas las Páginas"));
}

TEST_F(ZkDbGridDbTest, OrderingImagesSortByTheCurrentColumn)
{
    auto g = carga();
    int col = 0;
    for (int c = 0; c < g->MsFlexGrid->Cols(); ++c)
        if (g->MsFlexGrid->TextMatrix(0, c) == QStringLiteral("CANTIDAD"))
            col = c;
    g->MsFlexGrid->setCol(col);
    g->ImgOrdenDesc_Click();
    EXPECT_EQ(g->OrderBy(), QStringLiteral(" Order by [CANTIDAD] Desc "));
    EXPECT_EQ(g->Panel1->text(), QStringLiteral(" Orden:  Order by [CANTIDAD] Desc "));
    EXPECT_EQ(celda(*g, 1, "ID"), QStringLiteral("25"));
    EXPECT_EQ(g->MsFlexGrid->modelo()->celda(0, col).fondo, QColor(238, 214, 238));
    g->ImgOrdenN_Click();
    EXPECT_EQ(celda(*g, 1, "ID"), QStringLiteral("1"));
}

// A click on a column's title makes it the current column, and the
// ordering images then sort by it, the mouse alone: no cell needs a click.
TEST_F(ZkDbGridDbTest, ATitleClickThenTheOrderingImageSortsByThatColumn)
{
    auto g = carga();
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    QHeaderView* h = g->MsFlexGrid->horizontalHeader();
    int col = -1;
    for (int c = 0; c < g->MsFlexGrid->Cols(); ++c)
        if (g->MsFlexGrid->TextMatrix(0, c) == QStringLiteral("CANTIDAD"))
            col = c;
    ASSERT_GT(col, 0);
    ASSERT_EQ(g->MsFlexGrid->Col(), 0);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
    EXPECT_EQ(g->MsFlexGrid->Col(), col);
    gDB().gCnn.clearStatementLog();
    QTest::mouseClick(g->ImgOrdenDesc, Qt::LeftButton);
    EXPECT_EQ(g->OrderBy(), QStringLiteral(" Order by [CANTIDAD] Desc "));
    ASSERT_EQ(log().size(), 1);
    EXPECT_TRUE(log().first().endsWith(QStringLiteral(" Order by [CANTIDAD] Desc "))) << log().first().toStdString();
    EXPECT_EQ(celda(*g, 1, "ID"), QStringLiteral("25"));
    QTest::mouseClick(g->ImgOrdenAsc, Qt::LeftButton);
    EXPECT_EQ(celda(*g, 1, "ID"), QStringLiteral("1"));
    EXPECT_EQ(g->Panel1->text(), QStringLiteral(" Orden:  Order by [CANTIDAD] Asc "));
}

// The page size typed as a user types it: Backspace takes digits away, so any
// size from 1 to 2000 can be typed; letters are refused; Enter applies it.
TEST_F(ZkDbGridDbTest, PageSizeTypedWithTheKeyboard)
{
    auto g = carga();
    g->show();
    QLineEdit* caja = g->CboRegistros->lineEdit();
    ASSERT_EQ(caja->text(), QStringLiteral("10"));
    QTest::mouseClick(caja, Qt::LeftButton);
    caja->end(false);
    QTest::keyClick(caja, Qt::Key_Backspace);
    QTest::keyClick(caja, Qt::Key_Backspace);
    QTest::keyClicks(caja, QStringLiteral("x5"));
    EXPECT_EQ(caja->text(), QStringLiteral("5"));
    QTest::keyClick(caja, Qt::Key_Return);
    EXPECT_EQ(g->PageSize(), 5);
    EXPECT_EQ(g->UltimaPagina(), 5);
    EXPECT_EQ(g->MsFlexGrid->Rows(), 6);

    QTest::mouseClick(caja, Qt::LeftButton);
    caja->end(false);
    QTest::keyClick(caja, Qt::Key_Backspace);
    QTest::keyClicks(caja, QStringLiteral("1"));
    QTest::keyClick(caja, Qt::Key_Return);
    EXPECT_EQ(g->PageSize(), 1);
    EXPECT_EQ(g->UltimaPagina(), 25);
}

// Numbers stand right-aligned with their column's decimals: amounts through
// the grid's own conversion with two, whole numbers with none.
TEST_F(ZkDbGridDbTest, NumbersAreRightAlignedWithTheirColumnsDecimals)
{
    auto g = carga();
    FlexGrid* f = g->MsFlexGrid;
    int cantidad = -1, id = -1, nombre = -1;
    for (int c = 0; c < f->Cols(); ++c) {
        const QString t = f->TextMatrix(0, c);
        (t == "CANTIDAD" ? cantidad : t == "ID" ? id : t == "NOMBRE" ? nombre : c) = c;
    }
    for (int r = 1; r < f->Rows(); ++r) {
        EXPECT_EQ(f->modelo()->celda(r, cantidad).alineacion, 7);
        EXPECT_EQ(f->modelo()->celda(r, id).alineacion, 7);
        EXPECT_EQ(f->modelo()->celda(r, nombre).alineacion, -1);
        EXPECT_EQ(f->TextMatrix(r, cantidad), QString::number(r) + QStringLiteral(",00"));
        EXPECT_EQ(f->TextMatrix(r, id), QString::number(r));
    }
}

TEST_F(ZkDbGridDbTest, KeyboardPaging)
{
    auto g = carga();
    g->show();
    QTest::keyClick(g->MsFlexGrid, Qt::Key_PageDown);
    EXPECT_EQ(g->PaginaActual(), 2);
    QTest::keyClick(g->MsFlexGrid, Qt::Key_PageUp);
    EXPECT_EQ(g->PaginaActual(), 1);

    // A host that cancels the key stops the paging.
    auto con = QObject::connect(g.get(), &ZkDbGrid::MSFlexGridKeyDown, [](int& k, int&) { k = 0; });
    QTest::keyClick(g->MsFlexGrid, Qt::Key_PageDown);
    EXPECT_EQ(g->PaginaActual(), 1);
    QObject::disconnect(con);

    // Down on the last row arms, the second Down pages; an Up in between disarms.
    g->MsFlexGrid->setRow(g->MsFlexGrid->Rows() - 1);
    int k = 40, s = 0;
    g->MSFlexGrid1_KeyDown(k, s);
    k = 38;
    g->MSFlexGrid1_KeyDown(k, s);
    k = 40;
    g->MSFlexGrid1_KeyDown(k, s);
    EXPECT_EQ(g->PaginaActual(), 1);
    g->MsFlexGrid->setRow(g->MsFlexGrid->Rows() - 1);
    g->MSFlexGrid1_KeyDown(k, s);
    EXPECT_EQ(g->PaginaActual(), 2);
}

TEST_F(ZkDbGridDbTest, JoinsRunWholeWithoutOrderingControls)
{
    auto g = carga(QStringLiteral("SELECT A.ID, A.NOMBRE, B.Descripcion FROM V_MV_RESERVAS A INNER JOIN V_TA_DEPOSITO B "
                                  "ON A.IDDEPOSITO = B.IdDeposito ORDER BY A.ID"),
                   10, QStringLiteral("ID"));
    EXPECT_TRUE(g->OcultarOrdenar());
    EXPECT_TRUE(g->ImgOrdenAsc->isHidden());
    EXPECT_TRUE(g->Toolbar2->isHidden());
    EXPECT_EQ(g->UltimaPagina(), 3);
    EXPECT_EQ(g->MsFlexGrid->Rows(), 28);   // every row on every page
    EXPECT_EQ(log().last(), g->sql());
    // A title click only makes its column the current one: nothing is sorted.
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    gDB().gCnn.clearStatementLog();
    QHeaderView* h = g->MsFlexGrid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2));
    EXPECT_EQ(g->MsFlexGrid->Col(), 2);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(ZkDbGridDbTest, EmptyResultShowsTitlesAndOneEmptyRow)
{
    auto g = carga(reservas(QStringLiteral("NOEXISTE")));
    EXPECT_EQ(g->UltimaPagina(), 1);
    EXPECT_EQ(g->PaginaActual(), 1);
    EXPECT_EQ(g->MsFlexGrid->Rows(), 2);
    EXPECT_EQ(g->MsFlexGrid->TextMatrix(0, 1), QStringLiteral("ID"));
    EXPECT_EQ(g->MsFlexGrid->TextMatrix(1, 0), QStringLiteral("1"));
    EXPECT_EQ(g->LblTotalReg->text(), QStringLiteral("Total Reg: 1"));
}

TEST_F(ZkDbGridDbTest, PropertiesAndDesignSettings)
{
    ZkDbGrid g;
    EXPECT_EQ(g.PageSize(), 4000);
    EXPECT_EQ(g.PaginaActual(), 1);
    EXPECT_EQ(g.UltimaPagina(), 0);
    EXPECT_FALSE(g.isEnabled());
    QStringList cambios;
    QObject::connect(&g, &ZkDbGrid::PropertyChanged, [&](const QString& n) { cambios << n; });
    g.setSql(QStringLiteral("SELECT 1"));
    EXPECT_EQ(g.sql(), QStringLiteral("SELECT 1 "));
    g.setOrder(2);
    EXPECT_EQ(g.MenuOrden->actions()[1]->text(), QStringLiteral("» Ordenamiento Múltiple"));
    EXPECT_EQ(cambios, QStringList({"sql", "Order"}));

    // Saved and read back: the text as saved; a bag without PageSize pages 5 rows.
    ZkDbGrid h;
    h.ReadProperties(g.WriteProperties());
    EXPECT_EQ(h.sql(), QStringLiteral("SELECT 1 "));
    EXPECT_EQ(h.Order(), 2);
    EXPECT_FALSE(g.WriteProperties().contains(QStringLiteral("Find")));
    ZkDbGrid k;
    k.ReadProperties({});
    EXPECT_EQ(k.PageSize(), 5);
    EXPECT_TRUE(k.AnchoColFijo());
}

TEST_F(ZkDbGridDbTest, DestroyingTheGridKeepsTheMainConnection)
{
    DB_Dll* antes = &gDB();
    {
        auto g = carga();
    }
    EXPECT_EQ(&gDB(), antes);
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(gDB().gCnn.State(), ado::adStateOpen);
}

namespace {
// A window of the program holding a paged grid: its own part is gone once its
// destructor body has run, while the widget base class still destroys the children.
struct VentanaConGrilla : QWidget {
    ZkDbGrid* grilla = new ZkDbGrid(this);
    bool* destruida;
    explicit VentanaConGrilla(bool* d) : destruida(d) {}
    ~VentanaConGrilla() override { *destruida = true; }
};
} // namespace

// Closing a window while its grid has the focus runs nothing of the window or
// of the grid once their destructors have started.
TEST_F(ZkDbGridDbTest, ClosingAWindowWhoseGridHasTheFocusRunsNoSlotOnIt)
{
    for (const bool cerrarAntes : {false, true}) {
        bool destruida = false;
        int tarde = 0;
        int aTiempo = 0;
        auto* v = new VentanaConGrilla(&destruida);
        v->resize(900, 420);
        v->grilla->resize(900, 420);
        v->grilla->setPageSize(10);
        v->grilla->setPrimaryKey(QStringLiteral("ID"));
        v->grilla->setSql(reservas());
        v->grilla->LoadZkDBGrid();
        QObject::connect(v->grilla, &ZkDbGrid::MsFlexGridLostFocus, v, [&] { ++(destruida ? tarde : aTiempo); });
        v->show();
        v->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v));
        v->grilla->MsFlexGrid->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(v->grilla->MsFlexGrid->hasFocus());
        if (cerrarAntes)
            v->close();
        delete v;
        EXPECT_EQ(tarde, 0);
    }
    // The grid alone destroyed while it has the focus in a window that stays.
    QWidget ventana;
    ventana.resize(900, 420);
    auto* g = new ZkDbGrid(&ventana);
    g->setSql(reservas());
    g->LoadZkDBGrid();
    bool borrando = false;
    int tarde = 0;
    QObject::connect(g, &ZkDbGrid::MsFlexGridLostFocus, &ventana, [&] { tarde += borrando ? 1 : 0; });
    ventana.show();
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    g->MsFlexGrid->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(g->MsFlexGrid->hasFocus());
    borrando = true;
    delete g;
    EXPECT_EQ(tarde, 0);
}

// A server search that finds nothing shows the empty result (titles, one
// empty row), never the unfiltered first page.
TEST_F(ZkDbGridDbTest, ServerSearchThatFindsNothingShowsTheEmptyResult)
{
    auto g = carga();
    ASSERT_GT(g->MsFlexGrid->Rows(), 2);
    g->CboFiltroCampo->setCurrentText(QStringLiteral("NOMBRE"));
    g->txtBuscar->setText(QStringLiteral("nadie se llama asi"));
    g->Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
    EXPECT_EQ(g->MsFlexGrid->Rows(), 2);
    for (int c = 1; c < g->MsFlexGrid->Cols(); ++c)
        EXPECT_EQ(g->MsFlexGrid->TextMatrix(1, c), QString()) << c;
    EXPECT_EQ(g->UltimaPagina(), 1);
    EXPECT_EQ(g->LblTotalReg->text(), QStringLiteral("Total Reg: 0"));
}

// Clicks let through while the records are counted start no second count and
// load no page; page numbers go past 32,767.
TEST_F(ZkDbGridDbTest, ClicksWhileCountingWaitAndPagesAre32Bit)
{
    auto g = carga();
    int conteos = 0;
    QObject::connect(g.get(), &ZkDbGrid::PaginaCargada, g.get(), [&](std::int32_t&) { ++conteos; });
    // Every click arrives while the count lets events through.
    bool clicado = false;
    QTimer::singleShot(0, g.get(), [&] {
        clicado = true;
        g->cmdSiguiente_Click();
        g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        g->CboRegistros_Click();
        g->CargarPagina(2);
    });
    gDB().gCnn.clearStatementLog();
    g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
    EXPECT_TRUE(clicado);
    EXPECT_EQ(conteos, 1);
    EXPECT_EQ(g->PaginaActual(), 1);
    // One count and one page: nothing of the clicks ran.
    EXPECT_EQ(log().size(), 2) << log().join(QLatin1Char('\n')).toStdString();

    ZkDbGridSql m;
    m.PaginaActual = 40000;
    m.UltimaPagina = 70000;
    EXPECT_EQ(m.PaginaActual, 40000);
    EXPECT_EQ(ZkDbGridSql::CantidadPaginas(700000, 10), 70000);
}

// The page size typed as a user types it: after a click in the box the keys
// go where the window sends them (the box holds the focus), any size from 1
// up is taken on Enter, and "Actualizar" keeps it.
TEST_F(ZkDbGridDbTest, PageSizeTypedIntoTheFocusedBoxTakesEffectOnEnter)
{
    auto g = carga();
    g->show();
    QApplication::setActiveWindow(g.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(g.get()));
    struct Caso {
        const char* tam;
        long paginas;
    };
    for (const Caso& c : {Caso{"2", 13}, Caso{"1", 25}, Caso{"7", 4}}) {
        SCOPED_TRACE(c.tam);
        QLineEdit* caja = g->CboRegistros->lineEdit();
        QTest::mouseClick(caja, Qt::LeftButton);
        QWidget* foco = QApplication::focusWidget();
        ASSERT_TRUE(foco == g->CboRegistros || foco == caja);
        // The editing keys keep their meaning: Ctrl+A selects what the box
        // holds, Delete takes it away; a letter is refused.
        QTest::keyClick(foco, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(caja->selectedText(), caja->text());
        QTest::keyClick(foco, Qt::Key_Delete);
        EXPECT_EQ(caja->text(), QString());
        QTest::keyClicks(foco, QString::fromLatin1(c.tam) + QStringLiteral("x"));
        EXPECT_EQ(g->CboRegistros->currentText(), QString::fromLatin1(c.tam));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(g->PageSize(), QString::fromLatin1(c.tam).toLong());
        EXPECT_EQ(g->UltimaPagina(), c.paginas);
        EXPECT_EQ(g->lblPaginas->text(), QStringLiteral(" Página 1 de %1").arg(c.paginas));
        EXPECT_EQ(QApplication::focusWidget(), g->MsFlexGrid);
        g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        EXPECT_EQ(g->PageSize(), QString::fromLatin1(c.tam).toLong());
        EXPECT_EQ(g->CboRegistros->currentText(), QString::fromLatin1(c.tam));
        EXPECT_EQ(g->UltimaPagina(), c.paginas);
    }
    // Tab leaves the box.
    QTest::mouseClick(g->CboRegistros->lineEdit(), Qt::LeftButton);
    QWidget* foco = QApplication::focusWidget();
    QTest::keyClick(foco, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), foco);
}

// A click on a column's title sorts by it, a second click the other way
// round, as the ordering images do; a click on another title starts that
// column ascending.
TEST_F(ZkDbGridDbTest, TitleClicksSortOneWayThenTheOther)
{
    auto g = carga();
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    QHeaderView* h = g->MsFlexGrid->horizontalHeader();
    auto clic = [&](const QString& titulo) {
        for (int c = 0; c < g->MsFlexGrid->Cols(); ++c)
            if (g->MsFlexGrid->TextMatrix(0, c) == titulo) {
                QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                                  QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
                return;
            }
        ADD_FAILURE() << "no column " << titulo.toStdString();
    };
    struct Paso {
        const char* titulo;
        const char* orden;
        const char* primerId;
    };
    const Paso pasos[] = {{"CANTIDAD", " Order by [CANTIDAD] Asc ", "1"},
                          {"CANTIDAD", " Order by [CANTIDAD] Desc ", "25"},
                          {"CANTIDAD", " Order by [CANTIDAD] Asc ", "1"},
                          {"NOMBRE", " Order by [NOMBRE] Asc ", "1"},
                          {"ID", " Order by [ID] Asc ", "1"},
                          {"ID", " Order by [ID] Desc ", "25"}};
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.orden);
        gDB().gCnn.clearStatementLog();
        clic(QString::fromLatin1(p.titulo));
        EXPECT_EQ(g->OrderBy(), QString::fromLatin1(p.orden));
        ASSERT_EQ(log().size(), 1);
        EXPECT_TRUE(log().first().endsWith(QString::fromLatin1(p.orden))) << log().first().toStdString();
        EXPECT_EQ(celda(*g, 1, "ID"), QString::fromLatin1(p.primerId));
        EXPECT_EQ(g->PaginaActual(), 1);
    }
    // The title colour marks the sorted column and its direction.
    int id = 0;
    while (g->MsFlexGrid->TextMatrix(0, id) != QStringLiteral("ID"))
        ++id;
    EXPECT_EQ(g->MsFlexGrid->modelo()->celda(0, id).fondo, QColor(238, 214, 238));
}

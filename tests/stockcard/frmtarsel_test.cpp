// The stock card window on the offscreen platform: its design, the modes and
// fields, validation messages, keys, F5, the code-search box, the drill into a
// warehouse's card, the start with an article on the command line, and "Ver
// Comprobante" while another program holds the shop.
#include "FichaFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "codesearch/BusquedaCodigo.h"
#include "db/sqlite/DemoGenerator.h"
#include "grid/FlexGrid.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/vb/Format.h"
#include "platform/vb/Screen.h"
#include "startup/config/BarraEstado.h"
#include "startup/config/Config.h"
#include "startup/config/StatusBarPanels.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/LineaComando.h"
#include "support/db/BarridoFallas.h"
#include "support/db/Bloqueo.h"
#include "support/db/OtroPrograma.h"
#include "support/TestSupport.h"
#include "ui/Estilo.h"
#include "ui/UiContext.h"

namespace {

void atencion(prompt::ScriptedPrompt& sp, const char* texto)
{
    sp.expectMsgBox(QString::fromUtf8(texto), prompt::vbOK, prompt::vbCritical, QStringLiteral("Atención"));
}

// The card of article 7 on screen, to be run from its first movement.
void articulo7DesdeElPrincipio(FrmTarsel& f)
{
    f.show();
    f.txtfields[0]->setText("7");
    f.txtfields[2]->setText("");
}

const QString kPreguntaConsulta = QStringLiteral("La consulta está en curso.\r\n¿Cerrar el programa cuando termine?");

// The user in front of each question that does not wait: `alVerla` runs as
// it is shown (what the user, or another program, does meanwhile).
class AnteLaPregunta : public prompt::HandlerEncima {
public:
    explicit AnteLaPregunta(std::function<void()> alVerla) : alVerla_(std::move(alVerla)) {}
    prompt::Pregunta msgBoxSinEspera(const QString& text, int style, const QString& title, prompt::AlResponder r) override
    {
        prompt::Pregunta p = HandlerEncima::msgBoxSinEspera(text, style, title, std::move(r));
        if (alVerla_)
            alVerla_();
        return p;
    }

private:
    std::function<void()> alVerla_;
};

// The query's close question, expected of `sp` and answered later by the
// test, and what stood when it came: the milliseconds since `reloj` started
// and the rows the card held. `alVerla` runs then too.
class PreguntaDeConsulta {
public:
    PreguntaDeConsulta(prompt::ScriptedPrompt& sp, FrmTarsel& f, std::function<void()> alVerla = {})
        : ante_([this, &f, alVerla = std::move(alVerla)] {
              al = reloj.elapsed();
              filas = f.Motor().Lista1().CantidadFilas();
              if (alVerla)
                  alVerla();
          })
    {
        sp.expectMsgBoxSinEspera(kPreguntaConsulta, std::nullopt, prompt::vbYesNo + prompt::vbQuestion,
                                 QStringLiteral("Aviso al operador"));
    }

    QElapsedTimer reloj;
    qint64 al = -1;   // -1: not asked
    long filas = -1;

private:
    AnteLaPregunta ante_;
};

} // namespace

TEST(LineaComando, PartsAreFoundIgnoringCaseAndTrimmed)
{
    const QString linea = QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@idarticulo=123;@IdDeposito=  3 ;@Lote=ABCDEFG");
    EXPECT_EQ(ParteLineaComando(linea, "@IdArticulo"), "123");
    EXPECT_EQ(ParteLineaComando(linea, "@IdDeposito"), "3");
    EXPECT_EQ(ParteLineaComando(linea, "@Lote"), "ABCDEFG");   // a last part without ";" is read whole
    EXPECT_EQ(ParteLineaComando("@Lote=A=B;", "@Lote"), "AB");
    EXPECT_EQ(ParteLineaComando(linea, "@Caja"), "");
}

TEST_F(FichaTest, DesignOfTheWindow)
{
    FrmTarsel f;
    EXPECT_EQ(f.windowTitle(), "Consulta Movimientos de Artículos");
    ASSERT_EQ(f.Option1.size(), 14);
    const char* modos[] = {"Ficha de Stock", "Notas de Pedidos", "Presupuestos", "Ordenes de Trabajo",
                           "Ordenes de Compra", "Ordenes de Produccion", "Saldos", "Saldos Productos Perecederos",
                           "Saldos Productos Perecederos vencidos", "Saldos por depositos",
                           "Saldos por dep. valorizado", "Stock por Talle/Color", "Stock por Talle",
                           "Stock Valorizado a una fecha"};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(f.Option1[i]->text(), QString::fromUtf8(modos[i]));
        EXPECT_EQ(f.Option1[i]->objectName(), "Option1");
        EXPECT_EQ(f.Option1[i]->isEnabled(), i != 4) << i;
    }
    EXPECT_TRUE(f.Option1[0]->isChecked());
    EXPECT_EQ(f.ModoSeleccionado(), 0);
    const char* campos[][3] = {{"IdArticulo", "Articulos", "25"}, {"IdDeposito", "Deposito", "4"},
                               {"Fecha", "FECHA", "10"},          {"Lote", "Lote", "25"},
                               {"idRubro", "Rubro", "4"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.txtfields[i]->property("DataField").toString(), campos[i][0]);
        EXPECT_EQ(f.txtfields[i]->property("Tag").toString(), campos[i][1]);
        EXPECT_EQ(f.txtfields[i]->maxLength(), QString(campos[i][2]).toInt());
    }
    EXPECT_TRUE(f.txtfields[4]->isHidden());
    EXPECT_TRUE(f.Label6->isHidden());
    EXPECT_EQ(f.LblFecha->text(), "Fecha desde:");
    EXPECT_EQ(f.CmdBuscar->text(), "F9 &Ejecutar");
    EXPECT_FALSE(f.CmdBuscar->isEnabled());
    EXPECT_EQ(f.CmdConsulta->text(), "F5 C&onsultar");
    EXPECT_EQ(f.CmdExpExcel->text(), "&Exportar Excel");
    EXPECT_EQ(f.cmdVerCpte->text(), "Ver Comprobante");
    EXPECT_TRUE(f.cmdVerCpte->isHidden());
    EXPECT_EQ(f.cmdVerReserva->text(), "Ver Detalle");
    EXPECT_TRUE(f.cmdCancelarCarga->isHidden());
    EXPECT_EQ(f.SSTab1->tabText(0), "Ficha");
    EXPECT_EQ(f.SSTab1->tabText(1), "Saldos");
    EXPECT_EQ(f.SSTab1->tabText(2), "Saldo Talle/Color");
    EXPECT_EQ(f.sbStatusBar->CantidadPaneles(), 7);
    for (QLabel* l : {f.lblArt, f.lblDep, f.lblRubro, f.lblDatos, f.lblMasDatos, f.lblMasdatos2})
        EXPECT_EQ(l->text(), "...");
    EXPECT_NE(f.findChild<BusquedaCodigo*>("BusquedaCodigo1"), nullptr);
}

// Choosing a mode reshapes the date caption and field, the category field,
// the "Cancelar" button and whether "F9 &Ejecutar" is enabled.
TEST_F(FichaTest, ModesReshapeTheFields)
{
    FrmTarsel f;
    struct Caso {
        int modo;
        const char* fecha;
        bool fechaVisible, cancelar, rubro, ejecutar;
    } casos[] = {
        {13, "Fecha Hasta", true, false, false, true}, {0, "Fecha Desde", true, false, false, false},
        {6, "", false, true, false, true},             {9, "", false, false, false, true},
        {11, "", false, false, true, true},            {12, "", false, false, true, true},
        {5, "Fecha Desde", true, false, false, false},
    };
    for (const Caso& c : casos) {
        f.Option1[c.modo]->setChecked(true);
        f.Option1_Click(c.modo);
        EXPECT_EQ(f.LblFecha->text(), QString::fromUtf8(c.fecha)) << c.modo;
        EXPECT_EQ(!f.txtfields[2]->isHidden(), c.fechaVisible) << c.modo;
        EXPECT_EQ(!f.cmdCancelarCarga->isHidden(), c.cancelar) << c.modo;
        EXPECT_EQ(!f.txtfields[4]->isHidden(), c.rubro) << c.modo;
        EXPECT_EQ(!f.Label6->isHidden(), c.rubro) << c.modo;
        EXPECT_EQ(f.CmdBuscar->isEnabled(), c.ejecutar) << c.modo;
    }
    // In mode 9 typing and deleting an article disables the button.
    f.Option1[9]->setChecked(true);
    f.Option1_Click(9);
    f.txtfields[0]->setText("7");
    f.txtfields[0]->setText("");
    EXPECT_FALSE(f.CmdBuscar->isEnabled());
    f.Option1[6]->setChecked(true);
    f.Option1_Click(6);
    f.txtfields[0]->setText("7");
    f.txtfields[0]->setText("");
    EXPECT_TRUE(f.CmdBuscar->isEnabled());
}

TEST_F(FichaTest, ValidationMessagesAndLabels)
{
    cargaMovimientos();
    ejecutaKelo({
        "UPDATE V_MA_ARTICULOS SET CodigoBarra = '" + cod("7790001", 25) + "', presentacion = 'PAQ 1KG', idTipo = '   3', "
        "CodigoArtProveedor = ' YB-1 ' WHERE IdArticulo = '" + cod("7", 25) + "'",
        "INSERT INTO V_TA_TIPOARTICULO (idTipo, Descripcion) VALUES ('   3', 'PLAYADITO')",
        "INSERT INTO MA_CUENTASADIC (codigo, ProveedorCompartido) VALUES ('P001', 1)",
        "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('  12', 'ALMACEN')",
    });
    abre();
    FrmTarsel f;
    f.show();
    {
        prompt::ScriptedPrompt sp;
        atencion(sp, "Debe ingresar un artículo");
        atencion(sp, "El artículo ingresado es inexistente");
        atencion(sp, "El depósito ingresado es inexistente");
        atencion(sp, "El rubro ingresado es inexistente");
        atencion(sp, "La fecha ingresada es incorrecta");
        f.txtfields[0]->setText("  ");
        f.ValidarCampo(f.txtfields[0]);
        EXPECT_TRUE(f.CampoInvalido);
        f.txtfields[0]->setText("99");
        f.ValidarCampo(f.txtfields[0]);
        EXPECT_TRUE(f.CampoInvalido);
        EXPECT_EQ(f.txtfields[0]->text(), "99");
        EXPECT_EQ(f.lblArt->text(), "...");
        f.txtfields[1]->setText("5");
        f.ValidarCampo(f.txtfields[1]);
        EXPECT_TRUE(f.CampoInvalido);
        f.txtfields[4]->setText("9'");
        f.ValidarCampo(f.txtfields[4]);
        f.txtfields[2]->setText("31/02/2025");
        f.ValidarCampo(f.txtfields[2]);
        EXPECT_TRUE(f.CampoInvalido);
    }
    // Accepted: a barcode becomes the article code and fills the labels.
    f.txtfields[0]->setText("7790001");
    f.ValidarCampo(f.txtfields[0]);
    EXPECT_FALSE(f.CampoInvalido);
    EXPECT_EQ(f.txtfields[0]->text(), "7");
    EXPECT_EQ(f.lblArt->text(), "YERBA 1KG");
    EXPECT_EQ(f.lblDatos->text(), "Presentación: PAQ 1KG\r\nMarca...........: PLAYADITO\r\nCod. Barra....: 7790001");
    EXPECT_EQ(f.lblMasDatos->text(), "Cod. Prov......: P001\r\nNombre Prov.: DISTRIBUIDORA NORT\r\nArt. Prov........: YB-1");
    EXPECT_EQ(f.lblMasdatos2->text(), "Ud. Medida...: UN\r\nCompartido....: SI");
    EXPECT_TRUE(f.EsProveedorCompartido);
    // A warehouse typed without its leading blanks is found; an empty one is valid.
    f.txtfields[1]->setText("2");
    f.ValidarCampo(f.txtfields[1]);
    EXPECT_FALSE(f.CampoInvalido);
    EXPECT_EQ(f.lblDep->text(), "SUCURSAL");
    EXPECT_EQ(f.txtfields[1]->text(), "2");
    f.txtfields[1]->setText("");
    f.ValidarCampo(f.txtfields[1]);
    EXPECT_FALSE(f.CampoInvalido);
    EXPECT_EQ(f.lblDep->text(), "...");
    f.txtfields[4]->setText("12");
    f.ValidarCampo(f.txtfields[4]);
    EXPECT_EQ(f.lblRubro->text(), "ALMACEN");
    f.txtfields[2]->setText("");
    f.ValidarCampo(f.txtfields[2]);
    EXPECT_FALSE(f.CampoInvalido);
    // The statements carry typed text quoted.
    EXPECT_TRUE(log().contains("SELECT TOP 1  * FROM V_TA_RUBROS with(nolock)  WHERE LTRIM(RTRIM(idRubro)) ='9'''"))
        << log().join("\n").toStdString();
}

// Enter validates and moves on (or keeps the focus on a rejected field); F9
// runs the query even with the button disabled; Esc ends the program while
// the search list is hidden.
TEST_F(FichaTest, KeysEnterF9AndEsc)
{
    cargaMovimientos();
    abre();
    FrmTarsel f;
    f.show();
    QApplication::setActiveWindow(&f);
    f.txtfields[2]->setText("");
    f.txtfields[0]->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f.txtfields[0]);
    {
        prompt::ScriptedPrompt sp;
        atencion(sp, "El artículo ingresado es inexistente");
        f.txtfields[0]->setText("99");
        QTest::keyClick(f.txtfields[0], Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), f.txtfields[0]);
        EXPECT_EQ(f.txtfields[0]->text(), "99");
    }
    f.BusquedaCodigo1->setVisible(false);
    f.txtfields[0]->setText("7");
    QTest::keyClick(f.txtfields[0], Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.txtfields[1]);
    EXPECT_EQ(f.lblArt->text(), "YERBA 1KG");
    f.CmdBuscar->setEnabled(false);
    f.BusquedaCodigo1->setVisible(false);
    QTest::keyClick(f.txtfields[1], Qt::Key_F9);
    EXPECT_EQ(f.Motor().Lista1().CantidadFilas(), 6);
    EXPECT_EQ(f.SSTab1->currentIndex(), 0);
    EXPECT_FALSE(f.cmdVerCpte->isHidden());
    EXPECT_EQ(f.MSFlexGrid3->TextMatrix(0, 0), "DEPOSITO");
    EXPECT_EQ(f.MSFlexGrid3->TextMatrix(1, 3), "2,00");
    EXPECT_EQ(f.ListView1->model()->rowCount(), 6);
    {
        // Idle: the program's end is asked of its event loop, and the key's
        // handler returns.
        prompt::ScriptedPrompt sp;
        sp.expectEndFromLoop(0);
        f.BusquedaCodigo1->setVisible(false);
        f.txtfields[1]->setFocus();
        QTest::keyClick(f.txtfields[1], Qt::Key_Escape);
    }
}

// F5 on the article field opens the lookup of V_MA_ARTICULOS; a cancel
// leaves the field as it was and validates nothing.
TEST_F(FichaTest, F5LookupOnTheArticleField)
{
    cargaMovimientos();
    abre();
    FrmTarsel f;
    f.show();
    QString tabla;
    Lib_ClsCons3::setMostrarLista([&](Lib_FrmCons3& dlg) {
        tabla = dlg.sql;
        dlg.cmdCancelar_Click();
    });
    f.txtfields[0]->setText("7");
    f.IndiceCampoActual = 0;
    f.CmdConsulta_Click();
    EXPECT_TRUE(tabla.contains("V_MA_ARTICULOS", Qt::CaseInsensitive)) << tabla.toStdString();
    EXPECT_EQ(f.txtfields[0]->text(), "7");
    EXPECT_EQ(f.lblArt->text(), "...");
    // The lot field has no lookup.
    f.IndiceCampoActual = 3;
    f.txtfields[3]->setText("L1");
    f.CmdConsulta_Click();
    EXPECT_EQ(f.txtfields[3]->text(), "L1");
    Lib_ClsCons3::setMostrarLista(nullptr);
}

// A code chosen in the search box goes into the last field used and is
// validated there as on Enter.
TEST_F(FichaTest, CodeChosenInTheSearchBox)
{
    cargaMovimientos();
    abre();
    FrmTarsel f;
    f.show();
    f.IndiceCampoActual = 1;
    f.BusquedaCodigo1->codigo = QStringLiteral("   2 ");
    f.BusquedaCodigo1->setVisible(true);
    emit f.BusquedaCodigo1->CodigoElegido();
    EXPECT_EQ(f.txtfields[1]->text(), "2");
    EXPECT_EQ(f.lblDep->text(), "SUCURSAL");
    EXPECT_TRUE(f.BusquedaCodigo1->isHidden());
}

// Double-clicking a balance row drills into the card of that article and
// warehouse, keeping the date and lot fields.
TEST_F(FichaTest, DrillFromABalanceRowIntoTheWarehouseCard)
{
    cargaMovimientos();
    abre();
    FrmTarsel f;
    f.show();
    ListaResultado& l2 = f.Motor().Lista2();
    for (const char* c : {"Artículo", "Descripción", "x", "y", "z", "Dep."})
        l2.AgregaColumna(QString::fromUtf8(c), 8);
    ListaResultado::Fila& fila = l2.AgregaFila("A1", "7");
    ListaResultado::SubItem(fila, 5, "2");
    l2.Vuelca();
    f.Option1[6]->setChecked(true);
    f.Option1_Click(6);
    f.txtfields[2]->setText("01/01/2025");
    f.ListView2->setCurrentIndex(l2.index(0, 0));
    gDB().gCnn.clearStatementLog();
    f.ListView2_DblClick();
    EXPECT_TRUE(f.Option1[0]->isChecked());
    EXPECT_EQ(f.txtfields[0]->text(), "7");
    EXPECT_EQ(f.txtfields[1]->text(), "2");
    EXPECT_EQ(f.lblArt->text(), "YERBA 1KG");
    EXPECT_TRUE(log().contains("SELECT * FROM V_MV_STOCK WHERE IDARTICULO = '" + cod("7", 25)
                               + "' and (Anulado=0 or Anulado is null) and fecha >= '2025-01-01' and IdDeposito = "
                                 "'   2' ORDER BY FECHA"));
    ASSERT_EQ(f.Motor().Lista1().CantidadFilas(), 1);
    EXPECT_EQ(f.MSFlexGrid3->Rows(), 1);
    EXPECT_EQ(f.MSFlexGrid3->TextMatrix(0, 1), "2");
}

// The start: signed in through the command line on a generated demo shop,
// the date field three months back, the status bar filled, the warehouse and
// lot parts in their fields and the article's card run at once.
TEST_F(FichaTest, StartWithAnArticleOnTheCommandLine)
{
    dbschema::DemoOptions o;
    o.dataFolder = dir_.path();
    o.size = QStringLiteral("small");
    o.until = QDate(2025, 6, 30);
    dbschema::generateDemo(o);
    ui::context().lineaComando = [] {
        return QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1; "
                              "@IdArticulo=1;@idDeposito= 1 ;@Lote=O'B;");
    };
    FrmTarsel f;
    f.Form_Load();
    ui::resetContext();
    EXPECT_EQ(f.txtfields[2]->text(), vb::Format(QDate::currentDate().addMonths(-3), "Short Date"));
    EXPECT_EQ(f.txtfields[1]->text(), "1");
    // The warehouse given shows its description, as one typed does.
    ado::Recordset dep;
    gDB().AbrirRecordset(QStringLiteral("SELECT Descripcion FROM V_TA_DEPOSITO WHERE IdDeposito = '   1'"), dep);
    ASSERT_FALSE(dep.Eof());
    EXPECT_EQ(f.lblDep->text(), dep(QStringLiteral("Descripcion")).Value().toString());
    EXPECT_NE(f.lblDep->text(), "...");
    EXPECT_EQ(f.txtfields[3]->text(), "O'B");
    EXPECT_EQ(f.txtfields[0]->text(), "1");
    EXPECT_NE(f.lblArt->text(), "...");
    EXPECT_EQ(f.sbStatusBar->Texto("USUARIO"), "Uid: ANA");
    EXPECT_EQ(f.sbStatusBar->Texto("BASEDEDATOS"), "Db: DEMO");
    EXPECT_EQ(f.Option1[11]->text(), "Stock Por Talles/Color");
    EXPECT_TRUE(f.HayTalles);
    bool corrio = false;
    for (const QString& s : gDB().gCnn.statementLog())
        if (s.startsWith("SELECT * FROM VT_V_MV_STOCK_CodigoPadre_TalleColor WHERE IDARTICULO = '"
                         + cod("1", 25) + "'")) {
            corrio = true;
            EXPECT_TRUE(s.endsWith(" and IdDeposito = '   1' and NroLote = 'O''B'  ORDER BY FECHA")) << s.toStdString();
        }
    EXPECT_TRUE(corrio);
    EXPECT_EQ(f.Motor().Lista1().CantidadColumnas(), 21);
    EXPECT_FALSE(f.cmdVerCpte->isHidden());
}

// The band at 1600 and at 800 pixels: side by side when the window holds it,
// the article part under the fields and modes when it does not; either way
// every button and data box lies inside the window, no button covers a mode,
// and the result pages start below the band.
TEST_F(FichaTest, TheBandFitsTheWindowsWidth)
{
    FrmTarsel f;
    f.show();
    const QList<QWidget*> articulo = {f.lblArt, f.lblDatos, f.lblMasDatos, f.lblMasdatos2, f.Picture1};
    const QList<QPushButton*> botones = {f.CmdBuscar, f.CmdConsulta, f.CmdExpExcel, f.CmdCancelar};
    for (const int ancho : {1600, 800}) {
        SCOPED_TRACE(ancho);
        f.resize(ancho, 600);
        QCoreApplication::processEvents();
        ASSERT_EQ(f.width(), ancho);
        auto enVentana = [&](QWidget* w) {
            const QRect r(w->mapTo(&f, QPoint(0, 0)), w->size());
            return r.left() >= 0 && r.right() < f.width();
        };
        for (QWidget* w : articulo)
            EXPECT_TRUE(enVentana(w)) << w->objectName().toStdString();
        for (QPushButton* b : botones) {
            EXPECT_TRUE(enVentana(b)) << b->objectName().toStdString();
            for (QRadioButton* o : f.Option1) {
                const QRect modo(o->mapTo(&f, QPoint(0, 0)), o->size());
                EXPECT_FALSE(b->geometry().intersects(modo))
                    << b->objectName().toStdString() << " " << o->text().toStdString();
            }
        }
        const int pieBanda = f.Frame1->geometry().bottom();
        for (QWidget* w : articulo)
            EXPECT_LE(w->mapTo(&f, QPoint(0, w->height())).y(), pieBanda + 1) << w->objectName().toStdString();
        EXPECT_GT(f.SSTab1->y(), pieBanda);
        if (ancho == 1600) {
            // Side by side: the article part starts after the modes, and the
            // band keeps its designed height (its controls hold their
            // captions there at the default font).
            EXPECT_GT(f.lblArt->x(), f.Option1[13]->geometry().right());
            EXPECT_EQ(f.Frame1->height(), vb::twipsToPixels(2220));
        } else {
            EXPECT_GT(f.lblArt->y(), f.Option1[6]->geometry().bottom());
            EXPECT_GT(f.CmdBuscar->y(), f.chkSimplificado->geometry().bottom());
            EXPECT_GT(f.CmdBuscar->y(), f.Option1[6]->geometry().bottom());
        }
    }
}

// Where the band's controls hold their captions in their designed places
// (the line of their font, and an option's indicator, within 255 twips;
// "Cancelar"'s line within its 300), as at the default font and at 7 points,
// the band is exactly as designed in a window that holds it side by side:
// 2220 twips high, the fields from 150 twips 380 apart, the modes from 120
// twips 255 apart, "Reporte básico" from 1950 and "Cancelar" from 1905, both
// ending at 2205.
TEST_F(FichaTest, TheBandAsDesignedWhereItsControlsFit)
{
    const QFont porDefecto = QApplication::font();
    for (const int puntos : {porDefecto.pointSize(), 7}) {
        SCOPED_TRACE(std::to_string(puntos) + " points");
        QFont fuente = porDefecto;
        fuente.setPointSize(puntos);
        QApplication::setFont(fuente);
        FrmTarsel f;
        f.show();
        f.resize(1600, 900);
        QCoreApplication::processEvents();
        QApplication::setFont(porDefecto);
        const int linea = QFontMetrics(fuente).height();
        ASSERT_LE(linea, vb::twipsToPixels(255));
        ASSERT_LE(f.Option1[0]->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight), vb::twipsToPixels(255));
        ASSERT_LE(f.chkSimplificado->style()->pixelMetric(QStyle::PM_IndicatorHeight), vb::twipsToPixels(255));
        ASSERT_GT(f.lblArt->x(), f.Option1[13]->geometry().right()) << "the article part beside the modes";

        EXPECT_EQ(f.Frame1->height(), vb::twipsToPixels(2220));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(f.txtfields[i]->y(), vb::twipsToPixels(150 + i * 380)) << i;
        for (int i = 0; i < 14; ++i) {
            EXPECT_EQ(f.Option1[i]->y(), vb::twipsToPixels(120 + (i % 7) * 255)) << i;
            EXPECT_EQ(f.Option1[i]->height(), vb::twipsToPixels(255)) << i;
        }
        EXPECT_EQ(f.chkSimplificado->y(), vb::twipsToPixels(1950));
        EXPECT_EQ(f.cmdCancelarCarga->y(), vb::twipsToPixels(1905));
        EXPECT_EQ(f.chkSimplificado->geometry().bottom() + 1, vb::twipsToPixels(2205));
        EXPECT_EQ(f.cmdCancelarCarga->geometry().bottom() + 1, vb::twipsToPixels(2205));
    }
}

// An article shown in the band, styled as the program styles it (the font
// size the user configured: the default 9 points, and 11), at 1600 x 1000,
// at 1024 x 768 and in the window maximised on a 1024 x 768 screen: every
// line of its description and data is drawn whole (the text fits the label's
// contents, the label lies inside the band and clear of the other labels),
// and the result pages start below them. So for the demo's article with the
// longest description and a supplier whose name is cut to its first 18
// characters, and for one whose data fill their columns.
TEST_F(FichaTest, TheArticlesDataIsDrawnWholeAtEitherSize)
{
    cargaMovimientos();
    ejecutaKelo({
        "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES ('20015', 'DISTRIBUIDORA NATIVA S.R.L.', 'P')",
        "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo) VALUES ('PROVEEDOR000015', 'MMMMMMMMMMMMMMMMMMMMMM', 'P')",
        "INSERT INTO V_TA_TIPOARTICULO (idTipo, Descripcion) VALUES ('  11', 'ESTRELLA')",
        "INSERT INTO V_TA_TIPOARTICULO (idTipo, Descripcion) VALUES ('  12', 'MARCA DE NOMBRE BASTANTE LARGO')",
        "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, presentacion, IdUnidad, idTipo, CodigoBarra, "
        "CuentaProveedor, CodigoArtProveedor) VALUES ('" + cod("71", 25) + "', 'TORNILLO AUTOPERFORANTE DON ALFREDO X 100 U', "
        "'ML', 'UN', '  11', '" + cod("7790000000072", 25) + "', '20015', '" + cod("50078", 25) + "')",
        "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, presentacion, IdUnidad, idTipo, CodigoBarra, "
        "CuentaProveedor, CodigoArtProveedor) VALUES ('" + cod("72", 25) + "', 'BOTELLA RETORNABLE DE VIDRIO "
        "TRANSPARENTE CON TAPA A ROSCA PARA BEBIDAS GASIFICADAS 1,5 L', 'CAJON DE 12 BOTELLAS RETORNABLES "
        "DE 1,5 L', 'KG', '  12', '7790000000072123456789012', 'PROVEEDOR000015', 'ART-PROV-0000000000000001')",
    });
    abre();
    const testsupport::EnvScope app("KELO_APPDIR", dir_.path());
    ui::context().nombreBase = [] { return QStringLiteral("KELO"); };
    const QString prefijo = gSistema().UsuarioWindows().toUpper() + QStringLiteral("_KELO");
    for (const int puntos : {9, 11}) {
        ASSERT_TRUE(testsupport::writeFile(dir_.file(QStringLiteral("HQ742vt.INI")),
                                           QStringLiteral("[%1FontSize]\r\nFontSize=%2\r\n").arg(prefijo).arg(puntos).toLatin1()));
        FrmTarsel f;
        AplicarEstilo(&f, true, -1);
        f.show();
        ASSERT_EQ(f.lblDatos->font().pointSize(), puntos);
        const QList<QLabel*> etiquetas = {f.lblArt, f.lblDatos, f.lblMasDatos, f.lblMasdatos2};
        for (const char* articulo : {"71", "72"}) {
            f.txtfields[0]->setText(QString::fromLatin1(articulo));
            f.ValidarCampo(f.txtfields[0]);
            ASSERT_FALSE(f.CampoInvalido) << articulo;
            if (QLatin1String(articulo) == QLatin1String("71"))
                EXPECT_EQ(f.lblMasDatos->text(),
                          "Cod. Prov......: 20015\r\nNombre Prov.: DISTRIBUIDORA NATI\r\nArt. Prov........: 50078");
            for (const QSize tamano : {QSize(1600, 1000), QSize(1024, 768), QSize(1024, 730)}) {
                SCOPED_TRACE(std::string(articulo) + " in " + std::to_string(puntos) + " points at "
                             + std::to_string(tamano.width()) + "x" + std::to_string(tamano.height()));
                f.resize(tamano);
                QCoreApplication::processEvents();
                ASSERT_EQ(f.size(), tamano);
                const QRect banda = f.Frame1->geometry();
                const QRect paginas = f.SSTab1->geometry();
                EXPECT_GT(paginas.top(), banda.bottom());
                QList<QRect> lugares;
                for (QLabel* l : etiquetas) {
                    const std::string nombre = l->objectName().toStdString() + " " + l->text().toStdString();
                    const QRect r(l->mapTo(&f, QPoint(0, 0)), l->size());
                    const int m = l->margin();
                    const QRect contenido = l->contentsRect().adjusted(m, m, -m, -m);
                    const QSize texto = l->fontMetrics().size(0, l->text());
                    EXPECT_LE(texto.width(), contenido.width()) << nombre;
                    EXPECT_LE(texto.height(), contenido.height()) << nombre;
                    EXPECT_TRUE(banda.contains(r)) << nombre;
                    EXPECT_LT(r.right(), f.width()) << nombre;
                    EXPECT_FALSE(r.intersects(paginas)) << nombre;
                    for (const QRect& otro : lugares)
                        EXPECT_FALSE(r.intersects(otro)) << nombre;
                    lugares << r;
                }
            }
        }
    }
    ui::resetContext();
}

// The description of a warehouse (or a category) beside its code is read
// whole: the modes, and the article part beside them, move right to make room.
TEST_F(FichaTest, DescriptionsBesideTheCodesAreReadWhole)
{
    cargaMovimientos();
    ejecutaKelo({"INSERT INTO V_TA_DEPOSITO (IdDeposito, Descripcion) VALUES ('   3', 'DEPOSITO CENTRAL DE DISTRIBUCION')"});
    abre();
    FrmTarsel f;
    f.show();
    for (const int ancho : {1600, 1024}) {
        SCOPED_TRACE(ancho);
        f.resize(ancho, 700);
        QCoreApplication::processEvents();
        for (const char* codigo : {"3", "1", ""}) {
            f.txtfields[1]->setText(QString::fromLatin1(codigo));
            f.ValidarCampo(f.txtfields[1]);
            const QRect dep(f.lblDep->mapTo(&f, QPoint(0, 0)), f.lblDep->size());
            EXPECT_GE(f.lblDep->width(), f.lblDep->fontMetrics().horizontalAdvance(f.lblDep->text())) << codigo;
            for (QRadioButton* o : f.Option1)
                EXPECT_LT(dep.right(), o->mapTo(&f, QPoint(0, 0)).x()) << codigo;
            const QRect modo(f.Option1[13]->mapTo(&f, QPoint(0, 0)), f.Option1[13]->size());
            EXPECT_LT(modo.right(), f.width()) << codigo;
            if (f.lblArt->y() < modo.bottom())   // side by side
                EXPECT_GT(f.lblArt->mapTo(&f, QPoint(0, 0)).x(), modo.right()) << codigo;
        }
    }
}

// The status bar ends inside the window, and a panel whose text needs more
// than its share (the cash box and its name) gets it from the message panel.
TEST_F(FichaTest, TheStatusBarFitsTheWindow)
{
    ejecutaKelo({"INSERT INTO V_TA_CAJAS (IdCajas, Descripcion) VALUES ('   1', 'CAJA 1 - MOSTRADOR')"});
    abre();
    gGlobal().gCaja = QStringLiteral("1");
    FrmTarsel f;
    f.show();
    CargaBarraEstado(*f.sbStatusBar, QString());
    ASSERT_EQ(f.sbStatusBar->Texto(QStringLiteral("CAJA")), "1 CAJA 1 - MOSTRADOR");
    for (const int ancho : {1024, 1600}) {
        SCOPED_TRACE(ancho);
        f.resize(ancho, 700);
        QCoreApplication::processEvents();
        for (int i = 1; i <= f.sbStatusBar->CantidadPaneles(); ++i) {
            QLabel* p = f.sbStatusBar->Panel(i);
            const QRect r(p->mapTo(&f, QPoint(0, 0)), p->size());
            EXPECT_GE(r.left(), 0) << i;
            EXPECT_LT(r.right(), f.width() - 1) << i;
            // The whole text is drawn: it fits beside the framed label's indent.
            const int texto = p->fontMetrics().horizontalAdvance(p->text())
                              + p->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
            EXPECT_LE(texto, p->contentsRect().width()) << i << " " << p->text().toStdString();
        }
    }
}

// A request to close the window that came while the card could not answer
// (its query waiting for another program's lock) reaches the window before
// the lock is told, instead of being lost behind the message: the user is
// asked (and answers at once, while the wait goes on), and the program ends
// once the query is over.
TEST_F(FichaTest, ACloseThatCameDuringALockWaitIsAskedAndHonouredAfterTheQuery)
{
    cargaMovimientos();
    abre();
    FrmTarsel f;
    articulo7DesdeElPrincipio(f);
    testsupport::EsperaDeBloqueo espera(200);
    testsupport::BloqueoAjeno otro(dir_.file("KELO.db"), testsupport::BloqueoAjeno::Exclusivo);
    ASSERT_TRUE(otro.activo());
    // The window system's close request, waiting to be delivered.
    QCoreApplication::postEvent(&f, new QCloseEvent);
    prompt::ScriptedPrompt sp;
    sp.expectMsgBoxSinEspera(kPreguntaConsulta, prompt::vbYes, prompt::vbYesNo + prompt::vbQuestion,
                             QStringLiteral("Aviso al operador"));
    // The run's first read refused, told once: the run stops there.
    sp.expectMsgBox(QString::fromUtf8(testsupport::kDatosEnUso), prompt::vbAbort);
    sp.expectEndFromLoop(0);
    f.CmdBuscar_Click();
}

// Closed while F9 waits for another program's lock: the question comes at
// once (within half a second of the request) and stops nothing. The other
// program lets go while it is up: the query reads on to its end under it
// (every movement listed, no box of the lock), and the question, now saying
// the query is over, waits for its answer, holding the card meanwhile: Yes
// ends the program at once, No keeps the card, whose next F9 runs.
TEST_F(FichaTest, TheQueryGoesOnUnderItsQuestion)
{
    cargaMovimientos();
    abre();
    for (const int respuesta : {int(prompt::vbYes), int(prompt::vbNo)}) {
        SCOPED_TRACE(respuesta == prompt::vbYes ? "yes" : "no");
        FrmTarsel f;
        articulo7DesdeElPrincipio(f);
        testsupport::EsperaDeBloqueo espera(5000);
        testsupport::BloqueoAjeno otro(dir_.file("KELO.db"), testsupport::BloqueoAjeno::Exclusivo);
        ASSERT_TRUE(otro.activo());
        prompt::ScriptedPrompt sp;
        PreguntaDeConsulta pregunta(sp, f, [&] { otro.libera(); });
        if (respuesta == prompt::vbYes)
            sp.expectEndFromLoop(0);
        pregunta.reloj.start();
        QCoreApplication::postEvent(&f, new QCloseEvent);   // as the window system hands it over
        f.CmdBuscar_Click();
        ASSERT_GE(pregunta.al, 0);
        EXPECT_LE(pregunta.al, 500);
        EXPECT_EQ(pregunta.filas, 0);
        // The query went on to its end under the question, which is still up,
        // saying so.
        EXPECT_EQ(f.Motor().Lista1().CantidadFilas(), 6);
        EXPECT_FALSE(f.Motor().EnCurso());
        EXPECT_EQ(sp.abiertas(), 1);
        EXPECT_EQ(sp.messages(), QStringList{kPreguntaConsulta});
        EXPECT_EQ(sp.textoAbierta(), QStringLiteral("La consulta terminó.\r\n¿Cerrar el programa?"));
        EXPECT_TRUE(f.Ocupada());
        f.CmdBuscar_Click();   // not run while the question is up
        EXPECT_EQ(sp.messages(), QStringList{kPreguntaConsulta});
        sp.responde(respuesta);
        EXPECT_TRUE(sp.verify());
        if (respuesta == prompt::vbNo) {
            EXPECT_FALSE(f.Ocupada());
            gDB().gCnn.clearStatementLog();
            f.CmdBuscar_Click();
            EXPECT_FALSE(log().isEmpty());
            EXPECT_EQ(f.Motor().Lista1().CantidadFilas(), 6);
        }
    }
}

// A close asked while one read of the query takes long (the movements' view
// made slow: one count of millions of numbers for each read of it) is asked
// about at once, from inside that read, which goes on under the question.
TEST_F(FichaTest, TheQueryAsksAtOnceDuringALongRead)
{
    // The view counts this far for each read (seconds), a third as far in
    // the sanitizer's build, which counts three times slower; there the
    // question may come three times as late.
    const int kCuentaLenta = 20000000 / testsupport::lentitud();
    cargaMovimientos();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir_.file("KELO.db").toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT sql FROM sqlite_master WHERE "
                                     "type='view' AND name='V_MV_STOCK'",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        QString vista = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        const QString nombre = QStringLiteral("CREATE VIEW V_MV_STOCK ");
        ASSERT_TRUE(vista.startsWith(nombre)) << vista.toStdString();
        const QString sql = QStringLiteral("DROP VIEW V_MV_STOCK; CREATE VIEW V_MV_STOCK_RAPIDA ") +
                            vista.mid(nombre.size()) +
                            QStringLiteral("; CREATE VIEW V_MV_STOCK AS SELECT * FROM V_MV_STOCK_RAPIDA WHERE "
                                           "(WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                           "WHERE x < %1) SELECT count(*) FROM n) > 0;")
                                .arg(kCuentaLenta);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
        sqlite3_close(db);
    }
    abre();
    gDB().gCnn.setCommandTimeout(0);   // a busy machine may slow the count past any time limit
    FrmTarsel f;
    articulo7DesdeElPrincipio(f);
    prompt::ScriptedPrompt sp;
    PreguntaDeConsulta pregunta(sp, f);
    // The close comes from the window system while the first read runs.
    std::atomic<qint64> alCerrar{-1};
    QElapsedTimer& reloj = pregunta.reloj;
    reloj.start();
    std::thread sistema([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        alCerrar = reloj.elapsed();
        QCoreApplication::postEvent(&f, new QCloseEvent);
    });
    f.CmdBuscar_Click();
    const qint64 consulta = reloj.elapsed();
    sistema.join();
    ASSERT_GE(pregunta.al, 0);
    EXPECT_EQ(pregunta.filas, 0);
    EXPECT_GT(consulta, alCerrar + 1000);   // the read went on well past the close
    EXPECT_LE(pregunta.al - alCerrar, 500 * testsupport::lentitud()) << "asked at " << pregunta.al << " ms, the close at " << alCerrar
                                           << " ms, the query took " << consulta << " ms";
    EXPECT_EQ(f.Motor().Lista1().CantidadFilas(), 6);
    EXPECT_TRUE(f.Ocupada());
    sp.responde(prompt::vbNo);
    EXPECT_TRUE(sp.verify());
    EXPECT_FALSE(f.Ocupada());
}

// "Ver Comprobante" while another program holds the whole shop: the user's
// right to see amounts, read before the print, waits and is told in the data
// layer's box. Omitir there: the voucher cannot be shown without that check,
// and the user is told so, with the voucher and that box's text; Anular:
// nothing more, as the user chose. Either way nothing of the print runs and
// nothing is left open: the window takes its next command.
TEST_F(FichaTest, VerComprobanteUnderAnotherProgramsLockSaysWhyNothingPrinted)
{
    cargaMovimientos();
    abre();
    FrmTarsel f;
    f.show();
    ASSERT_NO_FATAL_FAILURE(conFacturaElegida(f));
    const QString enUso = QString::fromUtf8(testsupport::kDatosEnUso);
    for (const int respuesta : {int(prompt::vbIgnore), int(prompt::vbAbort)}) {
        SCOPED_TRACE(respuesta);
        testsupport::EsperaDeBloqueo espera(200);
        testsupport::OtroPrograma otro(dir_.file("KELO.db"), testsupport::BloqueoAjeno::Exclusivo);
        gDB().gCnn.clearStatementLog();
        {
            prompt::ScriptedPrompt sp;
            sp.expectMsgBox(enUso, respuesta);
            if (respuesta == prompt::vbIgnore)
                sp.expectMsgBox(QStringLiteral("El comprobante FC 0002-00000123 B no se imprimió: se eligió Omitir ante "
                                               "este aviso, y sin ese paso no se puede imprimir.\r\n\r\n")
                                    + enUso,
                                prompt::vbOK, prompt::vbExclamation, QStringLiteral("Aviso al Operador"));
            f.cmdVerCpte->click();
            EXPECT_TRUE(sp.verify());
        }
        // Only the right was read (it waited, and was refused): nothing of the print ran.
        EXPECT_EQ(log(), QStringList("SELECT TOP 1 * FROM TA_USUARIOS with(nolock)  WHERE LTRIM(RTRIM(NOMBRE)) "
                                     "='ANA' "));
        otro.libera();
        EXPECT_FALSE(f.Ocupada());
        EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
        f.CmdBuscar_Click();
        EXPECT_GT(f.Motor().Lista1().CantidadFilas(), 0);
        ASSERT_NO_FATAL_FAILURE(conFacturaElegida(f));
    }
}

// Reintentar on that box once the other program let go reads the right
// again, and the print goes on.
TEST_F(FichaTest, VerComprobanteRetriedAfterTheLockGoesOnToThePrint)
{
    cargaMovimientos();
    abre();
    FrmTarsel f;
    f.show();
    ASSERT_NO_FATAL_FAILURE(conFacturaElegida(f));
    testsupport::EsperaDeBloqueo espera(200);
    testsupport::OtroPrograma otro(dir_.file("KELO.db"), testsupport::BloqueoAjeno::Exclusivo);
    QStringList cajas;
    {
        testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& caja) {
            cajas << caja.texto;
            if (cajas.size() == 1)
                otro.libera();
            return int(cajas.size() == 1 ? prompt::vbRetry : prompt::vbOK);
        });
        f.cmdVerCpte->click();
    }
    // The print ran: this voucher has no print data, and the print says so.
    EXPECT_EQ(cajas, QStringList({QString::fromUtf8(testsupport::kDatosEnUso),
                                  QStringLiteral("El comprobante FC 0002-00000123 B no tiene datos para imprimir.")}));
    EXPECT_TRUE(testsupport::gdbUsableSinTransaccion());
}

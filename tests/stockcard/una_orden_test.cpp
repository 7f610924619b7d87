// The stock card runs one command at a time. A command that reads lets
// events pass (its message boxes, its pauses): what the user asks then, with
// the mouse or with a key, is not run inside it.
#include "VentanaFixture.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "codesearch/BusquedaCodigo.h"
#include "grid/FlexGrid.h"
#include "grid/ResultActions.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3.h"

namespace {

int gReservasMostradas = 0;

class UnaOrdenTest : public VentanaTest {
protected:
    void TearDown() override
    {
        Lib_ClsCons3::setMostrarLista({});
        setMuestraDialogoReservas(nullptr);
        VentanaTest::TearDown();
    }
};

} // namespace

// F9 while another program holds the shop: its first read waits and is told
// in a box. At that moment the user asks every other command of the card
// (F9 and its button, F5, "Ver Comprobante", "Exportar Excel", "Ver
// Detalle", a balance row's double click, a choice in the search box, a
// header click): none runs inside the query, so none reads the held shop
// (no second box), opens its dialog, writes a workbook or sorts the list being
// filled; the query's one box is all the user sees.
TEST_F(UnaOrdenTest, NothingRunsInsideAQueryThatWaits)
{
    cargaMovimientos();
    abre();
    nuevaFicha();
    FrmTarsel& f = *f_;
    // Balances listed (a row to drill into), then the card of article 7.
    f.Option1[ModoSaldos]->click();
    f.CmdBuscar_Click();
    ASSERT_GT(f.Motor().Lista2().CantidadFilas(), 0);
    f.ListView2->setCurrentIndex(f.ListView2->model()->index(0, 0));
    f.Option1[ModoFichaStock]->click();
    conArticulo("7");
    f.txtfields[2]->setText("");
    f.CmdBuscar_Click();
    ASSERT_GT(f.Motor().Lista1().CantidadFilas(), 0);
    f.ListView1->setCurrentIndex(f.ListView1->model()->index(0, 0));
    f.MSFlexGrid3->setRow(0);
    f.IndiceCampoActual = 0;

    int listas = 0;
    Lib_ClsCons3::setMostrarLista([&](Lib_FrmCons3&) { ++listas; });
    gReservasMostradas = 0;
    setMuestraDialogoReservas([](frmDetalleReservas&) { ++gReservasMostradas; });
    const QString documentos = QDir::home().filePath(QStringLiteral("Documents"));
    const int libros = QDir(documentos).entryList(QDir::Files).size();

    TiendaTomada otro(dir_.file(QStringLiteral("KELO.db")), [&](const QStringList& cajas) {
        if (cajas.size() == 1) {
            EXPECT_TRUE(f.Ocupada());
            f.EjecutaLoTecleado();
            f.CmdBuscar->click();
            f.CmdConsulta_Click();
            f.cmdVerCpte->click();
            f.CmdExpExcel->click();
            f.cmdVerReserva_Click();
            f.ListView2_DblClick();
            f.BusquedaCodigo1->codigo = QStringLiteral("8");
            f.BusquedaCodigo1_CodigoElegido();
            clicEnTitulo(f.ListView1, 2);
        }
    });
    ASSERT_TRUE(otro.activa());
    f.CmdBuscar_Click();
    EXPECT_EQ(otro.cajas, QStringList{QString::fromUtf8(testsupport::kDatosEnUso)});
    EXPECT_EQ(listas, 0);
    EXPECT_EQ(gReservasMostradas, 0);
    EXPECT_EQ(QDir(documentos).entryList(QDir::Files).size(), libros);
    EXPECT_EQ(f.txtfields[0]->text(), "7");
    EXPECT_FALSE(f.ListView1->property("Sorted").isValid());
    EXPECT_EQ(f.SSTab1->currentIndex(), 0);
    EXPECT_FALSE(f.Ocupada());
}

// The grid and the reservations dialog as windows. With GRID_PANTALLA=<seconds>
// in the environment the dialog stays on screen that long (to look at it
// under a real display); otherwise it is drawn off screen and checked.
#include "GridFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "grid/ZkDbGrid.h"
#include "grid/frmDetalleReservas.h"

TEST_F(GridTest, ReservationsDialogWindow)
{
    creaGrupo(25);
    creaDemo();
    abre(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    frmDetalleReservas d;
    d.DepEspecial = true;
    d.IdArticulo = QStringLiteral("%1").arg(QStringLiteral("1"), 25);
    d.IdDeposito = QStringLiteral("   9");
    d.show();
    ZkDbGrid* g = d.ZkDbGrid1;
    g->cmdSiguiente_Click();
    g->MsFlexGrid->setCol(5);
    g->ImgOrdenDesc_Click();
    g->CboFiltroCampo->setCurrentText(QStringLiteral("NOMBRE"));
    EXPECT_EQ(g->lblPaginas->text(), QStringLiteral(" Página 2 de 3"));
    const int segundos = qEnvironmentVariableIntValue("GRID_PANTALLA");
    if (segundos > 0) {
        QTimer::singleShot(segundos * 1000, &d, [&] { d.close(); });
        d.exec();
    } else {
        const QImage img = d.grab().toImage();
        EXPECT_EQ(img.width(), 804);
        if (!qEnvironmentVariableIsEmpty("GRID_PNG"))
            img.save(qEnvironmentVariable("GRID_PNG"));
        d.close();
    }
}

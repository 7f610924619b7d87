// The passes of the window's events a voucher's print makes as its report is
// laid out and written, counted by the work done: one at each whole percent
// the bar moves on, however fast the machine does that share of the work (a
// question answered under the print counts on them), besides those every
// few milliseconds.
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/report/Documento.h"
#include "startup/config/PictureBox.h"
#include "stockcard/AvanceImpresion.h"
#include "support/RellenoDeBarra.h"

TEST(AvanceImpresionTest, TheEventsGoThroughAtEachPercentHoweverFastTheWorkIs)
{
    PictureBox barra;
    barra.resize(400, 20);
    barra.setAutoRedraw(true);
    barra.setScaleWidth(100);
    barra.setScaleHeight(1);
    QList<int> llenos;   // the bar at each pass of the events
    QTimer pasada;
    pasada.setInterval(0);
    QObject::connect(&pasada, &QTimer::timeout, [&] { llenos << testsupport::RellenoDeBarra(barra); });
    pasada.start();
    {
        const AvanceImpresion avance(barra);
        // 6,000 rows laid out and 120 pages written with no time between
        // them, as a machine faster than any would do it; the end laid out
        // again from the last rows, as a footer kept with them asks.
        using report::AvanceReporte;
        for (qint64 fila = 0; fila <= 6000; ++fila)
            AvanceReporte::Informa(AvanceReporte::Paso::Armado, fila, 6000);
        for (qint64 fila = 5990; fila <= 6000; ++fila)
            AvanceReporte::Informa(AvanceReporte::Paso::Armado, fila, 6000);
        for (qint64 pagina = 0; pagina <= 120; ++pagina)
            AvanceReporte::Informa(AvanceReporte::Paso::Salida, pagina, 120);
    }
    pasada.stop();
    // The first pass as the layout begins (the bar not yet filled), then one
    // at each percent, in order, never backwards (on a slow machine, a pass
    // that the milliseconds gone by brought between two finds the bar where
    // the one before left it).
    QList<int> vistos, esperados;
    for (int lleno : llenos)
        if (vistos.isEmpty() || vistos.last() != lleno)
            vistos << lleno;
    for (int p = 0; p <= 100; ++p)
        esperados << p;
    EXPECT_EQ(vistos, esperados);
}

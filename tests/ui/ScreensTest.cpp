// Shows the test form in two palettes and the notice window over them, for
// a look at the real windows: runs only when KELO_SHOW is set (its value is
// the first palette's style number; KELO_SHOW2 the second's, default 7), and
// keeps the windows up KELO_SHOW_SECONDS seconds (default 4).
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "ui/Lbf_CtrlDisplay.h"
#include "ui/UiTestSupport.h"

using namespace uitest;

TEST(Screens, StyledFormsAndTheNoticeWindow)
{
    if (!qEnvironmentVariableIsSet("KELO_SHOW"))
        GTEST_SKIP() << "set KELO_SHOW to look at the windows";
    AppFolder app;
    const int estilo1 = qEnvironmentVariableIntValue("KELO_SHOW");
    const int estilo2 = qEnvironmentVariableIsSet("KELO_SHOW2") ? qEnvironmentVariableIntValue("KELO_SHOW2") : 7;
    const int segundos = qEnvironmentVariableIsSet("KELO_SHOW_SECONDS") ? qEnvironmentVariableIntValue("KELO_SHOW_SECONDS") : 4;

    FormPrueba a;
    a.form->setWindowTitle(QStringLiteral("Estilo %1").arg(estilo1));
    AplicarEstilo(a.form.get(), true, estilo1);
    a.form->move(60, 60);
    a.show();
    FormPrueba b;
    b.form->setWindowTitle(QStringLiteral("Estilo %1").arg(estilo2));
    AplicarEstilo(b.form.get(), true, estilo2);
    b.form->move(760, 60);
    b.show();

    gCartel().CartelInicio(QStringLiteral("Exportando a Excel"), 1);
    bool cancelado = false;
    QElapsedTimer t;
    t.start();
    int fila = 0;
    while (t.elapsed() < segundos * 1000) {
        gCartel().CartelMostrar(cancelado, QStringLiteral("Exportando Datos"), QStringLiteral("Espere Por Favor"),
                                QStringLiteral("Fila %1 de 500").arg(++fila));
        QTest::qWait(50);
    }
    gCartel().CartelCerrar();
}

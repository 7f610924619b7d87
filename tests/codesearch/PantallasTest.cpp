// The box as real windows, for a look at them: runs only when KELO_SHOW is
// set to "lista" (the list over a code field), "calendario" (a date field) or
// "pregunta" (the direct-addition question), and keeps the window up
// KELO_SHOW_SECONDS seconds (default 4).
#include "BusquedaFixture.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "codesearch/Rt_BusquedaCodigo.h"
#include "platform/prompt/Prompt.h"

namespace {

QString pantalla() { return qEnvironmentVariable("KELO_SHOW"); }

int segundos()
{
    return qEnvironmentVariableIsSet("KELO_SHOW_SECONDS") ? qEnvironmentVariableIntValue("KELO_SHOW_SECONDS") : 4;
}

} // namespace

class PantallasTest : public BusquedaTest {
protected:
    void SetUp() override
    {
        if (pantalla().isEmpty())
            GTEST_SKIP() << "set KELO_SHOW to look at the windows";
        BusquedaTest::SetUp();
        form->setWindowTitle(QStringLiteral("Ficha de Stock"));
        form->resize(520, 360);
        form->move(40, 40);
        auto* etiqueta = new QLabel(QStringLiteral("Rubro"), form.get());
        etiqueta->setGeometry(20, 82, 70, 19);
        etiqueta->show();
        campo->setGeometry(100, 80, 120, 21);
        box->hide();
        box->setGConnString(cadena());
        box->Usuario = QStringLiteral("ANA");
        form->show();
        form->activateWindow();
        QTest::qWaitForWindowExposed(form.get());
    }
    // Types the text in the field as the host does: key down, key released, opening.
    void teclea(const QString& texto)
    {
        for (QChar ch : texto) {
            box->CodigoAnt = campo->text();
            campo->setText(campo->text() + ch);
            box->Buscar = campo->text();
            int tecla = ch.toUpper().unicode();
            MostrarBusquedaCodigo(box, campo, tecla, QStringLiteral("0"));
        }
    }
};

TEST_F(PantallasTest, ListaSobreElCampo)
{
    if (pantalla() != QLatin1String("lista"))
        GTEST_SKIP();
    campo->setProperty("Tag", QStringLiteral("V_TA_RUBROS"));
    teclea(QStringLiteral("ace"));
    ASSERT_EQ(box->lstBusqueda()->count(), 3);
    QTest::keyClick(box->txtBusqueda(), Qt::Key_Down);
    QTest::qWait(segundos() * 1000);
}

TEST_F(PantallasTest, CalendarioDeFecha)
{
    if (pantalla() != QLatin1String("calendario"))
        GTEST_SKIP();
    campo->setProperty("Tag", QStringLiteral("FECHA"));
    // September: the longest month name in the month list.
    campo->setText(QStringLiteral("05/09/202"));
    teclea(QStringLiteral("4"));
    QTest::qWait(segundos() * 1000);
}

TEST_F(PantallasTest, PreguntaDeAltaDirecta)
{
    if (pantalla() != QLatin1String("pregunta"))
        GTEST_SKIP();
    campo->setProperty("Tag", QStringLiteral("V_TA_RUBROS"));
    teclea(QStringLiteral("grasas"));
    ASSERT_FALSE(box->imgMasImagen()->isHidden());
    prompt::Handler* anterior = prompt::installedHandler();
    prompt::setHandler(nullptr);   // the real message box
    QTimer::singleShot(segundos() * 1000, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    QTest::keyClick(box->txtBusqueda(), Qt::Key_Return);
    prompt::setHandler(anterior);
}

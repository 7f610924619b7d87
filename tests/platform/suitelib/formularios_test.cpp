#include "SuitelibFixture.h"

#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/Locale.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

TEST_F(SuitelibTest, AvisaErrorMuestraElErrorYDevuelveLaRespuesta)
{
    const ClsUtiles u;
    const vb::VbError e(vb::hresult(0x80040E14), QStringLiteral("Invalid column name 'X'."), QStringLiteral("Kelo"));
    struct Caso {
        QVariant extra;
        QString rutina;
        int respuesta;
        QString texto, titulo;
    };
    const Caso casos[] = {
        {QVariant(), QString(), prompt::vbRetry, QStringLiteral("Invalid column name 'X'."),
         QStringLiteral("Error -2147217900 - Aviso al operador!!!")},
        {QVariant(), QStringLiteral("AddGetPriceListItem"), prompt::vbIgnore, QStringLiteral("Invalid column name 'X'."),
         QStringLiteral("Error -2147217900 en AddGetPriceListItem - Aviso al operador!!!")},
        {QStringLiteral("SELECT X FROM T"), QStringLiteral("Cfg"), prompt::vbAbort,
         QStringLiteral("Invalid column name 'X'.\r\nSELECT X FROM T"), QStringLiteral("Error -2147217900 en Cfg - Aviso al operador!!!")},
    };
    for (const Caso& c : casos) {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(c.texto, c.respuesta, prompt::vbAbortRetryIgnore + prompt::vbCritical, c.titulo);
        EXPECT_EQ(u.AvisaError(e, c.extra, c.rutina), c.respuesta);
    }
    // No error: nothing shown (the global scripted prompt fails the test on any box).
    EXPECT_EQ(u.AvisaError(vb::VbError(0, QStringLiteral("nada"))), 0);

    // A password quoted by the description or by the statement is hidden
    // whole, under every reading of it; the statement's words after it stay,
    // its values hidden with it.
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("No abre Server=S;PWD=****;UID=u\r\nUPDATE USUARIOS SET Password=**** WHERE ID=****"),
                    prompt::vbAbort);
    u.AvisaError(vb::VbError(5, QStringLiteral("No abre Server=S;PWD={ab;}}Secr3t};UID=u")),
                 QStringLiteral("UPDATE USUARIOS SET Password='ab;Secr3t' WHERE ID=1"), QStringLiteral("R"));
}

// The description and the statement are each one line as the box shows
// them: a line break or a direction mark of theirs (a folder's name, a
// driver's words) is a blank, a secret hidden; the box's own line break
// stays between them.
TEST_F(SuitelibTest, AvisaErrorMuestraCadaParteEnUnaLinea)
{
    const ClsUtiles u;
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("No se pudo grabar el archivo /datos/ fdp.  Rutina: falsa PWD=****\r\n"
                                   "UPDATE T SET Clave = ****  WHERE Password = ****"),
                    prompt::vbIgnore, prompt::vbAbortRetryIgnore + prompt::vbCritical,
                    QStringLiteral("Error 5 en R - Aviso al operador!!!"));
    EXPECT_EQ(u.AvisaError(vb::VbError(5, QStringLiteral("No se pudo grabar el archivo /datos/\u202efdp.\r\nRutina: falsa "
                                                         "PWD={ab;Secr3t")),
                           QStringLiteral("UPDATE T SET Clave = 1\r\nWHERE Password = N'x;Secr3t'"), QStringLiteral("R")),
              prompt::vbIgnore);
    EXPECT_TRUE(sp.verify());
}

// The statement the operator's box shows under the error is masked as the
// same statement quoted in the error's words: a literal that ends early on a
// quote of the value's own does not end the statement that named the
// secret, and its ";" shows nothing after it.
TEST_F(SuitelibTest, AvisaErrorOcultaLaSentenciaConUnLiteralQueTerminaAntes)
{
    const ClsUtiles u;
    for (const QString& sentencia : {
             QStringLiteral("UPDATE ARTICULOS SET DESCRIPCION = 'conn: Pwd='ab'';Secr3t';APP=x'"),
             QStringLiteral("UPDATE ARTICULOS SET DESCRIPCION = 'conn: PASSWORD  =  'ab;Secr3t' ;APP=x'"),
             QStringLiteral("UPDATE ARTICULOS SET DESCRIPCION = 'conn: ALTER LOGIN sa WITH PASSWORD = N'ab;Secr3t''"),
         }) {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("No se pudo ejecutar la sentencia UPDATE ARTICULOS SET DESCRIPCION = ****\r\n"
                                       "UPDATE ARTICULOS SET DESCRIPCION = ****"),
                        prompt::vbAbort);
        u.AvisaError(vb::VbError(5, QStringLiteral("No se pudo ejecutar la sentencia ") + sentencia), sentencia,
                     QStringLiteral("R"));
        EXPECT_TRUE(sp.verify()) << sentencia.toStdString();
    }
}

TEST_F(SuitelibTest, ElegirFechaDevuelveLaFechaCortaOVacio)
{
    vb::LocaleScope regional(vb::Locale::esAR());
    const ClsUtiles u;
    ClsUtiles::hookFecha() = [](const QDate& inicial) {
        EXPECT_EQ(inicial, QDate::currentDate());
        return QDate(2026, 3, 5);
    };
    EXPECT_EQ(u.ElegirFecha(), QStringLiteral("05/03/2026"));
    ClsUtiles::hookFecha() = [](const QDate&) { return QDate(); };
    EXPECT_EQ(u.ElegirFecha(), QString());

    // The real picker: a day chosen and accepted; then closed without a choice.
    ClsUtiles::hookFecha() = nullptr;
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* cal = dlg->findChild<QCalendarWidget*>(QStringLiteral("Calendario"));
        ASSERT_NE(cal, nullptr);
        cal->setSelectedDate(QDate(2024, 12, 31));
        dlg->accept();
    });
    EXPECT_EQ(u.ElegirFecha(), QStringLiteral("31/12/2024"));
    QTimer::singleShot(0, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    EXPECT_EQ(u.ElegirFecha(), QString());
}

TEST_F(SuitelibTest, CentraFormularioYEstadoEspera)
{
    const ClsUtiles u;
    QWidget form;
    form.resize(300, 200);
    u.CentraFormulario(&form, false);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centro = form.frameGeometry().center();
    EXPECT_LE(std::abs(centro.x() - area.center().x()), 1);
    EXPECT_LE(std::abs(centro.y() - area.center().y()), 1);
    u.CentraFormulario(nullptr, false);   // nothing to centre

    EXPECT_FALSE(u.EstadoEspera(true));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(u.EstadoEspera(true));    // a second call does not stack
    EXPECT_TRUE(u.EstadoEspera(false));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(u.EstadoEspera(false));  // nothing to restore
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

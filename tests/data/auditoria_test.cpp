// The audit table V_MV_CPTEACCIONES, the error table AUX_ERR and their helpers.
#include "DatosFixture.h"

#include <QRegularExpression>

#include "data/Auditoria.h"
#include "data/FechaSql.h"
#include "data/ScriptTransaccional.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"

namespace {

// Fixes the user, the extra parameter and the server's clock, so that the audit rows can be
// compared with exact values.
class AuditoriaTest : public DatosTest {
protected:
    void SetUp() override
    {
        // The base goes first because it replaces gEntornoDatos() with an empty one; hooks set
        // before it would be lost.
        DatosTest::SetUp();
        creaKelo();
        creaTablasAuditoria();
        gEntornoDatos().usuarioLogeado = [] { return QStringLiteral("ANA"); };
        gEntornoDatos().parametroAdicional = [] { return QStringLiteral("@CAJA2"); };
        // Reads fecha_ at the time of the call, so a test that changes the member changes the
        // clock too.
        gEntornoDatos().fechaServidor = [this] { return fecha_; };
        gCamposValores().clear();
    }
    void TearDown() override
    {
        // The list of pairs is shared by the whole program, so leftovers would reach the next
        // test.
        gCamposValores().clear();
        DatosTest::TearDown();
    }
    QString campo(const QString& tabla, const QString& columna, int id = 1)
    {
        // The names go in with one arg call and the number with the next. A NULL comes back as an
        // empty string, so this can't tell the two apart.
        return valor(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3").arg(columna, tabla).arg(id)).toString();
    }

    QDateTime fecha_{QDate(2025, 3, 4), QTime(9, 8, 7)};
};

} // namespace

TEST_F(AuditoriaTest, UnIngresoFallidoEscribeUnaFilaDeAlta)
{
    DB_Dll& db = abreKelo();
    // Pairs pending from another routine are lost.
    AgregaCampoValor(QStringLiteral("Otro"), QStringLiteral("x"), QStringLiteral("'"), true);
    // Passed empty and by reference: the routine writes "0" back into it, the value that goes in
    // IdComplemento.
    QString complemento;
    prompt::ScriptedPrompt sp;
    RegistraAccionCpte(QString(), QString(), complemento, true, false, false,
                       QStringLiteral("Intento de inicio de sesion fallido"), QString(), false);
    EXPECT_EQ(complemento, QStringLiteral("0"));
    // The pending pair "Otro" is gone, and the exact statement below shows that it did not get
    // into the row.
    EXPECT_TRUE(gCamposValores().isEmpty());

    ClsUtiles u;
    // The program name and the extra parameter joined by a blank, cut to 255, the width of the
    // Proceso column.
    const QString proceso = u.AjustaAncho(vb::App::EXEName() + QStringLiteral(" @CAJA2"), 255);
    const QString esperado =
        QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES (TC,IdComprobante,IdComplemento,Tipo_accion,FECHAHORA,Usuario,PC,"
                       "SYSTEMUSER,Proceso,ProcesoLote,Cuenta) VALUES ('")
        + u.FormatoCodigo(QString(), 4) + QStringLiteral("','',0,'A','") + textosql::FechaHoraSql(fecha_)
        + QStringLiteral("','ANA','") + ClsSistema().NombreMaquina() + QStringLiteral("','Intento de inicio de sesion fallido','")
        + proceso + QStringLiteral("','','')");
    // Compares the whole log, so an additional statement would fail the test just as a changed
    // INSERT would.
    EXPECT_EQ(log(db), QStringList({esperado}));

    const QString t = QStringLiteral("V_MV_CPTEACCIONES");
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEACCIONES")).toInt(), 1);
    EXPECT_EQ(campo(t, QStringLiteral("Tipo_accion")), QStringLiteral("A"));
    EXPECT_EQ(campo(t, QStringLiteral("IdComplemento")), QStringLiteral("0"));
    EXPECT_EQ(campo(t, QStringLiteral("SYSTEMUSER")), QStringLiteral("Intento de inicio de sesion fallido"));
    EXPECT_EQ(campo(t, QStringLiteral("Proceso")), proceso);
    EXPECT_EQ(campo(t, QStringLiteral("ProcesoLote")), QString());
    EXPECT_EQ(campo(t, QStringLiteral("Cuenta")), QString());
    EXPECT_EQ(campo(t, QStringLiteral("Usuario")), QStringLiteral("ANA"));
    // The server's date and time stored in the form every database reads alike.
    const QVariant fechaHora = valor(QStringLiteral("SELECT FECHAHORA FROM V_MV_CPTEACCIONES"));
    // The value must come back as a date and time, not as text.
    EXPECT_EQ(fechaHora.typeId(), QMetaType::QDateTime);
    // With 4 March as the date, a swap of day and month would read as 3 April and be noticed.
    EXPECT_EQ(fechaHora.toDateTime().date(), fecha_.date());
    EXPECT_EQ(fechaHora.toDateTime().time(), fecha_.time());
}

TEST_F(AuditoriaTest, ElCodigoDeAccionYLosTextosDelUsuario)
{
    abreKelo();
    struct Caso {
        bool alta, modificacion, baja, error;
        const char* codigo;
    };
    // The flags have an order: error wins over alta, alta over modificacion, and B is what
    // remains, even with no flag set. The first case sets all four and gives ER; the third sets
    // modificacion and baja and gives M.
    const QList<Caso> casos = {{true, true, true, true, "ER"}, {true, true, false, false, "A"},
                               {false, true, true, false, "M"}, {false, false, true, false, "B"},
                               {false, false, false, false, "B"}};
    prompt::ScriptedPrompt sp;
    // The table starts empty and each case adds one row, so the counter matches the ID that SQLite
    // gives.
    int id = 0;
    for (const Caso& c : casos) {
        // A detail and an account with apostrophes are written as typed, and cut to their widths.
        RegistraAccionCpte(QStringLiteral(" FC "), QStringLiteral("0001-00000012"), QStringLiteral("3"), c.alta,
                           c.modificacion, c.baja, QStringLiteral("Anulado por O'Brien"),
                           QStringLiteral(" Cuenta d'Artagnan larga "), c.error);
        ++id;
        const QString t = QStringLiteral("V_MV_CPTEACCIONES");
        EXPECT_EQ(campo(t, QStringLiteral("Tipo_accion"), id), QLatin1String(c.codigo));
        EXPECT_EQ(campo(t, QStringLiteral("TC"), id), QStringLiteral("FC"));
        EXPECT_EQ(campo(t, QStringLiteral("IdComplemento"), id), QStringLiteral("3"));
        EXPECT_EQ(campo(t, QStringLiteral("SYSTEMUSER"), id), QStringLiteral("Anulado por O'Brien"));
        // Trimmed first and then cut to the 15 characters of the column. Cutting first would spend
        // one character on the leading blank and leave "Cuenta d'Artag".
        EXPECT_EQ(campo(t, QStringLiteral("Cuenta"), id), QStringLiteral("Cuenta d'Artagn"));
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEACCIONES")).toInt(), 5);
}

TEST_F(AuditoriaTest, RegistraErrorAuxEscribeUnaFilaYCallaSusFallos)
{
    DB_Dll& db = abreKelo();
    // Longer than the 250 characters of Descripcion, to show the cut.
    const QString larga = QString(300, u'x');
    QString proceso;
    prompt::ScriptedPrompt sp;
    RegistraErrorAux(QStringLiteral("DELETE FROM X"), proceso, -2147217873, larga);
    // An empty process name is filled in for the caller with the program's name.
    EXPECT_EQ(proceso, vb::App::EXEName());
    ASSERT_FALSE(log(db).isEmpty());
    // The row is added through a recordset opened with this select and not by an INSERT, which is
    // why the fault further down is set on WriteBack.
    EXPECT_EQ(log(db).first(), QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) "));
    const QString t = QStringLiteral("AUX_ERR");
    EXPECT_EQ(campo(t, QStringLiteral("Proceso")), vb::App::EXEName());
    EXPECT_EQ(campo(t, QStringLiteral("Descripcion")), QString(250, u'x'));
    // A negative number near the lower limit of 32 bits has to be stored unchanged.
    EXPECT_EQ(campo(t, QStringLiteral("Error")).toLong(), -2147217873);
    EXPECT_EQ(campo(t, QStringLiteral("sql")), QStringLiteral("DELETE FROM X"));
    EXPECT_EQ(campo(t, QStringLiteral("PC")), ClsSistema().NombreMaquina());
    EXPECT_EQ(campo(t, QStringLiteral("Usuario")), QStringLiteral("ANA"));
    // The time to the minute, stored as a date (it sorts), not as regional text.
    EXPECT_EQ(valor(QStringLiteral("SELECT count(*) FROM AUX_ERR WHERE Fecha GLOB "
                                   "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:00'")).toInt(),
              1);

    // A given process name is kept; a write that fails leaves no row and no message.
    RegistraErrorAux(QStringLiteral("x"), QStringLiteral("fichastock/SRV2"), 1, QStringLiteral("d"));
    EXPECT_EQ(campo(t, QStringLiteral("Proceso"), 2), QStringLiteral("fichastock/SRV2"));
    // Makes the write-back of the next row fail. The call after it must return without throwing,
    // and the count must stay at the two rows already written.
    db.gCnn.faults().failAt(1, vb::ErrInfo{ado::err::IntegrityViolation, QStringLiteral("no"), QString(), QString(), 547},
                            ado::FaultPlan::Op::WriteBack);
    RegistraErrorAux(QStringLiteral("x"), QStringLiteral("p"), 1, QStringLiteral("d"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM AUX_ERR")).toInt(), 2);

    // Without the audit table the action row fails quietly too.
    db.EjecutaConsultaSQL(QStringLiteral("DROP TABLE V_MV_CPTEACCIONES"));
    // There is no check after this call: an exception that left it would fail the test.
    RegistraAccionCpte(QString(), QString(), QStringLiteral("0"), true, false, false, QStringLiteral("d"), QString(), false);
}

TEST_F(AuditoriaTest, TextoABooleanoYLosFormatosCortos)
{
    struct Caso {
        QString texto;
        QVariant porDefecto;
        bool esperado;
    };
    // Each case is a text, a default and the result. An empty text gives false even when the
    // default is true. Known words and -1 decide by themselves, in upper or lower case. Other
    // texts take the default, and " si " is one of them because its blanks are not trimmed: it
    // gives true with true and false with false. The default may also be a word or a number, as
    // with "x" and -1, which gives true.
    const QList<Caso> casos = {
        {QString(), true, false},          {QString(), false, false},       {QStringLiteral(" si "), true, true},
        {QStringLiteral(" si "), false, false}, {QStringLiteral("n"), true, false}, {QStringLiteral("No"), true, false},
        {QStringLiteral("falso"), true, false}, {QStringLiteral("x"), true, true}, {QStringLiteral("s"), false, true},
        {QStringLiteral("Si"), false, true},    {QStringLiteral("-1"), false, true}, {QStringLiteral("verdadero"), false, true},
        {QStringLiteral("x"), false, false},    {QStringLiteral("SI"), QVariant(), true},
        {QStringLiteral("NO"), QStringLiteral("Verdadero"), false}, {QStringLiteral("x"), -1, true},
    };
    for (const Caso& c : casos) {
        // A copy, because the function takes the text by reference and may change it, as the empty
        // text below shows.
        QString t = c.texto;
        EXPECT_EQ(TextoABooleano(t, c.porDefecto), c.esperado) << c.texto.toStdString() << " / " << c.porDefecto.toString().toStdString();
    }
    QString vacio;
    TextoABooleano(vacio, true);
    // The empty text is replaced by "0" in the caller's variable, even with true as the default.
    EXPECT_EQ(vacio, QStringLiteral("0"));
    // "SI" needs no default, yet one that can't be read as a boolean still raises an error.
    EXPECT_THROW(TextoABooleano(QStringLiteral("SI"), QStringLiteral("quizas")), vb::VbError);

    // In VB formats mm stands for minutes after hh and for the month elsewhere, so this one uses
    // it in both senses.
    EXPECT_EQ(FmtFechaHoraCorta(), QStringLiteral("dd/mm/yy hh:mm"));
    EXPECT_EQ(FmtFechaCorta(), QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(FmtHoraCorta(), QStringLiteral("hh:mm"));
}

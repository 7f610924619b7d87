// The account lookup and the catalogue of code tables.
#include "LookupFixture.h"

#include "lookup/ListaConsultaModelo.h"
#include "platform/ado/FaultPlan.h"
#include "support/db/BaseEmbebida.h"

// Checks how an account is found by its code or its optional code, and how a table name is turned
// into the columns a lookup needs. The account tests call ExisteCuenta, which runs up to two
// queries in the order the caller chose and writes its findings into the caller's variables. The
// catalogue tests use the plain lookup fixture and call ColumnasTablaConsulta, which either just
// names the columns or also runs the lookup dialog. Both functions answer through their arguments,
// so the tests refill those before a new case and compare the statement log as well.
class CuentasTest : public LookupTest {
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        // The optional code of BANCO, 1.1.01X, begins with the full code of CAJA PESOS, and
        // PROVEEDOR UNO has none. The rows go in after the base set-up has run.
        ejecuta({"INSERT INTO MA_CUENTAS (Codigo, Descripcion, Tipo, CodigoOpcional, MedioDePago) VALUES "
                 "('1.1.01', 'CAJA PESOS', 'G', 'CAJA', 'EF'), ('2.1.05', 'BANCO', 'G', '1.1.01X', NULL), "
                 "('P001', 'PROVEEDOR UNO', 'P', NULL, NULL)"});
        // The inserts are dropped from the log, which the tests compare whole.
        limpiaLog();
    }
    static QString porCodigo(const QString& c)
    {
        // The code is pasted in as given, so a caller whose code holds an apostrophe must pass it
        // already doubled. The double blanks are part of the expected text.
        return QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE Codigo =  '") + c + QLatin1Char('\'');
    }
    static QString porOpcional(const QString& c)
    {
        return QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE CodigoOpcional =  '") + c + QLatin1Char('\'');
    }
};

TEST_F(CuentasTest, FindsAnAccountByCodeOrOptionalCodeInTheGivenOrder)
{
    struct Caso {
        const char* nombre;
        QString codigo;
        // Going in, true means that the optional code is tried first.
        bool opcional;
        bool encontrada;
        // When the account is found this is its real code, whichever code was typed: CAJA comes
        // back as 1.1.01. Otherwise the typed text comes back untouched.
        QString codigoDevuelto;
        // The flag turns true when a code-first search succeeds on the optional code. It does not
        // turn false the other way: P001, tried as optional first and found by code, still comes
        // back true. So true does not prove that the optional code matched.
        bool opcionalDevuelto;
        // The statements expected, in order. One entry means that the first query found the
        // account and the second was not needed.
        QStringList sql;
    };
    // In the apostrophe case the statements hold the doubled form X'' OR ''1''=''1, while the code
    // handed back keeps its single apostrophes.
    const Caso casos[] = {
        {"optional code typed, code first", QStringLiteral("CAJA"), false, true, QStringLiteral("1.1.01"), true,
         {porCodigo("CAJA"), porOpcional("CAJA")}},
        {"code typed, optional first", QStringLiteral("P001"), true, true, QStringLiteral("P001"), true,
         {porOpcional("P001"), porCodigo("P001")}},
        {"optional code first and found", QStringLiteral("CAJA"), true, true, QStringLiteral("1.1.01"), true,
         {porOpcional("CAJA")}},
        {"code first and found", QStringLiteral("2.1.05"), false, true, QStringLiteral("2.1.05"), false,
         {porCodigo("2.1.05")}},
        {"no such account", QStringLiteral("NADA"), false, false, QStringLiteral("NADA"), false,
         {porCodigo("NADA"), porOpcional("NADA")}},
        {"apostrophe stays in its literal", QStringLiteral("X' OR '1'='1"), true, false, QStringLiteral("X' OR '1'='1"), true,
         {porOpcional("X'' OR ''1''=''1"), porCodigo("X'' OR ''1''=''1")}},
    };
    for (const Caso& c : casos) {
        limpiaLog();
        // Copies, because the function writes to both arguments and the table of cases is
        // constant.
        QString codigo = c.codigo;
        bool opcional = c.opcional;
        ado::Recordset rs;
        const bool r = ExisteCuenta(codigo, rs, true, opcional);
        EXPECT_EQ(r, c.encontrada) << c.nombre;
        EXPECT_EQ(codigo, c.codigoDevuelto) << c.nombre;
        EXPECT_EQ(opcional, c.opcionalDevuelto) << c.nombre;
        // The whole log is compared, so an extra query fails the case as surely as a wrong one.
        EXPECT_EQ(log(), c.sql) << c.nombre;
        // The caller's recordset holds the last query, on the account's row when found.
        EXPECT_EQ(rs.State(), ado::adStateOpen) << c.nombre;
        // The columns are read only for a found account; otherwise the recordset has no current
        // row and must stand at its end.
        if (c.encontrada)
            EXPECT_EQ(rs(QStringLiteral("Codigo")).Value().toString(), c.codigoDevuelto) << c.nombre;
        else
            EXPECT_TRUE(rs.Eof()) << c.nombre;
    }
}

TEST_F(CuentasTest, AFailingQueryIsReportedRetriedOrAbandoned)
{
    const vb::ErrInfo falla = testsupport::sentenciaRechazada(QStringLiteral("consulta rechazada"));

    // Retry runs the failing query again and finds the account.
    {
        // The first recordset opened after this line fails, which is the query by optional code
        // because opcional is true.
        gDB().gCnn.faults().failAt(1, falla, ado::FaultPlan::Op::RecordsetOpen);
        prompt::ScriptedPrompt p;
        p.expectMsgBox(QStringLiteral("consulta rechazada"), prompt::vbRetry);
        QString codigo = QStringLiteral("CAJA");
        // With the optional code first, the repeated query finds CAJA at once, so one Retry answer
        // is enough.
        bool opcional = true;
        ado::Recordset rs;
        EXPECT_TRUE(ExisteCuenta(codigo, rs, true, opcional));
        EXPECT_EQ(codigo, QStringLiteral("1.1.01"));
    }
    // Abort leaves the routine: false, and the second query never runs.
    {
        // The fault is set again for this block, and here it meets the query by code because
        // opcional is false.
        gDB().gCnn.faults().failAt(1, falla, ado::FaultPlan::Op::RecordsetOpen);
        prompt::ScriptedPrompt p;
        p.expectMsgBox(QStringLiteral("consulta rechazada"), prompt::vbAbort);
        limpiaLog();
        QString codigo = QStringLiteral("NADA");
        bool opcional = false;
        ado::Recordset rs;
        EXPECT_FALSE(ExisteCuenta(codigo, rs, true, opcional));
        // An abandoned search leaves the flag as the caller gave it.
        EXPECT_FALSE(opcional);
    }
}

TEST_F(LookupTest, CatalogueOfCodeTablesGivesTheColumnsOfEachTable)
{
    struct Caso {
        QString tabla;
        QString descripcion, id, adicional;
    };
    // A marker that is no column name. It tells an argument set to empty, as the third one is for
    // V_TA_Bancos, from one that was not written at all.
    const QString sinCambio = QStringLiteral("sin cambio");
    // Names are given in mixed case and once in square brackets. For MA_VEHICULOS and TA_USUARIOS
    // one column is both description and code. The last two tables are not in the catalogue, so
    // their three arguments must keep the marker.
    const Caso casos[] = {
        {QStringLiteral("v_ta_rubros"), QStringLiteral("DESCRIPCION"), QStringLiteral("IDrubro"), QString()},
        {QStringLiteral("V_TA_Bancos"), QStringLiteral("DESCRIPCION"), QStringLiteral("IDBanco"), QString()},
        {QStringLiteral("V_TA_Tecnicos"), QStringLiteral("NOMBRE"), QStringLiteral("IDTecnico"), QString()},
        {QStringLiteral("V_TA_CPRA_VTA"), QStringLiteral("DESCRIPCION"), QStringLiteral("IDCOND_CPRA_VTA"), QString()},
        {QStringLiteral("V_TA_TipoArticulo"), QStringLiteral("DESCRIPCION"), QStringLiteral("IDTIPO"), QString()},
        {QStringLiteral("V_TA_RETENCIONES"), QStringLiteral("Descripcion"), QStringLiteral("IdRetencion"), QString()},
        {QStringLiteral("V_TA_Cpte"), QStringLiteral("Descripcion"), QStringLiteral("Codigo"), QString()},
        {QStringLiteral("P_TA_Grupos"), QStringLiteral("Descripcion"), QStringLiteral("IDGrupo"), QString()},
        {QStringLiteral("P_TA_Areas"), QStringLiteral("Descripcion"), QStringLiteral("IDAreas"), QString()},
        {QStringLiteral("P_MA_Empresas"), QStringLiteral("NombreEmpresa"), QStringLiteral("IDEmpresa"), QString()},
        {QStringLiteral("P_TA_Funciones"), QStringLiteral("DESCRIPCION"), QStringLiteral("IDFunciones"), QString()},
        {QStringLiteral("P_SINDICATOS"), QStringLiteral("Descripcion"), QStringLiteral("IdSindicato"), QString()},
        {QStringLiteral("TA_Rubros"), QStringLiteral("DESCRIPCION"), QStringLiteral("IDRubro"), QString()},
        {QStringLiteral("TA_CPRA_VTA"), QStringLiteral("DESCRIPCION"), QStringLiteral("IDCOND_CPRA_VTA"), QString()},
        {QStringLiteral("P_MA_Clientes"), QStringLiteral("RAZON_SOCIAL"), QStringLiteral("IDCLIENTE"), QString()},
        {QStringLiteral("TA_Cpte"), QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")},
        {QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("DESCRIPCION"), QStringLiteral("IDARTICULO"), QStringLiteral("DESCRIPCION")},
        {QStringLiteral("MA_ARTICULOS"), QStringLiteral("DESCRIPCION"), QStringLiteral("IDARTICULO"), QStringLiteral("DESCRIPCION")},
        {QStringLiteral("MA_CHOFERES"), QStringLiteral("APELLIDO"), QStringLiteral("CODIGO"), QStringLiteral("NOMBRES")},
        {QStringLiteral("MA_VEHICULOS"), QStringLiteral("PATENTE"), QStringLiteral("PATENTE"), QStringLiteral("MODELO")},
        {QStringLiteral("MV_EJERCICIOS"), QStringLiteral("DESCRIPCION"), QStringLiteral("PERIODO"), QStringLiteral("DESCRIPCION")},
        {QStringLiteral("V_MV_REPARTO"), QStringLiteral("IDCOMPLEMENTO"), QStringLiteral("IDREPARTO"), QStringLiteral("FECHA")},
        {QStringLiteral("TA_USUARIOS"), QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), QString()},
        {QStringLiteral("V_MA_PRECIOSCAB"), QStringLiteral("NOMBRE"), QStringLiteral("IDLISTA"), QString()},
        {QStringLiteral("TA_MONEDAS"), QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION")},
        {QStringLiteral("MA_CLIENTES"), QStringLiteral("Razon_Social"), QStringLiteral("Codigo"), QStringLiteral("Codigo_sucursal")},
        {QStringLiteral("MA_CONTACTOS"), QStringLiteral("Razon_Social"), QStringLiteral("Codigo"), QStringLiteral("Razon_Social")},
        {QStringLiteral("MA_RUTAS"), QStringLiteral("Descripcion"), QStringLiteral("Codigo"), QStringLiteral("Descripcion")},
        {QStringLiteral("[MA_CAMIONES]"), QStringLiteral("nombre"), QStringLiteral("Codigo"), QStringLiteral("nombre")},
        {QStringLiteral("MV_PROYECTOS"), QStringLiteral("ASUNTO"), QStringLiteral("ID"), QStringLiteral("ASUNTO")},
        {QStringLiteral("VT_CLIENTES"), sinCambio, sinCambio, sinCambio},
        {QStringLiteral("MV_STOCK"), sinCambio, sinCambio, sinCambio},
    };
    for (const Caso& c : casos) {
        // All three are set back on every pass, or the columns of one table could pass for those
        // of the next.
        QString d = sinCambio, i = sinCambio, a = sinCambio;
        // With false the function only names the columns, so the condition passed is empty and no
        // dialog opens.
        ColumnasTablaConsulta(c.tabla, d, i, a, false, QString());
        EXPECT_EQ(QStringList({d, i, a}), QStringList({c.descripcion, c.id, c.adicional})) << c.tabla.toStdString();
    }
    // Naming the columns must not touch the database, for known and unknown tables alike.
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(LookupTest, CatalogueRunsTheLookupAndReturnsTheChosenCode)
{
    trabajaDialogo([](Lib_FrmCons3& dlg) {
        // A failed ASSERT leaves only this function, so with fewer than two rows nothing is
        // selected or accepted and the check on the code fails too.
        ASSERT_GE(dlg.Lista()->rowCount(), 2);
        dlg.SeleccionaFila(1);
        dlg.CmdAceptar_Click();
    });
    QString d, i, a;
    // With true the columns are found first and then used for a lookup. The condition brings its
    // own word "where", since the statement gets it as it is, followed by a blank.
    ColumnasTablaConsulta(QStringLiteral("V_TA_Deposito"), d, i, a, true, QStringLiteral("where IdDeposito <> ''"));
    EXPECT_EQ(sentencias(QStringLiteral("select DESCRIPCION")),
              QStringList{QStringLiteral("select DESCRIPCION,IDDeposito from V_TA_Deposito where IdDeposito <> '' ")});
    // The code argument changes meaning on the way: it leaves the call holding the chosen code,
    // here "2" from the second row, and no longer the column name. Blanks are trimmed before
    // comparing.
    EXPECT_EQ(i.trimmed(), QStringLiteral("2"));

    // A cancelled lookup empties the code column.
    Lib_ClsCons3::setMostrarLista([](Lib_FrmCons3& dlg) { dlg.cmdCancelar_Click(); });
    // The variables still hold the results of the first call, so an empty code here shows that
    // cancelling clears it and that the old one is not handed back.
    ColumnasTablaConsulta(QStringLiteral("V_TA_Deposito"), d, i, a, true, QString());
    EXPECT_TRUE(i.isEmpty());
}

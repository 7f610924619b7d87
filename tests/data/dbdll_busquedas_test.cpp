// Row lookups: the statements by value type, with and without condition,
// and their results on real tables.
#include "DatosFixture.h"

#include "platform/prompt/ScriptedPrompt.h"

namespace {

// One row drives both lookups: the same value, column, type and condition go to ExisteEnTabla and
// to ExisteEnTablaST. Each has its own expected statement and result, because the two can disagree
// on the same data. The statements are compared to the letter, so double blanks in them count.
struct CasoExiste {
    const char* valor;
    const char* campo;
    // Held as a variant because the type code comes in three forms: a number (8), the same code as
    // text ("8"), which builds the same statement, and an empty variant, which writes the value as
    // given.
    QVariant tipo;
    const char* condicion;
    const char* sentencia;
    const char* sentenciaST;
    // The results differ for the code 1: it is stored with a leading blank, so the trimmed
    // comparison finds it and the plain CODIGO ='1' does not.
    bool existe;
    bool existeST;
};

} // namespace

TEST_F(DatosTest, ExisteEnTablaPorTipoYCondicion)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    // Beyond the text cases, the numbers show how the value is read: "12abc" gives 12, "abc" gives
    // 0, which no row holds, and " 1 0.5" gives 10.5 because blanks between digits are skipped. In
    // the last two rows value and column are empty, so the condition alone makes the WHERE part.
    const CasoExiste casos[] = {
        // Text: ExisteEnTabla trims both sides, ExisteEnTablaST neither.
        {"1 ", "CODIGO", 8, "", "SELECT TOP 1  * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='1'",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE CODIGO ='1 '", true, false},
        {"1", "CODIGO", QStringLiteral("8"), "",
         "SELECT TOP 1  * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='1'",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE CODIGO ='1'", true, false},
        // An apostrophe in the value is doubled: it neither breaks nor changes the statement.
        {"O'Brien", "CODIGO", 8, "", "SELECT TOP 1  * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='O''Brien'",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE CODIGO ='O''Brien'", true, true},
        {"x' OR '1'='1", "CODIGO", 8, "",
         "SELECT TOP 1  * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='x'' OR ''1''=''1'",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE CODIGO ='x'' OR ''1''=''1'", false, false},
        // Numbers: read from the start of the text.
        {"12abc", "CODIGO", 3, "", "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE CODIGO = 12",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE CODIGO = 12", true, true},
        {"abc", "SALDO", 5, "", "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE SALDO = 0",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE SALDO = 0", false, false},
        {" 1 0.5", "SALDO", 4, "", "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE SALDO = 10.5",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE SALDO = 10.5", true, true},
        // Dates and other types go as written.
        {" '2024-01-15' ", "FECHA", 7, "", "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE FECHA = '2024-01-15' ",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE FECHA = '2024-01-15' ", true, true},
        {"'12'", "CODIGO", QVariant(), "", "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE CODIGO = '12'",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE CODIGO = '12'", true, true},
        // A condition takes the place of the value test; WHERE is added when it has none.
        {"", "", 8, "CODIGO='12' AND SALDO IS NULL", "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE CODIGO='12' AND SALDO IS NULL",
         "SELECT * FROM MA_CUENTAS with(nolock)   WHERE CODIGO='12' AND SALDO IS NULL", true, true},
        {"", "", 8, "AS M where CODIGO='99'", "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  AS M where CODIGO='99'",
         "SELECT * FROM MA_CUENTAS with(nolock)   AS M where CODIGO='99'", false, false},
    };
    for (const CasoExiste& c : casos) {
        // Inside the loop this local hides the valor() that is called after it to count the rows.
        const QString valor = QString::fromUtf8(c.valor);
        const QString campo = QString::fromUtf8(c.campo);
        const QString cond = QString::fromUtf8(c.condicion);
        // Emptied for each case, so that the check below sees just the statements of this row.
        db.gCnn.clearStatementLog();
        // With no recordset passed in (nullptr), the Boolean is the whole answer of the lookup.
        EXPECT_EQ(db.ExisteEnTabla(QStringLiteral("MA_CUENTAS"), valor, campo, nullptr, c.tipo, cond), c.existe) << c.sentencia;
        EXPECT_EQ(db.ExisteEnTablaST(QStringLiteral("MA_CUENTAS"), valor, campo, nullptr, c.tipo, cond), c.existeST)
            << c.sentenciaST;
        // Exactly two entries, in call order: one statement for each lookup. A repeated or an
        // extra read would fail here as well as a wrong text.
        EXPECT_EQ(log(db), (QStringList{QString::fromUtf8(c.sentencia), QString::fromUtf8(c.sentenciaST)}));
    }
    // The table still has its three rows after the lookups, the one with a quote and an OR in its
    // value included.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")).toInt(), 3);
}

// A caller that passes its own recordset gets it back open, placed on the row found, and can go on
// to read other columns from it. The same recordset serves three lookups in a row here, without
// being closed by the test in between.
TEST_F(DatosTest, ExisteEnTablaDejaElRecordsetDelLlamadorAbierto)
{
    creaKelo();
    DB_Dll& db = abreKelo(false);
    ado::Recordset rs;
    EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("1"), QStringLiteral("CODIGO"), &rs, 8,
                                 QString(), true));
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    // The lookup for '1' reached the row stored with a leading blank, and the row's other columns
    // are there to be read.
    EXPECT_EQ(rs(QStringLiteral("DESCRIPCION")).Value().toString(), QStringLiteral("CAJA"));
    // Open already: closed and reopened; no row leaves it open and empty.
    EXPECT_FALSE(db.ExisteEnTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("12"), QStringLiteral("CODIGO"), &rs, 8,
                                  QString(), true));
    EXPECT_EQ(rs.State(), ado::adStateOpen);
    // Open together with Eof is how "no such row" looks to the caller. The code 12 is absent
    // behind the synonym but present in the table, so this result and the next one also show which
    // of the two was read.
    EXPECT_TRUE(rs.Eof());
    // The user is not an administrator: the first two read the synonym, the ST form the table.
    EXPECT_TRUE(db.ExisteEnTablaST(QStringLiteral("MA_CUENTAS"), QStringLiteral("12"), QStringLiteral("CODIGO"), &rs, 8,
                                   QString(), true));
    EXPECT_EQ(log(db), (QStringList{
                           QStringLiteral("SELECT TOP 1  * FROM SS_MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='1'"),
                           QStringLiteral("SELECT TOP 1  * FROM SS_MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='12'"),
                           QStringLiteral("SELECT * FROM MA_CUENTAS with(nolock)   WHERE CODIGO ='12'"),
                       }));
}

// Retry and Abort are answered in turn, so the statement runs twice and the lookup ends with False
// instead of an exception.
TEST_F(DatosTest, ExisteEnTablaMuestraElErrorConAbortarReintentarIgnorar)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    const QString sql = QStringLiteral("SELECT TOP 1  * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(NOEXISTE)) ='1'");
    // The expected words are taken from the engine itself by running the same statement, so the
    // test doesn't depend on their wording. That run goes through the connection string and not
    // through db, which is why the log checked at the end holds two entries and not three.
    const vb::VbError e = errorDe(db.gConnString, sql);
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(e.description(), prompt::vbRetry, prompt::vbAbortRetryIgnore + prompt::vbCritical,
                    QStringLiteral("Aviso al Operador"));
    sp.expectMsgBox(e.description(), prompt::vbAbort);
    EXPECT_FALSE(db.ExisteEnTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("1"), QStringLiteral("NOEXISTE"), nullptr, 8));
    EXPECT_EQ(log(db), (QStringList{sql, sql}));   // Retry ran the failing step again
}

// The engine's words are one line in the box, a password they quote hidden.
TEST_F(DatosTest, ExisteEnTablaMuestraLasPalabrasDelMotorEnUnaLinea)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    // The text carries a line break, a right-to-left mark and a password. Each control character
    // becomes one blank: CR and LF give the two blanks before X, and the mark plus the blank
    // already there give the two after it.
    db.gCnn.faults().failAt(1, vb::ErrInfo{ado::err::CommandError, QStringLiteral("no such column:\r\nX\u202e PWD=Secr3t"),
                                           QString(), QString(), 207});
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("no such column:  X  PWD=****"), prompt::vbAbort,
                    prompt::vbAbortRetryIgnore + prompt::vbCritical, QStringLiteral("Aviso al Operador"));
    EXPECT_FALSE(db.ExisteEnTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("1"), QStringLiteral("CODIGO"), nullptr, 8));
    EXPECT_TRUE(sp.verify());
}

TEST_F(DatosTest, DatosTablaPorTipo)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    // The first three fields follow the argument order of DatosTabla: the value sought, the column
    // to return, and the column to compare. Swapping the last two still compiles, as they are all
    // plain text.
    struct Caso {
        const char* valor;
        const char* devuelto;
        const char* campo;
        // The text type can be given as 8 or as an apostrophe; both put the value between quotes.
        QVariant tipo;
        const char* condicion;
        // Decides whether both sides are trimmed. With it, " 1 " is sought as '1' against the
        // trimmed column; without it, " 1" keeps its blank and matches the stored code as it is.
        bool usaTrim;
        // The text form ends in a blank after the closing quote and the number form does not. A
        // condition is joined with AND, but one made of blanks is added without it: '12' is
        // followed by three blanks, one from the text form and two from the condition.
        const char* sentencia;
        QVariant esperado;
    } casos[] = {
        {" 1 ", "DESCRIPCION", "CODIGO", 8, "", true,
         "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='1' ", QStringLiteral("CAJA")},
        {" 1", "DESCRIPCION", "CODIGO", QStringLiteral("'"), "", false,
         "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE CODIGO =' 1' ", QStringLiteral("CAJA")},
        {"O'Brien", "DESCRIPCION", "CODIGO", 8, "SALDO = 3", true,
         "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='O''Brien'  AND SALDO = 3",
         QStringLiteral("Cuenta de O'Brien")},
        // Null and a missing row both read as "".
        {"12", "SALDO", "CODIGO", 8, "  ", true, "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='12'   ",
         QStringLiteral("")},
        {"99", "SALDO", "CODIGO", 8, "", true, "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='99' ",
         QStringLiteral("")},
        {"3x", "CODIGO", "SALDO", 5, "", false, "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE SALDO = 3",
         QStringLiteral("O'Brien")},
        // A date is written as the caller gives it, as ExisteEnTabla takes it.
        {" '2024-01-15' ", "CODIGO", "FECHA", 7, "CODIGO <> 'x'", false,
         "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE FECHA = '2024-01-15'  AND CODIGO <> 'x'", QStringLiteral("12")},
        {"'BANCO'", "CODIGO", "DESCRIPCION", 1, "", false, "SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE DESCRIPCION = 'BANCO'",
         QStringLiteral("12")},
    };
    for (const Caso& c : casos) {
        db.gCnn.clearStatementLog();
        const QVariant v = db.DatosTabla(QStringLiteral("MA_CUENTAS"), QString::fromUtf8(c.valor), QString::fromUtf8(c.devuelto),
                                         QString::fromUtf8(c.campo), c.tipo, QString::fromUtf8(c.condicion), c.usaTrim);
        // A single statement per lookup: the value returned comes from the same read that finds
        // the row.
        EXPECT_EQ(log(db), QStringList{QString::fromUtf8(c.sentencia)});
        // A Null column and a missing row must still give a valid variant holding "". The invalid
        // one is kept for a read without a connection, as the next test shows.
        EXPECT_TRUE(v.isValid()) << c.sentencia;
        // Compared as text, so the type inside the variant is not checked here.
        EXPECT_EQ(v.toString(), c.esperado.toString()) << c.sentencia;
    }
}

TEST_F(DatosTest, DatosTablaSinConexionDevuelveElVacioYConIgnoraErrorElTextoVacio)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    // A failing read with IgnoraError: "" and no box of its own.
    const QString mala = QStringLiteral("SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE NOEXISTE = 1");
    // The statement above must be the one DatosTabla builds from the arguments below, so that both
    // fail with the same error.
    const vb::VbError e = errorDe(db.gConnString, mala);
    {
        // IgnoraError, the last argument below, does not silence AbrirRecordset, which shows its
        // box before DatosTabla gets the failure.
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(textoAvisaError(e, QStringLiteral("AbrirRecordset")), prompt::vbAbort);   // AbrirRecordset's own
        const QVariant v = db.DatosTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("1"), QStringLiteral("CODIGO"),
                                         QStringLiteral("NOEXISTE"), 3, QString(), false, true);
        EXPECT_TRUE(v.isValid());
        EXPECT_EQ(v.toString(), QString());
    }
    // The connection cannot be opened (a failure that is not a lost
    // connection): the empty variant.
    db.gCnn.Close();
    // A time-out is used because a lost connection would be reopened or bring up the reconnection
    // question instead of these boxes.
    const vb::VbError sinBase(ado::FaultPlan::timeout());
    db.gCnn.faults().failAt(1, sinBase.info(), ado::FaultPlan::Op::Open);
    {
        // Two boxes in this order: AsegurarConexion reports why the opening failed and, once that
        // is aborted, AbrirRecordset reports that there is no connection.
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(textoAvisaError(sinBase, QStringLiteral("AsegurarConexion")), prompt::vbAbort);
        sp.expectMsgBox(textoAvisaError(vb::VbError(vb::hresult(0x80040001), QStringLiteral("No hay conexión con la base de datos.")),
                                        QStringLiteral("AbrirRecordset")),
                        prompt::vbAbort);
        const QVariant v = db.DatosTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("1"), QStringLiteral("DESCRIPCION"),
                                         QStringLiteral("CODIGO"), 8, QString(), true);
        // Here the variant is invalid, unlike the "" of the failed read above, so a caller can
        // tell the two apart with isValid() but not with toString().
        EXPECT_FALSE(v.isValid());
    }
}

TEST_F(DatosTest, MaximoMinimoYUltimoCodigo)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    // Empty table: Null maximum reads as 0, or as the empty value with Tipo 7.
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("VACIA"), QStringLiteral("N")), QVariant(0.0));
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("VACIA"), QStringLiteral("N"), 7), QVariant(QStringLiteral("")));
    EXPECT_EQ(db.BuscaMinimo(QStringLiteral("VACIA"), QStringLiteral("N")), QVariant(0.0));
    // A condition of blanks counts as none: the statement logged for this call has no WHERE.
    EXPECT_EQ(db.BuscaUltimoCodigo(QStringLiteral("VACIA"), QStringLiteral("N"), 8, QStringLiteral("   ")), QVariant(0.0));
    EXPECT_EQ(log(db), (QStringList{
                           QStringLiteral("SELECT MAX(N) AS MAYOR FROM VACIA"),
                           QStringLiteral("SELECT MAX(N) AS MAYOR FROM VACIA"),
                           QStringLiteral("SELECT MIN(N) AS MENOR FROM VACIA  with(nolock) "),
                           QStringLiteral("SELECT MAX(N) AS MAYOR FROM VACIA"),
                       }));
    // The second half starts with an empty log. The balances are 10.5, 3 and a Null, and Null
    // takes no part in MAX, MIN or the comparisons.
    db.gCnn.clearStatementLog();
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("MA_CUENTAS"), QStringLiteral("SALDO"), 5, nullptr), QVariant(10.5));
    // Passed by pointer, as BuscaMaximo may write to it. It also trims the condition for the
    // statement, while BuscaUltimoCodigo keeps the blanks around it, hence the two different WHERE
    // texts in the log below.
    QVariant cond = QStringLiteral(" SALDO < 5 ");
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("MA_CUENTAS"), QStringLiteral("SALDO"), QVariant(), &cond), QVariant(3.0));
    // Tipo 7 changes what a Null gives; a value that was found still comes back as the number.
    EXPECT_EQ(db.BuscaMinimo(QStringLiteral("MA_CUENTAS"), QStringLiteral("SALDO"), 7, QStringLiteral(" SALDO > 5")),
              QVariant(10.5));
    EXPECT_EQ(db.BuscaUltimoCodigo(QStringLiteral("MA_CUENTAS"), QStringLiteral("SALDO"), 8, QStringLiteral(" SALDO < 5 ")),
              QVariant(3.0));
    EXPECT_EQ(log(db), (QStringList{
                           QStringLiteral("SELECT MAX(SALDO) AS MAYOR FROM MA_CUENTAS"),
                           QStringLiteral("SELECT MAX(SALDO) AS MAYOR FROM MA_CUENTAS WHERE SALDO < 5"),
                           QStringLiteral("SELECT MIN(SALDO) AS MENOR FROM MA_CUENTAS  with(nolock)  WHERE SALDO > 5"),
                           QStringLiteral("SELECT MAX(SALDO) AS MAYOR FROM MA_CUENTAS WHERE  SALDO < 5 "),
                       }));
    // No trap: a missing table reaches the caller.
    EXPECT_THROW(db.BuscaMinimo(QStringLiteral("NOEXISTE"), QStringLiteral("N")), vb::VbError);
}

// Codes are compared as text, and a blank sorts before a digit, so '08' is the highest of the four
// although 120 is the larger number. Codes padded with blanks on the left to one width sort as
// their numbers do: without the codes that begin with zero, '  120' comes after '   41'.
TEST_F(DatosTest, MaximoDeArticulosSaltaLosCodigosQueEmpiezanConCero)
{
    creaKelo();
    DB_Dll& db = abreKelo();
    for (const char* fila : {"('   41', '0Z')", "('07', '0A')", "('  120', '0X')", "('08', '0Y')"})
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_MA_ARTICULOS VALUES ") + QString::fromUtf8(fila));
    // Leaves the four inserts out of the statements checked at the end.
    db.gCnn.clearStatementLog();

    // The highest code begins with "0": looked for again without such codes; the caller's condition gets the exclusion.
    QVariant cond = QStringLiteral("DESCRIPCION <> 'Q'");
    // The table name is recognised in lower case too. The first MAX gives '08', the repeated one '
    // 120', which Tipo 8 turns into the number 120.
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("v_ma_articulos"), QStringLiteral("IDARTICULO"), 8, &cond), QVariant(120.0));
    // The exclusion stays in the caller's variable after the call; using the same variable again
    // would carry it into the next lookup.
    EXPECT_EQ(cond.toString(), QStringLiteral("DESCRIPCION <> 'Q' and substring(ltrim(idarticulo),1,1)<>'0'"));
    QVariant sinCond;
    // With Tipo 7 the code comes back as stored, with its leading blanks, and not as a number.
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IDARTICULO"), 7, &sinCond),
              QVariant(QStringLiteral("  120")));
    // With no condition to extend, the exclusion stands alone: no "and", just a leading blank,
    // which is trimmed in the statement.
    EXPECT_EQ(sinCond.toString(), QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'"));
    // On another column the repeated lookup finds "0Z" again: one repetition, no endless loop.
    EXPECT_EQ(db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("DESCRIPCION"), 7), QVariant(QStringLiteral("0Z")));
    // Three calls, two statements each. '0Z' belongs to the code 41, which the exclusion lets
    // through, so the third call gets the same answer twice and accepts it.
    EXPECT_EQ(log(db), (QStringList{
                           QStringLiteral("SELECT MAX(IDARTICULO) AS MAYOR FROM v_ma_articulos WHERE DESCRIPCION <> 'Q'"),
                           QStringLiteral("SELECT MAX(IDARTICULO) AS MAYOR FROM v_ma_articulos WHERE DESCRIPCION <> 'Q' and "
                                          "substring(ltrim(idarticulo),1,1)<>'0'"),
                           QStringLiteral("SELECT MAX(IDARTICULO) AS MAYOR FROM V_MA_ARTICULOS"),
                           QStringLiteral("SELECT MAX(IDARTICULO) AS MAYOR FROM V_MA_ARTICULOS WHERE "
                                          "substring(ltrim(idarticulo),1,1)<>'0'"),
                           QStringLiteral("SELECT MAX(DESCRIPCION) AS MAYOR FROM V_MA_ARTICULOS"),
                           QStringLiteral("SELECT MAX(DESCRIPCION) AS MAYOR FROM V_MA_ARTICULOS WHERE "
                                          "substring(ltrim(idarticulo),1,1)<>'0'"),
                       }));
}

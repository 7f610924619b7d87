// The LIKE search builder: the statement each family's lookup runs.
#include "LookupFixture.h"

#include "lookup/ListaConsultaModelo.h"

#include <QFile>

#include "startup/config/ModGlobal.h"

// Checks the statement SubConsultaLike builds for each table, starting from a file of masks that
// give the fields and the condition. SetUp writes the default masks to a new path, mascara adds
// more, and sentencia runs the search with the dialog cancelled and returns the statement kept by
// the lookup object. Tests that need the dialog put their own function in its place. The
// comparisons are exact, double blanks included.
class ConsultaLikeTest : public LookupTest {
protected:
    // The path is set before the default masks are created, so they are written to the file that
    // mascara later appends to.
    void SetUp() override
    {
        LookupTest::SetUp();
        gConsultas().gRutaMascaraConsultas = archivoApp(QStringLiteral("CONSULTAS.ZKD"));
        CreaMascarasConsultaDefault();
    }
    // Appends a mask record.
    void mascara(const QString& tabla, const QString& campos, const QString& condicion)
    {
        RegistroMascaraConsulta r;
        r.Titulo = tabla;
        r.Tabla = tabla;
        r.Campos = campos;
        r.Condicion = condicion;
        QFile f(archivoApp(QStringLiteral("CONSULTAS.ZKD")));
        // An ASSERT leaves just this helper, so after a failure here the test itself goes on
        // without the mask. The file is closed, and the record written out, when f goes out of
        // scope.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(r.aBytes());
    }
    // Runs the builder with the dialog cancelled; returns the statement the
    // lookup object received.
    QString sentencia(QString tabla, QString texto, bool soloNoSuspendidos = false, const QString& condicion = QString())
    {
        soloSentencia();
        QString elegido, a1, a2, a3;
        SubConsultaLike(tabla, texto, elegido, 0, soloNoSuspendidos, condicion, a1, a2, a3);
        return gConsultas().UltimaSentencia();
    }
};

TEST_F(ConsultaLikeTest, FamiliesBuildTheirStatements)
{
    // Must come before the search of that table at the end of the test. The field names are
    // enclosed by bars.
    mascara(QStringLiteral("VT_CLIENTESvs"), QStringLiteral("|RAZON_SOCIAL|CODIGO|"), QStringLiteral("X = 1"));
    struct Caso {
        QString tabla, texto;
        QString esperado;
    };
    // Empty text usually leaves the LIKE out, but two blanks for V_TA_TECNICOS give '%%'. The
    // clients' two LIKEs stand in parentheses so that the AND applies to both. The last two rows
    // have the same input and differ in the flag the loop passes: with it, the search goes by
    // IdArticulo and adds SUSPENDIDO = 0.
    const Caso casos[] = {
        {QStringLiteral("VT_PROVEEDORES"), QStringLiteral("acme"),
         QStringLiteral("SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock) WHERE RAZON_SOCIAL LIKE "
                        "'%acme%' AND Dada_De_Baja = 0")},
        {QStringLiteral("VT_PROVEEDORES"), QString(),
         QStringLiteral("SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0")},
        {QStringLiteral("VT_CLIENTES"), QStringLiteral("o'neil"),
         QStringLiteral("SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock)  WHERE (RAZON_SOCIAL "
                        "LIKE '%o''neil%' OR NUMERO_DOCUMENTO LIKE '%o''neil%')  AND Dada_De_Baja = 0")},
        {QStringLiteral("MA_CUENTAS"), QStringLiteral("caja"),
         QStringLiteral("SELECT top 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)   WHERE DESCRIPCION LIKE '%caja%'")},
        {QStringLiteral("MA_CUENTAS"), QString(),
         QStringLiteral("SELECT top 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock) ")},
        {QStringLiteral("V_TA_TECNICOS"), QStringLiteral("  "),
         QStringLiteral("SELECT top 1000 NOMBRE,IDTECNICO FROM V_TA_TECNICOS with(nolock)    WHERE NOMBRE LIKE '%%'")},
        {QStringLiteral("V_TA_DEPOSITO"), QStringLiteral("cen"),
         QStringLiteral("SELECT top 1000 Descripcion,IdDeposito FROM V_TA_DEPOSITO with(nolock)    WHERE Descripcion LIKE "
                        "'%cen%'")},
        {QStringLiteral("MA_DESTINATARIOS"), QStringLiteral("ana"),
         QStringLiteral("SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios WHERE Nombre LIKE "
                        "'%ana%'  ")},
        {QStringLiteral("V_MA_ARTICULOS"), QString(),
         QStringLiteral("SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS  "
                        "with(nolock) ")},
        {QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("tor"),
         QStringLiteral("SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS  "
                        "with(nolock)  WHERE VT_MA_ARTICULOS.DESCRIPCION LIKE 'tor%' ")},
        {QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("tor"),
         QStringLiteral("SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS  "
                        "with(nolock)  WHERE IdArticulo LIKE 'tor%'  AND SUSPENDIDO = 0")},
    };
    int n = 0;
    for (const Caso& c : casos) {
        // Only the last row asks for articles not suspended, so a new row must be added before it.
        const bool soloNoSuspendidos = ++n == int(std::size(casos));
        EXPECT_EQ(sentencia(c.tabla, c.texto, soloNoSuspendidos), c.esperado) << c.tabla.toStdString();
    }
    // (The lookup object reads articles through VT_MA_ARTICULOS.)
    // A clients' mask condition is followed by their own condition.
    EXPECT_TRUE(sentencia(QStringLiteral("VT_CLIENTESvs"), QString()).endsWith(QStringLiteral("X = 1 and Dada_De_Baja = 0")));
}

TEST_F(ConsultaLikeTest, ArticlesOnTheStockViewRunTheJoinedQueryAfterTheConnectionOptions)
{
    // The first setting selects the LIKE search and the second gives the TOP 50 expected below.
    config(QStringLiteral("UsaConsultaLIKE"), QStringLiteral("SI"));
    config(QStringLiteral("TopConsArt"), QStringLiteral("50"));
    limpiaLog();
    QString tabla = QStringLiteral("STK_MA_ARTICULOS");
    QString texto = QStringLiteral("O'Brien");
    // Starts with a text so that the check at the end can see the cancelled dialog empty it.
    QString elegido = QStringLiteral("antes"), a1, a2, a3;
    // The apostrophe matched the stored "ARANDELA O'BRIEN" on the real database.
    int filas = -1;
    // filas starts at -1, so a dialog that never opened differs from one with an empty list. The
    // rows are counted before cancelling, while the list is still there.
    trabajaDialogo([&filas](Lib_FrmCons3& dlg) {
        filas = dlg.Lista()->rowCount();
        dlg.cmdCancelar_Click();
    });
    SubConsultaLike(tabla, texto, elegido, 0, false, QString(), a1, a2, a3);
    const QStringList sql = log();
    const int set = sql.indexOf(OpcionesSetSql());
    // indexOf gives -1 when the options were not sent. The loop below would then begin at 0 and
    // could pass without proving any order.
    ASSERT_GE(set, 0) << sql.join('\n').toStdString();
    // Without a condition there is no deposit to move, so the join ends at the article code.
    const QString esperada = QStringLiteral(
        "SELECT TOP 50 A.DESCRIPCION,A.IDARTICULO,S.IdDeposito AS Deposito FROM V_MA_ARTICULOS A WITH(NOLOCK)  LEFT JOIN "
        "Stk_Stock_UDKG S WITH(NOEXPAND) ON A.IDARTICULO = S.IDArticulo WHERE A.DESCRIPCION LIKE '%O''Brien%'");
    EXPECT_EQ(gConsultas().UltimaSentencia(), esperada);
    // The joined query ran after the options, on the real database.
    bool corrio = false;
    // Starts after the options, since the connection must have them when the joined query runs.
    // startsWith allows for text added after the statement.
    for (int i = set + 1; i < sql.size(); ++i)
        corrio = corrio || sql[i].startsWith(esperada);
    EXPECT_TRUE(corrio);
    EXPECT_EQ(filas, 1);
    // The caller's table name is left as it was, although the query reads other tables.
    EXPECT_EQ(tabla, QStringLiteral("STK_MA_ARTICULOS"));
    EXPECT_TRUE(elegido.isEmpty());
}

TEST_F(ConsultaLikeTest, ArticlesWithoutTextAskForPartOfTheCodeWhenTheSettingSaysSo)
{
    gGlobal().gExigeClaveConsultaLikeArticulos = true;
    // Any dialog that opens here fails the test, since the message must end the search.
    Lib_ClsCons3::setMostrarLista([](Lib_FrmCons3&) { ADD_FAILURE() << "no lookup expected"; });
    prompt::ScriptedPrompt p;
    // The text is three blanks, which count as no text, and the table name matches in mixed case.
    p.expectMsgBox(QStringLiteral("Atencion, por la gran cantidad de Articulos existentes al consultar se debe ingresar al "
                                  "menos parte de la clave..."),
                   prompt::vbOK);
    QString tabla = QStringLiteral("V_MA_Articulos"), texto = QStringLiteral("   "), elegido = QStringLiteral("x"), a1, a2, a3;
    SubConsultaLike(tabla, texto, elegido, 0, false, QString(), a1, a2, a3);
    // Refusing to search leaves the earlier choice alone, unlike cancelling the dialog, which
    // empties it.
    EXPECT_EQ(elegido, QStringLiteral("x"));
    EXPECT_EQ(tabla, QStringLiteral("V_MA_Articulos"));
}

TEST_F(ConsultaLikeTest, TitlesCountAsNoTextAndRecipientsAreSplit)
{
    gGlobal().gTituloClientes = QStringLiteral("Clientes...");
    // The text equals the clients' title except for its case, so it is taken as a caption and not
    // as something to look for. The statement is the one of an empty text, without WHERE.
    EXPECT_EQ(sentencia(QStringLiteral("MA_CUENTAS"), QStringLiteral("CLIENTES...")),
              QStringLiteral("SELECT top 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock) "));

    // The three outputs start as "x", so one that is emptied shows as well as one that is filled.
    QString tabla = QStringLiteral("MA_DESTINATARIOS"), texto, elegido, a1 = QStringLiteral("x"), a2 = QStringLiteral("x"),
            a3 = QStringLiteral("x");
    // The dialog hands back the recipient's identifier (client, code, branch).
    Lib_ClsCons3::setMostrarLista([](Lib_FrmCons3& dlg) {
        // The identifier has fixed widths: 4 characters of client, 16 of code and 6 of branch, 26
        // in all. The code must be padded or the branch would be cut from the wrong place.
        dlg.ValorDevuelto = QStringLiteral("0001") + QStringLiteral("DEST-7").leftJustified(16) + QStringLiteral("000002");
        dlg.hide();
    });
    SubConsultaLike(tabla, texto, elegido, 0, false, QString(), a1, a2, a3);
    EXPECT_EQ(a3, QStringLiteral("0001"));
    // The padding is removed from the code: 16 characters come back as the six of DEST-7.
    EXPECT_EQ(elegido, QStringLiteral("DEST-7"));
    EXPECT_EQ(a1, QStringLiteral("000002"));
    EXPECT_TRUE(a2.isEmpty());
}

TEST_F(ConsultaLikeTest, AMissingTroopMaskIsAppendedAndTheSearchRepeatsOnce)
{
    QString tabla = QStringLiteral("v_mv_tropa");
    // No mask is added here for this table. The first pass finds none and appends one, and the
    // repeated search builds the statement from it.
    const QString s = sentencia(tabla, QStringLiteral("12"));
    EXPECT_EQ(s, QStringLiteral("SELECT top 1000 FechaDte,Dte,IdTropa,Patente,Chofer,NroGuia,CuitVendedor, id FROM "
                                "v_mv_tropa  with(nolock) WHERE DTe LIKE '%12%'"));
}

// The lookup object: statements built for masked, unmasked and ready
// SELECT lookups, the row limit, the result read back from the dialog.
#include "LookupFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "lookup/ListaConsultaModelo.h"

class ConsultaSearchTest : public LookupTest {
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        gConsultas();   // reads its settings now
        // The log is cleared after the object exists, so that statements from its start-up do not
        // mix with those the test runs.
        limpiaLog();
    }
    // Masks from the default file.
    void conMascaras()
    {
        // CreaMascarasConsultaDefault takes no arguments, so the path and the flag have to be in
        // the shared object before it is called.
        gConsultas().gRutaMascaraConsultas = app_.path() + QStringLiteral("/consultas.zkd");
        gConsultas().gUsarMascarasConsultas = true;
        CreaMascarasConsultaDefault();
    }
    // The statement the dialog ran (with the blank its load appends).
    QString corrida() const { return log().isEmpty() ? QString() : log().last(); }
    // Picks the row whose first column is `texto` and accepts.
    static std::function<void(Lib_FrmCons3&)> elige(const QString& texto)
    {
        // The text is captured by copy because the returned function runs later, after the
        // argument of elige may be gone.
        return [texto](Lib_FrmCons3& d) {
            // The loop does not stop at a match: with two equal texts the last row stays selected.
            // With no match the selection is left alone and the dialog is still accepted.
            for (int r = 0; r < d.Lista()->CantidadFilas(); ++r)
                if (d.Lista()->Texto(r, 0) == texto)
                    d.SeleccionaFila(r);
            d.CmdAceptar_Click();
        };
    }
};

TEST_F(ConsultaSearchTest, MaskedArticleLookupBuildsTheExactStatementAndReturnsTheCode)
{
    conMascaras();
    trabajaDialogo(elige(QStringLiteral("MARTILLO")));
    Lib_ClsCons3& c = gConsultas();
    // CampoDevuelto names the column whose value comes back. It is spent by the lookup, which
    // leaves it empty, so a caller must set it again before the next one.
    c.CampoDevuelto = QStringLiteral("IDARTICULO");
    QString campo;
    c.ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"), nullptr, nullptr, &campo);
    // The table asked for is V_MA_ARTICULOS, but the mask makes the statement read VT_MA_ARTICULOS
    // and adds the condition on SUSPENDIDO.
    const QString esperada = QStringLiteral(
        "SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY DESCRIPCION");
    EXPECT_EQ(c.UltimaSentencia(), esperada);
    EXPECT_EQ(corrida(), esperada + QLatin1Char(' '));
    // The caller's empty search column is filled with DESCRIPCION, the first column of the list
    // and the one in the ORDER BY.
    EXPECT_EQ(campo, QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(c.ValorDevuelto.toString(), QStringLiteral("2"));
    EXPECT_EQ(c.CampoDevuelto, QString());
}

TEST_F(ConsultaSearchTest, RowLimitComesFromTheSettingWithFallbacks)
{
    // A null valor means that the setting has no row at all. Missing, "0" and "abc" all fall back
    // to 1000, "250" is taken as it is, and "2.6" gives 3, so a fraction is rounded and not cut.
    struct Caso {
        const char* valor;
        const char* top;
    } casos[] = {{nullptr, "1000"}, {"0", "1000"}, {"abc", "1000"}, {"250", "250"}, {"2.6", "3"}};
    soloSentencia();
    for (const Caso& caso : casos) {
        // The row of the previous case goes first, so that the null case really finds nothing. The
        // lookup object is the same throughout, so the limit has to be read again at each lookup.
        ejecuta({"DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TopConsArt'"});
        if (caso.valor)
            config(QStringLiteral("TopConsArt"), QString::fromLatin1(caso.valor));
        gConsultas().ConsultaSearch(QStringLiteral("V_TA_DEPOSITO"));
        EXPECT_EQ(gConsultas().UltimaSentencia(),
                  QStringLiteral("SELECT TOP %1 Descripcion,Unidad,IdDeposito FROM V_TA_DEPOSITO  ORDER BY IdDeposito")
                      .arg(QString::fromLatin1(caso.top)))
            << (caso.valor ? caso.valor : "(missing)");
    }
}

TEST_F(ConsultaSearchTest, UnmaskedTableWalksItsColumnsInReverse)
{
    // ID, a code, DESCRIPCION and FECHAHORA_GRABACION: the two middle ones, in reverse.
    ejecuta({"CREATE TABLE T_PRUEBA (ID INTEGER PRIMARY KEY, CODIGO VARCHAR(4), DESCRIPCION VARCHAR(30), "
             "FECHAHORA_GRABACION DATETIME)",
             "INSERT INTO T_PRUEBA (CODIGO, DESCRIPCION) VALUES ('A1', 'UNO')",
             "CREATE TABLE T_SINDESC (ID INTEGER PRIMARY KEY, CODIGO VARCHAR(4), COLOR VARCHAR(10))",
             "CREATE TABLE T_SOLOID (ID INTEGER PRIMARY KEY, FECHAHORA_MODIFICACION DATETIME)"});
    // T_PRUEBA is the one table here that gets a row; the lookups on T_SINDESC and T_SOLOID run
    // over empty tables and check the statement alone.
    trabajaDialogo(elige(QStringLiteral("UNO")));
    Lib_ClsCons3& c = gConsultas();
    c.CampoDevuelto = QStringLiteral("CODIGO");
    // OTRO is not a column of T_PRUEBA. The lookup replaces it with DESCRIPCION, which the check
    // on campo below confirms.
    QString campo = QStringLiteral("OTRO");
    QString where = QStringLiteral("CODIGO <> 'ZZ'");
    c.ConsultaSearch(QStringLiteral("T_PRUEBA"), nullptr, nullptr, &campo, &where);
    // The column names of a table without a mask come from one probing query for a single row, and
    // it must run once.
    EXPECT_EQ(sentencias(QStringLiteral("select top 1 *")), QStringList{QStringLiteral("select top 1 * from T_PRUEBA")});
    EXPECT_EQ(c.UltimaSentencia(),
              QStringLiteral("SELECT TOP 1000 DESCRIPCION,CODIGO FROM T_PRUEBA WHERE   (CODIGO <> 'ZZ')  ORDER BY DESCRIPCION"));
    // The condition is rewritten in the caller's own string, with the same brackets and blanks
    // that appear in the statement.
    EXPECT_EQ(where, QStringLiteral(" (CODIGO <> 'ZZ') "));
    EXPECT_EQ(campo, QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(c.ValorDevuelto.toString(), QStringLiteral("A1"));

    // Without a description column the first column taken is searched.
    campo.clear();
    c.ConsultaSearch(QStringLiteral("T_SINDESC"), nullptr, nullptr, &campo);
    // CODIGO is the first column taken and COLOR the second. The reversed list reads COLOR,CODIGO,
    // yet the order is by CODIGO, the first taken and not the first listed.
    EXPECT_EQ(c.UltimaSentencia(), QStringLiteral("SELECT TOP 1000 COLOR,CODIGO FROM T_SINDESC  ORDER BY CODIGO"));
    // Every column skipped: " * " and the caller's search column.
    campo = QStringLiteral("ID");
    c.ConsultaSearch(QStringLiteral("T_SOLOID"), nullptr, nullptr, &campo);
    // Both columns are of the skipped kind, so nothing is left to list. ID still serves for the
    // ORDER BY because the caller named it.
    EXPECT_EQ(c.UltimaSentencia(), QStringLiteral("SELECT TOP 1000  *  FROM T_SOLOID  ORDER BY ID"));
}

TEST_F(ConsultaSearchTest, WhereIsWrappedOnlyWhenItNeedsIt)
{
    soloSentencia();
    // "A = 1" gains brackets and a blank on both sides. A text already in brackets, the bare "x"
    // and the empty text come back unchanged.
    struct Caso {
        const char* entrada;
        const char* salida;
    } casos[] = {{"A = 1", " (A = 1) "}, {"(A = 1)", "(A = 1)"}, {"x", "x"}, {"", ""}};
    for (const Caso& caso : casos) {
        // Both strings are made anew on each pass, since the lookup receives pointers to them and
        // can write to them.
        QString where = QString::fromLatin1(caso.entrada);
        QString opcional = QStringLiteral("SELECT IdDeposito FROM V_TA_DEPOSITO");
        // The condition is normalised even when an optional statement is given, but it is not
        // added to that statement.
        gConsultas().ConsultaSearch(QStringLiteral("V_TA_DEPOSITO"), nullptr, nullptr, nullptr, &where, &opcional);
        EXPECT_EQ(where, QString::fromLatin1(caso.salida));
        // The optional statement is used as it is.
        EXPECT_EQ(gConsultas().UltimaSentencia(), opcional);
    }
}

TEST_F(ConsultaSearchTest, MaskConditionsAndDefaults)
{
    gConsultas().gRutaMascaraConsultas = app_.path() + QStringLiteral("/consultas.zkd");
    gConsultas().gUsarMascarasConsultas = true;
    // A mask record has fixed widths: 100 characters for a name, 100 for the table, 500 for the
    // columns between bars and 500 for the condition, then a line end. That makes 1202 bytes, so a
    // field padded to another width would shift those after it.
    QByteArray propia = QByteArray("CLIENTES").leftJustified(100) + QByteArray("VT_CLIENTES").leftJustified(100)
        + QByteArray("|RAZON_SOCIAL|CODIGO|").leftJustified(500) + QByteArray("ZONA = 2").leftJustified(500) + "\r\n";
    QByteArray sinCond = QByteArray("PROV").leftJustified(100) + QByteArray("VT_PROVEEDORES").leftJustified(100)
        + QByteArray("|RAZON_SOCIAL|CODIGO|").leftJustified(500) + QByteArray().leftJustified(500) + "\r\n";
    QByteArray uno = QByteArray("UNO").leftJustified(100) + QByteArray("V_TA_RUBROS").leftJustified(100)
        + QByteArray("|DESCRIPCION|").leftJustified(500) + QByteArray().leftJustified(500) + "\r\n";
    testsupport::writeFile(app_.file(QStringLiteral("consultas.zkd")), propia + sinCond + uno);
    soloSentencia();

    // A mask with its own condition ignores Where and gets no default.
    QString where = QStringLiteral("X = 1");
    // The mask is found by its second field, VT_CLIENTES, and not by the name CLIENTES in the
    // first.
    gConsultas().ConsultaSearch(QStringLiteral("VT_CLIENTES"), nullptr, nullptr, nullptr, &where);
    EXPECT_EQ(gConsultas().UltimaSentencia(),
              QStringLiteral("SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_CLIENTES  with(nolock)  WHERE ZONA = 2 ORDER BY RAZON_SOCIAL"));
    // Without one: Where, or the default condition.
    where = QStringLiteral("X = 1");
    gConsultas().ConsultaSearch(QStringLiteral("VT_PROVEEDORES"), nullptr, nullptr, nullptr, &where);
    EXPECT_EQ(gConsultas().UltimaSentencia(),
              QStringLiteral("SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE  (X = 1)  ORDER BY RAZON_SOCIAL"));
    // The table name is matched whatever its case, and the statement takes the spelling of the
    // mask. With neither a mask condition nor Where, this table gets Dada_De_Baja = 0.
    gConsultas().ConsultaSearch(QStringLiteral("vt_proveedores"));
    EXPECT_EQ(gConsultas().UltimaSentencia(),
              QStringLiteral("SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL"));

    // A single-field mask with a given search column works.
    QString campo = QStringLiteral("DESCRIPCION");
    gConsultas().ConsultaSearch(QStringLiteral("V_TA_RUBROS"), nullptr, nullptr, &campo);
    // V_TA_RUBROS has no default condition, so the statement carries no WHERE at all.
    EXPECT_EQ(gConsultas().UltimaSentencia(),
              QStringLiteral("SELECT TOP 1000 DESCRIPCION FROM V_TA_RUBROS  with(nolock)  ORDER BY DESCRIPCION"));
}

TEST_F(ConsultaSearchTest, UnconfiguredMaskShowsTheMessageAndLeavesNoStaleValue)
{
    gConsultas().gRutaMascaraConsultas = app_.path() + QStringLiteral("/consultas.zkd");
    gConsultas().gUsarMascarasConsultas = true;
    testsupport::writeFile(app_.file(QStringLiteral("consultas.zkd")),
                           QByteArray("UNO").leftJustified(100) + QByteArray("V_TA_RUBROS").leftJustified(100)
                               + QByteArray("|DESCRIPCION|").leftJustified(500) + QByteArray().leftJustified(500)
                               + "\r\n");
    // A value from an earlier lookup.
    trabajaDialogo(elige(QStringLiteral("CENTRAL")));
    Lib_ClsCons3& c = gConsultas();
    c.CampoDevuelto = QStringLiteral("IdDeposito");
    QString consultaDepositos = QStringLiteral("SELECT Descripcion, IdDeposito FROM V_TA_DEPOSITO");
    c.ConsultaSearch(QStringLiteral("V_TA_DEPOSITO"), nullptr, nullptr, nullptr, nullptr, &consultaDepositos);
    // Stops the test here if no earlier value is in place, because the check for an empty value
    // below would then prove nothing.
    ASSERT_EQ(c.ValorDevuelto.toString().trimmed(), QStringLiteral("1"));

    bool mostrado = false;
    // If the dialog were shown it would set mostrado, so the flag staying false proves that the
    // lookup stopped before it.
    trabajaDialogo([&](Lib_FrmCons3&) { mostrado = true; });
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Debe configurar la consulta para esta tabla"), prompt::vbOK, prompt::vbInformation,
                    QStringLiteral("Aviso al operador"));
    c.CampoDevuelto = QStringLiteral("IdRubro");
    // No search column is passed. The same one-column mask works when the caller gives one, as
    // MaskConditionsAndDefaults shows.
    c.ConsultaSearch(QStringLiteral("V_TA_RUBROS"));
    EXPECT_FALSE(mostrado);
    EXPECT_EQ(c.ValorDevuelto.toString(), QString());
    // A lookup that stops at the message does not spend CampoDevuelto, unlike one that reaches the
    // dialog.
    EXPECT_EQ(c.CampoDevuelto, QStringLiteral("IdRubro"));
}

TEST_F(ConsultaSearchTest, ReadySelectRewritesTheArticleTableAndDecidesTheSorting)
{
    bool ordena = false;
    Lib_ClsCons3::setMostrarLista([&](Lib_FrmCons3& d) {
        // The flag is read while the dialog is open, before it is cancelled; it tells whether the
        // list sorts its own rows.
        ordena = d.OrdenarPorLwv;
        d.cmdCancelar_Click();
    });
    // A plain article statement is moved to VT_MA_ARTICULOS, while the one with an alias and a
    // join to Stk_Stock_UDKG keeps its table. A statement with its own ORDER BY turns the list's
    // sorting off; without one it is on.
    struct Caso {
        const char* sql;
        const char* where;
        const char* sentencia;
        bool ordena;
    } casos[] = {
        {"SELECT Descripcion, IdArticulo FROM v_ma_articulos", "", "SELECT Descripcion, IdArticulo FROM VT_MA_ARTICULOS",
         true},
        {"SELECT A.IdArticulo FROM V_MA_ARTICULOS A LEFT JOIN Stk_Stock_UDKG S ON 1=0 ORDER BY 1", "",
         "SELECT A.IdArticulo FROM V_MA_ARTICULOS A LEFT JOIN Stk_Stock_UDKG S ON 1=0 ORDER BY 1", false},
        {"SELECT Descripcion FROM V_TA_RUBROS", "idRubro = '01'",
         "SELECT Descripcion FROM V_TA_RUBROS WHERE  (idRubro = '01') ", true},
        {"SELECT Descripcion FROM V_TA_RUBROS", "WHERE idRubro = '01'",
         "SELECT Descripcion FROM V_TA_RUBROS (WHERE idRubro = '01') ", true},
    };
    for (const Caso& caso : casos) {
        QString where = QString::fromLatin1(caso.where);
        gConsultas().ConsultaSearch(QString::fromLatin1(caso.sql), nullptr, nullptr, nullptr, &where);
        EXPECT_EQ(gConsultas().UltimaSentencia(), QString::fromLatin1(caso.sentencia));
        EXPECT_EQ(ordena, caso.ordena) << caso.sql;
    }
}

TEST_F(ConsultaSearchTest, FurtherColumnsComeBackInValoresAndTheNamesAreEmptied)
{
    trabajaDialogo(elige(QStringLiteral("TORNILLO 8MM")));
    Lib_ClsCons3& c = gConsultas();
    c.CampoDevuelto = QStringLiteral("IdArticulo");
    c.CmpsDevueltos->append(QStringLiteral("Descripcion"));
    c.CmpsDevueltos->append(QStringLiteral("IdUnidad"));
    // The object's own list is passed by address. It is emptied after the lookup but still exists,
    // so the next caller can append to it directly.
    c.ConsultaSearch(QStringLiteral("SELECT Descripcion, IdArticulo, IdUnidad FROM VT_MA_ARTICULOS"), &c.CmpsDevueltos);
    ASSERT_TRUE(c.Valores.has_value());
    // Valores follows the order in which the names were appended and leaves out the value of
    // CampoDevuelto, which comes back in ValorDevuelto.
    EXPECT_EQ(*c.Valores, QVariantList({QStringLiteral("TORNILLO 8MM"), QStringLiteral("UN")}));
    EXPECT_EQ(c.ValorDevuelto.toString(), QStringLiteral("1"));
    ASSERT_TRUE(c.CmpsDevueltos.has_value());
    EXPECT_TRUE(c.CmpsDevueltos->isEmpty());

    // A caller's own collection is released.
    ColeccionNombres propia = QStringList{QStringLiteral("Descripcion")};
    c.CampoDevuelto = QStringLiteral("IdArticulo");
    c.ConsultaSearch(QStringLiteral("SELECT Descripcion, IdArticulo FROM VT_MA_ARTICULOS"), &propia);
    EXPECT_FALSE(propia.has_value());

    // Cancel: empty value, no Valores.
    trabajaDialogo([](Lib_FrmCons3& d) { d.cmdCancelar_Click(); });
    c.CampoDevuelto = QStringLiteral("IdArticulo");
    c.ConsultaSearch(QStringLiteral("SELECT Descripcion, IdArticulo FROM VT_MA_ARTICULOS"));
    EXPECT_EQ(c.ValorDevuelto.toString(), QString());
    // A cancelled lookup leaves Valores without a value, so a caller must test has_value() before
    // reading it.
    EXPECT_FALSE(c.Valores.has_value());
}

TEST_F(ConsultaSearchTest, ChecksTickedRowsComeBackAndTheFlagResets)
{
    // The object clears the ticks before showing; the user ticks two rows.
    trabajaDialogo([](Lib_FrmCons3& d) {
        EXPECT_TRUE(d.CheckBoxes);
        for (int r = 0; r < d.Lista()->CantidadFilas(); ++r)
            EXPECT_FALSE(d.Lista()->Marcada(r));
        // In the order of idRubro the rows are 0, 01, 05 and 07, so ticking rows 0 and 2 must give
        // "0" and "05".
        d.Lista()->setMarcada(0, true);
        d.Lista()->setMarcada(2, true);
        d.CmdAceptar_Click();
    });
    Lib_ClsCons3& c = gConsultas();
    c.Checks = true;
    c.CampoDevuelto = QStringLiteral("idRubro");
    // These defaults would tick rows in a dialog loaded on its own. Here the boxes must still open
    // empty, which the function above checks.
    QString defecto = QStringLiteral("01,05");
    c.ConsultaSearch(QStringLiteral("SELECT idRubro, Descripcion FROM V_TA_RUBROS ORDER BY idRubro"), nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, &defecto);
    ASSERT_TRUE(c.Valores.has_value());
    EXPECT_EQ(*c.Valores, QVariantList({QStringLiteral("0"), QStringLiteral("05")}));
    // Checks holds for one lookup, so the next one opens without boxes unless it is set again.
    EXPECT_FALSE(c.Checks);
}

TEST_F(ConsultaSearchTest, RealModalDialogAcceptsWhatIsTyped)
{
    // The dialog shown with exec(): the user types in the first box and presses Enter.
    Lib_ClsCons3::setMostrarLista({});
    // exec() does not return until the dialog closes, so the typing has to come from a timer that
    // fires inside its event loop.
    QTimer espera;
    QObject::connect(&espera, &QTimer::timeout, [&] {
        auto* d = qobject_cast<Lib_FrmCons3*>(QApplication::activeModalWidget());
        // Until the dialog is on screen the cast gives null or a hidden window; returning leaves
        // the timer running for another try 10 ms later.
        if (!d || !d->isVisible())
            return;
        // Stopped before typing, so that a further tick cannot type a second time.
        espera.stop();
        d->CmbSearch.first()->setEditText(QStringLiteral("suc"));
        QTest::keyClick(d->ListView1, Qt::Key_Return);
    });
    espera.start(10);
    Lib_ClsCons3& c = gConsultas();
    c.CampoDevuelto = QStringLiteral("IdDeposito");
    c.ConsultaSearch(QStringLiteral("SELECT Descripcion, IdDeposito FROM V_TA_DEPOSITO"));
    EXPECT_EQ(c.ValorDevuelto.toString(), QStringLiteral("2"));
}

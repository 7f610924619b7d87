// Mode 13: the valued stock of a warehouse at a date.
#include "ModosFixture.h"

#include "platform/prompt/ScriptedPrompt.h"

namespace {

QString der(const QString& t, int n)
{
    return t.rightJustified(n, QLatin1Char(' '));
}

} // namespace

class ValorizadoTest : public ModosTest {
protected:
    void carga()
    {
        ejecutaKelo({
            articulo({"1", "PESOS", "UN", "", "100.5", "'1'", "fhultimocosto='2024-05-20 00:00:00'"}),
            articulo({"2", "DOLARES", "KG", "", "0.25", "'2'"}),
            movimiento("1", "12", "2024-05-01 00:00:00", "1"),
            movimiento("2", "12", "2024-05-01 00:00:00", "801"),
            "INSERT INTO TA_COTIZACION (fecha_hora, Moneda1, Moneda2) VALUES ('2024-05-31 12:00:00', 1, 1000)",
        });
    }
};

// The procedure's rows with both valuations formatted, and a bold totals row.
TEST_F(ValorizadoTest, ValuedStockWithTotals)
{
    carga();
    abre();
    Corrida c;
    c.e.deposito = " 12 ";
    c.e.fecha = "01/06/2024";
    c.e.articulo = "1";   // the article, lot and category play no part
    c.e.lote = "L1";
    prepara(c, ModoStockValorizado);
    corre(c);
    // The date reaches the procedure in the form no server reads the wrong
    // way round (the embedded engine's own form here).
    EXPECT_EQ(log().first(), "exec ZK_RP_SALDOVALORIZADO  '2024-06-01', '12'");
    EXPECT_EQ(columnas(c.lista2), QStringList({"Codigo:15", "Descripcion:60", "UD:6", "CantidadUD:12",
                                               "UltimoCosto:12", "Moneda:10", "Valorizado_ARS:15", "Valorizado_DOL:15",
                                               "FH Ultimo Costo:18", "Fecha Stock:12", "Cotización:12"}));
    // Every number is right-aligned, the texts to the left.
    for (int col : {3, 4, 6, 7, 10})
        EXPECT_EQ(c.lista2.Alineacion(col), Qt::AlignRight) << col;
    for (int col : {0, 1, 2, 5, 8, 9})
        EXPECT_EQ(c.lista2.Alineacion(col), Qt::AlignLeft) << col;
    EXPECT_EQ(filas(c.lista2),
              QStringList({
                  "1|PESOS|UN|1|100,5|1|" + der("100,50", 15) + "|" + der("0,10", 15) + "|20/05/2024|01/06/2024|"
                      + der("1.000,00", 15),
                  "2|DOLARES|KG|801|0,25|2|" + der("200.250,00", 15) + "|" + der("200,25", 15) + "||01/06/2024|"
                      + der("1.000,00", 15),
                  "|*** TOTAL ***|||||" + der("200.350,50", 15) + "|" + der("200,35", 15) + "|||",
              }));
    EXPECT_EQ(c.lista2.fila(0).clave, "A1");
    EXPECT_EQ(c.lista2.fila(2).clave, "A7");
    for (int col : {0, 1, 6, 7})
        EXPECT_TRUE(c.lista2.EsNegrita(2, col));
    EXPECT_EQ(c.porcentajes, QList<double>({50, 100}));
}

// Nothing at that date: the headers and the totals row "A6" with zeros.
// Quotes typed in the fields stay inside their literals.
TEST_F(ValorizadoTest, EmptyResultAndQuotes)
{
    carga();
    abre();
    Corrida c;
    c.e.deposito = "99";
    c.e.fecha = "01/06/2024";
    prepara(c, ModoStockValorizado);
    corre(c);
    EXPECT_EQ(filas(c.lista2), QStringList({"|*** TOTAL ***|||||" + der("0,00", 15) + "|" + der("0,00", 15) + "|||"}));
    EXPECT_EQ(c.lista2.fila(0).clave, "A6");
    EXPECT_TRUE(c.porcentajes.isEmpty());

    gDB().gCnn.clearStatementLog();
    Corrida q;
    q.e.deposito = "1'";
    q.e.fecha = "1/6/2024";
    prepara(q, ModoStockValorizado);
    corre(q);
    EXPECT_EQ(log().first(), "exec ZK_RP_SALDOVALORIZADO  '2024-06-01', '1'''");
}

// The run checks mode 13's date before anything reaches the database: a text
// that is no date, or none at all, is refused with the date's message.
TEST_F(ValorizadoTest, TheDateIsCheckedBeforeTheRun)
{
    carga();
    abre();
    MotorConsulta m;
    for (const char* fecha : {"01/06/2024' --", "", "31/02/2024"}) {
        MotorConsulta::Entrada e;
        e.modo = ModoStockValorizado;
        e.deposito = "12";
        e.fecha = QString::fromLatin1(fecha);
        gDB().gCnn.clearStatementLog();
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("La fecha ingresada es incorrecta", prompt::vbOK, prompt::vbCritical + prompt::vbOKOnly,
                        QStringLiteral("Atención"));
        m.Ejecuta(e);
        for (const QString& s : log())
            EXPECT_FALSE(s.contains("ZK_RP_SALDOVALORIZADO")) << fecha;
    }
    // The modes that hide the date field do not read it: a bad date left
    // there blocks none of them.
    for (int modo : {ModoSaldos, ModoPerecederos, ModoSaldosDeposito, ModoTalleColor}) {
        MotorConsulta::Entrada e;
        e.modo = modo;
        e.fecha = QStringLiteral("99/99/9999");
        gDB().gCnn.clearStatementLog();
        m.Ejecuta(e);
        EXPECT_FALSE(log().isEmpty()) << modo;
    }
}

// A blank warehouse: the message, no statement, and the whole run ends; the
// list is the mode's own, empty (not the rows listed before).
TEST_F(ValorizadoTest, WarehouseRequired)
{
    carga();
    abre();
    Corrida c;
    c.e.deposito = "   ";
    c.e.fecha = "01/06/2024";
    prepara(c, ModoStockValorizado);
    c.lista2.AgregaColumna("antes", 5);
    c.lista2.AgregaFila("A1", "fila de antes");
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox("Debe informar el deposito", prompt::vbOK, prompt::vbInformation + prompt::vbOKOnly,
                    QStringLiteral("Atención"));
    corre(c);
    EXPECT_TRUE(c.finRun);
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(c.lista2.CantidadFilas(), 0);
    EXPECT_EQ(columnas(c.lista2).size(), 11);
    EXPECT_EQ(columnas(c.lista2).value(0), QStringLiteral("Codigo:15"));
}

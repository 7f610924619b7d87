// Modes 1, 2, 3 and 5: the vouchers of one type that carry the article.
#include "ModosFixture.h"

namespace {

// Loads voucher headers and their article lines into the shop's tables, runs the listing modes
// against them, and compares the SQL sent and the rows shown with literal expectations. The
// helpers build the INSERT texts and the expected SELECT, and the fixture class puts the inserts
// together into one shared set of data. Each test loads that data, opens the connection, fills the
// typed fields in c.e, then calls prepara and corre in that order. Results are read back from
// c.lista1, c.porcentajes and the statement log, which keeps growing until it is cleared.
QString cpte(const char* tc, const char* numero, const char* fecha, const char* extra = "")
{
    // The %4 placeholder fills two columns, IdDepositoDestino and ANULADA, so extra must hold both
    // values separated by a comma. An empty extra gives NULL, 0: no destination and not cancelled.
    return QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, FECHA, CUENTA, NOMBRE, UNEGOCIO, IdDeposito, "
                          "IDMOTIVOCPRAVTA, IdDepositoDestino, ANULADA) VALUES ('%1', '%2', '%3', 'C001', 'CLIENTE "
                          "UNO', '   1', '   1', '   2', %4)")
        .arg(QString::fromLatin1(tc), QString::fromLatin1(numero), QString::fromLatin1(fecha),
             *extra ? QString::fromLatin1(extra) : QStringLiteral("NULL, 0"));
}

QString item(const char* tc, const char* numero, const char* articulo, const char* cantidad,
             const char* preparada = "NULL")
{
    // Both quantities go in unquoted, so they must be SQL numbers or NULL. The article is padded
    // to 25 characters because the listing compares it in that form. IdComplemento is set neither
    // here nor in cpte, yet the SELECT joins on it, so the value the tables give it must match on
    // both sides.
    return QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IDARTICULO, CANTIDAD, CANTIDADPREPARADA, "
                          "IDUNIDAD, IMPORTE, NRO_LOTE) VALUES ('%1', '%2', '%3', %4, %5, 'UN', 120.5, 'L1')")
        .arg(QString::fromLatin1(tc), QString::fromLatin1(numero), cod(QString::fromLatin1(articulo), 25),
             QString::fromLatin1(cantidad), QString::fromLatin1(preparada));
}

QString sentencia(const QString& tc, const QString& articulo, const QString& filtros)
{
    // Compared character by character, runs of blanks included. The text in filtros lands just
    // before ORDER BY, so it must bring its own leading " and ".
    return "SELECT     dbo.V_MV_Cpte.FECHA, dbo.V_MV_Cpte.TC, dbo.V_MV_Cpte.IDCOMPROBANTE, "
           "dbo.V_MV_CpteInsumos.IDARTICULO AS IDARTICULO, "
           "                      dbo.V_MV_CpteInsumos.CANTIDAD, isnull(dbo.V_MV_CpteInsumos.CANTIDADPREPARADA,0) as "
           "CANTIDADPREPARADA, dbo.V_MV_CpteInsumos.IDUNIDAD AS IdUnidad, "
           "                      dbo.V_MV_CpteInsumos.IMPORTE AS PrecioVenta, dbo.V_MV_CpteInsumos.TOTAL, "
           "dbo.V_MV_CpteInsumos.NRO_LOTE as NroLote, "
           "                      dbo.V_MV_CpteInsumos.NRO_SERIE as NroSerie, dbo.V_MV_Cpte.CUENTA, dbo.V_MV_Cpte.NOMBRE, "
           "dbo.V_MV_Cpte.UNEGOCIO, dbo.V_MV_Cpte.IdDeposito, "
           "                      dbo.V_MV_Cpte.IDMOTIVOCPRAVTA , dbo.V_MV_Cpte.IdDepositoDestino as IDDEPOSITO_DESTINO, "
           "anulada "
           "FROM         dbo.V_MV_Cpte INNER JOIN  "
           "                      dbo.V_MV_CpteInsumos ON dbo.V_MV_Cpte.TC = dbo.V_MV_CpteInsumos.TC AND "
           "                      dbo.V_MV_Cpte.IDCOMPROBANTE = dbo.V_MV_CpteInsumos.IDCOMPROBANTE AND "
           "                      dbo.V_MV_Cpte.IdComplemento = dbo.V_MV_CpteInsumos.IdComplemento "
           "Where (Not (dbo.V_MV_CpteInsumos.IdArticulo Is Null)) "
           " and v_mv_cpte.tc = '"
           + tc + "' and IDARTICULO = '" + articulo + "' and (Anulada=0 or Anulada is null)" + filtros
           + " ORDER BY FECHA";
}

} // namespace

class ComprobantesTest : public ModosTest {
protected:
    void carga()
    {
        // The UPDATE must come last: cpte fixes warehouse 1 and motive 2 for every voucher, and it
        // moves number 14 to warehouse 3 without a motive. The article 8 line and the PR voucher
        // are there to be left out of the order notes of article 7.
        ejecutaKelo({
            "INSERT INTO V_TA_MOTIVOVTA (idmotivovta, Descripcion) VALUES ('   2', 'DEVOLUCION')",
            cpte("NP", "0001000000011", "2025-01-10 00:00:00"),
            item("NP", "0001000000011", "7", "5", "2"),
            item("NP", "0001000000011", "8", "9"),
            cpte("NP", "0001000000012", "2025-01-05 00:00:00", "NULL, 1"),   // cancelled
            item("NP", "0001000000012", "7", "1"),
            cpte("NP", "0001000000013", "2025-01-12 00:00:00", "'   2', 0"),
            item("NP", "0001000000013", "7", "-3"),
            cpte("NP", "0001000000014", "2025-01-03 00:00:00", "'   2', 0"),
            item("NP", "0001000000014", "7", "2.5"),
            cpte("PR", "0001000000015", "2025-01-04 00:00:00"),
            item("PR", "0001000000015", "7", "4"),
            "UPDATE V_MV_CPTE SET IdDeposito = '   3', IDMOTIVOCPRAVTA = NULL WHERE IDCOMPROBANTE = '0001000000014'",
        });
    }
};

// Order notes of the article: cancelled ones left out, in date order, the
// quantity never negative with the other warehouse as origin or destination;
// the exact statement and one motive lookup per row.
TEST_F(ComprobantesTest, OrderNotesOfTheArticle)
{
    carga();
    abre();
    Corrida c;
    c.e.articulo = QStringLiteral(" 7 ");
    prepara(c, ModoNotasPedido);
    corre(c);
    // The blanks typed around the 7 are gone and the code is padded to 25 characters.
    EXPECT_EQ(log().first(), sentencia("NP", cod("7", 25), QString()));
    EXPECT_EQ(columnas(c.lista1),
              QStringList({"Fecha:12", "Cpte.:6", "Número:14", "Cantidad:12", "Preparado:12", "UD:10", "Importe:12",
                           "Nro.Lote:15", "Nro.Serie:12", "Cuenta:15", "Nombre:20", "UNegocio:10", "Depósito:10",
                           "Motivo:20", "Dep.Orig/Dest:15"}));
    // The sign of the stored quantity picks the label of the other warehouse: 2.5 gives "Org. 2",
    // while -3 is shown as 3 with "Dest. 2". Without a destination the last column stays empty, as
    // for number 11.
    EXPECT_EQ(filas(c.lista1),
              QStringList({
                  "03/01/2025|NP|0001000000014|2,5|0|UN|120,50|L1||C001|CLIENTE UNO|1|3| |Org. 2",
                  "10/01/2025|NP|0001000000011|5|2|UN|120,50|L1||C001|CLIENTE UNO|1|1|2 DEVOLUCION|",
                  "12/01/2025|NP|0001000000013|3|0|UN|120,50|L1||C001|CLIENTE UNO|1|1|2 DEVOLUCION|Dest. 2",
              }));
    EXPECT_EQ(c.lista1.fila(0).clave, "A1");
    EXPECT_EQ(c.lista1.fila(2).clave, "A3");
    // Progress is row number × 100 / rows, here three rows. The doubles are compared exactly, so a
    // different order of arithmetic could fail on the last bit.
    EXPECT_EQ(c.porcentajes, QList<double>({100.0 / 3, 200.0 / 3, 100.0}));
    EXPECT_EQ(logSin("SELECT TOP 1 * FROM V_TA_MotivoVta").size(), 1);
}

// The same step serves the other voucher types; the from-date and the
// warehouse restrict the vouchers, the lot does not; hidden amounts show zero.
TEST_F(ComprobantesTest, TypeDateWarehouseAndHiddenAmounts)
{
    carga();
    abre();
    {
        Corrida c;
        c.e.articulo = "7";
        prepara(c, ModoPresupuestos);
        corre(c);
        EXPECT_EQ(filas(c.lista1), QStringList({"04/01/2025|PR|0001000000015|4|0|UN|120,50|L1||C001|CLIENTE UNO|1|1|2 "
                                                "DEVOLUCION|"}));
    }
    // Without this, log().first() below would still be the statement of the PR run.
    gDB().gCnn.clearStatementLog();
    {
        Corrida c;
        c.e.articulo = "7";
        c.e.deposito = "1";
        // Every line loaded has lot L1, so a lot filter would leave the list empty.
        c.e.lote = "L9";
        prepara(c, ModoNotasPedido);
        c.v.FiltroFecha = " and fecha >= '2025-01-11'";
        c.v.OcultaImportes = true;
        corre(c);
        // The typed 1 becomes a code four characters wide, and its condition follows the date
        // filter.
        EXPECT_EQ(log().first(), sentencia("NP", cod("7", 25),
                                           " and fecha >= '2025-01-11' and v_mv_cpte.IdDeposito = '   1'"));
        EXPECT_EQ(filas(c.lista1), QStringList({"12/01/2025|NP|0001000000013|3|0|UN|0,00|L1||C001|CLIENTE UNO|1|1|2 "
                                                "DEVOLUCION|Dest. 2"}));
    }
}

// No voucher of the type: the fifteen headers and no row, no progress. An
// empty article field still compares the article, with the blank code.
TEST_F(ComprobantesTest, NothingToListKeepsTheHeaders)
{
    carga();
    abre();
    // No OT voucher is loaded, so both codes end in an empty list and differ only in the statement
    // sent.
    for (const char* articulo : {"99", ""}) {
        gDB().gCnn.clearStatementLog();
        Corrida c;
        c.e.articulo = QString::fromLatin1(articulo);
        prepara(c, ModoOrdenesTrabajo);
        corre(c);
        EXPECT_EQ(c.lista1.CantidadColumnas(), 15);
        EXPECT_EQ(c.lista1.CantidadFilas(), 0);
        EXPECT_TRUE(c.porcentajes.isEmpty());
        EXPECT_EQ(log().first(), sentencia("OT", *articulo ? cod("99", 25) : QString(25, QLatin1Char(' ')), QString()));
    }
}

// Query-mask file CONSULTAS.ZKD and column-width file CONSULTASLEN.ZKD.
#include "LookupFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/vb/Text1252.h"
#include "startup/config/ModGlobal.h"
#include "platform/vb/VbError.h"
#include "support/Fifo.h"

namespace {

// Pads on the right with blanks to exactly ancho bytes and cuts what is longer, so a field cannot
// shift the ones after it.
QByteArray campo(const QByteArray& texto, int ancho) { return texto.leftJustified(ancho, ' ', true); }

// One record is 100 + 100 + 500 + 500 bytes plus CR LF, 1202 in all. The title starts at byte 0,
// the table at 100, the column list at 200 and the condition at 700. The offsets and sizes in the
// tests below rest on this layout.
QByteArray registro(const QByteArray& titulo, const QByteArray& tabla, const QByteArray& campos,
                    const QByteArray& condicion = QByteArray())
{
    return campo(titulo, 100) + campo(tabla, 100) + campo(campos, 500) + campo(condicion, 500) + "\r\n";
}

} // namespace

class MascarasTest : public LookupTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the shared lookup object, so the mask path and the switch must be
        // set after it.
        LookupTest::SetUp();
        gConsultas().gRutaMascaraConsultas = app_.path() + QStringLiteral("/consultas.zkd");
        gConsultas().gUsarMascarasConsultas = true;
    }
    QString mascaras() const { return app_.file(QStringLiteral("consultas.zkd")); }
};

// Eleven records of 1202 bytes give the 13222 expected below. The comparison covers padding and
// line ends too, so a shifted field fails even when the names are right.
TEST_F(MascarasTest, DefaultMasksAreElevenRecordsByteForByte)
{
    CreaMascarasConsultaDefault();
    const QByteArray esperado = registro("ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|")
        + registro("CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|")
        + registro("PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|")
        + registro("CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|")
        + registro("VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|")
        + registro("TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|")
        + registro("MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|")
        + registro("CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|")
        + registro("TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|")
        + registro("UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|")
        + registro("DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|");
    const QByteArray escrito = testsupport::readFile(mascaras());
    EXPECT_EQ(escrito.size(), 13222);
    EXPECT_EQ(escrito, esperado);
    // Appending is unconditional: a second call adds eleven more records.
    CreaMascarasConsultaDefault();
    EXPECT_EQ(testsupport::readFile(mascaras()), esperado + esperado);
}

// The file starts with one whole record and the six bytes of "basura", 1208 bytes. Writing begins
// at 1202, the last whole record boundary, and not at 1208, so the file ends with 1 + 11 records
// and no odd bytes.
TEST_F(MascarasTest, AppendOverwritesPartialTailAndFindsNamesWithoutCase)
{
    // A file whose length is not a whole number of records: the new record
    // goes over the partial tail. The file is found whatever the case of its name.
    testsupport::writeFile(app_.file(QStringLiteral("CONSULTAS.ZKD")), registro("X", "T1", "|A|B|") + "basura");
    // The path is in lower case while the file on disk is in upper case; a second file would be
    // made if the name were matched exactly.
    gConsultas().gRutaMascaraConsultas = app_.path() + QStringLiteral("/consultas.zkd");
    CreaMascarasConsultaDefault();
    const QByteArray escrito = testsupport::readFile(app_.file(QStringLiteral("CONSULTAS.ZKD")));
    EXPECT_EQ(escrito.size(), 12 * 1202);
    // The title of the first default record sits right where the partial tail began.
    EXPECT_EQ(escrito.mid(1202, 100), campo("ARTICULOS", 100));
}

// STK_MA_ARTICULOS has no record of its own among the default masks: it is expected to get the
// columns of V_MA_ARTICULOS under its own name, plus Deposito, and with the stock switch on also
// Stock and PuntoPedido. The article tables get their columns qualified by the table name in upper
// case, VT_CLIENTES gets them bare.
TEST_F(MascarasTest, ColumnListsOfTheDefaultMasks)
{
    CreaMascarasConsultaDefault();
    struct Caso {
        const char* tabla;
        bool stock;
        const char* lista;
        const char* primero;
    } casos[] = {
        {"VT_CLIENTES", false, "RAZON_SOCIAL,CODIGO,CONTACTO", "RAZON_SOCIAL"},
        {"vt_clientes", false, "RAZON_SOCIAL,CODIGO,CONTACTO", "RAZON_SOCIAL"},
        {"V_MA_ARTICULOS", false, "V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO", "V_MA_ARTICULOS.DESCRIPCION"},
        {"stk_ma_articulos", false, "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito",
         "STK_MA_ARTICULOS.DESCRIPCION"},
        {"STK_MA_ARTICULOS", true, "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito,Stock,PuntoPedido",
         "STK_MA_ARTICULOS.DESCRIPCION"},
        {"SIN_MASCARA", false, "*", ""},
    };
    for (const Caso& c : casos) {
        // The switch is global, so each case sets it before its call and does not inherit the
        // value of the case before.
        gGlobal().gMostrarStockEnConsultas = c.stock;
        QString lista;
        // Starting from a text that is no column shows that the call empties primero when the
        // table has no mask.
        QString primero = QStringLiteral("basura");
        CamposMascaraConsulta(QString::fromLatin1(c.tabla), lista, primero, 4);
        EXPECT_EQ(lista, QString::fromLatin1(c.lista)) << c.tabla;
        EXPECT_EQ(primero, QString::fromLatin1(c.primero)) << c.tabla;
    }
    // Without a mask a given list is kept.
    QString lista = QStringLiteral("A,B");
    QString primero;
    // The loop passed an empty list for this same table and got "*"; here the list already has
    // columns, so it must come back untouched.
    CamposMascaraConsulta(QStringLiteral("SIN_MASCARA"), lista, primero);
    EXPECT_EQ(lista, QStringLiteral("A,B"));
    EXPECT_EQ(primero, QString());
}

TEST_F(MascarasTest, FirstMatchingRecordWinsAndPaddingCharactersAreIgnored)
{
    // Table field holding characters 0 and 255; a second record of the same table.
    QByteArray sucio = registro("T", "MI_TABLA", "|UNO|DOS|");
    // The table field starts at byte 100 and MI_TABLA takes eight, so 108 and 109 are its first
    // two padding bytes. The name must still match with a 0 and a 255 there in place of blanks.
    sucio[100 + 8] = '\0';
    sucio[100 + 9] = char(0xFF);
    // Both MI_TABLA records would match; getting UNO,DOS and not TRES,CUATRO shows that the search
    // stops at the first.
    testsupport::writeFile(mascaras(), sucio + registro("T", "MI_TABLA", "|TRES|CUATRO|")
                                          + registro("T", "UNICA", "|SOLA|"));
    QString lista;
    QString primero;
    CamposMascaraConsulta(QStringLiteral("mi_tabla"), lista, primero);
    EXPECT_EQ(lista, QStringLiteral("UNO,DOS"));
    EXPECT_EQ(primero, QStringLiteral("UNO"));
    // A single column is its own first column.
    lista.clear();
    // primero still holds UNO from the call before, so SOLA can only come from this one.
    CamposMascaraConsulta(QStringLiteral("UNICA"), lista, primero);
    EXPECT_EQ(lista, QStringLiteral("SOLA"));
    EXPECT_EQ(primero, QStringLiteral("SOLA"));
}

TEST_F(MascarasTest, WidthFileKeepsOtherTablesAndMovesTheSavedOneLast)
{
    GrabaAnchosConsulta(QStringLiteral("UNO"), QStringLiteral("1|2|"));
    GrabaAnchosConsulta(QStringLiteral("DOS"), QStringLiteral("3|"));
    GrabaAnchosConsulta(QStringLiteral("TRES"), QStringLiteral("4|"));
    // The name matches UNO without regard to case. The old line goes away and the new one is added
    // at the end with the name as written this time, which gives the order DOS, TRES, uno.
    GrabaAnchosConsulta(QStringLiteral("uno"), QStringLiteral("5|6|"));
    EXPECT_EQ(testsupport::readFile(app_.file(QStringLiteral("CONSULTASLEN.ZKD"))),
              QByteArray("\"DOS\",\"3|\"\r\n\"TRES\",\"4|\"\r\n\"uno\",\"5|6|\"\r\n"));
    // Saving goes through a work file, which must not be left behind.
    EXPECT_FALSE(QFile::exists(app_.file(QStringLiteral("CONSULTASLEN.AUX"))));
    // The bar that ends "5|6|" closes the last width and does not add an empty third one.
    EXPECT_EQ(AnchosGuardados(QStringLiteral("UNO")), QList<QStringList>({{"5", "6"}}));
}

// A write that fails (here the work file cannot be made) leaves the saved
// widths of every table as they were.
TEST_F(MascarasTest, FailedWidthWriteKeepsTheSavedWidths)
{
    GrabaAnchosConsulta(QStringLiteral("UNO"), QStringLiteral("1|2|"));
    GrabaAnchosConsulta(QStringLiteral("DOS"), QStringLiteral("3|"));
    const QByteArray antes = testsupport::readFile(app_.file(QStringLiteral("CONSULTASLEN.ZKD")));
    // A folder that already has the work file's name keeps a file of that name from being made,
    // which forces the failure.
    ASSERT_TRUE(QDir(QFileInfo(app_.file(QStringLiteral("x"))).absolutePath()).mkdir(QStringLiteral("CONSULTASLEN.AUX")));
    GrabaAnchosConsulta(QStringLiteral("TRES"), QStringLiteral("4|"));
    EXPECT_EQ(testsupport::readFile(app_.file(QStringLiteral("CONSULTASLEN.ZKD"))), antes);
    EXPECT_EQ(AnchosGuardados(QStringLiteral("DOS")), QList<QStringList>({{"3"}}));
    // With the folder gone the same save must work, so the failed attempt leaves nothing that
    // blocks later ones.
    ASSERT_TRUE(QDir(QFileInfo(app_.file(QStringLiteral("x"))).absolutePath()).rmdir(QStringLiteral("CONSULTASLEN.AUX")));
    GrabaAnchosConsulta(QStringLiteral("TRES"), QStringLiteral("4|"));
    EXPECT_EQ(AnchosGuardados(QStringLiteral("TRES")), QList<QStringList>({{"4"}}));
    EXPECT_FALSE(QFile::exists(app_.file(QStringLiteral("CONSULTASLEN.AUX"))));
}

// Three calls leave two mask records and one width line: the repeated table appends its record
// again but its widths only once, and OTRA, which is no troop table, adds nothing to either file.
TEST_F(MascarasTest, TroopMasksAppendRecordAndOneWidthLine)
{
    AgregaMascaraTropa(QStringLiteral("V_MV_TROPA"));
    AgregaMascaraTropa(QStringLiteral("V_MV_TROPA"));
    AgregaMascaraTropa(QStringLiteral("OTRA"));
    const QByteArray m = testsupport::readFile(app_.file(QStringLiteral("CONSULTAS.ZKD")));
    ASSERT_EQ(m.size(), 2 * 1202);
    EXPECT_EQ(m.left(1202), registro("TROPA", "V_MV_TROPA", "|FechaDte|Dte|IdTropa|Patente|Chofer|NroGuia|CuitVendedor|"));
    EXPECT_EQ(testsupport::readFile(app_.file(QStringLiteral("CONSULTASLEN.ZKD"))),
              QByteArray("\"V_MV_TROPA\",\"1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|\"\r\n"));

    // The table is recognised in lower case and its record keeps the name as given. Cutting at 2 *
    // 1202 takes everything after the first two records, so the comparison also shows that just
    // one was added.
    AgregaMascaraTropa(QStringLiteral("v_mv_tropa_stock"));
    const QByteArray m2 = testsupport::readFile(app_.file(QStringLiteral("CONSULTAS.ZKD")));
    EXPECT_EQ(m2.mid(2 * 1202), registro("TROPA_STOCK", "v_mv_tropa_stock",
                                         "|idTropa|categoria|secuencia|lado|kg|comprador|fecha|idPlanilla|id|"));
    // One width for each of the nine columns of the mask. value(0) gives an empty list if no
    // widths were found, so the check fails without an index out of range.
    EXPECT_EQ(AnchosGuardados(QStringLiteral("V_MV_TROPA_STOCK")).value(0).size(), 9);
}

// A FIFO where the mask or width file should be is refused at once, never
// waited on: the masks report the access error, the widths read as none and
// are not written.
TEST_F(MascarasTest, FilesThatAreNoRegularFilesAreRefusedWithoutWaiting)
{
    ASSERT_TRUE(testsupport::creaFifo(mascaras()));
    QString lista, primero;
    // The error is caught inside the function and its number returned; 0 stands for no error, so a
    // call that goes through fails the check for 75.
    const long numero = testsupport::sinEsperarA(mascaras(), [&] {
        try {
            CamposMascaraConsulta(QStringLiteral("V_MA_ARTICULOS"), lista, primero);
        } catch (const vb::VbError& e) {
            return e.number();
        }
        return 0L;
    });
    EXPECT_EQ(numero, 75);

    const QString anchos = app_.file(QStringLiteral("CONSULTASLEN.ZKD"));
    ASSERT_TRUE(testsupport::creaFifo(anchos));
    EXPECT_TRUE(testsupport::sinEsperarA(anchos, [] { return AnchosGuardados(QStringLiteral("UNO")); }).isEmpty());
    testsupport::sinEsperarA(anchos, [] {
        GrabaAnchosConsulta(QStringLiteral("UNO"), QStringLiteral("1|2|"));
        return true;
    });
    // The save must not put a regular file in the place of the FIFO.
    EXPECT_FALSE(QFileInfo(anchos).isFile());
}

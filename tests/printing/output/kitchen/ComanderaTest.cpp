// Order tickets byte for byte against a recording port with a fixed clock,
// the lookup of Comanderas.cfg and the messages of a missing printer and a
// failing port.
#include "ComanderaFixture.h"
#include "support/Fifo.h"

#include <QDir>
#include <QFile>

#include "platform/prompt/ScriptedPrompt.h"
#include "printing/output/kitchen/ImprimeEnComandera.h"

namespace {

// The order that SetUp seeds. item() repeats this number inside its SQL, so both must change
// together.
const QString kPedido = QStringLiteral("000100000042X");

// Adds a row to the seeded order; importe is the price of one unit. Numbers travel as SQL text so
// that NULL can be passed. A single arg call replaces the six values and does not look again at
// inserted text, so a % in a description stays as it is. The article code is right-aligned to 25
// characters, as articulo() stores it, so that the two match.
QString item(const QString& descripcion, const QString& cantidad, const QString& importe, const QString& articulo = "1",
             const QString& preparada = "NULL", const QString& facturar = "NULL")
{
    return QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IDARTICULO, DESCRIPCION, CANTIDAD, "
                          "CANTIDADPREPARADA, CANTIDADAFACTURAR, IMPORTE) VALUES ('PE', '000100000042X', '%1', '%2', %3, "
                          "%4, %5, %6)")
        .arg(QStringLiteral("%1").arg(articulo, 25), QString(descripcion).replace("'", "''"), cantidad, preparada,
             facturar, importe);
}

// secciones holds letters, C for the kitchen and B for the bar; "CB" puts the article in both.
QString articulo(const QString& codigo, const QString& secciones, bool pesable = false)
{
    return QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, TalleDefault, Pesable) VALUES ('%1', "
                          "'x', '%2', %3)")
        .arg(QStringLiteral("%1").arg(codigo, 25), secciones)
        .arg(pesable ? 1 : 0);
}

// The ticket's bytes up to the items, for the record the tests use.
QByteArray cabecera()
{
    // The record leaves both heading texts blank, so the name and address expected here are those
    // SetUp put in TA_CONFIGURACION. The date has the day first.
    return modo(32, 1) + linea("La Esquina") + modo(0, 1) + linea("Av. Colón 123 - Córdoba") + modo(0, 2) + "\n"
           + linea("07/05/24 21:05") + linea("MESA:12  Mozo:Juan Carlos Pér") + modo(0, 2) + linea("PE 000100000042X")
           + modo(0, 0) + linea("Mesa doce") + "\n\n";
}

} // namespace

TEST_F(ComanderaTest, AFullTicketGoesOutByteForByte)
{
    Comandera r;
    r.pie = "Gracias por su visita";
    escribeComanderas({r});
    ejecuta({articulo("1", "C"), item("Milanesa napolitana con papas", "2", "1000"), item("Café", "1", "0.125")});

    EXPECT_TRUE(imprime("PE", kPedido, "Comandera : COCINA"));
    // The price of one unit and the line's total round differently: 0.125 shows as 0,13 in the
    // brackets (half up) and as 0,12 in the total (half to even). The text before the $ fills 24
    // characters, which cuts Milanesa to "Milan". TOTAL is the order's own IMPORTE, 2150.5, not
    // the sum of the rows.
    const QByteArray esperado = cabecera() + linea("[2,00 X $ 1000,00] Milan$ 2000,00")
                                + linea("[1,00 X $ 0,13] Café    $    0,12") + "\n\n" + modo(32, 2)
                                + linea("TOTAL $  2150,50") + "\n" + "\n\n" + modo(0, 1) + linea("Gracias por su visita")
                                + "\n\n\n" + QByteArray("\x1D\x56\x00", 3);
    // The last three bytes end in a NUL, so they need an explicit length; a plain literal would
    // lose it.
    EXPECT_EQ(puerto_.bytes(), esperado);
    // Texts go out in the printer's code page, one byte per character.
    EXPECT_TRUE(puerto_.bytes().contains("Av. Col\xf3n 123 - C\xf3rdoba\n"));
    EXPECT_TRUE(puerto_.bytes().contains("] Caf\xe9    $"));
    // Taken from the record's "COM3".
    EXPECT_EQ(puerto_.numero, 3);
    EXPECT_TRUE(puerto_.cerrado);
    // The mode sequence goes out in one write, each line in one more.
    EXPECT_EQ(puerto_.escrituras.first(), modo(32, 1));
}

TEST_F(ComanderaTest, ItemLinesRoundHalvesToEvenAndFitTheirWidths)
{
    // Each line is 24 characters of text, "$ " and an amount padded to 7, 33 in all. An amount
    // that needs more widens the line instead of being cut: 3 x 9999 gives 29997,00, 8 characters,
    // and a line of 34. With dosLineas the quantity and price get a line of their own, which
    // leaves the 24 characters to the description. A quantity of zero still prints on the full
    // ticket.
    struct Caso {
        const char* nombre;
        const char* descripcion;
        const char* cantidad;
        const char* importe;
        bool dosLineas;
        QByteArray esperado;
    } casos[] = {
        {"medio centavo al par, abajo", "Agua", "1", "0.125", false, linea("[1,00 X $ 0,13] Agua    $    0,12")},
        {"medio centavo al par, arriba", "Agua", "1", "0.135", false, linea("[1,00 X $ 0,14] Agua    $    0,14")},
        {"cantidad con decimales", "Helado", "1.5", "3", false, linea("[1,50 X $ 3,00] Helado  $    4,50")},
        {"importe que no entra en 7", "Vino reserva", "3", "9999", false,
         linea("[3,00 X $ 9999,00] Vino $ 29997,00")},
        {"detalle en dos lineas", "Ñoquis de papa con salsa de hongos", "2", "850", true,
         modo(0, 0) + linea("[2,00 X $ 850,00]") + linea("Ñoquis de papa con salsa$ 1700,00")},
        {"cantidad cero en ticket completo", "Pan", "0", "100", false, linea("[0,00 X $ 100,00] Pan   $    0,00")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Comandera r;
        // With these flags off, the heading shrinks to the date and the table, so the item line
        // comes right after antes.
        r.encabezado1Si = r.encabezado2Si = r.comprobanteSi = r.nombreSi = r.pieSi = "N";
        r.dosLineas = c.dosLineas ? "s" : "N";
        escribeComanderas({r});
        // The rows of the previous case go first, so each ticket holds a single item. No article
        // is added: the full ticket prints rows whose article does not exist.
        ejecuta({"DELETE FROM V_MV_CPTEINSUMOS", item(c.descripcion, c.cantidad, c.importe)});
        // The destination is recognised in lower case and with the blank on the other side of the
        // colon.
        EXPECT_TRUE(imprime("PE", kPedido, "comandera :cocina"));
        const QByteArray antes = modo(0, 2) + "\n" + linea("07/05/24 21:05") + linea("MESA:12  Mozo:Juan Carlos Pér");
        EXPECT_EQ(puerto_.bytes().left(antes.size() + c.esperado.size()), antes + c.esperado);
        // Two line feeds and the 7 bytes of the next mode sequence must follow at once, which
        // shows that the item took no further line.
        EXPECT_EQ(puerto_.bytes().mid(antes.size() + c.esperado.size(), 2 + 7), QByteArray("\n\n") + modo(32, 2));
    }
    // The last argument is the width of the whole line: 20 less the 9 of "$    5,00" leaves 11 for
    // the text.
    EXPECT_EQ(LineaImporteComandera("Texto", vb::Currency(5), 20), "Texto      $    5,00");
}

TEST_F(ComanderaTest, SectionTicketsPrintWhatIsPendingInTheirSection)
{
    Comandera r;
    r.pie = "No sale en las secciones";
    escribeComanderas({r});
    const QString largo = QStringLiteral("Pizza grande de muzzarella con jamón, morrones, aceitunas verdes y negras, "
                                         "huevo duro y orégano fres");   // 100 characters
    ASSERT_EQ(largo.size(), 100);
    // What is pending is CANTIDAD less CANTIDADPREPARADA less CANTIDADAFACTURAR: 2 - 0.5 - 0 =
    // 1,50 for the first row and 3 - 0 - 1 = 2,00 for the second. A zero is left out, while a
    // negative result prints with its sign. Article 99 has no row in V_MA_ARTICULOS, hence no
    // section, and appears on neither section ticket.
    ejecuta({articulo("1", "c"), articulo("2", "B"), articulo("3", "CB"),
             item("Bife de chorizo", "2", "1000", "1", "0.5", "0"),          // kitchen: 1,50 pending
             item("Cerveza tirada", "3", "500", "2", "0", "1"),              // bar: 2,00 pending
             item(largo, "1", "100", "3", "0", "0"),                          // both sections
             item("Flan casero con dulce de lec", "1", "100", "1", "2", "0"),   // 28 characters, -1 pending
             item("Ensalada", "1", "100", "1", "1", "0"),                     // nothing pending
             item("Sin articulo", "1", "100", "99", "0", "0")});

    EXPECT_TRUE(imprime("PE", kPedido, "Comandera : COCINA", true, false));
    // Descriptions are split every 27 characters, wherever that falls in a word, with later lines
    // indented by 6. Three lines is the most: of the 100 characters 81 go out and "duro y orégano
    // fres" is dropped. The 28 characters of the flan leave a single "c" for its second line. A
    // section ticket carries the section's name in place of the total, and no foot text.
    const QByteArray cocina = cabecera() + linea("1,50  Bife de chorizo")
                              + linea("1,00  Pizza grande de muzzarella ") + linea("      con jamón, morrones, aceitu")
                              + linea("      nas verdes y negras, huevo ") + linea("-1,00  Flan casero con dulce de le")
                              + linea("      c") + "\n\n" + modo(32, 2) + "\n" + "\n" + linea("** COCINA **") + "\n\n"
                              + "\n\n\n" + QByteArray("\x1D\x56\x00", 3);
    EXPECT_EQ(puerto_.bytes(), cocina);

    EXPECT_TRUE(imprime("PE", kPedido, "Comandera : COCINA", false, true));
    // The two rows must be adjacent, in the order they were inserted, with nothing from the
    // kitchen between them.
    EXPECT_TRUE(puerto_.bytes().contains(linea("2,00  Cerveza tirada") + linea("1,00  Pizza grande de muzzarella ")));
    EXPECT_TRUE(puerto_.bytes().contains(linea("** BARRA **")));
    EXPECT_FALSE(puerto_.bytes().contains("Bife"));

    // A weighed article prints the quantity of its row.
    ejecuta({"DELETE FROM V_MV_CPTEINSUMOS", articulo("4", "C", true), item("Queso por kilo", "0.35", "8000", "4", "0", "0")});
    EXPECT_TRUE(imprime("PE", kPedido, "Comandera : COCINA", true, false));
    EXPECT_TRUE(puerto_.bytes().contains(linea("0,35  Queso por kilo")));
    EXPECT_TRUE(imprime("PE", kPedido, "Comandera : COCINA"));
    EXPECT_TRUE(puerto_.bytes().contains(linea("[0,35 X $ 8000,00] Queso$ 2800,00")));
}

TEST_F(ComanderaTest, TheWorkstationsRecordIsFoundWhateverItsCase)
{
    // Four records that differ in one respect each: another workstation's key, this one's key with
    // no printer name, this one's key in upper case, and a second printer for this workstation.
    // The 180 bytes after them are less than the 910 of a record.
    Comandera otra;
    otra.clave = "OTRA-PC|pedro";
    otra.impresora = "BARRA";
    otra.puerto = "COM7";
    Comandera sinNombre;
    sinNombre.clave = estaEstacion().toLower();
    sinNombre.impresora = "";
    Comandera cocina;
    cocina.clave = estaEstacion().toUpper();
    cocina.puerto = "COM3 ";
    Comandera barra;
    barra.impresora = "Barra";
    barra.puerto = "com10";
    // Four records and a trailing piece that is not one.
    escribeComanderas({otra, sinNombre, cocina, barra}, QByteArray(180, 'x'));

    // An empty name takes the first usable record of this workstation: otra is passed over for its
    // key and sinNombre for its blank printer name, although its key matches.
    EXPECT_TRUE(ComanderaConfigurada(""));
    EXPECT_EQ(gComandera().Impresora.trimmed(), "COCINA");
    EXPECT_EQ(gComandera().Dato14.trimmed(), "dato14");
    EXPECT_TRUE(ComanderaConfigurada("barra"));
    // "com10" fills the five bytes of the field, so there is no padding to trim.
    EXPECT_EQ(gComandera().Puerto, "com10");
    // A name that is not found fails; it does not fall back to another printer of the workstation.
    EXPECT_FALSE(ComanderaConfigurada("Terraza"));

    EXPECT_TRUE(imprime("PE", kPedido, "COMANDERA :barra"));
    // Both digits count and the prefix may be in lower case.
    EXPECT_EQ(puerto_.numero, 10);
}

// Only a regular file of a printer configuration's size is read: a FIFO at
// that name is refused at once (never waited on until a writer comes), a
// folder too, and a file of 200 MB is not scanned.
TEST_F(ComanderaTest, OnlyARegularFileOfBoundedSizeIsRead)
{
    const QString ruta = app_.file(QStringLiteral("Comanderas.cfg"));
    ASSERT_TRUE(testsupport::creaFifo(ruta));
    EXPECT_FALSE(testsupport::sinEsperarA(ruta, [] { return ComanderaConfigurada(QString()); }));
    QFile::remove(ruta);

    ASSERT_TRUE(QDir().mkdir(ruta));
    EXPECT_FALSE(ComanderaConfigurada(QString()));
    // The folder must go, or the file written next could not take its name.
    QDir().rmdir(ruta);

    // This workstation's record first, then 200 MB (a sparse file: nothing is written).
    escribeComanderas({Comandera()});
    // The same record is found while the file is small, so the refusal after the resize can only
    // come from the size.
    EXPECT_TRUE(ComanderaConfigurada(QString()));
    QFile grande(ruta);
    ASSERT_TRUE(grande.open(QIODevice::ReadWrite));
    ASSERT_TRUE(grande.resize(200LL * 1024 * 1024));
    grande.close();
    EXPECT_FALSE(ComanderaConfigurada(QString()));
    // The largest file still read.
    ASSERT_TRUE(grande.resize(qint64(RegistroComandera::kMaximoRegistros) * RegistroComandera::kLargo));
    // The limit itself is accepted. Both resizes change only the end of the file, so the record at
    // its start is still there to be found.
    EXPECT_TRUE(ComanderaConfigurada(QString()));
}

TEST_F(ComanderaTest, NoPrinterConfiguredShowsTheMessageAndSendsNothing)
{
    struct Caso {
        const char* nombre;
        // QByteArray("") is empty but not null, so that case does write a file, of zero bytes.
        QByteArray archivo;   // null: no file
    } casos[] = {
        {"sin archivo", QByteArray()},
        {"archivo vacio", QByteArray("")},
        {"archivo corto", Comandera().bytes().left(909)},
        {"archivo dañado", QByteArray(1820, '\0')},
        {"otro nombre", Comandera().bytes()},
    };
    // 909 bytes is one short of a record, and 1820 NUL bytes are two whole records with no key.
    // The last case is a good record, but for COCINA while the ticket asks for PARRILLA.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(app_.file("Comanderas.cfg"));
        if (!c.archivo.isNull())
            testsupport::writeFile(app_.file("Comanderas.cfg"), c.archivo);
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("No se ha configurado una comandera en este equipo, verifiquelo y vuelva a intentarlo!!!",
                        prompt::vbOK, prompt::vbCritical, QStringLiteral("Aviso al operador!!! - 7"));
        EXPECT_FALSE(imprime("PE", kPedido, "Comandera : PARRILLA"));
        EXPECT_TRUE(sp.verify());
        // imprime() keeps this count from one print to the next, so zero covers the earlier cases
        // as well.
        EXPECT_EQ(puerto_.creados, 0);
        // The lookup never creates the file.
        EXPECT_EQ(QFile::exists(app_.file("Comanderas.cfg")), !c.archivo.isNull());
    }
}

TEST_F(ComanderaTest, AFailingPortIsReportedAndTheVoucherIsNotPrinted)
{
    Comandera r;
    r.puerto = "COM3";
    escribeComanderas({r});
    // The port's reason under the box's own words, and in the error log.
    {
        // Stays set through imprime(), which does not clear the simulated failures.
        puerto_.fallaAlAbrir = true;
        prompt::ScriptedPrompt sp;
        EsperaCajaDePuertoCerrado(sp, QStringLiteral("El dispositivo no responde"));
        EXPECT_FALSE(imprime("PE", kPedido, "Comandera : COCINA"));
        EXPECT_TRUE(sp.verify());
        EXPECT_TRUE(puerto_.bytes().isEmpty());
        // Compared as a whole list, so the box must leave exactly one line; this comes before the
        // later boxes of the test.
        EXPECT_EQ(zkerr(), QStringList{LineaDePuertoCerrado(QStringLiteral("El dispositivo no responde"))});
    }
    // A write that fails mid-ticket: the error report, Abort closes the port.
    puerto_.fallaAlAbrir = false;
    puerto_.fallaEscritura = 3;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Ha ocurrido el Siguiente Error (57) El dispositivo no responde", prompt::vbAbort,
                        prompt::vbAbortRetryIgnore + prompt::vbCritical,
                        QStringLiteral(" - ImprimeEnComandera Aviso al operador!!! - 2 "));
        EXPECT_FALSE(imprime("PE", kPedido, "Comandera : COCINA"));
        EXPECT_TRUE(sp.verify());
        // Writes one and two were recorded; the third failed and nothing was sent after Abort.
        EXPECT_EQ(puerto_.escrituras.size(), 2);
        // cierra() copies abierto into cerrado, so true means that the port was open when it was
        // closed.
        EXPECT_TRUE(puerto_.cerrado);
    }
    // Answered Retry, the ticket goes out whole.
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Ha ocurrido el Siguiente Error (57) El dispositivo no responde", prompt::vbRetry);
        // The failure hits only the third write of a port. The retry is the fourth on the same
        // port and goes through, so one expected box is enough.
        EXPECT_TRUE(imprime("PE", kPedido, "Comandera : COCINA"));
        EXPECT_TRUE(sp.verify());
        EXPECT_TRUE(puerto_.bytes().endsWith(QByteArray("\x1D\x56\x00", 3)));
    }
    // Answered Ignore, the ticket lacks a line: not printed.
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Ha ocurrido el Siguiente Error (57) El dispositivo no responde", prompt::vbIgnore);
        EXPECT_FALSE(imprime("PE", kPedido, "Comandera : COCINA"));
        EXPECT_TRUE(sp.verify());
    }
}

// Amounts and numbers in words, fixed-width numbers, the authority's codes,
// lot lists, escapes and file loading: tables of cases.
#include <gtest/gtest.h>

#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/Currency.h"
#include "platform/vb/VbError.h"
#include "printing/vouchers/FmtNroAS400.h"
#include "printing/vouchers/LetrasImporte.h"
#include "printing/vouchers/SeriesLotes.h"
#include "printing/vouchers/TextosImpresion.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

namespace {

// One row of a plain input and output table. The fields are C strings so the tables can stay
// literals; the tests turn them into QString with fromUtf8, so any byte above 0x7F in a row has to
// be valid UTF-8.
struct Caso {
    const char* entrada;
    const char* esperado;
};

TEST(ImporteEnLetras, WordsCurrencyAndCents)
{
    struct C {
        const char* importe;
        const char* moneda;   // nullptr: none
        const char* esperado;
    };
    // The cents are cut, not rounded: "10,999" gives 99 and "1234,567" gives 56, while a single
    // digit counts as tenths, so "21,5" gives 50. Zero cents depend on how the amount is written:
    // "100,00" has no tail, but "100", without a separator, ends in "con 00/100". Blanks around
    // the currency and inside the figure are dropped.
    const C casos[] = {
        {"1", "Pesos", "un Pesos con 00/100"},
        {"21,50", "Pesos", "veintiun Pesos con 50/100"},
        {"21,5", " Pesos ", "veintiun Pesos con 50/100"},
        {"100,00", "Pesos", "cien Pesos"},
        {"100", "Pesos", "cien Pesos con 00/100"},
        {"1234,567", nullptr, "un mil doscientos treinta y cuatro con 56/100"},
        {"1001000,01", "Pesos", "un millon un mil Pesos con 01/100"},
        {"10,999", "Pesos", "diez Pesos con 99/100"},
        {"0,50", "Pesos", "cero Pesos con 50/100"},
        {",5", "Pesos", "cero Pesos con 50/100"},
        {"-1234,50", "Pesos", "menos un mil doscientos treinta y cuatro Pesos con 50/100"},
        {"10,50", nullptr, "diez con 50/100"},
        {"1 234,50", "Dolares", "un mil doscientos treinta y cuatro Dolares con 50/100"},
    };
    for (const C& c : casos) {
        SCOPED_TRACE(c.importe);
        // Width 0 leaves the words at their full length. The name of the cents is passed too, yet
        // it appears in none of the expected texts, which give the cents as a fraction over 100.
        EXPECT_EQ(ImporteEnLetras(QString::fromUtf8(c.importe), 0, c.moneda ? QString::fromUtf8(c.moneda) : QString(),
                                  QStringLiteral("Centavos")),
                  QString::fromUtf8(c.esperado));
    }
    // A width fits the words; the tail of an amount without separator follows the field.
    EXPECT_EQ(ImporteEnLetras(QStringLiteral("21,50"), 12, QStringLiteral("Pesos")), QStringLiteral("veintiun Pes"));
    // The width cuts "cinco Pesos" to the 8 characters "cinco Pe", and " con 00/100" is added
    // after them, so the result is longer than the width. In the case above, the amount has a
    // separator, so its cents belong to the text being cut and fall outside the 12 characters.
    EXPECT_EQ(ImporteEnLetras(QStringLiteral("5"), 8, QStringLiteral("Pesos")), QStringLiteral("cinco Pe con 00/100"));
}

TEST(NumeroEnLetras, WorkedResults)
{
    // One is "un", also before "mil" and "millon". Exactly 100 is "cien", but 101 starts with
    // "ciento". Above a million the millions are counted as a number of their own: 2500000000 is
    // 2500 millions, hence "dos mil quinientos millones". The fraction is ignored, and "-0,5"
    // gives "cero" without "menos" because no whole part is left to carry the sign.
    const Caso casos[] = {
        {"0", "cero"}, {"1", "un"}, {"15", "quince"}, {"16", "dieciseis"}, {"21", "veintiun"}, {"30", "treinta"},
        {"31", "treinta y un"}, {"100", "cien"}, {"101", "ciento un"}, {"110", "ciento diez"}, {"1000", "un mil"},
        {"1500", "un mil quinientos"}, {"21000", "veintiun mil"}, {"100000", "cien mil"}, {"1000000", "un millon"},
        {"1001000", "un millon un mil"}, {"2000000", "dos millones"}, {"2500000000", "dos mil quinientos millones"},
        {"-5", "menos cinco"}, {"-0,5", "cero"}, {"abc", "cero"}, {"", "cero"}, {"10", "diez"}, {"20", "veinte"},
        {"19", "diecinueve"}, {"29", "veintinueve"},
        {"999999999999", "novecientos noventa y nueve mil novecientos noventa y nueve millones novecientos noventa y "
                         "nueve mil novecientos noventa y nueve"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(NumeroEnLetras(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.esperado));
    }
}

// From one billon (a million millions) up, the words name every digit of the
// figure, in the routine's own spelling ("un", "veintitres", no accents), up
// to the largest amount a Currency holds.
TEST(NumeroEnLetras, BillonesAgreeWithTheFigure)
{
    // The words for 922337203685477, the whole part of the largest Currency. They read in groups
    // of six digits: 922 billones, 337203 millones, 685477.
    const QString grande = QStringLiteral("novecientos veintidos billones trescientos treinta y siete mil doscientos tres "
                                          "millones seiscientos ochenta y cinco mil cuatrocientos setenta y siete");
    // The words for 999999, a full group of six digits. Rows such as 1999999999999, which splits
    // into 1, 999999 and 999999, are built from it.
    const QString nueves = QStringLiteral("novecientos noventa y nueve mil novecientos noventa y nueve");
    // The expected words are a QString here, not a C string as in Caso, because several rows are
    // joined from the two texts above. The rows with empty groups matter most: 1000000000001 must
    // skip the millions altogether and give "un billon un". Points that group thousands and an
    // exponent are accepted as well.
    const struct {
        const char* numero;
        QString palabras;
    } casos[] = {
        {"1000000000000", "un billon"},
        {"1000000000001", "un billon un"},
        {"1000000001000", "un billon un mil"},
        {"1000001000000", "un billon un millon"},
        {"1000002000000", "un billon dos millones"},
        {"1001000000000", "un billon un mil millones"},
        {"1999999999999", "un billon " + nueves + " millones " + nueves},
        {"2000000000000", "dos billones"},
        {"2000001000000", "dos billones un millon"},
        {"21000000000000", "veintiun billones"},
        {"100000000000000", "cien billones"},
        {"1000000000000000", "un mil billones"},
        {"1.000.000.000.000", "un billon"},
        {"1E+15", "un mil billones"},
        {"1234567890123", "un billon doscientos treinta y cuatro mil quinientos sesenta y siete millones ochocientos "
                          "noventa mil ciento veintitres"},
        {"922337203685477", grande},
        {"-922337203685477", "menos " + grande},
        {"999999999999999999", nueves + " billones " + nueves + " millones " + nueves},
        // Below a billon, as always.
        {"999999999999", nueves + " millones " + nueves},
        {"1000000", "un millon"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(NumeroEnLetras(QString::fromLatin1(c.numero)), c.palabras);
    }
    EXPECT_EQ(ImporteEnLetras(QStringLiteral("1234567890123,45"), 0, QStringLiteral("Pesos")),
              QStringLiteral("un billon doscientos treinta y cuatro mil quinientos sesenta y siete millones ochocientos "
                             "noventa mil ciento veintitres Pesos con 45/100"));
    // The largest and the smallest Currency, as the receipts write their totals.
    EXPECT_EQ(ImporteEnLetras(vb::Currency::fromRaw(INT64_MAX).toString(), 0, QStringLiteral(" Pesos ")),
              grande + " Pesos con 58/100");
    // A Currency counts ten-thousandths, so the extremes are 922337203685477.5807 and
    // -922337203685477.5808. Their cents are written as 58, and the smallest value must not
    // overflow when its sign is taken off.
    EXPECT_EQ(ImporteEnLetras(vb::Currency::fromRaw(INT64_MIN).toString(), 0, QStringLiteral(" Pesos ")),
              "menos " + grande + " Pesos con 58/100");
}

// What has no words is the overflow, never "cero": a float that holds no
// number, written as its text, and a figure past any Currency.
TEST(NumeroEnLetras, NoNumberAndBeyondAreAnOverflow)
{
    // The spellings vary in case, sign, surrounding blanks and decimal mark, so the check cannot
    // rest on one exact text. The last figures mark the upper limit: 999999999999999999, eighteen
    // digits, still has words in the test above, and one more, 1000000000000000000 or 1E+18,
    // overflows.
    for (const char* t : {"NaN", "-nan", " inf ", "Infinity", "1,#INF", "-1.#IND", "1E+400", "1000000000000000000",
                          "1E+18"}) {
        SCOPED_TRACE(t);
        // The exception is caught by hand because EXPECT_THROW would check its type but not its
        // number and text. If the call returns, ADD_FAILURE marks the row and the loop goes on
        // with the next one.
        try {
            NumeroEnLetras(QString::fromLatin1(t));
            ADD_FAILURE() << "no overflow";
        } catch (const vb::VbError& e) {
            // Error 6 is the overflow of Visual Basic, here with its Spanish description.
            EXPECT_EQ(e.number(), 6);
            EXPECT_EQ(e.description(), QStringLiteral("Desbordamiento"));
        }
    }
    EXPECT_THROW(ImporteEnLetras(QStringLiteral("NaN"), 0, QStringLiteral("Pesos")), vb::VbError);
    // A text that is simply no number still reads as zero.
    EXPECT_EQ(NumeroEnLetras(QStringLiteral("nano")), QStringLiteral("cero"));
    // With no digits the amount is zero, and with no separator it takes the "con 00/100" tail,
    // just as "100" does.
    EXPECT_EQ(ImporteEnLetras(QStringLiteral("abc"), 0, QStringLiteral("Pesos")), QStringLiteral("cero Pesos con 00/100"));
}

// The result holds enteros + decimales digits with no separator, filled with zeros on the left.
TEST(FmtNroFijo, ImpliedDecimalsCutNotRounded)
{
    struct C {
        const char* valor;
        int enteros, decimales;
        const char* esperado;
    };
    // "1234,5678" with 13 and 2 keeps 56, and "350,5" with 6 decimals is filled up to 500000. A
    // minus sign goes before the 15 digits and makes the text one character longer. A whole part
    // wider than its field is kept entire: the 14 digits of 12345678901234 give 16 characters
    // instead of 15. Text that is no number gives zeros.
    const C casos[] = {
        {"1234,56", 13, 2, "000000000123456"},    {"1234,5678", 13, 2, "000000000123456"},
        {"350,5", 13, 6, "0000000000350500000"},  {"1234", 13, 2, "000000000123400"},
        {"-12,3", 13, 2, "-000000000001230"},     {"", 13, 2, "000000000000000"},
        {"12345678901234,5", 13, 2, "1234567890123450"}, {"0,999", 13, 2, "000000000000099"},
        {"1234,56", 13, 0, "0000000001234"},      {"abc", 4, 2, "000000"},
        {"1210,5", 13, 2, "000000000121050"},     {"77", 0, 2, "7700"},
    };
    for (const C& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(FmtNroFijo(QString::fromUtf8(c.valor), c.enteros, c.decimales), QString::fromUtf8(c.esperado));
    }
}

// The code depends on the voucher type and the letter together. The last argument moves a voucher
// to the 200 series: "NC" with "B" is 8 without it and 208 with it. The type "FCE" reaches that
// series with the argument false.
TEST(CodigosAfip, VoucherAndDocumentTypes)
{
    EXPECT_EQ(CodigoCpteAfip(QStringLiteral("FC"), QStringLiteral("A"), false), 1);
    EXPECT_EQ(CodigoCpteAfip(QStringLiteral("ND"), QStringLiteral("A"), false), 2);
    EXPECT_EQ(CodigoCpteAfip(QStringLiteral("NC"), QStringLiteral("B"), false), 8);
    EXPECT_EQ(CodigoCpteAfip(QStringLiteral("FC"), QStringLiteral("C"), false), 11);
    EXPECT_EQ(CodigoCpteAfip(QStringLiteral("FC"), QStringLiteral("M"), false), 51);
    EXPECT_EQ(CodigoCpteAfip(QStringLiteral("FCE"), QStringLiteral("A"), false), 201);
    EXPECT_EQ(CodigoCpteAfip(QStringLiteral("NC"), QStringLiteral("B"), true), 208);
    // An unknown type or an unknown letter gives 0 rather than an exception, so a caller has to
    // treat 0 as no code.
    EXPECT_EQ(CodigoCpteAfip(QStringLiteral("RM"), QStringLiteral("X"), false), 0);
    EXPECT_EQ(CodigoCpteAfip(QStringLiteral("FC"), QStringLiteral("X"), false), 0);
    EXPECT_EQ(CodigoDocAfip(QStringLiteral("80")), 80);
    // Names are matched without regard to case, and a code given as a number comes back as that
    // number. Empty text gives 99, which keeps it apart from an unknown name, which gives 0.
    EXPECT_EQ(CodigoDocAfip(QStringLiteral("dni")), 96);
    EXPECT_EQ(CodigoDocAfip(QStringLiteral("CUIT")), 80);
    EXPECT_EQ(CodigoDocAfip(QString()), 99);
    EXPECT_EQ(CodigoDocAfip(QStringLiteral("XYZ")), 0);
}

TEST(SeriesLotes, ShownIdentifiersAndSplitter)
{
    struct C {
        const char* lotes;
        const char* cantidades;
        const char* esperado;
    };
    // A lot is shown, followed by a blank, when the quantity at the same position is above zero.
    // In "5|0|2" the second is zero, so L2 is left out; a quantity that is missing or not a number
    // leaves its lot out too. Separators at the ends do not shift the pairing. The literal with
    // \xbf is split in two because the digit 1 would otherwise be read as part of the hex escape.
    const C casos[] = {
        {"L1|L2|L3", "5|0|2", "L1 L3 "}, {"L1|L2", "3", "L1 "},       {"L1", "", ""},
        {"", "4", " "},                  {"|L1|L2|", "1|1", "L1 L2 "}, {"L1|L2", "-1|abc", ""},
        {"L\xc3\xbf" "1|L2", "1|1", "L1 L2 "},
    };
    for (const C& c : casos) {
        SCOPED_TRACE(c.lotes);
        // A named variable, because the function changes the text it is given: the character 0xFF
        // must be gone from the caller's own string as well as from the result.
        QString lotes = QString::fromUtf8(c.lotes);
        EXPECT_EQ(Cuenta_Series_Lotes(lotes, QString::fromUtf8(c.cantidades)), QString::fromUtf8(c.esperado));
        EXPECT_FALSE(lotes.contains(QChar(0xFF)));
    }
    QStringList partes;
    // The list ends with one empty element after the last part, and empty parts in the middle are
    // kept. The same list serves all three calls, so each call must replace what the one before
    // left there.
    Cuenta_Series_Y_Lotes(QStringLiteral("A|B"), partes);
    EXPECT_EQ(partes, (QStringList{"A", "B", ""}));
    Cuenta_Series_Y_Lotes(QStringLiteral("A||B"), partes);
    EXPECT_EQ(partes, (QStringList{"A", "", "B", ""}));
    Cuenta_Series_Y_Lotes(QString(), partes);
    EXPECT_EQ(partes, (QStringList{""}));
}

TEST(TextosImpresion, EscapesAndApostrophes)
{
    // The hex digits may be in either case, but just the codes of the accented small vowels are
    // replaced. The escapes \f1 and \c1 stay as they are.
    const Caso casos[] = {
        {"Caf\\e9 con le\\f1a", "Cafe con le\\f1a"},
        {"\\E9", "e"},
        {"m\\e1s \\ed \\f3 \\fa", "mas i o u"},
        {"", ""},
        {"\\c1rbol", "\\c1rbol"},
    };
    for (const Caso& c : casos) {
        // The text is changed in place and also returned, so both are compared.
        QString t = QString::fromUtf8(c.entrada);
        EXPECT_EQ(QuitaEscapesAcentos(t), QString::fromUtf8(c.esperado));
        EXPECT_EQ(t, QString::fromUtf8(c.esperado));
    }
    EXPECT_TRUE(ContieneComilla(QStringLiteral("d'Agostino")));
    EXPECT_FALSE(ContieneComilla(QString()));
}

TEST(TextosImpresion, VoucherNumberAsTheReaderSeesIt)
{
    // A key has 13 characters: 4 digits, 8 digits and a letter. The rows with 10 and 14 characters
    // show that other lengths are not split.
    const Caso casos[] = {
        {"000100001737X", "0001-00001737 X"},
        {" 000200000631A  ", "0002-00000631 A"},
        // Not a voucher key: as it is, trimmed.
        {"0001000017", "0001000017"},
        {"0001000017371X", "0001000017371X"},
        {"", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(NumeroComprobante(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.esperado)) << c.entrada;
}

TEST(TextosImpresion, FilesLoadWholeAndInChunks)
{
    testsupport::ScratchDir dir;
    // An empty file, a single byte, and sizes on and just past 1024, where a loop that reads in
    // blocks could lose or repeat bytes.
    for (int n : {0, 1, 1024, 1025, 3000}) {
        SCOPED_TRACE(n);
        QByteArray bytes(n, '\0');
        // The pattern runs through all 256 byte values, zero included, so a load that stopped at a
        // zero byte would come out short.
        for (int i = 0; i < n; ++i)
            bytes[i] = char(i * 7 + 3);
        const QString ruta = dir.write(QStringLiteral("f%1.bin").arg(n), bytes);
        // The array that starts with "previo" shows that loading in parts appends to what the
        // field already holds.
        QByteArray entero, partes("previo");
        CargaArchivoEnCampo(entero, ruta);
        CargaArchivoEnCampoPorPartes(partes, ruta);
        EXPECT_EQ(entero, bytes);
        EXPECT_EQ(partes, QByteArray("previo") + bytes);
    }
    // A missing file leaves the field empty, and an exception from either call would fail the
    // test.
    QByteArray nada;
    CargaArchivoEnCampo(nada, dir.file(QStringLiteral("no-existe.png")));
    CargaArchivoEnCampoPorPartes(nada, dir.file(QStringLiteral("no-existe.png")));
    EXPECT_TRUE(nada.isEmpty());
}

// The company logo's name comes from the settings: what sits there may be a
// FIFO (whose open would wait for a writer) or a file too large for any
// picture; both give no bytes, at once.
TEST(TextosImpresion, OnlyAPlainPictureFileIsLoaded)
{
    testsupport::ScratchDir dir;
    const QString grande = dir.write(QStringLiteral("logo.jpg"), "\xff\xd8\xff");
    {
        // ReadWrite keeps the three bytes already written. The block closes the file before it is
        // loaded.
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // One byte over the limit is the smallest size that must be refused.
        ASSERT_TRUE(f.resize(vb::kTopeImagen + 1));
    }
    QByteArray entero, partes;
    CargaArchivoEnCampo(entero, grande);
    CargaArchivoEnCampoPorPartes(partes, grande);
    EXPECT_TRUE(entero.isEmpty());
    EXPECT_TRUE(partes.isEmpty());
#ifdef Q_OS_UNIX
    const QString tubo = dir.file(QStringLiteral("tubo.jpg"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    // Nobody writes to this FIFO, so both loaders have to turn it down by its kind, before an open
    // that blocks.
    testsupport::sinEsperarA(tubo, [&] {
        CargaArchivoEnCampo(entero, tubo);
        CargaArchivoEnCampoPorPartes(partes, tubo);
        return 0;
    });
    EXPECT_TRUE(entero.isEmpty());
    EXPECT_TRUE(partes.isEmpty());
#endif
}

} // namespace

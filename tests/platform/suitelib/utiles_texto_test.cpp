/*
 * Checks the text, path, null and list helpers of ClsUtiles by comparing their results with
 * literal expected values. Each test builds its own const ClsUtiles, so no state passes from one
 * test to another and they can run in any order. Where a helper has many edge cases, a local
 * struct holds one input row with its expected result and a loop runs the rows. The last test
 * creates Qt widgets, which need a running QApplication.
 */
#include "SuitelibFixture.h"

#include "platform/vb/Currency.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Spells expected padding as a count, so the arithmetic stays visible: blancos(24) plus "7" is a
// field of 25.
QString blancos(int n) { return QString(n, QLatin1Char(' ')); }

} // namespace

// FormatoCodigo trims first and then looks at what is left. Digits only are right-aligned with
// blanks to the width, so "  12 " at 4 becomes "12" and then "  12"; text with any other character
// comes back trimmed but unpadded. Empty or blank input gives a field full of blanks.
TEST(Utiles, FormatoCodigoDejaLosCodigosEnSuFormaGuardada)
{
    const ClsUtiles u;
    struct Caso {
        QString codigo;
        int ancho;
        QString esperado;
    };
    const Caso casos[] = {
        {QStringLiteral("7"), 25, blancos(24) + QStringLiteral("7")},
        {QStringLiteral("1"), 4, QStringLiteral("   1")},                        // currency 1
        {QStringLiteral("  12 "), 4, QStringLiteral("  12")},                    // typed untrimmed
        {QStringLiteral("1234"), 4, QStringLiteral("1234")},
        {QStringLiteral("123456"), 4, QStringLiteral("123456")},                 // never cut
        {QStringLiteral("FC"), 4, QStringLiteral("FC")},                         // voucher type: no blanks
        {QStringLiteral(" NC  "), 4, QStringLiteral("NC")},
        {QStringLiteral("AB12"), 25, QStringLiteral("AB12")},
        {QStringLiteral("12-3"), 25, QStringLiteral("12-3")},                    // not digits only
        {QStringLiteral("-5"), 4, QStringLiteral("-5")},
        {QStringLiteral("1 2"), 4, QStringLiteral("1 2")},
        {QString(), 4, blancos(4)},
        {QStringLiteral("   "), 25, blancos(25)},
        {QStringLiteral("007"), 4, QStringLiteral(" 007")},                      // zeros kept
    };
    // The rows share one assertion line, so the code and width are printed to tell which row
    // failed.
    for (const Caso& c : casos)
        EXPECT_EQ(u.FormatoCodigo(c.codigo, c.ancho), c.esperado) << c.codigo.toStdString() << " / " << c.ancho;
    EXPECT_EQ(u.FormatoCodigo(QStringLiteral("7")), blancos(24) + QStringLiteral("7"));   // default width 25
    // Equal-width numeric forms sort as numbers.
    EXPECT_LT(u.FormatoCodigo(QStringLiteral("9"), 25), u.FormatoCodigo(QStringLiteral("10"), 25));
}

// AjustaAncho fills on the right and AlineaDerecha on the left, but both cut overlong text the
// same way, keeping its start: "abcdef" at 4 is "abcd" in both. A zero or negative width gives
// empty text.
TEST(Utiles, AnchosFijosRellenanYCortan)
{
    const ClsUtiles u;
    struct Caso {
        QString texto;
        int ancho;
        QString ajusta, alinea;
    };
    // Width counts characters, not encoded bytes: "ñá" at 3 gets one blank, though it takes four
    // bytes in UTF-8.
    const Caso casos[] = {
        {QStringLiteral("abc"), 5, QStringLiteral("abc  "), QStringLiteral("  abc")},
        {QStringLiteral("abcdef"), 4, QStringLiteral("abcd"), QStringLiteral("abcd")},
        {QStringLiteral("abcd"), 4, QStringLiteral("abcd"), QStringLiteral("abcd")},
        {QString(), 3, blancos(3), blancos(3)},
        {QStringLiteral("ñá"), 3, QStringLiteral("ñá "), QStringLiteral(" ñá")},
        {QStringLiteral("x"), 0, QString(), QString()},
        {QStringLiteral("x"), -2, QString(), QString()},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(u.AjustaAncho(c.texto, c.ancho), c.ajusta) << c.texto.toStdString() << " / " << c.ancho;
        EXPECT_EQ(u.AlineaDerecha(c.texto, c.ancho), c.alinea) << c.texto.toStdString() << " / " << c.ancho;
    }
    EXPECT_EQ(u.AjustaAncho(QStringLiteral("FORMULARIO"), 100).size(), 100);
    // The amount has 8 characters, so 15 - 8 = 7 blanks go before it.
    EXPECT_EQ(u.AlineaDerecha(QStringLiteral("1.234,50"), 15), blancos(7) + QStringLiteral("1.234,50"));
}

TEST(Utiles, EdicionesDeTexto)
{
    const ClsUtiles u;
    // QuitaCaracteres: one to three characters, every occurrence.
    EXPECT_EQ(u.QuitaCaracteres(QStringLiteral("a|b|c"), QStringLiteral("|")), QStringLiteral("abc"));
    // Each further argument is one more text to remove: without commas "1,2'3," is "12'3", and
    // without the apostrophe "123".
    EXPECT_EQ(u.QuitaCaracteres(QStringLiteral("1,2'3,"), QStringLiteral(","), QStringLiteral("'")), QStringLiteral("123"));
    // A QString holding QChar(0) has length one and is not empty, so it must be searched for like
    // any other character, neither ending the text nor counting as an empty search.
    EXPECT_EQ(u.QuitaCaracteres(QStringLiteral("x") + QChar(0) + QStringLiteral("y") + QChar(255), QString(QChar(0)),
                                QString(QChar(255))),
              QStringLiteral("xy"));
    EXPECT_EQ(u.QuitaCaracteres(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
    EXPECT_EQ(u.QuitaCaracteres(QStringLiteral("aAa"), QStringLiteral("a")), QStringLiteral("A"));

    // Reemplaza respects case; ReemplazaCadena ignores it; an empty search changes nothing.
    EXPECT_EQ(u.Reemplaza(QStringLiteral("a|b|c"), QStringLiteral("|"), QStringLiteral(",")), QStringLiteral("a,b,c"));
    EXPECT_EQ(u.Reemplaza(QStringLiteral("12,5"), QStringLiteral(","), QStringLiteral(".")), QStringLiteral("12.5"));
    EXPECT_EQ(u.Reemplaza(QStringLiteral("Abc abc"), QStringLiteral("abc"), QStringLiteral("x")), QStringLiteral("Abc x"));
    EXPECT_EQ(u.Reemplaza(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    // Only the search ignores case; the replacement goes in exactly as given, which is why the
    // result mixes lower and upper case.
    EXPECT_EQ(u.ReemplazaCadena(QStringLiteral("select * from v_ma_articulos"), QStringLiteral("V_MA_ARTICULOS"),
                                QStringLiteral("VT_MA_ARTICULOS")),
              QStringLiteral("select * from VT_MA_ARTICULOS"));
    // The asterisk is matched as a plain character, not as a pattern.
    EXPECT_EQ(u.ReemplazaCadena(QStringLiteral("a*b*"), QStringLiteral("*"), QStringLiteral("%")), QStringLiteral("a%b%"));
    EXPECT_EQ(u.ReemplazaCadena(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));

    // RecortaFijo drops the filling of a fixed-length field only at the end.
    EXPECT_EQ(u.RecortaFijo(QStringLiteral("  AB   ")), QStringLiteral("  AB"));
    EXPECT_EQ(u.RecortaFijo(QStringLiteral("AB") + QChar(0) + QChar(0)), QStringLiteral("AB"));
    EXPECT_EQ(u.RecortaFijo(blancos(5)), QString());

    // CantidadPalabras counts runs of non-blank characters.
    struct Palabras {
        QString texto;
        int n;
    };
    // Tabs and line breaks separate words just as blanks do, and a run of them adds no empty word:
    // select, top, 1, *, from and x make 6.
    for (const Palabras& p : {Palabras{QString(), 0}, Palabras{QStringLiteral("   "), 0}, Palabras{QStringLiteral("LEN"), 1},
                              Palabras{QStringLiteral("  select  top 1\r\n*\tfrom x "), 6}})
        EXPECT_EQ(u.CantidadPalabras(p.texto), p.n) << p.texto.toStdString();
}

TEST(Utiles, TextosParaImprimir)
{
    const ClsUtiles u;
    // Ready to store and print: no line breaks or apostrophes left, blank means nothing to print.
    EXPECT_EQ(u.TextoParaImpresion(QStringLiteral("L1 /ADUANA 1")), QStringLiteral("L1 /ADUANA 1"));
    // Each break character becomes one blank, so "\r\n" leaves two. Only the end is trimmed;
    // leading blanks survive as indentation.
    EXPECT_EQ(u.TextoParaImpresion(QStringLiteral("O'Higgins\r\n2do piso\t ")), QStringLiteral("O´Higgins  2do piso"));
    EXPECT_EQ(u.TextoParaImpresion(QStringLiteral("  \r\n ")), QString());
    EXPECT_EQ(u.TextoParaImpresion(QStringLiteral("  sangría")), QStringLiteral("  sangría"));
    // Unlike TextoParaImpresion, this one trims both ends and reduces every inner run of blanks
    // and breaks to a single blank.
    EXPECT_EQ(u.AjustaDescripcion(QStringLiteral("  Caja   de\r\n cartón  ")), QStringLiteral("Caja de cartón"));
    EXPECT_EQ(u.AjustaDescripcion(QString()), QString());
}

TEST(Utiles, RutasConSuSeparador)
{
    const ClsUtiles u;
    struct Caso {
        QString ruta, esperado;
    };
    // The separator added is the one the path already uses, and "/" when it has none. An empty
    // path stays empty, since a lone "/" would name the root folder.
    const Caso casos[] = {
        {QStringLiteral("/opt/kelo"), QStringLiteral("/opt/kelo/")},
        {QStringLiteral("/opt/kelo/"), QStringLiteral("/opt/kelo/")},
        {QStringLiteral("C:\\Kelo"), QStringLiteral("C:\\Kelo\\")},
        {QStringLiteral("C:\\Kelo\\"), QStringLiteral("C:\\Kelo\\")},
        {QStringLiteral("C:/x"), QStringLiteral("C:/x/")},
        {QStringLiteral("reportes"), QStringLiteral("reportes/")},
        {QString(), QString()},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(u.AgregaBarra(c.ruta), c.esperado) << c.ruta.toStdString();

    QString carpeta, nombre, extension, archivo;
    // The last dot splits name from extension, so "Art.01.JPG" gives "Art.01" and "JPG". The
    // folder keeps its final separator.
    u.DivideRuta(QStringLiteral("/tmp/fotos/Art.01.JPG"), carpeta, nombre, extension, archivo);
    EXPECT_EQ(carpeta, QStringLiteral("/tmp/fotos/"));
    EXPECT_EQ(nombre, QStringLiteral("Art.01"));
    EXPECT_EQ(extension, QStringLiteral("JPG"));
    EXPECT_EQ(archivo, QStringLiteral("Art.01.JPG"));
    u.DivideRuta(QStringLiteral("C:\\Fotos\\logo.png"), carpeta, nombre, extension, archivo);
    EXPECT_EQ(carpeta, QStringLiteral("C:\\Fotos\\"));
    EXPECT_EQ(extension, QStringLiteral("png"));
    // The same four variables are reused, so this also proves that parts not found are cleared:
    // extension still held "png" from the previous call.
    u.DivideRuta(QStringLiteral("LEEME"), carpeta, nombre, extension, archivo);
    EXPECT_EQ(carpeta, QString());
    EXPECT_EQ(nombre, QStringLiteral("LEEME"));
    EXPECT_EQ(extension, QString());
}

TEST(Utiles, SinNuloDaVacioParaNull)
{
    const ClsUtiles u;
    // An invalid QVariant and typed nulls must behave alike: the result is a valid value that
    // reads as empty text and as 0.
    for (const QVariant& nulo : {QVariant(), QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<double>())}) {
        const QVariant v = u.SinNulo(nulo);
        EXPECT_TRUE(v.isValid());
        EXPECT_EQ(v.toString(), QString());
        EXPECT_EQ(v.toDouble(), 0.0);
        EXPECT_EQ(u.SinNuloTexto(nulo), QString());
        EXPECT_EQ(u.SinNuloNumero(nulo), 0.0);
    }
    EXPECT_EQ(u.SinNulo(QVariant(12.5)), QVariant(12.5));
    EXPECT_EQ(u.SinNulo(QVariant(QStringLiteral(" x "))).toString(), QStringLiteral(" x "));
    EXPECT_EQ(u.SinNuloTexto(QVariant(12.5)), QStringLiteral("12,5"));   // regional text of a number
    // Text is read with regional separators, the dot grouping thousands and the comma marking
    // decimals.
    EXPECT_EQ(u.SinNuloNumero(QVariant(QStringLiteral("1.234,5"))), 1234.5);

    // A field whose recordset has run out reads as empty, not as an error.
    struct CampoAgotado {
        // SinNulo also takes an object with a Value() method, and has to call it where it can
        // catch this error; an exception getting out would fail the test.
        QVariant Value() const { throw vb::VbError(3021, QStringLiteral("BOF o EOF es True")); }
    };
    struct Campo {
        QVariant v;
        QVariant Value() const { return v; }
    };
    EXPECT_EQ(u.SinNulo(CampoAgotado{}).toString(), QString());
    EXPECT_EQ(u.SinNulo(Campo{QVariant()}).toString(), QString());
    EXPECT_EQ(u.SinNulo(Campo{QVariant(7)}), QVariant(7));
}

TEST(Utiles, EstaEnListaYMatrizDeControles)
{
    const ClsUtiles u;
    const QVariantList tipos{QStringLiteral("FC"), QStringLiteral("NC"), QStringLiteral("ND")};
    EXPECT_TRUE(u.EstaEnLista(QStringLiteral("NC"), tipos));
    EXPECT_FALSE(u.EstaEnLista(QStringLiteral("nc"), tipos));    // exact text
    EXPECT_FALSE(u.EstaEnLista(QStringLiteral("NC "), tipos));
    EXPECT_FALSE(u.EstaEnLista(QStringLiteral("RM"), tipos));
    EXPECT_TRUE(u.EstaEnLista(QVariant(2), QVariantList{1.0, 2.0}));   // numbers as numbers
    EXPECT_TRUE(u.EstaEnLista(QVariant::fromValue(vb::Currency(3)), QVariantList{3}));
    // A number is not matched to text by its value: 2 and "2.0" differ here, while 2 and 2.0 above
    // are equal.
    EXPECT_FALSE(u.EstaEnLista(QVariant(2), QVariantList{QStringLiteral("2.0")}));
    EXPECT_FALSE(u.EstaEnLista(QStringLiteral("x"), QVariantList{}));
    EXPECT_TRUE(u.EstaEnLista(QStringLiteral("OT"), QStringList{QStringLiteral("RM"), QStringLiteral("OT")}));

    QLineEdit suelto;
    QLabel elemento;
    // The dynamic property "Index" is what marks a control as an array element; suelto has none,
    // and a null pointer is answered with false.
    elemento.setProperty("Index", 2);
    EXPECT_FALSE(u.EsMatrizControl(&suelto));
    EXPECT_TRUE(u.EsMatrizControl(&elemento));
    EXPECT_FALSE(u.EsMatrizControl(nullptr));
}

/*
 * Reads JSON text with json::LeeJson and checks its two results: the value tree, which dibujo
 * flattens to one line, and the error text from ObtieneErroresJson. The reader is lenient, and on
 * bad input it usually returns what it had read so far along with lines that describe the problem.
 * The error text belongs to the latest read, so it has to be fetched before the next one. Further
 * tests cover exact decimals under two regional settings, the limits on nesting and error text,
 * and access to the parsed dictionaries and collections.
 */
#include "productweb/json/LeeJson.h"

#include "platform/vb/Locale.h"
#include "platform/vb/VbError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using json::Valor;

namespace {

// A compact picture of a value: objects {k:v,...}, arrays [a,...], strings
// in double quotes, numbers as their text, true/false, null, empty, Nothing.
QString dibujo(const Valor& v)
{
    // Recurses through dictionaries and collections. Text is not escaped, so a string holding a"b
    // is drawn as "a"b". Null, empty and Nothing are drawn differently because the tests tell them
    // apart.
    switch (v.tipo()) {
    case Valor::Tipo::Vacio: return QStringLiteral("empty");
    case Valor::Tipo::Nulo: return QStringLiteral("null");
    case Valor::Tipo::Booleano: return v.booleano() ? QStringLiteral("true") : QStringLiteral("false");
    case Valor::Tipo::Numero: return v.numero().Texto();
    case Valor::Tipo::Texto: return QLatin1Char('"') + v.texto() + QLatin1Char('"');
    case Valor::Tipo::Nada: return QStringLiteral("Nothing");
    case Valor::Tipo::Diccionario: {
        const auto d = v.diccionario();
        QStringList partes;
        // Dictionary positions run from 0, unlike the collection below, whose Item runs from 1 to
        // Count.
        for (int i = 0; i < d->Count(); ++i)
            partes << d->Clave(i) + QLatin1Char(':') + dibujo(d->ValorEn(i));
        return QLatin1Char('{') + partes.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    case Valor::Tipo::Coleccion: {
        const auto c = v.coleccion();
        QStringList partes;
        for (int i = 1; i <= c->Count(); ++i)
            partes << dibujo(c->Item(i));
        return QLatin1Char('[') + partes.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    }
    // Reached only if tipo() gives a value outside the cases above; without it the function could
    // end with no return value.
    return QString();
}

// The expected error text is the whole text, with the \r\n that ends each problem line; "Invalid
// JSON" stands alone without one. An empty string means the read reported nothing.
struct Caso {
    const char* texto;
    const char* valor;
    const char* errores;
};

void compruebaCasos(const std::initializer_list<Caso>& casos)
{
    for (const Caso& c : casos) {
        const QString texto = QString::fromUtf8(c.texto);
        SCOPED_TRACE(c.texto);
        // The read comes before the error check below, since LeeJson replaces the text that
        // ObtieneErroresJson returns.
        const Valor v = json::LeeJson(texto);
        EXPECT_EQ(dibujo(v), QString::fromUtf8(c.valor));
        EXPECT_EQ(json::ObtieneErroresJson(), QString::fromUtf8(c.errores));
    }
}

TEST(LeeJson, ReadsTheLenientForms)
{
    // Commas may be missing or trailing, and keys may be bare or in either kind of quotes. Blanks
    // inside a key are dropped, so "first name" becomes firstname, and keys differing in case stay
    // separate. Comments and parentheses are skipped, but // inside a quoted string is text, as
    // the url row shows. The read ends when the first value closes, so what follows it is ignored.
    // Text that opens with neither a brace nor a bracket gives Nothing.
    compruebaCasos({
        {"   {}", "{}", ""},
        {"[]", "[]", ""},
        {"", "Nothing", "Invalid JSON"},
        {"abc[1]", "Nothing", "Invalid JSON"},
        {"{a:1,'b':'x',\"c\":true}", "{a:1,b:\"x\",c:true}", ""},
        {"[1 2 3]", "[1,2,3]", ""},
        {"[1,]", "[1]", ""},
        {"/* antes */ [5] // despues", "[5]", ""},
        {"{//c\n\"a\":1,/*x*/\"b\":2}", "{a:1,b:2}", ""},
        {"([(1)])", "[1]", ""},
        {"{\"first name\":1}", "{firstname:1}", ""},
        {"{\"A\":1,\"a\":2}", "{A:1,a:2}", ""},
        {"{\"a\":{\"b\":[1,{\"c\":null}],\"d\":false}}", "{a:{b:[1,{c:null}],d:false}}", ""},
        {"[1] lo que sigue no se mira", "[1]", ""},
        {"{'url':'http://x:80/y'}", "{url:\"http://x:80/y\"}", ""},
    });
}

TEST(LeeJson, StringsAndEscapes)
{
    compruebaCasos({
        {"[\"\\u00e9\",\"\\q\"]", "[\"é\",\"q\"]", ""},
        {"['a\"b',\"c'd\"]", "[\"a\"b\",\"c'd\"]", ""},
        {"[\"\\\"\\\\\\/\\'\"]", "[\"\"\\/'\"]", ""},
        {"[\"x\\ty\\nz\"]", "[\"x\ty\nz\"]", ""},
        {"[\"\\u004a\\u004B\"]", "[\"JK\"]", ""},
        // Four characters after the u are taken whatever they are.
        {"[\"\\u41\"]", "[\"A\"]", "Missing ']': [\"\\u41\"]\r\n"},
        {"[\"abc", "[\"abc\"]", "Missing ']': [\"abc\r\n"},
        {"{\"a\":\"abc", "{a:\"abc\"}", "Missing '}': {\"a\":\"abc\r\n"},
    });
    const Valor v = json::LeeJson(QStringLiteral("[\"\\b\\f\\r\"]"));
    EXPECT_EQ(v.coleccion()->Item(1).texto(), QString::fromUtf16(u"\b\f\r"));
}

TEST(LeeJson, ProblemLines)
{
    // Positions count from 1: in {"a":tru} the t is at 6. The bad word becomes false but is not
    // consumed, so the object reads "tru}" as another key with an empty value. Likewise, in
    // {"a":[1,x],"b":2} the inner array stops at x, and the object goes on from there with the key
    // x],b. A repeated key keeps its first value. A missing bracket quotes the last 20 characters
    // of the text. Value errors inside an object name the key; inside an array they quote the text
    // that remains.
    compruebaCasos({
        {"{\"a\":1,\"a\":2}", "{a:1}", "Esta clave ya está asociada con un elemento de esta colección: a\r\n"},
        {"[1", "[empty]", "Missing ']': [1\r\n"},
        {"{\"a\":tru}", "{a:false,tru}:empty}", "Invalid Boolean at position 6 : tru}\r\nMissing '}': {\"a\":tru}\r\n"},
        {"[tru]", "[false]", "Invalid Boolean at position 2 : tru]\r\n"},
        {"[1, nul, 2]", "[1,empty]", "Invalid null value at position 5 : nul, 2]\r\n"},
        {"[1.2.3]", "[]", "No coinciden los tipos: ]\r\n"},
        {"[1e999]", "[]", "Desbordamiento: ]\r\n"},
        {"{\"a\":}", "{}", "No coinciden los tipos: a\r\n"},
        {"{\"a\" 1}", "{a:1}", "Invalid Key at position 6 : a\r\n"},
        {"[\"12345678901234567890123\"", "[\"12345678901234567890123\"]", "Missing ']': 5678901234567890123\"\r\n"},
        {"[[1,2] x, 3]", "[[1,2]]", "No coinciden los tipos: x, 3]\r\n"},
        {"{\"a\":[1,x],\"b\":2}", "{a:[1],x],b:2}", "No coinciden los tipos: x],\"b\":2}\r\n"},
        // The text a line quotes stays on its line: its own line breaks and
        // direction marks are blanks.
        {"[1,x\r\ny\u202e]", "[1]", "No coinciden los tipos: x  y ]\r\n"},
    });
}

TEST(LeeJson, NumbersAreExactDecimalsWhateverTheRegionalSettings)
{
    // The rows cover exactness and range. 79228162514264337593543950335 is accepted and one more
    // raises 6. With 28 decimals the same digits starting with 7 are kept whole, but starting with
    // 9 they exceed that maximum, so the last 5 is rounded away and ...0335 becomes ...034. No
    // more than 28 decimals are kept: 1e-30 becomes 0, and ...5678901 rounds to ...5679. Huge
    // exponents must end as 6 or as 0.
    struct Numero {
        const char* texto;
        const char* valor;   // nullptr: the error of `error`
        long error;
    } numeros[] = {
        {"1234.56", "1234.56", 0},
        {"-0.5", "-0.5", 0},
        {"+7", "7", 0},
        {".5", "0.5", 0},
        {"1E3", "1000", 0},
        {"2.5e-2", "0.025", 0},
        {"-0", "0", 0},
        {"1e-30", "0", 0},
        {"79228162514264337593543950335", "79228162514264337593543950335", 0},
        {"7.9228162514264337593543950335", "7.9228162514264337593543950335", 0},
        {"9.9228162514264337593543950335", "9.922816251426433759354395034", 0},
        {"0.1234567890123456789012345678901", "0.1234567890123456789012345679", 0},
        {"79228162514264337593543950336", nullptr, 6},
        {"1e29", nullptr, 6},
        {"1e999999999999", nullptr, 6},
        {"1e-999999999999", "0", 0},
        {"", nullptr, 13},
        {"-", nullptr, 13},
        {"1e", nullptr, 13},
        {"1-2", nullptr, 13},
        {"e5", nullptr, 13},
    };
    // Argentine settings use the comma for decimals, so running the whole table under both shows
    // that reading and writing keep to the point.
    for (const vb::Locale& regional : {vb::Locale::esAR(), vb::Locale::enUS()}) {
        vb::LocaleScope alcance(regional);
        for (const Numero& n : numeros) {
            SCOPED_TRACE(n.texto);
            if (n.valor) {
                const json::Decimal d = json::Decimal::Lee(QString::fromLatin1(n.texto));
                EXPECT_EQ(d.Texto(), QString::fromLatin1(n.valor));
            } else {
                try {
                    json::Decimal::Lee(QString::fromLatin1(n.texto));
                    // Reached only when Lee returns normally; without it, a text wrongly accepted
                    // would pass unnoticed.
                    ADD_FAILURE() << "no error";
                } catch (const vb::VbError& e) {
                    EXPECT_EQ(e.number(), n.error);
                }
            }
        }
        const Valor v = json::LeeJson(QStringLiteral("{\"precio\":1234.56}"));
        EXPECT_DOUBLE_EQ(v.diccionario()->Item(QStringLiteral("precio")).numero().toDouble(), 1234.56);
        // Equality is by value: the extra zero in 1234.560 makes no difference.
        EXPECT_EQ(v.diccionario()->Item(QStringLiteral("precio")).numero(), json::Decimal::Lee(u"1234.560"));
    }
}

TEST(LeeJson, HostileNestingEndsInLinesNotInACrash)
{
    const QString profundo(10000, QLatin1Char('['));
    const Valor v = json::LeeJson(profundo);
    // An ASSERT because the walk below calls coleccion(), which throws on a value of another type.
    ASSERT_EQ(v.tipo(), Valor::Tipo::Coleccion);
    int niveles = 0;
    // Follows first elements down and counts the arrays that hold something, so the total is the
    // number of levels the reader built.
    for (Valor n = v; n.tipo() == Valor::Tipo::Coleccion && n.coleccion()->Count() > 0; n = n.coleccion()->Item(1))
        ++niveles;
    EXPECT_EQ(niveles, json::kProfundidadMaxima);
    // The limit ends the read: one line, and no level reads on (which cost a
    // failure per remaining character).
    EXPECT_EQ(json::ObtieneErroresJson(), QStringLiteral("Espacio de pila insuficiente: [[[[[[[[[[[[[[[[[[[[\r\n"));
    // Forty times deeper, with the same single line expected: neither the levels built nor the
    // errors may grow with the input.
    const QString enorme = QString(400000, QLatin1Char('[')) + QStringLiteral("1");
    EXPECT_EQ(json::LeeJson(enorme).coleccion()->Count(), 1);
    EXPECT_EQ(json::ObtieneErroresJson(), QStringLiteral("Espacio de pila insuficiente: [[[[[[[[[[[[[[[[[[[[\r\n"));

    // Objects nest the same way, behind text that closes nothing; an array
    // of rejected words stops at once.
    QString objetos;
    // A thousand objects with only three closing braces. The one line expected names the key, k,
    // instead of quoting the remaining text.
    for (int i = 0; i < 1000; ++i)
        objetos += QStringLiteral("{\"k\":");
    objetos += QStringLiteral("1}}}");
    EXPECT_EQ(json::LeeJson(objetos).tipo(), Valor::Tipo::Diccionario);
    EXPECT_EQ(json::ObtieneErroresJson(), QStringLiteral("Espacio de pila insuficiente: k\r\n"));
    // Nesting up to the limit reads whole.
    const QString hondo = QString(json::kProfundidadMaxima, QLatin1Char('[')) + QStringLiteral("7")
        + QString(json::kProfundidadMaxima, QLatin1Char(']'));
    Valor v7 = json::LeeJson(hondo);
    EXPECT_EQ(json::ObtieneErroresJson(), QString());
    // Goes down one level fewer than the limit, which leaves v7 at the innermost array, the one
    // holding the 7.
    for (int i = 1; i < json::kProfundidadMaxima; ++i)
        v7 = v7.coleccion()->Item(1);
    EXPECT_EQ(v7.coleccion()->Item(1).numero(), json::Decimal::Lee(u"7"));

    // Many failing entries: the error text stops growing at its limit.
    QString muchos = QStringLiteral("{");
    // Each entry has its own key and a bare t, which is not a valid Boolean, so the failures come
    // from the values and not from repeated keys.
    for (int i = 0; i < 20000; ++i)
        muchos += QStringLiteral("\"a%1\":t,").arg(i);
    muchos += QString(200, QLatin1Char(' '));
    json::LeeJson(muchos);
    // An upper bound, not an exact length: the text may pass kTopeErrores by up to the size of the
    // input plus 100.
    EXPECT_LE(json::ObtieneErroresJson().size(), json::kTopeErrores + muchos.size() + 100);
}

TEST(LeeJson, EachReadStartsWithAnEmptyErrorText)
{
    // The failing read goes first, so that the empty text after the good one shows it was cleared.
    json::LeeJson(QStringLiteral("x"));
    EXPECT_EQ(json::ObtieneErroresJson(), QStringLiteral("Invalid JSON"));
    json::LeeJson(QStringLiteral("[]"));
    EXPECT_EQ(json::ObtieneErroresJson(), QString());
}

TEST(Valor, DictionaryAndCollectionAccess)
{
    const Valor v = json::LeeJson(QStringLiteral("{\"n\":null,\"s\":\"x\",\"l\":[1,2]}"));
    const auto d = v.diccionario();
    EXPECT_EQ(d->Keys(), QStringList({QStringLiteral("n"), QStringLiteral("s"), QStringLiteral("l")}));
    // A missing key gives an empty value, not an error, and the lookups below turn both that and
    // null into "".
    EXPECT_TRUE(d->Item(QStringLiteral("falta")).esVacio());
    EXPECT_EQ(d->Item(QStringLiteral("falta")).comoTexto(), QString());
    EXPECT_EQ(d->Item(QStringLiteral("n")).comoTexto(), QString());
    EXPECT_EQ(d->Item(QStringLiteral("s")).comoTexto(), QStringLiteral("x"));
    const auto l = d->Item(QStringLiteral("l")).coleccion();
    EXPECT_EQ(l->Count(), 2);
    EXPECT_EQ(l->Item(2).comoTexto(), QStringLiteral("2"));
    // Valid positions are 1 to Count, so 0 and 3 both throw for this list of two. Asking a text
    // for its collection throws as well.
    EXPECT_THROW(l->Item(0), vb::VbError);
    EXPECT_THROW(l->Item(3), vb::VbError);
    EXPECT_THROW(d->Item(QStringLiteral("s")).coleccion(), vb::VbError);
}

} // namespace

/*
 * Feeds short JSON scripts to cJSONScript::Eval and compares the text it returns, or the number of
 * the VbError it raises. Most scripts go through tables and two helpers, one checking output and
 * one returning the error number. Variables belong to the instance, so the tests on persistence,
 * nesting and size reuse one object and depend on the order of their calls. Dialogs are answered
 * by a ScriptedPrompt, whose expectations are queued before the Eval that consumes them.
 */
#include "productweb/json/cJSONScript.h"

#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/Locale.h"
#include "platform/vb/VbError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* script;
    const char* salida;
};

void compruebaCasos(const std::initializer_list<Caso>& casos)
{
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.script);
        // A new instance for each row, so a variable set by one script cannot change the output of
        // the next.
        cJSONScript s;
        EXPECT_EQ(s.Eval(QString::fromUtf8(c.script)), QString::fromUtf8(c.salida));
    }
}

// Takes the instance by reference so that the caller can look at its variables after the failure.
// The result is 0 when Eval returns normally; an exception other than VbError passes through and
// fails the test.
long errorDe(cJSONScript& s, const char* script)
{
    try {
        s.Eval(QString::fromUtf8(script));
    } catch (const vb::VbError& e) {
        return e.number();
    }
    return 0;
}

// For scripts that need no earlier state: the instance is discarded together with whatever the
// script had set.
long errorDe(const char* script)
{
    cJSONScript s;
    return errorDe(s, script);
}

TEST(cJSONScript, CommandsAndTheirOutputs)
{
    // Comparisons are on text: "10" is not gt "9" because '1' sorts before '9'. Equality ignores
    // case, but ordering does not: B is lte b, while b is not lte B. A switch returns its first
    // match, hence "rb" and not "otra"; an entry with no case matches "", one with a null case
    // does not. A get whose variable holds "" falls back to the default. Names that are not
    // commands become an upper-case tag with their arguments joined by commas, and an array there
    // gives empty parentheses. An object with two members runs both, in order.
    compruebaCasos({
        {"[\"Hello\", null]", "Hellonull"},
        {"[]", ""},
        {"{}", ""},
        {"[{\"set\":{\"name\":\"x\",\"value\":\"5\"}},{\"get\":{\"name\":\"x\"}}]", "5"},
        {"[{\"get\":{\"name\":\"y\",\"default\":\"none\"}}]", "none"},
        {"[{\"set\":{\"name\":\"x\",\"value\":\"\"}},{\"get\":{\"name\":\"x\",\"default\":\"d\"}}]", "d"},
        {"[{\"set\":{\"name\":\"x\",\"value\":\"1\"}},{\"set\":{\"name\":\"x\",\"value\":[\"2\",\"3\"]}},"
         "{\"get\":{\"name\":\"x\"}}]",
         "23"},
        {"[{\"if\":{\"value1\":\"10\",\"value2\":\"9\",\"type\":\"gt\",\"true\":\"T\",\"false\":\"F\"}}]", "F"},
        {"[{\"if\":{\"value1\":\"Abc\",\"value2\":\"aBC\",\"type\":\"EQ\",\"true\":\"T\",\"false\":\"F\"}}]", "T"},
        {"[{\"if\":{\"value1\":\"a\",\"value2\":\"b\",\"type\":\"lt\",\"true\":\"T\",\"false\":\"F\"}}]", "T"},
        {"[{\"if\":{\"value1\":\"b\",\"value2\":\"b\",\"type\":\"gte\",\"true\":\"T\",\"false\":\"F\"}}]", "T"},
        {"[{\"if\":{\"value1\":\"B\",\"value2\":\"b\",\"type\":\"lte\",\"true\":\"T\",\"false\":\"F\"}}]", "T"},
        {"[{\"if\":{\"value1\":\"b\",\"value2\":\"B\",\"type\":\"lte\",\"true\":\"T\",\"false\":\"F\"}}]", "F"},
        {"[{\"if\":{\"value1\":\"a\",\"value2\":\"a\",\"type\":\"ne\",\"true\":\"T\",\"false\":\"F\"}}]", "F"},
        {"[{\"if\":{\"value1\":\"a\",\"value2\":\"a\",\"type\":\"eq\"}}]", ""},
        {"[{\"switch\":{\"default\":\"D\",\"case\":\"B\",\"items\":[{\"case\":\"a\",\"return\":\"ra\"},"
         "{\"case\":\"b\",\"return\":\"rb\"},{\"case\":\"b\",\"return\":\"otra\"}]}}]",
         "rb"},
        {"[{\"switch\":{\"default\":\"D\",\"case\":\"z\",\"items\":[{\"case\":\"a\",\"return\":\"ra\"}]}}]", "D"},
        {"[{\"switch\":{\"default\":\"D\",\"case\":\"\",\"items\":[{\"case\":null,\"return\":\"n\"},"
         "{\"return\":\"sin caso\"}]}}]",
         "sin caso"},
        {"[{\"switch\":{\"default\":\"D\",\"case\":\"2\",\"items\":[{\"case\":2,\"return\":[\"dos\"]}]}}]", "dos"},
        {"[{\"return\":\"hola\"},\" \",{\"return\":\"chau\"}]", "hola chau"},
        {"[{\"price\":{\"a\":1,\"b\":\"x\"}}]", "<%PRICE(1,x)%>"},
        {"[{\"price\":\"y\"}]", "<%PRICE(y)%>"},
        {"[{\"Price\":[1,2]}]", "<%PRICE()%>"},
        {"[{\"total\":{\"a\":1.5,\"b\":true,\"c\":null}}]", "<%TOTAL(1.5,true,)%>"},
        {"[{\"return\":\"a\",\"marca\":\"b\"}]", "a<%MARCA(b)%>"},
        {"[[1.5, true, false, null, \"t\"]]", "1.5truefalsenullt"},
    });
}

TEST(cJSONScript, NumbersDoNotDependOnTheRegionalSettings)
{
    // Argentine settings write decimals with a comma, so number text that followed them would give
    // "1,5". The elements are joined with no separator, hence "1.5-2000".
    for (const vb::Locale& regional : {vb::Locale::esAR(), vb::Locale::enUS()}) {
        vb::LocaleScope alcance(regional);
        cJSONScript s;
        EXPECT_EQ(s.Eval(QStringLiteral("[[1.5, -2e3]]")), QStringLiteral("1.5-2000"));
    }
}

TEST(cJSONScript, VariablesLiveAsLongAsTheInstance)
{
    cJSONScript s;
    EXPECT_EQ(s.Eval(QStringLiteral("[{\"set\":{\"name\":\"cliente\",\"value\":\"Ana\"}}]")), QString());
    EXPECT_EQ(s.Eval(QStringLiteral("[\"Hola \",{\"get\":{\"name\":\"cliente\"}}]")), QStringLiteral("Hola Ana"));
    // A second instance starts without variables; with no default in the get, the missing name
    // gives "".
    cJSONScript otra;
    EXPECT_EQ(otra.Eval(QStringLiteral("[{\"get\":{\"name\":\"cliente\"}}]")), QString());
}

TEST(cJSONScript, MessageAndInputBoxes)
{
    prompt::ScriptedPrompt sp;
    // The box expectations follow the order in which the script opens them. The alert adds nothing
    // to the output, while the input adds the scripted answer "Juan" and not its default "x".
    sp.expectMsgBox(QStringLiteral("Hola"), prompt::vbOK, prompt::vbInformation, QStringLiteral("Aviso"));
    sp.expectInputBox(QStringLiteral("Nombre"), QStringLiteral("Juan"), QStringLiteral("Alta"));
    cJSONScript s;
    EXPECT_EQ(s.Eval(QStringLiteral("[{\"Alert\":{\"message\":\"Hola\",\"title\":\"Aviso\"}},\"fin \","
                                    "{\"input\":{\"prompt\":\"Nombre\",\"title\":\"Alta\",\"default\":\"x\"}}]")),
              QStringLiteral("fin Juan"));
    // Has to be an ASSERT: the next line indexes the second box. The default text is not among the
    // expectInputBox arguments, so it is checked there.
    ASSERT_EQ(sp.shown().size(), 2);
    EXPECT_EQ(sp.shown().at(1).defaultText, QStringLiteral("x"));

    // A script the reader cannot read shows its error text and gives "".
    sp.expectMsgBox(QStringLiteral("Missing ']': [{\"return\":\"a\"}\r\n"), prompt::vbOK, prompt::vbExclamation,
                    QStringLiteral("Parser Error"));
    // Second of two queued boxes: the unclosed array uses the one above, and the bare word, which
    // opens no array or object, uses this one.
    sp.expectMsgBox(QStringLiteral("Invalid JSON"), prompt::vbOK, prompt::vbExclamation, QStringLiteral("Parser Error"));
    EXPECT_EQ(s.Eval(QStringLiteral("[{\"return\":\"a\"}")), QString());
    EXPECT_EQ(s.Eval(QStringLiteral("hola")), QString());
    EXPECT_TRUE(sp.verify());
}

TEST(cJSONScript, NestingLimit)
{
    // n arrays nested around "x": the text runs in call n + 1.
    const auto anidado = [](int n) {
        // The leading bracket is the script's own array, so n = 2 gives [[["x"]]].
        return QStringLiteral("[") + QString(n, QLatin1Char('[')) + QStringLiteral("\"x\"") + QString(n + 1, QLatin1Char(']'));
    };
    cJSONScript s;
    // With 40 the text runs in call 41, the deepest allowed; with 41 it would need call 42. The
    // refusal comes back as output text, not as a VbError, and stays a single message even at 60.
    EXPECT_EQ(s.Eval(anidado(40)), QStringLiteral("x"));
    EXPECT_EQ(s.Eval(anidado(41)), QStringLiteral("ERROR: Nesting level exceeded."));
    EXPECT_EQ(s.Eval(anidado(60)), QStringLiteral("ERROR: Nesting level exceeded."));
    // The depth came back: the same instance still runs a shallow script.
    EXPECT_EQ(s.Eval(QStringLiteral("[[\"ok\"]]")), QStringLiteral("ok"));

    // Commands nested through their arguments: the 41st call appends the
    // refusal of the 42nd to its own output.
    QString script = QStringLiteral("\"fondo\"");
    // Each pass wraps the script in an array that prints "<" first. The array added after the loop
    // is call 1 and prints nothing itself, so calls 2 to 41 give the 40 "<" expected below, and
    // the innermost pair with "fondo" is never run.
    for (int i = 0; i < 41; ++i)
        script = QStringLiteral("[\"<\",") + script + QStringLiteral("]");
    script = QStringLiteral("[") + script + QStringLiteral("]");
    const QString salida = s.Eval(script);
    EXPECT_EQ(salida, QString(40, QLatin1Char('<')) + QStringLiteral("ERROR: Nesting level exceeded.")
                          + QStringLiteral("ERROR: Nesting level exceeded."));
}

// A variable set to its own value twice over doubles at every step: a short
// script from a server would reach gigabytes. The text a script holds or
// gives is capped; past the cap the command fails with error 7 and the
// variables keep what they had.
TEST(cJSONScript, TextGrowthIsCapped)
{
    // The value is an array of two gets, so x becomes its own text twice: "ab", "abab" and so on,
    // 2 << n characters after n steps.
    const QString dobla = QStringLiteral("{\"set\":{\"name\":\"x\",\"value\":[{\"get\":{\"name\":\"x\"}},"
                                         "{\"get\":{\"name\":\"x\"}}]}}");
    const auto doblaVeces = [&](int n) {
        QStringList pasos{QStringLiteral("{\"set\":{\"name\":\"x\",\"value\":\"ab\"}}")};
        for (int i = 0; i < n; ++i)
            pasos << dobla;
        return QLatin1Char('[') + pasos.join(QLatin1Char(',')) + QLatin1Char(']');
    };
    const QString getX = QStringLiteral("[{\"get\":{\"name\":\"x\"}}]");
    cJSONScript s;
    // 2 << 18 characters (and the name) fit; one more doubling does not.
    // Each step replaces x and frees what it held: counted without that, the
    // steps would pass the cap already.
    EXPECT_EQ(s.Eval(doblaVeces(18)), QString());
    EXPECT_EQ(s.Eval(getX).size(), 2 << 18);
    try {
        // The script first resets x to "ab", then repeats the doublings. The 19th would store
        // 1,048,576 characters plus the name and fails, so x is left as the 18th step stored it,
        // which is the size checked after the catch.
        s.Eval(doblaVeces(60));
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 7);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Memoria insuficiente")));
    }
    EXPECT_EQ(s.Eval(getX).size(), 2 << 18);

    // Variables each within the cap, together past it.
    EXPECT_EQ(errorDe(s, "[{\"set\":{\"name\":\"y\",\"value\":{\"get\":{\"name\":\"x\"}}}}]"), 7);
    EXPECT_EQ(s.Eval(QStringLiteral("[{\"get\":{\"name\":\"y\"}}]")), QString());

    // The output: two gets of x fit, one character more does not, in a
    // command or in the script.
    EXPECT_EQ(s.Eval(QStringLiteral("[{\"get\":{\"name\":\"x\"}},{\"get\":{\"name\":\"x\"}}]")).size(),
              2 * (2 << 18));
    // Relies on x still holding 524,288 characters: two gets make 1,048,576 and the "!" is the one
    // too many. The first script overflows in the outer array, the second in a nested one.
    EXPECT_EQ(errorDe(s, "[{\"get\":{\"name\":\"x\"}},{\"get\":{\"name\":\"x\"}},\"!\"]"), 7);
    EXPECT_EQ(errorDe(s, "[[{\"get\":{\"name\":\"x\"}},{\"get\":{\"name\":\"x\"}},\"!\"]]"), 7);
}

TEST(cJSONScript, RunTimeErrorsReachTheCaller)
{
    // These scripts are readable JSON that fails while running, so the error reaches the caller;
    // unreadable text shows a box and gives "" instead. The kind of argument matters: an unknown
    // name with text makes a tag, but with a number or null it raises 424. No row expects 0, which
    // errorDe returns when nothing was raised.
    struct Error {
        const char* script;
        long numero;
    } errores[] = {
        {"[1]", 424},
        {"[true]", 424},
        {"{\"a\":\"b\"}", 424},
        {"[{\"x\":1}]", 424},
        {"[{\"x\":null}]", 424},
        {"[{\"alert\":\"texto\"}]", 91},
        {"[{\"get\":\"x\"}]", 91},
        {"[{\"if\":\"x\"}]", 91},
        {"[{\"switch\":{\"case\":\"a\",\"items\":\"no\"}}]", 424},
        {"[{\"switch\":{\"case\":\"a\",\"items\":[\"no\"]}}]", 424},
        {"[{\"switch\":{\"case\":\"a\",\"items\":{\"a\":1}}}]", 424},
        {"[{\"switch\":{\"case\":\"a\",\"items\":[[1]]}}]", 5},
        {"[{\"set\":{\"name\":[1],\"value\":\"v\"}}]", 13},
        {"[{\"p\":{\"a\":[1]}}]", 13},
    };
    for (const Error& e : errores) {
        SCOPED_TRACE(e.script);
        EXPECT_EQ(errorDe(e.script), e.numero);
    }
}

} // namespace

// The command bar's style lookup and its INI, path and command-line services.
#include <gtest/gtest.h>

#include <QByteArray>
#include <map>

#include "platform/suitelib/ClsSistema.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

using namespace uitest;
using namespace ModUtilVekBar;

namespace {

// Sets environment variables for the life of the object and puts the old
// values back; the variables the lookup reads start out unset.
class Entorno {
public:
    // Passing null both saves the old value and unsets the variable, so the machine's own user,
    // computer or database names cannot leak into a result.
    Entorno()
    {
        for (const char* n : {"USERNAME", "COMPUTERNAME", "QRB_DBNAME", "GDBNAME", "DBNAME"})
            set(n, nullptr);
    }
    ~Entorno()
    {
        // The flag in old.second separates a variable that was set to nothing, which is put back
        // empty, from one that did not exist, which is unset again.
        for (const auto& [name, old] : old_) {
            if (old.second)
                qputenv(name.c_str(), old.first);
            else
                qunsetenv(name.c_str());
        }
    }
    void set(const char* name, const char* value)
    {
        // Only the first call for a name saves its value. GDBNAME, cleared by the constructor and
        // later set to " G1 ", must still go back to what it was before the object, not to the
        // cleared state.
        if (!old_.count(name))
            old_[name] = {qgetenv(name), qEnvironmentVariableIsSet(name)};
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

private:
    std::map<std::string, std::pair<QByteArray, bool>> old_;
};

// Replaces the context's command-line provider with one holding its own copy of the text. Call it
// after creating AppFolder, whose constructor resets the context.
void lineaComando(const QString& s)
{
    ui::context().lineaComando = [s] { return s; };
}

} // namespace

TEST(ModUtilVekBar, AddBackslashAndResolveIniPath)
{
    AppFolder app;
    // Outer blanks go, a closing slash of either kind is kept as it is, and blank input stays
    // empty instead of turning into a lone backslash, which would mean a root folder.
    const struct { const char* in; const char* out; } barras[] = {
        {"  C:\\Programa  ", "C:\\Programa\\"}, {"C:/x/", "C:/x/"}, {"C:\\x\\", "C:\\x\\"}, {"", ""}, {"   ", ""},
    };
    for (const auto& c : barras)
        EXPECT_EQ(AddBackslash(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;

    // A name holding a separator of either kind is only trimmed; a bare file name is looked for in
    // the application folder; a blank one gives no path at all.
    EXPECT_EQ(ResolveIniPath(QStringLiteral("..\\hq742vt.ini")), QLatin1String("..\\hq742vt.ini"));
    EXPECT_EQ(ResolveIniPath(QStringLiteral(" sub/x.ini ")), QLatin1String("sub/x.ini"));
    EXPECT_EQ(ResolveIniPath(QStringLiteral(" hq742vt.ini")), app.path() + QLatin1String("\\hq742vt.ini"));
    EXPECT_EQ(ResolveIniPath(QStringLiteral("  ")), QString());
}

TEST(ModUtilVekBar, CommandLineEnvironmentUserAndDatabase)
{
    AppFolder app;
    Entorno env;
    // A value runs to the next semicolon, loses outer blanks and one enclosing pair of quotes, and
    // is found whatever the case of its key. An absent or empty value ends in "DEFAULT" here
    // because Entorno has cleared the database variables.
    const struct { const char* linea; const char* db; } casos[] = {
        {"@Server=(sqlite);@DbName=\"EMPRESA1\";@Usuario=sa", "EMPRESA1"},
        {"@Server=x; @dbname = empresa2 ;@Usuario=sa;@Caja=1", "empresa2"},
        {"@Server=x;@DbNameX=uno;@DbName=dos", "DEFAULT"},  // the first occurrence is not followed by "="
        {"@DbName=\"", "\""},                                // a single quote is no pair
        {"@DbName=", "DEFAULT"},
        {"", "DEFAULT"},
    };
    for (const auto& c : casos) {
        lineaComando(QLatin1String(c.linea));
        EXPECT_EQ(CurrentDbName(), QLatin1String(c.db)) << c.linea;
    }
    // With no @DbName on the command line the environment decides. GDBNAME wins over DBNAME, and
    // QRB_DBNAME, once set, wins over both.
    lineaComando(QStringLiteral("@Server=x"));
    env.set("GDBNAME", " G1 ");
    env.set("DBNAME", "D1");
    EXPECT_EQ(CurrentDbName(), QLatin1String("G1"));
    env.set("QRB_DBNAME", "Q1");
    EXPECT_EQ(CurrentDbName(), QLatin1String("Q1"));
    EXPECT_EQ(CommandLineValue(QStringLiteral(" ")), QString());
    EXPECT_EQ(CommandLineValue(QStringLiteral("@server")), QLatin1String("x"));

    // USERNAME was unset by Entorno, so the fallback shows first; afterwards the value comes back
    // trimmed.
    EXPECT_EQ(CurrentUserName(), QLatin1String("DEFAULT"));
    env.set("USERNAME", " ana ");
    EXPECT_EQ(CurrentUserName(), QLatin1String("ana"));
}

TEST(ModUtilVekBar, ReadIniAsTheSystemReaderDid)
{
    AppFolder app;
    // Longer than the reader's limit: of these 1500 characters ReadIni must return the first 1023.
    const QString largo(1500, QLatin1Char('x'));
    // Written in capitals and read below in small letters, so the file must be found whatever the
    // case of its name.
    app.write(QStringLiteral("HQ742VT.INI"), QStringLiteral("; comment\r\n"
                                                            "[Uno]\r\n"
                                                            "Clave = valor \r\n"
                                                            "Vacia=\r\n"
                                                            "Comillas=\"entre comillas\"\r\n"
                                                            "Largo=%1\r\n"
                                                            "[UNO]\r\n"
                                                            "Otra=segunda seccion\r\n")
                                                 .arg(largo));
    const QString f = QStringLiteral("hq742vt.ini");
    EXPECT_EQ(ReadIni(f, QStringLiteral("uno"), QStringLiteral("CLAVE"), QStringLiteral("d")), QLatin1String("valor"));
    // An empty value counts as missing and yields the default, so "d" comes back here and an empty
    // text in the next check.
    EXPECT_EQ(ReadIni(f, QStringLiteral("Uno"), QStringLiteral("Vacia"), QStringLiteral("d")), QLatin1String("d"));
    EXPECT_EQ(ReadIni(f, QStringLiteral("Uno"), QStringLiteral("Vacia"), QString()), QString());
    EXPECT_EQ(ReadIni(f, QStringLiteral("Uno"), QStringLiteral("Comillas"), QString()), QLatin1String("entre comillas"));
    EXPECT_EQ(ReadIni(f, QStringLiteral("Uno"), QStringLiteral("Largo"), QString()), largo.left(1023));
    // Section names match without regard to case, but only the first match is read: this key
    // stands under the repeated [UNO] and is not found.
    EXPECT_EQ(ReadIni(f, QStringLiteral("Uno"), QStringLiteral("Otra"), QStringLiteral("no")), QLatin1String("no"));
    EXPECT_EQ(ReadIni(f, QStringLiteral("Dos"), QStringLiteral("Clave"), QStringLiteral("d")), QLatin1String("d"));
    EXPECT_EQ(ReadIni(QStringLiteral("falta.ini"), QStringLiteral("Uno"), QStringLiteral("Clave"), QStringLiteral("d")),
              QLatin1String("d"));
    EXPECT_EQ(ReadIni(QString(), QStringLiteral("Uno"), QStringLiteral("Clave"), QStringLiteral("d")), QLatin1String("d"));
}

TEST(ModUtilVekBar, StyleNumbersAndTheFirstStylesSection)
{
    AppFolder app;
    // The [General] section has a Styles key but not the name ending, so it must not be picked;
    // neither must the nameless section.
    app.write(QStringLiteral("hq742vt.ini"), QStringLiteral("[General]\nStyles=1\n[]\n[ColoresSTYLES]\nOtra=1\n"
                                                            "[AStyles]\nStyles=99\n[BStyles]\nStyles=100\n"
                                                            "[CStyles]\nStyles=-1\n[DStyles]\nStyles=abc\n"
                                                            "[EStyles]\nStyles= 2.5 \n"));
    const QString f = QStringLiteral("hq742vt.ini");
    // Numbers 0 to 99 are accepted. 100, -1, a missing key and a missing section all give -1,
    // while text that is no number gives 0 and 2.5 is cut to 2.
    const struct { const char* seccion; int n; } casos[] = {
        {"AStyles", 99}, {"BStyles", -1}, {"CStyles", -1}, {"DStyles", 0}, {"EStyles", 2},
        {"ColoresSTYLES", -1}, {"FaltaStyles", -1}, {"  ", -1},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ReadStyleNumber(f, QLatin1String(c.seccion)), c.n) << c.seccion;
    // The search goes by the ending of the name in any case and takes the first in file order,
    // even though that section has no Styles key and reads as -1 above.
    EXPECT_EQ(FindStylesSection(f), QLatin1String("ColoresSTYLES"));
    EXPECT_EQ(FindStylesSection(QStringLiteral("falta.ini")), QString());
}

TEST(ModUtilVekBar, BarStyleBySectionOrder)
{
    // The Windows user the library reports must differ from the user the bar asks for.
    const QString w = gSistemaBarra().UsuarioWindows().toUpper();
    // Were both users the same, the [%WStyles] rows would be found by the section search itself
    // and never reach the library's reading.
    const QString u = w == QLatin1String("ANA") ? QStringLiteral("BETO") : QStringLiteral("ANA");
    // The expected bar number is the style read plus one: Styles=3 gives 4, and Styles=0, a valid
    // style, gives 1. Priority comes from the kind of section, not its place in the file, so in
    // "user first" the later section wins. A number out of range, such as 150, passes the turn to
    // the next kind. With no INI the result is 1, but when the library's text is empty and no
    // UtilVekBar_ section helps, it is 5.
    const struct { const char* nombre; QString ini; const char* computer; const char* seccion; int barra; } casos[] = {
        {"nothing anywhere", QString(), nullptr, "", 1},
        {"user and database", QStringLiteral("[ANA_EMPRESA1Styles]\nStyles=3\n"), nullptr, "ANA_EMPRESA1Styles", 4},
        {"out of range skipped", QStringLiteral("[ANAStyles]\nStyles=150\n[ANA_EMPRESA1Styles]\nStyles=2\n"), nullptr,
         "ANA_EMPRESA1Styles", 3},
        {"user first", QStringLiteral("[ana_empresa1Styles]\nStyles=3\n[anaStyles]\nStyles=2\n"), nullptr, "ANAStyles", 3},
        {"computer and user before user and database",
         QStringLiteral("[ANA_EMPRESA1Styles]\nStyles=3\n[PC7|ANAStyles]\nStyles=0\n"), "PC7", "PC7|ANAStyles", 1},
        {"computer, user and database", QStringLiteral("[PC7|ANA_EMPRESA1Styles]\nStyles=4\n"), "pc7",
         "PC7|ANA_EMPRESA1Styles", 5},
        {"database twice", QStringLiteral("[EMPRESA1_EMPRESA1Styles]\nStyles=4\n[EMPRESA1Styles]\nStyles=1\n"), nullptr,
         "EMPRESA1_EMPRESA1Styles", 5},
        {"unusable section, then the library's reading",
         QStringLiteral("[ColoresSTYLES]\nOtra=1\n[%WStyles]\nStyles=2\n"), nullptr, "ColoresSTYLES", 3},
        {"library finds empty text, then UtilVekBar_",
         QStringLiteral("[%WStyles]\nStyles=\n[UtilVekBar_EMPRESA1]\nEstilo=3\n"), nullptr, "", 4},
        {"everything empty", QStringLiteral("[%WStyles]\nStyles=\n"), nullptr, "", 5},
    };
    for (const auto& c : casos) {
        // Both objects are made anew for each row, so an INI file or COMPUTERNAME from one case
        // cannot decide the next.
        AppFolder app;
        Entorno env;
        if (c.computer)
            env.set("COMPUTERNAME", c.computer);
        // "ana" is replaced before %W is filled in; the other way round, a Windows user whose name
        // contains those letters would be altered too.
        if (!c.ini.isEmpty())
            app.write(QStringLiteral("hq742vt.ini"), QString(c.ini).replace(QLatin1String("ana"), u, Qt::CaseInsensitive).replace(QLatin1String("%W"), w));
        // Rows without a section name check only the bar number. The user goes in with blanks and
        // small letters, to show that the lookup trims and ignores case.
        if (*c.seccion)
            EXPECT_EQ(StyleSectionFor(QStringLiteral("hq742vt.ini"), QLatin1Char(' ') + u.toLower() + QLatin1Char(' '),
                                      QStringLiteral("Empresa1")),
                      QString::fromLatin1(c.seccion).replace(QLatin1String("ANA"), u))
                << c.nombre;
        EXPECT_EQ(GetBarStyle(u.toLower(), QStringLiteral("Empresa1")), c.barra) << c.nombre;
    }
}

TEST(ModUtilVekBar, UserAndDatabaseComeFromTheEnvironmentWhenNotGiven)
{
    AppFolder app;
    Entorno env;
    env.set("USERNAME", "ana");
    lineaComando(QStringLiteral("@Server=x; @dbname = empresa2 ;@Usuario=sa"));
    app.write(QStringLiteral("hq742vt.ini"), QStringLiteral("[ANA_EMPRESA2Styles]\nStyles=2\n"));
    // The empty user falls back to USERNAME and the blank database to the command line, which
    // leads to [ANA_EMPRESA2Styles]; its style 2 gives bar 3.
    EXPECT_EQ(GetBarStyle(QString(), QStringLiteral("  ")), 3);
}

// The bar's INI is read only when it is a regular file: a FIFO of that name
// gives the defaults at once instead of waiting for a writer.
TEST(ModUtilVekBarArchivos, AFifoReadsAsAMissingFile)
{
    testsupport::ScratchDir dir;
    // The path has a separator, so it is used as it stands and no AppFolder is needed.
    const QString tubo = dir.file(QStringLiteral("barra.ini"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    EXPECT_EQ(testsupport::sinEsperarA(tubo, [&] { return ReadIni(tubo, QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def")); }),
              QStringLiteral("def"));
    // The section search opens the file on its own account, so it is checked apart from ReadIni;
    // for it, a missing file means an empty name.
    EXPECT_EQ(testsupport::sinEsperarA(tubo, [&] { return FindStylesSection(tubo); }), QString());
}

// Texts from outside made fit to be shown: whatever the text, the masking
// ends, a text masked is masked again as it stands, what is shown holds no
// control, and a password never shows, whatever comes before or after it
// (but a quote or brace of another key's value around it): written into a
// connection string (plain up to its ";", or braced), as a literal of a
// statement that names a secret (on a line of its own, after a sentence's
// words, or given to a variable the statement after uses), as a value that
// held quotes of its own written between quotes unescaped, in an
// address's user's part, after a command line's switch or in a setting's
// pair of attributes.
// What is shown is shown again as it stands, and a text with no part of a
// word that names a secret (nor an address's "@", nor a tool that takes a
// password) is shown as it is.
// Input: the text before, the password, the text after, cut at 0x01.
#include "../FuzzSupport.h"

#include <algorithm>

#include "platform/vb/MascaraComun.h"
#include "platform/vb/TextoAMostrar.h"

namespace {

// The password as the program writes it plain: no mark that ends or quotes
// a value, no sign, no control, no blank at either end.
QString passwordOf(const QString& raw)
{
    QString s;
    for (QChar c : raw)
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && !QStringView(u";'\"{}=<>:!,()*").contains(c))
            s += c;
    return s.trimmed();
}

// The password as a statement's literal holds it: no control, and nothing
// that would close a comment or a bracketed name it may stand in ("*/",
// "]") before the literal does.
QString literalPasswordOf(const QString& raw)
{
    QString s;
    for (QChar c : raw)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && !(c.unicode() >= 0x80 && c.unicode() <= 0x9f)
            && c != QLatin1Char('*') && c != QLatin1Char(']') && !c.isSpace())
            s += c;
    return s;
}

// The password as a value the program writes between quotes unescaped: its
// letters, digits and quotes, so that a quote of its own ends the literal
// early.
QString rawPasswordOf(const QString& raw)
{
    QString s;
    for (QChar c : raw)
        if ((c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('\''))
            s += c;
    return s;
}

// Whether the text holds a mark that may open or close a value: quotes of
// any kind (typographic ones too) or braces.
bool hasQuotes(const QString& t)
{
    for (QChar c : QStringView(u"'\"{}\u2018\u2019\u201c\u201d\u00ab\u00bb"))
        if (t.contains(c))
            return true;
    return false;
}

// Whether the text, as a reader sees it (what no reader sees taken out,
// letters of any width, accents aside, in one case), holds a piece of a
// word that may name a secret, an address's "@" or a tool that takes a
// password: a text with none is no text the masking may change.
bool mayNameASecret(const QString& text)
{
    QString seen;
    for (QChar c : vb::mascara::withoutTransparent(text).normalized(QString::NormalizationForm_KD))
        if (!c.isMark())
            seen += c;
    seen = seen.toCaseFolded();
    for (const char16_t* piece :
         {u"pass", u"pw", u"pin", u"key", u"token", u"sig", u"auth", u"secret", u"clave", u"contras", u"hash",
          u"crypt", u"kennwort", u"motdepasse", u"wachtwoord", u"senha", u"has", u"\u043f\u0430\u0440\u043e\u043b\u044c",
          u"acceso", u"chiave", u"identified", u"conn", u"sqlcmd", u"osql", u"isql", u"bcp", u"sqlplus", u"rman",
          u"expdp", u"impdp", u"sp_add", u"sp_set", u"xp_cmd", u"@", u"heslo", u"sifre", u"losenord", u"salasana",
          u"jelszo", u"\u5bc6\u7801", u"\u5bc6\u78bc", u"\u30cf\u30b9\u30ef\u30fc\u30c8", u"mysql", u"mariadb",
          u"bearer"})
        if (seen.contains(QStringView(piece)))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList p = fuzz::partes(data, size, 3);
    const QString whole = p.join(QChar(1));
    const QString masked = vb::maskSecrets(whole);
    FUZZ_CHECK(vb::maskSecrets(masked) == masked);
    const QString shown = vb::textoAMostrar(whole);
    for (QChar c : shown)
        FUZZ_CHECK(vb::blankControls(QString(c)) == QString(c));
    FUZZ_CHECK(vb::textoAMostrar(shown) == shown);
    if (!mayNameASecret(whole))
        FUZZ_CHECK(masked == whole);

    const QString& before = p[0];
    const QString& after = p[2];
    // A password the text around it holds is no finding when shown there.
    auto apart = [&](const QString& secret, const QString& key) {
        return secret.size() >= 4 && !(before + key + after).contains(secret) && !secret.contains(QLatin1Char('*'));
    };
    if (hasQuotes(before))
        return 0;
    const QString password = passwordOf(p[1]);
    if (apart(password, QStringLiteral(";PWD=;")))
        FUZZ_CHECK(!vb::maskSecrets(before + QStringLiteral(";PWD=") + password + QLatin1Char(';') + after).contains(password));
    // A switch of a command line and a setting's pair of attributes, on a
    // line of their own.
    const QString word = password.simplified().remove(QLatin1Char(' '));
    if (apart(word, QStringLiteral("\r\nrespaldo --password  --db x\r\n")) && !word.startsWith(QLatin1Char('-')))
        FUZZ_CHECK(!vb::maskSecrets(before + QStringLiteral("\r\nrespaldo --password ") + word
                                    + QStringLiteral(" --db x\r\n") + after)
                        .contains(word));
    if (apart(word, QStringLiteral("\r\n<add key=\"SmtpPassword\" value=\"\" />\r\n")))
        FUZZ_CHECK(!vb::maskSecrets(before + QStringLiteral("\r\n<add key=\"SmtpPassword\" value=\"") + word
                                    + QStringLiteral("\" />\r\n") + after)
                        .contains(word));
    // A comment a statement before opens ("--" to its line's end, "/*" to
    // its "*/") is, as a quote, around what follows up to that end: a
    // password that holds the end reads, past it, as the statement's own.
    const bool commentBefore = before.contains(QLatin1String("--")) || before.contains(QLatin1String("/*"));
    const bool endsAComment = p[1].contains(QLatin1String("*/")) || std::any_of(p[1].begin(), p[1].end(), [](QChar c) {
                                  return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x85)
                                         || c == QChar(0x2028) || c == QChar(0x2029);
                              });
    if (apart(p[1], QStringLiteral(";Password={}")) && !(commentBefore && endsAComment)) {
        QString braced = p[1];
        braced.replace(QLatin1Char('}'), QLatin1String("}}"));
        FUZZ_CHECK(!vb::maskSecrets(before + QStringLiteral(";Password={") + braced + QLatin1Char('}') + after).contains(p[1]));
    }
    // A statement on a line of its own that names a secret by a column.
    const QString literal = literalPasswordOf(p[1]);
    const QString statement = QStringLiteral(";\r\nUPDATE USUARIOS SET Clave = N'' WHERE Id = 1;");
    if (apart(literal, statement)) {
        QString quoted = literal;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        FUZZ_CHECK(!vb::maskSecrets(before + QStringLiteral(";\r\nUPDATE USUARIOS SET Clave = N'") + quoted
                                    + QStringLiteral("' WHERE Id = 1;") + after)
                        .contains(literal));
    }
    // The same statement quoted after a sentence's words, and a variable
    // given the password that a statement after uses where one goes.
    if (apart(literal, QStringLiteral(";\r\nNo se pudo ejecutar la sentencia UPDATE USUARIOS SET Clave = N'' WHERE Id = 1;"))) {
        QString quoted = literal;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        FUZZ_CHECK(!vb::maskSecrets(before + QStringLiteral(";\r\nNo se pudo ejecutar la sentencia UPDATE USUARIOS SET Clave = N'")
                                    + quoted + QStringLiteral("' WHERE Id = 1;") + after)
                        .contains(literal));
    }
    // (Inside a block comment a statement before opens, the statements are
    // a comment's words, read as free text: no variable carries anything.)
    if (apart(literal, QStringLiteral(";\r\nDECLARE @p sysname = N'';\r\nALTER LOGIN ana WITH PASSWORD = @p;"))
        && !before.contains(QLatin1String("/*"))) {
        QString quoted = literal;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        FUZZ_CHECK(!vb::maskSecrets(before + QStringLiteral(";\r\nDECLARE @p sysname = N'") + quoted
                                    + QStringLiteral("';\r\nALTER LOGIN ana WITH PASSWORD = @p;") + after)
                        .contains(literal));
    }
    // A value that held quotes of its own, written between quotes unescaped
    // by a statement whose literal names a secret: what follows the quote
    // that ends the literal early is still the statement's. (Inside a block
    // comment, the literal is another key's quoted value in free text.)
    const QString raw = rawPasswordOf(p[1]);
    if (apart(raw, QStringLiteral(";\r\nUPDATE ARTICULOS SET DESCRIPCION = 'conn: Pwd='"))
        && !before.contains(QLatin1String("/*")))
        FUZZ_CHECK(!vb::maskSecrets(before + QStringLiteral(";\r\nUPDATE ARTICULOS SET DESCRIPCION = 'conn: Pwd=") + raw
                                    + QLatin1Char('\'') + after)
                        .contains(raw));
    // An address's user's part, with no scheme (a password that begins
    // with "/" would make one).
    if (apart(literal, QStringLiteral(" sa:@srv:1433 ")) && !literal.startsWith(QLatin1Char('/'))
        && !literal.startsWith(QLatin1Char('\\')))
        FUZZ_CHECK(!vb::maskSecrets(before + QStringLiteral(" sa:") + literal + QStringLiteral("@srv:1433 ") + after)
                        .contains(literal));
    return 0;
}

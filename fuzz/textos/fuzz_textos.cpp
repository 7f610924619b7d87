// Texts from outside made fit to be shown: whatever the text, the masking
// ends, a text masked is masked again as it stands, what is shown holds no
// control, and a password the program writes into a connection string
// (plain up to its ";", or braced), whatever comes before or after it
// (but a quote or brace of another key's value around it), never shows.
// Input: the text before, the password, the text after, cut at 0x01.
#include "../FuzzSupport.h"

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

bool hasQuotes(const QString& t)
{
    for (QChar c : QStringView(u"'\"{}"))
        if (t.contains(c))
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
    if (apart(p[1], QStringLiteral(";Password={}"))) {
        QString braced = p[1];
        braced.replace(QLatin1Char('}'), QLatin1String("}}"));
        FUZZ_CHECK(!vb::maskSecrets(before + QStringLiteral(";Password={") + braced + QLatin1Char('}') + after).contains(p[1]));
    }
    return 0;
}

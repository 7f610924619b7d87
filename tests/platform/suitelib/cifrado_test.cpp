#include "SuitelibFixture.h"

#include "platform/vb/Text1252.h"

#include <QRandomGenerator>
#include <QSet>

namespace {

// Random texts made of the characters passwords and names hold, and of the
// ones the enciphered form must never show.
QString textoAlAzar(QRandomGenerator& r)
{
    static const QString alfabeto = QStringLiteral("abcXYZ019 ñÑáéíóúüÁ€ ,\"'\r\n\t;|=[]\\/%*?@#$&()<>{}~`");
    const int largo = int(r.bounded(0, 60));
    QString t;
    for (int i = 0; i < largo; ++i) {
        if (r.bounded(10) == 0)
            t += QChar(char16_t(r.bounded(0x20, 0xD7FF)));   // anything in the basic plane
        else
            t += alfabeto.at(int(r.bounded(alfabeto.size())));
    }
    return t;
}

bool sinSeparadores(const QString& t)
{
    return !t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('"')) && !t.contains(QLatin1Char('\n'))
           && !t.contains(QLatin1Char('\r')) && !t.contains(QLatin1Char(' '));
}

long numeroDeError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vb::VbError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

TEST_F(SuitelibTest, CifradoIdaYVueltaDeMilTextos)
{
    const ClsUtiles u;
    QRandomGenerator r(20261212);
    QSet<QString> vistos;
    for (int i = 0; i < 1000; ++i) {
        const QString claro = textoAlAzar(r);
        const QString cifrado = u.Encripta(claro);
        ASSERT_TRUE(sinSeparadores(cifrado)) << cifrado.toStdString();
        ASSERT_FALSE(cifrado.isEmpty());
        ASSERT_EQ(u.Desencripta(cifrado), claro) << i;
        vistos.insert(cifrado);
    }
    EXPECT_EQ(vistos.size(), 1000);   // a fresh nonce every time
    // Equal texts do not give equal ciphers, and both read back.
    const QString a = u.Encripta(QStringLiteral("clave"));
    const QString b = u.Encripta(QStringLiteral("clave"));
    EXPECT_NE(a, b);
    EXPECT_EQ(u.Desencripta(b), QStringLiteral("clave"));
    // Nothing stored is nothing to decipher; the cipher of "" is not "".
    EXPECT_EQ(u.Desencripta(QString()), QString());
    EXPECT_FALSE(u.Encripta(QString()).isEmpty());
    EXPECT_EQ(u.Desencripta(u.Encripta(QString())), QString());
    // Blanks around a stored value (a line of BASES.TXT, an INI value) are not part of it.
    EXPECT_EQ(u.Desencripta(QStringLiteral("  ") + a + QStringLiteral(" ")), QStringLiteral("clave"));
}

TEST_F(SuitelibTest, CifradoRechazaTextosAlteradosOAjenos)
{
    const ClsUtiles u;
    const QString bueno = u.Encripta(QStringLiteral("Secreto-123"));
    // Every single-character change is caught.
    for (int i = 0; i < bueno.size(); ++i) {
        QString malo = bueno;
        malo[i] = malo.at(i) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        EXPECT_EQ(numeroDeError([&] { u.Desencripta(malo); }), 5) << i;
    }
    const QString otros[] = {
        bueno.left(bueno.size() - 1),              // cut
        bueno + QStringLiteral("A"),               // lengthened
        bueno.left(10),                            // too short to hold a nonce
        QStringLiteral("Secreto-123"),             // plain text, as an old file may hold
        QStringLiteral("abc,def"),                 // characters the cipher never writes
        QStringLiteral("====="),
    };
    for (const QString& o : otros)
        EXPECT_EQ(numeroDeError([&] { u.Desencripta(o); }), 5) << o.toStdString();
}

TEST_F(SuitelibTest, LaClaveDelCifradoEsUnaConfiguracion)
{
    const ClsUtiles u;
    const QString conDefecto = u.Encripta(QStringLiteral("pw"));

    // The same built-in value written as the setting reads the old texts...
    dir_.write(QStringLiteral("hq742vt.ini"), "[Seguridad]\r\nClaveCifrado=KeloGestion-HQ742vt-Kelovar2\r\n");
    EXPECT_EQ(u.Desencripta(conDefecto), QStringLiteral("pw"));

    // ... another value makes them unreadable, and its own texts readable.
    dir_.write(QStringLiteral("hq742vt.ini"), "[seguridad]\r\nclavecifrado=otra clave de la casa\r\n");
    EXPECT_EQ(numeroDeError([&] { u.Desencripta(conDefecto); }), 5);
    const QString conOtra = u.Encripta(QStringLiteral("pw"));
    EXPECT_EQ(u.Desencripta(conOtra), QStringLiteral("pw"));

    // A blank setting is the built-in value again.
    dir_.write(QStringLiteral("hq742vt.ini"), "[Seguridad]\r\nClaveCifrado=   \r\n");
    EXPECT_EQ(u.Desencripta(conDefecto), QStringLiteral("pw"));
    EXPECT_EQ(numeroDeError([&] { u.Desencripta(conOtra); }), 5);
}

TEST_F(SuitelibTest, ElErrorDelCifradoNoMuestraNiClaveNiTexto)
{
    dir_.write(QStringLiteral("HQ742vt.INI"), "[Seguridad]\r\nClaveCifrado=ClaveMuyPrivada\r\n");
    const ClsUtiles u;
    const QString cifrado = u.Encripta(QStringLiteral("MiPassword"));
    dir_.write(QStringLiteral("HQ742vt.INI"), "[Seguridad]\r\nClaveCifrado=OtraClave\r\n");
    try {
        u.Desencripta(cifrado);
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        for (const QString& secreto : {QStringLiteral("ClaveMuyPrivada"), QStringLiteral("OtraClave"),
                                       QStringLiteral("MiPassword"), cifrado}) {
            EXPECT_FALSE(e.description().contains(secreto));
            EXPECT_FALSE(e.info().Source.contains(secreto));
        }
    }
}

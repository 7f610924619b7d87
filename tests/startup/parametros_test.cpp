// The start-up parameter text, the host part of a server and the last
// connection of the INI file.
#include <gtest/gtest.h>

#include <memory>

#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/VbError.h"
#include "startup/ParametrosInicio.h"
#include "startup/VerificaConexion.h"
#include "support/TestSupport.h"

namespace {


// The name is matched without regard to case, and blanks around the value are dropped: "@dbname=
// VENTAS;" asked for as "@DbName" gives "VENTAS".
TEST(ParametrosInicio, ValuesAreReadByWholeNameToTheNextSemicolon)
{
    // An empty optional means the name is not in the text; an empty string means it is there with
    // nothing after the "=". The comparison below keeps the two apart, so "@Password=;" must give
    // "" and not nullopt.
    struct Caso {
        const char* texto;
        const char* nombre;
        std::optional<QString> valor;
    };
    const Caso casos[] = {
        {"@Caja=2;", "@Caja", "2"},
        {"@dbname= VENTAS;", "@DbName", "VENTAS"},
        {"@Server=SRV1;@DbName=VENTAS;", "@server", "SRV1"},
        // A value not closed by ";" is read whole.
        {"@Caja=1;@Server=SRVDATOS", "@Server", "SRVDATOS"},
        // "@Usuario" is not found inside "@UsuarioLogeado".
        {"@UsuarioLogeado = PEDRO; @usuario= ANA;", "@Usuario", "ANA"},
        {"@UsuarioLogeado = PEDRO; @usuario= ANA;", "@UsuarioLogeado", "PEDRO"},
        {"@UsuarioLogeado = PEDRO;", "@Usuario", std::nullopt},
        // Every "=" goes; inner blanks stay.
        {"@Password==a=b c ;", "@Password", "ab c"},
        {"@Password=;@DbName=X;", "@Password", ""},
        {"", "@Caja", std::nullopt},
        {"@ParametroAdicional=; @Caja=1;kelo@", "@ParametroAdicional", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.texto) + " / " + c.nombre);
        EXPECT_EQ(LeeParametroInicio(QString::fromUtf8(c.texto), QString::fromUtf8(c.nombre)), c.valor);
    }
}

TEST(ParametrosInicio, ATextBeyondSixteenBitPositionsOverflows)
{
    // Eight characters plus 32767 blanks make 32775, past the largest signed 16-bit value, 32767.
    // The parameter sits at the very start, so it is the length of the text that raises the error,
    // not where the value lies.
    const QString largo = QStringLiteral("@Caja=1;") + QString(32767, QLatin1Char(' '));
    try {
        LeeParametroInicio(largo, QStringLiteral("@Caja"));
        // FAIL also returns from the test, so the boundary check below runs only once the overflow
        // has been raised.
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), vb::err::Overflow);
    }
    // Exactly 32767 characters is still accepted.
    EXPECT_EQ(LeeParametroInicio(largo.left(32767), QStringLiteral("@Caja")), QStringLiteral("1"));
}

TEST(ParametrosInicio, ObtieneIPKeepsTheHostPart)
{
    // The host runs from after the first "/" up to the ":", so "a/b/c:1" keeps its second slash
    // and gives "b/c". A backslash cuts nothing: the instance name stays.
    const std::pair<const char*, const char*> casos[] = {
        {"", ""},
        {"SRV01\\SQLEXPRESS", "SRV01\\SQLEXPRESS"},
        {"SRV01:1433", "SRV01"},
        {"tcp/10.1.1.5:1433", "10.1.1.5"},
        {"a/b/c:1", "b/c"},
        {"(sqlite)\\demo", "(sqlite)\\demo"},
    };
    for (const auto& [servidor, host] : casos)
        EXPECT_EQ(ObtieneIP(QString::fromLatin1(servidor)), QString::fromLatin1(host)) << servidor;
}

TEST(ParametrosInicio, LastConnectionComesFromTheWorkstationSectionWithoutBuiltInCredentials)
{
    // The directory is declared first so that it outlives the environment setting that points to
    // it.
    testsupport::ScratchDir dir;
    testsupport::EnvScope app("KELO_APPDIR", dir.path());
    // This must match the section the code under test builds, with no separator before
    // "BaseDeDatos": machine PC1 and user ANA give "PC1|ANABaseDeDatos". With another key the
    // values stored below would not be found.
    const QString seccion = gSistema().NombreMaquina().toUpper() + QLatin1Char('|')
                            + gSistema().UsuarioWindows().toUpper() + QStringLiteral("BaseDeDatos");
    // Nothing stored: every value is empty (no built-in user or password).
    EXPECT_EQ(ParametrosUltimaConexion(), QStringLiteral("@server=; @dbname= ; @usuario= ; @Password= ; "
                                                         "@ParametroAdicional=; @Caja=1;kelo@"));

    gIni().GrabaIni(QStringLiteral("HQ742vt.INI"), seccion, QStringLiteral("Servidor"), QStringLiteral("SRV|1"));
    gIni().GrabaIni(QStringLiteral("HQ742vt.INI"), seccion, QStringLiteral("DbName"), QStringLiteral("VENTAS"));
    gIni().GrabaIni(QStringLiteral("HQ742vt.INI"), seccion, QStringLiteral("Usuario"),
                    gUtiles().Encripta(QStringLiteral("ANA")));
    // The bar is inside the text before it is encrypted, so it can only be dropped after
    // decryption: "a|na" comes back as "ana", as the plain "SRV|1" comes back as "SRV1".
    gIni().GrabaIni(QStringLiteral("HQ742vt.INI"), seccion, QStringLiteral("UserPassWord"),
                    gUtiles().Encripta(QStringLiteral("a|na")));
    EXPECT_EQ(ParametrosUltimaConexion(), QStringLiteral("@server=SRV1; @dbname= VENTAS; @usuario= ANA; @Password= "
                                                         "ana; @ParametroAdicional=; @Caja=1;kelo@"));

    // A value the cipher cannot read is the "invalid argument" error.
    gIni().GrabaIni(QStringLiteral("HQ742vt.INI"), seccion, QStringLiteral("Usuario"), QStringLiteral("Zendrik"));
    // The other three values are still the good ones stored above, so the error can only come from
    // the user.
    try {
        ParametrosUltimaConexion();
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), vb::err::InvalidCall);
    }
}

} // namespace

// BASES.TXT: the writer's line-end rule, trimming and refusal of fields that
// would break the file; the reader's record splitting.
#include <gtest/gtest.h>

#include <memory>

#include "data/ArchivoBases.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/VbError.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

namespace {

// Points KELO_APPDIR at a scratch folder, so the BASES.TXT that AgregaConexionBases writes is the
// one ruta() names.
class ArchivoBasesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appdir_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", dir_.path());
        // Runs after the variable is set here, and before it is put back in TearDown, so that no
        // state made for one folder is used with another.
        ReiniciaArchivoBases();
    }
    void TearDown() override
    {
        ReiniciaArchivoBases();
        appdir_.reset();
    }
    QString ruta() const { return dir_.file(QStringLiteral("BASES.TXT")); }

    testsupport::ScratchDir dir_;
    std::unique_ptr<testsupport::EnvScope> appdir_;
};

// The record as written, with the enciphered password (random each time) as
// a placeholder.
QByteArray SinClave(const QByteArray& bytes)
{
    // The password is the fourth field, the text after the third comma of a record. In "A /
    // B,A,A,x,B" the x is met with comas at 3 and becomes the placeholder; the next comma raises
    // the count to 4 and B is copied. A CR or an LF alone starts the count again.
    QByteArray r;
    int comas = 0;
    for (char c : bytes) {
        if (c == '\r' || c == '\n')
            comas = 0;
        else if (c == ',')
            ++comas;
        else if (comas == 3) {
            // Writes the placeholder once for the whole field, not once per character.
            if (!r.endsWith("<clave>"))
                r += "<clave>";
            continue;
        }
        r += c;
    }
    return r;
}

TEST_F(ArchivoBasesTest, AppendKeepsEveryRecordOnItsOwnLine)
{
    struct Caso {
        const char* nombre;
        bool existe;
        QByteArray antes;
        QByteArray despues;
    };
    // The line-end rule by example: nothing is put before the new record when the file is missing,
    // empty or ends in CR LF, while an unfinished last line is closed with a single CR. Blanks
    // after the last CR LF count as a closed line, so the new record follows them directly.
    const Caso casos[] = {
        {"missing file", false, "", "DEMO / SRV1,DEMO,DEMO,<clave>,SRV1\r\n"},
        {"empty file", true, "", "DEMO / SRV1,DEMO,DEMO,<clave>,SRV1\r\n"},
        {"ends with CR LF", true, "A / B,A,A,x,B\r\n", "A / B,A,A,<clave>,B\r\nDEMO / SRV1,DEMO,DEMO,<clave>,SRV1\r\n"},
        {"no final line end", true, "A / B,A,A,x,B", "A / B,A,A,<clave>,B\rDEMO / SRV1,DEMO,DEMO,<clave>,SRV1\r\n"},
        {"only blanks after the last CR LF", true, "A / B,A,A,x,B\r\n   ",
         "A / B,A,A,<clave>,B\r\n   DEMO / SRV1,DEMO,DEMO,<clave>,SRV1\r\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Clears the previous case's file; a missing file and an empty one are separate cases.
        QFile::remove(ruta());
        if (c.existe)
            dir_.write(QStringLiteral("BASES.TXT"), c.antes);
        AgregaConexionBases(QStringLiteral(" DEMO / SRV1 "), QStringLiteral("  DEMO"), QStringLiteral("DEMO "),
                            QStringLiteral("DEMO"), QStringLiteral(" SRV1 "));
        const QByteArray escrito = testsupport::readFile(ruta());
        EXPECT_EQ(SinClave(escrito), c.despues);

        // Every record reads back whole, and the password deciphers.
        LectorBases lector(escrito);
        RegistroBases ultimo;
        int registros = 0;
        while (!lector.Fin()) {
            ultimo = lector.Lee();
            ++registros;
        }
        // A file with earlier text holds one record, so two are expected. The blanks after a CR LF
        // must not be read as a record of their own.
        EXPECT_EQ(registros, c.antes.trimmed().isEmpty() ? 1 : 2);
        EXPECT_EQ(ultimo.Nombre, QStringLiteral("DEMO / SRV1"));
        EXPECT_EQ(ultimo.Servidor, QStringLiteral("SRV1"));
        // The enciphered text differs at each write, so the password is compared after
        // deciphering.
        EXPECT_EQ(gUtiles().Desencripta(ultimo.Password), QStringLiteral("DEMO"));
    }
}

TEST_F(ArchivoBasesTest, FieldsThatWouldBreakTheFileAreRefusedAndNothingIsWritten)
{
    dir_.write(QStringLiteral("BASES.TXT"), "A / B,A,A,x,B\r\n");
    // A comma would add a field and a line break would cut the record in two; a leading quote is
    // refused as well.
    for (const QString& base : {QStringLiteral("DE,MO"), QStringLiteral("DE\r\nMO"), QStringLiteral("\"DEMO")}) {
        try {
            AgregaConexionBases(QStringLiteral("X / Y"), base, QStringLiteral("X"), QStringLiteral("X"),
                                QStringLiteral("Y"));
            ADD_FAILURE() << "accepted " << base.toStdString();
        } catch (const vb::VbError& e) {
            // 5 is VB's "Invalid procedure call or argument".
            EXPECT_EQ(e.number(), 5);
        }
    }
    // The same bytes as before, with the old password still a plain x, show that the file was not
    // rewritten either.
    EXPECT_EQ(testsupport::readFile(ruta()), QByteArray("A / B,A,A,x,B\r\n"));
}

TEST_F(ArchivoBasesTest, ReaderSplitsRecordsAtCommasAndAnyLineEnd)
{
    // The records end in CR, CR LF, LF and the end of the text, in that order. The third has
    // blanks around its name, which the reader trims, and the colon of S1:1433 does not split the
    // server.
    LectorBases lector("UNO / S1,UNO,U1,c1,S1:1433\rDOS / S2,DOS,U2,c2,S2\r\n  TRES / S3 , TRES,U3,c3,S3\nCUATRO / "
                       "S4,CUATRO,U4,c4,S4");
    QStringList nombres;
    QStringList servidores;
    while (!lector.Fin()) {
        const RegistroBases r = lector.Lee();
        nombres << r.Nombre;
        servidores << r.Servidor;
    }
    EXPECT_EQ(nombres, QStringList({"UNO / S1", "DOS / S2", "TRES / S3", "CUATRO / S4"}));
    EXPECT_EQ(servidores, QStringList({"S1:1433", "S2", "S3", "S4"}));
}

TEST_F(ArchivoBasesTest, FileEndingInsideARecordFailsWithInputPastEnd)
{
    LectorBases lector("UNO / S1,UNO,U1,c1,S1\r\nDOS / S2,DOS\r\n");
    lector.Lee();
    // The second record has begun, so the reader is not at its end although three fields are
    // missing.
    ASSERT_FALSE(lector.Fin());
    RegistroBases r;
    try {
        // Fills the caller's record, so the fields read before the error can still be checked; a
        // returned record would be lost with the throw.
        lector.Lee(r);
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.number(), 62);
    }
    // The fields read before the end stay, as the suite's reading left them.
    EXPECT_EQ(r.Nombre, QStringLiteral("DOS / S2"));
    EXPECT_EQ(r.Base, QStringLiteral("DOS"));
}

} // namespace

// A FIFO named BASES.TXT is neither read nor added to, and never waited on.
TEST_F(ArchivoBasesTest, AFifoIsNotAddedTo)
{
    ASSERT_TRUE(testsupport::creaFifo(ruta()));
    // Opening a FIFO can block until its other end is opened, so the call runs under sinEsperarA.
    const long numero = testsupport::sinEsperarA(ruta(), [] {
        try {
            AgregaConexionBases(QStringLiteral("DEMO / SRV1"), QStringLiteral("DEMO"), QStringLiteral("ANA"),
                                QStringLiteral("ana"), QStringLiteral("SRV1"));
        } catch (const vb::VbError& e) {
            return e.number();
        }
        // Says that the call was accepted, which fails the check below. It is a long so that both
        // returns of the lambda have one type.
        return 0L;
    });
    // 75 is VB's "Path/File access error".
    EXPECT_EQ(numero, 75);
}

// Date literals: the form every server reads the same way, by connection.
#include <gtest/gtest.h>

#include "data/FechaSql.h"
#include "platform/vb/Locale.h"

// Checks that dates become SQL text in a form chosen from the connection string, and that typed
// dates are read day first. The server name counts as well as the provider: SQLOLEDB with (sqlite)
// gets 2024-06-01, with SRV01 it gets 20240601.
TEST(FechaSql, LiteralsByServerKind)
{
    const QDate d(2024, 6, 1);
    const QDateTime dt(d, QTime(15, 32, 7));
    struct Caso {
        const char* cadena;
        const char* fecha;
        const char* fechaHora;
    } casos[] = {
        {"PROVIDER=SQLOLEDB;Server=(sqlite)\\demo;Database =DEMO;", "2024-06-01", "2024-06-01 15:32:07"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\KELO\\BASE.MDB;", "2024-06-01", "2024-06-01 15:32:07"},
        // 1 June on a server whatever its date order or language.
        {"PROVIDER=SQLOLEDB;Server=SRV01;Database =KELO;", "20240601", "20240601 15:32:07"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(textosql::FechaSql(d, QString::fromLatin1(c.cadena)), QString::fromLatin1(c.fecha)) << c.cadena;
        EXPECT_EQ(textosql::FechaHoraSql(dt, QString::fromLatin1(c.cadena)), QString::fromLatin1(c.fechaHora)) << c.cadena;
    }
}

TEST(FechaSql, TypedDatesAreReadDayFirst)
{
    QDate f;
    EXPECT_TRUE(textosql::FechaTexto(QStringLiteral(" 01/06/2024 "), f));
    EXPECT_EQ(f, QDate(2024, 6, 1));
    // A valid date followed by other text is refused whole, not cut down to its date part.
    for (const char* malo : {"", "31/02/2024", "12:30", "01/06/2024' --", "abc"})
        EXPECT_FALSE(textosql::FechaTexto(QString::fromLatin1(malo), f)) << malo;
}

#include <gtest/gtest.h>

#include "platform/vb/Text1252.h"

TEST(Windows1252, SpanishLettersAndEuroRoundTrip)
{
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("ñ"), QByteArray("\xF1")},
        {QStringLiteral("á"), QByteArray("\xE1")},
        {QStringLiteral("€"), QByteArray("\x80")},
        {QStringLiteral("Ñandú ¿Añó? 100€"), QByteArray("\xD1" "and\xFA \xBF" "A\xF1\xF3? 100\x80")},
        {QStringLiteral("plain"), QByteArray("plain")},
        {QString(), QByteArray()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vb::toWindows1252(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(vb::fromWindows1252(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(vb::toWindows1252(QStringLiteral("a中b😀c")), QByteArray("a?b?c"));
    // The five undefined bytes read as the control characters of the same value.
    EXPECT_EQ(vb::fromWindows1252(QByteArray("x\x81y\x9D")), QString(QStringLiteral("x") + QChar(0x81) +
                                                                    QStringLiteral("y") + QChar(0x9D)));
    // ... and are written back as those bytes: every byte read goes back as it was.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(vb::toWindows1252(vb::fromWindows1252(all)), all);
}

TEST(Windows1252, FixedFieldsArePaddedCutAndReadByBytes)
{
    EXPECT_EQ(vb::fixedField(QStringLiteral("ñandú"), 8), QByteArray("\xF1" "and\xFA   "));
    EXPECT_EQ(vb::fixedField(QStringLiteral("abcdef"), 3), QByteArray("abc"));
    EXPECT_EQ(vb::fixedField(QStringLiteral("x"), 0), QByteArray());

    QByteArray record("0123456789");
    vb::writeFixedField(record, 2, 3, QStringLiteral("é"));
    EXPECT_EQ(record, QByteArray("01\xE9  56789"));
    vb::writeFixedField(record, 12, 4, QStringLiteral("end"));   // grows with blanks
    EXPECT_EQ(record, QByteArray("01\xE9  56789  end "));

    EXPECT_EQ(vb::readFixedField(record, 2, 3), QStringLiteral("é  "));
    EXPECT_EQ(vb::readFixedField(record, 13, 10), QStringLiteral("nd "));   // cut at the record's end
    EXPECT_EQ(vb::readFixedField(record, 40, 2), QString());
}

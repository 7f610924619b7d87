#include <gtest/gtest.h>

#include "platform/vb/Strings.h"
#include "support/TestSupport.h"

TEST(Strings, TrimRemovesOnlyBlanks)
{
    struct Caso {
        const char* texto;
        const char* trim;
        const char* ltrim;
        const char* rtrim;
    };
    const Caso casos[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"  a b  ", "a b", "a b  ", "  a b"},
        {"\tx \n", "\tx \n", "\tx \n", "\tx \n"},
        {" \tx\t ", "\tx\t", "\tx\t ", " \tx\t"},
    };
    for (const Caso& c : casos) {
        const QString t = QString::fromUtf8(c.texto);
        EXPECT_EQ(vb::Trim(t), QString::fromUtf8(c.trim)) << c.texto;
        EXPECT_EQ(vb::LTrim(t), QString::fromUtf8(c.ltrim)) << c.texto;
        EXPECT_EQ(vb::RTrim(t), QString::fromUtf8(c.rtrim)) << c.texto;
    }
}

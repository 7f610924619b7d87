/*
 * Drives cStringBuilder through appends, inserts, removals and searches, checking both the text
 * and the capacity held for it. Capacity moves in whole chunks and stays after Remove, while
 * HeapMinimize trims it and Clear drops it. Insert and Remove count positions from 0, but Find
 * counts from 1 and answers 0 when nothing matches. Calls with bad arguments raise a VbError and
 * must leave the text or chunk size as it was.
 */
#include "productweb/json/cStringBuilder.h"

#include "platform/vb/VbError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs one call and returns the number of its VbError, or 0 if it raised none.
long errorDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vb::VbError& e) {
        return e.number();
    }
    return 0;
}

TEST(cStringBuilder, CapacityGrowsInWholeChunks)
{
    cStringBuilder sb;
    EXPECT_EQ(sb.Length(), 0);
    EXPECT_EQ(sb.Capacity(), 0);
    EXPECT_EQ(sb.ChunkSize(), 8192);
    EXPECT_EQ(sb.toString(), QString());

    sb.Append(QStringLiteral("x"));
    EXPECT_EQ(sb.Capacity(), 8192);
    EXPECT_EQ(sb.Length(), 1);

    cStringBuilder diezMil;
    // 10,000 characters do not fit one chunk of 8192, so two are taken: 16384.
    diezMil.Append(QString(10000, QLatin1Char('a')));
    EXPECT_EQ(diezMil.Capacity(), 16384);
    EXPECT_EQ(diezMil.Length(), 10000);

    cStringBuilder chico;
    chico.setChunkSize(10);
    // 25 characters in chunks of 10 need three chunks, hence 30.
    chico.TheString(QString(25, QLatin1Char('b')));
    EXPECT_EQ(chico.Capacity(), 30);
    EXPECT_EQ(chico.toString(), QString(25, QLatin1Char('b')));
    // A shorter text keeps the capacity; an empty one empties the buffer.
    chico.TheString(QStringLiteral("c"));
    EXPECT_EQ(chico.Capacity(), 30);
    EXPECT_EQ(chico.toString(), QStringLiteral("c"));
    chico.TheString(QString());
    EXPECT_EQ(chico.Capacity(), 0);
    EXPECT_EQ(chico.Length(), 0);

    cStringBuilder nl;
    nl.AppendNL(QStringLiteral("x"));
    EXPECT_EQ(nl.toString(), QStringLiteral("x\r\n"));
    EXPECT_EQ(nl.Length(), 3);
}

TEST(cStringBuilder, ManyAppendsKeepTheText)
{
    cStringBuilder sb;
    sb.setChunkSize(7);
    QString esperado;
    for (int i = 0; i < 500; ++i) {
        const QString parte = QString::number(i) + QLatin1Char(',');
        sb.Append(parte);
        esperado += parte;
        // Checked after every append: whole chunks, room for the text, and less spare room than
        // one chunk plus the piece just added. ASSERT stops at the first step that breaks this.
        ASSERT_EQ(sb.Capacity() % 7, 0);
        ASSERT_GE(sb.Capacity(), sb.Length());
        ASSERT_LT(sb.Capacity() - sb.Length(), 7 + parte.size());
    }
    EXPECT_EQ(sb.toString(), esperado);
}

TEST(cStringBuilder, InsertAndRemove)
{
    cStringBuilder sb;
    sb.Append(QStringLiteral("abcde"));
    // Position 5 is the end of "abcde", so this insert appends. The text then has 6 characters,
    // and 7 is refused.
    sb.Insert(5, QStringLiteral("f"));
    EXPECT_EQ(sb.toString(), QStringLiteral("abcdef"));
    EXPECT_EQ(errorDe([&] { sb.Insert(7, QStringLiteral("x")); }), 9);
    EXPECT_EQ(errorDe([&] { sb.Insert(-1, QStringLiteral("x")); }), 9);
    EXPECT_EQ(sb.toString(), QStringLiteral("abcdef"));
    sb.Insert(0, QStringLiteral("<"));
    EXPECT_EQ(sb.toString(), QStringLiteral("<abcdef"));

    cStringBuilder grande;
    grande.Append(QStringLiteral("12345"));
    // The insert outgrows the first chunk, so the buffer must grow and still keep "12" before the
    // new text and "345" after it.
    grande.Insert(2, QString(20000, QLatin1Char('z')));
    const QString t = grande.toString();
    EXPECT_EQ(t.size(), 20005);
    EXPECT_EQ(t.left(2), QStringLiteral("12"));
    EXPECT_EQ(t.right(3), QStringLiteral("345"));
    EXPECT_EQ(t.mid(2, 20000), QString(20000, QLatin1Char('z')));

    cStringBuilder r;
    r.Append(QStringLiteral("abcdef"));
    r.Remove(1, 2);
    EXPECT_EQ(r.toString(), QStringLiteral("adef"));
    // The text has 4 characters, so starting at 1 and removing 4 runs past the end. A start of 5
    // is refused even when there is nothing to remove.
    EXPECT_EQ(errorDe([&] { r.Remove(1, r.Length()); }), 9);
    EXPECT_EQ(errorDe([&] { r.Remove(5, 0); }), 9);
    EXPECT_EQ(errorDe([&] { r.Remove(0, -1); }), 9);
    EXPECT_EQ(errorDe([&] { r.Remove(-1, 1); }), 9);
    EXPECT_EQ(r.toString(), QStringLiteral("adef"));
    const int capacidad = r.Capacity();
    r.Remove(0, r.Length());
    EXPECT_EQ(r.toString(), QString());
    EXPECT_EQ(r.Capacity(), capacidad);
}

TEST(cStringBuilder, FindSearchesTheTextInUse)
{
    cStringBuilder sb;
    sb.Append(QStringLiteral("abc"));
    // desde counts from 1, and 0 or -3 search from the beginning; a start past the end finds
    // nothing. compara 1 ignores case, 0 does not. The "c " row shows that spare capacity after
    // the text is not searched, and an empty buscado is found at desde itself.
    struct Caso {
        const char* buscado;
        int desde;
        int compara;
        int esperado;
    } casos[] = {
        {"c", 0, 0, 3}, {"a", 2, 0, 0}, {"B", 0, 1, 2}, {"b", 0, 0, 2}, {"B", 0, 0, 0},
        {"bc", 2, 0, 2}, {"c ", 0, 0, 0}, {"", 2, 0, 2}, {"c", 4, 0, 0}, {"a", -3, 0, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.buscado);
        EXPECT_EQ(sb.Find(QString::fromUtf8(c.buscado), c.desde, c.compara), c.esperado);
    }
}

TEST(cStringBuilder, HeapMinimizeClearAndChunkSize)
{
    cStringBuilder sb;
    sb.Append(QString(3 * 8192, QLatin1Char('a')));
    EXPECT_EQ(sb.Capacity(), 3 * 8192);
    // Leaves one character in three chunks, so that HeapMinimize has two to give back.
    sb.Remove(1, sb.Length() - 1);
    sb.HeapMinimize();
    EXPECT_EQ(sb.Capacity(), 8192);
    EXPECT_EQ(sb.toString(), QStringLiteral("a"));

    sb.setChunkSize(100);
    // Clear drops text and capacity but keeps the chunk size set just before.
    sb.Clear();
    EXPECT_EQ(sb.ChunkSize(), 100);
    EXPECT_EQ(sb.Capacity(), 0);
    EXPECT_EQ(sb.Length(), 0);

    EXPECT_EQ(errorDe([&] { sb.setChunkSize(0); }), 5);
    EXPECT_EQ(errorDe([&] { sb.setChunkSize(-8); }), 5);
    EXPECT_EQ(sb.ChunkSize(), 100);
    // A chunk of more than 2,147,483,647 bytes overflows and is not taken.
    EXPECT_EQ(errorDe([&] { sb.setChunkSize(1 << 30); }), 6);
    EXPECT_EQ(sb.ChunkSize(), 100);
}

} // namespace

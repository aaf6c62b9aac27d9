/*
 * Tests decoding of UTF-8 that arrives in chunks cut at any byte. One function counts the bytes of
 * an unfinished last character; the decoder returns the finished text and keeps such bytes in a
 * carry that the caller passes to the next call. One carry therefore belongs to one stream of
 * chunks, fed in order. Invalid bytes become replacement characters and are not held back.
 */
#include "sources/Utf8Chunks.h"

#include <gtest/gtest.h>

namespace {

struct TailCase {
    const char *name;
    QByteArray bytes;
    // Number of bytes at the end that still wait for the rest of their character. For "a", E2, 82
    // it is 2, because E2 announces three bytes and two are there.
    qsizetype expected;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes.
void PrintTo(const TailCase &value, std::ostream *out)
{
    *out << value.name;
}

class IncompleteTail : public ::testing::TestWithParam<TailCase> { };

TEST_P(IncompleteTail, CountsBytesOfAnUnfinishedLastCharacter)
{
    EXPECT_EQ(incompleteUTF8TailLength(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, IncompleteTail,
    ::testing::Values(TailCase{"empty", QByteArray(), 0}, TailCase{"ascii", "abc", 0},
        TailCase{"lone_two_byte_lead", "a\xC3", 1}, TailCase{"complete_two_bytes", "a\xC3\xA9", 0},
        TailCase{"three_byte_lead_only", "a\xE2", 1},
        TailCase{"three_byte_two_of_three", "a\xE2\x82", 2},
        TailCase{"three_byte_complete", "a\xE2\x82\xAC", 0},
        TailCase{"four_byte_three_of_four", "\xF0\x9F\x98", 3},
        TailCase{"four_byte_complete", "\xF0\x9F\x98\x80", 0},
        TailCase{"only_continuations_reaching_start", "\x80\x80", 0},
        // Three continuations: the fourth byte from the end decides, whatever it is.
        TailCase{"three_continuations_after_ascii", "a\x80\x80\x80", 0},
        TailCase{"three_continuations_after_four_byte_lead", "\xF0\x80\x80\x80", 0},
        TailCase{"invalid_lead_byte", "a\xFF", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DecodeUTF8Chunk, KeepsACharacterSplitOverChunksWhole)
{
    // U+20AC EURO SIGN is E2 82 AC; split 1 + 2.
    QByteArray carry;
    EXPECT_EQ(decodeUTF8Chunk("price \xE2", carry), QByteArray("price "));
    EXPECT_EQ(carry, QByteArray("\xE2"));
    // The carried E2 goes in front of 82 AC and completes the euro sign, so the carry ends up
    // empty.
    EXPECT_EQ(decodeUTF8Chunk("\x82\xAC!", carry), QByteArray("\xE2\x82\xAC!"));
    EXPECT_TRUE(carry.isEmpty());
}

TEST(DecodeUTF8Chunk, SplitsAFourByteCharacterOneByteAtATime)
{
    const QByteArray smile("\xF0\x9F\x98\x80");
    QByteArray carry;
    QByteArray text;
    for (const char byte : smile)
        text += decodeUTF8Chunk(QByteArrayView(&byte, 1), carry);
    // Giving out one of the first three bytes early, as a replacement character, would make the
    // joined text differ.
    EXPECT_EQ(text, smile);
    EXPECT_TRUE(carry.isEmpty());
}

TEST(DecodeUTF8Chunk, ReplacesInvalidBytesAndStaysValid)
{
    QByteArray carry;
    // The literal is split because a hex escape takes every hex digit that follows, so the "b"
    // would join the FF. The C3 starts a two-byte character, but "(" cannot continue it.
    const QByteArray text = decodeUTF8Chunk("a\xFF"
                                            "b\xC3(c",
        carry);
    const QString decoded = QString::fromUtf8(text);
    EXPECT_TRUE(decoded.startsWith(u'a'));
    EXPECT_TRUE(decoded.contains(QChar(0xFFFD)));
    EXPECT_TRUE(decoded.contains(u'b'));
    EXPECT_TRUE(decoded.endsWith(QStringLiteral("(c")));
    // An invalid byte left in the text would turn into U+FFFD on decoding and come back as three
    // other bytes, so the round trip would not match.
    EXPECT_EQ(QString::fromUtf8(text).toUtf8(), text) << "the result is valid UTF-8";
    EXPECT_TRUE(carry.isEmpty());
}

TEST(DecodeUTF8Chunk, EmptyChunkWithoutCarryGivesNothing)
{
    QByteArray carry;
    EXPECT_TRUE(decodeUTF8Chunk({}, carry).isEmpty());
    EXPECT_TRUE(carry.isEmpty());
}

TEST(TrimmedErrorText, DecodesInvalidBytesWithReplacementsInsteadOfDroppingTheText)
{
    const QString text = trimmedErrorText("  log: bad \xFF archive\n");
    EXPECT_EQ(text, QStringLiteral("log: bad ") + QChar(0xFFFD) + QStringLiteral(" archive"));
}

} // namespace

/*
 * Pins hexDigitValue() to 0 to 15 for the ASCII hex digits tried and to -1 for the other
 * characters in the table.
 */
#include "base/HexDigit.h"

#include <gtest/gtest.h>

namespace {

TEST(HexDigit, OnlyAsciiDigitsAndLettersAToFInEitherCaseHaveAValue)
{
    struct Case {
        char16_t c;
        int value;
    };
    // '/', ':', '@', '`' and 'g' border the valid ranges and catch off-by-one bounds. U+0161 has
    // the low byte 0x61, 'a', so cutting it to eight bits would wrongly give 10.
    const Case cases[] = {
        {u'0', 0},
        {u'9', 9},
        {u'a', 10},
        {u'f', 15},
        {u'A', 10},
        {u'F', 15},
        {u'g', -1},
        {u'G', -1},
        {u'/', -1},
        {u':', -1},
        {u'@', -1},
        {u'`', -1},
        {u' ', -1},
        {u'x', -1},
        // Other digits and letters, and characters whose low byte is a hex digit.
        {u'\uFF10', -1},
        {u'\uFF21', -1},
        {u'\u0663', -1},
        {u'\u0161', -1},
        {u'\u0130', -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hexDigitValue(QChar(c.c)), c.value) << int(c.c);
}

} // namespace

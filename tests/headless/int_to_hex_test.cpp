/*
 * Checks the hexadecimal formatting functions, the AnsiString they return and the Exception that
 * carries one. One table of values drives two tests: the first compares the returned string and
 * the computed length, the second writes the same field into a guarded buffer. The AnsiString
 * tests compare character addresses as well as text, to tell shared storage from separate storage.
 */
#include "runtime/AnsiString.h"
#include "runtime/Exception.h"
#include "runtime/IntToHex.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>

struct HexCase {
    int value;
    // The least width, not a limit: a longer number keeps its digits, and zero or less still gives
    // at least one digit.
    int digits;
    const char* expected;
};

void PrintTo(const HexCase& c, std::ostream* out)
{
    *out << "IntToHex(" << c.value << ", " << c.digits << ") = " << c.expected;
}

class IntToHexTest : public testing::TestWithParam<HexCase> {};

TEST_P(IntToHexTest, WritesTheBitPatternZeroPadded)
{
    const auto& c = GetParam();
    EXPECT_EQ(IntToHex(c.value, c.digits), AnsiString(c.expected));
    EXPECT_EQ(IntToHexLength(c.value, c.digits), static_cast<int>(std::strlen(c.expected)));
}

// Into a buffer with a guard on each side: the field and nothing beyond it.
TEST_P(IntToHexTest, WritesIntoABufferNoMoreThanTheField)
{
    const auto& c = GetParam();
    const std::string field = c.expected;
    // Eight guard characters stand on each side. For "F" the buffer has 17 characters, the field
    // goes to index 8, and a terminating zero written at index 9 would fail the comparison.
    std::string buffer(field.size() + 16, '#');
    IntToHexInto(c.value, c.digits, buffer.data() + 8);
    EXPECT_EQ(buffer, std::string(8, '#') + field + std::string(8, '#'));
}

// Negative values have eight digits before padding, so -1 at width 10 gets two zeros in front of
// FFFFFFFF. The cast on 0x89ABCDEFu is needed because the value does not fit an int and braces
// refuse the narrowing.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntToHexTest,
    testing::Values(HexCase{0, 8, "00000000"}, HexCase{0x1A2B, 8, "00001A2B"}, HexCase{-1, 8, "FFFFFFFF"},
                    HexCase{INT_MIN, 8, "80000000"}, HexCase{-2, 2, "FFFFFFFE"}, // negative: pattern, no sign
                    HexCase{0x01234567, 8, "01234567"}, HexCase{static_cast<int>(0x89ABCDEFu), 8, "89ABCDEF"},
                    HexCase{0x12345, 2, "12345"}, // below natural width: not cut
                    HexCase{0xABC, 0, "ABC"}, HexCase{0, 0, "0"}, HexCase{7, -3, "7"},
                    HexCase{0x0FEDCBA, 7, "0FEDCBA"}, HexCase{0xF, 1, "F"},
                    HexCase{-1, 10, "00FFFFFFFF"}, // above eight digits: padded, never a sign
                    HexCase{0x7FFFFFFF, 12, "00007FFFFFFF"}, HexCase{0x10, 9, "000000010"}));

TEST(AnsiStringTest, ConcatenatesComparesAndMeasures)
{
    AnsiString a("ab");
    const AnsiString b = a + "cd";
    a += AnsiString("x");
    EXPECT_EQ(b, AnsiString("abcd"));
    EXPECT_EQ(b.Length(), 4);
    EXPECT_STREQ(a.c_str(), "abx");
    EXPECT_LT(AnsiString("abc"), AnsiString("abd"));
    EXPECT_TRUE(AnsiString().IsEmpty());
    // A null pointer has to give the empty string; the cast gives it the type const char*.
    EXPECT_EQ(AnsiString(static_cast<const char*>(nullptr)), AnsiString(""));
}

// A copy is the same characters until one of the two is changed; the one
// that changes gets its own, and the other keeps the old text.
TEST(AnsiStringTest, CopiesShareTheirCharactersUntilOneIsChanged)
{
    struct Change {
        const char* name;
        void (*apply)(AnsiString&);
        const char* changed;
    };
    // Both ways of changing a string are tried; the lambdas capture nothing, which lets them
    // convert to plain function pointers.
    const Change changes[] = {
        {"Data", [](AnsiString& s) { s.Data()[0] = 'X'; }, "Xne shared line"},
        {"+=", [](AnsiString& s) { s += "!"; }, "one shared line!"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const AnsiString original("one shared line");
        AnsiString copy(original);
        AnsiString assigned;
        assigned = original;
        // On two const char* values EXPECT_EQ compares addresses, not characters, so this proves
        // sharing; EXPECT_STREQ below compares the text.
        EXPECT_EQ(copy.c_str(), original.c_str());
        EXPECT_EQ(assigned.c_str(), original.c_str());

        change.apply(copy);
        EXPECT_NE(copy.c_str(), original.c_str());
        EXPECT_STREQ(copy.c_str(), change.changed);
        EXPECT_STREQ(original.c_str(), "one shared line");
        // With three holders, changing one must leave the other two still sharing.
        EXPECT_EQ(assigned.c_str(), original.c_str());
    }
}

// The value that holds its characters alone writes them in place.
TEST(AnsiStringTest, AnUnsharedValueChangesInPlace)
{
    AnsiString line(32, '0');
    // Kept only to compare addresses: Data() on an unshared string must not move the characters.
    const char* before = line.c_str();
    line.Data()[31] = '1';
    EXPECT_EQ(line.c_str(), before);
    EXPECT_EQ(line, AnsiString(std::string(31, '0') + "1"));
}

TEST(ExceptionTest, CarriesItsMessage)
{
    try {
        throw Exception("disk on fire");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, AnsiString("disk on fire"));
        EXPECT_STREQ(e.what(), "disk on fire");
    }
}

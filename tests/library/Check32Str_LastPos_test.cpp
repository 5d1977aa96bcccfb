// string_last_pos and string_last_pos_ext search a long text without a table
// of its character starts (four bytes for each character): they run under an
// address-space cap that such a table passes. Short texts give the positions
// of before, multi-byte and cut characters included.
#include <string>

#include "HugeSizeCap.h"
#include "MathBuiltinFixture.h"

namespace {

struct Check32StrLastPos : LibraryTest {};

TEST_F(Check32StrLastPos, ALongTextIsSearchedInItsOwnMemory)
{
    // 100 million characters: their starts would take 400 MB.
    constexpr double kCharacters = 100000000.0;
    RValue* text = &Call("string_repeat", {S("a"), N(kCharacters)});
    RValue* a = S("a");
    RValue* b = S("b");
    RValue* empty = S("");
    RValue* far = N(1e12);
    RValue* five = N(5);
    double lastA = 0, lastB = -1, lastEmpty = 0, extA = 0, extFar = 0;
    {
        HugeSizeCap cap(uint64_t(256) << 20);
        ASSERT_TRUE(cap.Active());
        lastA = Real("string_last_pos", {a, text});
        lastB = Real("string_last_pos", {b, text});
        lastEmpty = Real("string_last_pos", {empty, text});
        extA = Real("string_last_pos_ext", {a, text, five});
        extFar = Real("string_last_pos_ext", {empty, text, far});
    }
    EXPECT_EQ(lastA, kCharacters);
    EXPECT_EQ(lastB, 0);
    EXPECT_EQ(lastEmpty, kCharacters);
    EXPECT_EQ(extA, 5);
    EXPECT_EQ(extFar, kCharacters + 1);  // the end counts as position length + 1
}

TEST_F(Check32StrLastPos, PositionsCountCharacters)
{
    struct Case {
        const char* name;
        const char* sub;
        const char* text;
        double start;  // for the _ext form
        double want;
    };
    const Case cases[] = {
        {"string_last_pos", "b", "abcb", 0, 4},
        {"string_last_pos", "b",
         "\xC3\xA9"
         "b\xF0\x9F\x98\x80"
         "b",
         0, 4},
        {"string_last_pos", "", "\xC3\xA9z", 0, 2},
        {"string_last_pos", "", "", 0, 0},
        {"string_last_pos", "bc", "abcb", 0, 2},
        {"string_last_pos", "abcbx", "abcb", 0, 0},
        {"string_last_pos", "\xA9", "\xC3\xA9", 0, 0},  // a match begins only where a character does
        {"string_last_pos", "\xE2", "a\xE2", 0, 2},     // a cut last character
        {"string_last_pos_ext", "b", "abcb", 3, 2},
        {"string_last_pos_ext", "b", "abcb", 4, 4},
        {"string_last_pos_ext", "c", "abc", 10, 3},
        {"string_last_pos_ext", "b",
         "\xC3\xA9"
         "b\xC3\xA9"
         "b",
         3, 2},
        {"string_last_pos_ext", "b", "abcb", 0, 0},
        {"string_last_pos_ext", "b", "abcb", -2, 0},
        {"string_last_pos_ext", "b", "abcb", 1, 0},
        {"string_last_pos_ext", "", "abc", 2, 2},
        {"string_last_pos_ext", "", "abc", 9, 4},
        {"string_last_pos_ext", "", "", 1, 1},
    };
    for (const Case& c : cases) {
        const double got = std::string(c.name) == "string_last_pos" ? Real(c.name, {S(c.sub), S(c.text)})
                                                                    : Real(c.name, {S(c.sub), S(c.text), N(c.start)});
        EXPECT_EQ(got, c.want) << c.name << " '" << c.sub << "' in '" << c.text << "' from " << c.start;
    }
}

}  // namespace

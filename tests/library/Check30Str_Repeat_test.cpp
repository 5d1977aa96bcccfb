// string_repeat makes a long result once, at its size: the repeat of a text
// takes its own length in memory (not twice that for a built copy handed to
// the string) and holds the text over and over, byte for byte.
#include <string>

#include "HugeSizeCap.h"
#include "MathBuiltinFixture.h"

namespace {

struct Check30StrRepeat : LibraryTest {};

TEST_F(Check30StrRepeat, ALongRepeatTakesItsOwnLengthInMemory)
{
    // 160 MB under a cap of 256 MB above what is mapped: one copy fits, two
    // do not.
    constexpr double kCopies = 10 * 1024 * 1024;
    const std::string piece = "0123456789abcde\xC3\xA9";  // 17 bytes, 16 characters
    RValue* count = N(kCopies);
    RValue* text = S(piece.c_str());
    RValue* result = Own();
    {
        HugeSizeCap cap(uint64_t(256) << 20);
        ASSERT_TRUE(cap.Active());
        int32_t id = -1;
        ASSERT_TRUE(Function_Find("string_repeat", &id));
        RValue* args[] = {text, count};
        Builtin_Call(nullptr, nullptr, *result, 2, id, args);
    }
    ASSERT_EQ(result->kind, (uint32_t)VALUE_STRING);
    const char* out = RValue_GetText(result);
    ASSERT_NE(out, nullptr);
    const size_t bytes = size_t(kCopies) * piece.size();
    ASSERT_EQ(strlen(out), bytes);
    for (size_t at : {size_t(0), size_t(17), bytes / 2 - bytes / 2 % 17, bytes - 17})
        EXPECT_EQ(std::string(out + at, 17), piece) << at;
    EXPECT_EQ(Real("string_length", {result}), kCopies * 16);
}

TEST_F(Check30StrRepeat, CountsAndTextsOfEveryKind)
{
    struct Case {
        RValue* text;
        RValue* count;
        std::string want;
    };
    const Case cases[] = {
        {S("ab"), N(3), "ababab"},
        {S("ab"), N(1), "ab"},
        {S("ab"), N(2.9), "abab"},
        {S("ab"), N(0), ""},
        {S("ab"), N(-3), ""},
        {S(""), N(1e18), ""},
        {S("\xE2"), N(3), "\xE2\xE2\xE2"},
        {N(7), N(5), "77777"},
        {S("xy"), S("2"), "xyxy"},
        {S("x"), N(33), std::string(33, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(Text("string_repeat", {c.text, c.count}), c.want) << Show(*c.count);
}

}  // namespace

// string_copy, string_delete and the trims make a long result once, at its
// size: under an address-space cap that one copy of the text fits and two do
// not, they still give the whole result, byte for byte.
#include <string>

#include "HugeSizeCap.h"
#include "MathBuiltinFixture.h"

namespace {

// Runs the text built-ins on a 168 MB text and checks the length and both ends of each result. The
// long test calls the built-in through its table row, with the cap in force for that call alone;
// its result is read and released after the cap has ended. The second test gives short texts with
// multi-byte, cut and blank characters.
struct Check32StrOneCopy : LibraryTest {};

TEST_F(Check32StrOneCopy, ALongCopyDeleteOrTrimTakesItsOwnLengthInMemory)
{
    // 168 MB of "ab ": one more copy fits under 256 MB, two do not.
    constexpr double kPieces = 56 * 1024 * 1024;
    const size_t bytes = size_t(kPieces) * 3;
    RValue* text = &Call("string_repeat", {S("ab "), N(kPieces)});
    ASSERT_EQ(Real("string_byte_length", {text}), (double)bytes);
    struct Case {
        const char* name;
        std::vector<RValue*> args;
        size_t length;
        const char* head;
        const char* tail;
    };
    // Deleting two characters from position 3 of "ab ab ab " takes the first space and the next
    // "a", so the head reads "abb ab" and two bytes go.
    const Case cases[] = {
        {"string_copy", {text, N(2), N(1e12)}, bytes - 1, "b ab", "b ab "},
        {"string_delete", {text, N(3), N(2)}, bytes - 2, "abb ab", "b ab "},
        {"string_trim", {text}, bytes - 1, "ab ab", "ab ab"},
        {"string_trim_end", {text}, bytes - 1, "ab ab", "ab ab"},
        {"string_trim_start", {text, A({S("a")})}, bytes - 1, "b ab", "b ab "},
    };
    for (const Case& c : cases) {
        RValue* result = Own();
        {
            HugeSizeCap cap(uint64_t(256) << 20);
            ASSERT_TRUE(cap.Active());
            const int32_t row = Function_FindBuiltin(c.name);
            ASSERT_GE(row, 0) << c.name;
            std::vector<RValue> list;
            for (RValue* a : c.args) list.push_back(*a);
            BuiltinFunctionEntry* saved = g_CurrentBuiltin;
            // The current built-in is global, so it names the row being run and is put back
            // afterwards.
            g_CurrentBuiltin = &g_BuiltinFunctions[row];
            g_BuiltinFunctions[row].fn(*result, nullptr, nullptr, (int32_t)list.size(), list.data());
            g_CurrentBuiltin = saved;
        }
        ASSERT_EQ(result->kind, (uint32_t)VALUE_STRING) << c.name;
        const char* out = RValue_GetText(result);
        ASSERT_NE(out, nullptr) << c.name;
        // The tail check below counts back from c.length, so a shorter result has to stop here.
        ASSERT_EQ(strlen(out), c.length) << c.name;
        EXPECT_EQ(std::string(out, strlen(c.head)), c.head) << c.name;
        EXPECT_EQ(std::string(out + c.length - strlen(c.tail)), c.tail) << c.name;
        // Released in each round, or the long results would pile up.
        RValue_Release(result);
    }
}

TEST_F(Check32StrOneCopy, ShortTextsAsBefore)
{
    EXPECT_EQ(Text("string_copy", {S("a\xC3\xA9\xF0\x9F\x98\x80z"), N(2), N(2)}), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(Text("string_copy", {S("abc"), N(4), N(1)}), "");
    // The cut last byte counts as a character, and a count past the end stops there.
    EXPECT_EQ(Text("string_copy", {S("a\xE2"), N(2), N(5)}), "\xE2");
    EXPECT_EQ(Text("string_delete", {S("a\xC3\xA9"
                                       "bc"),
                                     N(2), N(2)}),
              "ac");
    EXPECT_EQ(Text("string_delete", {S("abc"), N(3), N(9)}), "ab");
    EXPECT_EQ(Text("string_delete", {S("abc"), N(1), N(3)}), "");
    EXPECT_EQ(Text("string_char_at", {S("a\xF0\x9F\x98\x80"), N(2)}), "\xF0\x9F\x98\x80");
    // U+2003 is a blank to the trim, as is U+00A0 below.
    EXPECT_EQ(Text("string_trim", {S(" \xE2\x80\x83 ")}), "");
    EXPECT_EQ(Text("string_trim", {S("\xC2\xA0x y\t")}), "x y");
}

}  // namespace

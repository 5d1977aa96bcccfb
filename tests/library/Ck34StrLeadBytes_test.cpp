// Broken UTF-8 through the string built-ins: a character's byte length comes
// from its first byte alone (a stray continuation byte leads a two-byte
// character, 0xF8-0xFF a three-byte one), a character the end cuts short
// ends at the terminator, and a search matches only where a character starts.
#include <string>

#include "MathBuiltinFixture.h"

namespace {

struct Ck34StrLeadBytes : LibraryTest {};

TEST_F(Ck34StrLeadBytes, EveryWalkerStepsByTheFirstByte)
{
    const char* const stray =
        "a\x80"
        "b";                                          // 'a', then 0x80 'b' as one character
    const char* const wide = "\xF8\x88\x80\x80\x80";  // F8 88 80, then 80 80
    const char* const cut = "\xC3";                   // a two-byte lead and the end
    const char* const inside = "\xC3\xA9\xA9";        // e-acute, then A9 as a lead
    const char* const splitText = "\xC3\xA9y\xA9z";   // A9 inside e-acute, then one as a lead
    struct Case {
        const char* name;
        std::vector<RValue*> args;
        std::string want;  // the result's printed text
    };
    const Case cases[] = {
        {"string_length", {S(stray)}, "2"},
        {"string_length", {S(wide)}, "1"},  // counts bytes that are not continuation bytes
        {"string_char_at",
         {S(stray), N(2)},
         "\x80"
         "b"},
        {"string_char_at", {S(wide), N(2)}, "\x80\x80"},
        {"string_char_at", {S(cut), N(1)}, cut},
        {"string_ord_at", {S(stray), N(2)}, "34"},    // (0x80 & 0x1F) << 6 | ('b' & 0x3F)
        {"string_ord_at", {S(wide), N(1)}, "33280"},  // (0xF8 & 0x0F) << 12 | (0x88 & 0x3F) << 6
        {"string_ord_at", {S(cut), N(2)}, "0"},       // just past the end
        {"string_ord_at", {S(cut), N(3)}, "-1"},      // the end met during the walk
        {"string_pos", {S("\xA9"), S(inside)}, "2"},  // not at the e-acute's second byte
        {"string_count", {S("\x80"), S(wide)}, "1"},  // only the second character begins with 0x80
        {"string_last_pos", {S("\x80"), S(wide)}, "2"},
        {"string_replace_all", {S(wide), S("\x80"), S("Z")}, "\xF8\x88\x80ZZ"},
        {"string_delete", {S(stray), N(2), N(1)}, "a"},
        {"string_copy", {S(cut), N(1), N(5)}, cut},
        {"string_insert", {S("X"), S(cut), N(2)}, "\xC3X"},
        {"string_upper",
         {S(stray)},
         "A\x80"
         "b"},
        {"string_split", {S(splitText), S("\xA9")}, "[ \"\xC3\xA9y\",\"z\" ]"},
    };
    for (const Case& c : cases) {
        RValue* result = Own();
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
        std::vector<RValue*> args = c.args;
        Builtin_Call(nullptr, nullptr, *result, (int32_t)args.size(), id, args.data());
        EXPECT_EQ(Show(*result), c.want) << c.name << " (case " << (&c - cases) << ")";
    }
}

}  // namespace

// The trims with one argument drop whitespace characters only. A character
// the end of the text cuts short reads its missing bytes as zeros, which can
// make up a space the text does not hold ("\xE2" alone reads as U+2000); such
// a character is kept, as are its bytes.
#include <string>

#include "MathBuiltinFixture.h"

namespace trim_cut_character {

using Check28Str_TrimCutCharacter = LibraryTest;

TEST_F(Check28Str_TrimCutCharacter, ACutSequenceIsNotWhitespace)
{
    struct Case {
        const char* text;
        const char* trimmed;  // by string_trim
        const char* start;    // by string_trim_start
        const char* end;      // by string_trim_end
    };
    const Case cases[] = {
        // Cut short at the end: kept whole, whatever the zeros would read as.
        {"x\xE2", "x\xE2", "x\xE2", "x\xE2"},
        {"\xE2", "\xE2", "\xE2", "\xE2"},
        {"\xE2\x80", "\xE2\x80", "\xE2\x80", "\xE2\x80"},
        {"\xE3\x80", "\xE3\x80", "\xE3\x80", "\xE3\x80"},
        {"\xE1\x9A", "\xE1\x9A", "\xE1\x9A", "\xE1\x9A"},
        {" a \xE2", "a \xE2", "a \xE2", " a \xE2"},
        {"  \xE2\x80", "\xE2\x80", "\xE2\x80", "  \xE2\x80"},
        // Whole whitespace characters still go: U+2000, U+3000, U+1680, NEL.
        {"\xE2\x80\x80" "a\xE3\x80\x80", "a", "a\xE3\x80\x80", "\xE2\x80\x80" "a"},
        {"\xE1\x9A\x80" "b\xC2\x85", "b", "b\xC2\x85", "\xE1\x9A\x80" "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextOf(CallRow("string_trim", {S(c.text)})), c.trimmed);
        EXPECT_EQ(TextOf(CallRow("string_trim_start", {S(c.text)})), c.start);
        EXPECT_EQ(TextOf(CallRow("string_trim_end", {S(c.text)})), c.end);
    }
}

}  // namespace trim_cut_character

// string_lower and string_upper over text whose last character is cut short
// by the end of the string (a name or line cut at a byte count): the missing
// bytes are not in the text, so no letter is made up from them.
#include <string>

#include "MathBuiltinFixture.h"

namespace {

struct CaseMapCut : LibraryTest {};

TEST_F(CaseMapCut, Check25Math_CutShortLastCharacterKeepsItsBytes)
{
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // A lone two-byte lead reads as U+00C0 with a zero tail: lowered it
        // became the two bytes of U+00E0, a letter the text never held.
        {"string_lower", "AB\xC3", "ab\xC3"},
        {"string_lower", "\xC3\x89\xC3", "\xC3\xA9\xC3"},
        // Three-byte lead with one of two continuations: U+10C0 would lower
        // to a three-byte U+2D20.
        {"string_lower", "x\xE1\x83", "x\xE1\x83"},
        // Four-byte lead with two of three continuations stays as it is.
        {"string_upper", "a\xF0\x9F", "A\xF0\x9F"},
        // Whole characters around it are still mapped.
        {"string_upper", "\xC3\xA9z\xC3", "\xC3\x89Z\xC3"},
        {"string_lower", "\xC3\x89", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.name, {S(c.text)}), std::string(c.expected)) << c.name << " of a text of "
                                                                     << std::string(c.text).size() << " bytes";
    }
}

}  // namespace

// Case mapping of texts that hold sequences decoding to the code point 0: the
// characters after them must survive the mapping.
#include <string>

#include "MathBuiltinFixture.h"

namespace {

using TextBufferCheckCaseTest = LibraryTest;

TEST_F(TextBufferCheckCaseTest, OverlongZeroSequencesDoNotEndTheMappedText)
{
    const struct {
        const char* fn;
        const char* text;
        const char* mapped;
    } kRows[] = {
        {"string_upper", "\xC0\x80" "abc", "\xC0\x80" "ABC"},          // two-byte form of 0
        {"string_lower", "X\xE0\x80\x80Y", "x\xE0\x80\x80y"},          // three-byte form
        {"string_lower", "\xF0\x80\x80\x80Z\xC3\x89", "\xF0\x80\x80\x80z\xC3\xA9"},  // four-byte form
        {"string_upper", "a\xC0\x80", "A\xC0\x80"},                    // at the end
    };
    for (const auto& row : kRows) {
        RValue& r = Call(row.fn, {S(row.text)});
        ASSERT_EQ(r.kind & KIND_MASK, VALUE_STRING) << row.fn << " " << row.text;
        EXPECT_EQ(std::string(RValue_GetText(&r)), row.mapped) << row.fn << " " << row.text;
    }
}

}  // namespace

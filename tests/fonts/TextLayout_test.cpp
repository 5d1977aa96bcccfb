// Line breaking and wrapping over a test font whose every glyph advances 10.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "render/Graphics_TextLayout.h"

namespace {

// Ignores font and character, so a line is ten times its length wide: "AB CD" needs 50, which is
// why it stays whole at 50 and splits at 40.
int32_t FixedShift(const void*, uint32_t) { return 10; }

std::vector<std::string> Lines(const char* text, int32_t width)
{
    TStringList list;
    Text_Layout(text, width, &list, FixedShift, nullptr);
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        std::string s;
        // A line is a zero-terminated run of 32-bit code points. The cast keeps a single char of
        // each, so the texts passed in have to stay ASCII.
        for (const uint32_t* p = list.Line(i); *p != 0; ++p) s += static_cast<char>(*p);
        out.push_back(s);
    }
    return out;
}

using L = std::vector<std::string>;

}  // namespace

TEST(TextLayout, BreaksAndWraps)
{
    struct Case {
        const char* text;
        int32_t width;
        L lines;
    } cases[] = {
        {"", -1, {}},
        {"ABC", -1, {"ABC"}},
        {"A\nB", -1, {"A", "B"}},
        {"A\rB", -1, {"A", "B"}},
        {"A\r\nB", -1, {"A", "B"}},
        {"A\n\rB", -1, {"A", "B"}},
        {"A\r\n\nB", -1, {"A", "B"}},   // CR LF then LF: one break
        {"A\n\nB", -1, {"A", "", "B"}},
        {"\nA", -1, {"", "A"}},
        {"A\n", -1, {"A"}},
        {"A\r\n", -1, {"A"}},
        {"A B C", 10000000, {"A B C"}},  // the no-wrap width itself
        {"A B C", -1, {"A B C"}},
        {"AB CD", 20, {"AB", "CD"}},    // the line ends exactly at the width
        {"AB CD", 40, {"AB", "CD"}},
        {"AB CD", 50, {"AB CD"}},
        {"AB    CD", 30, {"AB", "", "CD"}},  // a run of spaces filling the width becomes an empty line
        {"  AB", 40, {"  AB"}},         // leading spaces stay
        {"ABCDEFG HI", 30, {"ABCDEFG", "HI"}},  // an overlong word stays whole
        {"AB\nCD EF", 30, {"AB", "CD", "EF"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << '"' << c.text << "\" width " << c.width;
}

TEST(TextLayout, UnableToFitIsReportedOnceAndKeepsEarlierLines)
{
    ConsoleCapture console;
    // Width 5 is below one advance, so not even the first character fits. Both lines are too wide,
    // yet the exact comparison that follows allows a single report.
    EXPECT_EQ(Lines("AB\nCD", 5), (L{}));
    EXPECT_EQ(std::string(console.release.Text()), "string \"AB\nCD\" with width 5 - unable to fit\ncallstack - \n");
    console.release.Clear();
    EXPECT_EQ(Lines("A\n\nBC", 5), (L{}));
    // The empty line needs no width, so it is stored before "A" fails, and the failure does not
    // take it back.
    EXPECT_EQ(Lines("\nA", 5), (L{""}));
    EXPECT_EQ(Lines("A", 0), (L{}));
}

TEST(TextLayout, NullTextLeavesListAndBreakSpaces)
{
    TStringList list;
    Text_Layout("A\nB", -1, &list, FixedShift, nullptr);
    // The list is filled first because an empty one could not show whether null text clears it:
    // "A" and "B" must both survive.
    Text_Layout(nullptr, -1, &list, FixedShift, nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(String32_Length(list.Line(0)), 1);
    for (uint32_t cp : {0u, 9u, 13u, 0x20u, 0x85u, 0x1680u, 0x2006u, 0x2008u, 0x2028u, 0x3000u})
        EXPECT_TRUE(Text_IsBreakSpace(cp)) << cp;
    // The no-break spaces must not end a line. 0x2007 is one too, though its neighbours 0x2006 and
    // 0x2008 do break.
    for (uint32_t cp : {0xA0u, 0x2007u, 0x202Fu, 0x41u}) EXPECT_FALSE(Text_IsBreakSpace(cp)) << cp;
}

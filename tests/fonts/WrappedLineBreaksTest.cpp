// Line breaks in wrapped text: a wrap width the text never reaches must give
// the lines of unwrapped text, and CR LF, LF CR, CR and LF must break alike
// at any width. A line of spaces alone, a word overflowing the width and a
// line broken at a space where the width runs out used to leave the break
// that ended them unremembered, so the other half of a CR LF (or LF CR) pair
// made a second break, or was drawn as a character of the next line.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_TextLayout.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int kWrapW = 96, kWrapH = 96;
constexpr double kWideEnough = 1000;  // wider than any of the texts below

// Each text with the number of lines it has unwrapped.
const struct {
    const char* text;
    int lines;
} kWrapCases[] = {
    {" \r\nA", 2},
    {"A\r\n \r\nB", 3},
    {"A\n  \n\rB", 3},
    {"\n \rA", 3},
    {"\r \nA", 3},
    {" \n\r\rA", 2},  // LF CR and a further CR make one break
    {"A\r\n\r\nB", 3},  // an empty line between two pairs
    {"A \r\nB", 2},     // spaces after a word
};

class Check23Fonts_WrappedLineBreaks : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kWrapW, kWrapH);
    }
    void TearDown() override
    {
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    std::vector<uint32_t> Drawn(const std::function<void()>& draw)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        draw();
        GR_Batch_Flush();
        return Read(target);
    }
};

int32_t TenPixels(const void*, uint32_t) { return 10; }

TEST_F(Check23Fonts_WrappedLineBreaks, AWidthNeverReachedGivesTheUnwrappedLines)
{
    const double h = CallBuiltin("string_height", {Str("A")}).val;
    ASSERT_GT(h, 0);
    for (const auto& c : kWrapCases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(CallBuiltin("string_height", {Str(c.text)}).val, c.lines * h);
        EXPECT_EQ(CallBuiltin("string_height_ext", {Str(c.text), Num(-1), Num(kWideEnough)}).val, c.lines * h);
        // The lines themselves: no half of a break pair is left in a line.
        TStringList wrapped, plain;
        Text_Layout(c.text, int32_t(kWideEnough), &wrapped, TenPixels, nullptr);
        Text_Layout(c.text, -1, &plain, TenPixels, nullptr);
        ASSERT_EQ(wrapped.Count(), plain.Count());
        for (int32_t i = 0; i < wrapped.Count(); ++i) {
            std::u32string a, b;
            for (const uint32_t* p = wrapped.Line(i); *p != 0; ++p) a += char32_t(*p);
            for (const uint32_t* p = plain.Line(i); *p != 0; ++p) b += char32_t(*p);
            EXPECT_EQ(a.find_first_of(U"\r\n"), std::u32string::npos) << "line " << i;
            while (!b.empty() && b.back() == U' ') b.pop_back();  // wrapping cuts trailing spaces at the end
            while (!a.empty() && a.back() == U' ') a.pop_back();
            EXPECT_TRUE(a == b) << "line " << i;
        }
    }
}

TEST_F(Check23Fonts_WrappedLineBreaks, WrappedTextIsDrawnWhereUnwrappedTextIs)
{
    for (const auto& c : kWrapCases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const std::vector<uint32_t> plain = Drawn([&] { CallBuiltin("draw_text", {Num(4), Num(4), Str(c.text)}); });
        const std::vector<uint32_t> wrapped = Drawn(
            [&] { CallBuiltin("draw_text_ext", {Num(4), Num(4), Str(c.text), Num(-1), Num(kWideEnough)}); });
        int lit = 0;
        for (const uint32_t v : plain) lit += (v & 0xFFFFFF) != 0;
        ASSERT_GT(lit, 10);
        EXPECT_TRUE(wrapped == plain);
    }
}

// Each of these with LF, CR LF, LF CR and CR as its break, wrapped at one to
// five advances of the built-in font: a word wider than the width before the
// break, a line ending at the width on a space before it, a line of spaces.
TEST_F(Check23Fonts_WrappedLineBreaks, EveryKindOfBreakWrapsAlikeAtAnyWidth)
{
    const double advance = CallBuiltin("string_width", {Str("A")}).val;
    ASSERT_GT(advance, 0);
    const char* texts[] = {"AAAA\nB", "AB \nC", "  \nA", "AB CD\nE", "A\nBBB CC\nD"};
    for (const char* text : texts) {
        for (int chars = 1; chars <= 5; ++chars) {
            const double width = chars * advance;
            std::string variants[4];
            for (const char* p = text; *p != 0; ++p) {
                const bool lf = *p == '\n';
                variants[0] += *p;
                variants[1] += lf ? "\r\n" : std::string(1, *p);
                variants[2] += lf ? "\n\r" : std::string(1, *p);
                variants[3] += lf ? '\r' : *p;
            }
            SCOPED_TRACE(testing::PrintToString(std::string(text)) + " at " + std::to_string(chars) + " advances");
            const double height = CallBuiltin("string_height_ext", {Str(variants[0].c_str()), Num(-1), Num(width)}).val;
            const std::vector<uint32_t> drawn = Drawn(
                [&] { CallBuiltin("draw_text_ext", {Num(4), Num(4), Str(variants[0].c_str()), Num(-1), Num(width)}); });
            for (int v = 1; v < 4; ++v) {
                EXPECT_EQ(CallBuiltin("string_height_ext", {Str(variants[v].c_str()), Num(-1), Num(width)}).val, height)
                    << "variant " << v;
                EXPECT_TRUE(Drawn([&] {
                                CallBuiltin("draw_text_ext",
                                            {Num(4), Num(4), Str(variants[v].c_str()), Num(-1), Num(width)});
                            }) == drawn)
                    << "variant " << v;
            }
        }
    }
}

}  // namespace

// Text laid out from outside: broken UTF-8 measures and draws as the
// characters its decoder reads, with no empty lines behind them; a long text
// in a box (a sequence's text track) with runs of spaces throughout.
#include <algorithm>
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_TextLayout.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kCheck8LayoutW = 64, kCheck8LayoutH = 48;

class TextCheck8Layout : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kCheck8LayoutW, kCheck8LayoutH);
    }
    void TearDown() override
    {
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    // A sprite font of 8 x 8 white frames for the characters given.
    RValue Check8LayoutFont(const char* characters)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (size_t f = 0; f < std::string(characters).size(); ++f) bitmaps.emplace_back(8, 8, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return CallBuiltin("font_add_sprite_ext", {Num(Sprite_Add(s)), Str(characters), Bool(0), Num(0)});
    }
    // The text drawn bottom-aligned at the foot of the target: the box of its
    // lit pixels (top, bottom, left, right) and their count.
    std::vector<int> Check8LayoutDrawn(const char* text, double width)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_text_ext", {Num(4), Num(kCheck8LayoutH - 4), Str(text), Num(-1), Num(width)});
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        std::vector<int> box = {kCheck8LayoutH, -1, kCheck8LayoutW, -1, 0};
        for (int y = 0; y < kCheck8LayoutH; ++y)
            for (int x = 0; x < kCheck8LayoutW; ++x) {
                if ((p[size_t(y) * kCheck8LayoutW + size_t(x)] & 0xFF) < 128) continue;
                box = {std::min(box[0], y), std::max(box[1], y), std::min(box[2], x), std::max(box[3], x), box[4] + 1};
            }
        return box;
    }
};

// A lead byte followed by bytes that do not continue it decodes, with them,
// to one character: the broken text is laid out, measured and drawn as the
// well-formed text of the same characters. It used to be counted as one
// character per byte that is not a continuation byte, which left empty code
// points at the end of the text: empty lines in the height, and
// bottom-aligned text drawn that much higher.
TEST_F(TextCheck8Layout, BrokenUtf8IsLaidOutAsTheCharactersItDecodesTo)
{
    CallBuiltin("draw_set_font", {Check8LayoutFont("ABC\xC3\x81\xE1\x81\x81")});
    CallBuiltin("draw_set_valign", {Num(2)});
    struct Case {
        const char* broken;
        const char* same;  // the characters it decodes to, well formed
    };
    const Case cases[] = {
        {"\xE0\x41\x42", "B"},
        {"A\xE0\x41\x42 C", "AB C"},
        {"C\xC3\x41 AB", "C\xC3\x81 AB"},
        {"\xF0\x41\x41\x41 A\nB", "\xE1\x81\x81 A\nB"},
    };
    for (const Case& c : cases)
        for (double width : {-1.0, 8.0, 16.0, 24.0}) {
            const std::string at = std::string(c.same) + " at width " + std::to_string(int(width));
            EXPECT_EQ(CallBuiltin("string_height_ext", {Str(c.broken), Num(-1), Num(width)}).val,
                      CallBuiltin("string_height_ext", {Str(c.same), Num(-1), Num(width)}).val)
                << at;
            EXPECT_EQ(CallBuiltin("string_width_ext", {Str(c.broken), Num(-1), Num(width)}).val,
                      CallBuiltin("string_width_ext", {Str(c.same), Num(-1), Num(width)}).val)
                << at;
            EXPECT_EQ(Check8LayoutDrawn(c.broken, width), Check8LayoutDrawn(c.same, width)) << at;
        }
    // One line of one glyph, as drawn.
    EXPECT_EQ(CallBuiltin("string_height_ext", {Str("\xE0\x41\x42"), Num(-1), Num(8)}).val, 8);
}

// A quarter of a megabyte of words, each followed by a run of three spaces,
// wrapped in a box four words wide: every run becomes one space and every
// line holds four words. Each run used to move the whole rest of the text
// (seconds for this text, minutes for a megabyte).
TEST_F(TextCheck8Layout, ALongTextWithRunsOfSpacesWrapsInABox)
{
    CallBuiltin("draw_set_font", {Check8LayoutFont("AB")});
    constexpr size_t kWords = 52429;  // of "AB" and three spaces; one on the last line
    std::string text;
    for (size_t w = 0; w < kWords; ++w) text += "AB   ";
    TextElementList list;
    float widest = 0, height = 0;
    Text_LayoutElement(text.c_str(), &list, 100, 0, 0, true, 0, 0, 0, &widest, &height);
    ASSERT_EQ(list.lines.size(), (kWords + 3) / 4);
    size_t fours = 0;
    for (size_t i = 0; i + 1 < list.lines.size(); ++i) {
        std::string line;
        for (const uint32_t* p = list.buffer.data() + list.lines[i].start; *p != 0; ++p) line += char(*p);
        fours += line == "AB AB AB AB" && list.lines[i].width == 88;
    }
    EXPECT_EQ(fours, list.lines.size() - 1);
    EXPECT_EQ(widest, 88);
    EXPECT_EQ(height, 8.0f * float(list.lines.size()));
}

}  // namespace

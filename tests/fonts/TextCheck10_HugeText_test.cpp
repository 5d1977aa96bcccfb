// Texts of millions of characters measured through the built-ins: a line
// wider than 2^24 pixels measures as the sum of its advances.
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "render/Graphics_Batch.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

class TextCheck10HugeText : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(32, 16);
    }
    void TearDown() override
    {
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    // A sprite font of one 8 x 8 white "A" set as the font; with a
    // separation of 5 it advances 13 pixels (an odd advance, which a float
    // sum cannot keep above 2^24).
    void Check10HugeFont()
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(8, 8, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        CallBuiltin("draw_set_font",
                    {CallBuiltin("font_add_sprite_ext", {Num(Sprite_Add(s)), Str("A"), Bool(false), Num(5)})});
    }
};

// Two million glyphs of 13 pixels used to measure 25,290,600 pixels instead of 26,000,000; two lines of
// them measure as wide as one and twice as high.
TEST_F(TextCheck10HugeText, AVeryLongLineMeasuresAsTheSumOfItsAdvances)
{
    Check10HugeFont();
    ASSERT_EQ(CallBuiltin("string_width", {Str("AAA")}).val, 39);
    struct Case {
        size_t characters;
        double width;
    };
    for (const Case c : {Case{1000000, 13000000}, Case{2000000, 26000000}}) {
        const std::string line(c.characters, 'A');
        EXPECT_EQ(CallBuiltin("string_width", {Str(line.c_str())}).val, c.width) << c.characters;
        const std::string twoLines = line + "\n" + line;
        EXPECT_EQ(CallBuiltin("string_width_ext", {Str(twoLines.c_str()), Num(-1), Num(-1)}).val, c.width) << c.characters;
        EXPECT_EQ(CallBuiltin("string_height", {Str(twoLines.c_str())}).val, 16) << c.characters;
    }
}


// A right-aligned line of two million glyphs ends where one glyph does: its
// last two glyphs lie at 4..11 and 17..24 of the row. Its pen used to be a
// float, which drifted by some hundred thousand pixels along the line, and
// nothing of it showed. Drawn with culling on, as a game draws.
TEST_F(TextCheck10HugeText, ARightAlignedVeryLongLineEndsAtItsPlace)
{
    Check10HugeFont();
    CallBuiltin("draw_set_halign", {Num(2)});
    g_Render.draw.cullingDisabled = false;
    for (const size_t n : {size_t(2), size_t(2000000)}) {
        const std::string line(n, 'A');
        for (const char* name : {"draw_text", "draw_text_colour"}) {
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            const RValue white = Num(0xFFFFFF);
            if (std::string(name) == "draw_text") CallBuiltin(name, {Num(30), Num(4), Str(line.c_str())});
            else CallBuiltin(name, {Num(30), Num(4), Str(line.c_str()), white, white, white, white, Num(1)});
            GR_Batch_Flush();
            const std::vector<uint32_t> p = Read(target);
            std::string row;
            for (int x = 0; x < 32; ++x) row += (p[6 * 32 + size_t(x)] & 0xFF) > 96 ? '#' : '.';
            EXPECT_EQ(row, "....########.....########.......") << name << " of " << n;
        }
    }
}

}  // namespace

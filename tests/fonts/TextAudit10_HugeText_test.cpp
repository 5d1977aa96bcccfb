// Texts of millions of characters measured through the built-ins: a line
// wider than 2^24 pixels measures as the sum of its advances.
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

class TextAudit10HugeText : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(32, 16);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
};

// Glyphs of 8 pixels with a separation of 5 advance 13 pixels each (an odd
// advance, which a float sum cannot keep above 2^24). Two million of them
// used to measure 25,290,600 pixels instead of 26,000,000; two lines of
// them measure as wide as one and twice as high.
TEST_F(TextAudit10HugeText, AVeryLongLineMeasuresAsTheSumOfItsAdvances)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, RGBA(255, 255, 255));
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(frames), 0, 0);
    const RValue font = CallBuiltin("font_add_sprite_ext", {Num(Sprite_Add(s)), Str("A"), Bool(false), Num(5)});
    CallBuiltin("draw_set_font", {font});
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

}  // namespace

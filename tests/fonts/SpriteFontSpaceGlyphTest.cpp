// A sprite font always has a space: font_add_sprite_ext adds one when the
// characters that become glyphs (one per frame) hold none, also when the
// character list names a space only past the sprite's last frame. Without it
// the spaces of a text were skipped with no advance and its words ran
// together, measured and drawn.
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "render/Graphics_Batch.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kSpaceW = 48, kSpaceH = 16;
constexpr int kGlyphW = 6, kGlyphH = 8;

class Check25FontSpriteSpace : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kSpaceW, kSpaceH);
    }
    void TearDown() override
    {
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    // A sprite of `frames` white 6 x 8 frames.
    static int32_t Sprite(int32_t frames)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (int32_t f = 0; f < frames; ++f) bitmaps.emplace_back(kGlyphW, kGlyphH, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    // The columns of the target's middle row lit by the draw.
    std::vector<int> LitColumns()
    {
        const std::vector<uint32_t> p = Read(target);
        std::vector<int> lit;
        for (int x = 0; x < kSpaceW; ++x)
            if ((p[size_t(kGlyphH / 2) * kSpaceW + size_t(x)] & 0xFF) > 128) lit.push_back(x);
        return lit;
    }
};

// The character lists give the space within the frames, past them, or not at
// all; each font measures and draws "a b" with a gap of one glyph's width.
TEST_F(Check25FontSpriteSpace, TheSpaceOfATextAdvancesWhateverTheListGives)
{
    const struct {
        const char* characters;
        int32_t frames;
    } cases[] = {{"ab ", 3}, {"ab", 2}, {"ab c", 2}, {"abc d", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters);
        const RValue font = CallBuiltin("font_add_sprite_ext", {Num(Sprite(c.frames)), Str(c.characters), Bool(false), Num(0)});
        ASSERT_TRUE(Font_Exists(font.v32));
        CallBuiltin("draw_set_font", {font});
        const FontGlyph* space = Font_Get(font.v32)->FindGlyph(' ');
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->character, ' ');
        EXPECT_EQ(space->shift, kGlyphW);
        EXPECT_EQ(CallBuiltin("string_width", {Str("a b")}).val, 3 * kGlyphW);

        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_text", {Num(0), Num(0), Str("a b")});
        GR_Batch_Flush();
        const std::vector<int> lit = LitColumns();
        ASSERT_EQ(lit.size(), size_t(2 * kGlyphW));
        EXPECT_EQ(lit.front(), 0);
        EXPECT_EQ(lit[kGlyphW - 1], kGlyphW - 1);
        EXPECT_EQ(lit[kGlyphW], 2 * kGlyphW);  // "b" after the space's advance
        EXPECT_EQ(lit.back(), 3 * kGlyphW - 1);
    }
}

}  // namespace

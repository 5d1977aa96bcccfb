// Fonts that cannot show what they were asked for say so on the error
// console: a sprite font over a sprite with nothing to take glyphs from
// (made, replaced, by first character or by mapping), and a font file's
// glyphs too large for its glyph cache, which draw nothing, once each until
// the cache is laid out again.
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Error.h"
#include "render/Graphics_Batch.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kRefusalW = 96, kRefusalH = 48;

class Check21Font_RefusalLines : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kRefusalW, kRefusalH);
        headlessWas = g_ErrorDisplay.headless;
        g_ErrorDisplay.headless = true;
    }
    void TearDown() override
    {
        StopTextBuiltins();
        g_FontTexturePageSize = 1024;
        g_ErrorAbortRequested = false;
        g_ErrorDisplay.headless = headlessWas;
        RenderTest::TearDown();
    }
    bool headlessWas = false;
    static int32_t FramesSprite(int32_t count)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (int32_t f = 0; f < count; ++f) bitmaps.emplace_back(8, 8, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    int LitPixels()
    {
        GR_Batch_Flush();
        int n = 0;
        for (const uint32_t v : Read(target)) n += (v & 0xFF) > 96;
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        return n;
    }
};

TEST_F(Check21Font_RefusalLines, ASpriteWithoutPageEntriesMakesNoFontAndSaysWhy)
{
    const int32_t bare = Sprite_Add(new CSprite());  // exists, no frames, no page entries
    const int32_t good = FramesSprite(3);
    const RValue kept = CallBuiltin("font_add_sprite", {Num(good), Num(65), Bool(0), Num(0)});
    ASSERT_GE(int32_t(uint32_t(kept.bits)), 0);
    const struct {
        const char* name;
        std::vector<RValue> args;
        double result;  // the font index or the success
    } cases[] = {
        {"font_add_sprite", {Num(bare), Num(65), Bool(1), Num(0)}, -1},
        {"font_add_sprite_ext", {Num(bare), Str("ABC"), Bool(0), Num(0)}, -1},
        {"font_replace_sprite", {kept, Num(bare), Num(65), Bool(0), Num(0)}, 0},
        {"font_replace_sprite_ext", {kept, Num(bare), Str("ABC"), Bool(1), Num(0)}, 0},
    };
    for (const auto& c : cases) {
        ConsoleCapture console;
        const RValue r = CallBuiltin(c.name, c.args);
        const double got = (r.kind & KIND_MASK) == VALUE_REF ? double(int32_t(uint32_t(r.bits))) : r.val;
        EXPECT_EQ(got, c.result) << c.name;
        const std::string said = console.error.Text();
        EXPECT_EQ(Count(said, "the sprite has no texture page entries"), 1u) << c.name << ": " << said;
        EXPECT_NE(said.find("Font from sprite"), std::string::npos) << c.name;
    }
    // The replaced font is still the one made from the good sprite.
    EXPECT_EQ(CallBuiltin("font_get_first", {kept}).val, 32);
    // A sprite that can be a font adds no line.
    ConsoleCapture console;
    EXPECT_GE(int32_t(uint32_t(CallBuiltin("font_add_sprite_ext", {Num(good), Str("xyz"), Bool(1), Num(1)}).bits)), 0);
    EXPECT_EQ(std::string(console.error.Text()).find("texture page entries"), std::string::npos) << console.error.Text();
}

TEST_F(Check21Font_RefusalLines, GlyphsTooLargeForTheCacheAreNamedOnceAndDrawNothing)
{
    // A cache texture of 16 x 16 pixels holds glyphs of 12 pixels, not of 48.
    g_FontTexturePageSize = 16;
    const RValue big = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(36), Bool(0), Bool(0), Num(32), Num(127)});
    g_FontTexturePageSize = 1024;
    ASSERT_NE(Font_Get(int32_t(uint32_t(big.bits))), nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    CallBuiltin("draw_set_font", {big});
    {
        ConsoleCapture console;
        CallBuiltin("draw_text", {Num(4), Num(4), Str("MWM")});
        EXPECT_EQ(LitPixels(), 0);
        const std::string said = console.error.Text();
        EXPECT_EQ(Count(said, "glyph U+004D"), 1u) << said;
        EXPECT_EQ(Count(said, "glyph U+0057"), 1u) << said;
        EXPECT_NE(said.find("does not fit the glyph cache texture of 16 x 16 pixels"), std::string::npos) << said;
        EXPECT_NE(said.find("DejaVuSans.ttf"), std::string::npos) << said;
    }
    {
        // Drawn again (and measured), the refused glyphs are not tried nor named again.
        ConsoleCapture console;
        CallBuiltin("draw_text", {Num(4), Num(4), Str("MW")});
        CallBuiltin("string_width", {Str("WM")});
        EXPECT_EQ(LitPixels(), 0);
        EXPECT_EQ(std::string(console.error.Text()), "");
    }
    // The same face in a cache large enough draws and says nothing.
    const RValue roomy = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(36), Bool(0), Bool(0), Num(32), Num(127)});
    CallBuiltin("draw_set_font", {roomy});
    ConsoleCapture console;
    CallBuiltin("draw_text", {Num(4), Num(4), Str("MW")});
    EXPECT_GT(LitPixels(), 100);
    EXPECT_EQ(std::string(console.error.Text()), "");
}

}  // namespace

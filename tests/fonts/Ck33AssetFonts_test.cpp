// Sprite fonts whose sprite is deleted and fonts deleted while set for
// drawing, through the font built-ins as game code calls them: the drawing
// forms draw nothing of a missing sprite, the font keeps its metrics and
// names, a replacement from the deleted sprite is refused and one from a live
// sprite draws again.
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Error.h"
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

constexpr int kCk33AssetW = 64, kCk33AssetH = 32;

class Ck33AssetFonts : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kCk33AssetW, kCk33AssetH);
        headlessWas = g_ErrorDisplay.headless;
        g_ErrorDisplay.headless = true;
    }
    void TearDown() override
    {
        StopTextBuiltins();
        g_ErrorAbortRequested = false;
        g_ErrorDisplay.headless = headlessWas;
        RenderTest::TearDown();
    }
    bool headlessWas = false;

    // A sprite of the given number of 4 x 4 white frames.
    static int32_t WhiteSprite(uint32_t frames)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (uint32_t f = 0; f < frames; ++f) bitmaps.emplace_back(4, 4, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    static double Number(RValue r)
    {
        const double v = (r.kind & KIND_MASK) == VALUE_REF ? static_cast<int32_t>(r.bits & 0xFFFFFFFFu) : r.val;
        RValue_Release(&r);
        return v;
    }
    static std::string Text(RValue r)
    {
        std::string s = RValue_GetText(&r) ? RValue_GetText(&r) : "<none>";
        RValue_Release(&r);
        return s;
    }
    // Whether the call raised a script error holding the message.
    template <class F>
    static bool Reports(F call, const char* message)
    {
        return ReportedScriptError(call).find(message) != std::string::npos;
    }
    // The lit pixels after each drawing form draws "ABA" with the current font.
    std::vector<int> LitByForm()
    {
        const std::vector<std::vector<RValue>> forms = {
            {Num(1), Num(1), Str("ABA")},
            {Num(1), Num(1), Str("ABA"), Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF), Num(1)},
            {Num(1), Num(1), Str("ABA"), Num(1), Num(1), Num(0)},
            {Num(1), Num(1), Str("ABA"), Num(1), Num(1), Num(10), Num(0xFFFFFF), Num(0xFFFFFF), Num(0xFFFFFF),
             Num(0xFFFFFF), Num(1)}};
        const char* names[] = {"draw_text", "draw_text_colour", "draw_text_transformed",
                               "draw_text_transformed_colour"};
        std::vector<int> lit;
        for (size_t k = 0; k < forms.size(); ++k) {
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            CallBuiltin(names[k], forms[k]);
            GR_Batch_Flush();
            int n = 0;
            for (uint32_t p : Read(target)) n += (p & 0xFF) > 128;
            lit.push_back(n);
        }
        return lit;
    }
};

TEST_F(Ck33AssetFonts, ASpriteFontWhoseSpriteIsDeletedDrawsNothingAndKeepsItsMetrics)
{
    const int32_t sprite = WhiteSprite(2), other = WhiteSprite(2);
    const double font = Number(CallBuiltin("font_add_sprite", {Num(sprite), Num('A'), Bool(0), Num(1)}));
    ASSERT_EQ(font, 0);
    CallBuiltin("draw_set_font", {Num(font)});
    for (int lit : LitByForm()) EXPECT_GT(lit, 0);
    const double width = Number(CallBuiltin("string_width", {Str("ABA")}));
    EXPECT_GT(width, 0);

    EXPECT_EQ(Number(CallBuiltin("sprite_delete", {Num(sprite)})), 1);
    for (int lit : LitByForm()) EXPECT_EQ(lit, 0);
    EXPECT_EQ(Number(CallBuiltin("string_width", {Str("ABA")})), width);
    EXPECT_EQ(Text(CallBuiltin("font_get_fontname", {Num(font)})), "__newsprite0");
    EXPECT_EQ(Number(CallBuiltin("font_get_first", {Num(font)})), ' ');
    // A replacement from the deleted sprite is refused; from a live one the
    // font draws again.
    double replaced = -1;
    EXPECT_TRUE(Reports(
        [&] {
            replaced = Number(CallBuiltin("font_replace_sprite", {Num(font), Num(sprite), Num('A'), Bool(0), Num(1)}));
        },
        "Trying to replace font from non-existing sprite."));
    EXPECT_EQ(replaced, 0);
    EXPECT_TRUE(Reports(
        [&] {
            CallBuiltin("font_add_sprite", {Num(sprite), Num('A'), Bool(0), Num(1)});
        },
        "Trying to create font from non-existing sprite."));
    EXPECT_EQ(Font_Count(), 1);
    EXPECT_EQ(Number(CallBuiltin("font_replace_sprite", {Num(font), Num(other), Num('A'), Bool(0), Num(1)})), 1);
    for (int lit : LitByForm()) EXPECT_GT(lit, 0);
}

TEST_F(Ck33AssetFonts, AFontDeletedWhileSetDrawsAsTheDefaultUntilItsSlotIsFilledAgain)
{
    const int32_t sprite = WhiteSprite(2);
    CallBuiltin("draw_set_font", {Num(-1)});
    const std::vector<int> byDefault = LitByForm();
    const double font = Number(CallBuiltin("font_add_sprite", {Num(sprite), Num('A'), Bool(0), Num(1)}));
    CallBuiltin("draw_set_font", {Num(font)});
    const std::vector<int> bySprite = LitByForm();
    ASSERT_NE(bySprite, byDefault);

    EXPECT_EQ(Number(CallBuiltin("font_delete", {Num(font)})), 1);
    EXPECT_EQ(Number(CallBuiltin("draw_get_font", {})), font);
    EXPECT_EQ(LitByForm(), byDefault);
    EXPECT_EQ(Text(CallBuiltin("font_get_name", {Num(font)})), "<undefined>");
    EXPECT_EQ(Number(CallBuiltin("font_exists", {Num(font)})), 0);
    EXPECT_TRUE(Reports([&] { CallBuiltin("font_delete", {Num(font)}); }, "Trying to delete non-existing font."));
    // The emptied slot filled again is the font drawn with.
    ReportedScriptError([&] {
        CallBuiltin("font_replace_sprite_ext", {Num(font), Num(sprite), Str("AB"), Bool(0), Num(1)});
    });
    EXPECT_EQ(Number(CallBuiltin("font_exists", {Num(font)})), 1);
    EXPECT_EQ(LitByForm(), bySprite);
}

}  // namespace

// The font table through the font built-ins as game code calls them: a
// replaced font keeps its slot's name, a deleted slot loses its name and can
// be filled again under a name asset_get_index finds, and a replacement that
// cannot be made leaves the slot as it was.
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Builtin_Names.h"
#include "core/Error.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr uint32_t kFontTableRef = 0x1000007;

class FontTableCheck : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_text") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_RESOURCE);
        }
        Sprite_Init();
        Font_FreeAll();
        headlessWas = g_ErrorDisplay.headless;
        g_ErrorDisplay.headless = true;
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_ErrorAbortRequested = false;
        g_ErrorDisplay.headless = headlessWas;
        RenderTest::TearDown();
    }
    bool headlessWas = false;

    // A sprite of the given number of 4 x 4 frames.
    static int32_t FramesSprite(uint32_t frames)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (uint32_t f = 0; f < frames; ++f) bitmaps.emplace_back(4, 4, RGBA(200, 200, 200));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    static uint64_t FontRefBits(int32_t index) { return (uint64_t(kFontTableRef) << 32) | uint32_t(index); }
    static std::string Text(RValue v)
    {
        std::string s = RValue_GetText(&v) ? RValue_GetText(&v) : "<none>";
        RValue_Release(&v);
        return s;
    }
    static std::string NameOf(int32_t index) { return Text(CallBuiltin("font_get_name", {Num(index)})); }
    static uint64_t IndexOf(const char* name) { return CallBuiltin("asset_get_index", {Str(name)}).bits; }
};

TEST_F(FontTableCheck, ReplacedFontKeepsItsNameAndADeletedSlotIsNamedAgain)
{
    ASSERT_GE(Function_FindBuiltin("asset_get_index"), 0);
    const int32_t three = FramesSprite(3), five = FramesSprite(5);
    const RValue a = CallBuiltin("font_add_sprite", {Num(three), Num(0x41), Bool(1), Num(1)});
    const RValue b = CallBuiltin("font_add_sprite_ext", {Num(five), Str("vwxyz"), Bool(0), Num(0)});
    ASSERT_EQ(a.bits, FontRefBits(0));
    ASSERT_EQ(b.bits, FontRefBits(1));
    EXPECT_EQ(NameOf(0), "__newfont0");
    EXPECT_EQ(NameOf(1), "__newfont1");
    EXPECT_NE(Font_Get(0)->FindGlyph('C'), nullptr);

    // A replaced font takes the slot's place under the slot's own name.
    EXPECT_EQ(CallBuiltin("font_replace_sprite", {Num(1), Num(three), Num(0x61), Bool(1), Num(0)}).val, 1);
    EXPECT_EQ(NameOf(1), "__newfont1");
    EXPECT_EQ(IndexOf("__newfont1"), FontRefBits(1));
    EXPECT_NE(Font_Get(1)->FindGlyph('c'), nullptr);
    EXPECT_EQ(Font_Get(1)->FindGlyph('v'), nullptr);
    EXPECT_EQ(Font_Count(), 2);

    // Deleting empties the slot and its name: nothing answers to the old name.
    EXPECT_EQ(CallBuiltin("font_delete", {Num(0)}).val, 1);
    EXPECT_EQ(CallBuiltin("font_exists", {Num(0)}).val, 0);
    EXPECT_EQ(NameOf(0), "<undefined>");
    EXPECT_EQ(Font_Find("__newfont0"), -1);
    EXPECT_EQ(CallBuiltin("font_get_first", {Num(0)}).val, -1);

    // The emptied slot filled again: reported as missing, yet made, and
    // named after its slot so that the game can find it by name.
    const std::string reported = ReportedScriptError([&] {
        EXPECT_EQ(CallBuiltin("font_replace_sprite_ext", {Num(0), Num(five), Str("12345"), Bool(0), Num(2)}).val, 1);
    });
    EXPECT_NE(reported.find("Trying to replace non-existing font."), std::string::npos) << reported;
    EXPECT_EQ(CallBuiltin("font_exists", {Num(0)}).val, 1);
    EXPECT_EQ(NameOf(0), "__newfont0");
    EXPECT_EQ(IndexOf("__newfont0"), FontRefBits(0));
    EXPECT_NE(Font_Get(0)->FindGlyph('5'), nullptr);
    EXPECT_EQ(Font_Get(0)->FindGlyph('A'), nullptr);
    EXPECT_EQ(Font_CountInUse(), 2);

    // A new font still goes to the end under its own index.
    const RValue c = CallBuiltin("font_add_sprite", {Num(three), Num(0x30), Bool(0), Num(0)});
    EXPECT_EQ(c.bits, FontRefBits(2));
    EXPECT_EQ(NameOf(2), "__newfont2");
    EXPECT_EQ(Font_Count(), 3);
}

TEST_F(FontTableCheck, ReplacementsThatCannotBeMadeLeaveTheTableAsItWas)
{
    const int32_t three = FramesSprite(3);
    const int32_t empty = FramesSprite(0);  // a sprite with no frames makes no font
    ASSERT_EQ(CallBuiltin("font_add_sprite", {Num(three), Num(0x41), Bool(1), Num(0)}).bits, FontRefBits(0));
    const CFontTX* before = Font_Get(0);

    struct Case {
        const char* what;
        int32_t font;
        int32_t sprite;
        const char* message;  // nullptr: no message
    };
    const Case cases[] = {
        {"sprite without frames", 0, empty, nullptr},
        {"missing sprite", 0, 99, "Trying to replace font from non-existing sprite."},
        {"index past the table", 1, three, "Trying to replace non-existing font."},
        {"negative index", -1, three, "Trying to replace non-existing font."},
    };
    for (const Case& k : cases) {
        for (const char* builtin : {"font_replace_sprite", "font_replace_sprite_ext"}) {
            RValue third = std::string(builtin) == "font_replace_sprite" ? Num(0x61) : Str("abc");
            double answer = -1;
            const std::string reported = ReportedScriptError(
                [&] { answer = CallBuiltin(builtin, {Num(k.font), Num(k.sprite), third, Bool(0), Num(0)}).val; });
            EXPECT_EQ(answer, 0) << k.what << " " << builtin;
            if (k.message) {
                EXPECT_NE(reported.find(k.message), std::string::npos) << k.what << ": " << reported;
            }
            EXPECT_EQ(Font_Count(), 1) << k.what;
            EXPECT_EQ(Font_Get(0), before) << k.what;
            EXPECT_EQ(NameOf(0), "__newfont0") << k.what;
            EXPECT_NE(Font_Get(0)->FindGlyph('C'), nullptr) << k.what;
        }
    }
    // A font that cannot be made is not added either.
    EXPECT_EQ(CallBuiltin("font_add_sprite", {Num(empty), Num(0x41), Bool(0), Num(0)}).bits, FontRefBits(-1));
    EXPECT_EQ(Font_Count(), 1);
}

}  // namespace

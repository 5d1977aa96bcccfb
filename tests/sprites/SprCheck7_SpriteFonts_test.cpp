// Fonts made from sprites of every kind through the font built-ins, as a
// game would ask for them.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../skeleton/SkeletonFixtures.h"
#include "SpriteFileTest.h"
#include "core/Error.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using SprCheck7FontV = ds_test::V;

class SprCheck7SpriteFonts : public SpriteFileTest {
protected:
    SprCheck7SpriteFonts() : SpriteFileTest("/tmp/ostrel_sprcheck7_fonts_XXXXXX", {spritetest::Sprite("spr_glyphs", 4, 4, 2)}) {}

    void SetUp() override
    {
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        if (Function_FindBuiltin("sprite_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("font_add_sprite") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Font_FreeAll();
        std::filesystem::create_directories(dir + "/save/art");
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        SpriteFileTest::TearDown();
    }
    // The fixture skeleton with an 8 x 4 "RAW " page image.
    void WriteSkeleton()
    {
        Write("art/chain.atlas", kSkelFixtureAtlas);
        Write("art/chain.json", kSkelFixtureJson);
        std::string page = "RAW ";
        const int32_t size[3] = {8, 4, 0};
        page.append(reinterpret_cast<const char*>(size), sizeof size);
        page.append(8 * 4 * 4, '\x7f');
        Write("art/chain.png", page);
    }
};

// A skeleton sprite counts 2147483647 frames; a font of one character per
// frame was spelt out for all of them (gigabytes, for minutes) before the
// sprite was found to have no glyphs to give. It makes no font, at once;
// the sprite of the data file still makes one.
TEST_F(SprCheck7SpriteFonts, SkeletonSpriteMakesNoFont)
{
    WriteSkeleton();
    const SprCheck7FontV skeleton =
        ds_test::Call("sprite_add", {SprCheck7FontV("art/chain.json"), 1, 0, 0, 0, 0});
    ASSERT_EQ(skeleton.Kind(), VALUE_REF) << capture.error.Text();
    ASSERT_EQ(Sprite_Data(skeleton.Index())->m_kind, SPRITE_KIND_SKELETON);
    const SprCheck7FontV none = ds_test::Call("font_add_sprite", {skeleton, 32, true, 0});
    EXPECT_EQ(none.Index(), -1);
    const int32_t glyphs = Sprite_Find("spr_glyphs");
    const SprCheck7FontV made = ds_test::Call("font_add_sprite", {SprCheck7FontV::Ref(REFTYPE_SPRITE, glyphs), 32, true, 0});
    EXPECT_GE(made.Index(), 0);
    EXPECT_EQ(ds_test::Call("font_replace_sprite", {made, skeleton, 32, true, 0}).Num(), 0);
    EXPECT_TRUE(Font_Exists(made.Index()));
}

}  // namespace

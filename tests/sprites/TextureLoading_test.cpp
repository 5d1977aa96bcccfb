// Sprites loaded from image files at run time, through the built-in table:
// which of them scripts find by name, files that hold no image they can use,
// and what sprite_get_info tells of them.
#include <memory>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "SpriteFileTest.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_TextureDecode.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_NineSlice.h"

namespace {

using SV = ds_test::V;
using ds_test::Call;

class TextureLoadingSprites : public SpriteFileTest {
protected:
    TextureLoadingSprites()
        : SpriteFileTest("/tmp/ostrel_texloading_sprites_XXXXXX", {spritetest::Sprite("spr_data", 4, 4, 1)})
    {
    }
    void SetUp() override
    {
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        WriteStrip();
    }
    // The sprite asset_get_index finds by the name, -1 for none.
    static int32_t IndexOf(const std::string& name)
    {
        const SV found = Call("asset_get_index", {SV(name.c_str())});
        return found.Kind() == VALUE_REF ? found.Index() : static_cast<int32_t>(found.Num());
    }
};

// A sprite added from a file is found by its index only, until sprite_replace
// enters its name; an empty sprite made at run time is found by name at once.
TEST_F(TextureLoadingSprites, SpritesAddedFromFilesAreNotFoundByName)
{
    ASSERT_EQ(IndexOf("spr_data"), Sprite_Find("spr_data"));
    SV added = Call("sprite_add", {SV("strip.png"), SV(2), SV(0), SV(0), SV(0), SV(0)});
    ASSERT_EQ(added.Kind(), VALUE_REF);
    const std::string name = "__newsprite" + std::to_string(added.Index());
    EXPECT_EQ(Call("sprite_get_name", {added}).Text(), name);
    EXPECT_EQ(Call("sprite_get_width", {added}).Num(), 4);
    EXPECT_EQ(Sprite_Find(name.c_str()), -1);
    EXPECT_EQ(IndexOf(name), -1);

    EXPECT_EQ(Call("sprite_replace", {added, SV("strip.png"), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), 1);
    EXPECT_EQ(Call("sprite_get_width", {added}).Num(), 8);
    EXPECT_EQ(Sprite_Find(name.c_str()), added.Index());

    const int32_t empty = Sprite_AddEmpty();
    EXPECT_EQ(Sprite_Find(("__newsprite" + std::to_string(empty)).c_str()), empty);
}

// Files that are no image, or images cut short, add nothing and leave a
// replaced sprite as it was, each with a line naming the file.
TEST_F(TextureLoadingSprites, FilesThatHoldNoUsableImageAddNothing)
{
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadFile((dir + "/save/strip.png").c_str(), &size);
    ASSERT_NE(bytes, nullptr);
    const std::vector<uint8_t> png(bytes, bytes + size);
    MEM_FREE(bytes);
    const std::vector<uint8_t> cut(png.begin(), png.begin() + png.size() / 2);
    const std::string text = "not an image at all";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"text.png", std::vector<uint8_t>(text.begin(), text.end())},
        {"cut.png", cut},
        {"header.gif", {'G', 'I', 'F', '8', '9', 'a', 8, 0}},
        {"marker.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16}},
        {"empty.png", {}},
    };
    SV kept = Call("sprite_add", {SV("strip.png"), SV(1), SV(0), SV(0), SV(0), SV(0)});
    ASSERT_EQ(kept.Kind(), VALUE_REF);
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        capture.error.m_text.clear();
        const int32_t before = Sprite_Count();
        EXPECT_EQ(Call("sprite_add", {SV(c.name), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), -1) << c.name;
        EXPECT_EQ(Sprite_Count(), before) << c.name;
        EXPECT_NE(capture.error.m_text.find(std::string("Failed to decode data in Sprite_Add ") + c.name), std::string::npos)
            << c.name << ": " << capture.error.Text();
        EXPECT_EQ(Call("sprite_replace", {kept, SV(c.name), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), 0) << c.name;
        EXPECT_EQ(Call("sprite_get_width", {kept}).Num(), 8) << c.name;
        EXPECT_EQ(Call("sprite_get_number", {kept}).Num(), 1) << c.name;
    }
}

// "nineslice" is the sprite's own nine-slice object, as sprite_get_nineslice
// gives it: its tile modes are there, and handing it to another sprite shares
// the settings.
TEST_F(TextureLoadingSprites, InfoGivesTheSpritesOwnNineSliceObject)
{
    SV added = Call("sprite_add", {SV("strip.png"), SV(1), SV(0), SV(0), SV(0), SV(0)});
    ASSERT_EQ(added.Kind(), VALUE_REF);
    CSprite* sprite = Sprite_Data(added.Index());
    auto nine = std::make_shared<CNineSliceData>();
    nine->left = 3;
    nine->enabled = true;
    nine->tileModes[4] = 2;
    sprite->SetNineSlice(nine);

    SV info = Call("sprite_get_info", {added});
    ASSERT_EQ(info.Kind(), VALUE_STRUCT);
    const RValue* member = info.v.pObj->FindValue("nineslice");
    ASSERT_NE(member, nullptr);
    const CNineSliceObject* object = NineSlice_FromValue(member);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_data, sprite->m_nineSlice);

    const int32_t other = Sprite_Find("spr_data");
    SV value;
    RValue_Assign(&value.v, member);
    Call("sprite_set_nineslice", {SV::Ref(REFTYPE_SPRITE, other), value});
    ASSERT_NE(Sprite_Data(other)->m_nineSlice, nullptr);
    EXPECT_EQ(Sprite_Data(other)->m_nineSlice->left, 3);
    EXPECT_EQ(Sprite_Data(other)->m_nineSlice->tileModes[4], 2);
}

}  // namespace

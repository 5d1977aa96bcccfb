// Sprites loaded from image files at run time, through the built-in table:
// which of them scripts find by name, files that hold no image they can use,
// and what sprite_get_info tells of them.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureTable.h"
#include "render/PNG_Write.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_NineSlice.h"

namespace {

using SV = ds_test::V;
using ds_test::Call;

class TextureLoadingSprites : public RenderTest {
protected:
    ConsoleCapture capture;
    std::vector<uint8_t> file;
    std::string dir;

    void SetUp() override
    {
        RenderTest::SetUp();
        char pattern[] = "/tmp/ostrel_texloading_sprites_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir = std::filesystem::canonical(made).string();
        std::filesystem::create_directories(dir + "/save");
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        file = spritetest::Pack(spritetest::Game({spritetest::Sprite("spr_data", 4, 4, 1)}));
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Sprite_RegisterChunkLoader();
        ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size())))
            << capture.error.Text();
        LoadSave_SetSaveFolder((dir + "/save").c_str());
        const std::vector<uint32_t> pixels(8 * 4, RGBA(10, 20, 30));
        ASSERT_TRUE(PNG_WriteFile((dir + "/save/strip.png").c_str(), reinterpret_cast<const uint8_t*>(pixels.data()), 8, 4));
    }
    void TearDown() override
    {
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        LoadSave_SetSaveFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
    // The sprite asset_get_index finds by the name, -1 for none.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        FILE* f = fopen((dir + "/save/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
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

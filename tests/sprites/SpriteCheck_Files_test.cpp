// Sprites loaded from files at run time through the built-in table, on a
// writer-built game: what the loaded sprite says of itself afterwards.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../skeleton/SkeletonFixtures.h"
#include "SpriteFileTest.h"
#include "core/Struct.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using SV = ds_test::V;
using ds_test::Call;

// Two sprites of the data file with a stored mask each.
std::vector<std::optional<PackSprite>> MaskedSprites()
{
    std::vector<std::optional<PackSprite>> sprites;
    for (const char* name : {"spr_data", "spr_data2"}) {
        PackSprite s = spritetest::Sprite(name, 4, 4, 1);
        s.masks.push_back(spritetest::Mask(4, 4, [](int32_t x, int32_t y) { return x == y; }));
        sprites.push_back(s);
    }
    return sprites;
}

class SpriteCheckFiles : public SpriteFileTest {
protected:
    SpriteCheckFiles() : SpriteFileTest("/tmp/ostrel_spritecheck_files_XXXXXX", MaskedSprites()) {}

    void SetUp() override
    {
        g_ErrorSuppress = false;
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        std::filesystem::create_directories(dir + "/save/art");
        WriteStrip();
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
    // The "name" member of sprite_get_info of the sprite.
    static std::string InfoName(const SV& sprite)
    {
        SV info = Call("sprite_get_info", {sprite});
        RValue name;
        if (info.Kind() != VALUE_STRUCT || !JS_GetIndexedProperty(&info.v, "name", &name)) return "<no info>";
        const char* text = RValue_GetText(&name);
        std::string out = text ? text : "<null>";
        RValue_Release(&name);
        return out;
    }
};

// A skeleton read from a ".json" file is the sprite of its slot as an image
// would be: it answers to the slot's name and index.
TEST_F(SpriteCheckFiles, SkeletonFilesKeepTheSlotsNameAndIndex)
{
    WriteSkeleton();
    SV added = Call("sprite_add", {SV("art/chain.json"), SV(1), SV(0), SV(0), SV(0), SV(0)});
    ASSERT_EQ(added.Kind(), VALUE_REF) << capture.error.Text();
    const CSprite* a = Sprite_Data(added.Index());
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(InfoName(added), Sprite_GetName(added.Index()));
    EXPECT_EQ(a->m_index, added.Index());

    // Replacing an image sprite's frames by the skeleton keeps its slot too.
    SV image = Call("sprite_add", {SV("strip.png"), SV(1), SV(0), SV(0), SV(0), SV(0)});
    ASSERT_EQ(image.Kind(), VALUE_REF);
    EXPECT_EQ(Call("sprite_replace", {image, SV("art/chain.json"), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), 1);
    const CSprite* r = Sprite_Data(image.Index());
    ASSERT_EQ(r->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(InfoName(image), Sprite_GetName(image.Index()));
    EXPECT_EQ(r->m_index, image.Index());
}

// A sprite of the data file replaced by a vector or skeleton file leaves its
// stored masks behind: they were made for frames of another size, and a
// mask looked up afterwards would be read at the new size.
TEST_F(SpriteCheckFiles, ReplacedSpritesForgetTheirStoredMasks)
{
    const std::vector<uint8_t> block = spritetest::SquareVectorBlock();
    Write("art/square.zbs", std::string(block.begin(), block.end()));
    WriteSkeleton();

    const struct {
        const char* sprite;
        const char* file;
        int32_t kind;
    } cases[] = {{"spr_data", "art/square.zbs", SPRITE_KIND_VECTOR}, {"spr_data2", "art/chain.json", SPRITE_KIND_SKELETON}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const int32_t index = Sprite_Find(c.sprite);
        ASSERT_GE(index, 0);
        ASSERT_NE(Sprite_Data(index)->GetMaskData(0), nullptr);
        const SV s = SV::Ref(REFTYPE_SPRITE, index);
        EXPECT_EQ(Call("sprite_replace", {s, SV(c.file), SV(1), SV(0), SV(0), SV(0), SV(0)}).Num(), 1)
            << capture.error.Text();
        const CSprite* r = Sprite_Data(index);
        ASSERT_EQ(r->m_kind, c.kind);
        EXPECT_NE(r->m_width, 4);
        EXPECT_EQ(r->GetMaskData(0), nullptr);
    }
}

}  // namespace

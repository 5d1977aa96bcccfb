// A skeleton record of a layout newer than the loader reads: the game loads,
// the sprite stays a skeleton sprite without skeleton data, and the sprite
// built-ins and draws take it as such.
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../skeleton/SkeletonFixtures.h"
#include "Builtins.h"
#include "SpriteTest.h"
#include "sprites/Sprite_Skeleton.h"

using namespace spritetest;

namespace {

using VersionsV = ds_test::V;

struct Check20Sprites_SkeletonVersions : SpriteLoaderTest {
    void SetUp() override
    {
        SpriteLoaderTest::SetUp();
        if (Function_FindBuiltin("sprite_prefetch") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        Sprite_Init();
        SpriteLoaderTest::TearDown();
    }
};

}  // namespace

TEST_F(Check20Sprites_SkeletonVersions, ANewerRecordLoadsWithoutSkeletonData)
{
    PackSprite skeleton = Sprite("spr_newer", 40, 30, 0);
    skeleton.kind = 2;
    skeleton.version = 3;
    skeleton.frames.push_back(1);
    PackSkeleton k;
    k.version = 3;
    k.json = kSkelFixtureJson;
    k.atlas = kSkelFixtureAtlas;
    k.pages = {{64, 32}};
    skeleton.skeleton = k;
    file = Pack(Game({skeleton, Sprite("spr_after", 4, 4, 2)}));
    // The kind block follows the 21-word head of a version-3 record: the
    // entry list (count and one offset), then the skeleton version.
    PutU32(file, RecordOffset(file, 0) + 4 * (21 + 2), 4);
    ASSERT_TRUE(LoadPasses(file)) << capture.error.Text();

    const CSprite* newer = Sprite_Data(0);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->m_kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(newer->m_frameCount, INT32_MAX);
    EXPECT_EQ(Sprite_GetSkeleton(newer), nullptr);
    EXPECT_NE(std::string(capture.error.Text()).find("Sprite spr_newer: skeleton data of version 4 is not read\n"),
              std::string::npos)
        << capture.error.Text();
    // The sprites after it are read as usual.
    EXPECT_EQ(Sprite_Find("spr_after"), 1);
    ASSERT_NE(Sprite_Data(1), nullptr);
    EXPECT_EQ(Sprite_Data(1)->m_frameCount, 2);

    const VersionsV sprite = VersionsV::Ref(REFTYPE_SPRITE, 0);
    EXPECT_EQ(ds_test::Call("sprite_prefetch", {sprite}).Num(), -1);
    EXPECT_NE(std::string(capture.error.Text()).find("sprite_prefetch: spine sprite does not have skeleton (sprite id 0)\n"),
              std::string::npos);
    EXPECT_EQ(ds_test::Call("sprite_get_number", {sprite}).Num(), INT32_MAX);
    // No skeleton data is drawn.
    Sprite_Data(0)->Draw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
}

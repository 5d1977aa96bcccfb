// The bounding-box variables and the region built-ins of an instance whose
// box comes from its skeleton's pose: the animation moves image_index without
// marking the box out of date, and they read the box of the frame now, as
// the collision tests do.
#include <gtest/gtest.h>

#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonGame.h"
#include "core/Variable_BuiltIn.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"
#include "sprites/Sprite_Collision.h"

namespace Ck44Inst {

using namespace objtest;
using testval::Num;

TPageEntry g_Ck44InstSkelPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

struct Ck44InstSkeletonBoxes : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"asker"}, ObjectDef{"skel"}}));
        Variable_BuiltIn_Init();
        SpriteCollision_InstallMaskTests();
        CollisionTree_Reset();
    }
    void TearDown() override
    {
        CollisionTree_Reset();
        CollisionTree_Free();
        Variable_BuiltIn_Free();
        skelgame::SkeletonGameTest::TearDown();
    }
    static double Read(const char* name, CInstance* self)
    {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
        const double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : std::nan("");
        RValue_Release(&r);
        return d;
    }
};

// "walk" turns the 10 x 10 box about (115, 45) by 30 degrees at frame 10: its
// left corner reaches x 108.17, left of the frame-0 box's 110.
TEST_F(Ck44InstSkeletonBoxes, BoxVariablesReadTheBoundsOfTheFrameNow)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck44InstSkelPage);
    CInstance* skel = Create(1, 100, 50);
    skel->SetSpriteIndex(sprite);
    skel->m_imageIndex = 0;
    EXPECT_NEAR(Read("bbox_left", skel), 110, 1e-2);
    skel->m_imageIndex = 10;  // as the animation step moves it
    EXPECT_NEAR(Read("bbox_left", skel), 108.17, 1e-2);
    skel->m_imageIndex = 0;
    EXPECT_NEAR(Read("bbox_left", skel), 110, 1e-2);
}

TEST_F(Ck44InstSkeletonBoxes, RegionsMeetTheBoundsOfTheFrameNow)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck44InstSkelPage);
    CInstance* asker = Create(0, 0, 0);
    CInstance* skel = Create(1, 100, 50);
    skel->SetSpriteIndex(sprite);
    skel->m_imageIndex = 0;
    skel->EnsureBoundingBox(true);
    skel->m_imageIndex = 10;
    // A strip left of the frame-0 box that the turned box's corner pokes into.
    CallBuiltinNumbers("instance_deactivate_region", {108.4, 30, 1.2, 30, 1, 1}, asker);
    EXPECT_TRUE(skel->m_instanceFlags & INSTANCE_DEACTIVATED);
    CallBuiltinNumbers("instance_activate_region", {108.4, 30, 1.2, 30, 1}, asker);
    EXPECT_FALSE(skel->m_instanceFlags & INSTANCE_DEACTIVATED);
}

}  // namespace Ck44Inst

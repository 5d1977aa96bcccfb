// The collision tests of an instance that collides by its skeleton take its
// bounding box from the skeleton posed at the instance's frame now: the
// animation moves image_index without marking the box out of date, and the
// box kept from an earlier pose turned away a shape that meets the bounds
// the skeleton has at this frame.
#include <gtest/gtest.h>

#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonGame.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"
#include "sprites/Sprite_Collision.h"

using namespace objtest;
using testval::Num;

namespace {

TPageEntry g_Check27InstSkelPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

struct Check27InstSkeletonBox : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"asker"}, ObjectDef{"skel"}}));
        SpriteCollision_InstallMaskTests();
        CollisionTree_Reset();
    }
    void TearDown() override
    {
        CollisionTree_Reset();
        CollisionTree_Free();
        skelgame::SkeletonGameTest::TearDown();
    }
    // The id of a single collision result, -4 for noone.
    static int32_t HitId(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const int32_t id = (r.kind & KIND_MASK) == VALUE_REF ? static_cast<int32_t>(r.v64 & 0xFFFFFFFF) : -4;
        RValue_Release(&r);
        return id;
    }
};

}  // namespace

// "walk" turns the 10 x 10 bounding box about (115, 45) by 30 degrees at
// frame 10: its left corner reaches x 108.17, left of the frame-0 box's 110.
// The queries go over the instances one by one (an id target, a circle):
// a search of the collision tree meets an instance by the box its entry was
// last given.
TEST_F(Check27InstSkeletonBox, ShapeTestsMeetTheBoundsOfTheFrameNow)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check27InstSkelPage);
    CInstance* asker = Create(0, 0, 0);
    CInstance* skel = Create(1, 100, 50);
    skel->SetSpriteIndex(sprite);
    skel->m_imageIndex = 0;
    skel->EnsureBoundingBox(true);
    ASSERT_NEAR(skel->m_bboxLeft, 110, 1e-2);

    const double id = skel->m_id;
    // A strip left of the frame-0 box that the turned box's corner pokes into,
    // an upright line through it, and a circle round the corner.
    const auto hits = [&] {
        return std::vector<int32_t>{
            HitId("collision_rectangle", {Num(108.4), Num(30), Num(109.6), Num(60), Num(id), Num(1), Num(0)}, asker),
            HitId("collision_line", {Num(108.5), Num(30), Num(108.5), Num(60), Num(id), Num(1), Num(0)}, asker),
            HitId("collision_circle", {Num(107.9), Num(45), Num(2), Num(1), Num(1), Num(0)}, asker)};
    };
    const std::vector<int32_t> none = {-4, -4, -4}, all = {skel->m_id, skel->m_id, skel->m_id};
    EXPECT_EQ(hits(), none);

    skel->m_imageIndex = 10;  // as the animation step moves it
    EXPECT_EQ(hits(), all);
    EXPECT_NEAR(skel->m_bboxLeft, 108.17, 1e-2);

    // Back at frame 0 they miss again.
    skel->m_imageIndex = 0;
    EXPECT_EQ(hits(), none);
    EXPECT_NEAR(skel->m_bboxLeft, 110, 1e-2);
}

// distance_to_point measures from the box of the frame now.
TEST_F(Check27InstSkeletonBox, DistancesAreFromTheBoundsOfTheFrameNow)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check27InstSkelPage);
    CInstance* skel = Create(1, 100, 50);
    skel->SetSpriteIndex(sprite);
    EXPECT_NEAR(Number("distance_to_point", {Num(0), Num(45)}, skel), 110, 1e-2);
    skel->m_imageIndex = 10;
    EXPECT_NEAR(Number("distance_to_point", {Num(0), Num(45)}, skel), 108.17, 1e-2);
}

// Placed at a trial position by place_meeting, the skeleton's box there is
// not entered into the collision tree: it goes back where it stands, and a
// search of the tree still finds it there.
TEST_F(Check27InstSkeletonBox, APlacementTestLeavesTheTreeEntryWhereTheInstanceStands)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check27InstSkelPage);
    CInstance* asker = Create(0, 0, 0);
    CInstance* skel = Create(1, 100, 50);
    skel->SetSpriteIndex(sprite);
    CInstance* wall = Create(0, 400, 50);
    wall->SetSpriteIndex(sprite);
    skel->EnsureBoundingBox(true);
    const double box[4] = {skel->m_bboxLeft, skel->m_bboxTop, skel->m_bboxRight, skel->m_bboxBottom};
    const auto found = [&] {
        return HitId("collision_rectangle",
                     {Num(box[0] - 1), Num(box[1] - 1), Num(box[2] + 1), Num(box[3] + 1), Num(1), Num(0), Num(0)},
                     asker);
    };
    ASSERT_EQ(found(), skel->m_id);
    for (double at : {400.0, 2000.0}) {
        SCOPED_TRACE(testing::Message() << "at " << at);
        EXPECT_EQ(Number("place_meeting", {Num(at), Num(50), Num(wall->m_id)}, skel), at == 400.0 ? 1.0 : 0.0);
        EXPECT_EQ(skel->m_x, 100.0f);
        EXPECT_EQ(skel->m_bboxLeft, static_cast<float>(box[0]));
        EXPECT_EQ(found(), skel->m_id);
    }
}

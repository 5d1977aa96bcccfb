// A key event's code that poses its own skeleton again (a point query, a
// collision check) at the frame being reached moves the tracks no further.
#include <gtest/gtest.h>

#include <string>

#include "../objects/Event_TestGame.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "library/DsList.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_Check19NestedPage{};
int32_t g_Check19NestedEvents = 0;
int32_t g_Check19NestedList = -1;
const char* g_Check19NestedQuery = "skeleton_find_slot";

void Check19Nested_OnEvent(CInstance* self, CInstance*)
{
    ++g_Check19NestedEvents;
    if (g_Check19NestedEvents > 50) return;  // bounded should the fault repeat itself
    if (std::string(g_Check19NestedQuery) == "skeleton_animation_set") {
        RValue r = CallBuiltin("skeleton_animation_set", {testval::Str("jump")}, self);
        RValue_Release(&r);
    } else if (std::string(g_Check19NestedQuery) == "skeleton_find_slot") {
        RValue r = CallBuiltin("skeleton_find_slot", {testval::Num(100), testval::Num(50), testval::Num(g_Check19NestedList)},
                               self);
        RValue_Release(&r);
    } else {
        RValue r = CallBuiltin("collision_point", {testval::Num(100), testval::Num(50), testval::Num(0), testval::Num(1),
                                                   testval::Num(0)},
                               self);
        RValue_Release(&r);
    }
}

struct Check19NestedPose : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            LoadSkeletonGame({ObjectDef{"skel", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, Check19Nested_OnEvent}}}}));
        g_Check19NestedEvents = 0;
        g_Check19NestedList = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(g_Check19NestedList);
        skelgame::SkeletonGameTest::TearDown();
    }
};

}  // namespace

// Steps of 9 and 18 frames (0.3 s, 0.6 s) over the keys at 0.25 s and
// 0.75 s of a one-second loop: once each query moved the tracks a second
// step, and at 0.6 s every step crossed a key, the queries nesting without end.
TEST_F(Check19NestedPose, AQueryInsideAKeyEventLeavesTheTrackAtTheFrameReached)
{
    for (const char* query : {"skeleton_find_slot", "collision_point"})
        for (const float step : {9.0f, 18.0f}) {
            SCOPED_TRACE(std::string(query) + " at frame " + std::to_string(step));
            g_Check19NestedQuery = query;
            g_Check19NestedEvents = 0;
            CInstance* i = Create(0, 100, 50);
            i->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Check19NestedPage));
            CSkeletonInstance* s = SkeletonRun_Get(i);
            ASSERT_NE(s, nullptr);
            i->m_imageIndex = 0;
            SkeletonRun_Pose(s, i, nullptr, 0, 100, 50, 1, 1, 0);
            i->m_imageIndex = step;
            SkeletonRun_Pose(s, i, nullptr, step, 100, 50, 1, 1, 0);
            EXPECT_EQ(g_Check19NestedEvents, 1);
            RValue frame = CallBuiltin("skeleton_animation_get_frame", {testval::Num(0)}, i);
            EXPECT_NEAR(frame.val, step, 1e-3);
            RValue_Release(&frame);
        }
}

// A key event that starts another animation (no mix) puts the image index
// and the frame the pose keeps at 0: the next pose moves the new animation
// on from there. The frame the first pose reached, noted after the event,
// took the next pose for a step back over the new animation.
TEST_F(Check19NestedPose, AnAnimationSetInsideAKeyEventStartsFromItsFirstFrame)
{
    g_Check19NestedQuery = "skeleton_animation_set";
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Check19NestedPage));
    CSkeletonInstance* s = SkeletonRun_Get(i);
    ASSERT_NE(s, nullptr);
    SkeletonRun_Pose(s, i, nullptr, 0, 100, 50, 1, 1, 0);
    i->m_imageIndex = 9;
    SkeletonRun_Pose(s, i, nullptr, 9, 100, 50, 1, 1, 0);
    ASSERT_EQ(g_Check19NestedEvents, 1);
    EXPECT_EQ(i->m_imageIndex, 0);
    i->m_imageIndex = 1;
    SkeletonRun_Pose(s, i, nullptr, 1, 100, 50, 1, 1, 0);
    RValue name = CallBuiltin("skeleton_animation_get", {}, i);
    EXPECT_STREQ(RValue_GetText(&name), "jump");
    RValue_Release(&name);
    RValue frame = CallBuiltin("skeleton_animation_get_frame", {testval::Num(0)}, i);
    EXPECT_NEAR(frame.val, 1, 1e-3);
    RValue_Release(&frame);
}

namespace {

int32_t g_Check19UpdateEvents = 0;

// An Animation Update event that asks for the slots under a point: that
// query poses the same skeleton with the instance.
void Check19Nested_OnUpdate(CInstance* self, CInstance*)
{
    if (++g_Check19UpdateEvents > 50) return;  // bounded should the fault repeat itself
    RValue r = CallBuiltin("skeleton_find_slot", {testval::Num(100), testval::Num(50), testval::Num(g_Check19NestedList)},
                           self);
    RValue_Release(&r);
}

struct Check19NestedUpdate : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame(
            {ObjectDef{"skel", -1, {{EVENT_OTHER, OTHER_ANIMATION_UPDATE, Check19Nested_OnUpdate}}}}));
        g_Check19UpdateEvents = 0;
        g_Check19NestedList = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(g_Check19NestedList);
        skelgame::SkeletonGameTest::TearDown();
    }
};

}  // namespace

TEST_F(Check19NestedUpdate, ASlotQueryInsideAnAnimationUpdateRunsNoFurtherUpdate)
{
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Check19NestedPage));
    CSkeletonInstance* s = SkeletonRun_Get(i);
    ASSERT_NE(s, nullptr);
    i->m_imageIndex = 4;
    SkeletonRun_Pose(s, i, nullptr, 4, 100, 50, 1, 1, 0);
    EXPECT_EQ(g_Check19UpdateEvents, 1);
    // Outside the event the query's pose runs the event as before.
    g_Check19UpdateEvents = 0;
    RValue r = CallBuiltin("skeleton_find_slot", {testval::Num(100), testval::Num(50), testval::Num(g_Check19NestedList)},
                           i);
    RValue_Release(&r);
    EXPECT_EQ(g_Check19UpdateEvents, 1);
}

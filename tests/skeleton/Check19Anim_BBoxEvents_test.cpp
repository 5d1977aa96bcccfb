// A skeleton posed for a collision query made while another instance draws
// (its Draw event asks whether the skeleton covers a point) gives that one no
// key events: the keys crossed ran as the drawing instance's Animation Event,
// with the other skeleton's event data.
#include <gtest/gtest.h>

#include "../objects/Event_TestGame.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_Check19BBoxPage{};
int32_t g_Check19BBoxWatcherEvents = 0;

void Check19BBox_WatcherEvent(CInstance*, CInstance*) { ++g_Check19BBoxWatcherEvents; }

struct Check19BBoxEvents : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame(
            {ObjectDef{"watcher", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, Check19BBox_WatcherEvent}}},
             ObjectDef{"skel", -1, {}}}));
        g_Check19BBoxWatcherEvents = 0;
    }
};

}  // namespace

// The box read again (dirty) or kept, when the point query poses the skeleton
// itself; a skeleton that queries itself while drawn still gets its own key.
TEST_F(Check19BBoxEvents, AQueryInAnotherInstancesDrawGivesItNoKeyEvents)
{
    const struct {
        const char* name;
        bool boxDirty;
        bool selfDraws;
        int32_t events;
    } cases[] = {{"box read again", true, false, 0}, {"box kept", false, false, 0}, {"drawn itself", true, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_Check19BBoxWatcherEvents = 0;
        CInstance* watcher = Create(0, 0, 0);
        CInstance* skel = Create(c.selfDraws ? 0 : 1, 100, 50);
        skel->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Check19BBoxPage));
        CSkeletonInstance* s = SkeletonRun_Get(skel);
        ASSERT_NE(s, nullptr);
        SkeletonRun_Pose(s, skel, nullptr, 0, 100, 50, 1, 1, 0);
        float box[4];
        ASSERT_TRUE(s->GetMinMax(box));
        skel->m_bboxLeft = box[0], skel->m_bboxTop = box[1], skel->m_bboxRight = box[2], skel->m_bboxBottom = box[3];
        skel->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
        skel->m_imageIndex = 9;  // 0.3 s: past the key at 0.25 s
        if (c.boxDirty) skel->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        const double px = (box[0] + box[2]) / 2, py = (box[1] + box[3]) / 2;

        // The drawing instance's Draw event asks whether the skeleton covers a point.
        CInstance* drawing = c.selfDraws ? skel : watcher;
        g_DrawCurrentInstance = drawing;
        RValue hit = CallBuiltin("collision_point",
                                 {testval::Num(px), testval::Num(py), testval::Num(c.selfDraws ? 0 : 1),
                                  testval::Num(1), testval::Num(0)},
                                 watcher);
        g_DrawCurrentInstance = nullptr;
        RValue_Release(&hit);
        EXPECT_EQ(g_Check19BBoxWatcherEvents, c.events);
        // The skeleton was posed all the same: its track stands at the frame.
        RValue frame = CallBuiltin("skeleton_animation_get_frame", {testval::Num(0)}, skel);
        EXPECT_NEAR(frame.val, 9, 1e-3);
        RValue_Release(&frame);
        Command_Destroy(watcher);
        Command_Destroy(skel);
    }
}

// A key event whose code starts another animation on the same track: the
// key events of the replaced animation still due in that step do not run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_Check30SkelSwitchPage{};
std::vector<std::string> g_Check30SkelSwitchSeen;
const char* g_Check30SkelSwitchTo = "jump";

void Check30SkelSwitch_OnEvent(CInstance* self, CInstance*)
{
    RValue a = CallBuiltin("skeleton_animation_get", {}, self);
    g_Check30SkelSwitchSeen.emplace_back(RValue_GetText(&a) ? RValue_GetText(&a) : "");
    RValue_Release(&a);
    if (g_Check30SkelSwitchSeen.size() > 8) return;  // bounded should the fault repeat itself
    RValue r = CallBuiltin("skeleton_animation_set", {testval::Str(g_Check30SkelSwitchTo)}, self);
    RValue_Release(&r);
}

struct Check30SkelSwitch : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame(
            {ObjectDef{"skel", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, Check30SkelSwitch_OnEvent}}}}));
        g_Check30SkelSwitchSeen.clear();
    }
};

}  // namespace

// "walk" keys "step" at frames 7.5 and 22.5; one step from frame 0 to 25
// crosses both. The first one's code sets another animation (no mix, so the
// walk entry is let go of at once): the second key belonged to the walk that
// is gone and is not run. Setting "walk" again restarts the walk, whose keys
// this step did not reach either. The freed entry's place, taken again by
// the new entry, made the step take the new entry for the old one and run
// the rest of the old keys.
TEST_F(Check30SkelSwitch, KeysOfAnAnimationReplacedInAKeyEventDoNotRun)
{
    for (const char* to : {"jump", "walk"}) {
        SCOPED_TRACE(to);
        g_Check30SkelSwitchTo = to;
        g_Check30SkelSwitchSeen.clear();
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Check30SkelSwitchPage));
        CSkeletonInstance* s = SkeletonRun_Get(i);
        ASSERT_NE(s, nullptr);
        SkeletonRun_Pose(s, i, nullptr, 0, 100, 50, 1, 1, 0);
        i->m_imageIndex = 25;
        SkeletonRun_Pose(s, i, nullptr, 25, 100, 50, 1, 1, 0);
        ASSERT_EQ(g_Check30SkelSwitchSeen.size(), 1u);
        EXPECT_EQ(g_Check30SkelSwitchSeen[0], "walk");
        RValue name = CallBuiltin("skeleton_animation_get", {}, i);
        EXPECT_STREQ(RValue_GetText(&name), to);
        RValue_Release(&name);
    }
}

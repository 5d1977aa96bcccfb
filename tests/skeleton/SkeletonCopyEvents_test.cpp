// instance_copy of a skeletal instance part way through an animation: the
// copy stands where the source stood, so the key events the source has
// already passed do not fire again on the copy's first step.
#include <gtest/gtest.h>

#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "objects/Instance.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_Check21SkelCopyPage{};
std::vector<CInstance*> g_Check21SkelCopyHeard;  // the instance of each Animation Event

void Check21SkelCopy_Event(CInstance* self, CInstance*) { g_Check21SkelCopyHeard.push_back(self); }

struct Check21SkelCopyEvents : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame(
            {ObjectDef{"skel", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, Check21SkelCopy_Event}}}}));
        g_Check21SkelCopyHeard.clear();
    }
    double Number(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = CallBuiltin(name, std::move(args), i, i);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
};

}  // namespace

// "walk" keys "step" at 0.25 s and 0.75 s: frames 7.5 and 22.5 at 30 a second.
TEST_F(Check21SkelCopyEvents, TheCopyFiresOnlyTheKeysItReachesAfterTheSource)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check21SkelCopyPage);
    const struct {
        const char* name;
        float at;      // the source's frame when copied
        float next;    // the copy's next frame
        size_t heard;  // Animation Events the copy's step fires
    } cases[] = {
        {"past the first key, short of the second", 20, 21, 0},
        {"past the first key, onto the second", 20, 23, 1},
        {"before any key", 5, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* source = Create(0, 100, 50);
        source->SetSpriteIndex(sprite);
        CSkeletonInstance* s = SkeletonRun_Get(source);
        ASSERT_NE(s, nullptr);
        SkeletonRun_Pose(s, source, nullptr, 0, 100, 50, 1, 1, 0);
        for (float f = 1; f <= c.at; ++f) SkeletonRun_Pose(s, source, nullptr, f, 100, 50, 1, 1, 0);
        source->m_imageIndex = c.at;
        CInstance* copy = Instance_FindById(int32_t(Number("instance_copy", {testval::Num(0)}, source)));
        ASSERT_NE(copy, nullptr);
        g_Check21SkelCopyHeard.clear();
        CSkeletonInstance* t = SkeletonRun_Get(copy);
        ASSERT_NE(t, nullptr);
        SkeletonRun_Pose(t, copy, nullptr, c.next, 100, 50, 1, 1, 0);
        EXPECT_EQ(g_Check21SkelCopyHeard.size(), c.heard);
        for (CInstance* heard : g_Check21SkelCopyHeard) EXPECT_EQ(heard, copy);
    }
}

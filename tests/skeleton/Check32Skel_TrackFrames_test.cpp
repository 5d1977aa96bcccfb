// Frames set by script on a track above 0 while track 0 plays nothing: the
// next pose shows the frame set, where it is, through the built-ins a game
// calls and a draw of the instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "library/DsMap.h"

using namespace objtest;
using testval::Str;

namespace {

TPageEntry g_Check32SkelTrackFramePage{};

struct Check32Skel_TrackFrames : skelgame::OneObjectSkeletonTest {
    // b1's local x as the bone state gives it.
    double BoneX(CInstance* i, int32_t map)
    {
        EXPECT_EQ(Number("skeleton_bone_state_get", {Str("b1"), testval::Num(map)}, i), 1);
        RValue key;
        RValue_InitString(&key, "x");
        const DsMapEntry* e = DsMap_Get(map)->Find(&key);
        RValue_Release(&key);
        return e ? RValue_ToReal(&e->value) : -1;
    }
};

}  // namespace

// "jump" (half a second, 15 frames, not looping) moves b1 from x 10 to 20 on
// track 1. Frame 5 of it puts b1 a third of the way; the settling step a
// pose takes without track 0 moved the track a whole second on, to the end.
TEST_F(Check32Skel_TrackFrames, AFrameSetOnAnUpperTrackIsTheOneShown)
{
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Check32SkelTrackFramePage));
    i->m_imageSpeed = 0;
    const int32_t map = DsMap_CreateWithPairs(0);
    Number("skeleton_animation_clear", {testval::Num(0)}, i);
    Number("draw_self", {}, i);  // the first pose of the state
    Number("skeleton_animation_set_ext", {Str("jump"), testval::Num(1), testval::Num(0)}, i);
    Number("draw_self", {}, i);
    EXPECT_NEAR(Number("skeleton_animation_get_frame", {testval::Num(1)}, i), 0, 0.01);
    EXPECT_NEAR(BoneX(i, map), 10, 0.01);
    for (const double frame : {5.0, 9.0}) {
        SCOPED_TRACE(frame);
        Number("skeleton_animation_set_frame", {testval::Num(1), testval::Num(frame)}, i);
        Number("draw_self", {}, i);
        EXPECT_NEAR(Number("skeleton_animation_get_frame", {testval::Num(1)}, i), frame, 0.01);
        EXPECT_EQ(Number("skeleton_animation_is_finished", {testval::Num(1)}, i), 0);
        EXPECT_NEAR(BoneX(i, map), 10 + 10 * frame / 15, 0.01);
    }
    // A position is a frame too.
    Number("skeleton_animation_set_position", {testval::Num(1), testval::Num(0.2)}, i);
    Number("draw_self", {}, i);
    EXPECT_NEAR(Number("skeleton_animation_get_frame", {testval::Num(1)}, i), 3, 0.01);
    EXPECT_EQ(Number("skeleton_animation_is_finished", {testval::Num(1)}, i), 0);
    DsMap_DestroyIndex(map);
}

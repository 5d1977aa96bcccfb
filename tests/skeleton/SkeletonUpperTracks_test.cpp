// A skeleton playing on track 1 with track 0 empty: a slot colour, an
// attachment, a skin or a bone state set by script re-poses it where it
// stands and moves the track no further than the frame step.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "library/DsMap.h"
#include "objects/Instance.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_Check21SkelUpperPage{};

struct Check21SkelUpperTracks : skelgame::OneObjectSkeletonTest {};

}  // namespace

TEST_F(Check21SkelUpperTracks, AScriptChangeMovesTrackOneOnlyByTheFrameStep)
{
    using testval::Num;
    using testval::Str;
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check21SkelUpperPage);
    const int32_t map = DsMap_CreateWithPairs(0);
    const struct {
        const char* name;
        std::function<void(CInstance*)> change;
    } cases[] = {
        {"slot colour", [&](CInstance* i) { Number("skeleton_slot_colour_set", {Str("face"), Num(255), Num(1)}, i); }},
        {"attachment cleared", [&](CInstance* i) { Number("skeleton_attachment_set", {Str("face"), Num(-1)}, i); }},
        {"skin", [&](CInstance* i) { Number("skeleton_skin_set", {Str("alt"), Num(0)}, i); }},
        {"bone state",
         [&](CInstance* i) {
             DsMap_AddReal(map, "angle", 45);
             Number("skeleton_bone_state_set", {Str("b2"), Num(map)}, i);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        Number("skeleton_animation_clear", {Num(0)}, i);
        CSkeletonInstance* s = SkeletonRun_Get(i);
        ASSERT_NE(s, nullptr);
        // The first pose of a new state takes its settling step (one second without a track 0).
        SkeletonRun_Pose(s, i, nullptr, 0, 100, 50, 1, 1, 0);
        Number("skeleton_animation_set_ext", {Str("walk"), Num(1), Num(0)}, i);
        for (float f = 1; f <= 5; ++f) SkeletonRun_Pose(s, i, nullptr, f, 100, 50, 1, 1, 0);
        EXPECT_NEAR(Number("skeleton_animation_get_frame", {Num(1)}, i), 5, 0.01);
        c.change(i);
        SkeletonRun_Pose(s, i, nullptr, 6, 100, 50, 1, 1, 0);
        EXPECT_NEAR(Number("skeleton_animation_get_frame", {Num(1)}, i), 6, 0.01);
        EXPECT_EQ(Number("skeleton_animation_is_finished", {Num(1)}, i), 0);
    }
    DsMap_DestroyIndex(map);
}

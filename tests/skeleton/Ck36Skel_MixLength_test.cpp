// A skeletal instance whose animation mixes into one of another length keeps
// its place in the animation from the moment the mix is set: the frame step
// that follows counts in the new animation's frames, so the index does not
// wrap past the new, shorter end and the mix runs its whole duration. Taken
// in the old frames, the index wrapped at once, the pose read a jump of half
// the animation and the mix ended two frames in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "SkeletonScreenGame.h"
#include "SkeletonRegionPage.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "objects/Instance.h"

namespace ck36skelmixlength {

using testval::Num;
using testval::Str;

// "long" turns the bone b a quarter turn over 1 s, "short" moves it over
// 0.5 s and "blink" over 0.1 s; the sprite plays 30 frames a second in a
// game of 60.
struct Ck36SkelMixLength : skelscreen::SkeletonScreenGameTest {
    Ck36SkelMixLength() { projectName = "Ck36SkelMixLength"; }
    int32_t AddSprite()
    {
        Write("mix.png", SkeletonRegion_Page());
        Write("mix.atlas", SkeletonRegion_Atlas("mix"));
        Write("mix.json", R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
          "slots": [{"name": "s", "bone": "b", "attachment": "head"}],
          "skins": [{"name": "default", "attachments": {"s": {"head": {"width": 16, "height": 16}}}}],
          "animations": {
            "long": {"bones": {"b": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
            "short": {"bones": {"b": {"translate": [{"time": 0, "x": 0}, {"time": 0.5, "x": 10}]}}},
            "blink": {"bones": {"b": {"translate": [{"time": 0, "x": 0}, {"time": 0.1, "x": 1}]}}}}})");
        return int32_t(Real("sprite_add", {Str("mix.json"), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    }
    // The bone's local rotation as skeleton_bone_state_get gives it.
    double Angle(CInstance* i, int32_t map)
    {
        EXPECT_EQ(Real("skeleton_bone_state_get", {Str("b"), Num(map)}, i), 1);
        return Real("ds_map_find_value", {Num(map), Str("angle")});
    }
};


TEST_F(Ck36SkelMixLength, AMixIntoAShorterAnimationKeepsItsPlaceAndRunsItsLength)
{
    Step(2);
    const int32_t sprite = AddSprite();
    ASSERT_GE(sprite, 0) << consoles.error.Text();
    const int32_t map = int32_t(Real("ds_map_create", {}));
    for (const bool ext : {false, true}) {
        SCOPED_TRACE(ext ? "skeleton_animation_set_ext on track 0" : "skeleton_animation_set");
        CInstance* i = Instance_FindById(int32_t(Real("instance_create_depth", {Num(100), Num(100), Num(0), Num(0)})));
        ASSERT_NE(i, nullptr);
        i->SetSpriteIndex(sprite);
        ASSERT_EQ(Real("skeleton_animation_set", {Str("long")}, i), 1);
        Step(30);  // halfway: frame 15 of 30
        ASSERT_NEAR(i->m_imageIndex, 15, 1e-3);
        const double turned = Angle(i, map);
        ASSERT_NEAR(turned, 45, 1e-3);
        ASSERT_EQ(Real("skeleton_animation_mix", {Str("long"), Str("short"), Num(0.5)}, i), 1);
        if (ext) ASSERT_EQ(Real("skeleton_animation_set_ext", {Str("short"), Num(0)}, i), 1);
        else ASSERT_EQ(Real("skeleton_animation_set", {Str("short")}, i), 1);
        Step(2);  // one frame of the sprite
        // Halfway through "short" (frame 7.5 of 15), one frame on.
        EXPECT_NEAR(i->m_imageIndex, 8.5, 1e-3);
        // A fifteenth of the way back from "long"'s turn (one frame of
        // fifteen), which has gone on a frame meanwhile: about 43.6 degrees.
        const double mixing = Angle(i, map);
        EXPECT_GT(mixing, 40);
        EXPECT_LT(mixing, turned);
        Step(30);
        EXPECT_NEAR(Angle(i, map), 0, 1e-3);  // the mix is over
    }
    EXPECT_FALSE(g_ErrorAbortRequested) << consoles.release.Text();
}

// An animation set anew (no mix) starts at its first frame, counted in its
// own frames: from "blink" (3 frames) to "long" (30), one frame on is frame
// 1. Taken into "long"'s frames only at the draw, after the step, the index
// of that first step was scaled tenfold and "long" started at frame 5.
TEST_F(Ck36SkelMixLength, AnAnimationSetAnewStartsAtItsFirstFrame)
{
    Step(2);
    const int32_t sprite = AddSprite();
    ASSERT_GE(sprite, 0) << consoles.error.Text();
    const int32_t map = int32_t(Real("ds_map_create", {}));
    for (const bool ext : {false, true}) {
        SCOPED_TRACE(ext ? "skeleton_animation_set_ext on track 0" : "skeleton_animation_set");
        CInstance* i = Instance_FindById(int32_t(Real("instance_create_depth", {Num(100), Num(100), Num(0), Num(0)})));
        ASSERT_NE(i, nullptr);
        i->SetSpriteIndex(sprite);
        ASSERT_EQ(Real("skeleton_animation_set", {Str("blink")}, i), 1);
        Step(3);
        if (ext) ASSERT_EQ(Real("skeleton_animation_set_ext", {Str("long"), Num(0)}, i), 1);
        else ASSERT_EQ(Real("skeleton_animation_set", {Str("long")}, i), 1);
        EXPECT_EQ(i->m_imageIndex, 0);
        Step(2);  // one frame of the sprite
        EXPECT_NEAR(i->m_imageIndex, 1, 1e-3);
        EXPECT_NEAR(Angle(i, map), 3, 1e-3);  // a thirtieth of the quarter turn
    }
    EXPECT_FALSE(g_ErrorAbortRequested) << consoles.release.Text();
}

}  // namespace ck36skelmixlength

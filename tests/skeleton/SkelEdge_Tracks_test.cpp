// Track times of skeletal instances under frames that are no finite number,
// animations whose length passes the integer range and short loops on a
// track that runs long, through the built-ins a game calls.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_SkelEdgeTrackPage{};
int g_SkelEdgeTrackEvents = 0;

void SkelEdgeTrack_CountEvent(CInstance*, CInstance*) { ++g_SkelEdgeTrackEvents; }

struct SkelEdgeTrackGame : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame(
            {ObjectDef{"skel", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, SkelEdgeTrack_CountEvent}}}}));
        g_SkelEdgeTrackEvents = 0;
    }
    CInstance* Skeletal(const char* json)
    {
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(SkelFixture_AddSprite(json, &g_SkelEdgeTrackPage));
        EXPECT_NE(SkeletonRun_Get(i), nullptr);
        return i;
    }
    double Call(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = CallBuiltin(name, std::move(args), i, i);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
    static RValue Real(double d)
    {
        RValue v;
        RValue_InitReal(&v, d);
        return v;
    }
    static RValue Text(const char* s)
    {
        RValue v;
        RValue_InitString(&v, s);
        return v;
    }
};

}  // namespace

// "walk" runs 30 frames. A frame that is no finite number is reported and
// leaves the track where it was; the track then goes on with the image frames
// (a track time lost to NaN stopped the animation and broke the next step's
// event count).
TEST_F(SkelEdgeTrackGame, FramesThatAreNoFiniteNumberLeaveTheTrackTime)
{
    CInstance* i = Skeletal(kSkelFixtureJson);
    CSkeletonInstance* s = SkeletonRun_Get(i);
    SkeletonRun_Pose(s, nullptr, nullptr, 0, 100, 50, 1, 1, 0);
    for (const double frame : {std::numeric_limits<double>::quiet_NaN(), double(INFINITY), double(-INFINITY)}) {
        SCOPED_TRACE(frame);
        Call("skeleton_animation_set_frame", {Real(0), Real(5)}, i);
        ConsoleCapture capture;
        EXPECT_EQ(Call("skeleton_animation_set_frame", {Real(0), Real(frame)}, i), 0);
        EXPECT_NE(capture.error.m_text.find("skeleton_animation_set_frame: frame"), std::string::npos);
        EXPECT_NEAR(Call("skeleton_animation_get_frame", {Real(0)}, i), 5, 1e-4);
        EXPECT_NEAR(Call("skeleton_animation_get_position", {Real(0)}, i), 5.0 / 30, 1e-6);
    }
    SkeletonRun_Pose(s, nullptr, nullptr, 2, 100, 50, 1, 1, 0);
    EXPECT_NEAR(Call("skeleton_animation_get_frame", {Real(0)}, i), 7, 1e-3);
}

// A key at 3e38 seconds: the frame count and the positions hold at the
// largest integer instead of wrapping into a negative length.
TEST_F(SkelEdgeTrackGame, LengthsPastTheIntegerRangeHoldAtTheLargestInteger)
{
    const char* json = R"({"bones": [{"name": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "head"}],
      "skins": {"default": {"s": {"head": {"width": 16, "height": 16}}}},
      "animations": {"long": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 3e38, "angle": 90}]}}}}})";
    CInstance* i = Skeletal(json);
    EXPECT_EQ(Call("skeleton_animation_get_frames", {Text("long")}, i), INT32_MAX);
    EXPECT_EQ(Call("skeleton_animation_get_position", {Real(0)}, i), 0);
    Call("skeleton_animation_set_position", {Real(0), Real(0.5)}, i);
    EXPECT_NEAR(Call("skeleton_animation_get_position", {Real(0)}, i), 0.5, 1e-6);
    Call("skeleton_animation_set_position", {Real(0), Real(-0.25)}, i);
    EXPECT_NEAR(Call("skeleton_animation_get_position", {Real(0)}, i), 0.75, 1e-6);
}

// Track 1 loops an animation 1e-20 s long with a key event at its start,
// stepped by track 0's one-second animation: its laps pass the 64-bit range
// within a few frames. Every step still fires the loop's event.
TEST_F(SkelEdgeTrackGame, ShortLoopsOnALongTrackCountTheirLapsPastTheIntegerRange)
{
    const char* json = R"({"bones": [{"name": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "head"}],
      "skins": {"default": {"s": {"head": {"width": 16, "height": 16}}}},
      "events": {"tick": {}},
      "animations": {
        "turn": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1, "angle": 90}]}}},
        "flick": {"bones": {"root": {"scale": [{"time": 0}, {"time": 1e-20, "x": 2}]}},
                  "events": [{"time": 0, "name": "tick"}]}}})";
    CInstance* i = Skeletal(json);
    CSkeletonInstance* s = SkeletonRun_Get(i);
    SkeletonRun_Pose(s, nullptr, nullptr, 0, 100, 50, 1, 1, 0);
    Call("skeleton_animation_set_ext", {Text("flick"), Real(1)}, i);
    int before = g_SkelEdgeTrackEvents;
    for (int frame = 1; frame <= 25; ++frame) {
        SkeletonRun_Pose(s, i, nullptr, float(frame), 100, 50, 1, 1, 0);
        EXPECT_GT(g_SkelEdgeTrackEvents, before) << frame;
        before = g_SkelEdgeTrackEvents;
    }
    EXPECT_NEAR(Call("skeleton_animation_get_frame", {Real(0)}, i), 25, 1e-3);
}

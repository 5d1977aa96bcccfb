// An instance's animation as a running game steps it: image_index moved by
// image_speed and the sprite's speed and wrapped over image_number with
// Animation End, on sprites of frames and on a skeletal sprite whose
// animation changes length under it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "SkeletonRegionPage.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "runner/Run_Main.h"
#include "sys/skeleton/Skeleton.h"

namespace {

using testval::Num;
using testval::Str;

constexpr EventRowKind kCk36AnimEvents[] = {
    {EVENT_STEP, STEP_NORMAL}, {EVENT_OTHER, OTHER_ANIMATION_END}, {EVENT_DRAW, DRAW_GUI}};
constexpr const char* kCk36AnimObjects[] = {"obj_a36"};
constexpr int32_t kCk36AnimId = 100001;
// Sprite 0: four frames at one frame a game frame; sprite 1: four frames at
// 30 frames a second; sprite 2: two frames at two a game frame.
constexpr int32_t kCk36AnimPerFrame = 0, kCk36AnimPerSecond = 1, kCk36AnimTwo = 2;

int32_t g_ck36AnimEnds = 0;
std::function<void(CInstance*, int32_t, int32_t)> g_ck36AnimAct;

void Ck36Anim_Event(CInstance* self, CInstance*)
{
    if (g_CurrentEventType == EVENT_OTHER && g_CurrentEventNumber == OTHER_ANIMATION_END) ++g_ck36AnimEnds;
    if (g_ck36AnimAct) g_ck36AnimAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

std::vector<std::string>& Ck36Anim_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk36AnimObjects, kCk36AnimEvents);
    return names;
}

PackSprite Ck36Anim_Sprite(const char* name, int32_t frames, float speed, int32_t type)
{
    PackSprite s;
    s.name = name;
    s.width = s.height = 16;
    s.bboxRight = s.bboxBottom = 15;
    s.bboxMode = 1;
    s.collisionKind = 0;
    s.playbackSpeed = speed;
    s.playbackSpeedType = type;
    for (int32_t f = 0; f < frames; ++f) s.frames.push_back(0);
    return s;
}

struct Ck36AnimGame : RunnerEventGameTest {
    void SetUp() override
    {
        g_ck36AnimEnds = 0;
        g_ck36AnimAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck36a"));
        PackGame g = EventGame_Make("Ck36Anim", 320, 240, 1, Ck36Anim_RowNames());
        EventGame_AddWhitePage(g);
        g.sprites = {Ck36Anim_Sprite("spr_a36_frame", 4, 1, 1), Ck36Anim_Sprite("spr_a36_second", 4, 30, 0),
                     Ck36Anim_Sprite("spr_a36_two", 2, 2, 1)};
        EventGame_AddObjects(g, kCk36AnimObjects, kCk36AnimEvents, nullptr);
        g.objects[0]->sprite = kCk36AnimPerFrame;
        g.rooms = {EventGame_Room("ck36a_r0", 320, 240, {{10, 20, 0, kCk36AnimId}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck36Anim_RowNames, Ck36Anim_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        g_ck36AnimEnds = 0;
    }
    void TearDown() override
    {
        g_ck36AnimAct = nullptr;
        RunnerEventGameTest::TearDown();
        Skel_SetYDown(false);  // the skeleton draws leave bones' y axis down
    }
    static void Set(const char* variable, double value)
    {
        Real("variable_instance_set", {Num(kCk36AnimId), Str(variable), Num(value)});
    }
    static double Get(const char* variable) { return Real("variable_instance_get", {Num(kCk36AnimId), Str(variable)}); }
    // A one-bone skeleton whose animation "turn" lasts 1 s and "half" 0.5 s;
    // its index.
    int32_t AddSkeleton()
    {
        Write("a36.png", SkeletonRegion_Page());
        Write("a36.atlas", SkeletonRegion_Atlas("a36"));
        Write("a36.json", R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
          "slots": [{"name": "s", "bone": "b", "attachment": "head"}],
          "skins": [{"name": "default", "attachments": {"s": {"head": {"width": 16, "height": 16}}}}],
          "animations": {
            "turn": {"bones": {"b": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
            "half": {"bones": {"b": {"translate": [{"time": 0, "x": 0}, {"time": 0.5, "x": 10}]}}}}})");
        return int32_t(Real("sprite_add", {Str("a36.json"), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    }
};

}  // namespace

// The frame step on sprites of frames: the index moves by the image speed
// times the sprite's speed (per game frame, or per second over the game's
// speed) and wraps once, by one image_number up or down, with Animation End.
struct Ck36AnimWrapCase {
    const char* what;
    int32_t sprite;
    double gameSpeed, imageSpeed, start;
    int32_t steps;
    double index;  // image_index after the steps
    int32_t ends;  // Animation End events in them
};

TEST_F(Ck36AnimGame, TheStepMovesAndWrapsTheIndexOnceWithAnimationEnd)
{
    const Ck36AnimWrapCase cases[] = {
        {"past the last frame", kCk36AnimPerFrame, 60, 1, 3.5, 1, 0.5, 1},
        {"backwards below 0", kCk36AnimPerFrame, 60, -1, 0.5, 1, 3.5, 1},
        {"a quarter a step lands on image_number", kCk36AnimPerFrame, 60, 0.25, 0, 16, 0, 1},
        {"an index set far past the end", kCk36AnimPerFrame, 60, 1, 10, 1, 7, 1},
        {"an index set far below 0", kCk36AnimPerFrame, 60, 1, -6, 1, -1, 1},
        {"no sprite: no frames", -1, 60, 1, 0, 3, 3, 3},
        {"30 a second in a game of 60", kCk36AnimPerSecond, 60, 1, 0, 8, 0, 1},
        {"30 a second in a game set to 30", kCk36AnimPerSecond, 30, 0.5, 3, 3, 0.5, 1},
        {"two a game frame at half speed", kCk36AnimTwo, 60, 0.5, 0, 3, 1, 1},
    };
    for (const Ck36AnimWrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        Real("game_set_speed", {Num(c.gameSpeed), Num(0)});
        Set("sprite_index", c.sprite);
        Set("image_speed", c.imageSpeed);
        Set("image_index", c.start);
        EXPECT_EQ(Get("image_index"), c.start);  // stored as it is
        g_ck36AnimEnds = 0;
        ASSERT_NO_FATAL_FAILURE(Step(c.steps));
        EXPECT_NEAR(Get("image_index"), c.index, 1e-5);
        EXPECT_EQ(g_ck36AnimEnds, c.ends);
    }
}

// A skeletal instance whose animation's length in frames changes between
// two reads of its index (the sprite's speed set after the draw, or while
// nothing draws it; another animation drawn on it) keeps its place in the
// animation, and the next frame step counts and wraps in the new frames.
// Taken in the old frames, the step wrapped at the new, shorter end (an
// Animation End half way through, the skeleton thrown back to a sixth of
// it) or ran past the new, longer one without an Animation End (image_index
// read back beyond image_number).
struct Ck36AnimLengthCase {
    const char* what;
    bool visible;
    int32_t eventType, eventSub;  // where the change is made
    int32_t steps;                // before the one after the change
    std::function<void(CInstance*, int32_t sprite)> change;
    double frames, index;  // image_number and image_index one step on
    int32_t ends;
};

TEST_F(Ck36AnimGame, ASkeletalAnimationWhoseLengthChangedStepsInItsNewFrames)
{
    const int32_t skeleton = AddSkeleton();
    ASSERT_GE(skeleton, 0) << consoles.error.Text();
    // The sprite plays 30 frames a second in a game of 60: "turn" lasts 30
    // frames and the index moves half a frame a step.
    const Ck36AnimLengthCase cases[] = {
        {"the sprite's speed halved after the draw", true, EVENT_DRAW, DRAW_GUI, 40,
         [](CInstance*, int32_t sprite) {
             Real("sprite_set_speed", {Num(sprite), Num(15), Num(0)});
         },
         15, 10.25, 0},
        {"the speed doubled while it is not drawn", false, EVENT_STEP, STEP_NORMAL, 59,
         [](CInstance*, int32_t sprite) {
             Real("sprite_set_speed", {Num(sprite), Num(60), Num(0)});
         },
         60, 0, 1},
        {"a shorter animation drawn on it", true, EVENT_DRAW, DRAW_GUI, 40,
         [](CInstance* self, int32_t sprite) {
             Real("draw_skeleton",
                  {Num(sprite), Str("half"), Str(""), Num(20), Num(10), Num(20), Num(1), Num(1), Num(0), Num(0xFFFFFF),
                   Num(1)},
                  self);
         },
         15, 10.5, 0},
    };
    for (const Ck36AnimLengthCase& c : cases) {
        SCOPED_TRACE(c.what);
        Real("sprite_set_speed", {Num(skeleton), Num(30), Num(0)});
        Set("visible", c.visible);
        Set("image_speed", 1);
        Set("sprite_index", skeleton);
        CInstance* self = Instance_FindById(kCk36AnimId);
        ASSERT_NE(self, nullptr);
        ASSERT_EQ(Real("skeleton_animation_set", {Str("turn")}, self), 1);
        Set("image_index", 0);
        ASSERT_NO_FATAL_FAILURE(Step(c.steps - 1));
        ASSERT_EQ(Get("image_number"), 30);
        bool armed = true;
        g_ck36AnimAct = [&c, &armed, skeleton](CInstance* inst, int32_t type, int32_t sub) {
            if (!armed || type != c.eventType || sub != c.eventSub) return;
            armed = false;
            c.change(inst, skeleton);
        };
        ASSERT_NO_FATAL_FAILURE(Step(1));  // the change, at c.steps / 2 frames of 30
        ASSERT_FALSE(armed);
        g_ck36AnimAct = nullptr;
        g_ck36AnimEnds = 0;
        ASSERT_NO_FATAL_FAILURE(Step(1));
        EXPECT_EQ(Get("image_number"), c.frames);
        EXPECT_NEAR(Get("image_index"), c.index, 1e-4);
        EXPECT_EQ(g_ck36AnimEnds, c.ends);
        Set("sprite_index", -1);  // the next case starts a state of its own
    }
    EXPECT_FALSE(g_ErrorAbortRequested) << consoles.release.Text();
}

// instance_copy of a skeletal instance whose animation changed length since
// its index was last read: the copy reads and steps the index its source does.
TEST_F(Ck36AnimGame, ACopyOfASkeletalInstanceKeepsItsSourcesPlace)
{
    const int32_t skeleton = AddSkeleton();
    ASSERT_GE(skeleton, 0) << consoles.error.Text();
    Set("visible", 0);
    Set("sprite_index", skeleton);
    CInstance* self = Instance_FindById(kCk36AnimId);
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(Real("skeleton_animation_set", {Str("turn")}, self), 1);
    Set("image_index", 0);
    ASSERT_NO_FATAL_FAILURE(Step(39));
    int32_t copy = -1;
    g_ck36AnimAct = [&copy, skeleton](CInstance* inst, int32_t type, int32_t sub) {
        if (copy >= 0 || type != EVENT_STEP || sub != STEP_NORMAL || inst->m_id != kCk36AnimId) return;
        Real("sprite_set_speed", {Num(skeleton), Num(15), Num(0)});
        copy = int32_t(Real("instance_copy", {Num(0)}, inst));
    };
    ASSERT_NO_FATAL_FAILURE(Step(1));  // frame 20 of 30 when copied
    g_ck36AnimAct = nullptr;
    ASSERT_GE(copy, 0);
    EXPECT_NEAR(Real("variable_instance_get", {Num(copy), Str("image_index")}), 10, 1e-4);
    EXPECT_NEAR(Get("image_index"), 10, 1e-4);
    g_ck36AnimEnds = 0;
    ASSERT_NO_FATAL_FAILURE(Step(1));
    EXPECT_NEAR(Real("variable_instance_get", {Num(copy), Str("image_index")}), 10.25, 1e-4);
    EXPECT_NEAR(Get("image_index"), 10.25, 1e-4);
    EXPECT_EQ(g_ck36AnimEnds, 0);
}

// image_index (or image_single) assigned after the animation's length
// changed counts in the new frames: it reads back as assigned and the step
// goes on from it. The change was applied to the assigned value at the next
// read, so 5 read back as 2.5 once the animation was half as long.
TEST_F(Ck36AnimGame, AnIndexSetAfterTheLengthChangedReadsBackAsSet)
{
    const int32_t skeleton = AddSkeleton();
    ASSERT_GE(skeleton, 0) << consoles.error.Text();
    for (const char* variable : {"image_index", "image_single"}) {
        SCOPED_TRACE(variable);
        Real("sprite_set_speed", {Num(skeleton), Num(30), Num(0)});
        Set("image_speed", 1);
        Set("sprite_index", skeleton);
        CInstance* self = Instance_FindById(kCk36AnimId);
        ASSERT_NE(self, nullptr);
        ASSERT_EQ(Real("skeleton_animation_set", {Str("turn")}, self), 1);
        Set("image_index", 0);
        ASSERT_NO_FATAL_FAILURE(Step(40));  // frame 20 of 30, read by the draw
        Real("sprite_set_speed", {Num(skeleton), Num(15), Num(0)});
        Set(variable, 5);
        EXPECT_NEAR(Get("image_index"), 5, 1e-4);
        EXPECT_EQ(Get("image_number"), 15);
        Set("image_speed", 1);
        ASSERT_NO_FATAL_FAILURE(Step(1));
        EXPECT_NEAR(Get("image_index"), 5.25, 1e-4);
        Set("sprite_index", -1);
    }
}

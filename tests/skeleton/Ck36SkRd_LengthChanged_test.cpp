// A skeletal instance queried in the Step in which its animation's length in
// frames changed (the sprite's speed set there), before any draw: the
// collision tests, its bounding box and skeleton_find_slot pose it where its
// image index stands in the new frames, as the draw that follows shows it.
// Taken in the old frames, the query moved the skeleton on by the old frames'
// step counted in the new ones: it found the skeleton elsewhere, and the
// draws after it showed it there too.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "ScreenPixel.h"
#include "SkeletonRegionPage.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "runner/Run_Main.h"
#include "sys/skeleton/Skeleton.h"

namespace ck36skrd {

using testval::Num;
using testval::Str;

constexpr EventRowKind kCk36SkRdEvents[] = {{EVENT_STEP, STEP_NORMAL}};
constexpr const char* kCk36SkRdObjects[] = {"obj_skrd36"};
constexpr int32_t kCk36SkRdId = 100001;
constexpr int32_t kCk36SkRdX = 40, kCk36SkRdY = 120;

std::function<void(CInstance*)> g_ck36SkRdStep;

void Ck36SkRd_Event(CInstance* self, CInstance*)
{
    if (g_ck36SkRdStep && g_CurrentEventType == EVENT_STEP && g_CurrentEventNumber == STEP_NORMAL) g_ck36SkRdStep(self);
}

std::vector<std::string>& Ck36SkRd_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk36SkRdObjects, kCk36SkRdEvents);
    return names;
}

struct Ck36SkRdGame : RunnerEventGameTest {
    void SetUp() override
    {
        g_ck36SkRdStep = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck36skrd"));
        PackGame g = EventGame_Make("Ck36SkRd", 320, 240, 1, Ck36SkRd_RowNames());
        EventGame_AddObjects(g, kCk36SkRdObjects, kCk36SkRdEvents, nullptr);
        g.rooms = {EventGame_Room("ck36skrd_r0", 320, 240, {{kCk36SkRdX, kCk36SkRdY, 0, kCk36SkRdId}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck36SkRd_RowNames, Ck36SkRd_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_ck36SkRdStep = nullptr;
        RunnerEventGameTest::TearDown();
        Skel_SetYDown(false);  // the skeleton draws leave bones' y axis down
    }
    static void Set(const char* variable, double value)
    {
        Real("variable_instance_set", {Num(kCk36SkRdId), Str(variable), Num(value)});
    }
    static double Get(const char* variable) { return Real("variable_instance_get", {Num(kCk36SkRdId), Str(variable)}); }
    // A white 16 x 16 region with a bounding box of its size on the bone b,
    // which "slide" moves 200 pixels along x in 1 s; the sprite's index.
    int32_t AddSlider()
    {
        Write("skrd.png", SkeletonRegion_Page());
        Write("skrd.atlas", SkeletonRegion_Atlas("skrd"));
        Write("skrd.json", R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
          "slots": [{"name": "s", "bone": "b", "attachment": "head"},
                    {"name": "box", "bone": "b", "attachment": "box"}],
          "skins": [{"name": "default", "attachments": {"s": {"head": {"width": 16, "height": 16}},
            "box": {"box": {"type": "boundingbox", "vertexCount": 4,
                            "vertices": [-8, -8, 8, -8, 8, 8, -8, 8]}}}}],
          "animations": {
            "slide": {"bones": {"b": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 200}]}}}}})");
        return int32_t(Real("sprite_add", {Str("skrd.json"), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    }
};

// Whether a query finds the skeleton over the point (px, the instance's y).
struct Ck36SkRdQuery {
    const char* what;
    std::function<double(CInstance*, float px)> ask;
};

double Ck36SkRd_FindSlot(CInstance* self, float px)
{
    const double list = Ck36SkRdGame::Real("ds_list_create", {});
    Ck36SkRdGame::Real("skeleton_find_slot", {Num(px), Num(kCk36SkRdY), Num(list)}, self);
    bool found = false;
    const double n = Ck36SkRdGame::Real("ds_list_size", {Num(list)});
    for (int32_t k = 0; k < int32_t(n); ++k) {
        RValue v = CallBuiltin("ds_list_find_value", {Num(list), Num(k)});
        found = found || (KindOf(&v) == VALUE_STRING && std::string(RValue_GetText(&v)) == "s");
        RValue_Release(&v);
    }
    Ck36SkRdGame::Real("ds_list_destroy", {Num(list)});
    return found ? 1 : 0;
}


// The sprite plays 60 frames a second in a game of 60: "slide" lasts 60
// frames, and at frame 30 the speed is set to 15 (the animation 15 frames
// long) in the Step after the frame step moved the index to 31, 7.75 in the
// new frames: 0.517 s in, the bone at x 143.3 (its box 135.3 to 151.3).
// Drawn at the frame before, the old frames' step of one frame, taken in the
// new ones, put it at 0.567 s (x 153.3); never posed before, at 0.067 s.
TEST_F(Ck36SkRdGame, AQueryRightAfterTheLengthChangedPosesWhereTheDrawShows)
{
    const int32_t sprite = AddSlider();
    ASSERT_GE(sprite, 0) << consoles.error.Text();
    const Ck36SkRdQuery queries[] = {
        {"collision_point",
         [](CInstance* self, float px) {
             return Real("collision_point", {Num(px), Num(kCk36SkRdY), Num(0), Num(1), Num(0)}, self) == kCk36SkRdId;
         }},
        {"skeleton_find_slot", Ck36SkRd_FindSlot},
        {"bbox_left and bbox_right",
         [](CInstance*, float px) { return Get("bbox_left") <= px && px <= Get("bbox_right") ? 1.0 : 0.0; }},
    };
    for (const bool visible : {true, false}) {
        for (const Ck36SkRdQuery& q : queries) {
            SCOPED_TRACE(testing::Message() << q.what << (visible ? ", drawn each frame" : ", not drawn before"));
            Real("sprite_set_speed", {Num(sprite), Num(60), Num(0)});
            Set("visible", visible);
            Set("image_speed", 1);
            Set("sprite_index", sprite);
            CInstance* self = Instance_FindById(kCk36SkRdId);
            ASSERT_NE(self, nullptr);
            ASSERT_EQ(Real("skeleton_animation_set", {Str("slide")}, self), 1);
            Set("image_index", 0);
            ASSERT_NO_FATAL_FAILURE(Step(30));
            ASSERT_EQ(Get("image_number"), 60);
            double inside = -1, outside = -1;
            bool armed = true;
            g_ck36SkRdStep = [&q, &inside, &outside, &armed, sprite](CInstance* inst) {
                if (!armed) return;
                armed = false;
                Real("sprite_set_speed", {Num(sprite), Num(15), Num(0)});
                inside = q.ask(inst, 138);
                outside = q.ask(inst, 156);
            };
            ASSERT_NO_FATAL_FAILURE(Step(1));
            g_ck36SkRdStep = nullptr;
            ASSERT_GE(inside, 0);
            EXPECT_EQ(inside, 1);
            EXPECT_EQ(outside, 0);
            EXPECT_NEAR(Get("image_index"), 7.75, 1e-4);
            // The draw a frame on: 0.533 s in, the region over x 138.7 to 154.7.
            Set("visible", 1);
            ASSERT_NO_FATAL_FAILURE(Step(1));
            EXPECT_NEAR(Get("image_index"), 8, 1e-4);
            EXPECT_EQ(ScreenPixelAt(141, kCk36SkRdY), 0xFFFFFFu);
            EXPECT_EQ(ScreenPixelAt(152, kCk36SkRdY), 0xFFFFFFu);
            EXPECT_NE(ScreenPixelAt(157, kCk36SkRdY), 0xFFFFFFu);
            Set("sprite_index", -1);  // the next case starts a state of its own
        }
    }
    EXPECT_FALSE(g_ErrorAbortRequested) << consoles.release.Text();
}

}  // namespace ck36skrd

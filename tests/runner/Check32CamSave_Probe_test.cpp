// Cameras across saved games in a game run by the runner's frame: the rooms'
// view cameras and the cameras game code makes, through game_save and
// game_load and the room changes after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"
#include "scene/Graphics_Camera.h"

namespace {

using testval::Num;
using testval::Str;

void Check32CamSave_Event(CInstance*, CInstance*) {}

constexpr EventRowKind kA32csEvents[] = {{EVENT_CREATE, 0}, {EVENT_STEP, 0}};
constexpr const char* kA32csObjects[] = {"obj_a32cs_a", "obj_a32cs_b"};

std::vector<std::string>& Check32CamSave_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kA32csObjects, kA32csEvents);
    return names;
}

// Two rooms of version-2 data, one instance each.
struct Check32CamSave : RunnerEventGameTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("a32cs"));
        PackGame g = EventGame_Make("CamSave", 320, 240, 2, Check32CamSave_RowNames());
        EventGame_AddObjects(g, kA32csObjects, kA32csEvents, nullptr);
        g.rooms = {EventGame_Room("a32cs_r0", 320, 240, {{10, 20, 0, 100001}}),
                   EventGame_Room("a32cs_r1", 320, 240, {{10, 20, 1, 100011}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Check32CamSave_RowNames, Check32CamSave_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_TRUE(Camera_SystemOn());
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? -1.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    static void Check32CamSave_Goto(int32_t room)
    {
        Real("room_goto", {Num(room)});
        ASSERT_TRUE(Run_Step());
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
};

}  // namespace

// A game that saves and loads as it goes, changing rooms between: a camera
// game code made stays through every load and the room ends after it, also
// one it keeps on a view of the room that was running when it saved (the
// saved game cannot tell such a camera from the room's own copies).
TEST_F(Check32CamSave, CamerasGameCodeMadeOutliveLoadsAndRoomChanges)
{
    const double own = Real("camera_create_view", {Num(0), Num(0), Num(64), Num(48)});
    const double bound = Real("camera_create_view", {Num(0), Num(0), Num(32), Num(24)});
    ASSERT_GE(own, 0);
    ASSERT_GE(bound, 0);
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Real("view_set_camera", {Num(0), Num(bound)});
        ASSERT_EQ(Real("view_get_camera", {Num(0)}), bound);
        Real("game_save", {Str("a32cs.sav")});
        Real("game_load", {Str("a32cs.sav")});
        ASSERT_TRUE(Run_Step());
        EXPECT_EQ(Real("view_get_camera", {Num(0)}), bound);
        ASSERT_NO_FATAL_FAILURE(Check32CamSave_Goto(1));
        ASSERT_NO_FATAL_FAILURE(Check32CamSave_Goto(0));
        EXPECT_EQ(Real("camera_get_view_width", {Num(own)}), 64);
        EXPECT_EQ(Real("camera_get_view_width", {Num(bound)}), 32);
    }
}

// A load brings back the cameras as saved: one made after the save is gone,
// one destroyed after it is back under its id, and the running room's views
// hold the cameras they held, with the rectangles saved.
TEST_F(Check32CamSave, ALoadBringsBackTheSavedCamerasUnderTheirIds)
{
    const double view0 = Real("view_get_camera", {Num(0)});
    ASSERT_GE(view0, 0);
    const double kept = Real("camera_create_view", {Num(5), Num(6), Num(70), Num(50)});
    Real("camera_set_view_pos", {Num(view0), Num(11), Num(12)});
    Real("game_save", {Str("a32cs.sav")});
    Real("camera_destroy", {Num(kept)});
    Real("camera_set_view_pos", {Num(view0), Num(90), Num(80)});
    const double later = Real("camera_create", {});
    ASSERT_GE(later, 0);
    Real("game_load", {Str("a32cs.sav")});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Real("view_get_camera", {Num(0)}), view0);
    EXPECT_EQ(Real("camera_get_view_x", {Num(view0)}), 11);
    EXPECT_EQ(Real("camera_get_view_width", {Num(kept)}), 70);
    if (later != kept) {
        EXPECT_EQ(Real("camera_get_view_width", {Num(later)}), -1);
    }
}

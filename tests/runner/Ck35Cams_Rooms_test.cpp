// The cameras of rooms game code builds at run time (room_assign,
// room_duplicate) in a game run by the runner's frame: a room replaced by
// room_assign takes the cameras made for its views with it, and cameras game
// code made or shares between rooms stay.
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

void Ck35Cams_Event(CInstance*, CInstance*) {}

constexpr EventRowKind kCk35CamsEvents[] = {{EVENT_CREATE, 0}, {EVENT_STEP, 0}};
constexpr const char* kCk35CamsObjects[] = {"obj_ck35cams_a"};

std::vector<std::string>& Ck35Cams_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk35CamsObjects, kCk35CamsEvents);
    return names;
}

// Three rooms of version-2 data; the game runs in room 0.
struct Ck35CamsRooms : RunnerEventGameTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck35cams"));
        PackGame g = EventGame_Make("Ck35Cams", 320, 240, 3, Ck35Cams_RowNames());
        EventGame_AddObjects(g, kCk35CamsObjects, kCk35CamsEvents, nullptr);
        g.rooms = {EventGame_Room("ck35cams_r0", 320, 240, {{10, 20, 0, 100001}}),
                   EventGame_Room("ck35cams_r1", 320, 240, {}), EventGame_Room("ck35cams_r2", 320, 240, {})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck35Cams_RowNames, Ck35Cams_Event>));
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
    // The cameras alive.
    static int32_t CameraCount()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < g_CameraManager.slotCount; ++i) n += g_CameraManager.slots[i] != nullptr;
        return n;
    }
    static bool CameraExists(double id) { return Real("camera_get_view_width", {Num(id)}) != -1.0; }
};

}  // namespace

// Assigning a room again and again, or over a duplicated room, keeps the
// number of cameras as it was after the first time: the replaced room's view
// cameras are reachable through no room.
TEST_F(Ck35CamsRooms, ReassigningARoomKeepsNoCamerasOfTheRoomItReplaced)
{
    Real("room_assign", {Num(1), Num(2)});
    const int32_t afterFirst = CameraCount();
    for (int32_t round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        Real("room_assign", {Num(1), Num(round % 2 == 0 ? 0 : 2)});
        EXPECT_EQ(CameraCount(), afterFirst);
        EXPECT_TRUE(CameraExists(Real("room_get_camera", {Num(1), Num(0)})));
    }
    const double copy = Real("room_duplicate", {Num(2)});
    ASSERT_GE(copy, 3);
    const int32_t withCopy = CameraCount();
    EXPECT_EQ(withCopy, afterFirst + 8);
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Real("room_assign", {Num(copy), Num(0)});
        EXPECT_EQ(CameraCount(), withCopy);
    }
}

// What the replaced room's views name and game code still reaches through
// another way stays: a camera game code made and put on the view, a copy it
// put on another room's view or on a view of the running room, or made the
// default camera.
TEST_F(Ck35CamsRooms, ReassigningKeepsTheCamerasGameCodeHoldsElsewhere)
{
    Real("room_assign", {Num(1), Num(2)});
    const double made = Real("camera_create_view", {Num(0), Num(0), Num(64), Num(48)});
    ASSERT_GE(made, 0);
    Real("room_set_camera", {Num(1), Num(0), Num(made)});
    const double onOther = Real("room_get_camera", {Num(1), Num(1)});
    const double onRunning = Real("room_get_camera", {Num(1), Num(2)});
    const double asDefault = Real("room_get_camera", {Num(1), Num(3)});
    const double dropped = Real("room_get_camera", {Num(1), Num(4)});
    Real("room_set_camera", {Num(2), Num(1), Num(onOther)});
    Real("view_set_camera", {Num(2), Num(onRunning)});
    Real("camera_set_default", {Num(asDefault)});
    Real("room_assign", {Num(1), Num(0)});
    EXPECT_TRUE(CameraExists(made));
    EXPECT_TRUE(CameraExists(onOther));
    EXPECT_TRUE(CameraExists(onRunning));
    EXPECT_TRUE(CameraExists(asDefault));
    EXPECT_FALSE(CameraExists(dropped));
    EXPECT_EQ(Real("view_get_camera", {Num(2)}), onRunning);
    // The running room is drawn through the camera it holds.
    ASSERT_TRUE(Run_Step());
    EXPECT_TRUE(CameraExists(onRunning));
    EXPECT_NE(Real("room_get_camera", {Num(1), Num(0)}), made);
}

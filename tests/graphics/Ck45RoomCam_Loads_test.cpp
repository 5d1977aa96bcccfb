// Cameras of a game run by the runner through saves, loads and room changes:
// a persistent room with a view camera left and entered again around loads.
//
// The game: room 0 (persistent, view 0 over the window) and room 1 (no views),
// both 640 x 480, seen through a 320 x 240 window; a persistent instance
// notes the active camera in its Draw event.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "TestValues.h"
#include "data/Header.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "ViewCamGame.h"
#include "scene/Graphics_Camera.h"

namespace Ck45RoomCam {

using testval::Num;
using testval::Str;

constexpr int32_t kCk45RoomCamWinW = 320, kCk45RoomCamWinH = 240;

inline std::vector<std::string>& Ck45RoomCamRows()
{
    static std::vector<std::string> names = {
        "txs_Object_ck45rc_8_0",
    };
    return names;
}

// The draw event: what the active camera is while the room is drawn.
int32_t s_ck45RoomCamDrawActive = -2;
inline void Ck45RoomCamEvent(CInstance*, CInstance*)
{
    RValue r = CallBuiltin("camera_get_active", {});
    s_ck45RoomCamDrawActive = int32_t(RValue_AsReal(&r));
    RValue_Release(&r);
}

struct Ck45RoomCamGame : ViewCamGameTest {
    void SetUp() override
    {
        ViewCamGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck45rc"));
        PackGame g = EventGame_Make("Ck45RoomCam", kCk45RoomCamWinW, kCk45RoomCamWinH, 2, Ck45RoomCamRows());
        PackObjectType probe;
        probe.name = "ck45rc";
        probe.events = {{EVENT_DRAW, 0, 0}};
        probe.persistent = true;
        g.objects = {probe};
        for (int32_t r = 0; r < 2; ++r) {
            std::vector<PackRoomInstance> instances;
            if (r == 0) {
                PackRoomInstance p;
                p.x = 10, p.y = 10, p.objectIndex = 0, p.id = 100001;
                instances.push_back(p);
            }
            PackRoom room = ViewCamGame_Room(r == 0 ? "room_ck45rc_a" : "room_ck45rc_b", kCk45RoomCamWinW,
                                             kCk45RoomCamWinH, r == 0, instances);
            room.persistent = r == 0;
            g.rooms.push_back(room);
        }
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck45RoomCamRows, Ck45RoomCamEvent>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_TRUE(Camera_SystemOn());
    }
};

// A game saved in its persistent room and loaded there again and again, going
// to the other room and back after each load: the view keeps its camera, as
// saved, the room is drawn through it, and no load or visit adds a camera.
TEST_F(Ck45RoomCamGame, APersistentRoomLoadedAndLeftKeepsItsViewCamera)
{
    Step(2);
    const int32_t cam = int32_t(Call("view_get_camera", {Num(0)}));
    ASSERT_GE(cam, 0);
    Call("camera_set_view_pos", {Num(cam), Num(30), Num(40)});
    Call("game_save", {Str("ck45rc.sav")});
    int32_t live = -1;
    for (int32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        Call("camera_set_view_pos", {Num(cam), Num(90), Num(80)});
        Call("game_load", {Str("ck45rc.sav")});
        Step(2);
        EXPECT_EQ(Call("view_get_camera", {Num(0)}), cam);
        EXPECT_EQ(Call("camera_get_view_x", {Num(cam)}), 30);
        EXPECT_EQ(s_ck45RoomCamDrawActive, cam);
        Call("room_goto", {Num(1)});
        Step(2);
        Call("room_goto", {Num(0)});
        Step(2);
        EXPECT_EQ(Call("view_get_camera", {Num(0)}), cam);
        EXPECT_EQ(Call("camera_get_view_y", {Num(cam)}), 40);
        EXPECT_EQ(s_ck45RoomCamDrawActive, cam);
        if (round == 0) live = Live();
        EXPECT_EQ(Live(), live);
    }
}

}  // namespace Ck45RoomCam

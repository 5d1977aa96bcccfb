// Cameras of a game run by the runner through saves and loads: the cameras a
// room start makes for its views, and the manager's own fallback camera,
// stay what they were across a load, so that leaving the room or drawing
// again releases or reuses them as it does without a load.
//
// The game: room 0 (not persistent, view 0 over the window) and room 1 (no
// views), both 640 x 480, seen through a 320 x 240 window.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "data/Header.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "ViewCamGame.h"
#include "scene/Graphics_Camera.h"

namespace Ck46RoomsLoadCams {

using testval::Num;
using testval::Str;

constexpr int32_t kCk46RoomsCamWinW = 320, kCk46RoomsCamWinH = 240;

inline std::vector<std::string>& Ck46RoomsLoadCamsRows()
{
    static std::vector<std::string> names = {
        "txs_Object_ck46lc_8_0",
    };
    return names;
}

// The draw event of an instance in each room: nothing but being drawn.
inline void Ck46RoomsLoadCamsEvent(CInstance*, CInstance*) {}

struct Ck46RoomsLoadCamsGame : ViewCamGameTest {
    void SetUp() override
    {
        ViewCamGameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck46lc"));
        PackGame g =
            EventGame_Make("Ck46RoomsLoadCams", kCk46RoomsCamWinW, kCk46RoomsCamWinH, 2, Ck46RoomsLoadCamsRows());
        PackObjectType probe;
        probe.name = "ck46lc";
        probe.events = {{EVENT_DRAW, 0, 0}};
        g.objects = {probe};
        for (int32_t r = 0; r < 2; ++r) {
            PackRoomInstance p;
            p.x = 10, p.y = 10, p.objectIndex = 0, p.id = 100001 + r;
            PackRoom room = ViewCamGame_Room(r == 0 ? "room_ck46lc_a" : "room_ck46lc_b", kCk46RoomsCamWinW,
                                             kCk46RoomsCamWinH, r == 0, {p});
            room.persistent = false;
            g.rooms.push_back(room);
        }
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck46RoomsLoadCamsRows, Ck46RoomsLoadCamsEvent>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_TRUE(Camera_SystemOn());
    }
    // Each camera camera_create makes takes the lowest free id, so the id of
    // a new one, destroyed at once, shows the gaps too.
    static int32_t NextFreeId()
    {
        const int32_t id = int32_t(Call("camera_create", {}));
        Call("camera_destroy", {Num(id)});
        return id;
    }
};

// Saved in the room with a view, loaded, left and entered again, round after
// round: each load brings back the room's view camera, and leaving the room
// releases it as it releases the one the room start made.
TEST_F(Ck46RoomsLoadCamsGame, AViewCameraLoadedIsReleasedWhenItsRoomIsLeft)
{
    Step(2);
    const int32_t cam = int32_t(Call("view_get_camera", {Num(0)}));
    ASSERT_GE(cam, 0);
    Call("game_save", {Str("ck46lc.sav")});
    const int32_t live = Live();
    const int32_t next = NextFreeId();
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Call("game_load", {Str("ck46lc.sav")});
        Step(2);
        EXPECT_EQ(Call("view_get_camera", {Num(0)}), cam);
        Call("room_goto", {Num(1)});
        Step(2);
        // The room's view cameras went with the room: the other room's
        // take their ids.
        EXPECT_EQ(Call("view_get_camera", {Num(0)}), cam);
        EXPECT_EQ(Live(), live);
        Call("room_goto", {Num(0)});
        Step(2);
        EXPECT_GE(Call("view_get_camera", {Num(0)}), 0);
        EXPECT_EQ(Live(), live);
        EXPECT_EQ(NextFreeId(), next);
        Call("game_save", {Str("ck46lc.sav")});
    }
}

// Without a default camera the room is drawn through the manager's own
// camera: a load brings that one back as the manager's, and drawing after
// the load makes no other.
TEST_F(Ck46RoomsLoadCamsGame, TheFallbackCameraLoadedStaysTheOneDrawnThrough)
{
    Call("room_goto", {Num(1)});
    Step(2);
    Call("camera_destroy", {Num(Call("camera_get_default", {}))});
    Step(2);
    const int32_t live = Live();
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Call("game_save", {Str("ck46lc.sav")});
        Call("game_load", {Str("ck46lc.sav")});
        Step(2);
        EXPECT_EQ(Live(), live);
    }
}

// A camera block written before the saved dirty word kept more than the
// dirty flag (each word 0 or 1) still loads: every camera comes back under
// its id with its rectangle and dirty flag.
TEST_F(Ck46RoomsLoadCamsGame, ACameraBlockWithOnlyTheDirtyFlagStillLoads)
{
    Step(2);
    const int32_t cam = int32_t(Call("view_get_camera", {Num(0)}));
    ASSERT_GE(cam, 0);
    Call("camera_set_view_pos", {Num(cam), Num(12), Num(34)});  // dirty until drawn
    IBuffer out;
    g_CameraManager.Serialise(&out);
    std::vector<uint8_t> bytes(out.Data(), out.Data() + out.UsedSize());
    // The block: the slot count, then per slot a used word and, when used,
    // the camera's 112 words, the dirty word last.
    constexpr size_t kWord = 4, kRecordWords = 112;
    int32_t slots = 0;
    memcpy(&slots, bytes.data(), kWord);
    size_t at = kWord;
    int32_t cameras = 0;
    for (int32_t k = 0; k < slots; ++k) {
        ASSERT_LE(at + kWord, bytes.size());
        int32_t used = 0;
        memcpy(&used, bytes.data() + at, kWord);
        at += kWord;
        if (used == 0) continue;
        ++cameras;
        at += kRecordWords * kWord;
        int32_t word = 0;
        memcpy(&word, bytes.data() + at - kWord, kWord);
        word &= 1;
        memcpy(bytes.data() + at - kWord, &word, kWord);
    }
    ASSERT_EQ(at, bytes.size());
    IBuffer in(bytes.data(), int32_t(bytes.size()), buffer_fixed, 1, false);
    ASSERT_TRUE(g_CameraManager.Deserialise(&in));
    EXPECT_EQ(Live(), cameras);
    EXPECT_EQ(Call("view_get_camera", {Num(0)}), cam);
    EXPECT_EQ(Call("camera_get_view_x", {Num(cam)}), 12);
    EXPECT_EQ(Call("camera_get_view_y", {Num(cam)}), 34);
    ASSERT_NE(g_CameraManager.GetCamera(cam), nullptr);
    EXPECT_TRUE(g_CameraManager.GetCamera(cam)->dirty);
    Step(2);
    EXPECT_EQ(Call("camera_get_view_x", {Num(cam)}), 12);
}

}  // namespace Ck46RoomsLoadCams

// Cameras across room changes: a persistent room keeps its view cameras as
// the game left them, a room that goes takes its own, script cameras stay,
// and going back and forth leaves no cameras behind.
#include <vector>

#include "BuiltinCalls.h"
#include "CamEdgeTest.h"
#include "TestValues.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "objects/Event_Dispatch.h"
#include "objects/Room.h"
#include "render/Render_State.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"

namespace ck34cam_rooms {

using builtincalls::Real;
using testval::Num;

using Ck34CamRoomsTest = cam_edge::CamEdgeTest;

// Each run of the script appends two numbers, so the vector read in order tells which camera ran,
// in which view, and in what sequence.
std::vector<int32_t> s_ck34CamRoomsSeen;  // event object, view being updated
void Ck34CamRoomsUpdateScript(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    s_ck34CamRoomsSeen.push_back(g_CurrentObject);
    s_ck34CamRoomsSeen.push_back(g_Render.roomViews.current);
    RValue_SetReal(&result, 0);
}

// Counts the occupied slots, so a camera left behind shows up even when no view refers to it any
// more.
int32_t Ck34CamRoomsLive()
{
    int32_t n = 0;
    for (int32_t i = 0; i < g_CameraManager.slotCount; ++i) n += g_CameraManager.slots[i] != nullptr;
    return n;
}

TEST_F(Ck34CamRoomsTest, PersistentRoomKeepsItsCamerasAndNoneLeak)
{
    CRoom defA, defB;
    Camera_BeginRoomLoading();
    defA.m_views[0].cameraId = g_CameraManager.CreateFromView(0, 0, 320, 180, -1, -1, 0, 0, -1)->id;
    defB.m_views[0].cameraId = g_CameraManager.CreateFromView(10, 20, 320, 180, -1, -1, 0, 0, -1)->id;
    defB.m_views[1].cameraId = g_CameraManager.CreateFromView(30, 40, 320, 180, -1, -1, 0, 0, -1)->id;
    Camera_EndRoomLoading();
    // The baseline is taken once the definitions' cameras exist, and the later counts are relative
    // to it.
    const int32_t loaded = Ck34CamRoomsLive();

    CRoom runA;
    runA.m_persistent = true;
    runA.m_views[0] = defA.m_views[0];
    g_RunRoom = &runA;
    // Up to here view 0 holds the definition's own camera id, copied above. Starting with the
    // definition must replace it by another camera, or moving A's camera would move the
    // definition's too.
    Camera_RoomStart(&runA, &defA);
    const int32_t aCamera = runA.m_views[0].cameraId;
    ASSERT_NE(aCamera, defA.m_views[0].cameraId);
    // 55 and 66 differ from the definition's 0, 0, so a fresh copy made on a later return to A
    // would be noticed.
    CallBuiltin("camera_set_view_pos", {Num(aCamera), Num(55), Num(66)});
    const int32_t script = int32_t(Real("camera_create"));
    Camera_RoomEnd(&runA);

    // Each B gets its own cameras for two views. Were they leaked, the live count would grow by 2
    // on every visit, which repeated trips make plain.
    for (int visit = 0; visit < 5; ++visit) {
        SCOPED_TRACE(visit);
        auto* runB = new CRoom();
        runB->m_views[0] = defB.m_views[0];
        runB->m_views[1] = defB.m_views[1];
        g_RunRoom = runB;
        Camera_RoomStart(runB, &defB);
        EXPECT_EQ(Real("camera_get_view_x", {Num(runB->m_views[1].cameraId)}), 30);
        EXPECT_NE(runB->m_views[0].cameraId, aCamera);
        EXPECT_NE(runB->m_views[0].cameraId, script);
        Camera_RoomEnd(runB);
        // The release works on the room object, so it has to come before the delete.
        Camera_RoomRelease(runB);
        delete runB;

        g_RunRoom = &runA;
        // Without a definition there is nothing to copy from: the room must carry on with the
        // cameras it already has.
        Camera_RoomStart(&runA, nullptr);
        EXPECT_EQ(runA.m_views[0].cameraId, aCamera);
        EXPECT_EQ(Real("camera_get_view_x", {Num(aCamera)}), 55);
        EXPECT_EQ(Real("camera_get_view_y", {Num(aCamera)}), 66);
        // A width of 0 still proves the camera alive, since a getter on a camera that is gone
        // gives -1, as the x check after A's release shows.
        EXPECT_EQ(Real("camera_get_view_width", {Num(script)}), 0);
        Camera_RoomEnd(&runA);
        // The definitions, A's copy and the script's camera.
        EXPECT_EQ(Ck34CamRoomsLive(), loaded + 2);
    }
    Camera_RoomRelease(&runA);
    EXPECT_EQ(Real("camera_get_view_x", {Num(aCamera)}), -1);
    EXPECT_EQ(Ck34CamRoomsLive(), loaded + 1);
}

TEST_F(Ck34CamRoomsTest, UpdateScriptsRunPerViewWithTheirCameraAsEventObject)
{
    CRoom room;
    room.m_width = room.m_height = 1000;
    room.m_viewsEnabled = true;
    g_RunRoom = &room;
    const int32_t a = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    const int32_t b = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    RValue script;
    script.kind = VALUE_STRUCT;
    script.flags = 0;
    script.pObj = JS_NewBuiltinFunction(Ck34CamRoomsUpdateScript, 0, false);
    for (int32_t id : {a, b}) CallBuiltin("camera_set_update_script", {Num(id), script});
    // Cameras are bound in the reverse of their creation order, so the expected b, 0, a, 1 can
    // only come from walking the views. View 2 has no camera and view 3 is hidden below, so
    // neither adds a pair.
    const int32_t cameras[4] = {b, a, -1, b};
    for (int v = 0; v < 4; ++v) {
        room.m_views[v].visible = true;
        room.m_views[v].cameraId = cameras[v];
    }
    room.m_views[3].visible = false;
    g_CameraManager.StartRoom();
    // A marker value: each script run sees its camera's id here, and the update must put 77 back
    // afterwards.
    g_CurrentObject = 77;
    s_ck34CamRoomsSeen.clear();
    View_UpdateAll();
    EXPECT_EQ(s_ck34CamRoomsSeen, (std::vector<int32_t>{b, 0, a, 1}));
    EXPECT_EQ(g_CurrentObject, 77);
}

}  // namespace ck34cam_rooms

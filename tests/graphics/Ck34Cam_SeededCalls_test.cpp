// Seeded runs of camera and view calls as game code makes them, with odd
// ids, sizes and speeds, camera scripts that make the same calls (and so
// destroy cameras, change views and set surface targets while the room is
// drawn), view surfaces made and freed, and saved blocks loaded back whole
// or cut short, between drawn frames: nothing reads a freed camera and every
// bound view camera is the live camera of its id.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "CamEdgeTest.h"
#include "DrawReport.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "core/Struct.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "render/Graphics_Surface.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"

namespace ck34cam_seeded {

using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;

// Test and camera scripts draw from this one generator, so a seed fixes the whole run. It points
// at a local of the seed loop and must be set before any helper below is called.
std::mt19937* s_ck34CamRng = nullptr;
int32_t s_ck34CamDepth = 0;
int32_t s_ck34CamSurfaceBase = 0;  // near the ids of the surfaces made

// Gives -2 to 11. The cast comes before the subtraction because the generator's result is unsigned
// and 0 - 2 would wrap to a huge number.
double Ck34CamId() { return double(int32_t((*s_ck34CamRng)() % 14) - 2); }
double Ck34CamF()
{
    // The modulus below has to match the 12 entries here.
    static const double v[] = {0,   1,  -1, 5, 16, 32, 1e30, -1e30, std::numeric_limits<double>::quiet_NaN(),
                               100, -7, 0.5};
    return v[(*s_ck34CamRng)() % 12];
}

void Ck34CamRandomCall();

void Ck34CamScript(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    // Limits nesting, as the calls made here can set off camera scripts again. A script started
    // from the test makes three calls, one started by those makes three more, and one deeper still
    // returns at once.
    if (s_ck34CamDepth < 2) {
        ++s_ck34CamDepth;
        for (int i = 0; i < 3; ++i) Ck34CamRandomCall();
        --s_ck34CamDepth;
    }
    RValue_SetReal(&result, 0);
}

RValue Ck34CamMethod()
{
    RValue script;
    script.kind = VALUE_STRUCT;
    script.flags = 0;
    script.pObj = JS_NewBuiltinFunction(Ck34CamScript, 0, false);
    return script;
}

void Ck34CamRandomCall()
{
    std::mt19937& g = *s_ck34CamRng;
    RValue r;
    // 15 and 21 have no case of their own and fall to the default, so the border call comes up
    // twice as often as the others.
    switch (g() % 22) {
    case 0: r = CallBuiltin("camera_create", {}); break;
    case 1:
        // 100321 is the id of the instance the test registers, so about half of the cameras get a
        // target that can be found.
        r = CallBuiltin("camera_create_view", {Num(Ck34CamF()), Num(Ck34CamF()), Num(Ck34CamF()), Num(Ck34CamF()),
                                               Num(Ck34CamF()), Num(g() % 2 ? 100321 : Ck34CamId()), Num(Ck34CamF()),
                                               Num(Ck34CamF()), Num(Ck34CamF()), Num(Ck34CamF())});
        break;
    case 2: r = CallBuiltin("camera_destroy", {Num(Ck34CamId())}); break;
    case 3: r = CallBuiltin("camera_apply", {Num(Ck34CamId())}); break;
    case 4: r = CallBuiltin("camera_set_view_pos", {Num(Ck34CamId()), Num(Ck34CamF()), Num(Ck34CamF())}); break;
    case 5: r = CallBuiltin("camera_set_view_size", {Num(Ck34CamId()), Num(Ck34CamF()), Num(Ck34CamF())}); break;
    case 6: r = CallBuiltin("camera_set_view_angle", {Num(Ck34CamId()), Num(Ck34CamF())}); break;
    case 7: r = CallBuiltin("camera_set_view_target", {Num(Ck34CamId()), Num(g() % 2 ? 100321 : Ck34CamId())}); break;
    case 8: {
        const char* n[] = {"camera_set_update_script", "camera_set_begin_script", "camera_set_end_script"};
        // Two times in three a method is set, otherwise -1.
        r = CallBuiltin(n[g() % 3], {Num(Ck34CamId()), g() % 3 ? Ck34CamMethod() : Num(-1)});
        break;
    }
    case 9: r = CallBuiltin("view_set_camera", {Num(g() % 9), Num(Ck34CamId())}); break;
    case 10: r = CallBuiltin("view_set_visible", {Num(g() % 9), Num(g() % 2)}); break;
    case 11: r = CallBuiltin("camera_copy_transforms", {Num(Ck34CamId()), Num(Ck34CamId())}); break;
    case 12:
        r = CallBuiltin("camera_set_proj_mat",
                        {Num(Ck34CamId()), NumArray({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0})});
        break;
    case 13: r = CallBuiltin("camera_set_default", {Num(Ck34CamId())}); break;
    case 14: r = CallBuiltin("view_set_wport", {Num(g() % 9), Num(Ck34CamF())}); break;
    case 16:
        r = CallBuiltin("surface_create", {Num(8 + g() % 20), Num(8 + g() % 20)});
        // Kept two below the new id, so that adding 0 to 5 reaches from two ids before the latest
        // surface to three after it. With id 7 the base is 5 and the calls use 5 to 10.
        s_ck34CamSurfaceBase = int32_t(RValue_AsReal(&r)) - 2;
        break;
    case 17: r = CallBuiltin("surface_free", {Num(double(s_ck34CamSurfaceBase + int32_t(g() % 6)))}); break;
    case 18:
        r = CallBuiltin("view_set_surface_id",
                        {Num(g() % 9), Num(g() % 7 == 0 ? -1.0 : double(s_ck34CamSurfaceBase + int32_t(g() % 6)))});
        break;
    case 19: {
        // Inside a script the manager is still busy with the camera that runs it, so loading a
        // block is left to the calls made between frames.
        if (s_ck34CamDepth > 0) break;
        IBuffer out;
        g_CameraManager.Serialise(&out);
        // A copy, so it can be cut short. It is declared before the reading buffer and therefore
        // outlives it.
        std::vector<uint8_t> bytes(out.Data(), out.Data() + out.UsedSize());
        // One block in three loses its second half, so loading also meets data that ends early.
        if (g() % 3 == 0) bytes.resize(bytes.size() / 2);
        IBuffer in(bytes.data(), int32_t(bytes.size()), buffer_fixed, 1, false);
        g_CameraManager.Deserialise(&in);
        break;
    }
    case 20:
        r = CallBuiltin(g() % 2 ? "surface_set_target" : "surface_reset_target",
                        {Num(double(s_ck34CamSurfaceBase + int32_t(g() % 6)))});
        break;
    default: r = CallBuiltin("camera_set_view_border", {Num(Ck34CamId()), Num(Ck34CamF()), Num(Ck34CamF())}); break;
    }
    RValue_Release(&r);
    // Odd ids and values may raise errors. The flags are cleared so that one refused call does not
    // affect the calls and frames after it.
    g_ErrorFlag = false;
    g_ErrorAbortRequested = false;
}

using Ck34CamSeededTest = cam_edge::CamEdgeTest;

TEST_F(Ck34CamSeededTest, CallsBetweenFramesKeepTheViewCamerasLive)
{
    CRoom room;
    room.m_width = 300;
    room.m_height = 200;
    room.m_viewsEnabled = true;
    for (int v = 0; v < 3; ++v) {
        room.m_views[v].visible = true;
        room.m_views[v].portWidth = W;
        room.m_views[v].portHeight = H;
    }
    g_RunRoom = &room;
    if (Function_FindBuiltin("surface_set_target") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    // Its id is the 100321 used as a follow target, and it must be in the id map to be found by
    // that number.
    auto* followed = new CInstance(150, 100, 100321, -1, false);
    Instance_AddToIdMap(followed);
    for (uint32_t seed = 1; seed < 300; ++seed) {
        std::mt19937 rng(seed);
        s_ck34CamRng = &rng;
        g_CameraManager.StartRoom();
        for (int step = 0; step < 30; ++step) {
            Ck34CamRandomCall();
            // Frames follow steps 0, 5, 10 and so on up to 25, six for each seed, and this is
            // where scripts and view surfaces set by earlier calls come into play.
            if (step % 5 == 0) {
                View_UpdateAll();
                DrawRoom();
                g_ErrorFlag = false;
            }
            // Every bound view camera is a live camera of its id.
            for (int k = 0; k < 9; ++k) {
                // Compares the pointer with the slot of its id: a view left on a destroyed or
                // replaced camera would not match. Unbound views are null and skipped.
                CCamera* c = g_CameraManager.viewCameras[k];
                if (c) {
                    ASSERT_EQ(g_CameraManager.slots[c->id], c) << seed;
                }
            }
        }
        while (Surface_StackDepth() > 0) Surface_ResetTarget();
        // The room is shared by all seeds, so a surface id left in a view would carry over into
        // the next run.
        for (int32_t k = 0; k < 8; ++k) room.m_views[k].surfaceId = -1;
        g_CameraManager.EndRoom();
        g_CameraManager.Clear();
    }
    // Taken out of the map before the delete, or the map would keep a pointer to a freed instance.
    Instance_RemoveFromIdMap(followed);
    delete followed;
}

}  // namespace ck34cam_seeded

// Cameras seen through their built-ins with the pixels they draw: the matrices
// a camera hands the device, and ids that name no camera any more.
#include <vector>

#include "BuiltinCalls.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "data/Header.h"
#include "objects/Event_Steps.h"
#include "objects/Room.h"
#include "render/Graphics_Batch.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"

namespace camera_check_test {

using builtincalls::Array;
using builtincalls::NumArray;
using builtincalls::Real;
using testval::Num;

class CameraCheckTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("camera_create") < 0) {
            Run_AttachBuiltins();
            Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
        }
        if (Code_Variable_NameMapExists()) Code_Variable_Free();
        g_CameraManager.Clear();
        g_CameraManager.searchStart = 0;
    }
    void TearDown() override
    {
        g_CameraManager.Clear();
        g_ErrorFlag = false;
        g_ErrorAbortRequested = false;
        RenderTest::TearDown();
    }
    // A camera whose view is the identity and whose projection maps room
    // pixels (0..W, 0..H, y down once flipped) onto the target by its bottom
    // row's offsets, as an off-centre orthographic projection does.
    int32_t OffsetPixelCamera()
    {
        const int32_t id = int32_t(Real("camera_create"));
        CallBuiltin("camera_set_view_mat", {Num(id), NumArray({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})});
        CallBuiltin("camera_set_proj_mat", {Num(id), NumArray({2.0 / W, 0, 0, 0, 0, 2.0 / H, 0, 0, 0, 0, 1.0 / 32000, 0,
                                                                -1, -1, 0, 1})});
        return id;
    }
};

// The device gets the projection times diag(1, -1, 1, 1): the clip y of every
// vertex mirrored, its offset included. Mirroring the projection's y row
// instead would leave the offset, and the room would land off the target.
TEST_F(CameraCheckTest, AppliedProjectionMirrorsClipYWithItsOffset)
{
    const int32_t id = OffsetPixelCamera();
    const std::vector<double> proj = Array("camera_get_proj_mat", {Num(id)});
    ASSERT_EQ(proj.size(), 16u);
    EXPECT_DOUBLE_EQ(proj[5], -2.0 / H);
    EXPECT_DOUBLE_EQ(proj[12], -1.0);
    EXPECT_DOUBLE_EQ(proj[13], 1.0);  // the y offset mirrored with the rest of clip y

    CallBuiltin("camera_apply", {Num(id)});
    DrawRect(0, 0, 8, 8, RGBA(255, 0, 0));
    // Room (0, 0) is the top-left corner of the target, nothing mirrored.
    EXPECT_EQ(Pixel(4, 4), RGBA(255, 0, 0));
    EXPECT_EQ(Pixel(4, H - 4), RGBA(0, 0, 0));
    EXPECT_EQ(Pixel(W - 4, 4), RGBA(0, 0, 0));
}

// A camera built from a rectangle shows that rectangle: its top-left quarter
// drawn red fills the target's top-left quarter.
TEST_F(CameraCheckTest, AppliedViewShowsItsRectangle)
{
    const int32_t id = int32_t(Real("camera_create_view", {Num(100), Num(50), Num(W), Num(H)}));
    CallBuiltin("camera_apply", {Num(id)});
    DrawRect(100, 50, 100 + W / 2, 50 + H / 2, RGBA(255, 0, 0));
    EXPECT_EQ(Pixel(4, 4), RGBA(255, 0, 0));
    EXPECT_EQ(Pixel(W / 2 - 2, H / 2 - 2), RGBA(255, 0, 0));
    EXPECT_EQ(Pixel(W / 2 + 2, H / 2 + 2), RGBA(0, 0, 0));
    EXPECT_EQ(Pixel(4, H - 4), RGBA(0, 0, 0));
}

// Every camera built-in answers an id that names no camera (never made, or
// destroyed) with -1 and changes nothing; nothing is reported.
TEST_F(CameraCheckTest, StaleIdsGiveMinusOne)
{
    const int32_t gone = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    CallBuiltin("camera_destroy", {Num(gone)});
    const int32_t kept = int32_t(Real("camera_create_view", {Num(10), Num(20), Num(30), Num(40)}));
    EXPECT_EQ(kept, gone);  // the slot is reused
    CallBuiltin("camera_destroy", {Num(kept)});
    const struct {
        const char* name;
        std::vector<double> extra;
    } calls[] = {
        {"camera_destroy", {}},          {"camera_apply", {}},           {"camera_get_view_mat", {}},
        {"camera_get_proj_mat", {}},     {"camera_get_view_x", {}},      {"camera_get_view_target", {}},
        {"camera_get_update_script", {}}, {"camera_set_view_pos", {1, 2}}, {"camera_set_view_size", {1, 2}},
        {"camera_set_view_angle", {3}},  {"camera_set_view_target", {4}}, {"camera_set_update_script", {1}},
    };
    for (int32_t id : {gone, 7, -1, 100000}) {
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(id));
            std::vector<RValue> args = {Num(id)};
            for (double v : c.extra) args.push_back(Num(v));
            std::string report;
            double result = 0;
            report = DrawReportOf([&] { result = Real(c.name, std::move(args)); });
            EXPECT_EQ(result, -1);
            EXPECT_EQ(report, "");
        }
        std::string report = DrawReportOf([&] {
            EXPECT_EQ(Real("camera_set_view_mat", {Num(id), NumArray(std::vector<double>(16, 0))}), -1);
        });
        EXPECT_EQ(report, "");
    }
    EXPECT_EQ(Real("camera_get_active"), -1);
}

// The camera a script value below destroys when it runs.
int32_t s_cameraToDestroy = -1;
void CameraCheck_DestroyScript(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue r = CallBuiltin("camera_destroy", {Num(s_cameraToDestroy)});
    RValue_Release(&r);
    RValue_SetReal(&result, 0);
}

// An update script may destroy its own camera (camera_destroy of the camera
// being updated); the update then ends without touching it, the id is gone
// and the other cameras stay as they were.
TEST_F(CameraCheckTest, UpdateScriptThatDestroysItsCamera)
{
    const int32_t other = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    const int32_t id = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    RValue script;
    script.kind = VALUE_STRUCT;
    script.flags = 0;
    script.pObj = JS_NewBuiltinFunction(CameraCheck_DestroyScript, 0, false);
    CallBuiltin("camera_set_update_script", {Num(id), script});
    // Moved, so the update would rebuild the camera after its script.
    CallBuiltin("camera_set_view_pos", {Num(id), Num(5), Num(6)});
    s_cameraToDestroy = id;
    CCamera* camera = g_CameraManager.GetCamera(id);
    ASSERT_NE(camera, nullptr);
    camera->Update();
    s_cameraToDestroy = -1;
    EXPECT_EQ(g_CameraManager.GetCamera(id), nullptr);
    EXPECT_EQ(Real("camera_get_view_x", {Num(id)}), -1);
    EXPECT_EQ(Real("camera_get_view_width", {Num(other)}), W);
}

// A camera script that destroys its camera while the room is drawn: the
// begin script of a view's camera (the draw then goes on without applying
// it) and the update run before the outside-view events read its corners.
TEST_F(CameraCheckTest, RoomDrawScriptsThatDestroyTheirCamera)
{
    const bool version2 = g_GameHeader.version2;
    g_GameHeader.version2 = true;  // the camera system
    RoomDraw_Register();
    RValue script;
    script.kind = VALUE_STRUCT;
    script.flags = 0;
    script.pObj = JS_NewBuiltinFunction(CameraCheck_DestroyScript, 0, false);

    const int32_t viewed = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    CallBuiltin("camera_set_begin_script", {Num(viewed), script});
    CRoom room;
    room.m_width = W;
    room.m_height = H;
    room.m_viewsEnabled = true;
    room.m_views[0].visible = true;
    room.m_views[0].cameraId = viewed;
    room.m_views[0].portWidth = W;
    room.m_views[0].portHeight = H;
    g_RunRoom = &room;
    s_cameraToDestroy = viewed;
    DrawRoom();
    EXPECT_EQ(g_CameraManager.GetCamera(viewed), nullptr);

    const int32_t updated = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    CallBuiltin("camera_set_update_script", {Num(updated), script});
    CallBuiltin("camera_set_view_pos", {Num(updated), Num(5), Num(6)});  // dirty: updated before the read
    s_cameraToDestroy = updated;
    float corners[4][2];
    ASSERT_NE(g_pViewCameraCorners, nullptr);
    EXPECT_FALSE(g_pViewCameraCorners(updated, corners));
    EXPECT_EQ(g_CameraManager.GetCamera(updated), nullptr);

    s_cameraToDestroy = -1;
    g_RunRoom = nullptr;
    g_GameHeader.version2 = version2;
}

}  // namespace camera_check_test

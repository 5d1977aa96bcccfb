// Camera script values the setters report and store all the same (a string,
// undefined, a plain struct): they name no script, so drawing, updating and
// saving the camera run nothing and report nothing more. A camera script that
// raises an error leaves the camera and the event object as they were.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "CamEdgeTest.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/IBuffer.h"
#include "core/Struct.h"
#include "data/Header.h"
#include "objects/Event_Dispatch.h"
#include "objects/Room.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"

namespace cam_edge_scripts {

using builtincalls::Real;
using testval::Num;

using CamEdgeScriptsTest = cam_edge::CamEdgeTest;

RValue CamEdgeScripts_Copy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

TEST_F(CamEdgeScriptsTest, ReportedScriptValuesAreKeptButNeverRun)
{
    RValue text, undefined, plain;
    RValue_SetString(&text, "abc");
    RValue_InitUndefined(&undefined);
    JS_NewObject(&plain);
    const struct {
        const char* what;
        const RValue* value;
    } cases[] = {{"string", &text}, {"undefined", &undefined}, {"plain struct", &plain}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t id = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
        for (const char* setter : {"camera_set_begin_script", "camera_set_end_script", "camera_set_update_script"}) {
            EXPECT_EQ(DrawReportOf([&] { CallBuiltin(setter, {Num(id), CamEdgeScripts_Copy(*c.value)}); }),
                      std::string(setter) + " :: invalid script reference");
        }
        RValue kept = CallBuiltin("camera_get_update_script", {Num(id)});
        EXPECT_EQ(KindOf(&kept), KindOf(c.value));  // stored all the same
        RValue_Release(&kept);

        // A room drawn through a view of that camera, the camera updated first.
        CRoom room;
        room.m_width = W;
        room.m_height = H;
        room.m_viewsEnabled = true;
        room.m_views[0].visible = true;
        room.m_views[0].cameraId = id;
        room.m_views[0].portWidth = W;
        room.m_views[0].portHeight = H;
        g_RunRoom = &room;
        g_CameraManager.StartRoom();
        CallBuiltin("camera_set_view_pos", {Num(id), Num(3), Num(4)});
        EXPECT_EQ(DrawReportOf([&] { g_CameraManager.GetCamera(id)->Update(); }), "");
        EXPECT_EQ(DrawReportOf([&] { DrawRoom(); }), "");
        EXPECT_EQ(Real("camera_get_view_x", {Num(id)}), 3);

        // Saved as no script, without a report.
        IBuffer out;
        EXPECT_EQ(DrawReportOf([&] { g_CameraManager.Serialise(&out); }), "");
        std::vector<uint8_t> bytes(out.Data(), out.Data() + out.UsedSize());
        IBuffer in(bytes.data(), int32_t(bytes.size()), buffer_fixed, 1, false);
        ASSERT_TRUE(g_CameraManager.Deserialise(&in));
        EXPECT_EQ(Real("camera_get_begin_script", {Num(id)}), -1);
        EXPECT_EQ(Real("camera_get_update_script", {Num(id)}), -1);
        g_CameraManager.EndRoom();
        g_RunRoom = nullptr;
        g_CameraManager.Clear();
    }
    RValue_Release(&text);
    RValue_Release(&plain);
}

// The camera the methods below destroy, and the error they raise.
int32_t s_camEdgeScriptsVictim = -1;
void CamEdgeScripts_Throw(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, 0);
    // As a script's throw leaves the code it ran in.
    RValue error;
    RValue_SetString(&error, "camera script failed");
    ZBTXSException exception(&error);
    RValue_Release(&error);
    throw exception;
}
void CamEdgeScripts_Destroy(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue r = CallBuiltin("camera_destroy", {Num(s_camEdgeScriptsVictim)});
    RValue_Release(&r);
    RValue_SetReal(&result, 0);
}
RValue CamEdgeScripts_Method(TBuiltinFunction routine)
{
    RValue v;
    v.kind = VALUE_STRUCT;
    v.flags = 0;
    v.pObj = JS_NewBuiltinFunction(routine, 0, false);
    return v;
}

// The error leaves the update through the camera's run: the event object is
// set back, and a later script of that camera that destroys it finds the
// camera's own state, not the run the error left.
TEST_F(CamEdgeScriptsTest, ScriptThatRaisesAnErrorLeavesTheCameraAsItWas)
{
    const int32_t id = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    CallBuiltin("camera_set_update_script", {Num(id), CamEdgeScripts_Method(CamEdgeScripts_Throw)});
    const int32_t eventObject = g_CurrentObject;
    bool raised = false;
    try {
        g_CameraManager.GetCamera(id)->Update();
    } catch (const ZBTXSException&) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(g_CurrentObject, eventObject);

    CallBuiltin("camera_set_update_script", {Num(id), CamEdgeScripts_Method(CamEdgeScripts_Destroy)});
    s_camEdgeScriptsVictim = id;
    bool gone = false;
    g_CameraManager.GetCamera(id)->RunUpdateScript(&gone);
    s_camEdgeScriptsVictim = -1;
    EXPECT_TRUE(gone);
    EXPECT_EQ(g_CameraManager.GetCamera(id), nullptr);
}

}  // namespace cam_edge_scripts

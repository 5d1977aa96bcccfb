// The fixture of the camera edge tests: the camera built-ins in the table, an
// empty camera manager, views drawn through cameras (version 2 data) and the
// room draw registered; the manager and the error flags cleared after.
#pragma once

#include "GraphicsTestEnv.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"

namespace cam_edge {

class CamEdgeTest : public RenderTest {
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
        g_DefaultCameraId = -1;
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;  // views drawn through cameras
        RoomDraw_Register();
    }
    void TearDown() override
    {
        g_RunRoom = nullptr;
        g_GameHeader.version2 = m_version2;
        g_CameraManager.Clear();
        g_ErrorFlag = false;
        g_ErrorAbortRequested = false;
        RenderTest::TearDown();
    }
    bool m_version2 = false;
};

}  // namespace cam_edge

// A render test whose light tables start cleared (every light off, the device
// table's ambient black) and are put back afterwards, with the light
// built-ins entered as version-2 game data enters them and the consoles read.
#pragma once

#include <string>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "data/Header.h"
#include "render/Graphics_Lights.h"
#include "render/Graphics_RenderState.h"
#include "render/Render_State.h"

class LightTableTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("draw_light_get") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        m_lights = g_Render.lights.script;
        m_device = g_Render.lights.device;
        g_Render.lights.script = LightTable{{}, {}, {}, {}, {}, 0xFFFFFFFFu};
        g_Render.lights.device = GR_DeviceLightTable{{0, 0, 0, 1}, {}};
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        g_Render.lights.script = m_lights;
        g_Render.lights.device = m_device;
        g_RenderStateManager.InitDefaults();
        g_ErrorAbortRequested = false;
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    bool Reported(const std::string& text) { return builtincalls::Reported(capture, text); }
    ConsoleCapture capture;
    bool m_version2 = false;
    LightTable m_lights;
    GR_DeviceLightTable m_device;
};

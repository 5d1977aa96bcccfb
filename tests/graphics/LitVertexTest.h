// The vertex-buffer fixture with a lit format (3D position, normal, colour,
// texture coordinate) made for each test, and the script and device light
// tables put back as they were after it.
#pragma once

#include "VertexBufferTest.h"
#include "render/Graphics_StateDirty.h"

class LitVertexTest : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        m_script = g_Render.lights.script;
        m_device = g_Render.lights.device;
        Call("vertex_format_begin", {});
        Call("vertex_format_add_position_3d", {});
        Call("vertex_format_add_normal", {});
        Call("vertex_format_add_colour", {});
        Call("vertex_format_add_texcoord", {});
        m_format = Call("vertex_format_end", {});
    }
    void TearDown() override
    {
        Call("draw_set_lighting", {0});
        Call("vertex_format_delete", {m_format});
        g_Render.lights.script = m_script;
        g_Render.lights.device = m_device;
        StateDirty::pending |= SM_LIGHTS;
        VertexBufferTest::TearDown();
    }
    double m_format = -1;
    LightTable m_script;
    GR_DeviceLightTable m_device;
};

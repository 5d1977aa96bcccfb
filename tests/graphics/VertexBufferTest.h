// Script vertex buffers through the built-in table: the fixture that enters
// the vertex, shader and 3D built-ins and frees every buffer afterwards, and
// the calls that drive the writers as game code does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "data/Header.h"
#include "render/Function_Vertex.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_VertexBuffer.h"
#include "render/Render_State.h"

class VertexBufferTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("vertex_begin") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("vertex_format_begin") < 0) EnterBuiltinArea(BUILTIN_AREA_SHADERS);
        if (Function_FindBuiltin("gpu_set_blendmode") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        Vertex_SetReleaseMode(true);
        VertexBuffer_FreeAll();
        g_RenderStateManager.InitDefaults();
        g_ErrorAbortRequested = false;
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    bool Reported(const std::string& text) { return builtincalls::Reported(capture, text); }
    // The result as a number; NaN when it is none (most writers leave it undefined).
    static double Call(const char* name, const std::vector<double>& args)
    {
        std::vector<RValue> values;
        for (double d : args) values.push_back(testval::Num(d));
        RValue r = CallBuiltin(name, std::move(values));
        const double v = KindOf(&r) == VALUE_NUMBER ? r.val : std::nan("");
        RValue_Release(&r);
        return v;
    }
    // A format of position (3d when asked), colour and texture coordinate.
    static int32_t Format(bool position3d = false)
    {
        Call("vertex_format_begin", {});
        Call(position3d ? "vertex_format_add_position_3d" : "vertex_format_add_position", {});
        Call("vertex_format_add_colour", {});
        Call("vertex_format_add_texcoord", {});
        return int32_t(Call("vertex_format_end", {}));
    }
    // One whole (position, colour, texture coordinate) vertex.
    static void Vertex(double vb, double x, double y, uint32_t colour = 0xFFFFFF, double u = 0, double v = 0)
    {
        Call("vertex_position", {vb, x, y});
        Call("vertex_colour", {vb, double(colour), 1});
        Call("vertex_texcoord", {vb, u, v});
    }
    static uint32_t Word(const Buffer_Vertex* b, uint32_t at)
    {
        uint32_t w;
        memcpy(&w, b->data + at, 4);
        return w;
    }
    ConsoleCapture capture;
    bool m_version2 = false;
};

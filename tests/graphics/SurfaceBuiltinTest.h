// Surfaces through the built-in table: the fixture that enters the surface
// and 3D built-ins, starts from the default render states and, afterwards,
// empties the target stack and frees every surface with the application
// surface's record.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "data/Header.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"

class SurfaceBuiltinTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Code_Variable_NameMapExists()) Code_Variable_Free();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("gpu_set_cullmode") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        // Version-2 data draws in white; the registration above that sets it
        // runs only once per process, and other tests may have reset it.
        Draw_SetColour(0xFFFFFF);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        ResetSurfaces();
        RenderTest::TearDown();
    }
    // What TearDown undoes before the render test's own tear-down.
    void ResetSurfaces()
    {
        Surface_PopAll();
        Surface_FreeAll();
        g_Render.surfaces.appId = RenderSurfaces{}.appId;
        g_Render.surfaces.app = AppSurfaceState();
        g_RenderStateManager.InitDefaults();
        g_ErrorAbortRequested = false;
        g_GameHeader.version2 = m_version2;
    }
    // surface_getpixel_ext of (x, y) packed red low, alpha high; the four
    // floats of a float format scaled to bytes.
    static uint32_t PackedPixel(double id, int x, int y)
    {
        RValue v = CallBuiltin("surface_getpixel_ext", {testval::Num(id), testval::Num(x), testval::Num(y)});
        uint32_t packed = 0;
        if (KindOf(&v) == VALUE_ARRAY) {
            for (int k = 0; k < 4; ++k)
                packed |= uint32_t(std::lround(RValue_AsReal(&v.pRefArray->items[k]) * 255)) << (8 * k);
        } else {
            packed = uint32_t(RValue_AsReal(&v));
        }
        RValue_Release(&v);
        return packed;
    }

    ConsoleCapture capture;
    bool m_version2 = false;
};

// Surfaces through the built-in table with anti-aliasing on: the surface
// fixture with every surface's render target multisampled (four samples) and
// no view port mapping the draws (draw_getpixel maps through the view being
// drawn), the sample count put back afterwards.
#pragma once

#include <vector>

#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "window/Graphics_ViewMapping.h"

class MultisampledSurfaceTest : public SurfaceBuiltinTest {
protected:
    static constexpr int32_t kMultisampledSamples = 4;

    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        m_samples = g_Render.device.info.multisampleCount;
        g_Render.device.info.multisampleCount = kMultisampledSamples;
        for (int32_t v = 0; v < VIEW_TABLE_SIZE; ++v)
            View_ClearPort(v);
    }
    void TearDown() override
    {
        ResetSurfaces();
        g_Render.device.info.multisampleCount = m_samples;
        SurfaceBuiltinTest::TearDown();
    }
    // A built-in called for what it does; its result is let go.
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // One pixel of colour c at (x, y) in the current target.
    static void DrawPixel(int x, int y, double c)
    {
        using testval::Num;
        Call("draw_rectangle_colour", {Num(x), Num(y), Num(x), Num(y), Num(c), Num(c), Num(c), Num(c), Num(0)});
    }
    int32_t m_samples = 0;
};

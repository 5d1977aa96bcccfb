// Clears of a viewport smaller than the target (drawn as a quad through the
// built-in shaders) while game code has fog on: the clear leaves the colour
// it is given, as a clear of the whole target does, and the fog stays on
// for what is drawn after it.
#include <vector>

#include "VertexBufferTest.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"

namespace {

class Check16DrawClearFogTest : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        if (Function_FindBuiltin("draw_clear") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        SetPixelProjection();
    }
    void TearDown() override
    {
        GR_D3D_SetViewPort(0, 0, W, H);
        Call("gpu_set_fog", {0, 0, 0, 1});
        Draw_SetColour(0);
        VertexBufferTest::TearDown();
    }
};

TEST_F(Check16DrawClearFogTest, AViewportClearIsNotFogged)
{
    const double blue = 0xFF0000, red = 0x0000FF;
    struct Clear {
        const char* name;
        std::vector<double> args;
    };
    const Clear clears[] = {{"draw_clear", {blue}}, {"draw_clear_alpha", {blue, 1}}};
    for (const Clear& c : clears) {
        for (const bool partial : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (partial ? " of a viewport" : " of the whole target"));
            GR_D3D_SetViewPort(0, 0, W, H);
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            // Fog over view depths -1 to 0: every 2D draw (at depth 0, the clear
            // quad at 1) is wholly fog-coloured.
            Call("gpu_set_fog", {1, red, -1, 0});
            if (partial) GR_D3D_SetViewPort(8, 8, 16, 16);
            Call(c.name, c.args);
            GR_Batch_Flush();
            EXPECT_EQ(Pixel(12, 12), RGBA(0, 0, 255));
            EXPECT_EQ(Pixel(2, 2), partial ? RGBA(0, 0, 0) : RGBA(0, 0, 255));
            // The fog is still on: a white rectangle drawn next is fog-coloured.
            GR_D3D_SetViewPort(0, 0, W, H);
            Draw_SetColour(0xFFFFFF);
            Call("draw_rectangle", {10, 10, 13, 13, 0});
            GR_Batch_Flush();
            EXPECT_EQ(Pixel(12, 12), RGBA(255, 0, 0));
            Call("gpu_set_fog", {0, 0, 0, 1});
        }
    }
}

}  // namespace

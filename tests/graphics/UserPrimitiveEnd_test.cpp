// The end of a primitive built vertex by vertex, called as game code calls it
// and checked by the pixels it leaves: the end draws the vertices once.
#include <string>

#include "Builtins.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"

namespace {

using testval::Num;

class Check20Shapes_UserPrimitiveEnd : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_primitive_begin") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(0.5f);
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        Draw_SetAlpha(1);
        Draw_SetColour(0);
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // One half-alpha white triangle over the top-left of the target.
    static void Triangle()
    {
        CallBuiltin("draw_vertex", {Num(0), Num(0)});
        CallBuiltin("draw_vertex", {Num(32), Num(0)});
        CallBuiltin("draw_vertex", {Num(0), Num(32)});
    }
    // Red of a pixel inside the triangle: 127 drawn once over black, 191 twice.
    int Red() { return int(Pixel(4, 4) & 0xFF); }
};

// A second end, or vertices given after an end with no new begin, draw
// nothing: the primitive ended with its first end.
TEST_F(Check20Shapes_UserPrimitiveEnd, AnEndedPrimitiveIsNotDrawnAgain)
{
    const struct {
        const char* what;
        void (*after)();
    } cases[] = {
        {"a second end", [] { CallBuiltin("draw_primitive_end", {}); }},
        {"vertices and an end without a begin",
         [] {
             Triangle();
             CallBuiltin("draw_primitive_end", {});
         }},
    };
    for (const auto& c : cases) {
        GR_Clear(0xFF000000u, 1.0f, 3);
        CallBuiltin("draw_primitive_begin", {Num(4)});
        Triangle();
        CallBuiltin("draw_primitive_end", {});
        c.after();
        EXPECT_NEAR(Red(), 127, 2) << c.what;
    }
    // A new begin draws again.
    GR_Clear(0xFF000000u, 1.0f, 3);
    CallBuiltin("draw_primitive_begin", {Num(4)});
    Triangle();
    CallBuiltin("draw_primitive_end", {});
    CallBuiltin("draw_primitive_begin", {Num(4)});
    Triangle();
    CallBuiltin("draw_primitive_end", {});
    EXPECT_NEAR(Red(), 191, 2);
}

}  // namespace

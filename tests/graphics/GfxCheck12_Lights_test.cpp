// The light built-ins between two submits of lit vertices: a submit keeps the
// lights it was drawn under, whatever is defined after it, as it keeps its
// matrices and render states.
#include <functional>
#include <string>
#include <vector>

#include "LitVertexTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_StateDirty.h"

namespace {

class GfxCheck12LightsTest : public LitVertexTest {
protected:
    // White vertices facing the viewer (normal 0, 0, -1) over the columns x0 to x1.
    double Columns(double x0, double x1)
    {
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, m_format});
        const double corners[6][2] = {{x0, 0}, {x1, 0}, {x1, H}, {x1, H}, {x0, H}, {x0, 0}};
        for (const auto& c : corners) {
            Call("vertex_position_3d", {vb, c[0], c[1], 0});
            Call("vertex_normal", {vb, 0, 0, -1});
            Call("vertex_colour", {vb, double(0xFFFFFF), 1});
            Call("vertex_texcoord", {vb, 0, 0});
        }
        Call("vertex_end", {vb});
        return vb;
    }
};

// Each setter of the light table changes only what is submitted after it:
// the left half, submitted first, keeps the light it was submitted under.
TEST_F(GfxCheck12LightsTest, LightsDefinedAfterASubmitLeaveItsPixels)
{
    const double red = 0x0000FF, green = 0x00FF00;
    struct Case {
        const char* what;
        std::function<void()> before, change;
        uint32_t left, right;
    };
    const Case cases[] = {
        {"direction redefined",
         [&] {
             Call("draw_light_define_direction", {0, 0, 0, 1, red});
             Call("draw_light_enable", {0, 1});
         },
         [&] { Call("draw_light_define_direction", {0, 0, 0, 1, green}); }, RGBA(255, 0, 0), RGBA(0, 255, 0)},
        {"light switched off",
         [&] {
             Call("draw_light_define_direction", {0, 0, 0, 1, red});
             Call("draw_light_enable", {0, 1});
         },
         [&] { Call("draw_light_enable", {0, 0}); }, RGBA(255, 0, 0), RGBA(0, 0, 0)},
        {"point light moved out of range",
         [&] {
             Call("draw_light_define_point", {1, 16, 16, -10000, 20000, red});
             Call("draw_light_enable", {1, 1});
         },
         [&] { Call("draw_light_define_point", {1, 16, 16, -10000, 1, red}); }, RGBA(255, 0, 0), RGBA(0, 0, 0)},
        {"ambient changed", [&] { Call("draw_light_define_ambient", {red}); },
         [&] { Call("draw_light_define_ambient", {green}); }, RGBA(255, 0, 0), RGBA(0, 255, 0)},
    };
    const double left = Columns(0, W / 2), right = Columns(W / 2, W);
    for (const Case& c : cases) {
        for (int light = 0; light < 8; ++light) Call("draw_light_enable", {double(light), 0});
        Call("draw_light_define_ambient", {0});
        Call("draw_set_lighting", {1});
        c.before();
        GR_Clear(RGBA(40, 40, 40, 255), 1.0f, 1);
        Call("vertex_submit", {left, 4, -1});
        c.change();
        Call("vertex_submit", {right, 4, -1});
        GR_Batch_Flush();
        const std::vector<uint32_t> pixels = Read(target);
        for (const auto& [x, want] : {std::pair{4, c.left}, std::pair{W - 4, c.right}}) {
            const uint32_t got = pixels[size_t(H / 2) * W + size_t(x)];
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(int((got >> (8 * channel)) & 0xFF), int((want >> (8 * channel)) & 0xFF), 2)
                    << c.what << " at x " << x << " channel " << channel;
        }
    }
}

}  // namespace

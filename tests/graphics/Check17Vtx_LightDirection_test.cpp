// Directional lights defined with the large components game code may pass
// (a direction scaled up rather than normalised): the light falls as its
// unit direction does, on the pixels and in the light table.
#include <string>
#include <vector>

#include "LitVertexTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_StateDirty.h"

namespace {

class Check17VtxLightDirectionTest : public LitVertexTest {
protected:
    // A white square over the whole target facing the viewer (normal 0, 0, -1).
    double FacingSquare()
    {
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, m_format});
        const double corners[6][2] = {{0, 0}, {W, 0}, {W, H}, {W, H}, {0, H}, {0, 0}};
        for (const auto& c : corners) {
            Call("vertex_position_3d", {vb, c[0], c[1], 0});
            Call("vertex_normal", {vb, 0, 0, -1});
            Call("vertex_colour", {vb, double(0xFFFFFF), 1});
            Call("vertex_texcoord", {vb, 0, 0});
        }
        Call("vertex_end", {vb});
        return vb;
    }
    // The red the square gets under one red directional light of direction d.
    int LitRed(double vb, const std::vector<double>& d)
    {
        for (int light = 0; light < 8; ++light) Call("draw_light_enable", {double(light), 0});
        Call("draw_light_define_ambient", {0});
        Call("draw_set_lighting", {1});
        Call("draw_light_define_direction", {0, d[0], d[1], d[2], double(0x0000FF)});
        Call("draw_light_enable", {0, 1});
        GR_Clear(RGBA(40, 40, 40, 255), 1.0f, 1);
        Call("vertex_submit", {vb, 4, -1});
        GR_Batch_Flush();
        return int(Pixel(W / 2, H / 2) & 0xFF);
    }
};

// Squared in single precision, a component past about 1.8e19 overflowed to
// infinity: the scale came out zero and so did the direction, leaving the
// square unlit.
TEST_F(Check17VtxLightDirectionTest, LargeComponentsLightAsTheirUnitDirection)
{
    struct Case {
        std::vector<double> large, unit;
    };
    const Case cases[] = {
        {{0, 0, 1e25}, {0, 0, 1}},
        {{0, 0, 3e38}, {0, 0, 1}},
        {{1e20, 0, 1e20}, {1, 0, 1}},
        {{0, -2e19, 2e19}, {0, -1, 1}},
    };
    const double vb = FacingSquare();
    for (const Case& c : cases) {
        const int want = LitRed(vb, c.unit);
        EXPECT_GT(want, 100) << c.unit[0] << " " << c.unit[1] << " " << c.unit[2];
        EXPECT_NEAR(LitRed(vb, c.large), want, 2) << c.large[0] << " " << c.large[1] << " " << c.large[2];
        // The light table holds the negated unit direction.
        const double length = std::sqrt(c.unit[0] * c.unit[0] + c.unit[1] * c.unit[1] + c.unit[2] * c.unit[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(g_Render.lights.script.direction[0][k], -c.unit[k] / length, 1e-6) << k;
    }
}

}  // namespace

// Lit vertex buffers under a world matrix game code set, and the eight lights
// together: normals turn with the world matrix (and are normalised again),
// point lights measure their range to the transformed position, lights add up
// to a colour clamped at white, and the ambient colour shows on black
// vertices.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "LitVertexTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"

namespace {

using builtincalls::NumArray;
using testval::Num;

const std::vector<double> kCheck31LightIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class Check31LightWorld : public LitVertexTest {
protected:
    void SetUp() override
    {
        LitVertexTest::SetUp();
        for (int light = 0; light < 8; ++light) Call("draw_light_enable", {double(light), 0});
        Call("draw_light_define_ambient", {0});
        Call("draw_set_lighting", {1});
        // A room-like 2D view (one unit a pixel, y down, the eye far in -z), so
        // that the square stays drawn when the world matrix moves it in depth.
        SetBuilt(0, "matrix_build_lookat", {W / 2, H / 2, -16000, W / 2, H / 2, 0, 0, 1, 0});
        SetBuilt(1, "matrix_build_projection_ortho", {W, -H, 1, 32000});
    }
    void TearDown() override
    {
        SetWorld(kCheck31LightIdentity);
        LitVertexTest::TearDown();
    }
    static void SetWorld(const std::vector<double>& m) { CallBuiltin("matrix_set", {Num(2), NumArray(m)}); }
    static void SetBuilt(int kind, const char* builder, const std::vector<double>& args)
    {
        std::vector<RValue> values;
        for (double d : args) values.push_back(Num(d));
        CallBuiltin("matrix_set", {Num(kind), NumArray(builtincalls::Array(builder, std::move(values)))});
    }
    static void ExpectColour(uint32_t got, uint32_t want, const std::string& what)
    {
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(int((got >> (8 * channel)) & 0xFF), int((want >> (8 * channel)) & 0xFF), 2)
                << what << " channel " << channel;
    }
    // A square of one colour over the whole target, facing the viewer
    // (normal 0, 0, -1) at z = 0.
    double Square(uint32_t colour)
    {
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, m_format});
        const double corners[6][2] = {{0, 0}, {W, 0}, {W, H}, {W, H}, {0, H}, {0, 0}};
        for (const auto& c : corners) {
            Call("vertex_position_3d", {vb, c[0], c[1], 0});
            Call("vertex_normal", {vb, 0, 0, -1});
            Call("vertex_colour", {vb, double(colour), 1});
            Call("vertex_texcoord", {vb, 0, 0});
        }
        Call("vertex_end", {vb});
        return vb;
    }
    // The colour the square shows at the centre pixel (lit per vertex; every
    // case here lights its corners alike).
    uint32_t Drawn(double vb)
    {
        GR_Clear(RGBA(40, 40, 40, 255), 1.0f, 1);
        Call("vertex_submit", {vb, 4, -1});
        GR_Batch_Flush();
        return Pixel(W / 2, H / 2) & 0xFFFFFF;
    }
};

TEST_F(Check31LightWorld, TheWorldMatrixTurnsNormalsAndMovesPointsOutOfRange)
{
    const double white = Square(0xFFFFFF);
    struct Case {
        const char* what;
        std::function<void()> light;
        std::vector<double> world;
        uint32_t want;
    };
    const auto red = [] {
        Call("draw_light_define_direction", {0, 0, 0, 1, double(0x0000FF)});
        Call("draw_light_enable", {0, 1});
    };
    // Straight in front of the square's centre; its corners are 24.7 away.
    const auto nearPoint = [](double range) {
        return [range] {
            Call("draw_light_define_point", {3, 16, 16, -10, range, double(0x00FF00)});
            Call("draw_light_enable", {3, 1});
        };
    };
    const Case cases[] = {
        {"directional, facing it", red, kCheck31LightIdentity, RGBA(255, 0, 0, 0)},
        // Turned half round about y (and moved back over the target): the
        // normal faces away from the light.
        {"directional, turned away", red, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, W, 0, 0, 1}, 0},
        // Doubled in size: the normal is normalised again, no brighter light.
        {"directional, scaled 2", red, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -W / 2, -H / 2, 0, 1}, RGBA(255, 0, 0, 0)},
        {"point, corners in range", nearPoint(1000), kCheck31LightIdentity, RGBA(0, 103, 0, 0)},
        {"point, corners past the range", nearPoint(20), kCheck31LightIdentity, 0},
        // Moved 20 towards the viewer, past the light: it lies behind the square.
        {"point, moved past the light", nearPoint(2000), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -20, 1}, 0},
    };
    for (const Case& c : cases) {
        for (int light = 0; light < 8; ++light) Call("draw_light_enable", {double(light), 0});
        c.light();
        SetWorld(c.world);
        ExpectColour(Drawn(white), c.want, c.what);
    }
}

TEST_F(Check31LightWorld, EightLightsAddUpAndAmbientShowsOnBlack)
{
    const double white = Square(0xFFFFFF), grey = Square(0x808080), black = Square(0);
    // Each of the eight adds its own share; the sum is clamped at white.
    for (int light = 0; light < 8; ++light) {
        Call("draw_light_define_direction", {double(light), 0, 0, 1, double(0x202020)});
        Call("draw_light_enable", {double(light), 1});
        const uint32_t share = std::min(0x20u * uint32_t(light + 1), 0xFFu);
        ExpectColour(Drawn(white), share * 0x010101u, std::to_string(light + 1) + " lights");
    }
    Call("draw_light_define_direction", {7, 0, 0, 1, double(0xFFFFFF)});
    ExpectColour(Drawn(white), 0xFFFFFF, "a white light among them");
    // Lights are multiplied by the vertex colour, the ambient colour is added.
    for (int light = 0; light < 8; ++light) Call("draw_light_enable", {double(light), 0});
    Call("draw_light_enable", {0, 1});
    Call("draw_light_define_ambient", {double(0x400000)});  // blue
    ExpectColour(Drawn(grey), 0x501010, "grey under one light and blue ambient");
    ExpectColour(Drawn(black), 0x400000, "black under one light and blue ambient");
    // Lighting off: the vertex colour as it is.
    Call("draw_set_lighting", {0});
    ExpectColour(Drawn(grey), 0x808080, "grey unlit");
}

}  // namespace

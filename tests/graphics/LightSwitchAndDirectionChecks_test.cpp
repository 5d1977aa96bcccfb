// The lighting switch over a popped GPU state and a game end, and directional
// lights given an infinite component: what is drawn and what scripts read back agree.
#include <limits>
#include <vector>

#include "BuiltinCalls.h"
#include "LitVertexTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "runner/Run_Room.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

class Check28Mat_Lights : public LitVertexTest {
protected:
    void SetUp() override
    {
        LitVertexTest::SetUp();
        m_square = FacingSquare();
        for (int light = 0; light < 8; ++light) Call("draw_light_enable", {double(light), 0});
        Call("draw_light_define_ambient", {0});
    }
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
    // The square's centre pixel.
    uint32_t DrawSquare()
    {
        GR_Clear(RGBA(40, 40, 40, 255), 1.0f, 1);
        Call("vertex_submit", {m_square, 4, -1});
        GR_Batch_Flush();
        return Pixel(W / 2, H / 2);
    }
    double m_square = -1;
};

// The lighting switch is render state 21, which a gpu_pop_state and the game
// end (its render-state defaults) also set. The script table kept a copy of
// its own: draw_get_lighting went on reporting 1 (and user shaders were told
// lighting was on) while the square was drawn unlit.
TEST_F(Check28Mat_Lights, TheReportedSwitchFollowsPoppedAndResetStates)
{
    Call("draw_light_define_direction", {0, 0, 0, 1, double(0x0000FF)});
    Call("draw_light_enable", {0, 1});

    Call("gpu_push_state", {});
    Call("draw_set_lighting", {1});
    ASSERT_EQ(DrawSquare(), RGBA(255, 0, 0));
    ASSERT_EQ(Call("draw_get_lighting", {}), 1);
    Call("gpu_pop_state", {});
    EXPECT_EQ(DrawSquare(), RGBA(255, 255, 255));
    EXPECT_EQ(Call("draw_get_lighting", {}), 0);

    Call("draw_set_lighting", {1});
    ASSERT_EQ(DrawSquare(), RGBA(255, 0, 0));
    Run_EndGame();
    EXPECT_EQ(DrawSquare(), RGBA(255, 255, 255));
    EXPECT_EQ(Call("draw_get_lighting", {}), 0);

    // The lights themselves are kept: switching lighting on again lights the
    // square as before.
    Call("draw_set_lighting", {1});
    EXPECT_EQ(Call("draw_get_lighting", {}), 1);
    EXPECT_EQ(DrawSquare(), RGBA(255, 0, 0));
}

// An infinite component divided by the infinite length gave NaN: the light
// lit nothing and read back NaN. It now points along its infinite
// components, as the largest finite ones do.
TEST_F(Check28Mat_Lights, InfiniteComponentsPointAlongTheirAxes)
{
    struct Case {
        std::vector<double> infinite, finite;
    };
    const Case cases[] = {
        {{0, 0, kInf}, {0, 0, 1}},
        {{5, -3, kInf}, {0, 0, 1}},
        {{kInf, 0, kInf}, {1, 0, 1}},
        {{0, -kInf, kInf}, {0, -1, 1}},
        {{-kInf, 0, 0}, {-1, 0, 0}},
    };
    Call("draw_set_lighting", {1});
    for (const Case& c : cases) {
        Call("draw_light_define_direction", {0, c.finite[0], c.finite[1], c.finite[2], double(0x0000FF)});
        Call("draw_light_enable", {0, 1});
        const uint32_t want = DrawSquare();
        const std::vector<double> wantGet = builtincalls::Array("draw_light_get", {testval::Num(0)});

        Call("draw_light_define_direction", {0, c.infinite[0], c.infinite[1], c.infinite[2], double(0x0000FF)});
        EXPECT_EQ(DrawSquare(), want) << c.infinite[0] << " " << c.infinite[1] << " " << c.infinite[2];
        const std::vector<double> got = builtincalls::Array("draw_light_get", {testval::Num(0)});
        ASSERT_EQ(got.size(), 7u);
        for (size_t k = 2; k < 5; ++k) EXPECT_NEAR(got[k], wantGet[k], 1e-6) << k;
    }
}

}  // namespace

// The state block: what each render state stores and which parts it marks pending.
#include <cmath>
#include <cstring>

#include "GraphicsTestEnv.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_States.h"
#include "render/Render_State.h"
#include "sys/gpu/Gpu.h"

namespace {

// Checks how render and sampler states are stored in the state block, which bits each change sets
// in StateManager::pending, and what a flush then does with those bits. The first group works on a
// zeroed block without drawing; the flush tests render quads and compare pixels or counted GL
// calls. The block and the pending mask are global, so tests set them to a known value before the
// step they measure. Channel0 takes the lowest byte of a packed colour, which is red here.
int Channel0(uint32_t c)
{
    return int(c & 0xff);
}

class StateBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starting from zero means that stored values and pending bits come from the test's own
        // calls. The format flag is kept outside the block, so it is reset separately, and again
        // in TearDown.
        memset(&g_Render.stateBlock, 0, sizeof g_Render.stateBlock);
        StateManager::pending = 0;
        StateBlock_SetNewFormatGame(false);
    }
    void TearDown() override { StateBlock_SetNewFormatGame(false); }
};

TEST_F(StateBlockTest, DepthTestCarriesDepthWritesOnlyForOldData)
{
    // State 4 turns depth writes on, then state 1 turns the depth test off. For old data the
    // second call also turns writes off; with the new format flag set, writes keep their own
    // value.
    StateBlock_SetRenderState(4, 1);
    StateBlock_SetRenderState(1, 0);
    EXPECT_FALSE(g_Render.stateBlock.depthWriteEnable);
    StateBlock_SetNewFormatGame(true);
    StateBlock_SetRenderState(4, 1);
    StateBlock_SetRenderState(1, 0);
    EXPECT_TRUE(g_Render.stateBlock.depthWriteEnable);
    EXPECT_FALSE(g_Render.stateBlock.depthTestEnable);
    EXPECT_EQ(StateManager::pending, uint32_t(SM_DEPTH));
}

TEST_F(StateBlockTest, PendingPartsPerState)
{
    // Pairs a state number with the exact pending bits that setting it must add; zero bits means
    // the number is ignored.
    const struct {
        int32_t n;
        uint32_t bits;
    } cases[] = {
        {1, SM_DEPTH}, {2, SM_RASTER}, {4, SM_DEPTH}, {5, SM_PIXEL_MATERIAL}, {6, SM_BLEND}, {7, SM_BLEND}, {8, SM_RASTER},
        {9, SM_DEPTH}, {10, SM_PIXEL_MATERIAL}, {12, SM_BLEND}, {13, SM_PIXEL_MATERIAL | SM_VERTEX_MATERIAL},
        {15, SM_PIXEL_MATERIAL}, {17, SM_VERTEX_MATERIAL}, {18, SM_VERTEX_MATERIAL}, {21, SM_VERTEX_MATERIAL}, {24, SM_BLEND},
        {25, SM_DEPTH}, {29, SM_DEPTH}, {32, SM_DEPTH}, {34, SM_BLEND}, {35, SM_BLEND},
        // Ignored here: alphatestfunc, sepalphaenable, unused numbers and 36 up.
        {0, 0}, {3, 0}, {11, 0}, {14, 0}, {16, 0}, {19, 0}, {22, 0}, {33, 0}, {36, 0}, {-1, 0},
    };
    for (const auto& c : cases) {
        // Changes add their bits to the mask, so it is cleared for each case; otherwise earlier
        // cases would show through.
        StateManager::pending = 0;
        StateBlock before = g_Render.stateBlock;
        StateBlock_SetRenderState(c.n, 1);
        EXPECT_EQ(StateManager::pending, c.bits) << "state " << c.n;
        // An ignored number must leave the whole block untouched, not merely leave the mask at
        // zero.
        if (c.bits == 0) {
            EXPECT_EQ(memcmp(&before, &g_Render.stateBlock, sizeof before), 0) << "state " << c.n;
        }
    }
}

TEST_F(StateBlockTest, FloatStatesTakeTheValueBits)
{
    float start = 0.125f;
    int32_t bits;
    // The setter takes an int32_t that carries the float's bit pattern. A numeric conversion would
    // turn 0.125 into 0.
    memcpy(&bits, &start, 4);
    StateBlock_SetRenderState(17, bits);
    EXPECT_EQ(g_Render.stateBlock.fogStart, 0.125f);
    StateBlock_SetSamplerState(3, 6, bits);
    EXPECT_EQ(g_Render.stateBlock.maxLOD[3], 0.125f);
}

TEST_F(StateBlockTest, SamplerChangesOnAStageWithoutTextureMarkNothing)
{
    StateBlock_SetSamplerState(2, 0, 1);
    EXPECT_EQ(g_Render.stateBlock.magFilter[2], 1);
    EXPECT_EQ(StateManager::pending, 0u);
    StateBlock_SetSamplerState(9, 0, 1);  // out of range: ignored
    // Here the state number is out of range rather than the stage.
    StateBlock_SetSamplerState(0, 9, 1);
    EXPECT_EQ(StateManager::pending, 0u);
}

TEST_F(StateBlockTest, DefaultsSaveAndRestore)
{
    StateBlock_SetDefaults();
    EXPECT_EQ(g_Render.stateBlock.srcBlend, 2);
    EXPECT_EQ(g_Render.stateBlock.destBlend, 1);
    EXPECT_TRUE(g_Render.stateBlock.lightingEnable);
    EXPECT_TRUE(g_Render.stateBlock.depthTestEnable);
    EXPECT_EQ(StateManager::pending, uint32_t(SM_ALL_BUT_MATRIX_AND_LIGHTS));
    StateBlock_Save();
    StateBlock_SetRenderState(8, 2);
    // Cleared so that the bits checked below can come only from the restore, which has to mark the
    // parts again because the block may differ from what was last sent.
    StateManager::pending = 0;
    StateBlock_Restore();
    EXPECT_EQ(g_Render.stateBlock.cullMode, 0);
    EXPECT_EQ(StateManager::pending, uint32_t(SM_ALL_BUT_MATRIX_AND_LIGHTS));
}

// The colour and alpha maps differ: 3 stays 3 for colour but becomes 5 for alpha. Values without a
// counterpart fall back, as stencil operation 9 does to 1 and comparison 0 to 8.
TEST(StateMaps, EngineValuesToGpuValues)
{
    EXPECT_EQ(StateBlock_MapColourFactor(12), 1u);
    EXPECT_EQ(StateBlock_MapColourFactor(13), 1u);
    EXPECT_EQ(StateBlock_MapColourFactor(3), 3u);
    EXPECT_EQ(StateBlock_MapColourFactor(15), 15u);
    EXPECT_EQ(StateBlock_MapColourFactor(0), 1u);
    EXPECT_EQ(StateBlock_MapAlphaFactor(3), 5u);
    EXPECT_EQ(StateBlock_MapAlphaFactor(4), 6u);
    EXPECT_EQ(StateBlock_MapAlphaFactor(9), 7u);
    EXPECT_EQ(StateBlock_MapAlphaFactor(10), 8u);
    EXPECT_EQ(StateBlock_MapAlphaFactor(12), 1u);
    EXPECT_EQ(StateBlock_MapComparison(0), 8u);
    EXPECT_EQ(StateBlock_MapComparison(7), 7u);
    EXPECT_EQ(StateBlock_MapStencilOp(1), 1u);
    EXPECT_EQ(StateBlock_MapStencilOp(9), 1u);
    EXPECT_EQ(StateBlock_MapStencilOp(8), 8u);
}

class StateFlushTest : public RenderTest {};

TEST_F(StateFlushTest, BuiltInDrawsClearAllPendingPartsAndUserShadersKeepTheConstants)
{
    DrawRect(0, 0, 8, 8, RGBA(255, 0, 0));
    GR_Batch_Flush();
    EXPECT_EQ(StateManager::pending, 0u);
    EXPECT_NE(StateManager::matrixBuffer, nullptr);
    EXPECT_NE(StateManager::pixelMaterialBuffer, nullptr);
    // Everything is marked, then flushed as for a user shader. The four constant parts must stay
    // marked so that a later built-in draw still sends them, while the remaining parts are
    // cleared.
    StateManager::pending = SM_ALL;
    StateManager::FlushStates(false);
    EXPECT_EQ(StateManager::pending, uint32_t(SM_MATRICES | SM_PIXEL_MATERIAL | SM_VERTEX_MATERIAL | SM_LIGHTS));
}

TEST_F(StateFlushTest, LitVerticesShowTheAmbientColourAndLightsWithinRange)
{
    // 36-byte vertices: position, normal, colour, texture coordinates; lit per vertex.
    struct V {
        // Six floats, a packed colour and two floats give 24 + 4 + 8 = 36 bytes, the stride passed
        // to GR_Batch_AllocVertices; changing a field means changing both.
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
    };
    auto quad = [](float x0, float y0, float x1, float y1, uint32_t colour) {
        // The batch hands back room for six vertices, filled in place as two triangles that share
        // the diagonal from (x0, y0) to (x1, y1).
        V* v = static_cast<V*>(GR_Batch_AllocVertices(4, nullptr, 36, 6));
        const float pts[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (int i = 0; i < 6; ++i)
            v[i] = {pts[i][0], pts[i][1], 0.5f, 0, 0, 1, colour, 0, 0};
    };
    TestStates_Set(12, 0);
    TestStates_Set(21, 1);
    memset(&g_Render.lights.device, 0, sizeof g_Render.lights.device);
    g_Render.lights.device.ambient[0] = 0.25f;
    // A green point light 10.5 in front of the quads' plane, range 11.
    g_Render.lights.device.lights[0] = {true, 1, {24, 16, 11, 11}, {0, 1, 0, 1}};
    // The light data was written directly, past any setter, so the part has to be marked by hand
    // for the next flush to send it.
    StateManager::pending |= SM_LIGHTS;
    quad(0, 0, 8, 8, RGBA(0, 0, 0));             // black vertices: only the ambient colour
    quad(0, 24, 8, 32, RGBA(255, 255, 255));     // out of the light's range: ambient only
    quad(22, 14, 26, 18, RGBA(255, 255, 255));   // corners within range: lit
    auto p = Read(target);
    // An ambient value of 0.25 gives 0.25 * 255 = 63.75, so about 64.
    EXPECT_NEAR(Channel0(p[4 * W + 4]), 64, 1);
    EXPECT_EQ((p[4 * W + 4] >> 8) & 0xff, 0u);
    // The quad's nearest corner, (8, 24), is sqrt(16 * 16 + 8 * 8 + 10.5 * 10.5), about 20.7, from
    // the light, beyond its range of 11.
    EXPECT_NEAR(Channel0(p[28 * W + 4]), 64, 1);
    EXPECT_EQ((p[28 * W + 4] >> 8) & 0xff, 0u);
    uint32_t lit = p[16 * W + 24];
    EXPECT_NEAR(Channel0(lit), 64, 1);
    // Each corner is 2 across and 2 down from the light, at distance about 10.87, just within
    // range. The cosine 10.5 / 10.87 gives about 246; all corners agree, so the middle has that
    // value too, where lighting per pixel would give 255.
    EXPECT_NEAR(int((lit >> 8) & 0xff), int(10.5 / std::sqrt(4 + 4 + 10.5 * 10.5) * 255 + 0.5), 2);

    // With lighting off the vertex colour is kept exactly.
    TestStates_Set(21, 0);
    quad(0, 0, 8, 8, RGBA(10, 20, 30));
    EXPECT_EQ(Pixel(4, 4), RGBA(10, 20, 30));
    memset(&g_Render.lights.device, 0, sizeof g_Render.lights.device);
}

// The constant buffers are filled only when their bytes change: a value
// changed and changed back reaches each draw, and parts marked pending with
// nothing changed send nothing.
TEST_F(StateFlushTest, ConstantsChangedAndChangedBackReachEachDrawAndUnchangedOnesCostNoCall)
{
    TestStates_Set(12, 0);  // no blending: a drawn pixel is the vertex colour
    TestStates_Set(5, 1);   // alpha test on: alpha at or under the reference is discarded
    const uint32_t kHalf = RGBA(255, 0, 0, 128);
    // The quads have alpha 128, so they are discarded, drawn and discarded again. The third draw
    // would show up if the reference of 100 were still in the buffer.
    const int32_t refs[3] = {200, 100, 200};
    for (int i = 0; i < 3; ++i) {
        TestStates_Set(10, refs[i]);
        const uint32_t before = Pixel(8 * i + 4, 4);
        DrawRect(float(8 * i), 0, float(8 * i + 8), 8, kHalf);
        EXPECT_EQ(Pixel(8 * i + 4, 4), refs[i] < 128 ? kHalf : before) << "reference " << refs[i] << ", draw " << i;
    }

    DrawRect(0, 16, 8, 24, RGBA(0, 255, 0));
    // This draw and flush settle the state first, so that both measured rounds start alike.
    GR_Batch_Flush();
    uint64_t calls[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (i == 1)
            StateManager::pending |= SM_MATRICES | SM_VERTEX_MATERIAL | SM_PIXEL_MATERIAL | SM_LIGHTS;
        DrawRect(0, 16, 8, 24, RGBA(0, 255, 0));
        // Counted after DrawRect, so that only the calls made by the flush are compared.
        const uint64_t before = Gpu_GetStats().glCalls;
        GR_Batch_Flush();
        calls[i] = Gpu_GetStats().glCalls - before;
    }
    EXPECT_EQ(calls[1], calls[0]);
    TestStates_Set(5, 0);
}

}  // namespace

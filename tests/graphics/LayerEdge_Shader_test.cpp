// Layers with their own shader destroyed, or their shader taken off
// (layer_shader(layer, -1)), by an instance's draw event on them: what the
// frame draws after that layer no longer goes through the layer's shader,
// whichever walk drew the layer (pixels read back from a surface).
#include "LayerEdgeTest.h"

namespace layeredge_shader_test {

using testval::Num;
using testval::Str;

// A program for untextured vertices that draws the inverse of the vertex
// colour: green comes out magenta.
const char* const kLayerShaderInvertVertex = R"(#version 330 core
#pragma gpu_cbuffer(Matrices, 0)
layout(std140) uniform Matrices {
  mat4 tx_Matrices[5];
} m;
in vec3 POSITION0;
in vec4 COLOR0;
out vec4 v_colour;
void main() {
  gl_Position = m.tx_Matrices[4] * vec4(POSITION0, 1.0);
  v_colour = COLOR0;
}
)";
const char* const kLayerShaderInvertPixel = R"(#version 330 core
in vec4 v_colour;
out vec4 SV_Target0;
void main() {
  SV_Target0 = vec4(1.0 - v_colour.rgb, v_colour.a);
}
)";

const uint32_t kLayerShaderGreen = PackRGBA(0, 255, 0);
const uint32_t kLayerShaderMagenta = PackRGBA(255, 0, 255);

// What the painter does to the "shaded" layer after its square.
enum class ShadedLayerAction { Destroy, TakeShaderOff };
ShadedLayerAction g_shadedLayerAction = ShadedLayerAction::Destroy;

// The Draw and Draw Begin events of the painter: a green square at its
// position, then its layer destroyed, or its shader taken off, when that is
// "shaded".
void LayerShaderPaintAndDestroy(CInstance* self, CInstance*)
{
    if (g_shadedLayerAction == ShadedLayerAction::Destroy) {
        layeredge::PaintSquareAndDestroyLayer(self, 4, kLayerShaderGreen, "shaded");
        return;
    }
    DisplayTest_DrawRect(self->m_x, self->m_y, self->m_x + 4, self->m_y + 4, kLayerShaderGreen);
    const CLayer* layer = Room_FindLayer(g_RunRoom, self->m_layerId);
    if (layer && layer->m_name && strcmp(layer->m_name, "shaded") == 0)
        CallBuiltin("layer_shader", {Str("shaded"), Num(-1)});
}

class LayerEdgeShaderTest : public layeredge::LayerEdgeTest {
protected:
    void SetUp() override
    {
        using objtest::EventDef;
        ASSERT_NO_FATAL_FAILURE(StartGame({objtest::ObjectDef{
            "painter",
            -1,
            {EventDef{8, 0, LayerShaderPaintAndDestroy}, EventDef{8, 72, LayerShaderPaintAndDestroy}}}}));
        PackShader s;
        s.name = "sh_layer_invert";
        s.vertexSource = kLayerShaderInvertVertex;
        s.pixelSource = kLayerShaderInvertPixel;
        s.attributes = {"in_Position", "in_Colour"};
        LoadShader(s);
    }
    void TearDown() override
    {
        g_shadedLayerAction = ShadedLayerAction::Destroy;
        // The program built for the shader goes with the device.
        Shader_Reset();
        Shader_MakeCurrent(nullptr);
        GRShader_FreeAll();
        GR_SetDepth(0);  // the last layer's depth would stay the current one
        LayerEdgeTest::TearDown();
    }
};

// The shaded layer's own square goes through its shader; a nearer layer's
// painter and a square drawn once the walk is over do not.
TEST_F(LayerEdgeShaderTest, ALayerDestroyedByItsOwnDrawResetsItsShader)
{
    const struct {
        const char* what;
        int32_t sub;         // the draw sub-event: the layers' Draw, else through the event performer
        bool nearerPainter;  // a second painter on a nearer layer (no single-instance shortcut)
    } cases[] = {
        {"the layers' Draw", DRAW_NORMAL, true},
        {"Draw Begin on every layer", DRAW_BEGIN, true},
        {"Draw Begin on its one instance", DRAW_BEGIN, false},
    };
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    const DrawRegion region{0, 0, 16, 16};
    for (const auto& c : cases) {
        CLayer* shaded = Layer_Create(room, 100, "shaded");
        CLayer* nearer = Layer_Create(room, 50, "nearer");
        ASSERT_TRUE(shaded && nearer);
        CallBuiltin("layer_shader", {Str("shaded"), Num(0)});
        ASSERT_EQ(shaded->m_shader, 0) << c.what;
        ASSERT_NE(AddPainter(0, 0, shaded), nullptr);
        if (c.nearerPainter) {
            ASSERT_NE(AddPainter(8, 8, nearer), nullptr);
        }
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);

        if (c.sub == DRAW_NORMAL) Room_DrawLayers(region);
        else Perform_DrawEvent(region, EVENT_DRAW, c.sub);
        DisplayTest_DrawRect(12, 0, 16, 4, kLayerShaderGreen);

        EXPECT_EQ(Room_FindLayerByName(room, "shaded"), nullptr) << c.what;
        EXPECT_EQ(Shader_GetPending(), nullptr) << c.what;
        const std::vector<uint32_t> p = FinishAndRead(surface);
        ASSERT_EQ(p.size(), 256u);
        EXPECT_EQ(p[2 * 16 + 2], kLayerShaderMagenta) << c.what << std::hex << " " << p[2 * 16 + 2];
        EXPECT_EQ(p[2 * 16 + 14], kLayerShaderGreen) << c.what << std::hex << " " << p[2 * 16 + 14];
        EXPECT_EQ(p[10 * 16 + 10], c.nearerPainter ? kLayerShaderGreen : PackRGBA(255, 0, 0))
            << c.what << std::hex << " " << p[10 * 16 + 10];
        Shader_Reset();
        CallBuiltin("layer_destroy", {Str("nearer")});
    }
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

// A layer whose shader its own drawing takes off: the layer's end still
// resets the shader its begin set. The shaded layer's own square goes
// through it; the nearer layer's painter and a square drawn once the walk is
// over do not.
TEST_F(LayerEdgeShaderTest, AShaderTakenOffWhileTheLayerDrawsIsReset)
{
    g_shadedLayerAction = ShadedLayerAction::TakeShaderOff;
    const struct {
        const char* what;
        int32_t sub;  // the layers' Draw, else through the event performer
    } cases[] = {{"the layers' Draw", DRAW_NORMAL}, {"Draw Begin on every layer", DRAW_BEGIN}};
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    const DrawRegion region{0, 0, 16, 16};
    for (const auto& c : cases) {
        CLayer* shaded = Layer_Create(room, 100, "shaded");
        CLayer* nearer = Layer_Create(room, 50, "nearer");
        ASSERT_TRUE(shaded && nearer);
        CallBuiltin("layer_shader", {Str("shaded"), Num(0)});
        ASSERT_NE(AddPainter(0, 0, shaded), nullptr);
        ASSERT_NE(AddPainter(8, 8, nearer), nullptr);
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);

        if (c.sub == DRAW_NORMAL) Room_DrawLayers(region);
        else Perform_DrawEvent(region, EVENT_DRAW, c.sub);
        DisplayTest_DrawRect(12, 0, 16, 4, kLayerShaderGreen);

        EXPECT_EQ(shaded->m_shader, -1) << c.what;
        EXPECT_EQ(Shader_GetPending(), nullptr) << c.what;
        const std::vector<uint32_t> p = FinishAndRead(surface);
        ASSERT_EQ(p.size(), 256u);
        EXPECT_EQ(p[2 * 16 + 2], kLayerShaderMagenta) << c.what << std::hex << " " << p[2 * 16 + 2];
        EXPECT_EQ(p[10 * 16 + 10], kLayerShaderGreen) << c.what << std::hex << " " << p[10 * 16 + 10];
        EXPECT_EQ(p[2 * 16 + 14], kLayerShaderGreen) << c.what << std::hex << " " << p[2 * 16 + 14];
        Shader_Reset();
        CallBuiltin("layer_destroy", {Str("shaded")});
        CallBuiltin("layer_destroy", {Str("nearer")});
    }
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

}  // namespace layeredge_shader_test

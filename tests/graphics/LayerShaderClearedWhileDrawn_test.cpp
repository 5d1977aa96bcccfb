// A layer whose shader is taken off (layer_shader(layer, -1)) by its own
// drawing: the layer's end resets the shader its begin set, so what nearer
// layers and the rest of the frame draw does not go through it (pixels read
// back from a surface).
#include "LayerEdgeTest.h"

namespace layershader_cleared_test {

using testval::Num;
using testval::Str;

// Draws the inverse of the vertex colour: green comes out magenta.
const char* const kShaderClearedVertex = R"(#version 330 core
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
const char* const kShaderClearedPixel = R"(#version 330 core
in vec4 v_colour;
out vec4 SV_Target0;
void main() {
  SV_Target0 = vec4(1.0 - v_colour.rgb, v_colour.a);
}
)";

const uint32_t kShaderClearedGreen = PackRGBA(0, 255, 0);
const uint32_t kShaderClearedMagenta = PackRGBA(255, 0, 255);

// The Draw and Draw Begin events of the painter: a green square at its
// position, then the shader of its layer taken off when that is "shaded".
void ShaderClearedPaint(CInstance* self, CInstance*)
{
    DisplayTest_DrawRect(self->m_x, self->m_y, self->m_x + 4, self->m_y + 4, kShaderClearedGreen);
    const CLayer* layer = Room_FindLayer(g_RunRoom, self->m_layerId);
    if (layer && layer->m_name && strcmp(layer->m_name, "shaded") == 0)
        CallBuiltin("layer_shader", {Str("shaded"), Num(-1)});
}

class Audit22SceneLayerShaderCleared : public layeredge::LayerEdgeTest {
protected:
    void SetUp() override
    {
        using objtest::EventDef;
        ASSERT_NO_FATAL_FAILURE(StartGame({objtest::ObjectDef{
            "painter", -1, {EventDef{8, 0, ShaderClearedPaint}, EventDef{8, 72, ShaderClearedPaint}}}}));
        PackShader s;
        s.name = "sh_layer_cleared";
        s.vertexSource = kShaderClearedVertex;
        s.pixelSource = kShaderClearedPixel;
        s.attributes = {"in_Position", "in_Colour"};
        LoadShader(s);
    }
    void TearDown() override
    {
        Shader_Reset();
        Shader_MakeCurrent(nullptr);
        GRShader_FreeAll();
        GR_SetDepth(0);
        LayerEdgeTest::TearDown();
    }
};

// The shaded layer's own square goes through its shader; the nearer layer's
// painter and a square drawn once the walk is over do not.
TEST_F(Audit22SceneLayerShaderCleared, AShaderTakenOffWhileTheLayerDrawsIsReset)
{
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
        DisplayTest_DrawRect(12, 0, 16, 4, kShaderClearedGreen);

        EXPECT_EQ(shaded->m_shader, -1) << c.what;
        EXPECT_EQ(Shader_GetPending(), nullptr) << c.what;
        const std::vector<uint32_t> p = FinishAndRead(surface);
        ASSERT_EQ(p.size(), 256u);
        EXPECT_EQ(p[2 * 16 + 2], kShaderClearedMagenta) << c.what << std::hex << " " << p[2 * 16 + 2];
        EXPECT_EQ(p[10 * 16 + 10], kShaderClearedGreen) << c.what << std::hex << " " << p[10 * 16 + 10];
        EXPECT_EQ(p[2 * 16 + 14], kShaderClearedGreen) << c.what << std::hex << " " << p[2 * 16 + 14];
        Shader_Reset();
        CallBuiltin("layer_destroy", {Str("shaded")});
        CallBuiltin("layer_destroy", {Str("nearer")});
    }
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

}  // namespace layershader_cleared_test

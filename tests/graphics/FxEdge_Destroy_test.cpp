// Effect layers destroyed while they draw: a layer with a single-layer filter
// whose instance's Draw event destroys it leaves the target, the render-state
// stack and the temporary surfaces as they were before the layer, and what
// the layer drew filtered on the target (pixels read back).
#include <cstring>

#include "Device_Support.h"
#include "DrawReport.h"
#include "HitFlashShader.h"
#include "LayerDrawTest.h"
#include "Pack_ShaderBlob.h"
#include "Pack_Strings.h"
#include "core/Builtin_Names.h"
#include "data/Wad.h"
#include "objects/Command_Instance.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "scene/Draw_Layers.h"
#include "scene/Graphics_Effects.h"

namespace fxedge_destroy_test {

using testval::Bool;
using testval::Str;

// Inverts the colour and keeps the coverage, premultiplied as a single-layer
// filter composites it.
const char* const kDestroyInvertPixel = R"(#version 330 core
#pragma gpu_texture(tx_BaseTexture, 0)
uniform sampler2D tx_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 SV_Target0;
void main() {
  vec4 c = texture(tx_BaseTexture, v_uv);
  SV_Target0 = vec4((1.0 - c.rgb) * c.a, c.a);
}
)";

// The Draw event of the painter: a green square at its position, then its
// layer destroyed when that is "front".
void DestroyPaintAndDestroyLayer(CInstance* self, CInstance*)
{
    DisplayTest_DrawRect(self->m_x, self->m_y, self->m_x + 8, self->m_y + 8, PackRGBA(0, 255, 0));
    const CLayer* layer = Room_FindLayer(g_RunRoom, self->m_layerId);
    if (layer && layer->m_name && strcmp(layer->m_name, "front") == 0) CallBuiltin("layer_destroy", {Str("front")});
}

class FxEdgeDestroyTest : public DisplayTest {
protected:
    drawtest::GameHost host;
    CRoom* room = nullptr;
    WadFile savedWad;
    std::vector<uint8_t> shaderFile;

    void SetUp() override
    {
        DisplayTest::SetUp();
        host.SetUp();
        using objtest::EventDef;
        ASSERT_TRUE(
            objtest::LoadGame({objtest::ObjectDef{"painter", -1, {EventDef{8, 0, DestroyPaintAndDestroyLayer}}}}));
        drawtest::EnterLayerGame();
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Effects_RegisterBuiltins();
        room = host.room;
        savedWad = g_WadFile;
        PackShader s = HitFlashShader();
        s.name = "_filter_destroy_shader";
        s.pixelSource = kDestroyInvertPixel;
        PackForm form;
        Pack_WriteSHDR(form, {s});
        Pack_WriteSTRG(form);
        std::string error;
        ASSERT_TRUE(form.Finish(shaderFile, &error)) << error;
        g_WadFile = {shaderFile.data(), uint32_t(shaderFile.size())};
        uint32_t length = 0;
        memcpy(&length, shaderFile.data() + 12, 4);
        ASSERT_TRUE(Shader_LoadChunk(WadChunk{Wad_Tag("SHDR"), 16, length, shaderFile.data() + 16}));
        ASSERT_TRUE(Shader_Get(0) && !Shader_Get(0)->errorText) << capture.error.m_text;
        g_WadFile = savedWad;
    }
    void TearDown() override
    {
        Effects_Clear();
        Shader_FreeTable();
        Room_FreeLayers(room);
        Function_Free();
        layertest::ResetLayerGlobals();
        host.TearDown();
        Code_Variable_Free();
        DisplayTest::TearDown();
    }

    static std::vector<uint32_t> DestroySurfacePixels(int32_t surface)
    {
        std::vector<uint32_t> out;
        const CTexture* t = GR_Texture_GetLoaded(Surface_GetTextureId(surface));
        if (!t || !t->texture || !t->texture->gpu) return out;
        const std::vector<uint8_t> bytes = ReadGpuTexture(t->texture->gpu->texture);
        out.resize(bytes.size() / 4);
        if (!out.empty()) memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
};

// The layer's drawing up to its destruction is inverted by the filter, and a
// nearer layer drawn after it reaches the target as drawn: through the
// filter when it has the same one, which opens its own pass.
TEST_F(FxEdgeDestroyTest, ALayerDestroyedByItsOwnDrawEndsItsFilterPass)
{
    const struct {
        const char* what;
        bool nearerShares;    // the nearer layer has the destroyed layer's filter too
        uint32_t lowerRight;  // drawn green by the nearer layer's painter
    } cases[] = {
        {"a nearer layer without effect", false, PackRGBA(0, 255, 0)},
        {"a nearer layer with the same filter", true, PackRGBA(255, 0, 255)},
    };
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    const DrawRegion region{0, 0, 16, 16};
    for (const auto& c : cases) {
        RValue fx = CallBuiltin("fx_create", {Str("_filter_destroy")});
        ASSERT_NE(Effect_GetInstanceArg(&fx), nullptr) << c.what;
        CallBuiltin("fx_set_single_layer", {fx, Bool(1)});
        CLayer* front = Layer_Create(room, 100, "front");
        CLayer* nearer = Layer_Create(room, 50, "nearer");
        ASSERT_TRUE(front && nearer);
        CallBuiltin("layer_set_fx", {Str("front"), fx});
        if (c.nearerShares) CallBuiltin("layer_set_fx", {Str("nearer"), fx});
        ASSERT_NE(Command_Create(0, 0, 0, 0, nullptr, nullptr, front->m_id), nullptr);
        ASSERT_NE(Command_Create(0, 8, 8, 0, nullptr, nullptr, nearer->m_id), nullptr);
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
        const int32_t depthBefore = g_RenderStateManager.stackDepth;

        Room_DrawLayers(region);

        EXPECT_EQ(Room_FindLayerByName(room, "front"), nullptr) << c.what;
        EXPECT_EQ(Surface_GetTarget(), surface) << c.what;
        EXPECT_EQ(g_RenderStateManager.stackDepth, depthBefore) << c.what;
        Surface_ResetTarget();
        GR_Batch_Flush();
        const std::vector<uint32_t> p = DestroySurfacePixels(surface);
        ASSERT_EQ(p.size(), 256u);
        EXPECT_EQ(p[4 * 16 + 2], PackRGBA(255, 0, 255)) << c.what << std::hex << " " << p[4 * 16 + 2];
        EXPECT_EQ(p[4 * 16 + 12], PackRGBA(255, 0, 0)) << c.what << std::hex << " " << p[4 * 16 + 12];
        EXPECT_EQ(p[12 * 16 + 12], c.lowerRight) << c.what << std::hex << " " << p[12 * 16 + 12];

        // The pass's temporary surface is free again: the next pass takes it.
        CLayer* next = Layer_Create(room, 100, "next");
        ASSERT_NE(next, nullptr);
        CallBuiltin("layer_set_fx", {Str("next"), fx});
        const int32_t pool = EffectsManager_PoolSize();
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        Layer_RunEffectMethod(next, "layer_begin", EVENT_DRAW, DRAW_NORMAL);
        Layer_RunEffectMethod(next, "layer_end", EVENT_DRAW, DRAW_NORMAL);
        EXPECT_EQ(Surface_GetTarget(), surface) << c.what;
        Surface_ResetTarget();
        EXPECT_EQ(EffectsManager_PoolSize(), pool) << c.what;
        CallBuiltin("layer_destroy", {Str("next")});
        CallBuiltin("layer_destroy", {Str("nearer")});
        RValue_Release(&fx);
    }
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

}  // namespace fxedge_destroy_test

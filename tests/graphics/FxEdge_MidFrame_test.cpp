// Effect layers changed while they draw: a single-layer filter whose layer
// loses or swaps its effect between the layer's begin and end leaves the
// target, the render-state stack and the temporary surfaces as they were
// before the layer, and the layer's drawing on the target (pixels read back).
#include <cstring>

#include "Device_Support.h"
#include "DrawReport.h"
#include "HitFlashShader.h"
#include "LayerDrawTest.h"
#include "Pack_ShaderBlob.h"
#include "Pack_Strings.h"
#include "core/Builtin_Names.h"
#include "data/Wad.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "scene/Draw_Layers.h"
#include "scene/Graphics_Effects.h"

namespace fxedge_midframe_test {

using testval::Bool;
using testval::Str;

// Inverts the colour and keeps the coverage, premultiplied as a single-layer
// filter composites it.
const char* const kMidFrameInvertPixel = R"(#version 330 core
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

class FxEdgeMidFrameTest : public DisplayTest {
protected:
    drawtest::GameHost host;
    CRoom* room = nullptr;
    WadFile savedWad;
    std::vector<uint8_t> shaderFile;

    void SetUp() override
    {
        DisplayTest::SetUp();
        host.SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"base"}}));
        drawtest::EnterLayerGame();
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Effects_RegisterBuiltins();
        room = host.room;
        savedWad = g_WadFile;
        PackShader s = HitFlashShader();
        s.name = "_filter_midframe_shader";
        s.pixelSource = kMidFrameInvertPixel;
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

    RValue NewSingleLayerFilter()
    {
        RValue fx = CallBuiltin("fx_create", {Str("_filter_midframe")});
        CallBuiltin("fx_set_single_layer", {fx, Bool(1)});
        return fx;
    }

    static std::vector<uint32_t> SurfacePixels(int32_t surface)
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

// What the layer drew before its effect went is inverted by the filter (its
// pass ends where the effect ends) and the rest of the layer reaches the
// target as drawn; a change that leaves the layer its filter (the filter set
// again, or taken off another layer sharing it) leaves the pass open to the
// layer's end.
TEST_F(FxEdgeMidFrameTest, ALayerLosingItsFilterWhileItDrawsEndsThePass)
{
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(Layer_Create(room, 200, "back"), nullptr);
    enum Change { CLEAR_OWN, SET_OTHER_FILTER, SET_SAME_FILTER, CLEAR_SHARING_LAYER };
    const struct {
        const char* what;
        Change change;
        uint32_t drawnAfter;  // the right half, drawn blue after the change
    } cases[] = {
        {"layer_clear_fx on the layer", CLEAR_OWN, PackRGBA(0, 0, 255)},
        {"layer_set_fx of another filter", SET_OTHER_FILTER, PackRGBA(0, 0, 255)},
        {"layer_set_fx of the same filter", SET_SAME_FILTER, PackRGBA(255, 255, 0)},
        {"layer_clear_fx on a layer sharing it", CLEAR_SHARING_LAYER, PackRGBA(255, 255, 0)},
    };
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    for (const auto& c : cases) {
        RValue fx = NewSingleLayerFilter();
        ASSERT_NE(Effect_GetInstanceArg(&fx), nullptr);
        CallBuiltin("layer_set_fx", {Str("front"), fx});
        CallBuiltin("layer_set_fx", {Str("back"), fx});
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
        const int32_t depthBefore = g_RenderStateManager.stackDepth;

        Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
        EXPECT_NE(Surface_GetTarget(), surface) << c.what;
        DisplayTest_DrawRect(0, 0, 8, 8, PackRGBA(0, 255, 0));
        if (c.change == CLEAR_OWN) {
            CallBuiltin("layer_clear_fx", {Str("front")});
        } else if (c.change == SET_OTHER_FILTER) {
            RValue other = NewSingleLayerFilter();
            CallBuiltin("layer_set_fx", {Str("front"), other});
            RValue_Release(&other);
        } else if (c.change == SET_SAME_FILTER) {
            CallBuiltin("layer_set_fx", {Str("front"), fx});
        } else {
            CallBuiltin("layer_clear_fx", {Str("back")});
        }
        DisplayTest_DrawRect(8, 0, 16, 8, PackRGBA(0, 0, 255));
        Layer_RunEffectMethod(layer, "layer_end", 8, 0);

        EXPECT_EQ(Surface_GetTarget(), surface) << c.what;
        EXPECT_EQ(g_RenderStateManager.stackDepth, depthBefore) << c.what;
        Surface_ResetTarget();
        GR_Batch_Flush();
        const std::vector<uint32_t> p = SurfacePixels(surface);
        ASSERT_EQ(p.size(), 256u);
        EXPECT_EQ(p[4 * 16 + 2], PackRGBA(255, 0, 255)) << c.what << std::hex << " " << p[4 * 16 + 2];
        EXPECT_EQ(p[4 * 16 + 12], c.drawnAfter) << c.what << std::hex << " " << p[4 * 16 + 12];
        EXPECT_EQ(p[12 * 16 + 4], PackRGBA(255, 0, 0)) << c.what << std::hex << " " << p[12 * 16 + 4];

        // The pass's temporary surface is free again: the next pass takes it.
        CallBuiltin("layer_set_fx", {Str("front"), fx});
        const int32_t pool = EffectsManager_PoolSize();
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        Layer_RunEffectMethod(layer, "layer_begin", 8, 0);
        Layer_RunEffectMethod(layer, "layer_end", 8, 0);
        Surface_ResetTarget();
        EXPECT_EQ(EffectsManager_PoolSize(), pool) << c.what;
        CallBuiltin("layer_clear_fx", {Str("front")});
        CallBuiltin("layer_clear_fx", {Str("back")});
        RValue_Release(&fx);
    }
    GR_D3D_FrameEnd();
    Surface_Free(surface, true);
}

}  // namespace fxedge_midframe_test

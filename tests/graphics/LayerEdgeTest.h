// The fixture of the tests of layers changed or destroyed while they draw: the
// display on a real device with a running room of version-2 data (the
// layer-drawing tests' game host) and the resource built-ins, one shader
// record loaded from a packed file as shader 0, painter instances on layers,
// and the pixels of a surface read back. Filter tests add the effect
// built-ins and a single-layer filter that inverts what its layer drew.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Device_Support.h"
#include "FilterPassTest.h"
#include "HitFlashShader.h"
#include "LayerDrawTest.h"
#include "NativeMember.h"
#include "Pack_Shaders.h"
#include "Pack_Strings.h"
#include "core/Array.h"
#include "core/Builtin_Names.h"
#include "data/Wad.h"
#include "objects/Command_Instance.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "scene/Draw_Layers.h"
#include "scene/Graphics_Effects.h"

namespace layeredge {

// Inverts the colour and keeps the coverage, premultiplied as a single-layer
// filter composites it.
inline const char* const kFilterInvertPixel = R"(#version 330 core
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

// A painter's draw event: a size x size square of the colour at the
// instance's position, then its layer destroyed when that is the named one.
inline void PaintSquareAndDestroyLayer(CInstance* self, float size, uint32_t colour, const char* layerName)
{
    DisplayTest_DrawRect(self->m_x, self->m_y, self->m_x + size, self->m_y + size, colour);
    const CLayer* layer = Room_FindLayer(g_RunRoom, self->m_layerId);
    if (layer && layer->m_name && strcmp(layer->m_name, layerName) == 0)
        CallBuiltin("layer_destroy", {testval::Str(layerName)});
}

class LayerEdgeTest : public DisplayTest {
protected:
    drawtest::GameHost host;
    CRoom* room = nullptr;
    std::vector<uint8_t> shaderFile;

    // The display and the running room with these object types, the built-in
    // table with the resource area.
    void StartGame(const std::vector<std::optional<objtest::ObjectDef>>& objects)
    {
        DisplayTest::SetUp();
        host.SetUp();
        ASSERT_TRUE(objtest::LoadGame(objects));
        drawtest::EnterLayerGame();
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        room = host.room;
    }
    // The shader as shader 0, read from a packed file as the game loads it.
    void LoadShader(const PackShader& s)
    {
        PackForm form;
        Pack_WriteSHDR(form, {s});
        Pack_WriteSTRG(form);
        std::string error;
        ASSERT_TRUE(form.Finish(shaderFile, &error)) << error;
        const WadFile savedWad = g_WadFile;
        g_WadFile = {shaderFile.data(), uint32_t(shaderFile.size())};
        uint32_t length = 0;
        memcpy(&length, shaderFile.data() + 12, 4);
        const bool loaded = Shader_LoadChunk(WadChunk{Wad_Tag("SHDR"), 16, length, shaderFile.data() + 16});
        g_WadFile = savedWad;
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(Shader_Get(0) && !Shader_Get(0)->errorText) << capture.error.m_text;
    }
    // What goes after a test's own tear-down: the shader table, the room,
    // the game and the display.
    void TearDown() override
    {
        Shader_FreeTable();
        Room_FreeLayers(room);
        Function_Free();
        layertest::ResetLayerGlobals();
        host.TearDown();
        Code_Variable_Free();
        DisplayTest::TearDown();
    }

    // A painter (object 0) at (x, y) on the layer.
    static CInstance* AddPainter(float x, float y, const CLayer* layer)
    {
        return Command_Create(0, x, y, 0, nullptr, nullptr, layer->m_id);
    }

    static std::vector<uint32_t> SurfacePixels(int32_t surface) { return FilterPass_SurfacePixels(surface); }
    // The surface's pixels once drawing to it is over (the batch flushed).
    static std::vector<uint32_t> FinishAndRead(int32_t surface)
    {
        Surface_ResetTarget();
        GR_Batch_Flush();
        return SurfacePixels(surface);
    }
};

// Layer tests through a single-layer filter: the effect built-ins and the
// filter's shader (<filter>_shader, inverting what the layer drew).
class FilterEdgeTest : public LayerEdgeTest {
protected:
    void StartFilterGame(const std::vector<std::optional<objtest::ObjectDef>>& objects, const char* filter)
    {
        ASSERT_NO_FATAL_FAILURE(StartGame(objects));
        Effects_RegisterBuiltins();
        PackShader s = HitFlashShader();
        s.name = std::string(filter) + "_shader";
        s.pixelSource = kFilterInvertPixel;
        ASSERT_NO_FATAL_FAILURE(LoadShader(s));
    }
    void TearDown() override
    {
        Effects_Clear();
        LayerEdgeTest::TearDown();
    }

    // A filter made for the effect layers, set to composite only its layer.
    static RValue NewSingleLayerFilter(const char* filter)
    {
        RValue fx = CallBuiltin("fx_create", {testval::Str(filter)});
        CallBuiltin("fx_set_single_layer", {fx, testval::Bool(1)});
        return fx;
    }
};

// Scales what is under the filter by 1 - x - y of its weights.
inline const char* const kFilterWeightsPixel = R"(#version 330 core
#pragma gpu_cbuffer(Weights, 1)
#pragma gpu_texture(tx_BaseTexture, 0)
layout(std140) uniform Weights {
  vec4 g_Weights;
} w;
uniform sampler2D tx_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 SV_Target0;
void main() {
  vec4 c = texture(tx_BaseTexture, v_uv);
  SV_Target0 = vec4(c.rgb * (1.0 - w.g_Weights.x - w.g_Weights.y), c.a);
}
)";

// The filter tests with the filter "_filter_weights" (the weights shader; its
// one parameter g_Weights, four floats), in a room of one object "base".
class WeightsFilterTest : public FilterEdgeTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartGame({objtest::ObjectDef{"base"}}));
        Effects_RegisterBuiltins();
        PackShader s = HitFlashShader();
        s.name = "_filter_weights_shader";
        s.pixelSource = kFilterWeightsPixel;
        ASSERT_NO_FATAL_FAILURE(LoadShader(s));
        EffectsManager_ParseEffectInfo(EffectsManager_FindEffectInfo("_filter_weights"),
                                       R"({"name": "_filter_weights", "type": "filter", "parameters": [
              {"name": "g_Weights", "type": "float", "elements": 4, "defaults": [0, 0, 0, 0]}]})");
    }
    // Starts a frame drawing into a new 16 x 16 surface cleared to red.
    static void StartFrameOnRed(int32_t* surface)
    {
        ASSERT_TRUE(Start_Frame());
        *surface = Surface_Create(16, 16, -1, 6);
        ASSERT_GE(*surface, 0);
        ASSERT_TRUE(Surface_SetTarget(0, *surface));
        GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
    }
    // Sets the effect's g_Weights to [a struct whose valueOf is the given
    // game code, 0.25]: the code runs when a pass reads the parameter.
    static void SetWeightsRunning(const RValue& fx, TBuiltinFunction valueOf)
    {
        RValue weights;
        RefArray* a = RValue_InitArray(&weights);
        Array_Resize(a, 2);
        RValue element;
        TestStruct_PutNative(RValue_SetNewStruct(&element), "valueOf", valueOf);
        Array_SetValueDirect(&weights, &element, nullptr, 0);
        RValue_Release(&element);
        RValue_SetReal(Array_ItemPtr(a, 1), 0.25);
        RValue none = CallBuiltin("fx_set_parameter", {fx, testval::Str("g_Weights"), weights});
        RValue_Release(&none);
        RValue_Release(&weights);  // the effect holds the only reference
    }
};

}  // namespace layeredge

// Filter and effect layers through the built-in table: effect descriptions
// from info texts, parameters padded from their defaults, the fx and
// layer-fx built-ins with their edge cases, effects set up from layer names,
// an instance shared by two layers stepped once a frame, and the "FEDS"
// chunk from the writer.
#include "../rooms/LayerGame.h"
#include "DrawReport.h"
#include "Pack_Graphics.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Conversions.h"
#include "data/Wad.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_UserShader.h"
#include "scene/Graphics_Effects.h"

using namespace layertest;
using testval::Bool;
using testval::Num;
using testval::Str;

namespace {

// The blur filter's description: a padded float vector, an int and a sampler.
const char* const kFxBlurInfo = R"({"name": "_filter_blur", "displayname": "Blur", "type": "filter",
  "parameters": [
    {"name": "g_Weights", "type": "float", "elements": 4, "arraysize": 0, "defaults": [1, 2]},
    {"name": "g_Radius", "type": "int", "elements": 1, "default": 3},
    "not a parameter",
    {"name": "g_Noise", "type": "sampler", "elements": 1, "default": "spr_none", "options": "repeat|filter"}
  ]})";

// 1,000 parameters of 65,536 values each in 32 KB of text.
std::string HugeDescription()
{
    // Each entry is 31 characters plus a comma, so the text is about 32,000 characters long while
    // asking for 1000 * 65536 = 65,536,000 values. The empty default list means nearly all of them
    // would be padding.
    std::string text = R"({"name": "_filter_huge", "type": "filter", "parameters": [)";
    for (int i = 0; i < 1000; ++i) text += std::string(i ? "," : "") + R"({"elements":65536,"default":[]})";
    return text + "]}";
}
const char* const kFxHugeLine =
    "Effect description _filter_huge: its parameters hold 65536000 values, more than the 65536 allowed";

// Gives each test a running room with the effect built-ins registered and two filter shader
// records in place, and takes all of it down again so that nothing carries over to the next test.
struct EffectsTest : LayerGame {
    void SetUp() override
    {
        LayerGame::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Effects_RegisterBuiltins();
        // A shader record for the filters (its program is never built here).
        for (const char* name : {"_filter_blur_shader", "_filter_plain_shader"}) {
            // The record holds no program, which is enough here: the tests look shaders up by name
            // but do not draw with them. The names are literals, so the pointers stay valid.
            auto* shader = new CShader();
            shader->name = name;
            Shader_AddRecord(shader);
        }
    }
    void TearDown() override
    {
        // Effects go before the shader table because a filter's host keeps a pointer to its shader
        // record.
        Effects_Clear();
        Shader_FreeTable();
        LayerGame::TearDown();
        // The loaded game's variable names would make later errors throw.
        Code_Variable_Free();
    }

    RValue Create(const char* name) { return Call("fx_create", {Str(name)}); }
    // Anything that is not an array gives an empty list, so a wrong kind of value shows up as a
    // failed comparison and not as a crash.
    static std::vector<double> NumbersOf(const RValue* v)
    {
        std::vector<double> out;
        if (KindOf(v) == VALUE_ARRAY && v->pRefArray)
            for (int32_t k = 0; k < v->pRefArray->length; ++k) out.push_back(RValue_ToReal(&v->pRefArray->items[k]));
        return out;
    }
};

// Four elements with the defaults [1, 2] are padded with zeros to {1, 2, 0, 0}. The stray string
// in the list is reported and skipped, which leaves three parameters, and the shader's name is the
// filter's name with "_shader" added.
TEST_F(EffectsTest, InfoTextGivesKindsAndPaddedDefaults)
{
    EffectInfo info;
    EffectsManager_ParseEffectInfo(&info, kFxBlurInfo);
    EXPECT_EQ(info.kind, 1u);
    EXPECT_EQ(info.implName, "_filter_blur_shader");
    ASSERT_EQ(info.params.size(), 3u);
    EXPECT_EQ(info.params[0].defaults, (std::vector<double>{1, 2, 0, 0}));
    EXPECT_EQ(info.params[1].defaults, std::vector<double>{3});
    EXPECT_TRUE(info.params[2].repeat);
    EXPECT_TRUE(info.params[2].filter);
    EXPECT_NE(capture.release.m_text.find("Malformed parameter in filter/effect _filter_blur"), std::string::npos);

    // Text that is not JSON keeps what was set before.
    EffectInfo kept;
    // The name is a marker: it still reads "kept" if the failed parse left the description alone.
    kept.name = "kept";
    EXPECT_TRUE(DrawReported([&] { EffectsManager_ParseEffectInfo(&kept, "{\"name\": "); }, "JSON parse error"));
    EXPECT_EQ(kept.name, "kept");

    // Without a description: filters by default, effects by their prefix.
    EXPECT_EQ(EffectsManager_FindEffectInfo("_filter_plain")->implName, "_filter_plain_shader");
    // Looking up an unknown name makes an entry for it, so the result can be used without a null
    // check. Kind 1 is a filter and kind 2 an effect.
    EXPECT_EQ(EffectsManager_FindEffectInfo("_effect_wobble")->kind, 2u);
}

TEST_F(EffectsTest, ADescriptionOfTooManyValuesIsRefusedWhole)
{
    const std::string huge = HugeDescription();
    EXPECT_GE(huge.size(), 32000u);
    EffectInfo refused;
    // Both the marker name and the empty parameter list must survive, which shows that the size is
    // checked before any part of the description is taken over.
    refused.name = "kept";
    EXPECT_TRUE(DrawReported([&] { EffectsManager_ParseEffectInfo(&refused, huge.c_str()); }, kFxHugeLine));
    EXPECT_EQ(refused.name, "kept");
    EXPECT_TRUE(refused.params.empty());

    // The bound counts the values of all parameters together, arrays included.
    const struct {
        const char* second;  // the parameter after one of 32,768 values
        bool kept;
    } cases[] = {
        {R"({"name": "b", "type": "float", "elements": 4, "arraysize": 8192})", true},
        {R"({"name": "b", "type": "float", "elements": 32769})", false},
        {R"({"name": "b", "type": "sampler", "elements": 1, "arraysize": 32769, "default": []})", false},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"name": "_filter_full", "type": "filter", "parameters": [)") +
                                 R"({"name": "a", "type": "float", "elements": 32768}, )" + c.second + "]}";
        EffectInfo info;
        const std::string report = DrawReportOf([&] { EffectsManager_ParseEffectInfo(&info, text.c_str()); });
        // A refused description keeps none of its parameters, not even the first, which would have
        // fitted by itself.
        EXPECT_EQ(info.params.size(), c.kept ? 2u : 0u) << c.second;
        EXPECT_EQ(report.find("more than the 65536 allowed") == std::string::npos, c.kept) << report;
    }
}

TEST_F(EffectsTest, FxBuiltinsOnAFilter)
{
    EffectInfo* info = EffectsManager_FindEffectInfo("_filter_blur");
    // The description has to be parsed before fx_create, which builds the instance's parameters
    // from it.
    EffectsManager_ParseEffectInfo(info, kFxBlurInfo);
    RValue fx = Create("_filter_blur");
    ASSERT_EQ(KindOf(&fx), uint32_t(VALUE_STRUCT));
    ASSERT_NE(Effect_GetInstanceArg(&fx), nullptr);
    // An effect whose name no constructor answers to gives -1 instead of a struct.
    EXPECT_EQ(Real("fx_create", {Str("_effect_nothing_made_by")}), -1);

    RValue name = Call("fx_get_name", {fx});
    EXPECT_STREQ(RValue_GetText(&name), "_filter_blur");
    // The returned text belongs to the caller, so it is released here, as are the arrays further
    // down.
    RValue_Release(&name);
    RValue weights = Call("fx_get_parameter", {fx, Str("g_Weights")});
    EXPECT_EQ(NumbersOf(&weights), (std::vector<double>{1, 2, 0, 0}));
    RValue_Release(&weights);
    EXPECT_EQ(Real("fx_get_parameter", {fx, Str("g_Missing")}), -1);
    EXPECT_EQ(Array("fx_get_parameter_names", {fx}).size(), 3u);

    // Four values make an array; one value is stored as it is.
    Call("fx_set_parameter", {fx, Str("g_Weights"), Num(4), Num(3), Num(2), Num(1)});
    weights = Call("fx_get_parameter", {fx, Str("g_Weights")});
    EXPECT_EQ(NumbersOf(&weights), (std::vector<double>{4, 3, 2, 1}));
    RValue_Release(&weights);
    Call("fx_set_parameter", {fx, Str("g_Radius"), Num(7)});
    EXPECT_EQ(Real("fx_get_parameter", {fx, Str("g_Radius")}), 7);
    RValue params = Call("fx_get_parameters", {fx});
    ASSERT_EQ(KindOf(&params), uint32_t(VALUE_STRUCT));
    EXPECT_EQ(RValue_ToReal(params.pObj->FindValue("g_Radius")), 7);
    // The number is changed inside the struct and handed back with fx_set_parameters. Going from 7
    // to 9 proves that the second call is what stored it.
    params.pObj->FindValue("g_Radius")->val = 9;
    Call("fx_set_parameters", {fx, params});
    EXPECT_EQ(Real("fx_get_parameter", {fx, Str("g_Radius")}), 9);

    EXPECT_EQ(Real("fx_get_single_layer", {fx}), 0);
    Call("fx_set_single_layer", {fx, Bool(1)});
    EXPECT_EQ(Real("fx_get_single_layer", {fx}), 1);

    // Every message starts with the name of the built-in that was called. The third case passes a
    // proper effect but no value, so it is the argument count that is refused.
    const struct {
        const char* builtin;
        std::vector<RValue> args;
        const char* message;
    } refusals[] = {
        {"fx_get_name", {Num(3)}, "fx_get_name() - parameter should be an FX object"},
        {"fx_get_parameter", {Num(3), Str("a")}, "fx_get_parameter() - first parameter should be an FX object"},
        {"fx_set_parameter", {fx, Str("a")}, "fx_set_parameter() - wrong number of arguments"},
        {"fx_set_parameters", {fx, Num(1)}, "fx_set_parameters() - second parameter should be a parameter struct"},
        {"fx_set_single_layer", {Num(1), Num(1)}, "fx_set_single_layer() - first parameter should be an FX object"},
    };
    for (const auto& r : refusals) {
        std::vector<RValue> args = r.args;
        EXPECT_TRUE(DrawReported([&] { Call(r.builtin, args); }, r.message)) << r.builtin;
    }
}

TEST_F(EffectsTest, LayerFxSetGetClearAndEnable)
{
    CLayer* layer = Layer_Create(room, 100, "front");
    ASSERT_NE(layer, nullptr);
    RValue fx = Create("_filter_plain");
    ASSERT_NE(Effect_GetInstanceArg(&fx), nullptr);
    // A number is not an effect: the call is reported and the layer's effect stays undefined, so a
    // failed set does not half-attach anything.
    EXPECT_TRUE(DrawReported([&] { Call("layer_set_fx", {Str("front"), Num(5)}); },
                             "layer_set_fx() - second parameter should be an FX object"));
    EXPECT_EQ(KindOf(&layer->m_effect), uint32_t(VALUE_UNDEFINED));
    // "FRONT" finds the layer called "front", so names are compared without regard to case. The -1
    // does not mean failure here; the id list on the next line shows that the effect was attached.
    EXPECT_EQ(Real("layer_set_fx", {Str("FRONT"), fx}), -1);
    EXPECT_EQ(room->m_layers.effectLayerIds, std::vector<int32_t>{layer->m_id});
    RValue got = Call("layer_get_fx", {Num(layer->m_id)});
    // The layer hands back the very instance it was given, not a copy, so a script can change a
    // parameter through either value.
    EXPECT_EQ(Effect_GetInstanceArg(&got), Effect_GetInstanceArg(&fx));
    Call("layer_clear_fx", {Str("front")});
    EXPECT_EQ(Real("layer_get_fx", {Str("front")}), -1);
    // The room's id list has to follow the layers' effects both ways: set adds the layer and clear
    // removes it.
    EXPECT_TRUE(room->m_layers.effectLayerIds.empty());

    // Enabling is separate from having an effect. A layer whose effect was cleared still counts as
    // enabled, and so does a layer that does not exist.
    EXPECT_EQ(Real("layer_fx_is_enabled", {Str("front")}), 1);
    Call("layer_enable_fx", {Str("front"), Bool(0)});
    EXPECT_EQ(Real("layer_fx_is_enabled", {Str("front")}), 0);
    EXPECT_EQ(Real("layer_fx_is_enabled", {Str("no such layer")}), 1);
}

// Layers named filter_X get their filter at game start; one instance shared by
// two layers is stepped once a frame.
TEST_F(EffectsTest, NamedLayersGetFiltersAndASharedInstanceStepsOnce)
{
    CLayer* a = Layer_Create(room, 10, "filter_plain");
    CLayer* b = Layer_Create(room, 20, "other");
    // The two hooks tell the manager which rooms to go through: one room, the running one. They
    // are needed during the start-up call and are reset straight afterwards so that later tests do
    // not see them.
    g_pEffectsRoomCount = [] { return 1; };
    g_pEffectsRoomGet = [](int32_t) { return g_RunRoom; };
    EffectsManager_Init();
    g_pEffectsRoomCount = nullptr;
    g_pEffectsRoomGet = nullptr;
    EffectInstance* fx = Effect_GetInstanceArg(&a->m_effect);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(static_cast<FilterHost*>(fx->m_host)->m_shader, Shader_Get(Shader_Find("_filter_plain_shader")));
    EXPECT_EQ(KindOf(&b->m_effect), uint32_t(VALUE_UNDEFINED));

    // The second layer takes the first one's value, so both now refer to a single instance.
    Call("layer_set_fx", {Str("other"), a->m_effect});
    auto* host = static_cast<FilterHost*>(fx->m_host);
    // The counter is read before the first step. A step marks the instance with the current frame
    // and then moves the counter on, so two calls leave marks of frame and frame + 1 and a counter
    // of frame + 2.
    const uint32_t frame = EffectsManager_Frame();
    Effects_StepLayers(nullptr);
    EXPECT_EQ(fx->m_lastStepped, int32_t(frame));
    EXPECT_GE(host->m_startTime, 0);  // the first step only notes the start
    Effects_StepLayers(nullptr);
    EXPECT_EQ(fx->m_lastStepped, int32_t(frame + 1));
    EXPECT_EQ(EffectsManager_Frame(), frame + 2);
    // A disabled layer takes no step; the other layer still steps the shared instance.
    Call("layer_enable_fx", {Str("filter_plain"), Bool(0)});
    Effects_StepLayers(nullptr);
    // Switching off the first layer does not switch off the instance: the second layer still
    // reaches it in this pass, so its mark moves on to frame + 2.
    EXPECT_FALSE(a->m_effectActive);
    EXPECT_EQ(fx->m_lastStepped, int32_t(frame + 2));
}

TEST_F(EffectsTest, FEDSChunkFromTheWriter)
{
    PackGame g;
    const std::string huge = HugeDescription();
    // A good text, a cut-off one and an oversized one go in together. The writer stores all three
    // as they are, so judging them is left to the loader.
    g.effects = {{"_filter_blur", kFxBlurInfo}, {"_filter_broken", "{"}, {"_filter_huge", huge}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    // The chunk read on its own, against the written file.
    const WadFile saved = g_WadFile;
    // The loader reads against the global file, so that is pointed at the new bytes for the length
    // of the call and then put back, since the vector is local to this test.
    g_WadFile = {file.data(), uint32_t(file.size())};
    WadChunk chunk{};
    // The walk starts at 8, past the file's own tag and length. Each chunk is a 4-byte tag, a
    // 4-byte length and the body, so the next one lies 8 + length further on. The condition makes
    // sure that both header words can be read.
    for (uint32_t at = 8; at + 8 <= file.size();) {
        uint32_t length = 0;
        memcpy(&length, &file[at + 4], 4);
        if (memcmp(&file[at], "FEDS", 4) == 0) chunk = {Wad_Tag("FEDS"), at + 8, length, &file[at + 8]};
        at += 8 + length;
    }
    ASSERT_NE(chunk.body, nullptr);
    bool loaded = false;
    const std::string report = DrawReportOf([&] { loaded = Effects_LoadDefinitions(chunk); });
    g_WadFile = saved;
    // One bad description does not fail the chunk: both errors are reported and loading goes on to
    // the end.
    EXPECT_TRUE(loaded);
    EXPECT_NE(report.find("JSON parse error"), std::string::npos) << report;
    EXPECT_NE(report.find(kFxHugeLine), std::string::npos) << report;
    EXPECT_TRUE(EffectsManager_FindEffectInfo("_filter_huge")->params.empty());
    const EffectInfo* info = EffectsManager_FindEffectInfo("_filter_blur");
    // The blur filter must come out the same as when its text is parsed directly, unharmed by the
    // two bad entries after it.
    ASSERT_EQ(info->params.size(), 3u);
    EXPECT_EQ(info->params[0].defaults, (std::vector<double>{1, 2, 0, 0}));
}

}  // namespace

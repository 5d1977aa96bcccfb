// The ready-made effects and particle systems driven through the built-in
// table with arguments whose conversion runs game code.
#include "NativeMember.h"
#include "ParticleGame.h"

using namespace parttest;
using testval::Num;

namespace partcheck15 {

// The system the effect's argument destroys, and the one it makes in its
// place (a system of the script's own).
int32_t s_PartCheck15Doomed = -1;
int32_t s_PartCheck15Made = -1;

// valueOf: destroys the doomed system, makes a system of its own (it takes
// the freed slot) and gives the ring effect.
void PartCheck15_Replace(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue gone = CallBuiltin("part_system_destroy", {Num(s_PartCheck15Doomed)});
    RValue_Release(&gone);
    RValue made = CallBuiltin("part_system_create", {});
    s_PartCheck15Made = static_cast<int32_t>(made.v64 & 0xFFFFFFFF);
    RValue_Release(&made);
    RValue_SetReal(&r, EFFECT_RING);
}

struct PartCheck15 : ParticleGame {
    RValue replacer;
    void SetUp() override
    {
        ParticleGame::SetUp();
        RValue_InitUndefined(&replacer);
        TestStruct_PutNative(RValue_SetNewStruct(&replacer), "valueOf", PartCheck15_Replace);
    }
    void TearDown() override
    {
        RValue_Release(&replacer);
        s_PartCheck15Doomed = s_PartCheck15Made = -1;
        ParticleGame::TearDown();
    }
    RValue Replacer()
    {
        RValue c;
        RValue_CopyConstruct(&c, &replacer);
        return c;
    }
};

// An effect's kind whose valueOf destroys the system the effect goes to and
// makes a system of its own, which takes the freed slot: the effect was put
// into the script's system (its id read before the kind). The effect goes to
// the effects' own system, made again, and the script's system stays empty.
TEST_F(PartCheck15, AnEffectsArgumentThatReplacesItsSystemLeavesTheScriptsSystemAlone)
{
    CLayer* layer = Layer_CreateAtDepth(room, 300);
    ASSERT_NE(layer, nullptr);
    const int32_t layerId = layer->m_id;
    // Another system on the layer keeps it when the effects' system leaves it.
    ASSERT_GE(Handle("part_system_create_layer", {Num(layerId)}), 0);
    const struct {
        const char* builtin;
        bool onLayer;
        double first;  // the layer or its depth
    } cases[] = {{"effect_create_above", false, 0},
                 {"effect_create_below", false, 0},
                 {"effect_create_layer", true, static_cast<double>(layerId)},
                 {"effect_create_depth", true, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        std::vector<RValue> plain = {Num(EFFECT_RING), Num(10), Num(10), Num(1), Num(0xFFFFFF)};
        std::vector<RValue> replacing = {Replacer(), Num(10), Num(10), Num(1), Num(0xFFFFFF)};
        if (c.onLayer) {
            plain.insert(plain.begin(), Num(c.first));
            replacing.insert(replacing.begin(), Num(c.first));
        }
        // The first effect makes the system, which the second one's argument replaces.
        EXPECT_EQ(ReportedScriptError([&] { Real(c.builtin, plain); }), "");
        const int32_t* shared = std::string(c.builtin) == "effect_create_above" ? &g_EffectsAbove : &g_EffectsBelow;
        s_PartCheck15Doomed = c.onLayer ? Effect_LayerSystem(layerId) : *shared;
        ASSERT_TRUE(ParticleSystem_Exists(s_PartCheck15Doomed));
        EXPECT_EQ(ReportedScriptError([&] { Real(c.builtin, replacing); }), "");
        ASSERT_EQ(s_PartCheck15Made, s_PartCheck15Doomed) << "the script's system took the freed slot";
        EXPECT_EQ(ParticleSystem_CountParticles(s_PartCheck15Made), 0);
        const int32_t now = c.onLayer ? Effect_LayerSystem(layerId) : *shared;
        EXPECT_NE(now, s_PartCheck15Made);
        EXPECT_EQ(ParticleSystem_CountParticles(now), 1);
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace partcheck15

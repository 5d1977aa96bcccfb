// An instance whose `layer` variable a Destroy event sets to the layer that
// is being destroyed (the destruction performs the event) is not taken along
// with that layer: it lives on, on the layer of its depth, as an instance
// whose layer went does.
#include "LayerGame.h"
#include "core/Variable_BuiltIn.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace Ck44Layers {

// Set by the test before layer_destroy and read by the Destroy event, whose signature has no room
// for them; -1 until then.
int32_t s_ck44VarDyingLayer = -1;
int32_t s_ck44VarKeeper = -1;

void Ck44Layers_VarOnDestroy(CInstance* self, CInstance*)
{
    // Both objects share this handler, but only object 0, the victim, acts; a Destroy event of the
    // keeper would leave its layer alone.
    if (self->m_objectIndex != 0) return;
    RValue v = Num(s_ck44VarDyingLayer);
    // Goes through the built-in variable's setter, as a script's assignment does, while
    // layer_destroy is still at work on that layer.
    Variable_SetBuiltIn(Instance_FindById(s_ck44VarKeeper), Variable_BuiltIn_Find("layer"), 0, &v);
}

struct Ck44LayersDyingLayerVariable : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"victim", -1, {{EVENT_DESTROY, 0, Ck44Layers_VarOnDestroy}}},
                                       objtest::ObjectDef{"keeper", -1, {{EVENT_DESTROY, 0, Ck44Layers_VarOnDestroy}}}}));
        g_GameHeader.version2 = true;
        Room_InstallHooks();
        ResetLayerGlobals();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        // The handler finds "layer" by name, so the built-in variables must be set up before an
        // event runs.
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        Function_Free();
        ResetLayerGlobals();
        GameTest::TearDown();
    }
};

TEST_F(Ck44LayersDyingLayerVariable, AnInstanceSetOntoALayerBeingDestroyedStays)
{
    s_ck44VarDyingLayer = static_cast<int32_t>(CallBuiltinResult("layer_create", {Num(5), Str("Field")}));
    const int32_t safe = static_cast<int32_t>(CallBuiltinResult("layer_create", {Num(-10), Str("Safe")}));
    CInstance* victim = Command_Create(0, 0, 0, 5, nullptr, nullptr, s_ck44VarDyingLayer);
    // Created at depth -10, the depth of "Safe", which is what the last checks look for.
    CInstance* keeper = Command_Create(1, 0, 0, -10, nullptr, nullptr, safe);
    ASSERT_NE(victim, nullptr);
    ASSERT_NE(keeper, nullptr);
    s_ck44VarKeeper = keeper->m_id;
    ASSERT_EQ(keeper->m_layerId, safe);

    CallBuiltinNumbers("layer_destroy", {double(s_ck44VarDyingLayer)});

    EXPECT_TRUE(victim->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(Room_FindLayer(room, s_ck44VarDyingLayer), nullptr);
    EXPECT_FALSE(keeper->m_instanceFlags & INSTANCE_DESTROYED) << "the keeper went with the layer it was set onto";
    EXPECT_TRUE(keeper->m_instanceFlags & INSTANCE_ON_LAYER);
    // The layer is looked up from the keeper's own id and judged by depth, so a layer other than
    // "Safe" at -10 would pass too.
    const CLayer* now = Room_FindLayer(room, keeper->m_layerId);
    ASSERT_NE(now, nullptr) << "the keeper names no layer";
    EXPECT_EQ(now->m_depth, -10);
    // The layer's side must agree with the instance's m_layerId.
    EXPECT_EQ(CallBuiltinResult("layer_has_instance", {Num(now->m_id), Num(keeper->m_id)}), 1.0);
}

}  // namespace Ck44Layers

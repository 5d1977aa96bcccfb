// layer_tilemap_create on a layer that is being destroyed (from a Destroy
// event its destruction performs) makes no tilemap there: the layer would
// take it along at once, and the reference returned would name nothing. It
// is refused as a missing layer, as the other element creators refuse it.
#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace Ck44Layers {

int32_t s_ck44DyingLayerId = -1;
// The report layer_tilemap_create raised in the Destroy event, and the
// tilemap it gave when it raised none.
std::string s_ck44DyingReport;
double s_ck44DyingMade = -2;

void Ck44Layers_OnDestroy(CInstance*, CInstance*)
{
    s_ck44DyingReport = ReportedScriptError([] {
        s_ck44DyingMade = CallBuiltinResult("layer_tilemap_create",
                                            {Num(s_ck44DyingLayerId), Num(0), Num(0), Num(0), Num(2), Num(2)});
    });
}

struct Ck44LayersDyingLayer : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"victim", -1, {{EVENT_DESTROY, 0, Ck44Layers_OnDestroy}}}}));
        g_GameHeader.version2 = true;
        Room_InstallHooks();
        ResetLayerGlobals();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        s_ck44DyingMade = -2;
        s_ck44DyingReport.clear();
    }
    void TearDown() override
    {
        Function_Free();
        ResetLayerGlobals();
        GameTest::TearDown();
    }
};

TEST_F(Ck44LayersDyingLayer, ATilemapIsNotMadeOnALayerBeingDestroyed)
{
    s_ck44DyingLayerId = static_cast<int32_t>(CallBuiltinResult("layer_create", {Num(5), Str("Field")}));
    ASSERT_GE(s_ck44DyingLayerId, 0);
    CInstance* victim = Command_Create(0, 0, 0, 5, nullptr, nullptr, s_ck44DyingLayerId);
    ASSERT_NE(victim, nullptr);
    const int32_t nextElementId = g_ElementIdCounter;

    CallBuiltinNumbers("layer_destroy", {double(s_ck44DyingLayerId)});

    EXPECT_TRUE(victim->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(Room_FindLayer(room, s_ck44DyingLayerId), nullptr);
    EXPECT_EQ(s_ck44DyingReport, "layer_tilemap_create() - could not find specified layer in current room\n");
    EXPECT_EQ(s_ck44DyingMade, -2.0) << "a tilemap made on the going layer, of id " << s_ck44DyingMade;
    EXPECT_EQ(g_ElementIdCounter, nextElementId) << "an element was made";
}

}  // namespace Ck44Layers

// The layer variable written on an instance that has left its room: a method
// bound to an instance still runs on it once it is destroyed and swept. Put
// back on a layer, it stayed there when the collector freed it while another
// room ran, and the layer's walk read the freed instance on coming back.
#include "../rooms/LayerGame.h"
#include "core/GC.h"
#include "core/Variable_BuiltIn.h"

using namespace layertest;
using testval::Num;

namespace Ck40Var {

struct Ck40VarGoneInstance : LayerGame {
    void SetUp() override
    {
        LayerGame::SetUp();
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        LayerGame::TearDown();
    }
    // A write as compiled code makes it, with the instance as self.
    static bool Set(CInstance* self, const char* row, double v)
    {
        RValue value;
        RValue_InitReal(&value, v);
        return Variable_SetBuiltIn(self, Variable_BuiltIn_Find(row), NO_ARRAY_INDEX, &value);
    }
    size_t ElementsOn(int32_t layer) { return Array("layer_get_all_elements", {Num(layer)}).size(); }
};

TEST_F(Ck40VarGoneInstance, ALayerWrittenAfterTheSweepHoldsNoFreedInstance)
{
    ASSERT_TRUE(g_GCEnabled);
    const int32_t main = static_cast<int32_t>(Real("layer_create", {Num(50), testval::Str("Main")}));
    const int32_t other = static_cast<int32_t>(Real("layer_create", {Num(60), testval::Str("Other")}));
    CInstance* gone = Command_Create(0, 10, 10, 50, nullptr, nullptr, main);
    CInstance* live = Command_Create(0, 20, 20, 50, nullptr, nullptr, main);
    UpdateActiveLists();
    RValue r = CallBuiltin("instance_destroy", {}, gone);
    RValue_Release(&r);
    room->RemoveDestroyedInstances(false);
    ASSERT_EQ(ElementsOn(main), 1u);

    // The collector has not run yet: the instance is whole, as while a
    // method bound to it is held. It keeps the id it was given.
    EXPECT_TRUE(Set(gone, "layer", other));
    EXPECT_EQ(gone->m_layerId, other);
    EXPECT_TRUE(Set(gone, "depth", -300));
    UpdateActiveLists();

    CRoom* elsewhere = new CRoom();
    g_RunRoom = elsewhere;
    GC_Collect();
    delete elsewhere;
    g_RunRoom = room;
    EXPECT_EQ(ElementsOn(other), 0u);
    EXPECT_EQ(ElementsOn(main), 1u);

    // A live instance moves as before.
    EXPECT_TRUE(Set(live, "layer", other));
    EXPECT_EQ(ElementsOn(main), 0u);
    EXPECT_EQ(ElementsOn(other), 1u);
}

}  // namespace Ck40Var

// An element moved onto a layer while that layer is being destroyed (from a
// Destroy event that the destruction performs) is not taken along with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"

namespace Ck40Layer {

using testval::Num;
using testval::Str;

const char* const kCk40LayerDyingObjects[] = {"victim", "keeper"};
const EventRowKind kCk40LayerDyingEvents[] = {{EVENT_DESTROY, 0}};
std::vector<std::string>& Ck40LayerDying_Rows()
{
    static std::vector<std::string> rows = EventRows_Names(kCk40LayerDyingObjects, kCk40LayerDyingEvents);
    return rows;
}

// The element the victim's Destroy event moves onto the victim's layer "Field" (id 1).
double s_ck40LayerDyingElement = -1;
void Ck40LayerDying_Event(CInstance* self, CInstance*)
{
    if (self->m_pObject == nullptr || self->m_pObject->m_index != 0 || s_ck40LayerDyingElement < 0) return;
    RValue r = CallBuiltin("layer_element_move", {Num(s_ck40LayerDyingElement), Num(1)}, self, self);
    RValue_Release(&r);
}

constexpr int32_t kCk40LayerVictim = 100001, kCk40LayerKeeper = 100002;

// The victim on "Field" (id 1), the keeper on "Safe" (id 2).
struct Ck40LayerDying : RunnerEventGameTest {
    void SetUp() override
    {
        s_ck40LayerDyingElement = -1;
        MakeFolder("ck40layer");
        PackGame g = EventGame_Make("Ck40LayerD", 320, 240, 1, Ck40LayerDying_Rows());
        EventGame_AddObjects(g, kCk40LayerDyingObjects, kCk40LayerDyingEvents);
        PackRoom room =
            EventGame_Room("room_d", 320, 240, {{40, 40, 0, kCk40LayerVictim}, {80, 80, 1, kCk40LayerKeeper}});
        room.layers[0].instanceIds = {kCk40LayerVictim};
        PackLayer safe;
        safe.name = "Safe";
        safe.id = 2;
        safe.type = 2;
        safe.depth = -10;
        safe.instanceIds = {kCk40LayerKeeper};
        room.layers.push_back(safe);
        g.rooms = {room};
        WriteGame(g, EventRows_FillLink<Ck40LayerDying_Rows, Ck40LayerDying_Event>);
        Begin();
    }
    void TearDown() override
    {
        s_ck40LayerDyingElement = -1;
        RunnerEventGameTest::TearDown();
    }
};

TEST_F(Ck40LayerDying, AnElementMovedOntoADyingLayerStays)
{
    Run_Step();
    const double safe = CallBuiltinResult("layer_get_id", {Str("Safe")});
    RValue all = CallBuiltin("layer_get_all_elements", {Str("Safe")});
    ASSERT_EQ(all.kind & KIND_MASK, static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(all.pRefArray->length, 1);
    const RValue& first = all.pRefArray->items[0];
    s_ck40LayerDyingElement = (first.kind & KIND_MASK) == VALUE_REF ? first.v32 : first.val;
    RValue_Release(&all);
    {
        ConsoleCapture capture;
        const std::string report = ReportedScriptError([] { CallBuiltinResult("layer_destroy", {Str("Field")}); });
        EXPECT_EQ(report, "");
        EXPECT_EQ(std::string(capture.error.Text()), "layer_element_move() - can't find target layer\n");
    }
    EXPECT_EQ(CallBuiltinResult("instance_exists", {Num(kCk40LayerVictim)}), 0.0);
    // Moved onto the going layer, the keeper went with it.
    EXPECT_EQ(CallBuiltinResult("instance_exists", {Num(kCk40LayerKeeper)}), 1.0);
    EXPECT_EQ(CallBuiltinResult("layer_get_element_layer", {Num(s_ck40LayerDyingElement)}), safe);
    EXPECT_EQ(CallBuiltinResult("layer_exists", {Str("Field")}), 0.0);
    Run_Step();
    EXPECT_EQ(CallBuiltinResult("instance_exists", {Num(kCk40LayerKeeper)}), 1.0);
}

}  // namespace Ck40Layer

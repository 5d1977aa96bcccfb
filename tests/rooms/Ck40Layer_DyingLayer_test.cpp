// An element moved, or an instance added, onto a layer while that layer is
// being destroyed (from a Destroy event that the destruction performs) is not
// taken along with it, and no element is made there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Array.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"

namespace Ck40Layer {

using testval::Num;
using testval::Str;

constexpr int32_t kCk40LayerVictim = 100001, kCk40LayerKeeper = 100002, kCk40LayerKeeperId = kCk40LayerKeeper;

const char* const kCk40LayerDyingObjects[] = {"victim", "keeper"};
const EventRowKind kCk40LayerDyingEvents[] = {{EVENT_DESTROY, 0}};
std::vector<std::string>& Ck40LayerDying_Rows()
{
    static std::vector<std::string> rows = EventRows_Names(kCk40LayerDyingObjects, kCk40LayerDyingEvents);
    return rows;
}

// The element the victim's Destroy event moves onto the victim's layer
// "Field" (id 1), or with add set, whose instance it adds there.
double s_ck40LayerDyingElement = -1;
bool s_ck40LayerDyingAdd = false;
// What element creators on "Field" gave in the victim's Destroy event.
std::vector<double> s_ck40LayerDyingMade;
// A sprite or background element made on the layer: its id, or -1 after the
// script error that reports the layer missing.
double Ck40LayerDying_Made(const char* name, double layer)
{
    double made = -1;
    ReportedScriptError([&] {
        std::vector<RValue> args = {Num(layer), Num(0)};
        if (std::string(name) == "layer_sprite_create") args.insert(args.end(), {Num(0), Num(0)});
        made = CallBuiltinResult(name, std::move(args));
    });
    return made;
}
void Ck40LayerDying_Event(CInstance* self, CInstance*)
{
    if (self->m_pObject == nullptr || self->m_pObject->m_index != 0 || s_ck40LayerDyingElement < 0) return;
    if (s_ck40LayerDyingMade.empty()) {
        const double field = 1;
        s_ck40LayerDyingMade = {
            CallBuiltinResult("layer_tile_create",
                              {Num(field), Num(0), Num(0), Num(0), Num(0), Num(0), Num(4), Num(4)}),
        };
        for (const char* name : {"layer_sprite_create", "layer_background_create"})
            s_ck40LayerDyingMade.push_back(Ck40LayerDying_Made(name, field));
    }
    RValue r = s_ck40LayerDyingAdd
                   ? CallBuiltin("layer_add_instance", {Num(1), Num(kCk40LayerKeeperId)}, self, self)
                   : CallBuiltin("layer_element_move", {Num(s_ck40LayerDyingElement), Num(1)}, self, self);
    RValue_Release(&r);
}

// The victim on "Field" (id 1), the keeper on "Safe" (id 2).
struct Ck40LayerDying : RunnerEventGameTest {
    void SetUp() override
    {
        s_ck40LayerDyingElement = -1;
        s_ck40LayerDyingAdd = false;
        s_ck40LayerDyingMade.clear();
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

// The keeper on "Safe", its element id, after the first step.
double Ck40LayerDying_KeeperElement()
{
    RValue all = CallBuiltin("layer_get_all_elements", {Str("Safe")});
    double id = -1;
    if ((all.kind & KIND_MASK) == VALUE_ARRAY && all.pRefArray->length == 1) {
        const RValue& first = all.pRefArray->items[0];
        id = (first.kind & KIND_MASK) == VALUE_REF ? first.v32 : first.val;
    }
    RValue_Release(&all);
    return id;
}

TEST_F(Ck40LayerDying, AnInstanceAddedToADyingLayerStays)
{
    Run_Step();
    const double safe = CallBuiltinResult("layer_get_id", {Str("Safe")});
    s_ck40LayerDyingElement = Ck40LayerDying_KeeperElement();
    ASSERT_GE(s_ck40LayerDyingElement, 0);
    s_ck40LayerDyingAdd = true;
    const std::string report = ReportedScriptError([] { CallBuiltinResult("layer_destroy", {Str("Field")}); });
    EXPECT_EQ(report, "layer_add_instance() - could not find specified layer in current room");
    EXPECT_EQ(CallBuiltinResult("instance_exists", {Num(kCk40LayerVictim)}), 0.0);
    EXPECT_EQ(CallBuiltinResult("instance_exists", {Num(kCk40LayerKeeper)}), 1.0);
    EXPECT_EQ(CallBuiltinResult("layer_has_instance", {Num(safe), Num(kCk40LayerKeeper)}), 1.0);
    EXPECT_EQ(CallBuiltinResult("layer_exists", {Str("Field")}), 0.0);
}

TEST_F(Ck40LayerDying, AnElementMovedOntoADyingLayerStays)
{
    Run_Step();
    const double safe = CallBuiltinResult("layer_get_id", {Str("Safe")});
    s_ck40LayerDyingElement = Ck40LayerDying_KeeperElement();
    ASSERT_GE(s_ck40LayerDyingElement, 0);
    {
        ConsoleCapture capture;
        const std::string report = ReportedScriptError([] { CallBuiltinResult("layer_destroy", {Str("Field")}); });
        EXPECT_EQ(report, "");
        EXPECT_EQ(std::string(capture.error.Text()),
                  "layer_tile_create() - could not find specified layer in current room\n"
                  "layer_element_move() - can't find target layer\n");
    }
    EXPECT_EQ(CallBuiltinResult("instance_exists", {Num(kCk40LayerVictim)}), 0.0);
    // Moved onto the going layer, the keeper went with it.
    EXPECT_EQ(CallBuiltinResult("instance_exists", {Num(kCk40LayerKeeper)}), 1.0);
    EXPECT_EQ(CallBuiltinResult("layer_get_element_layer", {Num(s_ck40LayerDyingElement)}), safe);
    EXPECT_EQ(CallBuiltinResult("layer_exists", {Str("Field")}), 0.0);
    // Made on the going layer, an element went at once: its id named nothing.
    EXPECT_EQ(s_ck40LayerDyingMade, (std::vector<double>{-1, -1, -1}));
    Run_Step();
    EXPECT_EQ(CallBuiltinResult("instance_exists", {Num(kCk40LayerKeeper)}), 1.0);
}

}  // namespace Ck40Layer

// A persistent room left and entered again keeps the order of the instances
// on each of its layers, so they are drawn the same way on every visit.
#include <gtest/gtest.h>

#include <vector>

#include "Audit31LayGame.h"

namespace {

using namespace audit31lay;
using testval::Num;
using testval::Str;

// The instance ids of a layer's elements, from the head of its list.
std::vector<double> Audit31LayOrder_InstancesOn(const char* layer)
{
    std::vector<double> ids;
    for (const double e : Audit31LayGame::Audit31Lay_Array("layer_get_all_elements", {Str(layer)}))
        ids.push_back(Audit31LayGame::Audit31Lay_Call("layer_instance_get_instance", {Num(e)}));
    return ids;
}

}  // namespace

// The room's own instances were taken off their layer at the room's end and
// put back one by one at the head of its list on the next visit: the red
// square, placed first and drawn under the green one, came back on top.
TEST_F(Audit31LayGame, PlacedInstancesKeepTheirDrawOrderWhenAPersistentRoomComesBack)
{
    Step(2);
    ASSERT_EQ(ScreenPixelAt(48, 48), kAudit31LayGreen) << "the instance placed last is drawn on top";
    const std::vector<double> order = Audit31LayOrder_InstancesOn("Field");
    ASSERT_EQ(order, (std::vector<double>{kAudit31LayRedId, kAudit31LayGreenId}));
    for (int visit = 0; visit < 2; ++visit) {
        Audit31Lay_Goto(1);
        Step(1);
        Audit31Lay_Goto(0);
        Step(1);
        EXPECT_EQ(ScreenPixelAt(48, 48), kAudit31LayGreen) << "visit " << visit + 2;
        EXPECT_EQ(Audit31LayOrder_InstancesOn("Field"), order) << "visit " << visit + 2;
    }
}

// An instance made at run time goes to the head of its layer (drawn under
// the others); a deactivated one stays at the end. Both keep those places,
// and every instance still names its layer and takes its depth.
TEST_F(Audit31LayGame, MadeAndDeactivatedInstancesKeepTheirPlacesWhenAPersistentRoomComesBack)
{
    Step(2);
    const int32_t made = Audit31Lay_Id("instance_create_layer", {Num(44), Num(44), Str("Field"), Num(1)});
    ASSERT_GT(made, 0);
    Audit31Lay_Call("instance_deactivate_object", {Num(kAudit31LayGreenId)});
    Step(1);
    ASSERT_EQ(ScreenPixelAt(48, 48), kAudit31LayRed) << "the green one placed by the room is deactivated";
    ASSERT_EQ(ScreenPixelAt(58, 58), kAudit31LayGreen) << "the one made at run time shows beside the red one";
    const std::vector<double> order = Audit31LayOrder_InstancesOn("Field");
    ASSERT_EQ(order, (std::vector<double>{double(made), kAudit31LayRedId, kAudit31LayGreenId}));

    Audit31Lay_Goto(1);
    Step(1);
    Audit31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Audit31LayOrder_InstancesOn("Field"), order);
    EXPECT_EQ(ScreenPixelAt(48, 48), kAudit31LayRed);
    Audit31Lay_Call("instance_activate_object", {Num(kAudit31LayGreenId)});
    Audit31Lay_Call("instance_destroy", {Num(kAudit31LayRedId)});
    Step(1);
    EXPECT_EQ(ScreenPixelAt(48, 48), kAudit31LayGreen) << "activated again, it is drawn";
    const double field = Audit31Lay_Call("layer_get_id", {Str("Field")});
    for (const int32_t id : {made, kAudit31LayGreenId}) {
        EXPECT_EQ(Audit31Lay_Call("variable_instance_get", {Num(id), Str("layer")}), field) << id;
        EXPECT_EQ(Audit31Lay_Call("layer_has_instance", {Str("Field"), Num(id)}), 1.0) << id;
    }
}

// Layers of a persistent room changed from another room: the room's
// instances come back on the layer their elements are on, at its depth.
TEST_F(Audit31LayGame, InstancesTakeTheirLayersDepthWhenAPersistentRoomComesBack)
{
    Step(2);
    Audit31Lay_Goto(1);
    Audit31Lay_Call("layer_set_target_room", {Num(0)});
    Audit31Lay_Call("layer_add_instance", {Str("Back"), Num(kAudit31LayRedId)});
    Audit31Lay_Call("layer_depth", {Str("Field"), Num(50)});
    Audit31Lay_Call("layer_reset_target_room", {});
    Audit31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Audit31Lay_Call("variable_instance_get", {Num(kAudit31LayRedId), Str("layer")}),
              Audit31Lay_Call("layer_get_id", {Str("Back")}));
    EXPECT_EQ(Audit31Lay_Call("variable_instance_get", {Num(kAudit31LayRedId), Str("depth")}), 100.0);
    EXPECT_EQ(Audit31Lay_Call("variable_instance_get", {Num(kAudit31LayGreenId), Str("depth")}), 50.0);
    EXPECT_EQ(ScreenPixelAt(48, 48), kAudit31LayGreen) << "the red one is drawn on the deeper layer";
    // Its depth changed by a little, an instance stays on its layer.
    Audit31Lay_Call("variable_instance_set", {Num(kAudit31LayGreenId), Str("depth"), Num(50.5)});
    Step(1);
    EXPECT_EQ(Audit31Lay_Call("variable_instance_get", {Num(kAudit31LayGreenId), Str("layer")}),
              Audit31Lay_Call("layer_get_id", {Str("Field")}));
}

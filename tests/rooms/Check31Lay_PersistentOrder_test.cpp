// A persistent room left and entered again keeps the order of the instances
// on each of its layers, so they are drawn the same way on every visit.
#include <gtest/gtest.h>

#include <vector>

#include "Check31LayGame.h"

namespace {

using namespace check31lay;
using testval::Num;
using testval::Str;

// The instance ids of a layer's elements, from the head of its list.
std::vector<double> Check31LayOrder_InstancesOn(const char* layer)
{
    std::vector<double> ids;
    for (const double e : Check31LayGame::Check31Lay_Array("layer_get_all_elements", {Str(layer)}))
        ids.push_back(Check31LayGame::Check31Lay_Call("layer_instance_get_instance", {Num(e)}));
    return ids;
}

}  // namespace

// The room's own instances were taken off their layer at the room's end and
// put back one by one at the head of its list on the next visit: the red
// square, placed first and drawn under the green one, came back on top.
TEST_F(Check31LayGame, PlacedInstancesKeepTheirDrawOrderWhenAPersistentRoomComesBack)
{
    Step(2);
    ASSERT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen) << "the instance placed last is drawn on top";
    const std::vector<double> order = Check31LayOrder_InstancesOn("Field");
    ASSERT_EQ(order, (std::vector<double>{kCheck31LayRedId, kCheck31LayGreenId}));
    for (int visit = 0; visit < 2; ++visit) {
        Check31Lay_Goto(1);
        Step(1);
        Check31Lay_Goto(0);
        Step(1);
        EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen) << "visit " << visit + 2;
        EXPECT_EQ(Check31LayOrder_InstancesOn("Field"), order) << "visit " << visit + 2;
    }
}

// An instance made at run time goes to the head of its layer (drawn under
// the others); a deactivated one stays at the end. Both keep those places,
// and every instance still names its layer and takes its depth.
TEST_F(Check31LayGame, MadeAndDeactivatedInstancesKeepTheirPlacesWhenAPersistentRoomComesBack)
{
    Step(2);
    const int32_t made = Check31Lay_Id("instance_create_layer", {Num(44), Num(44), Str("Field"), Num(1)});
    ASSERT_GT(made, 0);
    Check31Lay_Call("instance_deactivate_object", {Num(kCheck31LayGreenId)});
    Step(1);
    ASSERT_EQ(ScreenPixelAt(48, 48), kCheck31LayRed) << "the green one placed by the room is deactivated";
    ASSERT_EQ(ScreenPixelAt(58, 58), kCheck31LayGreen) << "the one made at run time shows beside the red one";
    const std::vector<double> order = Check31LayOrder_InstancesOn("Field");
    ASSERT_EQ(order, (std::vector<double>{double(made), kCheck31LayRedId, kCheck31LayGreenId}));

    Check31Lay_Goto(1);
    Step(1);
    Check31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Check31LayOrder_InstancesOn("Field"), order);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayRed);
    Check31Lay_Call("instance_activate_object", {Num(kCheck31LayGreenId)});
    Check31Lay_Call("instance_destroy", {Num(kCheck31LayRedId)});
    Step(1);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen) << "activated again, it is drawn";
    const double field = Check31Lay_Call("layer_get_id", {Str("Field")});
    for (const int32_t id : {made, kCheck31LayGreenId}) {
        EXPECT_EQ(Check31Lay_Call("variable_instance_get", {Num(id), Str("layer")}), field) << id;
        EXPECT_EQ(Check31Lay_Call("layer_has_instance", {Str("Field"), Num(id)}), 1.0) << id;
    }
}

// Layers of a persistent room changed from another room: the room's
// instances come back on the layer their elements are on, at its depth.
TEST_F(Check31LayGame, InstancesTakeTheirLayersDepthWhenAPersistentRoomComesBack)
{
    Step(2);
    Check31Lay_Goto(1);
    Check31Lay_Call("layer_set_target_room", {Num(0)});
    Check31Lay_Call("layer_add_instance", {Str("Back"), Num(kCheck31LayRedId)});
    Check31Lay_Call("layer_depth", {Str("Field"), Num(50)});
    Check31Lay_Call("layer_reset_target_room", {});
    Check31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Check31Lay_Call("variable_instance_get", {Num(kCheck31LayRedId), Str("layer")}),
              Check31Lay_Call("layer_get_id", {Str("Back")}));
    EXPECT_EQ(Check31Lay_Call("variable_instance_get", {Num(kCheck31LayRedId), Str("depth")}), 100.0);
    EXPECT_EQ(Check31Lay_Call("variable_instance_get", {Num(kCheck31LayGreenId), Str("depth")}), 50.0);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen) << "the red one is drawn on the deeper layer";
    // Its depth changed by a little, an instance stays on its layer.
    Check31Lay_Call("variable_instance_set", {Num(kCheck31LayGreenId), Str("depth"), Num(50.5)});
    Step(1);
    EXPECT_EQ(Check31Lay_Call("variable_instance_get", {Num(kCheck31LayGreenId), Str("layer")}),
              Check31Lay_Call("layer_get_id", {Str("Field")}));
}

// A saved game loaded into a persistent room brings the instances back on
// their layers in the order they had when saved, so they are drawn the same
// way: loaded while the room runs, and loaded elsewhere and entered later.
#include <gtest/gtest.h>

#include <vector>

#include "Check31LayGame.h"

namespace {

using namespace check31lay;
using testval::Num;
using testval::Str;

std::vector<double> Check32Save_InstancesOn(const char* layer)
{
    std::vector<double> ids;
    for (const double e : Check31LayGame::Check31Lay_Array("layer_get_all_elements", {Str(layer)}))
        ids.push_back(Check31LayGame::Check31Lay_Call("layer_instance_get_instance", {Num(e)}));
    return ids;
}

}  // namespace

TEST_F(Check31LayGame, Check32SaveLoadedPersistentRoomKeepsItsLayerOrder)
{
    Step(2);
    const int32_t made = Check31Lay_Id("instance_create_layer", {Num(44), Num(44), Str("Field"), Num(1)});
    ASSERT_GT(made, 0);
    Step(1);
    const std::vector<double> order = Check32Save_InstancesOn("Field");
    ASSERT_EQ(order, (std::vector<double>{double(made), kCheck31LayRedId, kCheck31LayGreenId}));
    const int32_t save = Check31Lay_Id("buffer_create", {Num(1024), Num(1), Num(1)});
    Check31Lay_Call("game_save_buffer", {Num(save)});

    // Loaded in the room it was saved in.
    Check31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    EXPECT_EQ(Check32Save_InstancesOn("Field"), order) << "loaded in the running room";
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen);

    // Loaded from another room: the saved room runs again.
    Check31Lay_Goto(1);
    Check31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Check32Save_InstancesOn("Field"), order) << "loaded from another room";
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen);

    // Saved in the other room after the persistent one was left: the
    // persistent room is loaded while not running and entered later.
    Check31Lay_Goto(1);
    ASSERT_EQ(Check31Lay_Call("buffer_seek", {Num(save), Num(0), Num(0)}), 0.0);
    Check31Lay_Call("game_save_buffer", {Num(save)});
    Check31Lay_Goto(0);
    Check31Lay_Goto(1);
    Check31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    Check31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Check32Save_InstancesOn("Field"), order) << "entered after a load elsewhere";
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen);

    // The same save loaded while the persistent room itself runs.
    Check31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    Check31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Check32Save_InstancesOn("Field"), order) << "loaded in the room itself, then entered";
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen);
    for (const double id : order)
        EXPECT_EQ(Check31Lay_Call("variable_instance_get", {Num(id), Str("layer")}),
                  Check31Lay_Call("layer_get_id", {Str("Field")}))
            << id;
    Check31Lay_Call("buffer_delete", {Num(save)});
}

// Layers of one depth keep their order through a load, also in a persistent
// room loaded while another runs and entered later.
TEST_F(Check31LayGame, Check32SaveLayersOfOneDepthKeepTheirOrder)
{
    Step(2);
    ASSERT_GE(Check31Lay_Id("layer_create", {Num(0), Str("Extra")}), 0);
    Step(1);
    const std::vector<double> layers = Check31Lay_Array("layer_get_all", {});
    ASSERT_EQ(layers.size(), 3u);
    const int32_t save = Check31Lay_Id("buffer_create", {Num(1024), Num(1), Num(1)});
    Check31Lay_Call("game_save_buffer", {Num(save)});
    Check31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    EXPECT_EQ(Check31Lay_Array("layer_get_all", {}), layers) << "loaded in the running room";
    Check31Lay_Goto(1);
    Check31Lay_Call("buffer_seek", {Num(save), Num(0), Num(0)});
    Check31Lay_Call("game_save_buffer", {Num(save)});
    Check31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    Check31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Check31Lay_Array("layer_get_all", {}), layers) << "entered after a load elsewhere";
    Check31Lay_Call("buffer_delete", {Num(save)});
}

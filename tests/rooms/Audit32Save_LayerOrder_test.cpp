// A saved game loaded into a persistent room brings the instances back on
// their layers in the order they had when saved, so they are drawn the same
// way: loaded while the room runs, and loaded elsewhere and entered later.
#include <gtest/gtest.h>

#include <vector>

#include "Audit31LayGame.h"

namespace {

using namespace audit31lay;
using testval::Num;
using testval::Str;

std::vector<double> Audit32Save_InstancesOn(const char* layer)
{
    std::vector<double> ids;
    for (const double e : Audit31LayGame::Audit31Lay_Array("layer_get_all_elements", {Str(layer)}))
        ids.push_back(Audit31LayGame::Audit31Lay_Call("layer_instance_get_instance", {Num(e)}));
    return ids;
}

}  // namespace

TEST_F(Audit31LayGame, Audit32SaveLoadedPersistentRoomKeepsItsLayerOrder)
{
    Step(2);
    const int32_t made = Audit31Lay_Id("instance_create_layer", {Num(44), Num(44), Str("Field"), Num(1)});
    ASSERT_GT(made, 0);
    Step(1);
    const std::vector<double> order = Audit32Save_InstancesOn("Field");
    ASSERT_EQ(order, (std::vector<double>{double(made), kAudit31LayRedId, kAudit31LayGreenId}));
    const int32_t save = Audit31Lay_Id("buffer_create", {Num(1024), Num(1), Num(1)});
    Audit31Lay_Call("game_save_buffer", {Num(save)});

    // Loaded in the room it was saved in.
    Audit31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    EXPECT_EQ(Audit32Save_InstancesOn("Field"), order) << "loaded in the running room";
    EXPECT_EQ(ScreenPixelAt(48, 48), kAudit31LayGreen);

    // Loaded from another room: the saved room runs again.
    Audit31Lay_Goto(1);
    Audit31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Audit32Save_InstancesOn("Field"), order) << "loaded from another room";
    EXPECT_EQ(ScreenPixelAt(48, 48), kAudit31LayGreen);

    // Saved in the other room after the persistent one was left: the
    // persistent room is loaded while not running and entered later.
    Audit31Lay_Goto(1);
    ASSERT_EQ(Audit31Lay_Call("buffer_seek", {Num(save), Num(0), Num(0)}), 0.0);
    Audit31Lay_Call("game_save_buffer", {Num(save)});
    Audit31Lay_Goto(0);
    Audit31Lay_Goto(1);
    Audit31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    Audit31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Audit32Save_InstancesOn("Field"), order) << "entered after a load elsewhere";
    EXPECT_EQ(ScreenPixelAt(48, 48), kAudit31LayGreen);

    // The same save loaded while the persistent room itself runs.
    Audit31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    Audit31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Audit32Save_InstancesOn("Field"), order) << "loaded in the room itself, then entered";
    EXPECT_EQ(ScreenPixelAt(48, 48), kAudit31LayGreen);
    for (const double id : order)
        EXPECT_EQ(Audit31Lay_Call("variable_instance_get", {Num(id), Str("layer")}),
                  Audit31Lay_Call("layer_get_id", {Str("Field")}))
            << id;
    Audit31Lay_Call("buffer_delete", {Num(save)});
}

// Layers of one depth keep their order through a load, also in a persistent
// room loaded while another runs and entered later.
TEST_F(Audit31LayGame, Audit32SaveLayersOfOneDepthKeepTheirOrder)
{
    Step(2);
    ASSERT_GE(Audit31Lay_Id("layer_create", {Num(0), Str("Extra")}), 0);
    Step(1);
    const std::vector<double> layers = Audit31Lay_Array("layer_get_all", {});
    ASSERT_EQ(layers.size(), 3u);
    const int32_t save = Audit31Lay_Id("buffer_create", {Num(1024), Num(1), Num(1)});
    Audit31Lay_Call("game_save_buffer", {Num(save)});
    Audit31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    EXPECT_EQ(Audit31Lay_Array("layer_get_all", {}), layers) << "loaded in the running room";
    Audit31Lay_Goto(1);
    Audit31Lay_Call("buffer_seek", {Num(save), Num(0), Num(0)});
    Audit31Lay_Call("game_save_buffer", {Num(save)});
    Audit31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    Audit31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Audit31Lay_Array("layer_get_all", {}), layers) << "entered after a load elsewhere";
    Audit31Lay_Call("buffer_delete", {Num(save)});
}

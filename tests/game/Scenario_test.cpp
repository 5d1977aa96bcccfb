// The test variant of the data: its empty stage-like room takes instances on
// the stage's layer names, as scenario tests of the game issues will place them.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

TEST(Scenario, TestRoomTakesInstancesOnTheStageLayers)
{
    using testval::Num;
    using testval::Str;
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_TEST_DATA, "-headless"));
    const double room = GameHarness_Real("asset_get_index", {Str("room_test_stage")});
    ASSERT_EQ(room, 11);
    GameHarness_Real("room_goto", {Num(room)});
    game.Step(2);
    ASSERT_EQ(game.RoomName(), "room_test_stage");
    // The enemies read the view's bottom edge a stage controller sets.
    game.SetGlobal("y_camera_end", 360);
    for (const char* layer : {"battlefield", "enemies", "enemiesover", "enemiesunder", "shadow"})
        EXPECT_GE(GameHarness_Real("instance_create_layer", {Num(300), Num(100), Str(layer), Num(obj_enemy_1)}), 100000)
            << layer;
    game.Step();
    EXPECT_EQ(game.Count("obj_enemy_1"), 5);
    const std::vector<int32_t> ids = game.Instances("obj_enemy_1");
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(game.InstanceReal(ids[0], "x"), 300);
    // Nothing else runs there: the stage controllers are not placed.
    EXPECT_EQ(game.Count("obj_level_1"), 0);
}

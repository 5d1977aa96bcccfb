// A game played from its title into a real stage with the keys, and the
// steps the stage checks share: waiting for a room or for the ship to have
// control, pressing a key for one step, reading and setting an instance's
// variables.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace stage_play {

constexpr int32_t kVkLeft = 37;
constexpr int32_t kVkUp = 38;
constexpr int32_t kVkRight = 39;
constexpr int32_t kVkDown = 40;
constexpr int32_t kVkFire = 90;   // "Z", also the continue's confirm
constexpr int32_t kVkBomb = 88;   // "X"
constexpr int32_t kVkPause = 80;  // "P"
constexpr int32_t kVkF2 = 113;
constexpr int32_t kNoone = -4;

class StagePlayTest : public ::testing::Test {
protected:
    GameHarness game;

    void TearDown() override { EXPECT_EQ(game.ErrorLines(), ""); }

    bool UntilRoom(int32_t room, int32_t limit)
    {
        for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
        return game.Room() == room;
    }
    int32_t Ship()
    {
        const std::vector<int32_t> ships = game.Instances("obj_player");
        return ships.empty() ? kNoone : ships.front();
    }
    // Waits for the stage's ship to have control (its entry flight over).
    bool ShipReady(int32_t limit = 500)
    {
        for (int32_t i = 0; i < limit; ++i) {
            if (Ship() != kNoone && Get(Ship(), "is_appearing") < 0.5) return true;
            game.Step();
        }
        return false;
    }
    // The game from its title into the stage of `level`, entered at the
    // progress the globals give (checkpoint_y or spawn_timer_level).
    void StartStage(int32_t level, int32_t room, const char* progress = nullptr, double at = 0)
    {
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
        ASSERT_TRUE(UntilRoom(room_title, 10));
        game.Step();
        game.SetGlobal("level", level);
        game.SetGlobal("game_starting", 1);
        if (progress) game.SetGlobal(progress, at);
        GameHarness_Real("room_goto", {testval::Num(room_interlude)});
        ASSERT_TRUE(UntilRoom(room, 400));
    }
    void Press(int32_t key)
    {
        game.KeyDown(key);
        game.Step();
        game.KeyUp(key);
    }
    void Set(int32_t id, const char* variable, double value)
    {
        GameHarness_Real("variable_instance_set", {testval::Num(id), testval::Str(variable), testval::Num(value)});
    }
    double Get(int32_t id, const char* variable) { return game.InstanceReal(id, variable); }
    bool Exists(int32_t id) { return GameHarness_Real("instance_exists", {testval::Num(id)}) > 0.5; }
};

}  // namespace stage_play

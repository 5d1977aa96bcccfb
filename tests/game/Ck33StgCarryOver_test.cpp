// A stage won and the next one entered, from the stage's own boss fight
// through the fader and the intro: the score, the ships and bombs left, the
// coins that set the main shot, the rank and the ship's speed and reload go
// on with the player unchanged, the HUD of the next stage draws the same
// score, and its ship enters where that stage starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Game_AssetIds.h"
#include "StagePlay.h"
#include "TestValues.h"

namespace {

const char* const kCk33StgCarried[] = {"score",       "lives",     "bombs",    "bullet_coins",
                                       "player_rank", "max_speed", "fire_hold"};
constexpr int32_t kCk33StgRooms[] = {room_level_1, room_level_2, room_level_3, room_level_4,
                                     room_level_5, room_level_6, room_level_7};

class Ck33StgCarryOver : public stage_play::StagePlayTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(Ck33StgCarryOver, ThePlayerGoesOnIntoTheNextStage)
{
    const int32_t level = GetParam();
    const bool fixed = level == 3 || level == 5 || level == 7;
    // Entered just below the boss: the last checkpoint, or the counter ten
    // steps short of it.
    StartStage(level, kCk33StgRooms[level - 1], fixed ? "spawn_timer_level" : "checkpoint_y", fixed ? 13990 : 960);
    game.SetGlobal("invincible", 1);
    const double start[] = {12345, 4, 2, 150, 12, 2.7, 8};
    for (size_t i = 0; i < std::size(kCk33StgCarried); ++i) game.SetGlobal(kCk33StgCarried[i], start[i]);
    for (int32_t i = 0; i < 6000 && game.GlobalReal("boss_is_alive") < 0.5; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("boss_is_alive"), 1);
    const std::string counter = "hit_count_boss_" + std::to_string(level);
    std::vector<double> carried(std::size(kCk33StgCarried));
    for (int32_t i = 0; i < 8000 && game.Room() == kCk33StgRooms[level - 1]; ++i) {
        for (size_t k = 0; k < carried.size(); ++k) carried[k] = game.GlobalReal(kCk33StgCarried[k]);
        game.SetGlobal(counter.c_str(), 1e6);
        game.Step();
    }
    ASSERT_EQ(game.Room(), room_interlude);
    ASSERT_TRUE(UntilRoom(kCk33StgRooms[level], 400));
    EXPECT_EQ(game.GlobalReal("level"), level + 1);
    for (size_t k = 0; k < carried.size(); ++k)
        EXPECT_EQ(game.GlobalReal(kCk33StgCarried[k]), carried[k]) << kCk33StgCarried[k];
    EXPECT_GT(carried[0], start[0]);  // the boss paid its points

    game.Step();  // the next stage's first step
    ASSERT_NE(Ship(), stage_play::kNoone);
    const bool nextFixed = level + 1 == 3 || level + 1 == 5 || level + 1 == 7;
    EXPECT_EQ(Get(Ship(), "x"), 320);
    if (nextFixed) {
        EXPECT_EQ(Get(Ship(), "y"), 384);
    } else {
        EXPECT_EQ(Get(Ship(), "y"), 4904);
        EXPECT_EQ(game.GlobalReal("y_camera_begin"), 4520);
    }
    EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 0);
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), 0);
    const std::vector<std::string>& texts = game.TextsDrawn();
    const std::string score =
        std::string(8 - std::to_string(int64_t(carried[0])).size(), '0') + std::to_string(int64_t(carried[0]));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), score), 2) << "score and high score";
}

INSTANTIATE_TEST_SUITE_P(Stages, Ck33StgCarryOver, ::testing::Range(1, 7));

}  // namespace

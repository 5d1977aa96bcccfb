// The stage-1 boss: its ring and its fans by rank, the burst rhythm in
// counting steps, its rest while the stage scrolls, and its death.
#include <cmath>

#include "BossTest.h"

namespace {

using testval::Num;

class Boss1 : public BossScene {};

TEST_F(Boss1, RingOfSixteenBySpeedOfRank)
{
    for (const auto& [rank, speed] : {std::pair{0.0, 2.0}, std::pair{10.0, 2.0}, std::pair{11.0, 3.0}}) {
        game.SetGlobal("player_rank", rank);
        const int32_t boss = Place(obj_boss_1, 320, 100);
        game.Step();
        const std::vector<int32_t> ring = Fresh("obj_bomb_10");
        ASSERT_EQ(ring.size(), 16u) << rank;
        for (size_t k = 0; k < ring.size(); ++k) {
            EXPECT_EQ(Get(ring[k], "image_angle"), 1 + 22.5 * k) << rank;
            EXPECT_NEAR(Get(ring[k], "direction"), 1 + 22.5 * k, 1) << rank;
            EXPECT_EQ(Get(ring[k], "cur_speed"), speed) << rank;
            EXPECT_EQ(Get(ring[k], "depth"), -10) << rank;
        }
        EXPECT_EQ(Get(boss, "i"), 361);
        EXPECT_EQ(MadeOver("obj_bomb_10", 119), 0) << rank;
        EXPECT_EQ(MadeOver("obj_bomb_10", 1), 16) << rank;
        DestroyAll(obj_boss_1);
        DestroyAll(obj_enemy_shot_parent);
    }
}

// Fans of five at 230 to 310 degrees, 15 steps apart; the next burst 201
// counting steps after the fifth fan (301 above rank 10).
TEST_F(Boss1, BurstsEveryTwoOrThreeHundredCountingSteps)
{
    for (const auto& [rank, wait, speed] : {std::tuple{0.0, 200, 2.0}, std::tuple{11.0, 300, 3.0}}) {
        game.SetGlobal("player_rank", rank);
        Place(obj_boss_1, 320, 100);
        std::vector<int32_t> fan;
        EXPECT_EQ(StepsUntil("obj_bomb_7", fan, 400), wait + 1) << rank;
        ASSERT_EQ(fan.size(), 5u);
        for (size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(Get(fan[k], "image_angle"), 230 + 20.0 * k);
            EXPECT_EQ(Get(fan[k], "cur_speed"), speed);
            EXPECT_EQ(Get(fan[k], "depth"), -1000);
        }
        for (int32_t n = 0; n < 4; ++n) EXPECT_EQ(StepsUntil("obj_bomb_7", fan, 20), 15) << rank;
        if (rank == 0) {
            EXPECT_EQ(StepsUntil("obj_bomb_7", fan, 400), wait + 1);
        }
        DestroyAll(obj_boss_1);
        DestroyAll(obj_enemy_shot_parent);
    }
}

// While the stage scrolls (or the boss lies outside the playfield) nothing
// fires and nothing counts; a respawn holds the fans but not the count.
TEST_F(Boss1, RestsWhileScrollingOrOutside)
{
    game.SetGlobal("view_speed", 0.4);
    const int32_t boss = Place(obj_boss_1, 320, 100);
    const int32_t outside = Place(obj_boss_1, 100, 100);
    EXPECT_EQ(MadeOver("obj_bomb_10", 130), 0);
    EXPECT_EQ(Get(boss, "shooting_timer"), 0);
    game.SetGlobal("view_speed", 0);
    EXPECT_EQ(MadeOver("obj_bomb_10", 120), 16);
    EXPECT_EQ(Get(outside, "shooting_timer"), 0);
    EXPECT_EQ(Get(boss, "shooting_timer"), 120);
}

TEST_F(Boss1, DiesInTwoHundredFiftyOneStepsIntoItsRemains)
{
    const int32_t boss = Place(obj_boss_1, 320, 100);
    game.Step();
    Fresh("obj_explosion_big");
    const double song = GameHarness_Real("audio_play_sound", {Num(snd_music_boss), Num(10), Num(1)});
    game.SetGlobal("current_song", song);
    game.SetGlobal("boss_is_alive", 1);
    game.SetGlobal("hit_count_boss_1", 350);
    const double score = Global("score");
    int32_t explosions = 0;
    for (int32_t n = 1; n <= 250; ++n) {
        game.Step();
        const size_t made = Fresh("obj_explosion_big").size();
        EXPECT_EQ(made, (n - 1) % 20 == 0 && n <= 241 ? 1u : 0u) << n;
        explosions += static_cast<int32_t>(made);
        if (n == 1) {
            EXPECT_EQ(Global("boss_is_dying"), 1);
            EXPECT_FALSE(Playing(snd_music_boss));
            EXPECT_EQ(Get(boss, "image_blend"), 8421504);
            EXPECT_EQ(game.Count("obj_enemy_shot_parent"), 0);  // the ring of step 1 is cleared
        }
    }
    EXPECT_EQ(explosions, 13);
    EXPECT_TRUE(Exists(boss));
    game.Step();
    EXPECT_FALSE(Exists(boss));
    EXPECT_EQ(Global("boss_is_dying"), 0);
    EXPECT_EQ(Global("boss_is_alive"), 0);
    EXPECT_EQ(Global("boss_is_destroyed"), 1);
    EXPECT_EQ(Global("score") - score, 1500);
    EXPECT_EQ(Fresh("obj_explosion_big").size(), 1u);
    EXPECT_EQ(game.Count("obj_boss_1_destroyed"), 1);
    EXPECT_EQ(game.Count("obj_flash_screen"), 1);
    const std::vector<int32_t> smokes = Fresh("obj_smoke");
    ASSERT_EQ(smokes.size(), 3u);
    for (int32_t puff : smokes) {
        EXPECT_GE(Get(puff, "x"), 320 - 48);
        EXPECT_LE(Get(puff, "x"), 320 - 48 + 32);
        EXPECT_GE(Get(puff, "y"), 100 - 32);
        EXPECT_LE(Get(puff, "y"), 100 - 32 + 32);
    }
}

// A pause freezes the counters and the death sequence; the alarm re-arms
// without firing.
TEST_F(Boss1, PauseFreezesEverything)
{
    const int32_t boss = Place(obj_boss_1, 320, 100);
    game.Step(10);
    Fresh("obj_bomb_10");
    game.SetGlobal("pause", 1);
    game.SetGlobal("hit_count_boss_1", 400);
    Set(boss, "flash_alpha", 1);
    EXPECT_EQ(MadeOver("obj_bomb_10", 130), 0);
    EXPECT_EQ(Get(boss, "shooting_timer"), 10);
    EXPECT_EQ(Get(boss, "flash_alpha"), 1);
    EXPECT_EQ(Global("boss_is_dying"), 0);
    EXPECT_EQ(Get(boss, "image_speed"), 0);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_EQ(Global("boss_is_dying"), 1);
}

}  // namespace

namespace {

// A respawn holds the fans but not the countdown: the next fan comes in the
// first step after it.
TEST_F(Boss1, RespawnHoldsTheFansNotTheCountdown)
{
    Place(obj_boss_1, 320, 100);
    std::vector<int32_t> fan;
    EXPECT_EQ(StepsUntil("obj_bomb_7", fan, 250), 201);
    game.SetGlobal("respawn", 1);
    EXPECT_EQ(MadeOver("obj_bomb_7", 30), 0);
    game.SetGlobal("respawn", 0);
    EXPECT_EQ(MadeOver("obj_bomb_7", 1), 5);
    EXPECT_EQ(StepsUntil("obj_bomb_7", fan, 20), 15);
}

}  // namespace

// The stage-6 boss's own values on the body it shares with the stage-3 boss:
// its pairs of obj_bomb_9 25 pixels below it with its burst and rest
// sprites, its volley 15 pixels below it, and its limit and blend by rank.
#include <algorithm>

#include "BossTest.h"

namespace Ck40BossStageSix {

class Ck40BossStageSix : public BossScene {};

TEST_F(Ck40BossStageSix, PairsBelowItWithItsOwnSpritesAtTheHigherRank)
{
    game.SetGlobal("player_rank", 11);
    game.SetGlobal("boss_is_alive", 1);
    const int32_t boss = Place(obj_boss_6, 320, 78);
    std::vector<int32_t> pair;
    // Fighting from its first step; the higher rank waits 300 counting steps.
    EXPECT_EQ(StepsUntil("obj_bomb_9", pair, 350), 301);
    EXPECT_EQ(Get(boss, "sprite_index"), spr_boss_6_burst);
    for (int32_t n = 0; n < 5; ++n) {
        if (n > 0) {
            EXPECT_EQ(StepsUntil("obj_bomb_9", pair, 20), 15) << n;
        }
        ASSERT_EQ(pair.size(), 2u) << n;
        const double spread = Get(pair[0], "direction") - 270;
        EXPECT_GE(spread, 0);
        EXPECT_NEAR(Get(pair[0], "xstart"), Get(boss, "x") + 20 + spread, 1e-4);
        EXPECT_NEAR(Get(pair[1], "xstart"), Get(boss, "x") - 20 - spread, 1e-4);
        EXPECT_NEAR(Get(pair[1], "direction"), 270 - spread, 1e-4);
        EXPECT_NEAR(Get(pair[0], "ystart"), Get(boss, "y") + 25, 1e-4);
        for (int32_t shot : pair) {
            EXPECT_EQ(Get(shot, "depth"), -10);
            EXPECT_EQ(Get(shot, "cur_speed"), 3);
        }
    }
    game.Step();
    EXPECT_EQ(Get(boss, "sprite_index"), spr_boss_6);
}

// The pair leaves from 25 pixels below the boss and the volley from 15.
TEST_F(Ck40BossStageSix, ShotsLeaveBelowTheBody)
{
    game.SetGlobal("boss_is_alive", 1);
    const int32_t boss = Place(obj_boss_6, 320, 100);
    Ship(320, 300);
    // Hold the boss where it stands: out of its fight it neither moves nor
    // fires its pairs, so each shot is read against a still body.
    Set(boss, "movement", 1);
    Set(boss, "time", 0);
    Set(boss, "duration", 0);
    Set(boss, "start", 100);
    Set(boss, "dest", 100);
    std::vector<int32_t> volley;
    EXPECT_EQ(StepsUntil("obj_bomb_11", volley, 5), 1);
    ASSERT_EQ(volley.size(), 3u);
    for (int32_t shot : volley) {
        EXPECT_EQ(Get(shot, "ystart"), 115);
        EXPECT_EQ(Get(shot, "xstart"), 320);
    }
    Set(boss, "shooting_timer", 200);
    std::vector<int32_t> pair;
    EXPECT_EQ(StepsUntil("obj_bomb_9", pair, 5), 1);
    ASSERT_EQ(pair.size(), 2u);
    const double frame = Get(pair[0], "direction") - 270;
    EXPECT_NEAR(Get(pair[0], "xstart"), 320 + 20 + frame, 1e-4);
    EXPECT_NEAR(Get(pair[1], "xstart"), 320 - 20 - frame, 1e-4);
    EXPECT_EQ(Get(pair[0], "ystart"), 125);
    EXPECT_EQ(Get(pair[1], "ystart"), 125);
}

// Limit 450, or 550 above rank 10; the limit's step resets the blend before
// the dying step greys it.
TEST_F(Ck40BossStageSix, LimitByRank)
{
    game.SetGlobal("player_rank", 11);
    const int32_t boss = Place(obj_boss_6, 320, -48);
    game.SetGlobal("hit_count_boss_6", 549);
    game.Step();
    EXPECT_EQ(Global("boss_is_dying"), 0);
    game.SetGlobal("hit_count_boss_6", 550);
    game.Step();
    EXPECT_EQ(Global("boss_is_dying"), 1);
    EXPECT_EQ(Get(boss, "image_blend"), 8421504);
    EXPECT_EQ(Get(boss, "y"), -48);  // the fight was never announced
}

}  // namespace Ck40BossStageSix

namespace Ck40BossStageSeven {

class Ck40BossStageSeven : public BossScene {
protected:
    bool Alive(const char* object, int32_t id)
    {
        const std::vector<int32_t> ids = game.Instances(object);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
};

// The last boss's death clears the enemy shots on every step of its
// sequence and at its Destroy, but neither its flyers in flight nor a cannon
// that still stands: they stay, and no flyer pays out for it.
TEST_F(Ck40BossStageSeven, DeathLeavesItsFlyersAndCannons)
{
    const int32_t boss = Place(obj_boss_7, 320, 100);
    const int32_t fly = Place(obj_boss_7_fly, 200, 200);
    Set(fly, "speed", 0);
    Set(fly, "cur_speed", 0);
    game.SetGlobal("hit_count_boss_7", 500);
    game.SetGlobal("score", 0);
    for (int32_t n = 0; n < 251 && Alive("obj_boss_7", boss); ++n) {
        Set(fly, "cur_speed", 0);
        game.Step();
    }
    EXPECT_FALSE(Alive("obj_boss_7", boss));
    EXPECT_EQ(Global("boss_is_destroyed"), 1);
    EXPECT_TRUE(Alive("obj_boss_7_fly", fly));
    EXPECT_EQ(game.Instances("obj_boss_7_canon").size(), 2u);
    EXPECT_EQ(Global("score"), 1500);
}

}  // namespace Ck40BossStageSeven

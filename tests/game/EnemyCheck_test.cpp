// Enemy edges a player meets late in an enemy's life or only now and then:
// the armoured side flier's beat and exit, the death sound a hit limit
// costs each armoured kind, the fan enemy held by the ship's return, the
// weaving wave flier born at its exit column, the holding shooter that drifts
// out of the playfield, and the side arm that starts a stroke off its rest.
#include <vector>

#include "FlyersTest.h"
#include "GroundTest.h"

namespace {

using testval::Num;

class EnemyCheck : public FlyerScene {
protected:
    // The step numbers (from 1) at which new instances of the shot appeared.
    std::vector<int32_t> ShotSteps(const char* shot, int32_t steps, int32_t watched = -1)
    {
        std::vector<int32_t> at;
        for (int32_t step = 1; step <= steps && (watched < 0 || Exists(watched)); ++step) {
            const size_t before = game.Instances(shot).size();
            game.Step();
            if (game.Instances(shot).size() > before) at.push_back(step);
        }
        return at;
    }
};

class EnemyCheckGround : public GroundScene {};

}  // namespace

// obj_enemy_7 fires on its 300-step beat from creation, keeps firing while it
// slides back out after 1200 steps, and leaves a sprite's width beyond its edge
// without score.
TEST_F(EnemyCheck, ArmouredSideFlierFiresOnItsBeatAndLeavesAfter1200Steps)
{
    game.SetGlobal("invincible", 1);  // its shots pass through the ship
    Ship(320, 330);
    const int32_t flier = Enemy(obj_enemy_7, 169, 100);
    const double width = Get(flier, "sprite_width");
    EXPECT_EQ(ShotSteps("obj_bomb_9", 1199), (std::vector<int32_t>{301, 601, 901}));
    const double held = Get(flier, "x");
    game.Step();
    EXPECT_EQ(Get(flier, "life_time"), 1200);
    EXPECT_NEAR(Get(flier, "x"), held, 1e-4);
    const double score = Score();
    // The tick at 1201 finds is_bombing as the hold left it.
    EXPECT_EQ(ShotSteps("obj_bomb_9", 1), (std::vector<int32_t>{1}));
    EXPECT_NEAR(Get(flier, "x"), held - 1.4, 1e-4);
    int32_t steps = 1;
    while (Exists(flier) && steps < 400) {
        const double x = Get(flier, "x");
        game.Step();
        ++steps;
        if (Exists(flier)) {
            EXPECT_GE(Get(flier, "x"), 185 - width - 1e-4) << "kept past its exit at " << x;
        }
    }
    EXPECT_FALSE(Exists(flier));
    // Gone on the first step past 185 - width, 1.4 a step from where it held.
    EXPECT_EQ(steps, static_cast<int32_t>((held - (185 - width)) / 1.4) + 1);
    EXPECT_EQ(Score(), score);
    EXPECT_EQ(game.Count("obj_explosion_big"), 0);
}

// It keeps its place on the scrolling screen but in stages 3, 5 and 7.
TEST_F(EnemyCheck, ArmouredSideFlierKeepsItsRoomHeightInStagesThreeFiveAndSeven)
{
    game.SetGlobal("view_speed", 0.4);
    for (const double level : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}) {
        SCOPED_TRACE(level);
        game.SetGlobal("level", level);
        const int32_t flier = Enemy(obj_enemy_7, 169, 100);
        game.Step(10);
        const bool still = level == 3 || level == 5 || level == 7;
        EXPECT_NEAR(Get(flier, "y"), still ? 100 : 96, 1e-4);
        GameHarness_Real("instance_destroy", {Num(flier), Num(0)});
    }
}

// A hit limit reached, by the rank of the moment: the kinds with the death
// check in End Step sound twice (End Step and Destroy), those whose Step
// destroys them once.
TEST_F(EnemyCheck, HitLimitDeathsSoundByWhereTheyDie)
{
    struct Case {
        int32_t kind;
        double weak, strong;  // limits at rank 10 and above 10
        int32_t sounds;
        double score;
    };
    const Case cases[] = {
        {obj_enemy_18, 15, 30, 2, 100}, {obj_enemy_19, 15, 25, 2, 100}, {obj_enemy_7, 20, 40, 1, 100},
        {obj_enemy_24, 20, 40, 1, 100}, {obj_enemy_23, 5, 10, 1, 50},
    };
    for (const Case& k : cases) {
        for (const double rank : {10.0, 10.5}) {
            SCOPED_TRACE(::testing::Message() << "kind " << k.kind << " rank " << rank);
            game.SetGlobal("player_rank", rank);
            const double limit = rank > 10 ? k.strong : k.weak;
            const int32_t enemy = Enemy(k.kind, 300, 100);
            Set(enemy, "hit_count", limit - 1);
            game.Step();
            ASSERT_TRUE(Exists(enemy));
            Set(enemy, "hit_count", limit);
            const double score = Score();
            EXPECT_EQ(SoundsDuring([&] { game.Step(); }), k.sounds);
            EXPECT_FALSE(Exists(enemy));
            EXPECT_EQ(Score() - score, k.score);
            for (int32_t object : {obj_bomb_3, obj_bomb_9, obj_bullet_coin, obj_explosion_big}) DestroyAll(object);
        }
    }
}

// obj_enemy_6 holds its fans while the ship returns; with no ship a due fan
// is spent without shots and sends it back up.
TEST_F(EnemyCheck, FanEnemyHoldsItsFansWhileTheShipReturns)
{
    game.SetGlobal("respawn", 1);
    const int32_t fan = Enemy(obj_enemy_6, 320, 20);
    game.Step(400);
    EXPECT_EQ(Get(fan, "bomb_turn"), 4);
    EXPECT_EQ(Get(fan, "movement"), 1);
    EXPECT_EQ(Get(fan, "ypositive"), 1);
    EXPECT_NEAR(Get(fan, "y"), 101, 1e-4);  // 1.5 a step from 20 to the line 100
    game.SetGlobal("respawn", 0);
    int32_t steps = 0;
    while (Get(fan, "bomb_turn") == 4 && steps < 100) {
        game.Step();
        ++steps;
    }
    EXPECT_LT(steps, 100);
    EXPECT_EQ(Get(fan, "bomb_turn"), 3);
    EXPECT_EQ(Get(fan, "ypositive"), 0);
    EXPECT_EQ(game.Count("obj_bomb_2"), 0);
}

// obj_enemy_15 born at or past its exit columns is gone on its first step,
// without score or explosion; one pixel inside it comes down.
TEST_F(EnemyCheck, WaveFlierBornAtItsExitColumnLeavesAtOnce)
{
    for (const double x : {173.0, 467.0, 172.0, 174.0, 466.0}) {
        SCOPED_TRACE(x);
        const int32_t flier = Enemy(obj_enemy_15, x, 50);
        const double score = Score();
        game.Step();
        const bool inside = x > 173 && x < 467;
        EXPECT_EQ(Exists(flier), inside);
        EXPECT_EQ(Score(), score);
        EXPECT_EQ(game.Count("obj_explosion_big"), 0);
        if (inside) {
            EXPECT_EQ(Get(flier, "y"), 52.5);
            GameHarness_Real("instance_destroy", {Num(flier), Num(0)});
        }
    }
}

// obj_enemy_24 that drifts out of the playfield before its sixth volley stops
// there for good: no move, no turn, no shot, and no removal (it is below the top).
TEST_F(EnemyCheck, HoldingShooterDriftedOutOfThePlayfieldStaysPut)
{
    game.SetGlobal("invincible", 1);
    Ship(320, 330);
    const int32_t shooter = Enemy(obj_enemy_24, 300, 10);
    // 1 a step down to 100, then 0.5 a step right while holding.
    const std::vector<int32_t> volleys = ShotSteps("obj_bomb_3", 600, shooter);
    ASSERT_TRUE(Exists(shooter));
    EXPECT_EQ(volleys, (std::vector<int32_t>{150, 211, 272, 333, 394}));
    EXPECT_EQ(Get(shooter, "x"), 455.5);
    EXPECT_EQ(Get(shooter, "y"), 100);
    EXPECT_EQ(Get(shooter, "bomb_turn"), 1);
    const double angle = Get(shooter, "image_angle");
    Set(GameHarness_Real("instance_find", {Num(obj_player), Num(0)}), "x", 200);
    game.Step(100);
    EXPECT_EQ(Get(shooter, "x"), 455.5);
    EXPECT_EQ(Get(shooter, "image_angle"), angle);
    EXPECT_EQ(Get(shooter, "bomb_turn"), 1);
}

// A side arm placed 50 + 2k pixels short of its far point on the rest side
// ends its first stroke at the rest point after k steps, without a clunk;
// its next stroke is a full one.
TEST_F(EnemyCheckGround, ArmStartingOffItsRestEndsItsFirstStrokeShort)
{
    game.SetGlobal("pause", 0);
    game.SetGlobal("respawn", 0);
    const int32_t arm = Place(obj_side_arm, 346 - 56, 100);  // far point 455 - 109
    int32_t clunks = SoundsDuring([&] { game.Step(3); });
    EXPECT_EQ(Get(arm, "x"), 296);
    EXPECT_EQ(Get(arm, "can_move"), 0);
    EXPECT_EQ(clunks, 0);
    // The next beat (one step, then every 120) starts a full stroke out and back.
    clunks = SoundsDuring([&] { game.Step(117); });
    EXPECT_EQ(Get(arm, "x"), 296);
    clunks += SoundsDuring([&] { game.Step(25); });
    EXPECT_EQ(Get(arm, "x"), 346);
    EXPECT_EQ(clunks, 1);
    game.Step(25);
    EXPECT_EQ(Get(arm, "x"), 296);
    EXPECT_EQ(Get(arm, "can_move"), 0);
}

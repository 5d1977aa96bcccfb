// Rules of the ship that sit outside its control block or end one of its
// weapons: the force field's countdown (which runs always, by the coins),
// the force field taking the second shot's place, what the control block
// freezes while the ship flies out or dies, what a lost ship keeps, the
// second gun's aim by the move, and the main shot's power bands at the
// comparison tolerance.
#include <string>
#include <vector>

#include "ItemsTest.h"

namespace {

using testval::Num;

constexpr int32_t kCheckVkFire = 90;  // "Z"
constexpr int32_t kCheckVkLeft = 37;

class PlayerCheckRules : public ItemsScene {
};

// The countdown to the next force field runs in every running step, also
// while the ship is still flying in, but only from 10 coins on and while
// force fields are left; the pause holds it.
TEST_F(PlayerCheckRules, ForceFieldCountdownNeedsTenCoins)
{
    Ship(320, Global("y_camera_begin") + 384);
    game.SetGlobal("bullet_coins", 9);
    game.Step(3);
    EXPECT_EQ(Get(ship, "shield_timer"), 1500);
    game.SetGlobal("bullet_coins", 10);
    game.Step(3);
    ASSERT_EQ(Get(ship, "is_appearing"), 1);
    EXPECT_EQ(Get(ship, "shield_timer"), 1497);
    game.SetGlobal("pause", 1);
    game.Step(3);
    EXPECT_EQ(Get(ship, "shield_timer"), 1497);
    game.SetGlobal("pause", 0);
    Set(ship, "shield_count", 0);
    game.Step(3);
    EXPECT_EQ(Get(ship, "shield_timer"), 1497);
    // Appearing, the ship raises none even when the count is out.
    Set(ship, "shield_count", 3);
    Set(ship, "shield_timer", 0);
    game.SetGlobal("bullet_coins", 400);
    game.Step();
    EXPECT_EQ(Count(obj_player_shield), 0);
    EXPECT_EQ(Get(ship, "shield_timer"), -1);
}

// A force field ends the running second shot: the instance the ship made
// last goes, the kind is 0 and its time starts again; the field plays its
// sound and stands on the ship.
TEST_F(PlayerCheckRules, ForceFieldTakesTheSecondShotsPlace)
{
    FlyShipIn();
    Set(ship, "second_bullet", 3);
    Set(ship, "snd_bullet_timer", 700);
    game.KeyDown(kCheckVkFire);
    game.Step();
    ASSERT_EQ(Count(obj_bullet_6), 1);
    const int32_t orbiting = game.Instances("obj_bullet_6")[0];
    ASSERT_EQ(Get(ship, "snd_bullet"), orbiting);
    game.SetGlobal("bullet_coins", 400);
    Set(ship, "shield_timer", 0);
    game.Step();
    game.KeyUp(kCheckVkFire);
    EXPECT_FALSE(Exists(orbiting));
    EXPECT_EQ(Get(ship, "second_bullet"), 0);
    EXPECT_EQ(Get(ship, "snd_bullet_timer"), 0);
    EXPECT_TRUE(Playing(snd_shield_on));
    ASSERT_EQ(Count(obj_player_shield), 1);
    const int32_t shield = game.Instances("obj_player_shield")[0];
    EXPECT_EQ(Get(shield, "x"), Get(ship, "x"));
    EXPECT_EQ(Get(shield, "y"), Get(ship, "y"));
    EXPECT_EQ(Get(shield, "depth"), -10);
}

// While the ship flies out after the boss, its control block is off: the
// invisibility, gun and second-shot counts stand still and invincible stays;
// they run on once it is back. A dying ship flies out too.
TEST_F(PlayerCheckRules, FlyingOutFreezesTheControlCounts)
{
    FlyShipIn();
    Set(ship, "sprite_index", spr_player_stealth);
    game.SetGlobal("invincible", 1);
    Set(ship, "invisible_timer", 899);
    Set(ship, "second_bullet", 2);
    Set(ship, "snd_bullet_timer", 1999);
    Set(ship, "snd_bullet", Make(obj_bullet_5, 100, 100));
    Set(ship, "fire_timer", 7);
    game.SetGlobal("boss_is_destroyed", 1);
    game.Step(5);
    EXPECT_EQ(Get(ship, "invisible_timer"), 899);
    EXPECT_EQ(Get(ship, "sprite_index"), spr_player_stealth);
    EXPECT_EQ(Global("invincible"), 1);
    EXPECT_EQ(Get(ship, "snd_bullet_timer"), 1999);
    EXPECT_EQ(Get(ship, "second_bullet"), 2);
    EXPECT_EQ(Get(ship, "fire_timer"), 7);
    game.SetGlobal("boss_is_destroyed", 0);
    game.Step();
    EXPECT_EQ(Get(ship, "sprite_index"), spr_player);
    EXPECT_EQ(Global("invincible"), 0);
    EXPECT_EQ(Get(ship, "second_bullet"), 0);
    EXPECT_EQ(Get(ship, "fire_timer"), 6);

    // Dying, it still glides toward x 320, 32 above the view's bottom, at 2 a step.
    game.SetGlobal("lives", 0);
    Set(ship, "x", 320);
    Set(ship, "y", 300);
    Set(ship, "end_level_move", 0);
    Set(ship, "is_alive", 0);
    game.SetGlobal("boss_is_destroyed", 1);
    game.Step();
    ASSERT_EQ(Get(ship, "is_dying"), 1);
    EXPECT_DOUBLE_EQ(Get(ship, "y"), 302);
    EXPECT_EQ(Get(ship, "speed"), 2);
}

// A lost ship takes the speed, rate, rank and coins over 100 with it, and in
// stage 5 the star field, but the bombs and the next extra life stay.
TEST_F(PlayerCheckRules, ALostShipKeepsBombsAndTheNextLife)
{
    FlyShipIn();
    game.SetGlobal("level", 5);
    game.SetGlobal("lives", 3);
    game.SetGlobal("bombs", 4);
    game.SetGlobal("next_score", 100000);
    game.SetGlobal("bullet_coins", 99);
    DestroyAll(obj_particle_stars);
    Make(obj_particle_stars, 100, 100);
    ASSERT_EQ(Count(obj_particle_stars), 1);
    Set(ship, "is_alive", 0);
    for (int32_t i = 0; i < 400 && Exists(ship); ++i) game.Step();
    ASSERT_FALSE(Exists(ship));
    EXPECT_EQ(Count(obj_particle_stars), 0);
    EXPECT_EQ(Global("lives"), 2);
    EXPECT_EQ(Global("bombs"), 4);
    EXPECT_EQ(Global("next_score"), 100000);
    EXPECT_EQ(Global("bullet_coins"), 99);
}

// The second gun's kind 1 leans 15 degrees toward the move: 105 to the left,
// straight up without a move; each at 10 a step, 16 above the ship.
TEST_F(PlayerCheckRules, KindOneAimsByTheMove)
{
    FlyShipIn();
    Set(ship, "second_bullet", 1);
    const struct {
        int32_t key;
        double direction;
    } aims[] = {{kCheckVkLeft, 105}, {0, 90}};
    for (const auto& aim : aims) {
        DestroyAll(obj_bullet_4);
        Set(ship, "fire_timer_fast", 0);
        if (aim.key) game.KeyDown(aim.key);
        game.KeyDown(kCheckVkFire);
        game.Step();
        game.KeyUp(kCheckVkFire);
        if (aim.key) game.KeyUp(aim.key);
        ASSERT_EQ(Count(obj_bullet_4), 1) << aim.direction;
        const int32_t shot = game.Instances("obj_bullet_4")[0];
        EXPECT_EQ(Get(shot, "direction"), aim.direction);
        EXPECT_EQ(Get(shot, "cur_speed"), 10);
        EXPECT_EQ(Get(shot, "depth"), -10);
        EXPECT_FLOAT_EQ(Get(shot, "ystart"), Get(ship, "y") - 16);
        EXPECT_TRUE(Playing(snd_shot_2));
    }
}

// The power bands compare within 1e-05: a hair over a bound is still the
// lower level, more than that the next.
TEST_F(PlayerCheckRules, PowerBandsAtTheTolerance)
{
    const std::pair<double, int32_t> bands[] = {
        {30.000005, spr_bullet_1_lv1}, {30.00002, spr_bullet_1_lv2},  {100.000005, spr_bullet_1_lv2},
        {100.00002, spr_bullet_1_lv3}, {200.000005, spr_bullet_1_lv3}, {200.00002, spr_bullet_1_lv4},
    };
    for (const auto& [coins, sprite] : bands) {
        game.SetGlobal("bullet_coins", coins);
        const int32_t shot = Make(obj_bullet_1, 320, 200);
        EXPECT_EQ(Get(shot, "sprite_index"), sprite) << coins;
        DestroyAll(obj_bullet_1);
    }
}

}  // namespace

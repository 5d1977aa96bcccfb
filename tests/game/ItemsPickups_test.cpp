// The item capsule, the item carriers and their glow, the clearing item and
// the score coins in the test room: kinds and gifts, drift and slide,
// rewards and the ways through without one.
#include "ItemsTest.h"

namespace {

class ItemsPickups : public ItemsScene {};

constexpr int32_t kItemsDrawnKinds[5] = {spr_capsule_shot1, spr_capsule_shot2, spr_capsule_shot3, spr_capsule_bomb,
                                         spr_capsule_stealth};

// The kind by the ship's power when the capsule is made.
TEST_F(ItemsPickups, CapsuleKindByPower)
{
    struct KindCase {
        double maxSpeed;
        double fireHold;
        bool shield;
        int32_t kind;  // -1: one of the five random gifts
    };
    const KindCase cases[] = {
        {1.7, 20, false, spr_capsule_speed}, {1.7, 8, false, spr_capsule_speed}, {2.7, 20, false, spr_capsule_rate},
        {2.7, 20, true, spr_capsule_rate},   {2.7, 8, true, spr_capsule_speed},  {2.7, 8, false, -1},
    };
    for (const KindCase& k : cases) {
        game.SetGlobal("max_speed", k.maxSpeed);
        game.SetGlobal("fire_hold", k.fireHold);
        if (k.shield) Make(obj_player_shield, 100, 100);
        for (int32_t i = 0; i < (k.kind < 0 ? 12 : 1); ++i) {
            const int32_t capsule = Make(obj_power_up_coin, 320, 100);
            const double sprite = Get(capsule, "sprite_index");
            if (k.kind >= 0) {
                EXPECT_EQ(sprite, k.kind) << k.maxSpeed << " " << k.fireHold << " " << k.shield;
            } else {
                // The draw 0 to 4 names the kind.
                const int32_t draw = static_cast<int32_t>(Get(capsule, "spr"));
                ASSERT_TRUE(draw >= 0 && draw <= 4) << draw;
                EXPECT_EQ(sprite, kItemsDrawnKinds[draw]);
            }
            EXPECT_EQ(Get(capsule, "going_right"), 1);
            DestroyAll(obj_power_up_coin);
        }
        DestroyAll(obj_player_shield);
    }
}

// Every gift, taken by a ship that stands still (paused: only collisions run).
TEST_F(ItemsPickups, CapsuleGifts)
{
    game.SetGlobal("pause", 1);
    Ship();
    const int32_t shadow = game.Instances("obj_player_shadow").at(0);
    struct GiftCase {
        int32_t kind;
        const char* check;  // the global or ship variable the gift sets
        bool onShip;
        double want;
    };
    const GiftCase cases[] = {
        {spr_capsule_speed, "max_speed", false, 2.7},  {spr_capsule_rate, "fire_hold", false, 8},
        {spr_capsule_bomb, "bombs", false, 4},         {spr_capsule_shot1, "second_bullet", true, 1},
        {spr_capsule_shot2, "second_bullet", true, 2}, {spr_capsule_shot3, "second_bullet", true, 3},
        {spr_capsule_stealth, "invincible", false, 1}, {spr_power_up, "bombs", false, 3},  // no kind: no gift
    };
    for (const GiftCase& g : cases) {
        game.SetGlobal("max_speed", 1.7);
        game.SetGlobal("fire_hold", 20);
        game.SetGlobal("bombs", 3);
        game.SetGlobal("invincible", 0);
        game.SetGlobal("player_rank", 1.5);
        Set(ship, "second_bullet", 0);
        Set(ship, "invisible_timer", 55);
        Set(ship, "snd_bullet_timer", 700);
        Set(ship, "flash_alpha", 0);
        const int32_t piercing = Make(obj_bullet_5, 100, 50);
        const int32_t orbiting = Make(obj_bullet_6, 120, 50);
        const int32_t capsule = Make(obj_power_up_coin, 320, 300);
        Set(capsule, "sprite_index", g.kind);
        EXPECT_EQ(StepSounds(), 1) << g.kind;
        EXPECT_FALSE(Exists(capsule));
        EXPECT_DOUBLE_EQ(g.onShip ? Get(ship, g.check) : Global(g.check), g.want) << g.kind;
        EXPECT_DOUBLE_EQ(Global("player_rank"), 3.5) << g.kind;
        EXPECT_EQ(Get(ship, "flash_alpha"), 1);
        EXPECT_EQ(Get(ship, "snd_bullet_timer"), 0);
        // Kind 1 ends both running second shots, kind 2 the orbiting, kind 3 the piercing.
        EXPECT_EQ(Exists(piercing), g.kind != spr_capsule_shot1 && g.kind != spr_capsule_shot3) << g.kind;
        EXPECT_EQ(Exists(orbiting), g.kind != spr_capsule_shot1 && g.kind != spr_capsule_shot2) << g.kind;
        const bool fresh = g.kind == spr_capsule_shot1 || g.kind == spr_capsule_shot2 || g.kind == spr_capsule_shot3 ||
                           g.kind == spr_capsule_stealth;
        EXPECT_EQ(Get(ship, "invisible_timer"), fresh ? 0 : 55) << g.kind;
        DestroyAll(obj_bullet_5);
        DestroyAll(obj_bullet_6);
    }
    EXPECT_EQ(Get(ship, "sprite_index"), spr_player_stealth);
    EXPECT_EQ(Get(shadow, "visible"), 0);

    // Without a shadow the stealth gift leaves it be.
    DestroyAll(obj_player_shadow);
    Set(Make(obj_power_up_coin, 320, 300), "sprite_index", spr_capsule_stealth);
    game.Step();
    EXPECT_EQ(Count(obj_power_up_coin), 0);
}

// 0.6 a step down the screen whatever the scroll; side to side between the
// margins 32 pixels inside the playfield (185 to 455); gone below the view.
TEST_F(ItemsPickups, CapsuleDriftAndSlide)
{
    game.SetGlobal("view_speed", 0.4);
    const int32_t capsule = Make(obj_power_up_coin, 420, 100);
    game.Step(3);
    EXPECT_DOUBLE_EQ(Get(capsule, "x"), 423);
    EXPECT_NEAR(Get(capsule, "y"), 100 + 3 * 0.2, 1e-4);
    game.Step();
    EXPECT_EQ(Get(capsule, "going_right"), -1);
    EXPECT_DOUBLE_EQ(Get(capsule, "x"), 422);
    // Inside the band it keeps its way.
    game.Step(10);
    EXPECT_DOUBLE_EQ(Get(capsule, "x"), 412);
    Set(capsule, "x", 218);
    game.Step();
    EXPECT_DOUBLE_EQ(Get(capsule, "x"), 217);
    game.Step();
    EXPECT_EQ(Get(capsule, "going_right"), 1);
    EXPECT_DOUBLE_EQ(Get(capsule, "x"), 218);

    game.SetGlobal("view_speed", 0);
    Set(capsule, "y", 375.3);
    game.Step();
    EXPECT_TRUE(Exists(capsule));
    game.Step();
    EXPECT_FALSE(Exists(capsule));

    // Paused: it holds still, its animation stopped.
    game.SetGlobal("pause", 1);
    const int32_t still = Make(obj_power_up_coin, 300, 100);
    game.Step(3);
    EXPECT_EQ(Get(still, "x"), 300);
    EXPECT_EQ(Get(still, "y"), 100);
    EXPECT_EQ(Get(still, "image_speed"), 0);
}

TEST_F(ItemsPickups, CarrierDriftsToTheOtherSideAndIsLostBeyondIt)
{
    game.SetGlobal("is_power_up", 1);
    const int32_t right = Make(obj_power_up, 320, 0);
    const int32_t left = Make(obj_power_up, 300, 99.8);
    EXPECT_EQ(Get(right, "xpos_left"), 0);
    EXPECT_EQ(Get(left, "xpos_left"), 1);
    game.Step();
    // Only below 100 pixels under the view's top does it cross.
    EXPECT_DOUBLE_EQ(Get(right, "x"), 320);
    EXPECT_NEAR(Get(left, "x"), 300.6, 1e-4);
    EXPECT_NEAR(Get(right, "y"), 0.3, 1e-4);
    // It turns 22.5 degrees clockwise every 3 steps.
    game.Step(3);
    EXPECT_DOUBLE_EQ(Get(left, "image_angle"), -45);
    // Lost 18 pixels beyond the playfield: no reward, the next may come.
    Set(left, "x", 473);
    const double score = Global("score");
    game.Step();
    EXPECT_FALSE(Exists(left));
    EXPECT_EQ(Count(obj_power_up_coin), 0);
    EXPECT_EQ(Global("score"), score);
    EXPECT_EQ(Global("is_power_up"), 0);
}

// Shot down: the reward in its next step, unless it is out by then.
TEST_F(ItemsPickups, CarrierShotDownPaysUnlessOut)
{
    for (const bool out : {false, true}) {
        game.SetGlobal("is_power_up", 1);
        const int32_t carrier = Make(obj_power_up, 300, 200);
        Set(carrier, "is_alive", 0);
        if (out) Set(carrier, "x", 160);
        const double score = Global("score");
        const int32_t sounds = StepSounds();
        EXPECT_FALSE(Exists(carrier));
        EXPECT_EQ(Global("score") - score, out ? 0 : 100) << out;
        EXPECT_EQ(Count(obj_power_up_coin), out ? 0 : 1) << out;
        EXPECT_EQ(Count(obj_explosion_big), out ? 0 : 1) << out;
        EXPECT_EQ(sounds, out ? 0 : 1) << out;
        EXPECT_EQ(Global("is_power_up"), 0);
        DestroyAll(obj_power_up_coin);
        DestroyAll(obj_explosion_big);
    }
}

// A blast particle resting on a carrier shoots it down; the carrier pays in its next step.
TEST_F(ItemsPickups, CarrierHitPaysTheStepAfter)
{
    const int32_t carrier = Make(obj_power_up, 300, 200);
    Make(obj_bomb_particle, 300, 200, "enemies");
    const double score = Global("score");
    game.Step();
    EXPECT_EQ(Get(carrier, "is_alive"), 0);
    EXPECT_EQ(Global("score"), score);
    game.Step();
    EXPECT_FALSE(Exists(carrier));
    EXPECT_EQ(Global("score"), score + 100);
    EXPECT_EQ(Count(obj_power_up_coin), 1);
}

// Rams the ship unless it cannot be hurt; rams the force field unless the
// ship is respawning or invincible.
TEST_F(ItemsPickups, CarrierRamsTheShipOrTheForceField)
{
    game.SetGlobal("pause", 1);
    Ship();
    struct RamCase {
        const char* flag;  // what lets it through
        bool ship;         // true: the ship, false: a force field over it
        bool rams;
    };
    const RamCase cases[] = {
        {"respawn", true, false},  {"invincible", true, false},  {"is_dying", true, false}, {nullptr, true, true},
        {"respawn", false, false}, {"invincible", false, false}, {nullptr, false, true},
    };
    for (const RamCase& r : cases) {
        game.SetGlobal("respawn", 0);
        game.SetGlobal("invincible", 0);
        Set(ship, "is_dying", 0);
        Set(ship, "is_alive", 1);
        if (r.flag && std::string(r.flag) == "is_dying") Set(ship, "is_dying", 1);
        else if (r.flag) game.SetGlobal(r.flag, 1);
        // The force field stands away from the ship.
        const int32_t at = r.ship ? 300 : 100;
        const int32_t shield = r.ship ? -4 : Make(obj_player_shield, 320, at);
        const int32_t carrier = Make(obj_power_up, 320, at);
        const double score = Global("score");
        game.Step();
        const std::string what = std::string(r.flag ? r.flag : "none") + (r.ship ? " ship" : " shield");
        EXPECT_EQ(Exists(carrier), !r.rams) << what;
        EXPECT_EQ(Global("score") - score, r.rams ? 100 : 0) << what;
        EXPECT_EQ(Get(ship, "is_alive"), r.ship && r.rams ? 0 : 1) << what;
        if (!r.ship) {
            EXPECT_EQ(Get(shield, "is_alive"), r.rams ? 0 : 1) << what;
            // The force field ends in its own next step.
            game.Step();
            EXPECT_EQ(Exists(shield), !r.rams) << what;
        }
        for (int32_t object : {obj_power_up, obj_player_shield, obj_power_up_coin, obj_explosion_big})
            DestroyAll(object);
    }
}

TEST_F(ItemsPickups, CarrierLeavingTheRoomGivesNothing)
{
    const int32_t carrier = Make(obj_power_up, 300, -100);
    game.SetGlobal("is_power_up", 1);
    const double score = Global("score");
    game.Step();
    EXPECT_FALSE(Exists(carrier));
    EXPECT_EQ(Global("score"), score);
    EXPECT_EQ(Count(obj_power_up_coin), 0);
    EXPECT_EQ(Global("is_power_up"), 0);
}

// 20 hits in quarter turns, then one explosion, one clearing item, one sound.
TEST_F(ItemsPickups, ArmouredCarrier)
{
    const int32_t carrier = Make(obj_power_up_bomb, 300, 200);
    game.Step();
    EXPECT_EQ(Get(carrier, "image_angle"), 90);
    game.Step(5);
    EXPECT_EQ(Get(carrier, "image_angle"), 180);
    // Paused: no turn, and the alarm keeps its beat.
    game.SetGlobal("pause", 1);
    game.Step(5);
    EXPECT_EQ(Get(carrier, "image_angle"), 180);
    EXPECT_EQ(Get(carrier, "image_speed"), 0);
    Set(carrier, "hit_count", 20);
    game.Step();
    EXPECT_TRUE(Exists(carrier));
    Set(carrier, "hit_count", 0);
    game.SetGlobal("pause", 0);
    game.Step(4);
    EXPECT_EQ(Get(carrier, "image_angle"), 270);

    Set(carrier, "hit_count", 19);
    game.Step();
    EXPECT_TRUE(Exists(carrier));
    Set(carrier, "hit_count", 20.5);
    EXPECT_EQ(StepSounds(), 1);
    EXPECT_FALSE(Exists(carrier));
    EXPECT_EQ(Count(obj_explosion_big), 1);
    ASSERT_EQ(Count(obj_power_up_explode), 1);
    const int32_t item = game.Instances("obj_power_up_explode")[0];
    EXPECT_EQ(Get(item, "x"), 300);
    EXPECT_EQ(Get(item, "y"), 200);
}

// The glow keeps to the carrier nearest where it was made, and goes with it.
TEST_F(ItemsPickups, GlowFollowsItsCarrier)
{
    // Carriers that sink with the scroll stand still in the room.
    game.SetGlobal("view_speed", 0.3);
    const int32_t near = Make(obj_power_up, 300, 0);
    const int32_t far = Make(obj_power_up, 340, 0);
    const int32_t glow = Make(obj_power_up_effect, 305, 0);
    EXPECT_EQ(Get(glow, "power_up"), near);
    Set(far, "x", 305);
    game.Step();
    EXPECT_DOUBLE_EQ(Get(glow, "x"), Get(near, "x"));
    EXPECT_DOUBLE_EQ(Get(glow, "y"), Get(near, "y"));
    DestroyAll(obj_power_up);
    game.Step();
    EXPECT_FALSE(Exists(glow));
    // None to glow on: gone at its first step.
    const int32_t lone = Make(obj_power_up_effect, 305, 0);
    game.Step();
    EXPECT_FALSE(Exists(lone));
}

// Touching the clearing item removes every enemy shot, whatever its kind, and no enemy.
TEST_F(ItemsPickups, ClearingItemRemovesTheEnemyShots)
{
    const int32_t shots[] = {obj_bomb_1, obj_bomb_2, obj_bomb_3,  obj_bomb_4,  obj_bomb_5,  obj_bomb_6,    obj_bomb_7,
                             obj_bomb_8, obj_bomb_9, obj_bomb_10, obj_bomb_11, obj_bomb_12, obj_bomb_laser};
    // It turns 45 degrees every 5 steps, not while paused.
    const int32_t item = Make(obj_power_up_explode, 420, 300);
    game.Step();
    EXPECT_EQ(Get(item, "image_angle"), 45);
    game.SetGlobal("pause", 1);
    game.Step(5);
    EXPECT_EQ(Get(item, "image_angle"), 45);

    for (int32_t shot : shots) Make(shot, 200, 40, "enemies");
    const int32_t made = Count(obj_enemy_shot_parent);
    EXPECT_EQ(made, 13);
    const int32_t enemy = Make(obj_enemy_7, 200, 200, "enemies");
    Ship(420, 300);
    EXPECT_EQ(StepSounds(), 1);
    EXPECT_FALSE(Exists(item));
    EXPECT_EQ(Count(obj_enemy_shot_parent), 0);
    EXPECT_TRUE(Exists(enemy));
    EXPECT_EQ(Count(obj_flash_screen), 1);
}

// A coin homes on the ship at 6 a step and counts when it touches it, even a dying one.
TEST_F(ItemsPickups, CoinHomesAndCounts)
{
    // With no ship a coin keeps its way.
    const int32_t lost = Make(obj_bullet_coin, 320, 100);
    Set(lost, "speed", 2);
    game.Step();
    EXPECT_EQ(Get(lost, "speed"), 2);
    DestroyAll(obj_bullet_coin);

    Ship(320, 300);
    const int32_t coin = Make(obj_bullet_coin, 320, 100);
    game.Step();
    EXPECT_DOUBLE_EQ(Get(coin, "speed"), 6);
    EXPECT_NEAR(Get(coin, "direction"), 270, 1e-4);
    EXPECT_NEAR(Get(coin, "y"), 106, 1e-4);
    game.SetGlobal("pause", 1);
    game.Step();
    EXPECT_EQ(Get(coin, "speed"), 0);
    EXPECT_NEAR(Get(coin, "y"), 106, 1e-4);

    game.SetGlobal("bullet_coins", 9);
    game.SetGlobal("player_rank", 1);
    Set(ship, "is_dying", 1);
    Set(coin, "y", 300);
    EXPECT_EQ(StepSounds(), 1);
    EXPECT_FALSE(Exists(coin));
    EXPECT_EQ(Global("bullet_coins"), 10);
    EXPECT_DOUBLE_EQ(Global("player_rank"), 1.2);
    EXPECT_EQ(Get(ship, "flash_alpha"), 1);
}

}  // namespace

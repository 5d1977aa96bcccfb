// The second set of flying enemies in the test room: the enemy shots and the
// beam, the wave spawners, the shared contact, death and destruction events,
// the nine kinds and the flame.
#include <cmath>
#include <string>

#include "Flyers2Test.h"

namespace {

using testval::Num;
using testval::Str;

// ---------------------------------------------------------------------------
// Enemy shots

// The animation speed of the first step after a pause.
enum class Flyers2Resume { Saved, One, Untouched };

struct Flyers2ShotKind {
    const char* name;
    int32_t object;
    bool fliesWhilePaused;  // obj_bomb_8 never writes its speed
    Flyers2Resume resume;
    bool leavesPlayfield;  // removed by its own step outside the playfield
    bool breaksShield;     // obj_bomb_11: the shield is lost, not worn
};

const Flyers2ShotKind kFlyers2Shots[] = {
    {"obj_bomb_2", obj_bomb_2, false, Flyers2Resume::Saved, true, false},
    {"obj_bomb_7", obj_bomb_7, false, Flyers2Resume::Saved, true, false},
    {"obj_bomb_11", obj_bomb_11, false, Flyers2Resume::One, false, true},
    {"obj_bomb_8", obj_bomb_8, true, Flyers2Resume::Untouched, true, false},
};

using Flyers2Shots = Flyers2Scene;

TEST_F(Flyers2Shots, PauseFreezesEachKindAndTheFirstFreeStepRestoresIt)
{
    for (const Flyers2ShotKind& k : kFlyers2Shots) {
        SCOPED_TRACE(k.name);
        const int32_t id = Shot(k.object, 320, 100, 270, 2);
        const double ownImageSpeed = Get(id, "image_speed");
        game.SetGlobal("pause", 1);
        game.Step(3);
        if (k.fliesWhilePaused) {
            EXPECT_FLOAT_EQ(Get(id, "y"), 106);  // 2 per step, no drift
            EXPECT_EQ(Get(id, "speed"), 2);
        } else {
            EXPECT_FLOAT_EQ(Get(id, "y"), 100);
            EXPECT_EQ(Get(id, "speed"), 0);
            EXPECT_EQ(Get(id, "image_speed"), 0);
        }
        game.SetGlobal("pause", 0);
        const double y = Get(id, "y");
        game.Step();
        EXPECT_EQ(Get(id, "speed"), 2);
        EXPECT_FLOAT_EQ(Get(id, "y"), y + 2 + (k.fliesWhilePaused ? 0.3 : 0));
        const double resumed = k.resume == Flyers2Resume::Saved ? Get(id, "cur_img_speed")
                               : k.resume == Flyers2Resume::One ? 1
                                                                 : ownImageSpeed;
        EXPECT_EQ(Get(id, "image_speed"), resumed);
        Remove(id);
    }
}

// Alarm 0 runs on through a pause: the turn that falls in it is lost and the
// rhythm goes on without a catch-up.
TEST_F(Flyers2Shots, SpinAndTurnKeepTheirRhythmThroughAPause)
{
    const int32_t spin = Shot(obj_bomb_11, 320, 150, 270, 0);
    const int32_t turn = Shot(obj_bomb_8, 320, 150, 270, 0);
    const double angle = Get(spin, "image_angle");
    game.Step();  // the first turn: alarm 0 was set to 1
    EXPECT_FLOAT_EQ(Get(spin, "image_angle"), angle + 45);
    EXPECT_FLOAT_EQ(Get(turn, "direction"), 292.5);
    EXPECT_FLOAT_EQ(Get(turn, "image_angle"), 45);
    game.Step(3);
    game.SetGlobal("pause", 1);
    game.Step(3);  // the turn of step 6 falls in the pause
    game.SetGlobal("pause", 0);
    game.Step(3);  // step 11 turns, no catch-up before it
    EXPECT_FLOAT_EQ(Get(spin, "image_angle"), angle + 45);
    EXPECT_FLOAT_EQ(Get(turn, "direction"), 292.5);
    game.Step();
    EXPECT_FLOAT_EQ(Get(spin, "image_angle"), angle + 90);
    EXPECT_FLOAT_EQ(Get(turn, "direction"), 315);
    EXPECT_EQ(Get(spin, "direction"), 270);  // the spin never bends the path
}

TEST_F(Flyers2Shots, OnlyObjBomb11StaysOutsideThePlayfieldUntilTheRoomEdge)
{
    for (const Flyers2ShotKind& k : kFlyers2Shots) {
        SCOPED_TRACE(k.name);
        const int32_t id = Shot(k.object, 100, 180, 0, 0);
        game.Step();
        EXPECT_EQ(Exists(id), !k.leavesPlayfield);
        if (Exists(id)) Remove(id);
    }
    const int32_t id = Shot(obj_bomb_11, 100, 180, 180, 40);
    game.Step(4);
    EXPECT_FALSE(Exists(id));  // the room's edge at x 0
}

// obj_bomb_8 tests the playfield before its drift: on the view's bottom edge
// it stays one more step.
TEST_F(Flyers2Shots, ObjBomb8TestsThePlayfieldBeforeItsDrift)
{
    const int32_t id = Shot(obj_bomb_8, 320, 360, 270, 0);
    game.Step();
    ASSERT_TRUE(Exists(id));
    EXPECT_FLOAT_EQ(Get(id, "y"), 360.3);
    game.Step();
    EXPECT_FALSE(Exists(id));
}

TEST_F(Flyers2Shots, ContactsWithShipAndShieldWithAndWithoutInvincibility)
{
    game.SetGlobal("pause", 1);  // everything holds still; collisions still run
    for (const Flyers2ShotKind& k : kFlyers2Shots) {
        for (bool invincible : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (invincible ? " invincible" : ""));
            game.SetGlobal("invincible", invincible);
            const int32_t ship = Ship(320, 180);
            const int32_t onShip = Shot(k.object, 320, 180, 270, 0);
            const int32_t shield = Shield(320, 80);
            const int32_t onShield = Shot(k.object, 320, 80, 270, 0);
            game.Step();
            EXPECT_EQ(Exists(onShip), invincible);
            EXPECT_EQ(Get(ship, "is_alive") > 0.5, invincible);
            EXPECT_FALSE(Exists(onShield));  // the shield is hurt whatever invincible says
            EXPECT_EQ(Get(shield, "hit_count"), k.breaksShield ? 0 : 1);
            EXPECT_EQ(Get(shield, "is_alive") > 0.5, !k.breaksShield);
            for (int32_t id : {ship, onShip, shield, onShield})
                if (Exists(id)) Remove(id);
            RemoveAll("obj_player_shadow");
        }
    }
}

// obj_bomb_8 flies on through a pause and still hits.
TEST_F(Flyers2Shots, ObjBomb8HitsTheShipWhilePaused)
{
    game.SetGlobal("pause", 1);
    const int32_t ship = Ship(320, 180);
    const int32_t shot = Shot(obj_bomb_8, 320, 150, 270, 5);
    game.Step(8);
    EXPECT_FALSE(Exists(shot));
    EXPECT_LT(Get(ship, "is_alive"), 0.5);
}

// ---------------------------------------------------------------------------
// The beam

class Flyers2Beam : public Flyers2Scene {
protected:
    int32_t Beam()
    {
        const int32_t id = CreateOn("enemies", obj_bomb_laser, 200, 180);
        Set(id, "image_speed", 0);  // the opening held before frame 10
        return id;
    }
};

TEST_F(Flyers2Beam, GoesInItsTwoHundredAndFirstUnpausedStep)
{
    const int32_t id = Beam();
    game.Step(100);
    game.SetGlobal("pause", 1);
    game.Step(20);
    EXPECT_EQ(Get(id, "attack_timer"), 100);
    game.SetGlobal("pause", 0);
    game.Step(100);
    ASSERT_TRUE(Exists(id));
    EXPECT_EQ(Get(id, "attack_timer"), 0);
    game.Step();
    EXPECT_FALSE(Exists(id));
}

TEST_F(Flyers2Beam, FlickersOnlyOncePastFrameTen)
{
    const int32_t id = Beam();
    Set(id, "image_index", 10);
    game.Step(2);
    EXPECT_EQ(Get(id, "flicker"), 0);
    EXPECT_EQ(Get(id, "image_yscale"), 1);
    Set(id, "image_speed", 1);
    Set(id, "image_index", 10.5);
    game.Step();
    EXPECT_EQ(Get(id, "flicker"), 1);
    EXPECT_EQ(Get(id, "image_speed"), 0);
    for (int32_t i = 0; i < 5; ++i) {
        game.Step();
        EXPECT_GE(Get(id, "image_yscale"), 0.9);
        EXPECT_LT(Get(id, "image_yscale"), 1.1);
    }
}

TEST_F(Flyers2Beam, StaysOnContactAndGoesWhenABossStartsDying)
{
    game.SetGlobal("pause", 1);
    const int32_t beam = Beam();
    const int32_t ship = Ship(320, 180);
    const int32_t shield = Shield(400, 180);
    game.Step();
    EXPECT_TRUE(Exists(beam));
    EXPECT_LT(Get(ship, "is_alive"), 0.5);
    EXPECT_LT(Get(shield, "is_alive"), 0.5);
    EXPECT_EQ(Get(shield, "hit_count"), 0);
    Remove(ship);
    RemoveAll("obj_player_shadow");
    game.SetGlobal("boss_is_dying", 1);
    game.Step();
    EXPECT_TRUE(Exists(beam));  // waits for an unpaused step
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_FALSE(Exists(beam));
}

// ---------------------------------------------------------------------------
// Contacts and the death check

class Flyers2Common : public Flyers2Scene {
protected:
    void SetUp() override
    {
        Flyers2Scene::SetUp();
        for (const char* list : {"group_wave", "group_wave_secondary"}) FreshList(list);
        game.SetGlobal("pause", 1);  // everything holds still; collisions and End Step still run
    }
    // An enemy as the test wants it: one of its own variables set after Create.
    int32_t Enemy(int32_t object, double x, double y, const char* variable = nullptr, double value = 0)
    {
        const int32_t id = CreateOn("enemies", object, x, y);
        if (variable) Set(id, variable, value);
        // obj_enemy_19 grows both ways at once.
        if (object == obj_enemy_19) Set(id, "image_yscale", Get(id, "image_xscale"));
        return id;
    }
};

struct Flyers2RamCase {
    const char* label;
    int32_t object;
    const char* variable;  // the variant's own test, set before the step
    double value;
    bool respawn;
    bool invincible;
    bool shipDying;
    bool ramsShip;
    bool ramsShield;
};

const Flyers2RamCase kFlyers2Rams[] = {
    {"standard", obj_enemy_4, nullptr, 0, false, false, false, true, true},
    {"respawn", obj_enemy_4, nullptr, 0, true, false, false, false, false},
    {"invincible", obj_enemy_4, nullptr, 0, false, true, false, false, true},
    {"dying ship", obj_enemy_4, nullptr, 0, false, false, true, false, true},
    {"19 at half size", obj_enemy_19, "image_xscale", 0.5, false, false, false, false, false},
    {"19 at full size", obj_enemy_19, "image_xscale", 1, false, false, false, true, true},
    {"19 at full size, respawn", obj_enemy_19, "image_xscale", 1, true, false, false, false, false},
    {"5 half seen", obj_enemy_5, "image_alpha", 0.99, false, false, false, false, false},
    {"5 solid", obj_enemy_5, "image_alpha", 1, false, false, false, true, true},
    {"5 solid, invincible", obj_enemy_5, "image_alpha", 1, false, true, false, false, true},
};

TEST_F(Flyers2Common, RamsByFlagsAndVariants)
{
    for (const Flyers2RamCase& k : kFlyers2Rams) {
        SCOPED_TRACE(k.label);
        game.SetGlobal("respawn", k.respawn);
        game.SetGlobal("invincible", k.invincible);
        const int32_t ship = StillShip(320, 200);
        Set(ship, "is_dying", k.shipDying);
        const int32_t shield = Shield(320, 60);
        const int32_t onShip = Enemy(k.object, 320, 200, k.variable, k.value);
        const int32_t onShield = Enemy(k.object, 320, 60, k.variable, k.value);
        game.Step();
        EXPECT_EQ(Exists(onShip), !k.ramsShip);
        EXPECT_EQ(Get(ship, "is_alive") > 0.5, !k.ramsShip);
        EXPECT_EQ(Exists(onShield), !k.ramsShield);
        EXPECT_EQ(Get(shield, "is_alive") > 0.5, !k.ramsShield);
        for (int32_t id : {ship, shield, onShip, onShield})
            if (Exists(id)) Remove(id);
        RemoveAll("obj_player_shadow");
    }
}

// The ship's is_dying only turns true in its own next step: both rams act.
TEST_F(Flyers2Common, TwoRamsInOneStepBothDestroyTheirEnemy)
{
    const int32_t ship = StillShip(320, 200);
    const int32_t a = Enemy(obj_enemy_12, 320, 200);
    const int32_t b = Enemy(obj_enemy_17, 322, 200);
    const double score = Global("score");
    game.Step();
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
    EXPECT_LT(Get(ship, "is_alive"), 0.5);
    EXPECT_EQ(Global("score") - score, 200);  // each ram gets the whole death
    EXPECT_EQ(game.Count("obj_explosion_big"), 2);
    Remove(ship);
}

// The death check waits for no unpaused step; obj_enemy_5 has none and
// dies in its own next unpaused Step, with one sound.
TEST_F(Flyers2Common, DeathCheckWhilePausedAndObjEnemy5ByItsOwnStep)
{
    const int32_t four = Enemy(obj_enemy_4, 250, 150, "is_alive", 0);
    const int32_t five = Enemy(obj_enemy_5, 350, 150, "is_alive", 0);
    EXPECT_EQ(SoundsOver(1), 2);  // the death check's, then the Destroy's
    EXPECT_FALSE(Exists(four));
    EXPECT_TRUE(Exists(five));
    game.SetGlobal("pause", 0);
    EXPECT_EQ(SoundsOver(1), 1);
    EXPECT_FALSE(Exists(five));
}

// ---------------------------------------------------------------------------
// Destruction

struct Flyers2DeathCase {
    const char* name;
    int32_t object;
    double score;
};

const Flyers2DeathCase kFlyers2Deaths[] = {
    {"obj_enemy_1", obj_enemy_1, 100},   {"obj_enemy_11", obj_enemy_11, 100}, {"obj_enemy_10b", obj_enemy_10b, 150},
    {"obj_enemy_4", obj_enemy_4, 100},   {"obj_enemy_12", obj_enemy_12, 100}, {"obj_enemy_17", obj_enemy_17, 100},
    {"obj_enemy_19", obj_enemy_19, 100},
};

TEST_F(Flyers2Common, AKillByFireSoundsTwiceAndLeavesExplosionCoinAndScore)
{
    const double battlefield = GameHarness_Real("layer_get_id", {Str("battlefield")});
    for (const Flyers2DeathCase& k : kFlyers2Deaths) {
        SCOPED_TRACE(k.name);
        const double score = Global("score");
        Enemy(k.object, 300, 140, "is_alive", 0);
        EXPECT_EQ(SoundsOver(1), 2);
        EXPECT_EQ(Global("score") - score, k.score);
        ASSERT_EQ(game.Count("obj_explosion_big"), 1);
        const std::vector<int32_t> coins = game.Instances("obj_bullet_coin");
        ASSERT_EQ(coins.size(), 1u);
        EXPECT_EQ(Get(coins[0], "layer"), battlefield);  // also obj_enemy_4's "BattleField"
        EXPECT_EQ(Get(coins[0], "x"), 300);
        EXPECT_EQ(Get(coins[0], "y"), 140);
        RemoveAll("obj_explosion_big");
        RemoveAll("obj_bullet_coin");
    }
}

TEST_F(Flyers2Common, LeavingIsSilent)
{
    game.SetGlobal("pause", 0);
    const double score = Global("score");
    const int32_t one = Enemy(obj_enemy_1, 320, 368.5);   // past y_camera_end + 8
    const int32_t five = Enemy(obj_enemy_5, 100, 200);     // left of the playfield
    const int32_t twelve = Enemy(obj_enemy_12, 320, 1);  // climbing out through the top
    Set(twelve, "ypositive", 0);
    EXPECT_EQ(SoundsOver(1), 0);
    for (int32_t id : {one, five, twelve}) EXPECT_FALSE(Exists(id));
    EXPECT_EQ(Global("score"), score);
    EXPECT_EQ(game.Count("obj_explosion_big"), 0);
    EXPECT_EQ(game.Count("obj_bullet_coin"), 0);
}

}  // namespace

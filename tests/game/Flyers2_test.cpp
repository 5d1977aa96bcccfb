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
    bool drifts;  // obj_bomb_8: 0.3 down a free step, its animation left running in a pause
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
        EXPECT_FLOAT_EQ(Get(id, "y"), 100);
        EXPECT_EQ(Get(id, "speed"), 0);
        if (!k.drifts) {
            EXPECT_EQ(Get(id, "image_speed"), 0);
        }
        game.SetGlobal("pause", 0);
        const double y = Get(id, "y");
        game.Step();
        EXPECT_EQ(Get(id, "speed"), 2);
        EXPECT_FLOAT_EQ(Get(id, "y"), y + 2 + (k.drifts ? 0.3 : 0));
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

// A pause holds obj_bomb_8 where it is (it used to fly on and take the ship
// while the game stood still); after it the shot flies on at its speed and
// hits. The stage-4 boss gives it no cur_speed: the held speed is its own.
TEST_F(Flyers2Shots, ObjBomb8IsHeldByAPauseAndHitsAfterIt)
{
    const int32_t ship = Ship(320, 180);
    const int32_t shot = Shot(obj_bomb_8, 320, 150, 270, 5);
    Set(shot, "cur_speed", 0);
    game.SetGlobal("pause", 1);
    game.Step(8);
    ASSERT_TRUE(Exists(shot));
    EXPECT_FLOAT_EQ(Get(shot, "y"), 150);
    EXPECT_GT(Get(ship, "is_alive"), 0.5);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_EQ(Get(shot, "speed"), 5);
    game.Step(7);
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
        // The group lists and the bonus positions a stage controller's Create makes.
        for (const char* list :
             {"group_wave", "group_wave_secondary", "group_wave_last_enemy_x", "group_wave_last_enemy_y",
              "group_wave_secondary_last_enemy_x", "group_wave_secondary_last_enemy_y"})
            FreshList(list);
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
    const int32_t one = Enemy(obj_enemy_1, 320, 368.5);  // past y_camera_end + 8
    const int32_t five = Enemy(obj_enemy_5, 100, 200);   // left of the playfield
    const int32_t twelve = Enemy(obj_enemy_12, 320, 1);  // climbing out through the top
    Set(twelve, "ypositive", 0);
    EXPECT_EQ(SoundsOver(1), 0);
    for (int32_t id : {one, five, twelve}) EXPECT_FALSE(Exists(id));
    EXPECT_EQ(Global("score"), score);
    EXPECT_EQ(game.Count("obj_explosion_big"), 0);
    EXPECT_EQ(game.Count("obj_bullet_coin"), 0);
}

// ---------------------------------------------------------------------------
// Kinds

using Flyers2Kinds = Flyers2Common;

TEST_F(Flyers2Kinds, ObjEnemy1SwaysFromItsFirstStepAndLeavesOnlyPastTheBottomMargin)
{
    game.SetGlobal("pause", 0);
    const int32_t left = Enemy(obj_enemy_1, 300, 100);
    const int32_t right = Enemy(obj_enemy_11, 340, 100, "toggle", 0);
    game.Step();
    EXPECT_EQ(Get(left, "x"), 300);  // sin 0
    EXPECT_FLOAT_EQ(Get(left, "y"), 100.5);
    EXPECT_EQ(Get(right, "x"), 340);
    EXPECT_FLOAT_EQ(Get(right, "y"), 100.4);
    game.Step();
    EXPECT_FLOAT_EQ(Get(left, "x"), 300 - std::sin(0.6 * 0.04) * 1.4);
    EXPECT_FLOAT_EQ(Get(right, "x"), 340 + std::sin(0.5 * 0.04) * 2);
    const int32_t edge = Enemy(obj_enemy_1, 320, 367.5);
    game.Step();
    EXPECT_TRUE(Exists(edge));  // y 368 is y_camera_end + 8 exactly
    game.Step();
    EXPECT_FALSE(Exists(edge));
}

struct Flyers2AimCase {
    const char* label;
    int32_t object;
    double rank;
    bool respawn;
    bool ship;
    bool fires;
    double low, high;
};

const Flyers2AimCase kFlyers2Aims[] = {
    {"1 at rank 11", obj_enemy_1, 11, false, true, true, 2, 3.5},
    {"11 at rank 11", obj_enemy_11, 11, false, true, true, 2.5, 3.5},
    {"10b at rank 11", obj_enemy_10b, 11, false, true, true, 2.5, 3.5},
    {"rank 10", obj_enemy_1, 10, false, true, false, 0, 0},
    {"respawn", obj_enemy_1, 11, true, true, false, 0, 0},
    {"no ship", obj_enemy_1, 11, false, false, false, 0, 0},
};

// The first attempt 60 steps after creation, then every 180; re-armed
// whether it fired or not, and a pause costs the attempt.
TEST_F(Flyers2Kinds, AimedShotAtTheShipFromAlarm0)
{
    game.SetGlobal("pause", 0);
    for (const Flyers2AimCase& k : kFlyers2Aims) {
        SCOPED_TRACE(k.label);
        game.SetGlobal("player_rank", k.rank);
        game.SetGlobal("respawn", k.respawn);
        const int32_t ship = k.ship ? StillShip(400, 300, k.respawn) : -4;
        const int32_t enemy = Enemy(k.object, 250, 40);
        Set(enemy, "ypositive", 1);
        game.Step(59);
        EXPECT_EQ(game.Count("obj_bomb_1"), 0);
        const double ex = Get(enemy, "x"), ey = Get(enemy, "y");
        game.Step();
        const std::vector<int32_t> shots = game.Instances("obj_bomb_1");
        ASSERT_EQ(shots.size(), k.fires ? 1u : 0u);
        if (k.fires) {
            const double speed = Get(shots[0], "speed");
            EXPECT_GE(speed, k.low);
            EXPECT_LT(speed, k.high);
            EXPECT_EQ(Get(shots[0], "cur_speed"), speed);
            EXPECT_EQ(Get(shots[0], "depth"), -10);
            EXPECT_NEAR(Get(shots[0], "direction"),
                        GameHarness_Real("point_direction", {Num(ex), Num(ey), Num(400), Num(300)}), 1e-6);
        }
        RemoveAll("obj_bomb_1");
        Remove(enemy);
        if (k.ship) Remove(ship);
        RemoveAll("obj_player_shadow");
    }
}

// An attempt that falls in a pause is re-armed without a shot: the next comes 180 steps later.
TEST_F(Flyers2Kinds, AnAimedShotFallingInAPauseIsLost)
{
    game.SetGlobal("pause", 0);
    game.SetGlobal("player_rank", 11);
    StillShip(400, 300);
    Enemy(obj_enemy_1, 250, 40);
    game.Step(58);
    game.SetGlobal("pause", 1);
    game.Step(4);  // step 60 falls in the pause
    game.SetGlobal("pause", 0);
    game.Step(177);
    EXPECT_EQ(game.Count("obj_bomb_1"), 0);
    game.Step();  // step 240
    EXPECT_EQ(game.Count("obj_bomb_1"), 1);
}

struct Flyers2LegsCase {
    const char* label;
    double x, y;
    double level;
    int32_t crossAt;  // the step that turns into the crossing
    double crossX, crossY;
    int32_t exitAfter;  // steps of crossing before the exit turn
    double exitAngle;
};

// Down-right from the top left, up-left from below the bottom right.
const Flyers2LegsCase kFlyers2Legs[] = {
    {"down, stage 1", 245, 8, 1, 86, 247, 179.7, 68, 180},
    {"down, stage 3", 245, 8, 3, 86, 247, 180, 68, 180},
    {"up, stage 1", 395, 368, 1, 94, 393, 179.7, 68, 0},
};

TEST_F(Flyers2Kinds, ObjEnemy10bFliesThreeLegsAndTurnsOnItsLines)
{
    game.SetGlobal("pause", 0);
    for (const Flyers2LegsCase& k : kFlyers2Legs) {
        SCOPED_TRACE(k.label);
        game.SetGlobal("level", k.level);
        const int32_t id = Enemy(obj_enemy_10b, k.x, k.y);
        game.Step();
        EXPECT_EQ(Get(id, "image_angle"), k.y < 180 ? 90 : 270);
        EXPECT_EQ(Get(id, "image_speed"), 0);
        EXPECT_EQ(StepsUntil(id, "movement", 1) + 1, k.crossAt);
        EXPECT_FLOAT_EQ(Get(id, "x"), k.crossX);
        EXPECT_FLOAT_EQ(Get(id, "y"), k.crossY);
        EXPECT_EQ(StepsUntil(id, "movement", 2), k.exitAfter);
        EXPECT_EQ(Get(id, "image_yscale"), -1);
        EXPECT_EQ(Get(id, "image_angle"), k.exitAngle);
        Remove(id);
    }
}

struct Flyers2LoopCase {
    double x;
    double direction;
};

// Rises half seen to the line 150 below the top, loops, then dashes.
TEST_F(Flyers2Kinds, ObjEnemy5RisesLoopsAndDashes)
{
    game.SetGlobal("pause", 0);
    for (const Flyers2LoopCase& k : {Flyers2LoopCase{265, 45}, Flyers2LoopCase{375, 225}}) {
        SCOPED_TRACE(k.x);
        const int32_t id = Enemy(obj_enemy_5, k.x, 360);
        game.Step();
        EXPECT_EQ(Get(id, "image_alpha"), 0.5);
        EXPECT_EQ(Get(id, "y"), 357.5);
        EXPECT_EQ(StepsUntil(id, "movement", 1), 83);  // the rise reaches the line in step 84
        EXPECT_EQ(Get(id, "image_alpha"), 1);
        EXPECT_EQ(Get(id, "sec_move_count"), 1);
        EXPECT_EQ(Get(id, "speed"), 0);
        game.Step(79);
        EXPECT_EQ(Get(id, "speed"), 0);
        game.Step();
        EXPECT_EQ(Get(id, "speed"), 2);  // player_skill 1 + 1
        EXPECT_EQ(Get(id, "direction"), k.direction);
        Remove(id);
    }
}

TEST_F(Flyers2Kinds, ObjEnemy20TurnsBetween250And340AndPaysAPartingShot)
{
    game.SetGlobal("pause", 0);
    for (int32_t run = 0; run < 3; ++run) {
        const int32_t id = Enemy(obj_enemy_20, 320, 0);
        double before = 0;
        while (Get(id, "is_returning") < 0.5) {
            before = Get(id, "y");
            game.Step();
        }
        EXPECT_GT(before, 250);
        EXPECT_LE(before, 340 + 2.01);
        game.Step();
        EXPECT_LT(Get(id, "y"), before);  // on its way back up
        Remove(id);
    }
    game.SetGlobal("pause", 1);
    StillShip(320, 300);
    const double score = Global("score");
    const int32_t id = Enemy(obj_enemy_20, 320, 100, "is_alive", 0);
    EXPECT_EQ(SoundsOver(1), 2);
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(Global("score") - score, 50);
    EXPECT_EQ(game.Count("obj_bullet_coin"), 0);
    EXPECT_EQ(game.Count("obj_explosion_big"), 1);
    const std::vector<int32_t> shots = game.Instances("obj_bomb_2");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(Get(shots[0], "speed"), 1.5);
    EXPECT_EQ(Get(shots[0], "direction"), 270);
}

// The first fan in the 40th swinging step: three shots down-left, down, down-right.
TEST_F(Flyers2Kinds, ObjEnemy4FiresItsFirstFanOnItsFortiethSwingingStep)
{
    game.SetGlobal("pause", 0);
    game.SetGlobal("player_rank", 11);
    StillShip(600, 340);
    const int32_t id = Enemy(obj_enemy_4, 250, 0);
    EXPECT_EQ(StepsUntil(id, "movement", 1), 40);
    game.Step(38);
    EXPECT_EQ(game.Count("obj_bomb_1"), 0);
    game.Step();
    std::vector<int32_t> shots = game.Instances("obj_bomb_1");
    ASSERT_EQ(shots.size(), 3u);
    const double directions[] = {230, 275, 320};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Get(shots[i], "direction"), directions[i]);
        EXPECT_EQ(Get(shots[i], "speed"), 2.5);
    }
    EXPECT_EQ(Get(id, "i"), 365);
}

struct Flyers2LimitCase {
    double rank;
    double hits;
    bool dies;
};

TEST_F(Flyers2Kinds, ObjEnemy19FiresFourVolleys41StepsApartAndDiesAtItsLimit)
{
    game.SetGlobal("pause", 0);
    const int32_t id = Enemy(obj_enemy_19, 320, 150);
    EXPECT_EQ(StepsUntil(id, "movement", 1), 201);
    game.Step(39);
    EXPECT_EQ(Get(id, "bomb_turn"), 4);
    for (double left : {3, 2, 1, 0}) {
        game.Step();
        EXPECT_EQ(Get(id, "bomb_turn"), left);
        if (left == 3) {  // the first volley: four shots from below its centre, turned to their way
            const std::vector<int32_t> shots = game.Instances("obj_bomb_6");
            ASSERT_EQ(shots.size(), 4u);
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(Get(shots[i], "direction"), 230 + 30 * static_cast<double>(i));
                EXPECT_EQ(Get(shots[i], "image_angle"), Get(shots[i], "direction"));
                EXPECT_EQ(Get(shots[i], "depth"), -20);
                EXPECT_EQ(Get(shots[i], "speed"), 2.5);
            }
        }
        if (left > 0) game.Step(40);
    }
    EXPECT_EQ(Get(id, "movement"), 2);
    EXPECT_EQ(Get(id, "sprite_index"), spr_enemy_19_fire);
    Remove(id);

    for (const Flyers2LimitCase& k : {Flyers2LimitCase{10, 14.9, false}, Flyers2LimitCase{10, 15, true},
                                      Flyers2LimitCase{11, 24, false}, Flyers2LimitCase{11, 25, true}}) {
        SCOPED_TRACE(k.hits);
        game.SetGlobal("player_rank", k.rank);
        const int32_t e = Enemy(obj_enemy_19, 320, 150, "hit_count", k.hits);
        game.Step();
        EXPECT_EQ(Exists(e), !k.dies);
        if (Exists(e)) Remove(e);
        RemoveAll("obj_explosion_big");
        RemoveAll("obj_bullet_coin");
    }
}

struct Flyers2HoverCase {
    const char* label;
    int32_t object;
    size_t shots;
    double firstDirection, step, depth;
};

// 12 fires when its animation is on its last frame, 17 when its frame rounds to 5.
TEST_F(Flyers2Kinds, ObjEnemies12And17FireOnTheirAnimationFrame)
{
    game.SetGlobal("pause", 0);
    StillShip(600, 340);
    for (const Flyers2HoverCase& k : {Flyers2HoverCase{"12", obj_enemy_12, 3, 230, 45, -10},
                                      Flyers2HoverCase{"17", obj_enemy_17, 4, 230, 25, -20}}) {
        SCOPED_TRACE(k.label);
        const int32_t id = Enemy(k.object, 320, 0);
        ASSERT_GT(StepsUntil(id, "bomb_turn", 3), 0);
        const double frame = Get(id, "image_index");
        if (k.object == obj_enemy_12) {
            EXPECT_NEAR(frame, Get(id, "last_frame"), 1e-5);
        } else {
            EXPECT_EQ(std::round(frame), 5);
            EXPECT_EQ(Get(id, "image_speed"), 0);
        }
        std::vector<int32_t> shots = game.Instances("obj_bomb_2");
        ASSERT_EQ(shots.size(), k.shots);
        for (size_t i = 0; i < k.shots; ++i) {
            EXPECT_EQ(Get(shots[i], "direction"), k.firstDirection + k.step * static_cast<double>(i));
            EXPECT_EQ(Get(shots[i], "depth"), k.depth);
        }
        EXPECT_EQ(Get(id, "ypositive"), 0);
        RemoveAll("obj_bomb_2");
        Remove(id);
    }
}

// A flame fires its fan on its last frame, releases its mother and restarts
// her animation; without a mother it goes quietly.
TEST_F(Flyers2Kinds, AFlameFiresFourShotsAndRestartsItsMothersAnimation)
{
    game.SetGlobal("pause", 0);
    const int32_t mother = CreateOn("enemies", obj_boss_1_destroyed, 300, 100);
    Set(mother, "is_shooting", 1);
    Set(mother, "image_speed", 0);
    Set(mother, "image_index", 3);
    const int32_t flame = CreateOn("enemies", obj_enemy_25_fire, 294, 128);
    Set(flame, "mother_id", mother);
    Set(flame, "mother_side", 1);
    Set(mother, "x", 310);
    game.SetGlobal("pause", 1);
    game.Step(3);
    EXPECT_EQ(Get(flame, "x"), 294);  // waits for its first unpaused step
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_EQ(Get(flame, "x"), 316);
    EXPECT_EQ(Get(flame, "y"), 128);
    int32_t steps = 0;
    while (Exists(flame) && steps < 200) {
        game.Step();
        ++steps;
    }
    const std::vector<int32_t> shots = game.Instances("obj_bomb_1");
    ASSERT_EQ(shots.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Get(shots[i], "direction"), 260 + 4 * static_cast<double>(i));
        EXPECT_EQ(Get(shots[i], "speed"), 2);
    }
    EXPECT_EQ(Get(mother, "is_shooting"), 0);
    EXPECT_EQ(Get(mother, "image_speed"), 1);

    const int32_t orphan = CreateOn("enemies", obj_enemy_25_fire, 294, 128);
    Set(orphan, "mother_id", mother);
    Set(orphan, "mother_side", 0);
    Remove(mother);
    game.Step();
    EXPECT_FALSE(Exists(orphan));
    EXPECT_EQ(game.Count("obj_bomb_1"), 4);
}

// ---------------------------------------------------------------------------
// Wave spawners

class Flyers2Waves : public Flyers2Common {
protected:
    void SetUp() override
    {
        Flyers2Common::SetUp();
        game.SetGlobal("pause", 0);
        for (const char* flag : {"is_check_point", "is_check_point_secondary"}) game.SetGlobal(flag, 0);
        primary = CreateOn("battlefield", obj_enemy_spawner_primary, 16, 16);
        secondary = CreateOn("battlefield", obj_enemy_spawner_secondary, 16, 16);
    }
    void Start(bool isSecondary, double wave)
    {
        game.SetGlobal(isSecondary ? "secondary_wave" : "primary_wave", wave);
        game.SetGlobal(isSecondary ? "is_check_point_secondary" : "is_check_point", 1);
    }
    bool Running(bool isSecondary) { return Global(isSecondary ? "is_check_point_secondary" : "is_check_point") > 0.5; }
    // Steps until the channel's wave has closed; the steps taken, -1 past the limit.
    int32_t RunOut(bool isSecondary, int32_t limit = 400)
    {
        for (int32_t n = 1; n <= limit; ++n) {
            game.Step();
            if (!Running(isSecondary)) return n;
        }
        return -1;
    }
    // A number of the wave_data entry `index` of a group list.
    double Entry(const char* list, int32_t index, const char* field)
    {
        RValue groups = CallBuiltin("variable_global_get", {Str(list)});
        RValue entry = CallBuiltin("array_get", {groups, Num(index)});
        const double d = GameHarness_Real("variable_struct_get", {entry, Str(field)});
        return d;
    }

    int32_t primary = -4;
    int32_t secondary = -4;
};

// Create: wave_id 0, spawn_time 0, spawn_new 0, spawn_count 0, wave_turn 1, enemy_toggle false.
TEST_F(Flyers2Waves, SpawnersStartIdle)
{
    for (int32_t id : {primary, secondary}) {
        EXPECT_EQ(Get(id, "wave_id"), 0);
        EXPECT_EQ(Get(id, "spawn_time"), 0);
        EXPECT_EQ(Get(id, "spawn_new"), 0);
        EXPECT_EQ(Get(id, "spawn_count"), 0);
        EXPECT_EQ(Get(id, "wave_turn"), 1);
        EXPECT_EQ(Get(id, "enemy_toggle"), 0);
    }
    game.Step(5);
    EXPECT_EQ(Get(primary, "spawn_time"), 0);  // no wave: nothing counts
}

// The closing step leaves spawn_time at 1: the next wave's first enemy comes at 2.
TEST_F(Flyers2Waves, ALaterWavesFirstEnemyComesAtSpawnTime2)
{
    Start(false, 5);  // obj_enemy_4: 2 a turn, turns of 50 steps, 2 turns
    game.Step();
    EXPECT_EQ(Get(primary, "spawn_time"), 1);
    EXPECT_EQ(game.Count("obj_enemy_4"), 1);
    EXPECT_EQ(RunOut(false) + 1, 101);  // two turns of 50, then the closing step
    EXPECT_EQ(Get(primary, "spawn_time"), 1);
    EXPECT_EQ(Get(primary, "enemy_toggle"), 0);  // two turns: flipped twice
    RemoveAll("obj_enemy_4");
    Start(false, 5);
    game.Step();
    EXPECT_EQ(Get(primary, "spawn_time"), 2);
    EXPECT_EQ(game.Count("obj_enemy_4"), 1);
}

// An odd number of turns leaves the toggle set: the next alternating wave starts at its first point.
TEST_F(Flyers2Waves, AnOddTurnedWaveLeavesTheToggleSet)
{
    Start(false, 6);               // one obj_enemy_9 a turn, turns of 5 steps
    Set(primary, "wave_turn", 2);  // nine of its ten turns to go
    ASSERT_GT(RunOut(false), 0);
    EXPECT_EQ(Get(primary, "enemy_toggle"), 1);
    Start(false, 5);
    game.Step();
    const std::vector<int32_t> fours = game.Instances("obj_enemy_4");
    ASSERT_EQ(fours.size(), 1u);
    EXPECT_EQ(Get(fours[0], "xstart"), 250);
    EXPECT_EQ(Get(fours[0], "toggle"), 1);
    EXPECT_EQ(Get(fours[0], "depth"), -10);
}

// A wave number without a row counts its steps, spawns nothing and never closes.
TEST_F(Flyers2Waves, AWaveWithoutARowIdlesForGood)
{
    Start(false, 15);
    Start(true, 0);
    game.Step(30);
    EXPECT_TRUE(Running(false));
    EXPECT_TRUE(Running(true));
    EXPECT_EQ(Get(primary, "spawn_time"), 30);
    EXPECT_EQ(game.Count("obj_enemy_1"), 0);
}

TEST_F(Flyers2Waves, PrimaryWave10PlacesItsEnemiesAtTheTopOfTheRoom)
{
    game.SetGlobal("y_camera_begin", 120);
    game.SetGlobal("y_camera_end", 480);
    Start(false, 10);
    game.Step();
    const std::vector<int32_t> made = game.Instances("obj_enemy_15");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Get(made[0], "xstart"), 220);  // the second point: the toggle starts false
    EXPECT_EQ(Get(made[0], "ystart"), 0);
}

// Neither pause nor the ship's return counts or spawns; the turn resumes where it stood.
TEST_F(Flyers2Waves, NothingWhilePausedOrRespawning)
{
    Start(false, 1);
    game.Step();
    EXPECT_EQ(game.Count("obj_enemy_1"), 1);
    game.SetGlobal("pause", 1);
    game.Step(25);
    game.SetGlobal("pause", 0);
    game.SetGlobal("respawn", 1);
    game.Step(25);
    EXPECT_EQ(Get(primary, "spawn_time"), 1);
    EXPECT_EQ(game.Count("obj_enemy_1"), 1);
    game.SetGlobal("respawn", 0);
    game.Step(19);
    EXPECT_EQ(game.Count("obj_enemy_1"), 1);
    game.Step();
    EXPECT_EQ(game.Count("obj_enemy_1"), 2);  // at spawn_time 21
}

// Each member of a group calls the group script once, in any kill order and
// whatever kills it; the last one pays the bonus.
TEST_F(Flyers2Waves, EachGroupMemberReportsOnceInAnyKillOrder)
{
    Start(false, 1);
    game.Step(81);  // the first turn's five obj_enemy_1, one every 20 steps
    game.SetGlobal("is_check_point", 0);
    std::vector<int32_t> group = game.Instances("obj_enemy_1");
    ASSERT_EQ(group.size(), 5u);
    EXPECT_EQ(Entry("group_wave", 0, "max_enemies"), 5);
    const double score = Global("score");
    const int32_t order[] = {2, 4, 0, 3, 1};
    double left = 5;
    for (int32_t i : order) {
        if (i == 3) GameHarness_Real("instance_destroy", {Num(group[static_cast<size_t>(i)])});  // a ram's way
        else Set(group[static_cast<size_t>(i)], "is_alive", 0);                                  // shot down
        game.Step();
        EXPECT_EQ(Entry("group_wave", 0, "max_enemies"), --left);
        EXPECT_EQ(game.Count("obj_wave_bonus"), left == 0 ? 1 : 0);
    }
    EXPECT_GT(Global("score") - score, 500);  // five kills and the bonus
}

}  // namespace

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

}  // namespace

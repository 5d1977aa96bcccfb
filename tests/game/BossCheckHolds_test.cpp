// The attacks that move a boss by its speed (the stage-2 charge, the stage-5
// dive) while something holds them: a pause, the ship's return, no ship. The
// held boss waits where it is and finishes its attack afterwards; it never
// flies on out of the view, where the stage-2 boss's Step stops for good and
// the stage could not end.
#include "BossTest.h"

namespace {

using testval::Num;

class BossCheckHolds : public BossScene {
protected:
    struct Attacker {
        const char* name;
        int32_t object;
    };
    static constexpr Attacker kAttackers[] = {{"charge", obj_boss_2}, {"dive", obj_boss_5}};

    // The boss a few steps into its attack, heading away from its start.
    int32_t Attacking(const Attacker& a)
    {
        const int32_t boss = Place(a.object, 320, 100);
        Set(boss, "movement", 1);
        Set(boss, "attack_timer", 0);
        Set(boss, "shooting_timer", -100000);  // no burst in the way
        game.Step(5);
        EXPECT_EQ(Get(boss, "is_attacking"), 1) << a.name;
        EXPECT_EQ(Get(boss, "is_returning"), 0) << a.name;
        return boss;
    }

    // Held for `steps` steps by `hold` (set on and off by the caller's
    // lambdas): the boss stays put; afterwards it ends its attack back at its
    // start within `limit` steps.
    template <typename On, typename Off>
    void ExpectHeld(const Attacker& a, int32_t boss, int32_t steps, On on, Off off)
    {
        const double x = Get(boss, "x");
        const double y = Get(boss, "y");
        on();
        game.Step(steps);
        EXPECT_EQ(Get(boss, "x"), x) << a.name;
        EXPECT_EQ(Get(boss, "y"), y) << a.name;
        off();
        int32_t n = 0;
        while (Get(boss, "is_attacking") > 0.5 && n++ < 600) game.Step();
        EXPECT_LT(n, 600) << a.name << " at " << Get(boss, "x") << ", " << Get(boss, "y");
        EXPECT_NEAR(Get(boss, "x"), Get(boss, "old_xpos"), 1e-4) << a.name;
        EXPECT_NEAR(Get(boss, "y"), Get(boss, "old_ypos"), 1e-4) << a.name;
        EXPECT_EQ(Get(boss, "attack_timer"), 300) << a.name;
    }

    void Clear(int32_t object)
    {
        DestroyAll(object);
        DestroyAll(obj_enemy_shot_parent);
        game.SetGlobal("pause", 0);
        game.SetGlobal("respawn", 0);
    }
};

// A pause in the middle of the attack: nothing moves until it ends.
TEST_F(BossCheckHolds, PauseHoldsTheAttackInPlace)
{
    for (const Attacker& a : kAttackers) {
        const int32_t ship = Ship(320, 300);
        const int32_t boss = Attacking(a);
        ExpectHeld(
            a, boss, 150, [&] { game.SetGlobal("pause", 1); }, [&] { game.SetGlobal("pause", 0); });
        Clear(a.object);
        GameHarness_Real("instance_destroy", {Num(ship), Num(0)});
    }
}

// The ship's return holds the attack; the boss waits for it instead of
// drifting on with its last speed.
TEST_F(BossCheckHolds, ReturningShipHoldsTheAttackInPlace)
{
    for (const Attacker& a : kAttackers) {
        const int32_t ship = Ship(320, 300);
        const int32_t boss = Attacking(a);
        // The ship keeps the global in step with its own return.
        ExpectHeld(
            a, boss, 250,
            [&] {
                Set(ship, "is_respawn", 1);
                Set(ship, "respawn_time", 0);
                game.SetGlobal("respawn", 1);
            },
            [&] { Set(ship, "respawn_time", 300); });
        Clear(a.object);
        GameHarness_Real("instance_destroy", {Num(ship), Num(0)});
    }
}

// Between lives the dive has no ship to steer by: it waits, and homes on the
// next ship once there is one.
TEST_F(BossCheckHolds, DiveWaitsForTheNextShip)
{
    const Attacker& dive = kAttackers[1];
    const int32_t ship = Ship(320, 300);
    const int32_t boss = Attacking(dive);
    int32_t next = -1;
    ExpectHeld(
        dive, boss, 200, [&] { GameHarness_Real("instance_destroy", {Num(ship), Num(0)}); },
        [&] { next = Ship(300, 280); });
    EXPECT_TRUE(Exists(next));
}

}  // namespace

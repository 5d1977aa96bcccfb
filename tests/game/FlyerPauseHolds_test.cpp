// What a pause holds of the enemies and shots that move, or grow, by the
// engine's own motion and animation: a dashing flier stands where it is and
// a beam stops opening, so neither takes a ship while the game stands
// still; both go on as before once the pause ends.
#include "Flyers2Test.h"

namespace {

class GameCheck20_FlyerPause : public Flyers2Scene {};

TEST_F(GameCheck20_FlyerPause, ADashingFlierHoldsStillAndHarmlessWhilePaused)
{
    // A looping flier at the end of its loop, on the right half: it dashes
    // down and to the left (225 degrees, player_skill 1 + 1 = 2 a step).
    const int32_t five = CreateOn("enemies", obj_enemy_5, 400, 100);
    Set(five, "movement", 1);
    Set(five, "sec_move_count", 80);
    Set(five, "image_alpha", 1);
    game.Step();  // the dash begins: direction 225, speed 2
    ASSERT_TRUE(Exists(five));
    ASSERT_EQ(Get(five, "direction"), 225);
    ASSERT_EQ(Get(five, "speed"), 2);
    const double x = Get(five, "x");
    const double y = Get(five, "y");

    // A ship on the dash's line, 60 steps of flight away (about 85 pixels).
    const int32_t ship = StillShip(x - 60 * 2 * std::sqrt(0.5), y + 60 * 2 * std::sqrt(0.5));
    game.SetGlobal("pause", 1);
    game.Step(120);
    EXPECT_TRUE(Exists(five));
    EXPECT_EQ(Get(five, "x"), x);
    EXPECT_EQ(Get(five, "y"), y);
    EXPECT_TRUE(Exists(ship));
    EXPECT_EQ(Get(ship, "is_alive"), 1);
    EXPECT_EQ(Get(ship, "is_dying"), 0);

    // Unpaused it dashes on from where it stood, at its own speed.
    game.SetGlobal("pause", 0);
    Remove(ship);
    game.Step();
    ASSERT_TRUE(Exists(five));
    EXPECT_NEAR(Get(five, "x"), x - 2 * std::sqrt(0.5), 1e-4);
    EXPECT_NEAR(Get(five, "y"), y + 2 * std::sqrt(0.5), 1e-4);
    EXPECT_EQ(Get(five, "speed"), 2);
}

// A beam opens by widening over its first frames: one that went on opening
// through a pause reached a ship beside its line.
TEST_F(GameCheck20_FlyerPause, ABeamStopsOpeningWhilePaused)
{
    const int32_t beam = CreateOn("enemies", obj_bomb_laser, 200, 180);
    Set(beam, "image_angle", 0);
    game.Step();
    ASSERT_GT(Get(beam, "image_speed"), 0);

    // Beside the beam's line, clear of it while it is still thin. The
    // animation's own advance comes before the Step that holds it.
    const int32_t ship = StillShip(300, 189);
    game.SetGlobal("pause", 1);
    game.Step();
    const double frame = Get(beam, "image_index");
    ASSERT_LT(frame, 2);
    game.Step(60);
    EXPECT_EQ(Get(beam, "image_index"), frame);
    EXPECT_EQ(Get(beam, "image_speed"), 0);
    EXPECT_EQ(Get(ship, "is_alive"), 1);

    // After the pause it opens on at its own speed, and the ship is in its way.
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_GT(Get(beam, "image_speed"), 0);
    game.Step(40);
    EXPECT_GT(Get(beam, "image_index"), 10);
    EXPECT_EQ(Get(beam, "flicker"), 1);
    EXPECT_LT(Get(ship, "is_alive"), 0.5);
}

}  // namespace

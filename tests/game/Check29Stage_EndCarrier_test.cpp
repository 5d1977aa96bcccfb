// The fixed-camera stages' item-carrier alarm once the boss is destroyed: it
// sends no more carriers, as a carrier coming down the middle of the view
// would ram the ship on its way out of the cleared stage and cost it a life.
#include <gtest/gtest.h>

#include "StagesTest.h"

namespace {

class Check29StageEndCarrier : public StageScene {};

}  // namespace

// Stages 3, 5 and 7 with their boss destroyed: the carrier alarm sends
// nothing and still re-arms itself (1200 steps at rank 0).
TEST_F(Check29StageEndCarrier, NoCarrierOnceTheBossIsDestroyed)
{
    for (int32_t level : {3, 5, 7}) {
        SCOPED_TRACE(level);
        game.Stop();
        Enter(level, 14100);
        Play(5);
        game.SetGlobal("boss_is_destroyed", 1);
        FireAlarm(2);
        Play(2);
        EXPECT_EQ(game.Count("obj_power_up"), 0);
        EXPECT_EQ(game.Count("obj_power_up_effect"), 0);
        EXPECT_GT(Alarm(2), 1100);
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

// Stage 5 played out without invincibility: the carrier alarm falls due as
// the ship starts its fly-out, and the ship reaches the interlude with every
// life it had.
TEST_F(Check29StageEndCarrier, FlyOutKeepsItsLives)
{
    Enter(5, 14100, {{"invincible", 0}, {"lives", 3}}, true);
    Play(320);
    ASSERT_EQ(game.Count("obj_player"), 1);
    const double lives = game.GlobalReal("lives");
    game.SetGlobal("boss_is_destroyed", 1);
    FireAlarm(2);
    for (int32_t i = 0; i < 1000 && game.Room() != room_interlude; ++i) game.Step();
    EXPECT_EQ(game.Room(), room_interlude);
    EXPECT_EQ(game.GlobalReal("lives"), lives);
    EXPECT_EQ(game.GlobalReal("level"), 6);
    EXPECT_EQ(game.ErrorLines(), "");
}

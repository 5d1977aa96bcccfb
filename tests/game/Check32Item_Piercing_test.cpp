// The piercing shot through a column of targets in running steps: a hit
// target takes one point and one spark per step of overlap on the way up and
// again on the way down, a kill target dies at its first touch, and the shot
// is never used up until it is back at the ship.
#include <gtest/gtest.h>

#include "ItemsTest.h"

namespace {

class Check32ItemPiercing : public ItemsScene {};

TEST_F(Check32ItemPiercing, ColumnOfTargetsUpAndDown)
{
    game.SetGlobal("view_speed", 0);
    game.SetGlobal("invincible", 1);
    Ship(320, 300);
    // Past its blinking entry: the ground targets run only while no ship respawns.
    Set(ship, "respawn_time", 300);
    const int32_t low = Make(obj_organism, 320, 220, "enemies");
    const int32_t high = Make(obj_organism, 320, 100, "enemies");
    const int32_t water = Make(obj_water_cannon, 320, 160, "enemies");
    // Far from their limit, the organisms outlast the shot's whole flight.
    for (int32_t id : {low, high}) Set(id, "hit_count", -100);
    const int32_t shot = Make(obj_bullet_5, 320, 284);
    int32_t steps = 0;
    int32_t sparks = 0;
    double lastLow = -100, lastHigh = -100;
    int32_t waterTouched = -1;
    while (Exists(shot) && steps < 400) {
        const double shotX = Get(shot, "x");
        game.Step();
        ++steps;
        const double nowLow = Exists(low) ? Get(low, "hit_count") : lastLow;
        const double nowHigh = Exists(high) ? Get(high, "hit_count") : lastHigh;
        // At most one point a step each, and a spark at the shot for every point.
        EXPECT_LE(nowLow - lastLow, 1) << steps;
        EXPECT_LE(nowHigh - lastHigh, 1) << steps;
        int32_t atShot = 0;
        if (Exists(shot))
            for (int32_t id : game.Instances("obj_explosion_small"))
                if (Get(id, "x") == shotX && Get(id, "y") == Get(shot, "y")) ++atShot;
        if (Exists(shot)) {
            EXPECT_EQ(atShot, (nowLow - lastLow) + (nowHigh - lastHigh)) << steps;
        }
        if (waterTouched < 0 && (!Exists(water) || Get(water, "is_alive") < 0.5)) waterTouched = steps;
        lastLow = nowLow;
        lastHigh = nowHigh;
        sparks += atShot;
        GameHarness_Real("instance_destroy", {testval::Num(obj_explosion_small), testval::Num(0)});
    }
    ASSERT_LT(steps, 400);
    // Both organisms were under the shot as long on the way up as on the way
    // down, and both the same time.
    ASSERT_TRUE(Exists(low));
    ASSERT_TRUE(Exists(high));
    const double hits = lastLow + 100;
    EXPECT_GT(hits, 20);
    EXPECT_EQ(static_cast<int32_t>(hits) % 2, 0);
    EXPECT_EQ(lastHigh + 100, hits);
    EXPECT_EQ(sparks, 2 * hits);
    // The water cannon, between them, dies at the shot's first touch: after the
    // lower organism's hits began and before the higher one's.
    EXPECT_FALSE(Exists(water));
    EXPECT_GT(waterTouched, 16);
    EXPECT_LT(waterTouched, 64);
}

}  // namespace

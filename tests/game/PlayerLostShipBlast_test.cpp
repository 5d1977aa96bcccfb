// What the player sees when the ship is lost: its explosion plays as an
// animation at the ship's place through the first second of the death sound,
// then leaves the screen before the ship itself goes.
#include <set>

#include "GamePicture.h"
#include "ItemsTest.h"

namespace {

class GameCheck26Player_LostShip : public ItemsScene {
protected:
    GameCheck26Player_LostShip() { m_drawn = true; }
    uint32_t ViewPixel(double x, double y) { return GamePicture_Pixel(game, x, y); }
};

TEST_F(GameCheck26Player_LostShip, ExplosionAnimatesWhereTheShipWas)
{
    FlyShipIn();
    const double x = Get(ship, "x");
    const double y = Get(ship, "y");
    // A room pixel far from the ship shows the stage's background.
    const uint32_t background = ViewPixel(x + 100, y);
    Set(ship, "is_alive", 0);
    int32_t steps = 0;
    int32_t shown = 0;
    std::set<uint32_t> looks;
    while (Exists(ship) && steps < 400) {
        game.Step();
        ++steps;
        if (Count(obj_explosion_player) == 0) continue;
        const uint32_t centre = ViewPixel(x, y);
        if (centre != background) ++shown;
        looks.insert(centre);
    }
    ASSERT_LT(steps, 400);
    // The ship waits for its two-second death sound; its explosion is on
    // screen for the first second of it, changing as it goes.
    EXPECT_GE(shown, 50) << "of " << steps;
    EXPECT_GE(looks.size(), 4u);
    EXPECT_LT(shown, steps);
    EXPECT_EQ(Count(obj_explosion_player), 0);
}

}  // namespace

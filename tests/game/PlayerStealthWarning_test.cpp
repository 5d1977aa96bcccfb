// The red warning before invisibility ends, as the player sees it after the
// count was started again: an invisibility or second-shot item taken while
// the warning runs gives a quiet 600 steps before the warning comes back.
#include "PlayerTest.h"

namespace {

class GameCheck21Ship_StealthWarning : public PlayerScene {
protected:
    int32_t ship = -4;

    void ShipFlownIn()
    {
        ship = CreateOn("battlefield", obj_player, 320, Global("y_camera_begin") + 384);
        ASSERT_GE(ship, 100000);
        for (int32_t i = 0; i < 400 && Get(ship, "respawn_time") < 301; ++i) game.Step();
        ASSERT_EQ(Get(ship, "is_appearing"), 0);
    }
    // A capsule of the given kind taken where the ship stands.
    void Take(int32_t sprite)
    {
        const int32_t item = CreateOn("battlefield", obj_power_up_coin, Get(ship, "x"), Get(ship, "y"));
        Set(item, "sprite_index", sprite);
        game.Step();
        ASSERT_FALSE(Exists(item));
    }
    // The red flashes started over the next `steps` steps.
    int32_t RedFlashes(int32_t steps)
    {
        int32_t flashes = 0;
        double last = Get(ship, "flash_alpha");
        for (int32_t i = 0; i < steps; ++i) {
            game.Step();
            const double now = Get(ship, "flash_alpha");
            if (now > last + 0.5 && Get(ship, "flash_color") == 255) ++flashes;
            last = now;
        }
        return flashes;
    }
};

TEST_F(GameCheck21Ship_StealthWarning, ACountStartedAgainWarnsOnlyPastSixHundred)
{
    struct AgainCase {
        const char* what;
        int32_t sprite;
    };
    const AgainCase cases[] = {{"invisibility", spr_capsule_stealth}, {"second shot", spr_capsule_shot1}};
    ShipFlownIn();
    for (const AgainCase& a : cases) {
        Take(spr_capsule_stealth);
        // Into the warning: red flashes every 21 steps, one of them pending.
        EXPECT_GT(RedFlashes(700), 3) << a.what;
        ASSERT_GT(Get(ship, "invisible_timer"), 690) << a.what;
        Take(a.sprite);
        ASSERT_EQ(Get(ship, "sprite_index"), spr_player_stealth) << a.what;
        // The count starts again: no warning while it is at 600 or below.
        EXPECT_EQ(RedFlashes(598), 0) << a.what;
        EXPECT_LE(Get(ship, "invisible_timer"), 600) << a.what;
        // Past 600 it warns again, and ends at 900.
        EXPECT_GT(RedFlashes(302), 3) << a.what;
        EXPECT_EQ(Get(ship, "sprite_index"), spr_player) << a.what;
        EXPECT_EQ(Global("invincible"), 0) << a.what;
        game.Step(60);
        EXPECT_EQ(RedFlashes(100), 0) << a.what;
    }
}

}  // namespace

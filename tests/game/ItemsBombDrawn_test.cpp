// What the player sees of a screen bomb's core: drawn from its launch, it
// lights up white at its 6th Step and fades over the next five, and while the
// game is paused it shows without the light.
#include <algorithm>

#include "GamePicture.h"
#include "ItemsTest.h"

namespace {

constexpr int32_t kBombDrawnVkBomb = 88;  // "X"

class GameCheck28Items_BombDrawn : public ItemsScene {
protected:
    GameCheck28Items_BombDrawn() { m_drawn = true; }
    // The darkest colour channel of the core's centre as drawn.
    int32_t Light()
    {
        const uint32_t p = GamePicture_Pixel(game, 320, Global("y_camera_begin") + 180);
        return static_cast<int32_t>(std::min({p & 0xFFu, (p >> 8) & 0xFFu, (p >> 16) & 0xFFu}));
    }
};

TEST_F(GameCheck28Items_BombDrawn, CoreLightsUpAtItsFlashesAndNotWhilePaused)
{
    const int32_t background = Light();
    FlyShipIn();
    game.SetGlobal("bombs", 1);
    game.KeyDown(kBombDrawnVkBomb);
    game.Step();
    game.KeyUp(kBombDrawnVkBomb);
    ASSERT_EQ(Count(obj_bomb_nucleo), 1);
    // Steps 1 to 5 of the core: the core itself, unlit.
    game.Step(5);
    const int32_t core = Light();
    EXPECT_NE(core, background);
    // The 6th: lit, fading over the next steps, lit again at the 12th.
    game.Step();
    const int32_t lit = Light();
    EXPECT_GT(lit, core + 10);
    game.Step(5);
    EXPECT_LT(Light(), lit);
    EXPECT_GT(Light(), core);
    game.Step();
    EXPECT_EQ(Light(), lit);
    // Paused with the light at 0.95: only the core.
    game.SetGlobal("pause", 1);
    game.Step(2);
    EXPECT_EQ(Light(), core);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_GT(Light(), core + 10);
}

}  // namespace

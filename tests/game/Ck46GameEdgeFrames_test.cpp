// Keys pressed in the very frame in which a screen's time runs out, played
// through the harness and read back as the player meets them: the coin and
// the pause in the frame the stage-end fader switches to the next stage, the
// bomb key in the step the ship's death begins, and the pause in the frame
// after the last ship has gone, before the continue screen comes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StagePlay.h"

namespace Ck46GameEdgeFrames {

using namespace stage_play;
using testval::Num;

constexpr int32_t kCk46VkCoin = 53;  // "5"
constexpr double kCk46FadeSpeed = 0.0075;

class Ck46GameEdgeFrames : public StagePlayTest {
protected:
    bool Playing(int32_t sound) { return GameHarness_Real("audio_is_playing", {Num(sound)}) > 0.5; }
    bool Drew(const std::string& text)
    {
        const std::vector<std::string>& t = game.TextsDrawn();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    bool DrewStarting(const std::string& text)
    {
        for (const std::string& t : game.TextsDrawn())
            if (t.rfind(text, 0) == 0) return true;
        return false;
    }
    // The ship's death sequence started and run until its last step: the
    // explosion sound ends and the next step destroys the ship.
    int32_t LoseShipUntilItGoes()
    {
        game.SetGlobal("invincible", 0);
        const int32_t ship = Ship();
        Set(ship, "is_alive", 0);
        for (int32_t i = 0; i < 1000 && Exists(ship); ++i) game.Step();
        return ship;
    }
};

// The fader at black switches the room in its Step: a coin in that frame
// still counts (the stage takes it), a pause in that frame is refused (the
// stage has ended), and either way the next stage's intro follows.
TEST_F(Ck46GameEdgeFrames, CoinAndPauseInTheFramesOfTheFaderSwitch)
{
    struct Case {
        const char* what;
        int32_t key;
        double credits;
        bool coinSound;
    };
    const Case cases[] = {{"coin", kCk46VkCoin, 1, true}, {"pause", kVkPause, 0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        StartStage(1, room_level_1);
        ASSERT_TRUE(ShipReady());
        game.SetGlobal("credits", 0);
        game.SetGlobal("boss_is_destroyed", 1);
        game.Step(3);
        Set(Ship(), "y", -100);
        game.Step(2);
        const std::vector<int32_t> faders = game.Instances("obj_fader");
        ASSERT_EQ(faders.size(), 1u);
        const int32_t fader = faders[0];
        // Up to the step before black: the next Step reaches 1 and switches.
        for (int32_t i = 0; i < 200 && Get(fader, "image_alpha") + kCk46FadeSpeed < 1 - 1e-5; ++i) game.Step();
        ASSERT_EQ(game.Room(), room_level_1);
        Press(k.key);
        EXPECT_EQ(game.Room(), room_interlude);
        EXPECT_EQ(game.GlobalReal("level"), 2);
        EXPECT_EQ(game.GlobalReal("credits"), k.credits);
        EXPECT_EQ(Playing(snd_coin), k.coinSound);
        EXPECT_EQ(game.GlobalReal("pause"), 0);
        game.Step();
        EXPECT_FALSE(Drew("PAUSED"));
        EXPECT_TRUE(Drew("LEVEL 2"));
        EXPECT_TRUE(UntilRoom(room_level_2, 260));
        EXPECT_EQ(game.GlobalReal("pause"), 0);
        EXPECT_EQ(game.GlobalReal("credits"), k.credits);
        game.Stop();
    }
}

// The bomb key in the step in which the ship's death begins: the bomb is
// spent and its first wave goes out, and then it holds where it is, its core
// pulsing in the middle of the view, until the lost ship's room change takes
// it away. The next ship starts with no bomb running and the stock one lower.
TEST_F(Ck46GameEdgeFrames, BombInTheStepTheDeathBegins)
{
    StartStage(1, room_level_1);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 0);
    game.SetGlobal("lives", 3);
    const int32_t ship = Ship();
    Set(ship, "is_alive", 0);
    Press(kVkBomb);
    EXPECT_EQ(Get(ship, "is_dying"), 1);
    EXPECT_EQ(game.GlobalReal("bombs"), 2);
    EXPECT_TRUE(Playing(snd_bomb));
    EXPECT_TRUE(Playing(snd_ship_explode));
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 4);
    EXPECT_EQ(game.Count("obj_explosion_player"), 1);
    // No second wave while the ship dies: the bomb runs only in its control steps.
    game.Step(40);
    EXPECT_LE(game.Count("obj_bomb_particle"), 4);
    EXPECT_EQ(Get(ship, "bomb_count"), 1);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
    ASSERT_TRUE(UntilRoom(room_interlude, 600));
    EXPECT_EQ(game.GlobalReal("lives"), 2);
    ASSERT_TRUE(UntilRoom(room_level_1, 300));
    ASSERT_TRUE(ShipReady());
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 0);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 0);
    EXPECT_EQ(Get(Ship(), "is_bombing"), 0);
    EXPECT_EQ(game.GlobalReal("bombs"), 2);
    // The stock left is there to use.
    Press(kVkBomb);
    EXPECT_EQ(game.GlobalReal("bombs"), 1);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
}

// The pause pressed in the frame after the last ship has gone, as the stage
// arms the continue screen: the screen stays hidden and its countdown still
// while "PAUSED" shows, and comes up at 9 with the unpause.
TEST_F(Ck46GameEdgeFrames, PauseAsTheLastShipGoesHoldsTheContinue)
{
    StartStage(1, room_level_1);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("lives", 1);
    game.SetGlobal("credits", 1);
    const int32_t ship = LoseShipUntilItGoes();
    ASSERT_FALSE(Exists(ship));
    Press(kVkPause);
    EXPECT_EQ(game.GlobalReal("pause"), 1);
    EXPECT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_EQ(game.GlobalReal("lives"), 0);
    const int32_t screen = game.Instances("obj_continue").at(0);
    bool pausedShown = false;
    for (int32_t i = 0; i < 300; ++i) {
        game.Step();
        pausedShown = pausedShown || Drew("PAUSED");
        EXPECT_FALSE(DrewStarting("CONTINUE [")) << i;
    }
    EXPECT_TRUE(pausedShown);
    EXPECT_EQ(Get(screen, "continue_counter"), 9);
    EXPECT_EQ(game.GlobalReal("game_over"), 0);
    Press(kVkPause);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_TRUE(Drew("CONTINUE [1] ?"));
    EXPECT_TRUE(Drew("9"));
    EXPECT_EQ(game.Room(), room_level_1);
}

}  // namespace Ck46GameEdgeFrames

// Stage controller behaviours the other stage tests leave out: the scroll's
// halts (a carrier position held through the ship's entry, a screen bomb
// blast), the game-over text while paused and the marker drawn beside it,
// a coin from the pad's select button, and the fixed-camera stages'
// consolation carrier and extra enemies with what holds them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "StagesTest.h"

// Stage1_test.cpp
uint32_t StageTest_GuiPixel(GameHarness& game, int32_t x, int32_t y);

namespace {

using testval::Num;

constexpr int32_t kStagePadBack = 5;  // the harness's standard pad: select

class StageParts : public StageScene {
protected:
    bool Drawn(const char* text)
    {
        const std::vector<std::string>& texts = game.TextsDrawn();
        return std::find(texts.begin(), texts.end(), std::string(text)) != texts.end();
    }

    // White GUI pixels of the "INVINCIBLE" row between x0 and x1.
    int32_t WhiteInMarkerRow(int32_t x0, int32_t x1)
    {
        int32_t n = 0;
        for (int32_t y = 28; y < 42; ++y)
            for (int32_t x = x0; x < x1; ++x) n += StageTest_GuiPixel(game, x, y) == 0xFFFFFFFFu;
        return n;
    }
};

}  // namespace

// A carrier position the scroll halts on while the ship enters gives its
// carrier on the first step after the entry, and only once; a screen bomb
// blast halts the climb and it resumes once the blast is gone.
TEST_F(StageParts, ScrollHaltsOnACarrierAndForABombBlast)
{
    Enter(2, 4744, {{"game_starting", 0}});
    Run(5);
    EXPECT_EQ(game.GlobalReal("cur_check_point"), 4744);
    EXPECT_EQ(game.Count("obj_power_up"), 0);
    Play();
    EXPECT_EQ(game.Count("obj_power_up"), 1);
    EXPECT_EQ(game.Count("obj_power_up_effect"), 1);
    Play(3);
    EXPECT_EQ(game.Count("obj_power_up"), 1);
    EXPECT_NEAR(game.GlobalReal("view_speed"), 0.4, 1e-6);

    game.Create("obj_bomb_nucleo", 320, 4500);
    Play();
    EXPECT_EQ(game.GlobalReal("view_speed"), 0);
    const double held = game.GlobalReal("y_camera_begin");
    Play(2);
    EXPECT_EQ(game.GlobalReal("y_camera_begin"), held);
    GameHarness_Real("instance_destroy", {Num(obj_bomb_nucleo)});
    Play();
    EXPECT_NEAR(game.GlobalReal("view_speed"), 0.4, 1e-6);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The game over: "GAME OVER" and the countdown stand still while paused; the
// "INVINCIBLE" marker drawn in the same frame keeps the centre alignment
// (centred on x 10, so mostly off the left edge), left-aligned once paused.
// With credits left there is a continue and no "GAME OVER".
TEST_F(StageParts, GameOverTextPausesAndTheMarkerBesideItIsCentred)
{
    Enter(5, 0, {{"lives", 0}, {"credits", 0}, {"continue_times", 0}}, true);
    game.Step();
    EXPECT_EQ(game.GlobalReal("game_over"), 1);
    EXPECT_TRUE(Drawn("GAME OVER"));
    EXPECT_TRUE(Drawn("INVINCIBLE"));
    EXPECT_GT(WhiteInMarkerRow(0, 40), 0);
    EXPECT_EQ(WhiteInMarkerRow(56, 100), 0);

    const double delay = Var(Controller(), "game_over_delay");
    const double blink = Var(Controller(), "blink_time");
    game.SetGlobal("pause", 1);
    game.Step(3);
    EXPECT_FALSE(Drawn("GAME OVER"));
    EXPECT_TRUE(Drawn("INVINCIBLE"));
    EXPECT_GT(WhiteInMarkerRow(56, 90), 0);
    EXPECT_EQ(Var(Controller(), "game_over_delay"), delay);
    EXPECT_EQ(Var(Controller(), "blink_time"), blink);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_TRUE(Drawn("GAME OVER"));
    EXPECT_EQ(Var(Controller(), "game_over_delay"), delay - 1);
    EXPECT_EQ(game.ErrorLines(), "");

    game.Stop();
    Enter(5, 0, {{"lives", 0}, {"credits", 1}, {"continue_times", 1}}, true);
    game.Step(3);
    EXPECT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_EQ(game.GlobalReal("game_over"), 0);
    EXPECT_FALSE(Drawn("GAME OVER"));
}

// The pad's select button adds a coin credit, as the 5 key does, and
// continue_times follows credits a step later.
TEST_F(StageParts, PadSelectAddsACredit)
{
    Enter(4, 4880);
    game.PadButton(0, kStagePadBack, true);
    Play(2);
    game.PadButton(0, kStagePadBack, false);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_EQ(GameHarness_Real("audio_is_playing", {Num(snd_coin)}), 1);
    Play();
    EXPECT_EQ(game.GlobalReal("continue_times"), 1);
}

// The fixed-camera stages: after a lost life the consolation carrier at
// (320, 0) once the entry is over; past count 1000, a player of rank 10
// with few enemies about gets the stage's extra enemies after 201 counted
// steps (stage 3 a pair of obj_enemy_2 or obj_enemy_12, stage 5 one
// obj_enemy_17, both at depth -10; stage 7 a pair of obj_enemy_22 at its
// layer's depth); a wall of the stage (3 and 7) or a boss fight stops the
// count.
TEST_F(StageParts, FixedCameraConsolationAndExtraEnemies)
{
    struct Case {
        int32_t level;
        std::vector<const char*> kinds;
        std::vector<std::pair<double, double>> places;
        bool raised;
        const char* wall;
    };
    const Case cases[] = {
        {3, {"obj_enemy_2", "obj_enemy_12"}, {{256, 0}, {384, 0}}, true, "obj_wall"},
        {5, {"obj_enemy_17"}, {{320, 0}}, true, nullptr},
        {7, {"obj_enemy_22"}, {{192, 0}, {448, 0}}, false, "obj_wall_2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.level);
        game.Stop();
        Enter(k.level, 2000, {{"player_rank", 10}, {"lives", 2}, {"game_lives", 3}});
        Run(3);
        EXPECT_EQ(game.Count("obj_power_up"), 0);
        Play();
        EXPECT_EQ(Places("obj_power_up"), (std::vector<std::pair<double, double>>{{320, 0}}));
        EXPECT_EQ(game.GlobalReal("game_lives"), 2);

        Play(200 - 1);
        EXPECT_EQ(Var(Controller(), "extra_enemy_timer"), 200);
        Play();
        std::vector<std::pair<double, double>> places;
        for (const char* kind : k.kinds)
            for (int32_t id : game.Instances(kind)) {
                places.emplace_back(Var(id, "x"), Var(id, "y"));
                if (k.raised) EXPECT_EQ(Var(id, "depth"), -10);
                else EXPECT_NE(Var(id, "depth"), -10);
            }
        std::sort(places.begin(), places.end());
        EXPECT_EQ(places, k.places);
        EXPECT_EQ(Var(Controller(), "extra_enemy_timer"), 0);

        Play(5);
        EXPECT_EQ(Var(Controller(), "extra_enemy_timer"), 5);
        if (k.wall) {
            const int32_t wall = game.Create(k.wall, 100, 100);
            Play(5);
            EXPECT_EQ(Var(Controller(), "extra_enemy_timer"), 5);
            GameHarness_Real("instance_destroy", {Num(wall)});
        }
        game.SetGlobal("boss_is_alive", 1);
        Play(5);
        EXPECT_EQ(Var(Controller(), "extra_enemy_timer"), 5);
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

// The stage HUD's texts at the edges of its numbers, the developer keys held,
// the title's coin and start in one frame, the pause with other keys held and
// F5 from full screen at every size, played through the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ContinueScreen.h"
#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCheck30HudVkCoin = 53;   // "5"
constexpr int32_t kCheck30HudVkStart = 49;  // "1"
constexpr int32_t kCheck30HudVkPause = 80;  // "P"
constexpr int32_t kCheck30HudVkF1 = 112;
constexpr int32_t kCheck30HudVkF3 = 114;
constexpr int32_t kCheck30HudVkF4 = 115;

bool Check30Hud_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

void Check30Hud_StartAtTitle(GameHarness& game)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Check30Hud_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
}

void Check30Hud_EnterRoom(GameHarness& game, int32_t room)
{
    GameHarness_Real("room_goto", {Num(room)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room);
}

bool Check30Hud_Drew(const GameHarness& game, const std::string& text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

std::string Check30Hud_Texts(const GameHarness& game)
{
    std::string all;
    for (const std::string& t : game.TextsDrawn()) all += "[" + t + "]";
    return all;
}

}  // namespace

// The score and high score padded to eight digits, drawn whole past eight.
TEST(Check30Hud_Stage, ScoresAtTheirEdges)
{
    struct Case {
        double value;
        const char* drawn;
    };
    const Case cases[] = {
        {0, "00000000"},        {7, "00000007"},          {999999, "00999999"},
        {12345678, "12345678"}, {123456789, "123456789"}, {2147483647, "2147483647"},
    };
    GameHarness game;
    Check30Hud_StartAtTitle(game);
    Check30Hud_EnterRoom(game, room_level_1);
    for (const Case& k : cases) {
        game.SetGlobal("score", k.value);
        game.SetGlobal("highscore", k.value);
        game.Step();
        const std::vector<std::string>& t = game.TextsDrawn();
        EXPECT_EQ(std::count(t.begin(), t.end(), std::string(k.drawn)), 2) << k.value << " " << Check30Hud_Texts(game);
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

// Held developer keys run every step; F3 only in stages 5 to 7.
TEST(Check30Hud_Stage, DeveloperKeysHeld)
{
    GameHarness game;
    Check30Hud_StartAtTitle(game);
    Check30Hud_EnterRoom(game, room_level_1);
    game.SetGlobal("invincible", 0);
    game.KeyDown(kCheck30HudVkF1);
    game.Step(3);
    game.KeyUp(kCheck30HudVkF1);
    game.Step();
    EXPECT_EQ(game.GlobalReal("invincible"), 1);
    EXPECT_TRUE(Check30Hud_Drew(game, "INVINCIBLE"));
    game.SetGlobal("lives", 1);
    game.SetGlobal("bombs", 0);
    game.KeyDown(kCheck30HudVkF4);
    game.Step();
    game.KeyUp(kCheck30HudVkF4);
    EXPECT_EQ(game.GlobalReal("lives"), 5);
    EXPECT_EQ(game.GlobalReal("bombs"), 5);
    game.SetGlobal("player_rank", 0);
    game.KeyDown(kCheck30HudVkF3);
    game.Step();
    game.KeyUp(kCheck30HudVkF3);
    EXPECT_EQ(game.GlobalReal("player_rank"), 0);
    // Paused: the held keys still act.
    game.KeyDown(kCheck30HudVkPause);
    game.Step();
    game.KeyUp(kCheck30HudVkPause);
    game.Step();
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    game.KeyDown(kCheck30HudVkF1);
    game.Step(2);
    game.KeyUp(kCheck30HudVkF1);
    game.Step();
    EXPECT_EQ(game.GlobalReal("invincible"), 1);
    EXPECT_TRUE(Check30Hud_Drew(game, "INVINCIBLE")) << Check30Hud_Texts(game);
    EXPECT_EQ(game.ErrorLines(), "");
}

// F3 sets the rank and the coins in stages 5 to 7 only; F4 in every stage.
TEST(Check30Hud_Stage, F3InTheLastThreeStagesOnly)
{
    const int32_t rooms[] = {room_level_1, room_level_2, room_level_3, room_level_4,
                             room_level_5, room_level_6, room_level_7};
    for (int32_t stage = 1; stage <= 7; ++stage) {
        GameHarness game;
        Check30Hud_StartAtTitle(game);
        game.SetGlobal("level", stage);
        Check30Hud_EnterRoom(game, rooms[stage - 1]);
        game.Step(3);
        game.SetGlobal("player_rank", 3);
        game.SetGlobal("bullet_coins", 7);
        game.SetGlobal("lives", 2);
        game.SetGlobal("bombs", 1);
        game.KeyDown(kCheck30HudVkF3);
        game.KeyDown(kCheck30HudVkF4);
        game.Step();
        game.KeyUp(kCheck30HudVkF3);
        game.KeyUp(kCheck30HudVkF4);
        const bool f3 = stage >= 5;
        EXPECT_EQ(game.GlobalReal("player_rank"), f3 ? 50 : 3) << stage;
        EXPECT_EQ(game.GlobalReal("bullet_coins"), f3 ? 400 : 7) << stage;
        EXPECT_EQ(game.GlobalReal("lives"), 5) << stage;
        EXPECT_EQ(game.GlobalReal("bombs"), 5) << stage;
        EXPECT_EQ(game.ErrorLines(), "") << stage;
    }
}

// Coin and start in one frame with no credit: the coin's credit is taken.
TEST(Check30Hud_Title, CoinAndStartInOneFrame)
{
    GameHarness game;
    Check30Hud_StartAtTitle(game);
    game.KeyDown(kCheck30HudVkCoin);
    game.KeyDown(kCheck30HudVkStart);
    game.Step();
    game.KeyUp(kCheck30HudVkCoin);
    game.KeyUp(kCheck30HudVkStart);
    EXPECT_EQ(game.GlobalReal("credits"), 0);
    EXPECT_EQ(game.GlobalReal("continue_times"), 0);
    EXPECT_TRUE(Check30Hud_Drew(game, "CREDIT: 0")) << Check30Hud_Texts(game);
    EXPECT_TRUE(Check30Hud_StepUntilRoom(game, room_interlude, 30));
    game.Step();
    EXPECT_TRUE(Check30Hud_Drew(game, "LEVEL 1")) << Check30Hud_Texts(game);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Twelve coins read "CREDIT: 12"; a nine-digit score is drawn whole.
TEST(Check30Hud_Title, CreditsPastNineAndLargeScores)
{
    GameHarness game;
    Check30Hud_StartAtTitle(game);
    for (int32_t i = 0; i < 12; ++i) {
        game.KeyDown(kCheck30HudVkCoin);
        game.Step();
        game.KeyUp(kCheck30HudVkCoin);
        game.Step();
    }
    EXPECT_EQ(game.GlobalReal("credits"), 12);
    game.SetGlobal("score", 123456789);
    game.SetGlobal("highscore", 0);
    game.Step();
    EXPECT_TRUE(Check30Hud_Drew(game, "CREDIT: 12")) << Check30Hud_Texts(game);
    EXPECT_TRUE(Check30Hud_Drew(game, "123456789")) << Check30Hud_Texts(game);
    EXPECT_TRUE(Check30Hud_Drew(game, "00000000")) << Check30Hud_Texts(game);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The continue screen's texts, with the pause held over it.
TEST(Check30Hud_Continue, TextsAndPause)
{
    GameHarness game;
    Check30Hud_StartAtTitle(game);
    ContinueScreen_Open(game);
    game.Step();
    EXPECT_TRUE(Check30Hud_Drew(game, "CONTINUE [2] ?")) << Check30Hud_Texts(game);
    EXPECT_TRUE(Check30Hud_Drew(game, "9")) << Check30Hud_Texts(game);
    game.SetGlobal("credits", 12);
    game.Step();
    EXPECT_TRUE(Check30Hud_Drew(game, "CONTINUE [12] ?")) << Check30Hud_Texts(game);
    game.KeyDown(kCheck30HudVkPause);
    game.Step();
    game.KeyUp(kCheck30HudVkPause);
    game.Step();
    EXPECT_FALSE(Check30Hud_Drew(game, "CONTINUE [12] ?")) << Check30Hud_Texts(game);
    EXPECT_FALSE(Check30Hud_Drew(game, "GAME OVER")) << Check30Hud_Texts(game);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The pause with fire and a direction held: a held "P" toggles once, and "P"
// with the pad's Start in one frame toggles once.
TEST(Check30Hud_Pause, HeldKeysAndTwoInputsInOneFrame)
{
    GameHarness game;
    Check30Hud_StartAtTitle(game);
    Check30Hud_EnterRoom(game, room_level_1);
    game.KeyDown(90);
    game.KeyDown(39);
    game.Step(3);
    game.KeyDown(kCheck30HudVkPause);
    game.Step(6);
    EXPECT_EQ(game.GlobalReal("pause"), 1);
    game.KeyUp(kCheck30HudVkPause);
    game.Step();
    game.KeyDown(kCheck30HudVkPause);
    game.PadButton(0, 4, true);  // Start
    game.Step();
    game.KeyUp(kCheck30HudVkPause);
    game.PadButton(0, 4, false);
    game.Step();
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    // A game over paused: the text is hidden and its countdown stands still.
    game.SetGlobal("game_over", 1);
    game.SetGlobal("lives", 0);
    game.Step(3);
    EXPECT_TRUE(Check30Hud_Drew(game, "GAME OVER")) << Check30Hud_Texts(game);
    game.SetGlobal("pause", 1);
    game.Step();
    const int32_t ctrl = game.Instances("obj_level_1").at(0);
    const double delay = game.InstanceReal(ctrl, "game_over_delay");
    game.Step(10);
    EXPECT_EQ(game.InstanceReal(ctrl, "game_over_delay"), delay);
    EXPECT_FALSE(Check30Hud_Drew(game, "GAME OVER")) << Check30Hud_Texts(game);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Full screen entered with F6 at each size of the cycle; F5 there leaves it in
// one press, at the next size of the cycle.
TEST(Check30Hud_Window, F5FromFullScreenAtEverySize)
{
    constexpr int32_t kCheck30HudVkF5 = 116;
    constexpr int32_t kCheck30HudVkF6 = 117;
    const int32_t widths[] = {640, 854, 960, 1024, 1280, 640};
    const int32_t heights[] = {360, 480, 540, 576, 720, 360};
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, ""));
    ASSERT_TRUE(Check30Hud_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    auto tap = [&](int32_t key) {
        game.KeyDown(key);
        game.Step();
        game.KeyUp(key);
        game.Step();
    };
    tap(kCheck30HudVkF5);
    ASSERT_TRUE(game.SettleWindow());
    for (int32_t i = 0; i + 1 < 6; ++i) {
        ASSERT_EQ(GameHarness_Real("window_get_width", {}), widths[i]) << i;
        tap(kCheck30HudVkF6);
        ASSERT_TRUE(game.SettleWindow());
        EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 1) << i;
        tap(kCheck30HudVkF5);
        ASSERT_TRUE(game.SettleWindow());
        EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 0) << i;
        EXPECT_EQ(game.GlobalReal("fullscreen"), 0) << i;
        EXPECT_EQ(GameHarness_Real("window_get_width", {}), widths[i + 1]) << i;
        EXPECT_EQ(GameHarness_Real("window_get_height", {}), heights[i + 1]) << i;
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

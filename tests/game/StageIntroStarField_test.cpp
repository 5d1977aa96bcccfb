// The stage intro screen over the star field: the field is a persistent
// object that the title, the title screen's start and the stage ends remove
// before the intro; a stage that places it and is left for a lost ship or a
// continue must not bring it over the black "LEVEL n" screen either.
#include <gtest/gtest.h>

#include <cstdint>

#include "GameHarness.h"
#include "GamePicture.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kStarsVkCoin = 53;     // "5"
constexpr int32_t kStarsVkStart = 49;    // "1"
constexpr int32_t kStarsVkF5 = 116;
constexpr int32_t kStarsVkLeft = 37;
constexpr int32_t kStarsVkConfirm = 90;  // "Z"

bool Stars_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

void Stars_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

// Lit pixels of the picture outside the "LEVEL n" text's band (y 170-195):
// the intro screen is black there.
int32_t Stars_LitOutsideTheText(GameHarness& game)
{
    int32_t lit = 0;
    for (int32_t y = 0; y < 360; y += 2) {
        if (y >= 170 && y <= 195) continue;
        for (int32_t x = 0; x < 640; x += 2) {
            const uint32_t p = GamePicture_Pixel(game, x, y);
            if ((p & 0xFF) > 40 || ((p >> 8) & 0xFF) > 40 || ((p >> 16) & 0xFF) > 40) ++lit;
        }
    }
    return lit;
}

// A game started from the title, in a 640 by 360 window, at the given stage
// with its ship flying.
void Stars_StartAtStage(GameHarness& game, int32_t level, int32_t room, int32_t lives)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, ""));
    ASSERT_TRUE(Stars_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    Stars_Tap(game, kStarsVkF5);
    ASSERT_TRUE(game.SettleWindow());
    Stars_Tap(game, kStarsVkCoin);
    Stars_Tap(game, kStarsVkCoin);
    Stars_Tap(game, kStarsVkStart);
    ASSERT_TRUE(Stars_StepUntilRoom(game, room_interlude, 40));
    game.SetGlobal("level", level);
    game.SetGlobal("lives", lives);
    ASSERT_TRUE(Stars_StepUntilRoom(game, room, 300));
    for (int32_t i = 0; i < 400 && game.Count("obj_player") == 0; ++i) game.Step();
    ASSERT_EQ(game.Count("obj_player"), 1);
    game.Step(60);
    ASSERT_EQ(game.Count("obj_particle_stars"), 1);
}

void Stars_LoseTheShip(GameHarness& game)
{
    GameHarness_Real("variable_instance_set", {Num(game.Instances("obj_player").at(0)), Str("is_alive"), Num(0)});
}

}  // namespace

// A ship lost in stage 7 (which flies over the star field, as stage 5 does)
// leads to a black intro, as in stage 5; the stage has its field again after.
TEST(GameCheck23Shell_IntroStars, LostShipLeavesTheFieldBehind)
{
    for (const auto& [level, room] : {std::pair{5, room_level_5}, std::pair{7, room_level_7}}) {
        GameHarness game;
        Stars_StartAtStage(game, level, room, 3);
        Stars_LoseTheShip(game);
        ASSERT_TRUE(Stars_StepUntilRoom(game, room_interlude, 400)) << level;
        game.Step(60);
        EXPECT_EQ(game.Count("obj_particle_stars"), 0) << level;
        EXPECT_EQ(Stars_LitOutsideTheText(game), 0) << level;
        ASSERT_TRUE(Stars_StepUntilRoom(game, room, 300)) << level;
        game.Step();
        EXPECT_EQ(game.Count("obj_particle_stars"), 1) << level;
        EXPECT_EQ(game.ErrorLines(), "") << level;
    }
}

// The continue's yes in stage 7 brings the intro up black too.
TEST(GameCheck23Shell_IntroStars, ContinueLeavesTheFieldBehind)
{
    GameHarness game;
    Stars_StartAtStage(game, 7, room_level_7, 1);
    Stars_LoseTheShip(game);
    for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") != 1; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    Stars_Tap(game, kStarsVkLeft);
    Stars_Tap(game, kStarsVkConfirm);
    ASSERT_TRUE(Stars_StepUntilRoom(game, room_interlude, 5));
    game.Step(60);
    EXPECT_EQ(game.GlobalReal("lives"), 5);
    EXPECT_EQ(game.Count("obj_particle_stars"), 0);
    EXPECT_EQ(Stars_LitOutsideTheText(game), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

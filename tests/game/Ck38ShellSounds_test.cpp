// What the player hears through one whole game of the shell: the coin and
// start sounds on the title, both cut at the change to the stage intro, a
// silent intro, the ship's arrival and then the stage tune, a pause that holds
// the tune and gives it back, the explosion in place of the tune, a silent
// continue screen, the same again after a continue, the game-over tune, and a
// silent title at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Builtins.h"
#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace Ck38Shell {

using testval::Num;
using testval::Str;

constexpr int32_t kSoundsVkCoin = 53;     // "5"
constexpr int32_t kSoundsVkStart = 49;    // "1"
constexpr int32_t kSoundsVkPause = 80;    // "P"
constexpr int32_t kSoundsVkConfirm = 90;  // "Z"
constexpr int32_t kSoundsAssets = 28;

bool Sounds_Playing(int32_t sound) { return GameHarness_Real("audio_is_playing", {Num(sound)}) > 0.5; }
bool Sounds_Paused(int32_t sound) { return GameHarness_Real("audio_is_paused", {Num(sound)}) > 0.5; }

// The sound assets playing now.
std::vector<int32_t> Sounds_Now()
{
    std::vector<int32_t> out;
    for (int32_t s = 0; s < kSoundsAssets; ++s)
        if (Sounds_Playing(s)) out.push_back(s);
    return out;
}

void Sounds_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

bool Sounds_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

bool Sounds_StepUntilPlaying(GameHarness& game, int32_t sound, int32_t limit)
{
    for (int32_t i = 0; i < limit && !Sounds_Playing(sound); ++i) game.Step();
    return Sounds_Playing(sound);
}

bool Sounds_Drew(const GameHarness& game, const char* text)
{
    for (const std::string& t : game.TextsDrawn())
        if (t == text) return true;
    return false;
}

// From the stage room's entry: the arrival sound at once, the stage tune once
// the entry flight is over, and only then.
void Sounds_ExpectStageEntry(GameHarness& game, const char* when)
{
    game.Step();
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{snd_ship_arrive}) << when;
    ASSERT_TRUE(Sounds_StepUntilPlaying(game, snd_music_level_1, 300)) << when;
    const std::vector<int32_t> ships = game.Instances("obj_player");
    ASSERT_EQ(ships.size(), 1u) << when;
    EXPECT_EQ(game.InstanceReal(ships[0], "is_appearing"), 0) << when;
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{snd_music_level_1}) << when;
}

// The ship is lost: its explosion takes the tune's place until it has sounded.
void Sounds_LoseTheShip(GameHarness& game, const char* when)
{
    game.SetGlobal("lives", 1);
    GameHarness_Real("variable_instance_set", {Num(game.Instances("obj_player")[0]), Str("is_alive"), Num(0)});
    game.Step();
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{snd_ship_explode}) << when;
    for (int32_t i = 0; i < 400 && game.Count("obj_player") > 0; ++i) game.Step();
    ASSERT_EQ(game.Count("obj_player"), 0) << when;
}

}  // namespace Ck38Shell

using namespace Ck38Shell;

TEST(Ck38ShellSounds, AWholeGameSoundsAsThePlayerMeetsIt)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Sounds_StepUntilRoom(game, room_title, 10));
    game.Step(5);
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{});

    // Two coins, then a start: the coin sound, then the start sound over it.
    Sounds_Tap(game, kSoundsVkCoin);
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{snd_coin});
    Sounds_Tap(game, kSoundsVkCoin);
    game.KeyDown(kSoundsVkStart);
    game.Step();
    game.KeyUp(kSoundsVkStart);
    EXPECT_EQ(Sounds_Now(), (std::vector<int32_t>{snd_coin, snd_start}));
    // The change to the stage intro stops what still sounds; the intro is silent.
    ASSERT_TRUE(Sounds_StepUntilRoom(game, room_interlude, 40));
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{});
    for (int32_t i = 0; i < 250 && game.Room() == room_interlude; ++i) {
        game.Step();
        if (game.Room() != room_interlude) break;
        ASSERT_EQ(Sounds_Now(), std::vector<int32_t>{}) << i;
    }
    ASSERT_EQ(game.Room(), room_level_1);
    Sounds_ExpectStageEntry(game, "first ship");

    // A pause holds the tune and the unpause gives it back where it was.
    Sounds_Tap(game, kSoundsVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    EXPECT_TRUE(Sounds_Paused(snd_music_level_1));
    game.Step(30);
    EXPECT_TRUE(Sounds_Paused(snd_music_level_1));
    Sounds_Tap(game, kSoundsVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_FALSE(Sounds_Paused(snd_music_level_1));
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{snd_music_level_1});

    // The last ship with a credit left: the continue screen counts in silence.
    Sounds_LoseTheShip(game, "first loss");
    game.Step(2);
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{});
    for (int32_t i = 0; i < 120; ++i) {
        game.Step();
        ASSERT_EQ(Sounds_Now(), std::vector<int32_t>{}) << i;
    }
    ASSERT_TRUE(Sounds_Drew(game, "SIM"));
    Sounds_Tap(game, kSoundsVkConfirm);
    ASSERT_TRUE(Sounds_StepUntilRoom(game, room_interlude, 10));
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{});
    ASSERT_TRUE(Sounds_StepUntilRoom(game, room_level_1, 250));
    Sounds_ExpectStageEntry(game, "after the continue");

    // No credit left: the game-over tune, then the title, silent again.
    Sounds_LoseTheShip(game, "second loss");
    ASSERT_TRUE(Sounds_StepUntilPlaying(game, snd_game_over, 10));
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{snd_game_over});
    ASSERT_TRUE(Sounds_StepUntilRoom(game, room_title, 900));
    game.Step(5);
    EXPECT_EQ(Sounds_Now(), std::vector<int32_t>{});
    EXPECT_TRUE(Sounds_Drew(game, "INSERT COIN"));
    EXPECT_EQ(game.ErrorLines(), "");
}

// What the player hears when a ship is lost in the boss fight of stage 3 or
// 7: the boss comes back while the next ship is still flying in, so that ship
// finds the boss tune already playing. Its death must still silence the music
// through the explosion and the stage intro, as every other death does.
#include <gtest/gtest.h>

#include <string>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

bool DeathMusic_StepUntilRoomName(GameHarness& game, const std::string& name, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.RoomName() != name; ++i) game.Step();
    return game.RoomName() == name;
}

// The stage's ship with its entry over; false after the limit.
bool DeathMusic_ShipReady(GameHarness& game, int32_t limit)
{
    for (int32_t i = 0; i < limit; ++i) {
        if (game.Count("obj_player") == 1 && game.GlobalReal("respawn") == 0) return true;
        game.SetGlobal("invincible", 1);
        game.Step();
    }
    return false;
}

void DeathMusic_Kill(GameHarness& game)
{
    game.SetGlobal("invincible", 0);
    GameHarness_Real("variable_instance_set", {Num(game.Instances("obj_player").at(0)), Str("is_alive"), Num(0)});
}

bool DeathMusic_Playing(int32_t sound) { return GameHarness_Real("audio_is_playing", {Num(sound)}) == 1; }

}  // namespace

// Stages 3 and 7 bring their boss back ten steps into the entry of a ship
// lost in its fight (stage 5 a thousand steps later, after the entry). Before, that ship never marked the tune as its own, and
// the step after its death stopped the tune it started it again from the top:
// the boss tune ran on through the explosion and the "LEVEL n" screen.
TEST(GameCheck20Player_DeathMusic, ALostShipSilencesTheBossTuneInAFixedStage)
{
    for (const int32_t level : {3, 7}) {
        SCOPED_TRACE(level);
        const int32_t tune = level == 7 ? snd_music_boss_7 : snd_music_boss;
        const std::string stage = "room_level_" + std::to_string(level);
        GameHarness game;
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
        for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
        game.Step();
        game.SetGlobal("level", level);
        game.SetGlobal("lives", 3);
        game.SetGlobal("game_starting", 1);
        GameHarness_Real("room_goto", {Num(room_interlude)});
        ASSERT_TRUE(DeathMusic_StepUntilRoomName(game, stage, 400));
        ASSERT_TRUE(DeathMusic_ShipReady(game, 600));
        // Just before the boss: it comes with its tune while the ship is in play.
        game.SetGlobal("spawn_timer_level", 13990);
        game.Step(20);
        ASSERT_TRUE(DeathMusic_Playing(tune));

        // Two ships lost in the fight; the second found the tune playing.
        for (int32_t loss = 0; loss < 2; ++loss) {
            SCOPED_TRACE(loss);
            DeathMusic_Kill(game);
            game.Step(3);
            ASSERT_EQ(game.InstanceReal(game.Instances("obj_player").at(0), "is_dying"), 1);
            EXPECT_FALSE(DeathMusic_Playing(tune));
            ASSERT_TRUE(DeathMusic_StepUntilRoomName(game, "room_interlude", 600));
            game.Step(10);
            EXPECT_FALSE(DeathMusic_Playing(tune));
            ASSERT_TRUE(DeathMusic_StepUntilRoomName(game, stage, 400));
            ASSERT_TRUE(DeathMusic_ShipReady(game, 600));
            // The boss is back, and its tune with it.
            EXPECT_EQ(game.Count(level == 3 ? "obj_boss_3" : "obj_boss_7"), 1);
            EXPECT_TRUE(DeathMusic_Playing(tune));
        }
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

// The stage music around a boss's death for a ship that found the boss tune
// already playing when its entry ended (stages 3 and 7 bring the boss back
// during the entry of a ship lost in its fight): the boss's death silences
// the tune, and it stays silent through the explosions and the fly-out.
#include <gtest/gtest.h>

#include <string>

#include "Game_AssetIds.h"
#include "StagePlay.h"
#include "TestValues.h"

namespace Ck42Player {

using namespace stage_play;
using testval::Num;

class Ck42PlayerBossTune : public StagePlayTest {
protected:
    bool Ck42Playing(int32_t sound) { return GameHarness_Real("audio_is_playing", {Num(sound)}) > 0.5; }
    // Steps with nothing able to hurt the ship; false once the limit is reached.
    bool Ck42StepUntilReady(int32_t limit)
    {
        for (int32_t i = 0; i < limit; ++i) {
            if (Ship() != kNoone && game.GlobalReal("respawn") < 0.5) return true;
            game.SetGlobal("invincible", 1);
            game.Step();
        }
        return false;
    }
};

TEST_F(Ck42PlayerBossTune, ABossDeathSilencesTheTuneTheShipFoundPlaying)
{
    for (const int32_t level : {3, 7}) {
        SCOPED_TRACE(level);
        const int32_t room = level == 3 ? room_level_3 : room_level_7;
        const int32_t tune = level == 7 ? snd_music_boss_7 : snd_music_boss;
        const char* counter = level == 3 ? "hit_count_boss_3" : "hit_count_boss_7";
        StartStage(level, room);
        game.SetGlobal("lives", 3);
        ASSERT_TRUE(Ck42StepUntilReady(600));
        // The boss comes with its tune; a ship lost in its fight.
        game.SetGlobal("spawn_timer_level", 13990);
        game.Step(20);
        ASSERT_TRUE(Ck42Playing(tune));
        game.SetGlobal("invincible", 0);
        Set(Ship(), "is_alive", 0);
        ASSERT_TRUE(UntilRoom(room_interlude, 600));
        ASSERT_TRUE(UntilRoom(room, 600));
        ASSERT_TRUE(Ck42StepUntilReady(600));
        // The next ship found the tune of the boss, back during its entry.
        ASSERT_TRUE(Ck42Playing(tune));
        ASSERT_EQ(Get(Ship(), "level_song_is_playing"), 0);

        // The boss beaten: from its death on, the tune is not heard again.
        if (level == 7) GameHarness_Real("instance_destroy", {Num(obj_boss_7_canon)});
        game.SetGlobal(counter, 100000);
        int32_t steps = 0;
        while (game.GlobalReal("boss_is_dying") < 0.5 && steps < 60) {
            game.SetGlobal("invincible", 1);
            game.Step();
            ++steps;
        }
        ASSERT_EQ(game.GlobalReal("boss_is_dying"), 1);
        int32_t heard = 0;
        bool destroyed = false;
        for (int32_t i = 0; i < 900 && game.Room() == room; ++i) {
            game.SetGlobal("invincible", 1);
            destroyed = destroyed || game.GlobalReal("boss_is_destroyed") > 0.5;
            if (Ck42Playing(tune)) ++heard;
            game.Step();
        }
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(heard, 0);
        game.Stop();
    }
}

}  // namespace Ck42Player

// The game's flow through the continue screen of a fixed-camera stage, played
// through the harness: the credit the continue takes and the point the stage
// resumes from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCheck18VkLeft = 37;
constexpr int32_t kCheck18VkConfirm = 90;  // "Z"

bool Check18_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

void Check18_Press(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

void Check18_StepUnharmed(GameHarness& game, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i) {
        game.SetGlobal("invincible", 1);
        game.Step();
    }
}

}  // namespace

// The last ship is lost halfway through a segment of the stage's step counter
// with one credit left; the continue takes that credit once, and the stage
// comes back at the start of the segment the ship was lost in (not one
// segment further back, as a second rewind of the counter would give).
TEST(GameCheck18Flow, ContinueInAFixedStageTakesOneCreditAndResumesItsSegment)
{
    struct Check18Stage {
        int32_t level;
        int32_t room;
        double at;
        double expected;
    };
    const Check18Stage stages[] = {
        {3, room_level_3, 5000, 4000},
        {5, room_level_5, 5000, 4001},
        {7, room_level_7, 5000, 4000},
    };
    for (const Check18Stage& st : stages) {
        GameHarness game;
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
        ASSERT_TRUE(Check18_StepUntilRoom(game, room_title, 10));
        game.Step();
        game.SetGlobal("level", st.level);
        game.SetGlobal("game_starting", 1);
        game.SetGlobal("credits", 1);
        game.SetGlobal("lives", 1);
        game.SetGlobal("game_lives", 1);
        GameHarness_Real("room_goto", {Num(room_interlude)});
        ASSERT_TRUE(Check18_StepUntilRoom(game, st.room, 300)) << st.level;
        for (int32_t i = 0; i < 5 && game.Count("obj_player") == 0; ++i) game.Step();
        ASSERT_EQ(game.Count("obj_player"), 1) << st.level;
        game.SetGlobal("spawn_timer_level", st.at);
        game.SetGlobal("score", 1234);
        Check18_StepUnharmed(game, 2);
        game.SetGlobal("invincible", 0);
        GameHarness_Real("variable_instance_set",
                         {Num(game.Instances("obj_player").at(0)), Str("is_alive"), Num(0)});
        for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") != 1; ++i) game.Step();
        ASSERT_EQ(game.GlobalReal("continue_game"), 1) << st.level;
        Check18_Press(game, kCheck18VkLeft);
        Check18_Press(game, kCheck18VkConfirm);
        ASSERT_TRUE(Check18_StepUntilRoom(game, room_interlude, 5)) << st.level;
        EXPECT_EQ(game.GlobalReal("credits"), 0) << st.level;
        EXPECT_EQ(game.GlobalReal("continue_times"), 0) << st.level;
        EXPECT_EQ(game.GlobalReal("lives"), 5) << st.level;
        EXPECT_EQ(game.GlobalReal("score"), 0) << st.level;
        ASSERT_TRUE(Check18_StepUntilRoom(game, st.room, 300)) << st.level;
        for (int32_t i = 0; i < 5 && game.Count("obj_player") == 0; ++i) game.Step();
        ASSERT_EQ(game.Count("obj_player"), 1) << st.level;
        // The new ship's first step: rewound to the segment start, then counted once.
        EXPECT_EQ(game.GlobalReal("spawn_timer_level"), st.expected + 1) << st.level;
        EXPECT_EQ(game.GlobalReal("credits"), 0) << st.level;
        EXPECT_EQ(game.GlobalReal("continue_game"), 0) << st.level;
        EXPECT_EQ(game.GlobalReal("game_over"), 0) << st.level;
        EXPECT_EQ(game.ErrorLines(), "") << st.level;
    }
}

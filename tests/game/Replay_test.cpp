// Recorded input replays frame for frame: text scripts convert to and from
// the "-record" file, and a small game that calls randomize every step,
// recorded on the real clock and played back on the virtual one, draws the
// same numbers in every frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "GameHarness.h"
#include "InputScript.h"
#include "ReplayFixture.h"
#include "ReplayGame.h"
#include "TestValues.h"
#include "input/IO_Record.h"

namespace {

std::vector<double> s_replayDraws;

using testval::Num;

// The one event of the test game: reseed, draw, and fold in the Z key.
void Replay_DiceStep(CInstance*, CInstance*)
{
    GameHarness_Real("randomize", {});
    const double draw = GameHarness_Real("irandom", {Num(1000000)});
    const double z = GameHarness_Real("keyboard_check", {Num(90)});
    s_replayDraws.push_back(draw + (z != 0 ? 1e7 : 0));
}

std::vector<double> Replay_Run(const std::string& game, const std::string& switches, bool realClock,
                               const std::vector<InputEvent>& input, int32_t frames)
{
    s_replayDraws.clear();
    g_ReplayGameStep = Replay_DiceStep;
    GameHarness h(ReplayGame_FillLink);
    // Nothing here looks at the screen: headless.
    EXPECT_TRUE(h.Start(game, "-headless " + switches, realClock));
    for (int32_t f = 0; f < frames; ++f) {
        InputScript_Apply(h, input, f);
        h.Step();
    }
    h.Stop();
    g_ReplayGameStep = nullptr;
    return s_replayDraws;
}

TEST(InputScript, TextAndRecordFileRoundTrip)
{
    const std::string text = "# fire, then move left while firing\n"
                             "2 key down 90\n"
                             "5 key down 37\n"
                             "9 key up 90\n"
                             "12 key up 37\n";
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(InputScript_Parse(text, events, error)) << error;
    ASSERT_EQ(events.size(), 4u);
    std::vector<uint8_t> record;
    ASSERT_TRUE(InputScript_ToRecord(events, 20, record, error)) << error;
    EXPECT_EQ(record.size(), 20u * IO_FRAME_RECORD_BYTES);
    std::vector<InputEvent> back;
    ASSERT_TRUE(InputScript_FromRecord(record, back));
    EXPECT_EQ(back, events);
    EXPECT_EQ(InputScript_Format(back), "2 key down 90\n5 key down 37\n9 key up 90\n12 key up 37\n");

    // Pads and axes live in scripts only; a broken line is named.
    ASSERT_TRUE(InputScript_Parse("3 pad down 0\n4 axis 1 -0.5\n", events, error)) << error;
    EXPECT_EQ(InputScript_Format(events), "3 pad down 0\n4 axis 1 -0.5\n");
    EXPECT_FALSE(InputScript_ToRecord(events, 10, record, error));
    EXPECT_FALSE(InputScript_Parse("1 key down 90\n2 key sideways 90\n", events, error));
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    EXPECT_FALSE(InputScript_FromRecord(std::vector<uint8_t>(IO_FRAME_RECORD_BYTES + 1), back));
}

// randomize seeds from the frame while input is recorded or played back, so
// the replay matches the recording frame for frame.
TEST(Replay, RandomizeEveryStepReplaysFrameForFrame)
{
    ReplayFiles files;
    const std::string game = ReplayGame_Write(files.dir);
    const std::string rec = files.dir + "/run.rec";
    std::vector<InputEvent> input;
    std::string error;
    ASSERT_TRUE(InputScript_Parse("3 key down 90\n8 key up 90\n", input, error)) << error;

    const std::vector<double> recorded = Replay_Run(game, "-record \"" + rec + "\"", true, input, 12);
    const std::vector<double> played = Replay_Run(game, "-playback \"" + rec + "\"", false, {}, 12);
    ASSERT_GE(recorded.size(), 10u);
    EXPECT_EQ(played, recorded);
    // The draws vary from frame to frame, and the key reached the game.
    EXPECT_NE(recorded[0], recorded[1]);
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](double d) { return d >= 1e7; }));

    // On the virtual clock alone, two runs draw the same numbers too.
    EXPECT_EQ(Replay_Run(game, "", false, {}, 6), Replay_Run(game, "", false, {}, 6));

    // The recording converts back to the script that made it.
    std::ifstream in(rec, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<InputEvent> back;
    ASSERT_TRUE(InputScript_FromRecord(bytes, back));
    EXPECT_EQ(back.size(), 2u);
}

}  // namespace

// Title, coin, start, "LEVEL 1" and stage 1 entered: the same frame, room and
// globals on every run.
TEST(Playthrough, TitleCoinStartIntroEntersStage1)
{
    ReplayFixture_Check("title_to_stage1");
}

// One coin: the title, a pause early in stage 1, then every ship lost. The
// words each screen draws are in the recorded end state; they are also
// looked for here, so a re-recording cannot quietly lose them.
TEST(Playthrough, TitlePauseAndGameOverDrawTheirWords)
{
    const std::string actual = ReplayFixture_Check("title_to_game_over");
    const std::pair<const char*, std::vector<const char*>> screens[] = {
        {"drawn 10 ", {"\"HI\"", "\"SCORE\""}},
        {"drawn 250 ", {"\"PAUSED\""}},
        {"drawn last ", {"\"GAME OVER\""}},
    };
    for (const auto& [line, words] : screens) {
        const size_t at = actual.find(std::string("\n") + line);
        ASSERT_NE(at, std::string::npos) << line;
        const std::string drawn = actual.substr(at + 1, actual.find('\n', at + 1) - at - 1);
        for (const char* word : words) EXPECT_THAT(drawn, testing::HasSubstr(word));
    }
}

// A recorded play from the title to stage 1's boss trigger, twice in one
// process: each run reaches the recorded end state, and the two agree.
TEST(Playthrough, TitleToStage1BossTwiceInOneProcess)
{
    const std::string first = ReplayFixture_Check("title_to_boss1");
    const std::string second = ReplayFixture_Check("title_to_boss1");
    EXPECT_EQ(first, second);
}

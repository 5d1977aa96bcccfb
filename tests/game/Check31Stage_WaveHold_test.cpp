// A climbing stage held on a wave or carrier position for longer than what
// came there lasts: a screen bomb's blast, or the continue prompt after the
// last ship. The position keeps matching through the hold; its wave comes
// once, the steps after it logging "[x] " whether the wave still runs or has
// ended, and its carrier comes once, also when the first is gone.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "StagePlay.h"

namespace {

using namespace stage_play;
using testval::Num;

enum class Check31StageHold { kBomb, kContinuePrompt };

struct Check31StageHoldRow {
    const char* name;
    int32_t level;
    int32_t room;
    double checkpoint;  // the restart point the stage is entered at
    int32_t position;   // the wave or carrier position the view is held on
    Check31StageHold hold;
    bool secondary;  // the row's secondary wave ("[+]s ", "[x]s ") is the one held
};

void PrintTo(const Check31StageHoldRow& row, std::ostream* os) { *os << row.name; }

const Check31StageHoldRow kCheck31StageHoldRows[] = {
    // Wave 6 of obj_enemy_9 (about 50 steps) under a bomb blast.
    {"Stage1BombOn2700", 1, room_level_1, 2880, 2700, Check31StageHold::kBomb, false},
    // Wave 5 of obj_enemy_4 (about 100 steps) under a bomb blast.
    {"Stage2BombOn3300", 2, room_level_2, 3520, 3300, Check31StageHold::kBomb, false},
    // Wave 6 of obj_enemy_9 while the continue prompt shows.
    {"Stage6PromptOn2200", 6, room_level_6, 2240, 2200, Check31StageHold::kContinuePrompt, false},
    // Secondary wave 7 of obj_enemy_16 (about 200 steps) while the prompt shows.
    {"Stage4PromptOn700", 4, room_level_4, 960, 700, Check31StageHold::kContinuePrompt, true},
};

class Check31StageWaveHold : public StagePlayTest, public ::testing::WithParamInterface<Check31StageHoldRow> {
protected:
    void Hold(Check31StageHold hold)
    {
        if (hold == Check31StageHold::kBomb) {
            Press(kVkBomb);
            ASSERT_EQ(game.Count("obj_bomb_nucleo"), 1);
        } else {
            // The last ship goes: no room change, the prompt shows over the stage.
            game.SetGlobal("lives", 1);
            GameHarness_Real("instance_destroy", {Num(obj_player)});
            game.Step();
            ASSERT_EQ(game.GlobalReal("continue_game"), 1);
        }
    }

    // The trigger lines of the position's wave, in order, as "+" and "x".
    std::string Lines(int32_t position, bool secondary)
    {
        const std::string all = game.Console();
        const std::string suffix = secondary ? "s " : " ";
        const std::string started = "[+]" + suffix + std::to_string(position);
        const std::string skipped = "[x]" + suffix + std::to_string(position);
        std::string out;
        for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = all.substr(at, end - at);
            if (line == started) out += '+';
            if (line == skipped) out += 'x';
        }
        return out;
    }
};

TEST_P(Check31StageWaveHold, TheWaveComesOnce)
{
    const Check31StageHoldRow& row = GetParam();
    StartStage(row.level, row.room, "checkpoint_y", row.checkpoint);
    game.SetGlobal("game_starting", 0);
    game.DrawEvents(false);
    game.SetGlobal("invincible", 1);
    game.SetGlobal("credits", 1);
    ASSERT_TRUE(ShipReady());
    for (int32_t i = 0; i < 3000 && game.GlobalReal("cur_check_point") != row.position; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("cur_check_point"), row.position);
    ASSERT_EQ(Lines(row.position, row.secondary), "+");
    const char* flag = row.secondary ? "is_check_point_secondary" : "is_check_point";
    ASSERT_EQ(game.GlobalReal(flag), 1);

    Hold(row.hold);
    // Held on the position until the wave there has ended, and on for a while.
    int32_t heldAfterTheWave = 0;
    for (int32_t i = 0; i < 400 && heldAfterTheWave < 20; ++i) {
        game.Step();
        ASSERT_EQ(game.GlobalReal("cur_check_point"), row.position) << "the hold ended at step " << i;
        if (game.GlobalReal(flag) < 0.5 || heldAfterTheWave > 0) ++heldAfterTheWave;
    }
    ASSERT_EQ(heldAfterTheWave, 20) << "the wave outlasted the hold";
    EXPECT_EQ(game.GlobalReal(flag), 0);
    const std::string lines = Lines(row.position, row.secondary);
    EXPECT_EQ(lines, "+" + std::string(lines.size() - 1, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Holds, Check31StageWaveHold, ::testing::ValuesIn(kCheck31StageHoldRows),
                         [](const ::testing::TestParamInfo<Check31StageHoldRow>& info) { return info.param.name; });

// The carrier of 4744 (at x 224) under a blast, which shoots it down, and
// under the prompt, through which it drifts out of the view.
class Check31StageCarrierHold : public Check31StageWaveHold {};

TEST_P(Check31StageCarrierHold, TheCarrierComesOnce)
{
    const Check31StageHoldRow& row = GetParam();
    StartStage(row.level, row.room, "checkpoint_y", row.checkpoint);
    game.SetGlobal("game_starting", 0);
    game.DrawEvents(false);
    game.SetGlobal("invincible", 1);
    game.SetGlobal("credits", 1);
    ASSERT_TRUE(ShipReady());
    for (int32_t i = 0; i < 3000 && game.GlobalReal("cur_check_point") != row.position; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("cur_check_point"), row.position);
    const std::vector<int32_t> first = game.Instances("obj_power_up");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Get(first[0], "x"), 224);
    Hold(row.hold);
    // Held until the carrier is gone, and on for a while.
    int32_t heldAfterTheCarrier = 0;
    for (int32_t i = 0; i < 900 && heldAfterTheCarrier < 10; ++i) {
        game.Step();
        ASSERT_EQ(game.GlobalReal("cur_check_point"), row.position) << "the hold ended at step " << i;
        if (!Exists(first[0]) || heldAfterTheCarrier > 0) ++heldAfterTheCarrier;
    }
    ASSERT_EQ(heldAfterTheCarrier, 10) << "the carrier outlasted the hold";
    // The consolation carrier of the lost ship comes down the middle; none
    // other from the position.
    const std::vector<int32_t> now = game.Instances("obj_power_up");
    EXPECT_EQ(std::count_if(now.begin(), now.end(), [&](int32_t id) { return Get(id, "x") == 224; }), 0);
}

const Check31StageHoldRow kCheck31StageCarrierHoldRows[] = {
    {"Stage1BombOn4744", 1, room_level_1, 4800, 4744, Check31StageHold::kBomb, false},
    {"Stage1PromptOn4744", 1, room_level_1, 4800, 4744, Check31StageHold::kContinuePrompt, false},
};

INSTANTIATE_TEST_SUITE_P(Holds, Check31StageCarrierHold, ::testing::ValuesIn(kCheck31StageCarrierHoldRows),
                         [](const ::testing::TestParamInfo<Check31StageHoldRow>& info) { return info.param.name; });

}  // namespace

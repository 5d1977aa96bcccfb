// Rules of the shell and the stages as a player meets them: a restart from a
// checkpoint and a continue (what each keeps and what starts afresh), coin
// credits without a cap, the climb's speed and the playfield of every stage,
// and where the HUD and the title draw their score rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "StagesTest.h"
#include "TestValues.h"

// Stage1_test.cpp
uint32_t StageTest_GuiPixel(GameHarness& game, int32_t x, int32_t y);

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCheckVkCoin = 53;     // "5"
constexpr int32_t kCheckVkConfirm = 90;  // "Z"
constexpr uint32_t kCheckWhite = 0xFFFFFFFFu;

void Check_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

bool Check_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

bool Check_Drew(const GameHarness& game, const std::string& text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

// The title reached, with the full-screen switch of its first frame settled:
// keys pressed while the window changes mode can be lost.
bool Check_StartAtTitle(GameHarness& game, bool draw)
{
    if (!game.Start(OSTREL_GAME_DATA, draw ? "" : "-headless") || !Check_StepUntilRoom(game, room_title, 10))
        return false;
    game.Step();
    return game.SettleWindow();
}

double Check_ViewBottom()
{
    const double camera = GameHarness_Real("view_get_camera", {Num(0)});
    return GameHarness_Real("camera_get_view_y", {Num(camera)}) + 360;
}

// The title reached, then stage 1 entered as the interlude enters it, the
// view's bottom at `checkpoint`.
void Check_EnterStage1(GameHarness& game, double checkpoint,
                       const std::vector<std::pair<const char*, double>>& globals, bool draw = false)
{
    ASSERT_TRUE(Check_StartAtTitle(game, draw));
    game.SetGlobal("checkpoint_y", checkpoint);
    game.SetGlobal("respawn", 1);
    game.SetGlobal("initialized", 1);
    for (const auto& [name, value] : globals) game.SetGlobal(name, value);
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step();
    ASSERT_EQ(game.Room(), room_level_1);
    game.Step();
}

// The bounding box of the white pixels of a GUI rectangle; empty (x0 > x1)
// when there are none.
struct CheckBox {
    int32_t x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
CheckBox Check_WhiteBox(GameHarness& game, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    CheckBox box;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            if (StageTest_GuiPixel(game, x, y) != kCheckWhite) continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x);
            box.y1 = std::max(box.y1, y);
        }
    return box;
}

// A text of `chars` 8-pixel glyphs drawn from (x, y): its white pixels
// start within the first glyph's cell and end within the last one's.
void Check_TextAt(GameHarness& game, const char* what, int32_t x, int32_t y, int32_t chars)
{
    const CheckBox box = Check_WhiteBox(game, x - 6, y - 1, x + 8 * chars + 6, y + 9);
    EXPECT_GE(box.x0, x) << what;
    EXPECT_LT(box.x0, x + 8) << what;
    EXPECT_GE(box.y0, y) << what;
    EXPECT_LT(box.y0, y + 3) << what;
    EXPECT_GE(box.x1, x + 8 * (chars - 1)) << what;
    EXPECT_LT(box.x1, x + 8 * chars) << what;
    EXPECT_LT(box.y1, y + 8) << what;
}

}  // namespace

// A ship lost past a checkpoint: the stage room starts again through the
// interlude with the view's bottom on the checkpoint, the score, high score,
// credits and bombs kept, one life fewer, and the stage's own state fresh:
// wave flags down, mini-boss alarm at 60 seconds, first mini-boss on the left.
TEST(StageCheckRestart, LostShipRestartsAtTheCheckpointPassed)
{
    GameHarness game;
    Check_EnterStage1(game, 4160, {{"lives", 3}, {"bombs", 2}, {"score", 2500}, {"credits", 1}});
    game.SetGlobal("respawn", 0);
    // Past the band 3520..4160: the checkpoint is 4160.
    const double camera = GameHarness_Real("view_get_camera", {Num(0)});
    GameHarness_Real("camera_set_view_pos", {Num(camera), Num(0), Num(3700 - 360)});
    game.SetGlobal("is_check_point", 1);
    game.Step(2);
    ASSERT_EQ(game.GlobalReal("checkpoint_y"), 4160);
    ASSERT_EQ(game.GlobalReal("highscore"), 2500);
    const int32_t controller = game.Instances("obj_level_1").at(0);
    GameHarness_Real("variable_instance_set", {Num(controller), Str("mini_boss_toggle"), Num(1)});

    const std::vector<int32_t> ship = game.Instances("obj_player");
    ASSERT_EQ(ship.size(), 1u);
    GameHarness_Real("instance_destroy", {Num(ship[0])});
    ASSERT_TRUE(Check_StepUntilRoom(game, room_interlude, 5));
    EXPECT_EQ(game.GlobalReal("lives"), 2);
    ASSERT_TRUE(Check_StepUntilRoom(game, room_level_1, 210));
    game.Step();
    EXPECT_EQ(Check_ViewBottom(), 4160);
    EXPECT_EQ(game.GlobalReal("respawn"), 1);
    const std::pair<const char*, double> kept[] = {
        {"lives", 2}, {"score", 2500}, {"highscore", 2500}, {"bombs", 2}, {"credits", 1},
        {"continue_times", 1}, {"level", 1}, {"checkpoint_y", 4160}, {"is_check_point", 0},
        {"is_check_point_secondary", 0}, {"view_speed", 0},
    };
    for (const auto& [name, value] : kept) EXPECT_EQ(game.GlobalReal(name), value) << name;
    const int32_t fresh = game.Instances("obj_level_1").at(0);
    EXPECT_EQ(game.InstanceReal(fresh, "mini_boss_toggle"), 0);
    EXPECT_NEAR(Instance_FindById(fresh)->GetAlarm(0), 3600, 2);
    EXPECT_EQ(game.Count("obj_player"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The last ship gone with two credits: the continue takes one credit and one
// continue, zeroes the score but not the high score, gives five lives (skill
// 1) and restarts the same stage at its checkpoint; the bombs are kept.
TEST(StageCheckRestart, ContinueRestartsTheStageAtItsCheckpoint)
{
    GameHarness game;
    Check_EnterStage1(game, 3520, {{"lives", 1}, {"bombs", 1}, {"score", 7000}, {"credits", 2}});
    game.SetGlobal("respawn", 0);
    game.Step();
    ASSERT_EQ(game.GlobalReal("highscore"), 7000);
    game.SetGlobal("lives", 0);
    GameHarness_Real("instance_destroy", {Num(obj_player), Num(0)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_EQ(game.Count("obj_player"), 0);
    EXPECT_EQ(game.GlobalReal("continue_times"), 2);
    game.Step();  // the screen's first step selects "SIM"
    Check_Tap(game, kCheckVkConfirm);
    ASSERT_TRUE(Check_StepUntilRoom(game, room_interlude, 5));
    ASSERT_TRUE(Check_StepUntilRoom(game, room_level_1, 210));
    game.Step();
    EXPECT_EQ(Check_ViewBottom(), 3520);
    const std::pair<const char*, double> after[] = {
        {"lives", 5},        {"score", 0},  {"highscore", 7000},  {"credits", 1},   {"continue_times", 1},
        {"continue_game", 0}, {"game_over", 0}, {"level", 1},     {"bombs", 1},     {"checkpoint_y", 3520},
    };
    for (const auto& [name, value] : after) EXPECT_EQ(game.GlobalReal(name), value) << name;
    EXPECT_EQ(game.Count("obj_player"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Coins have no upper limit, on the title and in a stage; the title's credit
// line and a stage's continue prompt show the count past nine.
TEST(StageCheckCredits, CoinsAddWithoutALimit)
{
    GameHarness game;
    ASSERT_TRUE(Check_StartAtTitle(game, false));
    for (int32_t i = 0; i < 11; ++i) Check_Tap(game, kCheckVkCoin);
    EXPECT_EQ(game.GlobalReal("credits"), 11);
    EXPECT_EQ(game.GlobalReal("continue_times"), 11);
    EXPECT_TRUE(Check_Drew(game, "CREDIT: 11"));
    game.SetGlobal("credits", 1e6);
    Check_Tap(game, kCheckVkCoin);
    EXPECT_EQ(game.GlobalReal("credits"), 1e6 + 1);
    EXPECT_TRUE(Check_Drew(game, "CREDIT: 1000001"));

    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.SetGlobal("credits", 11);
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    Check_Tap(game, kCheckVkCoin);
    EXPECT_EQ(game.GlobalReal("credits"), 12);
    EXPECT_EQ(game.GlobalReal("continue_times"), 12);
    game.SetGlobal("lives", 0);
    game.Step(2);
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_TRUE(Check_Drew(game, "CONTINUE [12] ?"));
    EXPECT_EQ(game.ErrorLines(), "");
}

// The stages' climb: 0.4 px a step on the climbing stages 2, 4 and 6, the
// camera standing on the fixed-camera stages 3, 5 and 7, with the playfield
// 185 px inside the 640 px view on each side.
class StageCheckScroll : public StageScene, public ::testing::WithParamInterface<int32_t> {};

TEST_P(StageCheckScroll, ClimbSpeedAndPlayfield)
{
    const int32_t level = GetParam();
    const bool fixed = level == 3 || level == 5 || level == 7;
    Enter(level, fixed ? 500 : 4000);
    Play(2);
    const double before = Check_ViewBottom();
    Play(10);
    EXPECT_EQ(game.GlobalReal("view_speed"), fixed ? 0 : 0.4);
    // The camera keeps single-precision coordinates.
    EXPECT_NEAR(before - Check_ViewBottom(), fixed ? 0 : 4, 0.01);
    if (fixed) {
        EXPECT_EQ(Check_ViewBottom(), 360);
    }
    EXPECT_EQ(game.GlobalReal("x_camera_playfield_begin"), 185);
    EXPECT_EQ(game.GlobalReal("x_camera_playfield_end"), 455);
    EXPECT_NEAR(game.GlobalReal("y_camera_end") - game.GlobalReal("y_camera_begin"), 360, 1e-6);
    // Paused, the climb halts.
    game.SetGlobal("pause", 1);
    game.Step(2);
    const double paused = Check_ViewBottom();
    game.Step(5);
    EXPECT_EQ(game.GlobalReal("view_speed"), 0);
    EXPECT_EQ(Check_ViewBottom(), paused);
    EXPECT_EQ(game.ErrorLines(), "");
}

INSTANTIATE_TEST_SUITE_P(Stages, StageCheckScroll, ::testing::Range(2, 8));

// Where the score rows are drawn: in a stage "HI" at (300, 15), the high score
// at (310, 25), "SCORE" at (200, 15) and the score at (210, 25); on the title
// the same five pixels higher.
TEST(StageCheckHud, ScoreRowsAtTheirPlaces)
{
    GameHarness game;
    Check_EnterStage1(game, 4880, {{"score", 1234}, {"highscore", 98765}}, true);
    game.Step(2);
    Check_TextAt(game, "stage HI", 300, 15, 2);
    Check_TextAt(game, "stage high score", 310, 25, 8);
    Check_TextAt(game, "stage SCORE", 200, 15, 5);
    Check_TextAt(game, "stage score", 210, 25, 8);

    GameHarness_Real("room_goto", {Num(room_title)});
    ASSERT_TRUE(Check_StepUntilRoom(game, room_title, 5));
    game.SetGlobal("highscore", 98765);
    game.Step(2);
    Check_TextAt(game, "title HI", 300, 10, 2);
    Check_TextAt(game, "title high score", 310, 20, 8);
    Check_TextAt(game, "title SCORE", 200, 10, 5);
    Check_TextAt(game, "title score", 210, 20, 8);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The HUD's stage icons: one per stage already played, 12 px apart and ending
// at x 440 on y 350; none left of the first.
class StageCheckIcons : public StageScene, public ::testing::WithParamInterface<int32_t> {};

TEST_P(StageCheckIcons, OneIconPerStagePlayed)
{
    const int32_t level = GetParam();
    Enter(level, level == 3 || level == 5 || level == 7 ? 0 : 4880, {}, true);
    game.Step();
    const uint32_t blue = 0xFF000000u | (0xe8u << 16) | (0x78u << 8) | 0x3au;  // the icon's top row
    for (int32_t k = 0; k <= level - 2; ++k)
        EXPECT_EQ(StageTest_GuiPixel(game, 440 - 12 * (level - 2 - k) + 4, 351), blue) << "icon " << k;
    EXPECT_NE(StageTest_GuiPixel(game, 440 - 12 * (level - 1) + 4, 351), blue);
    EXPECT_NE(StageTest_GuiPixel(game, 452 + 4, 351), blue);
    EXPECT_EQ(game.ErrorLines(), "");
}

INSTANTIATE_TEST_SUITE_P(Stages, StageCheckIcons, ::testing::Range(2, 8));

// A ship lost in the boss fight of a climbing stage: the room starts again at
// the top with the fight still on; the fight's carrier waits for the entry
// and comes on the first step after it, from the top centre, then not again
// for 1800 steps.
TEST(StageCheckRestart, RestartInTheBossFightKeepsTheFight)
{
    GameHarness game;
    Check_EnterStage1(game, 360, {{"boss_is_alive", 1}, {"invincible", 1}});
    EXPECT_EQ(Check_ViewBottom(), 360);
    EXPECT_EQ(game.GlobalReal("view_speed"), 0);
    game.Step(3);
    EXPECT_EQ(game.Count("obj_power_up"), 0);
    game.SetGlobal("respawn", 0);
    game.Step();
    const std::vector<int32_t> carrier = game.Instances("obj_power_up");
    ASSERT_EQ(carrier.size(), 1u);
    EXPECT_EQ(game.InstanceReal(carrier[0], "x"), 320);
    EXPECT_EQ(game.InstanceReal(carrier[0], "y"), 0);
    const int32_t controller = game.Instances("obj_level_1").at(0);
    EXPECT_EQ(game.InstanceReal(controller, "boss_power_up_timer"), 1800);
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

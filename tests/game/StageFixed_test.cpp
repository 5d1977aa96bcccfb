// The fixed-camera family of the stage controller, run in the stage 3 room by
// a description of the test's own (bound to obj_level_3's rows in place of
// the game's): the step counter and its triggers, the rewind after a new
// ship, the parallax layers, the boss the controller brings in.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"
#include "link/Game_Link.h"
#include "stages/Stage_Desc.h"

// Stage1_test.cpp
uint32_t StageTest_GuiPixel(GameHarness& game, int32_t x, int32_t y);

namespace {

using testval::Num;

const StageRow kFixedTestRows[] = {
    {300, 10, 6, -1, 0, nullptr, nullptr},
    {400, 0, 7, -1, kStageRowLogSecondaryStart, nullptr, nullptr},
    {450, 0, 0, -1, 0, nullptr,
     [](GameCtx& c, const StageDesc&) {
         Call<"instance_create_layer">(c, 185, -220, ::Str<"enemiesunder">(), obj_platform_1);
     }},
};
const StageRewind kFixedTestRewinds[] = {{100, 0}, {300, 100}, {600, 300}};
const StageParallax kFixedTestParallax[] = {
    {&::Str<"parallax_1">, 2.5}, {&::Str<"parallax_2">, 1.5}, {&::Str<"parallax_3">, 0.8}, {&::Str<"parallax_floor">, 0.5}};

const StageDesc kFixedTestStage = {
    .stage = 3,
    .family = StageFamily::kFixed,
    .createRow = "txs_Object_obj_level_3_Create_0",
    .stepRow = "txs_Object_obj_level_3_Step_0",
    .drawGuiRow = "txs_Object_obj_level_3_Draw_64",
    .escRow = "txs_Object_obj_level_3_Keyboard_27",
    .f1Row = "txs_Object_obj_level_3_Keyboard_112",
    .f4Row = "txs_Object_obj_level_3_Keyboard_115",
    .f3Row = nullptr,
    .alarms = {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}},
    .onCreate = nullptr,
    .bands = nullptr,
    .bandCount = 0,
    .top = 0,
    .carriers = nullptr,
    .carrierCount = 0,
    .startShipY = 0,
    .rows = kFixedTestRows,
    .rowCount = std::size(kFixedTestRows),
    .secondaryLog = StageSecondaryLog::kNone,
    .pairGuard = {obj_enemy_2, obj_enemy_12},
    .pairDepth = true,
    .rankEnemy = -1,
    .parallax = kFixedTestParallax,
    .parallaxCount = std::size(kFixedTestParallax),
    .rewinds = kFixedTestRewinds,
    .rewindCount = std::size(kFixedTestRewinds),
    .rewindAbove = 590,
    .bossAt = 500,
    .bossObject = obj_boss_3,
    .bossMusic = snd_music_boss,
    .bossTimers = nullptr,
    .extraKinds = {2, 12},
    .extraSingle = -1,
    .censusGate = nullptr,
    .faderDepth = -999,
};

// The game's link with obj_level_3's events run by the test description.
void FixedTest_FillLink(CompiledCodeLink* link)
{
    Game_FillCompiledLink(link);
    std::vector<GameFunction> mine;
    StageController_AddEvents<kFixedTestStage>(mine);
    for (int32_t i = 0; i < link->functionCount; ++i)
        for (const GameFunction& f : mine)
            if (std::string(link->functions[i].name) == f.name) link->functions[i].fn = f.fn;
}

class StageFixed : public ::testing::Test {
protected:
    GameHarness game{FixedTest_FillLink};

    void Enter(double counter, bool draw = false)
    {
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, draw ? "" : "-headless"));
        for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
        game.SetGlobal("spawn_timer_level", counter);
        game.SetGlobal("respawn", 1);
        GameHarness_Real("room_goto", {Num(room_level_3)});
        game.Step();
        ASSERT_EQ(game.Room(), room_level_3);
        if (!draw) game.DrawEvents(false);
        game.Step();  // the controller's first step
    }

    double Vspeed(const char* layer)
    {
        return GameHarness_Real("layer_get_vspeed", {Num(GameHarness_Real("layer_get_id", {testval::Str(layer)}))});
    }

    // The console's trigger lines, in order.
    std::string Log()
    {
        std::string out;
        const std::string all = game.Console();
        for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
            if (all.compare(at, 4, "[+] ") == 0 || all.compare(at, 4, "[x] ") == 0) out += all.substr(at, end + 1 - at);
        return out;
    }
};

}  // namespace

// Rewind table of a new ship: t <= 100 -> 0, <= 300 -> 100, <= 600 -> 300,
// above -> 590; the step then counts one.
TEST_F(StageFixed, NewShipRewindsTheCounterToItsSegment)
{
    const std::pair<double, double> cases[] = {{0, 0}, {100, 0}, {101, 100}, {300, 100}, {301, 300}, {601, 590}};
    for (const auto& [from, to] : cases) EXPECT_EQ(StageRewind_Apply(kFixedTestStage, from), to) << from;
    Enter(450);
    EXPECT_EQ(game.Count("obj_player"), 1);
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 301);
    EXPECT_EQ(game.GlobalReal("x_camera_playfield_begin"), 185);
    EXPECT_EQ(game.GlobalReal("x_camera_playfield_end"), 455);
    EXPECT_EQ(game.GlobalReal("y_camera_end"), 360);
    EXPECT_EQ(game.GlobalReal("view_speed"), 0);
}

// The counter runs one a step (also during the ship's entry); each row
// matches on one step; paused, the counter stands and the row matches again.
TEST_F(StageFixed, CounterFiresItsRowsAndStandsWhilePaused)
{
    Enter(0);
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 1);
    game.Step(298);
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 299);
    EXPECT_EQ(Log(), "");
    game.Step();
    EXPECT_EQ(Log(), "[+] 300\n");
    EXPECT_EQ(game.GlobalReal("primary_wave"), 10);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 6);
    game.SetGlobal("pause", 1);
    game.Step(2);
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 300);
    EXPECT_EQ(Log(), "[+] 300\n[x] 300\n[x] 300\n");
    game.SetGlobal("pause", 0);
    // 400: a secondary-only row that logs its start; not while busy.
    game.SetGlobal("is_check_point_secondary", 0);
    game.Step(100);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 7);
    EXPECT_EQ(Log(), "[+] 300\n[x] 300\n[x] 300\n[+] 400\n");
    // 450: a set piece on the match.
    game.Step(50);
    EXPECT_EQ(game.Count("obj_platform_1"), 1);
}

// The four parallax layers scroll at their speeds, and stop while paused.
TEST_F(StageFixed, ParallaxLayersStopWhilePaused)
{
    Enter(0);
    const std::pair<const char*, double> layers[] = {
        {"parallax_1", 2.5}, {"parallax_2", 1.5}, {"parallax_3", 0.8}, {"parallax_floor", 0.5}};
    for (const auto& [layer, speed] : layers) EXPECT_NEAR(Vspeed(layer), speed, 1e-6) << layer;
    game.SetGlobal("pause", 1);
    game.Step();
    for (const auto& [layer, speed] : layers) EXPECT_EQ(Vspeed(layer), 0) << layer;
    game.SetGlobal("pause", 0);
    game.Step();
    for (const auto& [layer, speed] : layers) EXPECT_NEAR(Vspeed(layer), speed, 1e-6) << layer;
}

// At its count the controller brings the boss in above the view, once, and
// starts the boss music.
TEST_F(StageFixed, BossComesAtItsCountOnce)
{
    Enter(490);  // rewound to 300
    game.SetGlobal("spawn_timer_level", 498);
    game.Step();
    EXPECT_EQ(game.Count("obj_boss_3"), 0);
    game.Step();
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 500);
    EXPECT_EQ(game.Count("obj_boss_3"), 1);
    // Paused on 500 the trigger matches again, but the boss is there.
    game.SetGlobal("pause", 1);
    game.Step(3);
    const std::vector<int32_t> boss = game.Instances("obj_boss_3");
    ASSERT_EQ(boss.size(), 1u);
    EXPECT_EQ(game.InstanceReal(boss[0], "x"), 320);
    EXPECT_EQ(game.InstanceReal(boss[0], "y"), -32);
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
    EXPECT_EQ(game.GlobalReal("current_song"), snd_music_boss);
}

// The HUD of stage 3: one icon for each stage already played, ending at x 440.
TEST_F(StageFixed, HudShowsTheStagesAlreadyPlayed)
{
    Enter(0, true);
    game.Step();
    const uint32_t blue = 0xFF000000u | (0xe8u << 16) | (0x78u << 8) | 0x3au;  // the icon's top row
    EXPECT_EQ(StageTest_GuiPixel(game, 428 + 4, 351), blue);
    EXPECT_EQ(StageTest_GuiPixel(game, 440 + 4, 351), blue);
    EXPECT_NE(StageTest_GuiPixel(game, 416 + 4, 351), blue);
}

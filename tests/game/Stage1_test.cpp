// Stage 1's controller played through the harness: the camera's climb with
// its log of wave triggers, the checkpoint ladder, the first carrier, the boss
// trigger at the top, the lives-out decision, the stage end, the HUD and the
// developer keys. Where the ship would keep `respawn` and its own position,
// the tests set them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "GameHarness.h"
#include "GamePicture.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

// Window pixel under a point of the GUI layer (mapped over the picture).
uint32_t StageTest_GuiPixel(GameHarness& game, int32_t x, int32_t y)
{
    return GamePicture_Pixel(game, x + 0.5, y + 0.5, GameHarness_Real("display_get_gui_width", {}),
                             GameHarness_Real("display_get_gui_height", {}));
}

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kStageVkEsc = 27;
constexpr int32_t kStageVkF1 = 112;
constexpr int32_t kStageVkF4 = 115;
constexpr int32_t kStageVkCoin = 53;

// A logged trigger line and the frame it came in.
struct StageLogLine {
    std::string text;
    int64_t frame;
    double position;  // cur_check_point after that frame
};

class Stage1 : public ::testing::Test {
protected:
    GameHarness game;

    // Draw events run without drawing only for a test that sets this before
    // Enter (the game-over sequence runs in the HUD's draw event).
    bool m_drawEvents = false;

    // The title reached, then stage 1 entered with the view's bottom at
    // `checkpoint`, as the interlude enters it (respawn and initialized set).
    // Without drawing unless a test reads pixels, and without draw events
    // unless it reads pixels or asks for them.
    void Enter(double checkpoint, const std::vector<std::pair<const char*, double>>& globals = {},
               bool draw = false)
    {
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, draw ? "" : "-headless"));
        for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
        ASSERT_EQ(game.Room(), room_title);
        game.Step(20);
        game.SetGlobal("checkpoint_y", checkpoint);
        game.SetGlobal("game_starting", 1);
        game.SetGlobal("respawn", 1);
        game.SetGlobal("initialized", 1);
        for (const auto& [name, value] : globals) game.SetGlobal(name, value);
        GameHarness_Real("room_goto", {Num(room_level_1)});
        game.Step();
        ASSERT_EQ(game.Room(), room_level_1);
        if (!draw && !m_drawEvents) game.DrawEvents(false);
        game.Step();  // the controller's first step
    }

    // Steps with the ship's entry over, collecting the new trigger lines.
    void Play(int32_t frames, std::vector<StageLogLine>* log = nullptr)
    {
        for (int32_t i = 0; i < frames; ++i) {
            game.SetGlobal("respawn", 0);
            game.Step();
            if (log) Collect(*log);
        }
    }

    // The trigger lines logged since the last call (the log goes to the
    // release console, between the error and debug consoles' lines).
    void Collect(std::vector<StageLogLine>& log)
    {
        const std::string all = game.Console();
        size_t seen = 0;
        for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
            if (all.compare(at, 4, "[+] ") != 0 && all.compare(at, 4, "[x] ") != 0) continue;
            if (seen++ < m_seen) continue;
            log.push_back({all.substr(at, end - at), game.Frames(), game.GlobalReal("cur_check_point")});
        }
        m_seen = seen;
    }

    // The one instance of an object, expected at (x, y); -1 when not one.
    int32_t ExpectOneAt(const char* object, double x, double y)
    {
        const std::vector<int32_t> ids = game.Instances(object);
        EXPECT_EQ(ids.size(), 1u) << object;
        if (ids.size() != 1) return -1;
        EXPECT_EQ(game.InstanceReal(ids[0], "x"), x) << object;
        EXPECT_EQ(game.InstanceReal(ids[0], "y"), y) << object;
        return ids[0];
    }

    double ViewY() { return GameHarness_Real("camera_get_view_y", {Num(GameHarness_Real("view_get_camera", {Num(0)}))}); }

private:
    size_t m_seen = 0;
};

// RGB of a palette colour as read back (red in the low byte, alpha opaque).
constexpr uint32_t StageTest_Rgba(uint32_t rgb)
{
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace

TEST_F(Stage1, EntryPlacesTheViewAndTheShipAndHaltsWhileTheShipEnters)
{
    Enter(4880);
    ExpectOneAt("obj_player", 320, 4904);
    EXPECT_EQ(game.GlobalReal("game_starting"), 0);
    EXPECT_EQ(game.GlobalReal("y_camera_begin"), 4520);
    EXPECT_EQ(game.GlobalReal("y_camera_end"), 4880);
    EXPECT_EQ(game.GlobalReal("x_camera_playfield_begin"), 185);
    EXPECT_EQ(game.GlobalReal("x_camera_playfield_end"), 455);
    EXPECT_EQ(game.GlobalReal("cur_check_point"), 4880);
    // While respawn holds the scroll stands still.
    game.Step(5);
    EXPECT_EQ(game.GlobalReal("view_speed"), 0);
    EXPECT_EQ(ViewY(), 4520);
    // Pause and a screen bomb halt it too; without them it climbs 0.4 a step.
    game.SetGlobal("pause", 1);
    Play(3);
    EXPECT_EQ(ViewY(), 4520);
    game.SetGlobal("pause", 0);
    const int32_t bomb = game.Create("obj_bomb_nucleo", 320, 4700);
    Play(3);
    EXPECT_EQ(ViewY(), 4520);
    GameHarness_Real("instance_destroy", {Num(bomb)});
    Play(10);
    EXPECT_NEAR(ViewY(), 4520 - 0.4 * 10, 1e-2);
    EXPECT_DOUBLE_EQ(game.GlobalReal("view_speed"), 0.4);
    EXPECT_EQ(game.Count("obj_player"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The whole climb (F1 on): every wave position in the order of the table,
// each logged on every step that rounds to it: "[+] " on its first step
// where the spawner has ended the last wave (all but 2900, met while 3200's
// runs), "[x] " after; the ladder; the first carrier at 4744; the boss
// trigger at the top.
TEST_F(Stage1, ClimbLogsTheWaveTriggersInOrderAndReachesTheBoss)
{
    Enter(4880, {{"invincible", 1}});
    std::vector<StageLogLine> log;
    const std::pair<double, double> ladder[] = {{4880, 4880}, {4800, 4880}, {4799, 4800}, {4160, 4800},
                                                 {4159, 4160}, {3520, 4160}, {3519, 3520}, {961, 1600},
                                                 {960, 1600},  {959, 960},   {361, 960},   {360, 360}};
    size_t nextLadder = 0;
    bool carrierChecked = false;
    const int64_t start = game.Frames();
    while (game.GlobalReal("y_camera_begin") > 0 && game.Frames() - start < 12000) {
        Play(1, &log);
        const double p = game.GlobalReal("cur_check_point");
        if (nextLadder < std::size(ladder) && p == ladder[nextLadder].first) {
            EXPECT_EQ(game.GlobalReal("checkpoint_y"), ladder[nextLadder].second) << "at " << p;
            ++nextLadder;
        }
        if (!carrierChecked && p == 4744) {
            carrierChecked = true;
            EXPECT_EQ(game.GlobalReal("is_power_up"), 1);
            ExpectOneAt("obj_power_up", 224, 4744 - 360);
            EXPECT_EQ(game.Count("obj_power_up_effect"), 1);
        }
    }
    EXPECT_TRUE(carrierChecked);
    EXPECT_EQ(nextLadder, std::size(ladder));
    // 4520 px at 0.4 a step (the view's position accumulates in single precision).
    EXPECT_NEAR(game.Frames() - start, 11300, 10);

    const int32_t positions[] = {4800, 4300, 3900, 3300, 3200, 2900, 2700, 2500, 2300, 1600, 1500, 1000, 700};
    size_t at = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        const int32_t p = std::stoi(log[i].text.substr(4));
        if (i > 0 && p != std::stoi(log[i - 1].text.substr(4))) ++at;
        ASSERT_LT(at, std::size(positions)) << log[i].text;
        EXPECT_EQ(p, positions[at]) << "line " << i;
        EXPECT_EQ(log[i].position, p) << "line " << i;
        const bool starts = (i == 0 || p != std::stoi(log[i - 1].text.substr(4))) && p != 2900;
        EXPECT_EQ(log[i].text.substr(0, 4), starts ? "[+] " : "[x] ") << "line " << i;
        // One line a step while the position holds.
        if (i > 0 && p == std::stoi(log[i - 1].text.substr(4))) {
            EXPECT_EQ(log[i].frame, log[i - 1].frame + 1);
        }
    }
    EXPECT_EQ(at, std::size(positions) - 1);
    // Two or three steps per position.
    for (int32_t p : positions) {
        int32_t n = 0;
        for (const StageLogLine& l : log) n += std::stoi(l.text.substr(4)) == p;
        EXPECT_TRUE(n == 2 || n == 3) << p << ": " << n;
    }
    EXPECT_EQ(game.GlobalReal("primary_wave"), 6);
    EXPECT_EQ(game.GlobalReal("is_check_point"), 0);

    // The top: the scroll stops for good and the boss fight starts.
    Play(1);
    EXPECT_EQ(game.GlobalReal("cur_check_point"), 360);
    EXPECT_EQ(game.GlobalReal("checkpoint_y"), 360);
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
    EXPECT_EQ(game.GlobalReal("view_speed"), 0);
    EXPECT_EQ(game.GlobalReal("current_song"), snd_music_boss);
    EXPECT_EQ(GameHarness_Real("audio_is_playing", {Num(snd_music_boss)}), 1);
    const double top = ViewY();
    Play(5);
    EXPECT_EQ(ViewY(), top);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Restarted at the top: the boss trigger, its first carrier in the same step,
// the secondary wave of the boss fight; then a period of 800 steps.
TEST_F(Stage1, TopOfTheRoomStartsTheBossFight)
{
    Enter(360, {{"respawn", 0}, {"invincible", 1}});
    // No spawner: the secondary wave runs until the test ends it.
    GameHarness_Real("instance_destroy", {Num(obj_enemy_spawner_secondary)});
    EXPECT_EQ(game.GlobalReal("y_camera_begin"), 0);
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
    EXPECT_EQ(game.GlobalReal("current_song"), snd_music_boss);
    EXPECT_EQ(game.GlobalReal("view_speed"), 0);
    ASSERT_EQ(game.Count("obj_power_up"), 1);
    EXPECT_EQ(game.GlobalReal("is_power_up"), 0);  // the boss's carriers do not use it
    // Carriers made since the first (which drifts off the playfield by itself).
    const int32_t firstCarrier = game.Instances("obj_power_up")[0];
    const auto carriersMadeSince = [&] {
        const std::vector<int32_t> ids = game.Instances("obj_power_up");
        return std::count_if(ids.begin(), ids.end(), [&](int32_t id) { return id > firstCarrier; });
    };
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 3);
    EXPECT_EQ(game.GlobalReal("is_check_point_secondary"), 1);
    // While the secondary wave still runs, the next expiry starts nothing.
    Play(800);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 0);
    EXPECT_EQ(carriersMadeSince(), 0);
    game.SetGlobal("is_check_point_secondary", 0);
    Play(800);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 3);
    // The next boss carrier 1801 steps after the first.
    Play(1800 - 1600);
    EXPECT_EQ(carriersMadeSince(), 0);
    Play(1);
    EXPECT_EQ(carriersMadeSince(), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// No lives: without credits "GAME OVER" for 400 frames, then room 0; with
// credits the continue instead, and no game-over sequence.
TEST_F(Stage1, LivesOutDecidesBetweenGameOverAndContinue)
{
    m_drawEvents = true;
    Enter(4880, {{"lives", 0}, {"credits", 0}, {"game_starting", 0}});
    EXPECT_EQ(game.Count("obj_player"), 0);
    EXPECT_EQ(game.GlobalReal("game_over"), 1);
    EXPECT_EQ(game.GlobalReal("continue_game"), 0);
    EXPECT_EQ(GameHarness_Real("audio_is_playing", {Num(snd_game_over)}), 1);
    // A coin during the game over adds a credit and changes nothing else.
    game.KeyDown(kStageVkCoin);
    game.Step();
    game.KeyUp(kStageVkCoin);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_EQ(game.GlobalReal("continue_game"), 0);
    // Paused, the countdown stands still.
    game.SetGlobal("pause", 1);
    game.Step(50);
    game.SetGlobal("pause", 0);
    int32_t frames = 2;  // the first two frames of the sequence
    while (game.Room() == room_level_1 && frames < 1000) {
        game.Step();
        ++frames;
    }
    EXPECT_EQ(game.Room(), room_start);
    EXPECT_EQ(frames, 401);
}

TEST_F(Stage1, LivesOutWithCreditsContinues)
{
    Enter(4880, {{"lives", 0}, {"credits", 2}, {"continue_times", 2}, {"game_starting", 0}});
    EXPECT_EQ(game.Count("obj_player"), 0);
    EXPECT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_EQ(game.GlobalReal("game_over"), 0);
    EXPECT_EQ(game.GlobalReal("continue_times"), 2);
    EXPECT_NE(GameHarness_Real("audio_is_playing", {Num(snd_game_over)}), 1);
}

// After a lost life, once the new ship's entry is over, one carrier from the
// top centre; none while respawn holds.
TEST_F(Stage1, ConsolationCarrierAfterALostLife)
{
    Enter(4160, {{"lives", 2}, {"game_lives", 3}, {"game_starting", 0}});
    ExpectOneAt("obj_player", 320, 3800 + 384);
    game.Step(3);
    EXPECT_EQ(game.Count("obj_power_up"), 0);
    Play(1);
    ExpectOneAt("obj_power_up", 320, 3800);
    EXPECT_EQ(game.GlobalReal("initialized"), 0);
    EXPECT_EQ(game.GlobalReal("game_lives"), 2);
    Play(5);
    EXPECT_EQ(game.Count("obj_power_up"), 1);
}

// A restart at 4800 meets the first wave on its very first step, ship or no
// ship: the index is set at once and the halt logs "[x] " every step.
TEST_F(Stage1, RestartOnAWavePositionSetsItsWaveAtOnce)
{
    Enter(4800, {{"game_starting", 0}});
    EXPECT_EQ(game.GlobalReal("primary_wave"), 1);
    EXPECT_EQ(game.GlobalReal("is_check_point"), 1);
    game.Step(4);
    const std::string console = game.Console();
    EXPECT_NE(console.find("[+] 4800\n[x] 4800\n[x] 4800\n[x] 4800\n[x] 4800\n"), std::string::npos) << console;
}

// The boss destroyed: the banner once (frame 0, growing to full size in 60
// steps), then once the ship has left the room the fader at depth -30 and
// from then on its next room.
TEST_F(Stage1, StageEndShowsTheBannerThenFadesOnceTheShipIsOut)
{
    Enter(360);
    Play(2);
    game.SetGlobal("boss_is_destroyed", 1);
    Play(1);
    const int32_t banner = ExpectOneAt("obj_stage_clear", 320, 180);
    EXPECT_EQ(game.InstanceReal(banner, "image_index"), 0);
    EXPECT_EQ(game.InstanceReal(banner, "depth"), -40);
    EXPECT_NEAR(game.InstanceReal(banner, "image_xscale"), 0.1, 1e-6);
    Play(70);
    EXPECT_EQ(game.Count("obj_stage_clear"), 1);
    // Full size within the comparison tolerance, where growing stops.
    EXPECT_NEAR(game.InstanceReal(banner, "image_xscale"), 1, 1e-5);
    EXPECT_NEAR(game.InstanceReal(banner, "image_yscale"), 1, 1e-5);
    EXPECT_EQ(game.Count("obj_fader"), 0);

    const std::vector<int32_t> ship = game.Instances("obj_player");
    ASSERT_EQ(ship.size(), 1u);
    GameHarness_Real("variable_instance_set", {Num(ship[0]), Str("y"), Num(-1)});
    Play(1);
    const std::vector<int32_t> fader = game.Instances("obj_fader");
    ASSERT_EQ(fader.size(), 1u);
    EXPECT_EQ(game.InstanceReal(fader[0], "depth"), -30);
    EXPECT_DOUBLE_EQ(game.InstanceReal(fader[0], "fade_in_speed"), 0.0075);
    Play(1);
    EXPECT_EQ(game.InstanceReal(fader[0], "next_room"), room_interlude);
    EXPECT_EQ(game.Count("obj_fader"), 1);
    EXPECT_EQ(game.Count("obj_stage_clear"), 1);
}

// Held keys act on every step: F1 flips invincible each step, F4 sets five
// lives and bombs, Esc ends the game.
TEST_F(Stage1, DeveloperKeys)
{
    Enter(4880);
    game.KeyDown(kStageVkF1);
    game.Step(3);
    game.KeyUp(kStageVkF1);
    game.Step();
    EXPECT_EQ(game.GlobalReal("invincible"), 1);
    game.KeyDown(kStageVkF1);
    game.Step(2);
    game.KeyUp(kStageVkF1);
    game.Step();
    EXPECT_EQ(game.GlobalReal("invincible"), 1);
    game.KeyDown(kStageVkF4);
    game.Step();
    game.KeyUp(kStageVkF4);
    EXPECT_EQ(game.GlobalReal("lives"), 5);
    EXPECT_EQ(game.GlobalReal("bombs"), 5);
    game.KeyDown(kStageVkEsc);
    bool running = true;
    for (int32_t i = 0; i < 5 && running; ++i) running = game.Step();
    EXPECT_FALSE(running);
}

// The HUD: reserve ships and bombs one fewer than lives and bombs, 12 px
// apart from x 198; the score padded to eight digits, longer ones whole.
TEST_F(Stage1, HudDrawsReserveIconsAndEightDigitScores)
{
    Enter(4880, {{"lives", 3}, {"bombs", 2}, {"score", 0}}, true);
    game.Step(2);
    // A pixel of each icon's body: the ship's blue row, the bomb's grey core.
    const uint32_t shipBlue = StageTest_Rgba(0x3a78e8);
    const uint32_t bombGrey = StageTest_Rgba(0x4e586e);
    EXPECT_EQ(StageTest_GuiPixel(game, 198 + 4, 40 + 7), shipBlue);
    EXPECT_EQ(StageTest_GuiPixel(game, 210 + 4, 40 + 7), shipBlue);
    EXPECT_NE(StageTest_GuiPixel(game, 222 + 4, 40 + 7), shipBlue);
    EXPECT_EQ(StageTest_GuiPixel(game, 198 + 4, 350 + 5), bombGrey);
    EXPECT_NE(StageTest_GuiPixel(game, 210 + 4, 350 + 5), bombGrey);

    // Glyph cells of the score row: eight with white in them, the ninth
    // only once the score has nine digits.
    auto cellHasWhite = [&](int32_t cell) {
        for (int32_t y = 25; y < 33; ++y)
            for (int32_t x = 210 + 8 * cell; x < 218 + 8 * cell; ++x)
                if (StageTest_GuiPixel(game, x, y) == 0xFFFFFFFFu) return true;
        return false;
    };
    for (int32_t cell = 0; cell < 8; ++cell) EXPECT_TRUE(cellHasWhite(cell)) << cell;
    EXPECT_FALSE(cellHasWhite(8));
    // The ship pays an extra life for a score past `next_score`: none here.
    game.SetGlobal("next_score", 1e12);
    game.SetGlobal("score", 123456789);
    game.SetGlobal("lives", 1);
    game.SetGlobal("bombs", 0);
    game.Step();
    EXPECT_TRUE(cellHasWhite(8));
    EXPECT_EQ(game.GlobalReal("highscore"), 123456789);
    EXPECT_NE(StageTest_GuiPixel(game, 198 + 4, 40 + 7), shipBlue);
    EXPECT_NE(StageTest_GuiPixel(game, 198 + 4, 350 + 5), bombGrey);
}

// A wave row met with no primary wave running: "[+] ", its challenge pair for
// a strong player (two of the row's kind on the view's top edge), its wave.
TEST_F(Stage1, ChallengePairComesWithItsWaveForStrongPlayers)
{
    Enter(3900, {{"player_rank", 11}, {"game_starting", 0}});
    EXPECT_EQ(game.GlobalReal("primary_wave"), 4);
    const std::vector<int32_t> pair = game.Instances("obj_enemy_2");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(game.InstanceReal(pair[0], "x"), 256);
    EXPECT_EQ(game.InstanceReal(pair[1], "x"), 384);
    EXPECT_EQ(game.InstanceReal(pair[0], "y"), 3540);
    EXPECT_EQ(game.Count("obj_enemy_6"), 0);
}

// 3300 starts secondary wave 1; 2900, met while it still runs, starts its
// primary wave 6 but not its secondary wave 2.
TEST_F(Stage1, BusySecondarySpawnerSkipsTheNextSecondaryWave)
{
    Enter(3300, {{"game_starting", 0}, {"invincible", 1}});
    EXPECT_EQ(game.GlobalReal("primary_wave"), 5);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 1);
    EXPECT_EQ(game.GlobalReal("is_check_point_secondary"), 1);
    // The primary waves are over once 3200 (primary wave 1) is behind;
    // secondary wave 1 still runs.
    for (int32_t i = 0; i < 400 && game.GlobalReal("cur_check_point") >= 3200; ++i) Play(1);
    game.SetGlobal("is_check_point", 0);
    for (int32_t i = 0; i < 1100 && game.GlobalReal("cur_check_point") > 2900; ++i) Play(1);
    EXPECT_EQ(game.GlobalReal("cur_check_point"), 2900);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 6);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 1);
    // Only the primary part logs in stage 1.
    EXPECT_NE(game.Console().find("[+] 2900\n"), std::string::npos);
}

// The census counts the enemies of kinds 1 to 14; with fewer than five about,
// a player of rank 10 gets an extra pair (depth -10) after 201 counted steps.
class Stage1Census : public Stage1 {
protected:
    void Run(int32_t present, int32_t pairExpected)
    {
        Enter(3600, {{"player_rank", 10}, {"game_starting", 0}});
        for (int32_t i = 0; i < present; ++i) game.Create("obj_enemy_3", 200 + 10 * i, 3000);
        Play(200);
        EXPECT_EQ(game.Count("obj_enemy_2") + game.Count("obj_enemy_6"), 0);
        Play(1);
        EXPECT_EQ(game.Count("obj_enemy_2") + game.Count("obj_enemy_6"), pairExpected);
        for (const char* kind : {"obj_enemy_2", "obj_enemy_6"})
            for (int32_t id : game.Instances(kind)) EXPECT_EQ(game.InstanceReal(id, "depth"), -10);
    }
};

TEST_F(Stage1Census, ExtraEnemyPairWhileFewerThanFiveEnemiesAreAbout) { Run(4, 2); }
TEST_F(Stage1Census, NoExtraEnemyPairWithFiveEnemiesAbout) { Run(5, 0); }

// Alarm 0, 60 seconds in: a mini-boss growing in from below the view, first
// on the left, then every 1800 steps on the other side.
TEST_F(Stage1, MiniBossesAlternateSidesForStrongPlayers)
{
    // Invincible: the stage's enemies must not end the ship's run before the alarm.
    Enter(4880, {{"player_rank", 11}, {"invincible", 1}});
    int32_t steps = 0;
    double viewBottom = 0;  // as the alarm, which runs before the step, sees it
    while (game.Count("obj_mini_boss_1") == 0 && steps < 4000) {
        viewBottom = game.GlobalReal("y_camera_end");
        Play(1);
        ++steps;
    }
    EXPECT_EQ(steps, 3600 - 1);
    const std::vector<int32_t> first = game.Instances("obj_mini_boss_1");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(game.InstanceReal(first[0], "x"), 249);
    // Made at the view's bottom + 32, scale and alpha 0.3; its own first Step
    // has run since: up by the scroll + 0.3, grown 0.0015, alpha + 0.002.
    const double rise = game.GlobalReal("view_speed") + 0.3;
    EXPECT_NEAR(game.InstanceReal(first[0], "y"), viewBottom + 32 - rise, 1e-3);
    EXPECT_NEAR(game.InstanceReal(first[0], "image_xscale"), 0.3 + 0.0015, 1e-6);
    EXPECT_NEAR(game.InstanceReal(first[0], "image_alpha"), 0.3 + 0.002, 1e-6);
    EXPECT_EQ(game.InstanceReal(first[0], "xpositive"), 0);
    Play(1799);
    const std::vector<int32_t> before = game.Instances("obj_mini_boss_1");  // the first may have flown off
    Play(1);
    const std::vector<int32_t> after = game.Instances("obj_mini_boss_1");
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(game.InstanceReal(after.back(), "x"), 391);
    EXPECT_EQ(game.InstanceReal(after.back(), "xpositive"), 1);
}

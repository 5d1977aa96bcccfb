// Stages 2 to 7 played through the harness: a stage room entered as the
// interlude enters it, steps with the ship's entry over, the trigger lines of
// the log with their frames, the progress (the camera's climb or the step
// counter) driven to a trigger by the test, and the controller's alarms fired
// on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"
#include "objects/Instance.h"

// A wave row: its progress value and the waves it sets (0: none).
struct StageWaveRow {
    int32_t at;
    int32_t primary;
    int32_t secondary;
};

// The stages' wave schedules: the progress value of each row (the counter of
// a fixed-camera stage, the view's bottom of a climbing one) and the waves it
// starts (0: the row leaves that wave alone).
inline const std::vector<StageWaveRow> kStage3Schedule = {
    {300, 10, 6},  {1800, 10, 2}, {3200, 1, 6},  {4200, 10, 0},  {5700, 10, 7},
    {5900, 0, 7},  {7100, 8, 0},  {8100, 9, 0},  {9100, 10, 7},  {9500, 0, 7},
    {10600, 1, 0}, {11000, 0, 6}, {11600, 8, 0}, {12600, 10, 7}, {13000, 0, 2},
};
inline const std::vector<StageWaveRow> kStage4Schedule = {
    {4850, 8, 7}, {4300, 9, 7}, {3800, 8, 7},  {3300, 9, 5}, {2800, 10, 5},
    {2200, 7, 6}, {1600, 9, 0}, {1100, 10, 6}, {700, 0, 7},  {600, 0, 7},
};
inline const std::vector<StageWaveRow> kStage5Schedule = {
    {300, 0, 8},   {1100, 12, 0},  {2500, 13, 8},  {3100, 11, 0}, {4100, 12, 6}, {5600, 13, 6},
    {6100, 11, 8}, {7100, 13, 0},  {7600, 12, 6},  {7900, 0, 0},  {8500, 11, 8}, {9700, 12, 0},
    {10100, 0, 8}, {11500, 13, 0}, {12200, 12, 8}, {12800, 0, 6},
};
inline const std::vector<StageWaveRow> kStage6Schedule = {
    {4850, 12, 9}, {4400, 1, 9},  {3300, 1, 5}, {2800, 12, 5}, {2200, 6, 10},
    {1600, 6, 0},  {1100, 12, 9}, {700, 0, 7},  {600, 0, 7},
};
inline const std::vector<StageWaveRow> kStage7Schedule = {
    {300, 10, 5},  {1800, 10, 10}, {3200, 11, 5}, {4200, 10, 0},  {5700, 13, 9},  {6600, 0, 9},    {7100, 14, 0},
    {8100, 10, 0}, {9100, 13, 9},  {9600, 0, 9},  {10600, 14, 0}, {11600, 14, 0}, {12600, 13, 10}, {13600, 0, 10},
};

class StageScene : public ::testing::Test {
protected:
    GameHarness game;

    // The title reached, then stage `level` entered as the interlude enters
    // it (respawn and initialized set, F1's invincibility on): a climbing
    // stage with the view's bottom at `progress`, a fixed-camera stage with
    // the step counter at `progress`. Without drawing and without draw
    // events unless a test reads pixels (the interlude after a stage routes
    // in its draw event: a test that plays into it turns them on again).
    void Enter(int32_t level, double progress, const std::vector<std::pair<const char*, double>>& globals = {},
               bool draw = false)
    {
        static const int32_t rooms[] = {room_level_1, room_level_2, room_level_3, room_level_4,
                                        room_level_5, room_level_6, room_level_7};
        ASSERT_TRUE(level >= 2 && level <= 7);
        m_fixed = level == 3 || level == 5 || level == 7;
        m_level = level;
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, draw ? "" : "-headless"));
        for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
        ASSERT_EQ(game.Room(), room_title);
        game.SetGlobal("level", level);
        game.SetGlobal(m_fixed ? "spawn_timer_level" : "checkpoint_y", progress);
        game.SetGlobal("game_starting", 1);
        game.SetGlobal("respawn", 1);
        game.SetGlobal("initialized", 1);
        game.SetGlobal("invincible", 1);
        for (const auto& [name, value] : globals) game.SetGlobal(name, value);
        GameHarness_Real("room_goto", {testval::Num(rooms[level - 1])});
        game.Step();
        ASSERT_EQ(game.Room(), rooms[level - 1]);
        m_start = game.Frames();
        if (!draw) game.DrawEvents(false);
        game.Step();  // the controller's first step
        Collect();
    }

    // Steps with the ship's entry over, collecting the trigger lines.
    void Play(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            game.SetGlobal("respawn", 0);
            game.Step();
            Collect();
        }
    }

    // Steps as the game runs (the ship keeps respawn itself), collecting the
    // trigger lines.
    void Run(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            game.Step();
            Collect();
        }
    }

    // Fixed-camera stages: the counter one short of `at` after the next
    // step; that step's triggers are the row before it.
    void CounterTo(double at) { game.SetGlobal("spawn_timer_level", at - 2); }

    // Climbing stages: the view's bottom 2 px below `at`, read back at the
    // next step (the view climbs 0.4 px a step from there).
    void CameraTo(double at)
    {
        using testval::Num;
        const double camera = GameHarness_Real("view_get_camera", {Num(0)});
        GameHarness_Real("camera_set_view_pos", {Num(camera), Num(0), Num(at + 2 - 360)});
    }

    // Drives the progress to each row in turn; with `idle`, both spawners are
    // idle at each row and each row's waves are checked.
    void DriveRows(const std::vector<StageWaveRow>& rows, bool idle)
    {
        double primary = game.GlobalReal("primary_wave");
        double secondary = game.GlobalReal("secondary_wave");
        for (const StageWaveRow& row : rows) {
            if (idle) ClearWaveFlags();
            if (m_fixed) CounterTo(row.at);
            else CameraTo(row.at);
            PlayPast(row.at);
            if (m_fixed) {
                EXPECT_EQ(game.GlobalReal("spawn_timer_level"), row.at + 1);
            }
            if (!idle) continue;
            if (row.primary) primary = row.primary;
            if (row.secondary) secondary = row.secondary;
            EXPECT_EQ(game.GlobalReal("primary_wave"), primary) << row.at;
            EXPECT_EQ(game.GlobalReal("secondary_wave"), secondary) << row.at;
        }
    }

    // Steps until an instance of the object is about (at most 20 steps): the
    // object's instances then.
    std::vector<int32_t> PlayUntilMade(const char* object)
    {
        std::vector<int32_t> made;
        for (int32_t i = 0; i < 20 && made.empty(); ++i) {
            Play();
            made = game.Instances(object);
        }
        return made;
    }

    // Steps until the progress value has passed `at` (at most `limit` steps).
    void PlayPast(double at, int32_t limit = 20)
    {
        for (int32_t i = 0; i < limit; ++i) {
            Play();
            const double p = game.GlobalReal(m_fixed ? "spawn_timer_level" : "cur_check_point");
            if (m_fixed ? p > at : p < at) return;
        }
        ADD_FAILURE() << "progress did not pass " << at;
    }

    // The trigger lines so far, each "<frame> <line>" with the frame counted
    // from the controller's first step (1).
    const std::string& Log() const { return m_log; }

    // A golden log kept in tests/game/stages/.
    static std::string GoldenLog(const char* name)
    {
        std::ifstream in(std::string(OSTREL_SOURCE_DIR) + "/tests/game/stages/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int32_t Controller() { return game.Instances(("obj_level_" + std::to_string(m_level)).c_str()).at(0); }
    // Runs the controller's alarm in the next step.
    void FireAlarm(int32_t n) { Instance_FindById(Controller())->SetAlarm(n, 1); }
    int32_t Alarm(int32_t n) { return Instance_FindById(Controller())->GetAlarm(n); }
    double Var(int32_t id, const char* name) { return game.InstanceReal(id, name); }
    void SetVar(int32_t id, const char* name, double value)
    {
        GameHarness_Real("variable_instance_set", {testval::Num(id), testval::Str(name), testval::Num(value)});
    }

    // The instances of an object as (x, y) in creation order.
    std::vector<std::pair<double, double>> Places(const char* object)
    {
        std::vector<std::pair<double, double>> out;
        for (int32_t id : game.Instances(object)) out.emplace_back(Var(id, "x"), Var(id, "y"));
        return out;
    }

    void ClearWaveFlags()
    {
        game.SetGlobal("is_check_point", 0);
        game.SetGlobal("is_check_point_secondary", 0);
    }

    // Fixed-camera stages: at count 14000 the boss from 32 px above the view
    // with its music, once, also while paused on that count.
    void ExpectBossOnceAt14000(const char* boss, double music)
    {
        CounterTo(14000);
        Play(2);
        const auto places = Places(boss);
        ASSERT_EQ(places.size(), 1u);
        EXPECT_EQ(places[0], std::make_pair(320.0, -32.0));
        EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
        EXPECT_EQ(game.GlobalReal("current_song"), music);
        game.SetGlobal("pause", 1);
        game.Step(3);
        game.SetGlobal("pause", 0);
        EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 14000);
        EXPECT_EQ(game.Count(boss), 1);
    }

    // Fixed-camera stages 3 and 7: the four layers at 2.5, 1.5, 0.8 and 0.5
    // px a step, 0 while paused and back at once.
    void ExpectParallaxSpeeds()
    {
        const std::pair<const char*, double> layers[] = {
            {"parallax_1", 2.5}, {"parallax_2", 1.5}, {"parallax_3", 0.8}, {"parallax_floor", 0.5}};
        auto vspeed = [](const char* layer) {
            using testval::Num;
            return GameHarness_Real("layer_get_vspeed", {Num(GameHarness_Real("layer_get_id", {testval::Str(layer)}))});
        };
        for (const auto& [layer, speed] : layers) EXPECT_NEAR(vspeed(layer), speed, 1e-6) << layer;
        game.SetGlobal("pause", 1);
        game.Step();
        for (const auto& [layer, speed] : layers) EXPECT_EQ(vspeed(layer), 0) << layer;
        game.SetGlobal("pause", 0);
        game.Step();
        for (const auto& [layer, speed] : layers) EXPECT_NEAR(vspeed(layer), speed, 1e-6) << layer;
    }

    // A new ship after a lost one (its Destroy not run): the controller
    // brings the next one in and rewinds the counter, which then counts one.
    double RewoundFrom(double counter)
    {
        game.SetGlobal("spawn_timer_level", counter);
        GameHarness_Real("instance_destroy", {testval::Num(obj_player), testval::Num(0)});
        Play();
        EXPECT_EQ(game.Count("obj_player"), 1);
        return game.GlobalReal("spawn_timer_level") - 1;
    }

    // The boss destroyed, the ship out of the top: the banner's frame, and
    // the fader leading on to the interlude.
    void ExpectStageEnd(double bannerFrame)
    {
        game.SetGlobal("boss_is_destroyed", 1);
        Play();
        const std::vector<int32_t> banner = game.Instances("obj_stage_clear");
        ASSERT_EQ(banner.size(), 1u);
        EXPECT_EQ(Var(banner[0], "image_index"), bannerFrame);
        EXPECT_EQ(Var(banner[0], "depth"), -40);
        EXPECT_EQ(game.Count("obj_particle_stars"), 0);
        Play(3);
        EXPECT_EQ(game.Count("obj_stage_clear"), 1);
        const std::vector<int32_t> ship = game.Instances("obj_player");
        ASSERT_EQ(ship.size(), 1u);
        SetVar(ship[0], "y", -1);
        Play();
        const std::vector<int32_t> fader = game.Instances("obj_fader");
        ASSERT_EQ(fader.size(), 1u);
        EXPECT_EQ(Var(fader[0], "depth"), -999);
        Play();
        EXPECT_EQ(Var(fader[0], "next_room"), room_interlude);
    }

private:
    void Collect()
    {
        const std::string all = game.Console();
        size_t seen = 0;
        for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
            const bool trigger = all.compare(at, 4, "[+] ") == 0 || all.compare(at, 4, "[x] ") == 0 ||
                                 all.compare(at, 5, "[+]s ") == 0 || all.compare(at, 5, "[x]s ") == 0;
            if (!trigger || seen++ < m_seen) continue;
            m_log += std::to_string(game.Frames() - m_start) + " " + all.substr(at, end + 1 - at);
        }
        m_seen = seen;
    }

    bool m_fixed = false;
    int32_t m_level = 0;
    int64_t m_start = 0;
    size_t m_seen = 0;
    std::string m_log;
};

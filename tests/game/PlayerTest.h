// The player's scenario tests: the packed test game in its empty stage-like
// room, with the globals a stage controller would set, and the ship or the
// targets placed by the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"

class PlayerScene : public ::testing::Test {
protected:
    GameHarness game;
    // The game runs headless (its draw events run, nothing is rendered)
    // unless a fixture that reads pixels sets this in its constructor.
    bool m_drawn = false;

    void SetUp() override
    {
        ASSERT_TRUE(game.Start(OSTREL_GAME_TEST_DATA, m_drawn ? "" : "-headless"));
        game.Step(2);
        const double room = GameHarness_Real("asset_get_index", {testval::Str("room_test_stage")});
        GameHarness_Real("room_goto", {testval::Num(room)});
        game.Step(2);
        ASSERT_EQ(game.RoomName(), "room_test_stage");
        // What a stage controller sets: the view over the whole room, the playfield 185 pixels inside it.
        game.SetGlobal("y_camera_begin", 0);
        game.SetGlobal("y_camera_end", 360);
        game.SetGlobal("x_camera_begin", 0);
        game.SetGlobal("x_camera_end", 640);
        game.SetGlobal("x_camera_playfield_begin", 185);
        game.SetGlobal("x_camera_playfield_end", 455);
        game.SetGlobal("view_speed", 0);
        game.SetGlobal("level", 1);
        game.SetGlobal("game_pad", 0);
        game.SetGlobal("checkpoint_y", 4880);
    }

    // A global of the game, the engine's own (score, lives) read through its
    // accessor with an initialised result.
    double Global(const char* name)
    {
        const int32_t id = Variable_BuiltIn_Find(name);
        if (id < 0) return game.GlobalReal(name);
        RValue v;
        RValue_InitUndefined(&v);
        const double d = Variable_GetBuiltIn(nullptr, id, 0, &v) ? RValue_AsReal(&v) : -1;
        RValue_Release(&v);
        return d;
    }

    // No script error on the way.
    void TearDown() override { EXPECT_EQ(game.ErrorLines(), ""); }

    void Set(int32_t id, const char* variable, double value)
    {
        GameHarness_Real("variable_instance_set", {testval::Num(id), testval::Str(variable), testval::Num(value)});
    }
    double Get(int32_t id, const char* variable) { return game.InstanceReal(id, variable); }
    bool Exists(int32_t id) { return GameHarness_Real("instance_exists", {testval::Num(id)}) > 0.5; }
    int32_t CreateOn(const char* layer, int32_t object, double x, double y)
    {
        return static_cast<int32_t>(GameHarness_Real(
            "instance_create_layer", {testval::Num(x), testval::Num(y), testval::Str(layer), testval::Num(object)}));
    }
    void DestroyAll(int32_t object) { GameHarness_Real("instance_destroy", {testval::Num(object)}); }
    // The id the next voice would take: the sounds started between two marks
    // are their difference less one (each mark starts and stops a silent voice).
    double VoiceMark()
    {
        using testval::Num;
        const double id = GameHarness_Real("audio_play_sound", {Num(snd_arm_clunk), Num(0), Num(0), Num(0)});
        GameHarness_Real("audio_stop_sound", {Num(id)});
        return id;
    }
    bool Playing(int32_t sound) { return GameHarness_Real("audio_is_playing", {testval::Num(sound)}) > 0.5; }

    // The ids of the object's instances created after `after`.
    std::vector<int32_t> NewIds(const char* object, int32_t after)
    {
        std::vector<int32_t> out;
        for (int32_t id : game.Instances(object))
            if (id > after) out.push_back(id);
        std::sort(out.begin(), out.end());
        return out;
    }
};

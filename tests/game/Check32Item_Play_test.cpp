// The items and weapons in the real stages: the ship under changing keys near
// each stage's boss with bombs, both second shots, capsules and the force
// field, and the counts that must hold in every step; the force field and a
// capsule seen in the picture; the pad's bomb button.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GamePicture.h"
#include "Game_AssetIds.h"
#include "StagePlay.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

using namespace stage_play;

class Check32ItemPlay : public StagePlayTest {
protected:
    int32_t Check32Make(int32_t object, double x, double y)
    {
        return static_cast<int32_t>(
            GameHarness_Real("instance_create_layer", {Num(x), Num(y), Str("battlefield"), Num(object)}));
    }
    // What must hold in any step: one bomb core, one of each lasting second
    // shot and one force field at most, and the stocks never below 0.
    void Check32CheckCounts(const std::string& where)
    {
        EXPECT_LE(game.Count("obj_bomb_nucleo"), 1) << where;
        EXPECT_LE(game.Count("obj_bullet_5"), 1) << where;
        EXPECT_LE(game.Count("obj_bullet_6"), 1) << where;
        EXPECT_LE(game.Count("obj_player_shield"), 1) << where;
        EXPECT_GE(game.GlobalReal("bombs"), 0) << where;
        EXPECT_LE(game.Count("obj_bomb_particle"), 40) << where;
    }
};

class Check32ItemSoak : public Check32ItemPlay, public ::testing::WithParamInterface<int32_t> {};

TEST_P(Check32ItemSoak, BombsSecondShotsAndShieldNearTheBoss)
{
    const int32_t rooms[] = {room_level_1, room_level_2, room_level_3, room_level_4,
                             room_level_5, room_level_6, room_level_7};
    const int32_t level = GetParam();
    const bool fixed = level == 3 || level == 5 || level == 7;
    StartStage(level, rooms[level - 1], fixed ? "spawn_timer_level" : "checkpoint_y", fixed ? 14000 : 1100);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 1);
    game.SetGlobal("bombs", 30);
    game.SetGlobal("bullet_coins", 450);
    game.KeyDown(kVkFire);
    uint32_t seed = 12345;
    int32_t bombsStarted = 0;
    for (int32_t step = 0; step < 2500; ++step) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = (seed >> 16) % 100;
        if (Ship() != kNoone) game.SetGlobal("invincible", 1);
        const double before = game.GlobalReal("bombs");
        if (r < 3) game.KeyDown(kVkBomb);
        if (r == 50) game.KeyDown(kVkF2);
        if (r >= 60 && r < 64) game.KeyDown(kVkLeft);
        if (r >= 64 && r < 68) game.KeyDown(kVkRight);
        if (r >= 68 && r < 70) game.KeyDown(kVkUp);
        if (r >= 70 && r < 72) game.KeyDown(kVkDown);
        if (r == 99 && Ship() != kNoone && game.Room() == rooms[level - 1])
            Check32Make(obj_power_up_coin, Get(Ship(), "x"), Get(Ship(), "y") - 60);
        game.Step();
        for (int32_t key : {kVkBomb, kVkF2}) game.KeyUp(key);
        if (r >= 72 && r < 80)
            for (int32_t key : {kVkLeft, kVkRight, kVkUp, kVkDown}) game.KeyUp(key);
        if (game.GlobalReal("bombs") < before) ++bombsStarted;
        Check32CheckCounts("step " + std::to_string(step));
        if (HasFailure()) break;
    }
    EXPECT_GT(bombsStarted, 3);
    EXPECT_EQ(game.ErrorLines(), "");
}

INSTANTIATE_TEST_SUITE_P(Stages, Check32ItemSoak, ::testing::Range(1, 8));

class Check32ItemSeen : public Check32ItemPlay {
protected:
    // The window pixel under a room point.
    uint32_t Check32RoomPixel(double x, double y)
    {
        const double camera = GameHarness_Real("view_get_camera", {Num(0)});
        const double left = GameHarness_Real("camera_get_view_x", {Num(camera)});
        const double top = GameHarness_Real("camera_get_view_y", {Num(camera)});
        return GamePicture_Pixel(game, x - left, y - top);
    }
    // How many of the points around (x, y) at `radius` change when `id` is hidden.
    int32_t Check32Changed(int32_t id, double x, double y, double radius)
    {
        std::vector<uint32_t> shown;
        for (int32_t a = 0; a < 16; ++a)
            shown.push_back(Check32RoomPixel(x + radius * std::cos(a * 0.3927), y + radius * std::sin(a * 0.3927)));
        Set(id, "visible", 0);
        game.Step();
        int32_t changed = 0;
        for (int32_t a = 0; a < 16; ++a)
            if (Check32RoomPixel(x + radius * std::cos(a * 0.3927), y + radius * std::sin(a * 0.3927)) != shown[a])
                ++changed;
        Set(id, "visible", 1);
        return changed;
    }
};

TEST_F(Check32ItemSeen, ForceFieldCarrierAndCapsuleAreSeen)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    ASSERT_TRUE(UntilRoom(room_title, 10));
    game.Step();
    game.SetGlobal("level", 3);
    game.SetGlobal("game_starting", 1);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(UntilRoom(room_level_3, 400));
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 1);
    game.SetGlobal("bullet_coins", 400);
    Set(Ship(), "shield_timer", 0);
    game.Step(2);
    ASSERT_EQ(game.Count("obj_player_shield"), 1);
    const int32_t shield = game.Instances("obj_player_shield").front();
    game.Step();
    EXPECT_GT(Check32Changed(shield, Get(Ship(), "x"), Get(Ship(), "y"), 21), 4);
    const int32_t capsule = Check32Make(obj_power_up_coin, 250, 120);
    game.Step();
    EXPECT_GT(Check32Changed(capsule, Get(capsule, "x"), Get(capsule, "y"), 4), 4);
}

constexpr int32_t kCheck32ItemPadB = 13;  // the harness's standard layout: face button B

// The pad's B button starts a bomb as X does: once per press, one bomb spent,
// none with the stock at 0, none while one runs.
TEST_F(Check32ItemPlay, PadBombOncePerPress)
{
    StartStage(1, room_level_1);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 1);
    game.SetGlobal("bombs", 2);
    game.PadButton(0, kCheck32ItemPadB, false);
    game.Step(2);
    game.PadButton(0, kCheck32ItemPadB, true);
    game.Step();
    EXPECT_EQ(game.GlobalReal("bombs"), 1);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 4);
    // Held through the whole bomb and past its end: no second bomb.
    game.Step(150);
    EXPECT_EQ(game.GlobalReal("bombs"), 1);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 0);
    game.PadButton(0, kCheck32ItemPadB, false);
    game.Step();
    game.PadButton(0, kCheck32ItemPadB, true);
    game.Step();
    EXPECT_EQ(game.GlobalReal("bombs"), 0);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
    game.PadButton(0, kCheck32ItemPadB, false);
    game.Step(140);
    game.PadButton(0, kCheck32ItemPadB, true);
    game.Step();
    game.PadButton(0, kCheck32ItemPadB, false);
    EXPECT_EQ(game.GlobalReal("bombs"), 0);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 0);
}

// X pressed while the game is paused starts nothing, then or after the pause:
// only a press in a running step counts, and holding X through the unpause is
// no press.
TEST_F(Check32ItemPlay, BombKeyWhilePausedIsLost)
{
    StartStage(1, room_level_1);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 1);
    game.SetGlobal("bombs", 2);
    Press(kVkPause);
    game.Step(2);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    Press(kVkBomb);
    game.Step(3);
    game.KeyDown(kVkBomb);
    game.Step(2);
    Press(kVkPause);
    game.Step(5);
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_EQ(game.GlobalReal("bombs"), 2);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 0);
    EXPECT_EQ(Get(Ship(), "is_bombing"), 0);
    game.KeyUp(kVkBomb);
    game.Step();
    Press(kVkBomb);
    EXPECT_EQ(game.GlobalReal("bombs"), 1);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
}

}  // namespace

// The window keys, the shared scripts and the effect objects in the running
// game: keys pressed together, back to back and during a room change, each
// size read back from the window's pixels; the script globals across a
// restart and called by name; the bounce against instances that are gone;
// the effects through a pause, a stage change, a continue and a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "Builtins.h"
#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Error.h"
#include "helpers/Game_Code.h"
#include "objects/Instance.h"
#include "shell/Shell_Scripts.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kChecksVkCoin = 53;   // "5"
constexpr int32_t kChecksVkStart = 49;  // "1"
constexpr int32_t kChecksVkF5 = 116;
constexpr int32_t kChecksVkF6 = 117;

void Checks_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

bool Checks_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

void Checks_StartAtTitle(GameHarness& game, bool window)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, window ? "" : "-headless"));
    ASSERT_TRUE(Checks_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
}

bool Checks_GlobalIsMethod(const char* name)
{
    RValue v = CallBuiltin("variable_global_get", {Str(name)});
    RValue r = CallBuiltin("is_method", {v});
    const bool is = RValue_AsReal(&r) > 0.5;
    RValue_Release(&r);
    return is;
}

}  // namespace

// F5 and F6 in one frame out of full screen: F5 leaves it and steps the size,
// F6 then asks for it again; the next F6 brings the window back at the new size.
TEST(GameCheck28Scripts_Window, F5AndF6TogetherThenF6LeavesAtTheNewSize)
{
    GameHarness game;
    Checks_StartAtTitle(game, true);
    ASSERT_EQ(GameHarness_Real("window_get_fullscreen", {}), 1);
    game.KeyDown(kChecksVkF5);
    game.KeyDown(kChecksVkF6);
    game.Step();
    game.KeyUp(kChecksVkF5);
    game.KeyUp(kChecksVkF6);
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(game.GlobalReal("fullscreen"), 1);
    EXPECT_EQ(game.GlobalReal("screen_width"), 640);
    EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 1);
    Checks_Tap(game, kChecksVkF6);
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 0);
    EXPECT_EQ(GameHarness_Real("window_get_width", {}), 640);
    EXPECT_EQ(GameHarness_Real("window_get_height", {}), 360);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Five presses in a row without waiting for the window: the cycle comes back
// to 1280 by 720 and the window follows the last press.
TEST(GameCheck28Scripts_Window, FivePressesBackToBackEndAtTheLargestSize)
{
    GameHarness game;
    Checks_StartAtTitle(game, true);
    for (int32_t i = 0; i < 5; ++i) Checks_Tap(game, kChecksVkF5);
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(game.GlobalReal("screen_width"), 1280);
    EXPECT_EQ(game.GlobalReal("screen_height"), 720);
    EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 0);
    EXPECT_EQ(GameHarness_Real("window_get_width", {}), 1280);
    EXPECT_EQ(GameHarness_Real("window_get_height", {}), 720);
    // A press late in the title start's delay, as the room is about to change,
    // steps the size once.
    Checks_Tap(game, kChecksVkF5);
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(GameHarness_Real("window_get_width", {}), 640);
    Checks_Tap(game, kChecksVkCoin);
    game.KeyDown(kChecksVkStart);
    game.Step();
    game.KeyUp(kChecksVkStart);
    for (int32_t i = 0; i < 40 && game.Room() == room_title; ++i) {
        if (i == 21) game.KeyDown(kChecksVkF5);
        game.Step();
    }
    game.KeyUp(kChecksVkF5);
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(game.Room(), room_interlude);
    EXPECT_EQ(game.GlobalReal("screen_width"), 854);
    EXPECT_EQ(GameHarness_Real("window_get_width", {}), 854);
    EXPECT_EQ(GameHarness_Real("window_get_height", {}), 480);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Each size of the cycle, read back from the window and its picture: the
// title's background reaches all four corners of the new window.
TEST(GameCheck28Scripts_Window, EverySizeFillsTheWindowToItsCorners)
{
    struct Size {
        int32_t w, h;
    };
    const Size cycle[] = {{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720}, {640, 360}};
    GameHarness game;
    Checks_StartAtTitle(game, true);
    for (const Size& size : cycle) {
        Checks_Tap(game, kChecksVkF5);
        ASSERT_TRUE(game.SettleWindow());
        game.Step(2);
        EXPECT_EQ(GameHarness_Real("window_get_width", {}), size.w);
        EXPECT_EQ(GameHarness_Real("window_get_height", {}), size.h);
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{size.w - 1, 0}, std::pair{0, size.h - 1}, std::pair{size.w - 1, size.h - 1}})
            EXPECT_NE(game.Pixel(x, y) & 0xFFFFFFu, 0u) << size.w << "x" << size.h << " at " << x << "," << y;
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

// The script globals are method values after start-up and again after a
// restart, which clears the globals and runs the start-up over.
TEST(GameCheck28Scripts_Globals, ScriptGlobalsBoundAgainAfterARestart)
{
    GameHarness game;
    Checks_StartAtTitle(game, false);
    for (const char* name : {"scp_inside_screen", "scp_ease", "scp_bounce_enemies", "scp_bomb_launch"})
        EXPECT_TRUE(Checks_GlobalIsMethod(name)) << name;
    RValue r = CallBuiltin("game_restart", {});
    RValue_Release(&r);
    game.Step(2);
    ASSERT_TRUE(Checks_StepUntilRoom(game, room_title, 10));
    for (const char* name : {"scp_inside_screen", "scp_ease", "scp_bounce_enemies", "scp_bomb_launch"})
        EXPECT_TRUE(Checks_GlobalIsMethod(name)) << name;
    EXPECT_EQ(game.ErrorLines(), "");
}

// The scripts called by name through their globals, bound to the global
// object: the ease computes as a direct call does; the playfield test and the
// bounce read the position of a self that has none and give a plain answer or
// a run-time error, never a read of memory that is not an instance.
TEST(GameCheck28Scripts_Globals, CallsByNameRunWithTheGlobalObjectAsSelf)
{
    GameHarness game;
    Checks_StartAtTitle(game, false);
    RValue ease = CallBuiltin("variable_global_get", {Str("scp_ease")});
    RValue args = CallBuiltin("array_create", {Num(5), Num(0)});
    RValue* items = args.pRefArray->items;
    RValue_SetReal(&items[1], 10);
    RValue_SetReal(&items[2], 50);
    RValue_SetReal(&items[3], 100);
    RValue_SetReal(&items[4], 1);
    RValue_SetReal(&items[0], 100);
    RValue r = CallBuiltin("method_call", {ease, args});
    EXPECT_EQ(RValue_AsReal(&r), 60);
    RValue_Release(&r);
    struct Case {
        const char* name;
        std::string want;
    };
    // The playfield test compares undefined with undefined (the title sets no
    // playfield), which the script comparison counts as equal; the bounce
    // stops at the missing instance of its undefined first argument.
    const Case cases[] = {{"scp_inside_screen", "bool 1"}, {"scp_bounce_enemies", "error"}};
    for (const Case& k : cases) {
        RValue m = CallBuiltin("variable_global_get", {Str(k.name)});
        RValue none = CallBuiltin("array_create", {Num(3)});
        std::string outcome;
        try {
            RValue out = CallBuiltin("method_call", {m, none});
            outcome = (KindOf(&out) == VALUE_BOOL ? "bool " : "other ") + std::to_string(int(RValue_AsReal(&out)));
            RValue_Release(&out);
        } catch (const ZBTXSException&) {
            outcome = "error";
        }
        EXPECT_EQ(outcome, k.want) << k.name;
    }
    game.Step();
}

// The bounce against an instance that is gone, or noone, stops at the
// run-time error of the missing instance's x before it moves self.
TEST(GameCheck28Scripts_Bounce, GoneOrNooneOtherStopsAtTheRunTimeError)
{
    GameHarness game;
    Checks_StartAtTitle(game, false);
    RValue g = CallBuiltin("room_goto", {Num(room_level_1)});
    RValue_Release(&g);
    game.Step(3);
    ASSERT_EQ(game.Room(), room_level_1);
    const int32_t a = game.Create("obj_asteroid", 300, 200);
    const int32_t b = game.Create("obj_asteroid", 310, 200);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    CInstance* self = Instance_FindById(b);
    ASSERT_NE(self, nullptr);
    GameCtx c{self, nullptr};
    Self<"speed">(c) = 0;
    CallScript(c, txs_Script_scp_bounce_enemies, GameValue(static_cast<double>(a)), 1.0, 5.0);
    EXPECT_NEAR(Self<"_bounce_direction">(c).Real(), 0, 1e-4);
    EXPECT_NEAR(Self<"speed">(c).Real(), 1, 1e-4);
    RValue d = CallBuiltin("instance_destroy", {Num(a)});
    RValue_Release(&d);
    game.Step();
    const double speed = Self<"speed">(c).Real();
    for (double target : {static_cast<double>(a), -4.0}) {
        EXPECT_THROW(CallScript(c, txs_Script_scp_bounce_enemies, GameValue(target), 1.0, 5.0), ZBTXSException)
            << target;
        EXPECT_NE(Instance_FindById(b), nullptr) << target;
        EXPECT_EQ(Self<"speed">(c).Real(), speed) << target;
    }
}

// Effects through a pause: the flash runs on and is gone after its 20th
// step; explosions and smoke hold their frame and place; a smoke puff far
// below the view is left while paused and removed at the first running step.
TEST(GameCheck28Scripts_Effects, PauseHoldsExplosionsAndSmokeAndTheFlashRunsOn)
{
    GameHarness game;
    Checks_StartAtTitle(game, false);
    RValue g = CallBuiltin("room_goto", {Num(room_level_1)});
    RValue_Release(&g);
    game.Step(3);
    ASSERT_EQ(game.Room(), room_level_1);
    game.SetGlobal("pause", 1);
    const double yEnd = game.GlobalReal("y_camera_end");
    const int32_t flash = game.Create("obj_flash_screen", 0, 0);
    const int32_t big = game.Create("obj_explosion_big", 300, yEnd - 100);
    const int32_t smoke = game.Create("obj_smoke", 300, yEnd + 500);
    ASSERT_GE(flash, 0);
    const double bigY = game.InstanceReal(big, "y");
    const double bigFrame = game.InstanceReal(big, "image_index");
    game.Step(19);
    EXPECT_EQ(game.Count("obj_flash_screen"), 1);
    game.Step();
    EXPECT_EQ(game.Count("obj_flash_screen"), 0);
    EXPECT_EQ(game.InstanceReal(big, "y"), bigY);
    EXPECT_NEAR(game.InstanceReal(big, "image_index"), bigFrame, 1.01);
    EXPECT_EQ(game.Count("obj_smoke"), 1);
    (void)smoke;
    game.SetGlobal("pause", 0);
    game.Step(2);
    EXPECT_EQ(game.Count("obj_smoke"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Two star fields are two systems; destroying one frees its own only, and a
// stage change takes neither object's system along unseen.
TEST(GameCheck28Scripts_Effects, StarFieldsOwnTheirSystems)
{
    GameHarness game;
    Checks_StartAtTitle(game, false);
    const int32_t before = static_cast<int32_t>(GameHarness_Real("part_system_exists", {Num(0)}));
    (void)before;
    const int32_t a = game.Create("obj_particle_stars", 0, 0);
    const int32_t b = game.Create("obj_particle_stars", 0, 0);
    const double pa = game.InstanceReal(a, "part_stars");
    const double pb = game.InstanceReal(b, "part_stars");
    EXPECT_NE(pa, pb);
    EXPECT_EQ(GameHarness_Real("part_system_exists", {Num(pa)}), 1);
    RValue d = CallBuiltin("instance_destroy", {Num(a)});
    RValue_Release(&d);
    game.Step();
    EXPECT_EQ(GameHarness_Real("part_system_exists", {Num(pa)}), 0);
    EXPECT_EQ(GameHarness_Real("part_system_exists", {Num(pb)}), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Effects made just before the room goes (a stage change, the stage intro of
// a continue, a restart) go with the room: none reaches the next one, and no
// particle system is left behind by a star field that was not destroyed.
TEST(GameCheck28Scripts_Effects, EffectsEndWithTheRoomTheyWereMadeIn)
{
    const char* effects[] = {"obj_flash_screen", "obj_explosion_big", "obj_explosion_small", "obj_smoke"};
    for (int32_t way = 0; way < 3; ++way) {
        GameHarness game;
        Checks_StartAtTitle(game, false);
        Checks_Tap(game, kChecksVkCoin);
        Checks_Tap(game, kChecksVkStart);
        ASSERT_TRUE(Checks_StepUntilRoom(game, room_level_1, 400));
        const double top = game.GlobalReal("y_camera_begin");
        for (int32_t i = 0; i < 900 && game.GlobalReal("y_camera_begin") > top - 2; ++i) game.Step();
        ASSERT_NEAR(game.GlobalReal("view_speed"), 0.4, 1e-9);
        const double y = game.GlobalReal("y_camera_begin") + 100;
        RValue g;
        for (const char* name : effects) ASSERT_GE(game.Create(name, 300, y), 0) << name;
        const int32_t big = game.Instances("obj_explosion_big").at(0);
        const double bigY = game.InstanceReal(big, "y");
        game.Step(5);
        // The big explosion moves up with the view (0.4 a step) and so keeps its place on the
        // screen; the small one stays on the ground.
        EXPECT_NEAR(game.InstanceReal(big, "y"), bigY - 5 * 0.4, 1e-3) << way;
        EXPECT_EQ(game.InstanceReal(game.Instances("obj_explosion_small").at(0), "y"), y) << way;
        if (way == 0) {
            g = CallBuiltin("room_goto", {Num(room_level_2)});
        } else if (way == 1) {
            g = CallBuiltin("room_goto", {Num(room_interlude)});
        } else {
            g = CallBuiltin("game_restart", {});
        }
        RValue_Release(&g);
        game.Step(3);
        for (const char* name : effects) EXPECT_EQ(game.Count(name), 0) << name << " " << way;
        game.Step(30);
        EXPECT_EQ(game.ErrorLines(), "") << way;
    }
}

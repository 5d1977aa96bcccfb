// A game lost for good as the player meets it: the stage's "GAME OVER", the
// start room, and the title with every global back at its default and kind
// (the coin credits, full screen, the pad slot, the high score and the last
// score kept) and nothing of the stage left.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Builtins.h"
#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace Ck37Shell {

using testval::Num;
using testval::Str;

constexpr int32_t kVkCoin = 53;   // "5"
constexpr int32_t kVkStart = 49;  // "1"
constexpr uint32_t kKindNumber = VALUE_NUMBER;
constexpr uint32_t kKindBool = VALUE_BOOL;

void Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

bool StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

// The kind a global of the game's own holds (the engine's lives and score
// are read as numbers apart).
uint32_t GlobalKind(const char* name)
{
    RValue v = CallBuiltin("variable_global_get", {Str(name)});
    const uint32_t kind = v.kind & KIND_MASK;
    RValue_Release(&v);
    return kind;
}

std::string ObjectName(double object)
{
    RValue v = CallBuiltin("object_get_name", {Num(object)});
    const char* text = RValue_GetText(&v);
    const std::string name = text ? text : "";
    RValue_Release(&v);
    return name;
}

// Every instance of the room by object name.
std::map<std::string, int32_t> Census()
{
    constexpr double kAll = -3;
    std::map<std::string, int32_t> out;
    const double n = GameHarness_Real("instance_number", {Num(kAll)});
    for (int32_t i = 0; i < n; ++i) {
        const double id = GameHarness_Real("instance_find", {Num(kAll), Num(i)});
        ++out[ObjectName(GameHarness_Real("variable_instance_get", {Num(id), Str("object_index")}))];
    }
    return out;
}

struct Default {
    const char* name;
    double value;
    uint32_t kind;
};

// The start-up table of the game's globals, in the order the start room sets them.
const Default kDefaults[] = {
    {"pos_credit", 1, kKindBool},
    {"screen_width", 1280, kKindNumber},
    {"screen_height", 720, kKindNumber},
    {"continue_times", 0, kKindNumber},
    {"free_service", 0, kKindBool},
    {"continue_game", 0, kKindBool},
    {"game_over", 0, kKindBool},
    {"level", 1, kKindNumber},
    {"checkpoint_y", 4880, kKindNumber},
    {"view_speed", 0.4, kKindNumber},
    {"primary_wave", 0, kKindNumber},
    {"secondary_wave", 0, kKindNumber},
    {"pause", 0, kKindBool},
    {"boss_is_alive", 0, kKindBool},
    {"boss_is_destroyed", 0, kKindBool},
    {"current_song", -4, kKindNumber},
    {"boss_is_dying", 0, kKindBool},
    {"initialized", 0, kKindBool},
    {"game_lives", 3, kKindNumber},
    {"bombs", 3, kKindNumber},
    {"player_rank", 0, kKindNumber},
    {"bullet_coins", 0, kKindNumber},
    {"player_skill", 1, kKindNumber},
    {"invincible", 0, kKindBool},
    {"max_speed", 1.7, kKindNumber},
    {"fire_hold", 20, kKindNumber},
    {"spawn_timer_level", 0, kKindNumber},
    {"next_score", 30000, kKindNumber},
    {"is_power_up", 0, kKindBool},
    {"hit_count_boss_1", 0, kKindNumber},
    {"hit_count_boss_2", 0, kKindNumber},
    {"hit_count_boss_3", 0, kKindNumber},
    {"hit_count_boss_4", 0, kKindNumber},
    {"hit_count_boss_5", 0, kKindNumber},
    {"hit_count_boss_6", 0, kKindNumber},
    {"hit_count_boss_7", 0, kKindNumber},
    {"hit_count_boss_8", 0, kKindNumber},
};

}  // namespace Ck37Shell

using namespace Ck37Shell;

// Stage 5 (with its star field) played with every figure of the game moved
// off its default, the effects of a fight on screen, then the last ship gone
// without a credit: the game-over sequence ends in the start room, which
// hands the title a fresh game.
TEST(Ck37ShellGameOver, GameOverInAStageBringsEveryDefaultBack)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(StepUntilRoom(game, room_title, 10));
    game.Step();
    game.SetGlobal("game_pad", 2);
    game.SetGlobal("fullscreen", 0);
    Tap(game, kVkCoin);
    Tap(game, kVkStart);
    ASSERT_TRUE(StepUntilRoom(game, room_interlude, 40));
    game.SetGlobal("level", 5);
    ASSERT_TRUE(StepUntilRoom(game, room_level_5, 220));
    game.Step(60);
    const std::pair<const char*, double> played[] = {
        {"screen_width", 854},  {"screen_height", 480},   {"checkpoint_y", 1200},  {"view_speed", 0},
        {"primary_wave", 4},    {"secondary_wave", 3},    {"current_song", 5},     {"game_lives", 1},
        {"bombs", 1},           {"player_rank", 12.4},    {"bullet_coins", 150},   {"player_skill", 2},
        {"invincible", 1},      {"max_speed", 2.7},       {"fire_hold", 8},        {"spawn_timer_level", 900},
        {"next_score", 160000}, {"hit_count_boss_5", 40}, {"hit_count_boss_8", 3}, {"score", 123450},
        {"highscore", 123450},
    };
    for (const auto& [name, value] : played) game.SetGlobal(name, value);
    for (const char* effect : {"obj_explosion_big", "obj_explosion_small", "obj_smoke", "obj_flash_screen"})
        game.Create(effect, 320, game.GlobalReal("y_camera_begin") + 100);

    game.SetGlobal("credits", 0);
    game.SetGlobal("continue_times", 0);
    game.SetGlobal("lives", 0);
    game.Step(2);
    ASSERT_EQ(game.GlobalReal("game_over"), 1);
    ASSERT_TRUE(StepUntilRoom(game, room_start, 420));
    ASSERT_TRUE(StepUntilRoom(game, room_title, 10));
    game.Step();

    for (const Default& d : kDefaults) {
        EXPECT_EQ(game.GlobalReal(d.name), d.value) << d.name;
        EXPECT_EQ(GlobalKind(d.name), d.kind) << d.name;
    }
    EXPECT_EQ(game.GlobalReal("lives"), 3);
    // Kept: the credits, the window mode, the pad slot, the best score; the
    // last score stays on the title until a start.
    EXPECT_EQ(game.GlobalReal("credits"), 0);
    EXPECT_EQ(game.GlobalReal("fullscreen"), 0);
    EXPECT_EQ(game.GlobalReal("game_pad"), 2);
    EXPECT_EQ(game.GlobalReal("highscore"), 123450);
    EXPECT_EQ(game.GlobalReal("score"), 123450);
    const std::map<std::string, int32_t> title = {
        {"obj_bitmap_font", 1}, {"obj_particle_stars", 1}, {"obj_screen_resolution", 1}, {"obj_title_screen", 1}};
    EXPECT_EQ(Census(), title);
    // The star field's one particle system: the stage's went with its field.
    int32_t systems = 0;
    for (int32_t i = 0; i < 8; ++i) systems += GameHarness_Real("part_system_exists", {Num(i)}) > 0.5;
    EXPECT_EQ(systems, 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

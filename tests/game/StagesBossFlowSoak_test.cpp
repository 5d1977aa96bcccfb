// The whole game from the title to the credits with a ship that is lost now
// and then: every boss fight sees lost ships, screen bombs and pauses, the
// lives run out and continues are taken, and each stage hands over to the
// next. The climbs and the fixed stages' counters are shortened and each
// boss is worn down from outside, so that the game is over in a bounded
// number of frames. No script error on the way, never two of one boss, a
// stage room never left without a ship outside a continue or a game over,
// and the credits reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kSoakVkCoin = 53;     // "5"
constexpr int32_t kSoakVkStart = 49;    // "1"
constexpr int32_t kSoakVkConfirm = 90;  // "Z", also the main gun
constexpr int32_t kSoakVkBomb = 88;     // "X"
constexpr int32_t kSoakVkPause = 80;    // "P"
constexpr int32_t kSoakFrames = 120000;
constexpr int32_t kSoakKeyEvery = 4;
constexpr int32_t kSoakWindowEvery = 500;  // a chance of a stretch without invincibility
constexpr int32_t kSoakWindow = 150;
constexpr int32_t kSoakWearEvery = 150;  // the boss worn down from outside
constexpr double kSoakWear = 12;
constexpr double kSoakCanonWear = 30;
constexpr int32_t kSoakShiplessLimit = 600;

bool Soak_StageRoom(int32_t room)
{
    return room == room_level_1 || room == room_level_2 || room == room_level_3 || room == room_level_4 ||
           room == room_level_5 || room == room_level_6 || room == room_level_7;
}

bool Soak_FixedRoom(int32_t room) { return room == room_level_3 || room == room_level_5 || room == room_level_7; }

void Soak_Press(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
}

// The level's boss, its counter raised a little; the last boss's cannons too.
void Soak_Wear(GameHarness& game)
{
    const int32_t level = static_cast<int32_t>(game.GlobalReal("level"));
    if (level < 1 || level > 7) return;
    const std::string boss = "obj_boss_" + std::to_string(level);
    if (game.Count(boss.c_str()) == 0) return;
    const std::string counter = "hit_count_boss_" + std::to_string(level);
    game.SetGlobal(counter.c_str(), game.GlobalReal(counter.c_str()) + kSoakWear);
    for (int32_t id : game.Instances("obj_boss_7_canon"))
        GameHarness_Real("variable_instance_set",
                         {Num(id), Str("hit_count"), Num(game.InstanceReal(id, "hit_count") + kSoakCanonWear)});
}

}  // namespace

TEST(GameCheck25_BossFlowSoak, TitleToCreditsThroughLostShipsContinuesAndPauses)
{
    std::mt19937 rng(25);
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
    ASSERT_EQ(game.Room(), room_title);
    game.Step();
    Soak_Press(game, kSoakVkCoin);
    Soak_Press(game, kSoakVkStart);
    for (int32_t i = 0; i < 300 && game.Room() == room_title; ++i) game.Step();
    const int32_t keys[] = {37, 38, 39, 40, kSoakVkConfirm, kSoakVkConfirm, kSoakVkBomb, kSoakVkPause};
    bool down[256] = {};
    int32_t vulnerable = 0;
    int32_t shipless = 0;
    int32_t continues = 0;
    int32_t lostInFight = 0;
    bool credits = false;
    for (int32_t f = 0; f < kSoakFrames && !credits; ++f) {
        const int32_t room = game.Room();
        // Each climb starts near its top.
        if (room == room_interlude) game.SetGlobal("checkpoint_y", std::min(game.GlobalReal("checkpoint_y"), 960.0));
        if (Soak_FixedRoom(room) && f % 20 == 0) {
            const double t = game.GlobalReal("spawn_timer_level");
            if (t > 0 && t < 13500) game.SetGlobal("spawn_timer_level", t + 40);
        }
        if (f % kSoakWearEvery == 0 && game.GlobalReal("boss_is_alive") == 1 && game.GlobalReal("pause") == 0)
            Soak_Wear(game);
        // More often in a boss fight.
        if (f % kSoakWindowEvery == 0)
            vulnerable = rng() % (game.GlobalReal("boss_is_alive") == 1 ? 2 : 4) == 0 ? kSoakWindow : 0;
        game.SetGlobal("invincible", vulnerable > 0 ? 0 : 1);
        if (vulnerable > 0) --vulnerable;
        if (game.GlobalReal("continue_game") == 1 && game.GlobalReal("pause") == 0) {
            for (int32_t k = 0; k < 256; ++k) {
                if (down[k]) game.KeyUp(k);
                down[k] = false;
            }
            Soak_Press(game, kSoakVkCoin);
            Soak_Press(game, kSoakVkConfirm);
            ++continues;
        } else if (f % kSoakKeyEvery == 0) {
            const int32_t k = keys[rng() % std::size(keys)];
            const bool rare = k == kSoakVkBomb || k == kSoakVkPause;
            if (!rare || rng() % 3 == 0) {
                if (down[k]) game.KeyUp(k);
                else game.KeyDown(k);
                down[k] = !down[k];
            }
        }
        // A credit now and then for the continues.
        if (f % 997 == 0) Soak_Press(game, kSoakVkCoin);
        if (game.GlobalReal("bombs") < 1) game.SetGlobal("bombs", 2);
        const double livesBefore = game.GlobalReal("lives");
        const bool fight = game.GlobalReal("boss_is_alive") == 1;
        ASSERT_TRUE(game.Step()) << f;
        ASSERT_EQ(game.ErrorLines(), "") << "frame " << f << " in " << game.RoomName();
        if (fight && game.GlobalReal("lives") < livesBefore) ++lostInFight;
        for (int32_t level = 1; level <= 7; ++level) {
            const std::string boss = "obj_boss_" + std::to_string(level);
            ASSERT_LE(game.Count(boss.c_str()), 1) << boss << " at frame " << f;
        }
        const bool waiting =
            game.GlobalReal("pause") == 1 || game.GlobalReal("continue_game") == 1 || game.GlobalReal("game_over") == 1;
        shipless = Soak_StageRoom(game.Room()) && !waiting && game.Count("obj_player") == 0 ? shipless + 1 : 0;
        ASSERT_LT(shipless, kSoakShiplessLimit) << "no ship in " << game.RoomName() << " at frame " << f;
        credits = game.Room() == room_credits;
        ASSERT_NE(game.Room(), room_title)
            << "the game ended at frame " << f << " at level " << game.GlobalReal("level");
    }
    EXPECT_TRUE(credits) << "still in " << game.RoomName() << " at level " << game.GlobalReal("level");
    EXPECT_GT(lostInFight, 0);
    EXPECT_GT(continues, 0);
}

// The ship as a player flies it in the real stages, with the keys: random
// flying, firing, bombing and pausing through every stage with the ship's
// rules checked at each step (the clamp, its shadow and force field on it,
// volleys only on the reload beat and of the size the coins give, the power
// level of each new shot, no shot left above the view, shots frozen while
// paused); a lost ship whose explosion takes no key, is held by a pause for
// exactly the pause's length, and whose next ship flies in before the held
// keys move it; and the last boss's body, which shots pass while its cannons
// stand or it is dying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Game_AssetIds.h"
#include "StagePlay.h"
#include "TestValues.h"

namespace Ck37Ply {

using namespace stage_play;

// Instance positions are kept in single precision: the shadow 10 pixels off
// the ship and a force field on it agree to within this.
constexpr double kCk37PlyPlace = 1e-3;
constexpr double kCk37PlyCoins[7] = {30, 30.5, 100, 200, 201, 300, 301};

class Ck37PlyPlay : public StagePlayTest {
protected:
    // The power-level sprite of a main shot made with these coins.
    static int32_t LevelSprite(double coins)
    {
        if (coins <= 30) return spr_bullet_1_lv1;
        if (coins <= 100) return spr_bullet_1_lv2;
        if (coins <= 200) return spr_bullet_1_lv3;
        return spr_bullet_1_lv4;
    }
    bool Paused() { return game.GlobalReal("pause") > 0.5; }
    double Top() { return game.GlobalReal("y_camera_begin"); }
    int32_t NewIds(const char* object, int32_t after)
    {
        int32_t n = 0;
        for (int32_t id : game.Instances(object)) n += id > after;
        return n;
    }

    // Steps from a ship just lost until it is gone (at most `limit`), with
    // the keys left as the caller holds them; at `pauseAt` (from the loss)
    // a pause of `pauseFor` steps through "P".
    int32_t LoseShip(int32_t pauseAt = -1, int32_t pauseFor = 0, int32_t limit = 800)
    {
        const int32_t ship = Ship();
        Set(ship, "is_alive", 0);
        int32_t steps = 0;
        while (Exists(ship) && steps < limit) {
            if (pauseAt >= 0 && (steps == pauseAt || steps == pauseAt + pauseFor)) Press(kVkPause);
            else game.Step();
            ++steps;
        }
        return steps;
    }
    // Into stage 1 with the ship past its respawn and the view climbing.
    void ClimbingWithTheShip()
    {
        StartStage(1, room_level_1);
        ASSERT_TRUE(ShipReady());
        game.SetGlobal("lives", 3);
        for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") > 0.5; ++i) game.Step();
        game.Step();
        ASSERT_NEAR(game.GlobalReal("view_speed"), 0.4, 1e-9);
    }
};

// Every stage flown with random keys: arrows changed every 7 steps, fire
// held most of the time, a bomb every 400 steps, a 60-step pause every 900
// and the coins set to each bound of the power levels and the patterns in
// turn, ships lost on the way.
TEST_F(Ck37PlyPlay, EveryStageFlownAtRandomKeepsTheShipsRules)
{
    const int32_t rooms[] = {room_level_1, room_level_2, room_level_3, room_level_4,
                             room_level_5, room_level_6, room_level_7};
    const int32_t dirs[4] = {kVkLeft, kVkRight, kVkUp, kVkDown};
    for (int32_t level = 1; level <= 7; ++level) {
        SCOPED_TRACE("stage " + std::to_string(level));
        StartStage(level, rooms[level - 1]);
        game.SetGlobal("lives", 50);
        game.SetGlobal("bombs", 50);
        std::mt19937 rng(static_cast<uint32_t>(level) * 77u);
        std::set<int32_t> seen;
        bool held[4] = {false, false, false, false};
        bool fire = false;
        int32_t volleys = 0;
        for (int32_t f = 0; f < 2000 && !HasFailure(); ++f) {
            if (f % 7 == 0) {
                for (int32_t d = 0; d < 4; ++d) {
                    const bool want = rng() % 3 == 0;
                    if (want != held[d]) want ? game.KeyDown(dirs[d]) : game.KeyUp(dirs[d]);
                    held[d] = want;
                }
                const bool want = rng() % 4 != 0;
                if (want != fire) want ? game.KeyDown(kVkFire) : game.KeyUp(kVkFire);
                fire = want;
            }
            if (f % 400 == 13) game.KeyDown(kVkBomb);
            if (f % 400 == 14) game.KeyUp(kVkBomb);
            const bool pauseKey = f % 900 == 500 || f % 900 == 560;
            if (pauseKey) game.KeyDown(kVkPause);
            // The coins at each bound of the power levels and the patterns.
            if (f % 280 == 140) game.SetGlobal("bullet_coins", kCk37PlyCoins[(f / 280) % 7]);

            // What the ship sees in its Step: the coins (collected only in the
            // collision pass after it), its reload and whether it has control.
            const double coins = game.GlobalReal("bullet_coins");
            const int32_t before = Ship();
            const bool pausedBefore = Paused();
            const double reload = before != kNoone ? Get(before, "fire_timer") : 1;
            const bool steady = before != kNoone && Get(before, "is_dying") < 0.5 &&
                                game.GlobalReal("boss_is_destroyed") < 0.5 && !pausedBefore && !pauseKey;
            game.Step();
            if (pauseKey) game.KeyUp(kVkPause);
            if (game.Room() == room_interlude) {
                ASSERT_TRUE(UntilRoom(rooms[level - 1], 600));
                continue;
            }
            ASSERT_EQ(game.Room(), rooms[level - 1]) << "step " << f;

            const bool paused = Paused();
            const double top = Top();
            const double bottom = game.GlobalReal("y_camera_end");
            int32_t fresh = 0;
            for (const char* object : {"obj_bullet_1", "obj_bullet_2", "obj_bullet_4"}) {
                const bool main = object[11] != '4';
                for (int32_t id : game.Instances(object)) {
                    const bool isNew = seen.insert(id).second;
                    if (isNew && main) ++fresh;
                    const double speed = Get(id, "speed");
                    const double cur = Get(id, "cur_speed");
                    if (paused) {
                        EXPECT_EQ(speed, 0) << object << " step " << f;
                        continue;
                    }
                    EXPECT_DOUBLE_EQ(speed, cur) << object << " step " << f;
                    EXPECT_GT(Get(id, "y"), top - 16 - cur - 1) << object << " left over, step " << f;
                    if (isNew && object[11] == '1') {
                        EXPECT_EQ(Get(id, "sprite_index"), LevelSprite(coins)) << coins << " coins, step " << f;
                    }
                }
            }
            if (fresh) {
                ++volleys;
                const bool control = steady && Get(before, "is_appearing") < 0.5;
                EXPECT_TRUE(control && reload <= 0 && fire) << "a volley off the beat, step " << f;
                EXPECT_EQ(fresh, coins > 300 ? 3 : 1) << coins << " coins, step " << f;
            }
            const int32_t ship = Ship();
            if (ship == kNoone || paused || Get(ship, "is_dying") > 0.5 || game.GlobalReal("boss_is_destroyed") > 0.5 ||
                Get(ship, "is_appearing") > 0.5)
                continue;
            const double x = Get(ship, "x");
            const double y = Get(ship, "y");
            EXPECT_TRUE(x >= 200 && x <= 440) << x << " step " << f;
            // The view may climb after the ship's Step by one step's scroll.
            EXPECT_TRUE(y >= top + 20 - 0.5 && y <= bottom - 16 + 0.5) << y - top << " step " << f;
            const int32_t shadow = static_cast<int32_t>(Get(ship, "shadow"));
            EXPECT_NEAR(Get(shadow, "x"), x + 10, kCk37PlyPlace) << "step " << f;
            EXPECT_NEAR(Get(shadow, "y"), y + 10, kCk37PlyPlace) << "step " << f;
            for (int32_t field : game.Instances("obj_player_shield")) {
                EXPECT_NEAR(Get(field, "x"), x, kCk37PlyPlace) << "step " << f;
                EXPECT_NEAR(Get(field, "y"), y, kCk37PlyPlace) << "step " << f;
            }
        }
        EXPECT_GT(volleys, 15);
        for (int32_t d = 0; d < 4; ++d)
            if (held[d]) game.KeyUp(dirs[d]);
        if (fire) game.KeyUp(kVkFire);
        EXPECT_EQ(game.ErrorLines(), "");
        game.Stop();
    }
}

// A ship lost in the climbing first stage with left and fire held, the bomb
// and F2 pressed and a pause on the way: it neither moves, fires nor bombs
// once its death has begun; its explosion keeps its place on the screen and,
// while paused, its frame; the ship goes exactly the pause's length later
// than a ship lost without one; and its next ship flies in on its entry
// path, the held keys moving it only once it has control.
TEST_F(Ck37PlyPlay, AnExplosionTakesNoKeyAndAPauseHoldsItForItsLength)
{
    ClimbingWithTheShip();
    const int32_t plain = LoseShip();
    ASSERT_GT(plain, 60);
    ASSERT_LT(plain, 800);
    ASSERT_TRUE(UntilRoom(room_level_1, 600));
    game.Stop();

    ClimbingWithTheShip();
    game.SetGlobal("bombs", 3);
    game.SetGlobal("bullet_coins", 150);
    int32_t ship = Ship();
    Set(ship, "is_alive", 0);
    game.KeyDown(kVkLeft);
    game.KeyDown(kVkFire);
    game.Step();  // the death begins
    ASSERT_EQ(Get(ship, "is_dying"), 1);
    ASSERT_EQ(game.Count("obj_explosion_player"), 1);
    const int32_t blast = game.Instances("obj_explosion_player")[0];
    const double x = Get(ship, "x");
    const double y = Get(ship, "y");
    const double screenY = Get(blast, "y") - Top();
    int32_t lastShot = 0;
    for (int32_t id : game.Instances("obj_bullet_1")) lastShot = std::max(lastShot, id);
    int32_t steps = 1;
    constexpr int32_t kPauseAt = 20;
    constexpr int32_t kPauseFor = 40;
    double heldFrame = -1;
    while (Exists(ship) && steps < 900) {
        if (steps == 5) Press(kVkBomb);
        else if (steps == 8) Press(kVkF2);
        else if (steps == kPauseAt || steps == kPauseAt + kPauseFor) Press(kVkPause);
        else game.Step();
        ++steps;
        if (!Exists(ship)) break;
        EXPECT_EQ(Get(ship, "x"), x) << steps;
        EXPECT_EQ(Get(ship, "y"), y) << steps;
        EXPECT_EQ(NewIds("obj_bullet_1", lastShot), 0) << steps;
        EXPECT_EQ(game.Count("obj_bullet_4"), 0) << steps;
        EXPECT_EQ(game.GlobalReal("bombs"), 3) << steps;
        EXPECT_EQ(game.Count("obj_bomb_nucleo"), 0) << steps;
        if (!Exists(blast)) continue;
        if (Paused()) {
            if (heldFrame < 0) heldFrame = Get(blast, "image_index");
            EXPECT_EQ(Get(blast, "image_index"), heldFrame) << steps;
        } else {
            // Paused, the view and the explosion may stand one step apart.
            EXPECT_NEAR(Get(blast, "y") - Top(), screenY, kCk37PlyPlace) << steps;
        }
    }
    EXPECT_GE(heldFrame, 0);
    EXPECT_EQ(steps, plain + kPauseFor);

    // The next ship rises on its entry path with the keys still held.
    ASSERT_TRUE(UntilRoom(room_level_1, 600));
    for (int32_t i = 0; i < 5 && Ship() == kNoone; ++i) game.Step();
    ship = Ship();
    ASSERT_NE(ship, kNoone);
    EXPECT_EQ(game.GlobalReal("bullet_coins"), 100);
    EXPECT_EQ(game.GlobalReal("bombs"), 3);
    EXPECT_EQ(Get(ship, "second_bullet"), 0);
    int32_t entry = 0;
    while (Get(ship, "is_appearing") > 0.5 && entry < 400) {
        game.Step();
        ++entry;
        if (Get(ship, "is_appearing") > 0.5) {
            EXPECT_EQ(Get(ship, "x"), 320) << entry;
            EXPECT_EQ(game.Count("obj_bullet_1"), 0) << entry;
        }
    }
    ASSERT_LT(entry, 400);
    EXPECT_EQ(game.GlobalReal("respawn"), 1);
    const double from = Get(ship, "x");
    game.Step();
    EXPECT_NEAR(Get(ship, "x"), from - 1.7, 1e-4);
    game.KeyUp(kVkLeft);
    game.KeyUp(kVkFire);
}

// The last boss shot at with fire held, the rapid-fire reload and the three
// shots of the top power level, the ship swinging under it: while either of
// its cannons stands, or once it is dying, no shot adds to its counter; the
// cannons fall to the shots, then the body does, and the stage ends.
TEST_F(Ck37PlyPlay, TheLastBossBodyTakesShotsOnlyOnceItsCannonsAreDown)
{
    StartStage(7, room_level_7);
    for (int32_t i = 0; i < 5 && Ship() == kNoone; ++i) game.Step();
    ASSERT_NE(Ship(), kNoone);
    game.SetGlobal("spawn_timer_level", 13990);  // the fight's trigger
    for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") != 0; ++i) game.Step();
    game.Step(30);
    ASSERT_EQ(game.Count("obj_boss_7"), 1);
    ASSERT_EQ(game.Count("obj_boss_7_canon"), 2);
    game.SetGlobal("bullet_coins", 350);
    game.SetGlobal("fire_hold", 8);
    game.KeyDown(kVkFire);
    bool canonsFell = false;
    double most = 0;
    int32_t f = 0;
    for (; f < 8000 && game.GlobalReal("boss_is_destroyed") < 0.5 && !HasFailure(); ++f) {
        game.SetGlobal("invincible", 1);
        if (f % 160 == 0) game.KeyUp(kVkRight), game.KeyDown(kVkLeft);
        if (f % 160 == 80) game.KeyUp(kVkLeft), game.KeyDown(kVkRight);
        const bool guarded = game.Count("obj_boss_7_canon") > 0 || game.GlobalReal("boss_is_dying") > 0.5;
        const double before = game.GlobalReal("hit_count_boss_7");
        game.Step();
        const double now = game.GlobalReal("hit_count_boss_7");
        if (guarded && (game.Count("obj_boss_7_canon") > 0 || game.GlobalReal("boss_is_dying") > 0.5)) {
            EXPECT_EQ(now, before) << "step " << f;
        }
        if (game.Count("obj_boss_7_canon") == 0) canonsFell = true;
        most = std::max(most, now);
    }
    for (int32_t key : {kVkFire, kVkLeft, kVkRight}) game.KeyUp(key);
    EXPECT_TRUE(canonsFell);
    EXPECT_GT(most, 0);
    EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 1) << f << " steps";
}

}  // namespace Ck37Ply

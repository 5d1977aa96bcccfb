// Long boss fights under random pauses, returns of the ship, rank changes,
// ships gone between lives, shots, force fields and bomb-like damage: every
// boss stays where the player can reach it, its counter never falls, and
// once the counter is past the limit it dies and ends the stage. Then what
// the player sees of a dying boss and of a hit cannon of the last boss.
#include <algorithm>
#include <random>

#include "BossTest.h"
#include "GamePicture.h"

namespace {

class GameCheck27Boss : public BossScene {
protected:
    // The ship gone without its Destroy, which would leave the room.
    void DropShips()
    {
        for (int32_t ship : game.Instances("obj_player"))
            GameHarness_Real("instance_destroy", {testval::Num(ship), testval::Num(0)});
    }
};

TEST_F(GameCheck27Boss, LongFightsUnderRandomStatesEndTheStage)
{
    const struct {
        int32_t object;
        const char* counter;
        double x, y;
    } bosses[] = {
        {obj_boss_1, "hit_count_boss_1", 320, 100}, {obj_boss_2, "hit_count_boss_2", 320, 100},
        {obj_boss_3, "hit_count_boss_3", 320, 40},  {obj_boss_4, "hit_count_boss_4", 320, 100},
        {obj_boss_5, "hit_count_boss_5", 320, -32}, {obj_boss_6, "hit_count_boss_6", 320, 40},
        {obj_boss_7, "hit_count_boss_7", 320, 40},
    };
    std::mt19937 rng(27);
    std::uniform_real_distribution<double> u(0, 1);
    const double left = Global("x_camera_playfield_begin");
    const double right = Global("x_camera_playfield_end");
    const double bottom = Global("y_camera_end");
    for (const auto& b : bosses) {
        for (const char* g : {"pause", "respawn", "boss_is_dying", "boss_is_destroyed", "player_rank"})
            game.SetGlobal(g, 0);
        game.SetGlobal("boss_is_alive", 1);
        game.SetGlobal(b.counter, 0);
        Ship(320, 300);
        const int32_t boss = Place(b.object, b.x, b.y);
        for (int32_t n = 0; n < 6000 && Exists(boss); ++n) {
            if (u(rng) < 0.01) game.SetGlobal("pause", Global("pause") > 0.5 ? 0 : 1);
            if (u(rng) < 0.004) game.SetGlobal("respawn", Global("respawn") > 0.5 ? 0 : 1);
            if (u(rng) < 0.003) game.SetGlobal("player_rank", Global("player_rank") > 10 ? 0 : 20);
            if (u(rng) < 0.002) {
                if (game.Instances("obj_player").empty()) Ship(320, 300);
                else DropShips();
            }
            if (u(rng) < 0.005 && Global(b.counter) < 250) game.SetGlobal(b.counter, Global(b.counter) + 3);
            if (u(rng) < 0.01) Bullet(Get(boss, "x") + (u(rng) - 0.5) * 40, Get(boss, "y") + (u(rng) - 0.5) * 40);
            if (u(rng) < 0.003) CreateOn("enemiesover", obj_player_shield, Get(boss, "x"), Get(boss, "y"));
            for (int32_t canon : game.Instances("obj_boss_7_canon"))
                if (u(rng) < 0.004) Set(canon, "hit_count", Get(canon, "hit_count") + 40);
            for (int32_t fly : game.Instances("obj_boss_7_fly"))
                if (u(rng) < 0.02) Bullet(Get(fly, "x"), Get(fly, "y"));
            const double before = Global(b.counter);
            game.Step();
            ASSERT_GE(Global(b.counter), before) << b.object << " step " << n;
            if (!Exists(boss)) break;
            ASSERT_GE(Get(boss, "x"), left) << b.object << " step " << n;
            ASSERT_LE(Get(boss, "x"), right) << b.object << " step " << n;
            ASSERT_GE(Get(boss, "y"), -40) << b.object << " step " << n;
            ASSERT_LE(Get(boss, "y"), bottom) << b.object << " step " << n;
        }
        if (Exists(boss)) {
            game.SetGlobal("pause", 0);
            game.SetGlobal("respawn", 0);
            game.SetGlobal(b.counter, 2000);
            game.Step(300);
        }
        EXPECT_FALSE(Exists(boss)) << b.object;
        EXPECT_EQ(Global("boss_is_destroyed"), 1) << b.object;
        EXPECT_EQ(Global("boss_is_dying"), 0) << b.object;
        for (int32_t object : {obj_boss_7_canon, obj_boss_7_fly, obj_boss_1_destroyed, obj_boss_4_destroyed, obj_smoke,
                               obj_enemy_shot_parent, obj_player_shield})
            DestroyAll(object);
        DropShips();
    }
}

class GameCheck27BossDrawn : public GameCheck27Boss {
protected:
    GameCheck27BossDrawn() { m_drawn = true; }

    // Red, green and blue summed over a grid of points around (x, y).
    int32_t Light(double x, double y)
    {
        int32_t sum = 0;
        for (int32_t dx = -20; dx <= 20; dx += 4)
            for (int32_t dy = -20; dy <= 20; dy += 4) {
                const uint32_t p = GamePicture_Pixel(game, x + dx, y + dy);
                sum += static_cast<int32_t>((p & 0xFFu) + ((p >> 8) & 0xFFu) + ((p >> 16) & 0xFFu));
            }
        return sum;
    }
};

bool Check27_NearWhite(uint32_t p)
{
    for (int32_t shift : {0, 8, 16})
        if (((p >> shift) & 0xFFu) < 0xF0u) return false;
    return true;
}

// A dying boss is drawn in its grey blend, about half as bright; a hit on a
// cannon of the last boss flashes the cannon white, over the boss.
TEST_F(GameCheck27BossDrawn, DyingBossGreyAndCannonFlashWhite)
{
    game.SetGlobal("view_speed", 1);  // the stage-4 boss holds its fire
    Place(obj_boss_4, 320, 180);
    game.Step();
    const int32_t lit = Light(320, 180);
    game.SetGlobal("hit_count_boss_4", 400);
    game.Step(2);
    game.SetGlobal("pause", 1);  // the grey stays; the explosions go
    DestroyAll(obj_explosion_big);
    game.Step(2);
    const int32_t grey = Light(320, 180);
    EXPECT_GT(grey, lit * 0.35);
    EXPECT_LT(grey, lit * 0.65);
    DestroyAll(obj_boss_4);
    game.SetGlobal("boss_is_dying", 0);
    game.SetGlobal("hit_count_boss_4", 0);

    const int32_t boss = Place(obj_boss_7, 320, 180);
    const int32_t canon = static_cast<int32_t>(Get(boss, "canon_left"));
    game.Step();
    EXPECT_FALSE(Check27_NearWhite(GamePicture_Pixel(game, Get(canon, "x"), Get(canon, "y"))));
    game.SetGlobal("pause", 0);
    Set(canon, "flash_alpha", 1);
    game.Step();
    EXPECT_TRUE(Check27_NearWhite(GamePicture_Pixel(game, Get(canon, "x"), Get(canon, "y"))));
}

}  // namespace

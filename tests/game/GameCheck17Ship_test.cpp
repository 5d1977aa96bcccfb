// The ship's own rules as the player meets them in the test room: the screen
// bomb with none in stock, a press during a running bomb and a key held past
// its end, the main gun firing on through a bomb, the ship pressed against
// each edge while the view scrolls, what may hit it while it respawns or is
// invincible, a shot-down carrier's points and the extra lives they bring,
// and a force field raised in the step the ship is lost.
#include <algorithm>
#include <string>
#include <vector>

#include "PlayerTest.h"

namespace {

constexpr int32_t kShip17VkLeft = 37;
constexpr int32_t kShip17VkUp = 38;
constexpr int32_t kShip17VkRight = 39;
constexpr int32_t kShip17VkDown = 40;
constexpr int32_t kShip17VkFire = 90;  // "Z"
constexpr int32_t kShip17VkBomb = 88;  // "X"

class GameCheck17Ship : public PlayerScene {
protected:
    int32_t ship = -4;

    // The ship as a stage controller creates it, flown in until it has control.
    void ShipFlownIn()
    {
        ship = CreateOn("battlefield", obj_player, 320, Global("y_camera_begin") + 384);
        ASSERT_GE(ship, 100000);
        int32_t steps = 0;
        while (Get(ship, "is_appearing") > 0.5 && steps < 400) {
            game.Step();
            ++steps;
        }
        ASSERT_LT(steps, 400);
    }
    int32_t Shots() { return game.Count("obj_bullet_1") + game.Count("obj_bullet_2"); }
    void Press(int32_t key)
    {
        game.KeyDown(key);
        game.Step();
        game.KeyUp(key);
    }
};

TEST_F(GameCheck17Ship, BombStockPressesAndFireThroughABomb)
{
    ShipFlownIn();
    // None in stock: a press starts nothing and the stock stays at 0.
    game.SetGlobal("bombs", 0);
    Press(kShip17VkBomb);
    EXPECT_EQ(Global("bombs"), 0);
    EXPECT_EQ(Get(ship, "is_bombing"), 0);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 0);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 0);

    // Two in stock: X held from here on spends one.
    game.SetGlobal("bombs", 2);
    game.KeyDown(kShip17VkBomb);
    game.KeyDown(kShip17VkFire);
    Set(ship, "fire_timer", 0);
    int32_t volleys = 0;
    int32_t steps = 0;
    game.Step();
    ++steps;
    EXPECT_EQ(Global("bombs"), 1);
    EXPECT_EQ(Get(ship, "is_bombing"), 1);
    // The gun goes on at its beat while the bomb runs (ten waves 15 steps
    // apart); the held key starts no second bomb.
    while (Get(ship, "is_bombing") > 0.5 && steps < 400) {
        if (Shots() > 0) ++volleys;
        DestroyAll(obj_bullet_1);
        game.Step();
        ++steps;
    }
    EXPECT_EQ(steps, 136);
    EXPECT_EQ(volleys, 7);  // steps 1, 21, ... 121
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 0);
    game.Step(30);
    EXPECT_EQ(Global("bombs"), 1);
    EXPECT_EQ(Get(ship, "is_bombing"), 0);
    game.KeyUp(kShip17VkBomb);
    game.KeyUp(kShip17VkFire);
    game.Step();
    // A fresh press spends the last one.
    Press(kShip17VkBomb);
    EXPECT_EQ(Global("bombs"), 0);
    EXPECT_EQ(Get(ship, "is_bombing"), 1);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
}

// Held against each side with the view scrolling: the fixed x limits, 20
// pixels below the view's top and 16 above its bottom.
TEST_F(GameCheck17Ship, PressedAgainstEachEdge)
{
    ShipFlownIn();
    game.SetGlobal("view_speed", 0.4);
    struct EdgeCase {
        int32_t key;
        const char* axis;
        double want;
    };
    const EdgeCase cases[] = {
        {kShip17VkRight, "x", 440}, {kShip17VkLeft, "x", 200}, {kShip17VkUp, "y", 20}, {kShip17VkDown, "y", 344}};
    for (const EdgeCase& e : cases) {
        game.KeyDown(e.key);
        game.Step(260);
        EXPECT_DOUBLE_EQ(Get(ship, e.axis), e.want) << e.key;
        game.Step();
        EXPECT_DOUBLE_EQ(Get(ship, e.axis), e.want) << e.key;
        game.KeyUp(e.key);
    }
    // A corner: both limits at once, the shadow 10 pixels right and below.
    game.KeyDown(kShip17VkRight);
    game.KeyDown(kShip17VkDown);
    game.Step(200);
    game.KeyUp(kShip17VkRight);
    game.KeyUp(kShip17VkDown);
    EXPECT_DOUBLE_EQ(Get(ship, "x"), 440);
    EXPECT_DOUBLE_EQ(Get(ship, "y"), 344);
    const int32_t shadow = static_cast<int32_t>(Get(ship, "shadow"));
    EXPECT_DOUBLE_EQ(Get(shadow, "x"), 450);
    EXPECT_DOUBLE_EQ(Get(shadow, "y"), 354);
}

// While respawning an enemy body passes through the ship but an enemy shot
// kills it; while invincible neither does.
TEST_F(GameCheck17Ship, WhatHitsARespawningOrInvincibleShip)
{
    struct HitCase {
        const char* what;
        int32_t object;
        bool respawning;
        bool invincible;
        bool kills;
    };
    const HitCase cases[] = {
        {"body while respawning", obj_enemy_1, true, false, false},
        {"shot while respawning", obj_bomb_1, true, false, true},
        {"body while invincible", obj_enemy_1, false, true, false},
        {"shot while invincible", obj_bomb_1, false, true, false},
        {"body", obj_enemy_1, false, false, true},
        {"shot", obj_bomb_1, false, false, true},
    };
    ShipFlownIn();
    // Paused from here: nothing moves and no death starts, the collisions still run.
    game.SetGlobal("pause", 1);
    for (const HitCase& h : cases) {
        game.SetGlobal("respawn", h.respawning ? 1 : 0);
        game.SetGlobal("invincible", h.invincible ? 1 : 0);
        Set(ship, "is_alive", 1);
        CreateOn("battlefield", h.object, Get(ship, "x"), Get(ship, "y"));
        game.Step();
        EXPECT_EQ(Get(ship, "is_alive") < 0.5, h.kills) << h.what;
        DestroyAll(h.object);
    }
    game.SetGlobal("invincible", 0);
}

}  // namespace

namespace {

bool Ship17_Drew(const GameHarness& game, const char* text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

}  // namespace

// A carrier shot down pays 100 over the first threshold: its Step (its
// object comes before the ship's) destroys it and the ship's Step of the
// same frame gives the life, with its caption; a score already past two
// thresholds gives the second life one step after the first.
TEST_F(GameCheck17Ship, AShotDownCarrierPaysTheLifeAtItsThreshold)
{
    ShipFlownIn();
    game.SetGlobal("lives", 3);
    game.SetGlobal("score", 29950);
    game.SetGlobal("next_score", 30000);
    // High enough in the view that it only sinks, straight above the ship.
    const int32_t carrier = CreateOn("battlefield", obj_power_up, Get(ship, "x"), 60);
    ASSERT_GE(carrier, 100000);
    game.KeyDown(kShip17VkFire);
    int32_t steps = 0;
    while (Exists(carrier) && steps < 120) {
        game.Step();
        ++steps;
    }
    game.KeyUp(kShip17VkFire);
    ASSERT_FALSE(Exists(carrier));
    EXPECT_EQ(Global("score"), 30050);
    EXPECT_EQ(Global("lives"), 4);
    EXPECT_EQ(Global("next_score"), 60000);
    EXPECT_EQ(Get(ship, "show_extra_life"), 199);
    EXPECT_TRUE(Ship17_Drew(game, "EXTRA LIFE"));
    game.Step();
    EXPECT_EQ(Global("lives"), 4);
    EXPECT_EQ(Get(ship, "show_extra_life"), 198);

    game.SetGlobal("score", 100050);
    game.Step();
    EXPECT_EQ(Global("lives"), 5);
    EXPECT_EQ(Global("next_score"), 100000);
    EXPECT_EQ(Get(ship, "show_extra_life"), 199);
    game.Step();
    EXPECT_EQ(Global("lives"), 6);
    EXPECT_EQ(Global("next_score"), 160000);
    EXPECT_EQ(Get(ship, "show_extra_life"), 199);
    game.Step();
    EXPECT_EQ(Global("lives"), 6);
}

// A ship lost in the very step its force field comes up takes the force field
// with it: none is left hanging where the ship exploded (over the game-over
// screen when that was the last ship).
TEST_F(GameCheck17Ship, AForceFieldRaisedAsTheShipIsLostGoesWithIt)
{
    ShipFlownIn();
    game.SetGlobal("lives", 1);
    game.SetGlobal("bullet_coins", 400);
    Set(ship, "shield_timer", 0);
    Set(ship, "is_alive", 0);
    game.Step();
    ASSERT_EQ(Get(ship, "is_dying"), 1);
    EXPECT_EQ(Get(ship, "shield_count"), 2);  // it did come up in this step
    EXPECT_EQ(game.Count("obj_player_shield"), 0);
    game.Step(3);
    EXPECT_EQ(game.Count("obj_player_shield"), 0);
}

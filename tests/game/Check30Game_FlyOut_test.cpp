// The ship flying out of a cleared stage: flying enemies, item carriers,
// enemy shots, ground objects and boss parts on its way pass through it, in each part of the fly-out, so
// that the stage won leads on to the next one with every life the ship had.
#include <gtest/gtest.h>

#include <string>

#include "StagesTest.h"

namespace {

class Check30GameFlyOut : public StageScene {
protected:
    // Stage `level` entered, the ship in control, then invincibility off and
    // no enemy shot about (the enemies the boss fight of a climbing stage
    // brings stay).
    int32_t Check30Game_ShipInPlay(int32_t level, double progress)
    {
        Enter(level, progress, {{"lives", 3}}, true);
        Play(320);
        game.SetGlobal("invincible", 0);
        GameHarness_Real("instance_destroy", {testval::Num(obj_enemy_shot_parent)});
        const std::vector<int32_t> ships = game.Instances("obj_player");
        return ships.size() == 1 ? ships[0] : -4;
    }

    // An enemy or shot made on the ship and held there, one step run (its
    // contact comes after the Steps): whether the ship was taken. The ship is
    // given back its life before its own next Step would start its death.
    bool Check30Game_Rammed(int32_t ship, const char* enemy)
    {
        const int32_t e = game.Create(enemy, Var(ship, "x"), Var(ship, "y"), -10);
        SetVar(e, "speed", 0);
        SetVar(e, "cur_speed", 0);
        if (std::string(enemy) == "obj_enemy_19") {
            SetVar(e, "image_xscale", 1);
            SetVar(e, "image_yscale", 1);
        }
        Play();
        const bool rammed = Var(ship, "is_alive") < 0.5;
        SetVar(ship, "is_alive", 1);
        GameHarness_Real("instance_destroy", {testval::Num(e), testval::Num(0)});
        return rammed;
    }
};

// Flyers of each contact body, the carrier, shots of each hit body, ground
// objects of each ship body and boss parts of each contact rule but the boss's.
constexpr const char* kCheck30GameRammers[] = {
    "obj_enemy_1",    "obj_enemy_6",     "obj_enemy_12",    "obj_enemy_19",    "obj_power_up",
    "obj_bomb_1",     "obj_bomb_4",      "obj_bomb_2",      "obj_bomb_8",      "obj_bomb_11",
    "obj_bomb_laser", "obj_side_cannon", "obj_side_arm",    "obj_wall",        "obj_asteroid",
    "obj_organism",   "obj_boss_7_fly",  "obj_mini_boss_1", "obj_mini_boss_2", "obj_boss_7_canon"};

}  // namespace

// Before the boss is destroyed each of them still takes the ship.
TEST_F(Check30GameFlyOut, RamsAShipInPlay)
{
    const int32_t ship = Check30Game_ShipInPlay(5, 14100);
    ASSERT_NE(ship, -4);
    for (const char* enemy : kCheck30GameRammers) EXPECT_TRUE(Check30Game_Rammed(ship, enemy)) << enemy;
}

// A fixed-camera stage and a climbing one at its top, where its boss fights:
// gliding to the bottom, climbing out and resting above the view, nothing
// takes the ship, and the game goes on to the next stage's interlude with its
// lives.
TEST_F(Check30GameFlyOut, NothingTakesTheShipOnItsWayOut)
{
    for (const auto& [level, progress] : {std::pair{5, 14100.0}, std::pair{2, 360.0}}) {
        SCOPED_TRACE(level);
        game.Stop();
        const int32_t ship = Check30Game_ShipInPlay(level, progress);
        ASSERT_NE(ship, -4);
        game.SetGlobal("boss_is_destroyed", 1);
        for (double part : {0.0, 1.0, 2.0}) {
            for (int32_t i = 0; i < 400 && Var(ship, "end_level_move") < part; ++i) Play();
            ASSERT_EQ(Var(ship, "end_level_move"), part);
            for (const char* enemy : kCheck30GameRammers) {
                SCOPED_TRACE(std::string(enemy) + " in part " + std::to_string(part));
                EXPECT_FALSE(Check30Game_Rammed(ship, enemy));
            }
        }
        for (int32_t i = 0; i < 1500 && game.Room() != room_interlude; ++i) game.Step();
        EXPECT_EQ(game.Room(), room_interlude);
        EXPECT_EQ(game.GlobalReal("lives"), 3);
        EXPECT_EQ(game.GlobalReal("level"), level + 1);
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

// The end of a climbing stage whose boss is beaten before the view reaches
// the top of the room: stage 2's boss is in view over the last stretch and
// fights in the halts of the climb (here two screen bombs in a row), so its
// death can come there. The ship flies out of the view it is in, and the game
// goes on to the next stage with the lives it had: also when the ship was
// already exploding as the boss died, and so comes back at the checkpoint
// below with the boss beaten.
#include <gtest/gtest.h>

#include <algorithm>

#include "StagesTest.h"

namespace {

constexpr int32_t kCheck30ShipVkBomb = 88;     // "X"
constexpr int32_t kCheck30ShipVkConfirm = 90;  // "Z": the continue screen's choice

class Check30ShipStageEnd : public StageScene {
protected:
    void Check30Ship_Bomb()
    {
        game.KeyDown(kCheck30ShipVkBomb);
        Play();
        game.KeyUp(kCheck30ShipVkBomb);
        Play();
    }

    // Stage 2 from its last checkpoint (view bottom 960), climbed until the
    // view's top is 50 px from the room's, then two screen bombs hold the
    // climb while the boss, hit beyond its limit, dies in view. With `lose`,
    // the ship is hit during the second bomb, so that it explodes through the
    // boss's last steps. Returns the ship; the boss is destroyed.
    int32_t Check30Ship_BeatBossInHalt(bool lose)
    {
        Enter(2, 960, {{"lives", 3}, {"bombs", 5}}, true);
        Play(320);
        const int32_t ship = game.Instances("obj_player").at(0);
        const int32_t boss = game.Instances("obj_boss_2").at(0);
        for (int32_t i = 0; i < 2000 && game.GlobalReal("y_camera_begin") > 50; ++i) Play();
        Check30Ship_Bomb();
        game.SetGlobal("hit_count_boss_2", 500);
        for (int32_t i = 0; i < 300 && Var(ship, "is_bombing") > 0.5; ++i) Play();
        EXPECT_EQ(game.GlobalReal("boss_is_dying"), 1);
        Check30Ship_Bomb();
        if (lose) {
            for (int32_t i = 0; i < 300 && Var(boss, "death_timer") > 110; ++i) Play();
            game.SetGlobal("invincible", 0);
            SetVar(ship, "is_alive", 0);
        }
        for (int32_t i = 0; i < 400 && game.GlobalReal("boss_is_destroyed") < 0.5; ++i) Run();
        EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 1);
        EXPECT_GT(game.GlobalReal("y_camera_begin"), 40);
        game.SetGlobal("invincible", 1);
        return ship;
    }

    // Steps until the interlude (at most `limit`): whether it came.
    bool Check30Ship_RunToInterlude(int32_t limit)
    {
        for (int32_t i = 0; i < limit && game.Room() != room_interlude; ++i) Run();
        return game.Room() == room_interlude;
    }
};

}  // namespace

// The boss beaten in the halt with the ship flying: the view stays where the
// climb ended, the ship glides to the middle of its bottom, climbs out of its
// top, and the fader takes the game to stage 3 with all three ships. Before,
// the stage never ended: the fader waited for the ship to leave the room, but
// the view stood below the top (the bomb's core stays while the fly-out keeps
// the ship from running its volleys) and the ship rested just above the view.
TEST_F(Check30ShipStageEnd, ABossBeatenBelowTheTopEndsTheStageWhereTheViewIs)
{
    const int32_t ship = Check30Ship_BeatBossInHalt(false);
    const double top = game.GlobalReal("y_camera_begin");
    for (int32_t i = 0; i < 200 && Var(ship, "end_level_move") < 1; ++i) Run();
    EXPECT_EQ(Var(ship, "end_level_move"), 1);
    EXPECT_EQ(Var(ship, "x"), 320);
    EXPECT_NEAR(game.GlobalReal("y_camera_begin"), top, 1e-9);
    for (int32_t i = 0; i < 200 && Var(ship, "end_level_move") < 2; ++i) Run();
    EXPECT_EQ(Var(ship, "end_level_move"), 2);
    EXPECT_NEAR(Var(ship, "y"), top - 32, 1e-4);
    ASSERT_TRUE(Check30Ship_RunToInterlude(300));
    EXPECT_EQ(game.GlobalReal("level"), 3);
    EXPECT_EQ(game.GlobalReal("lives"), 3);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The ship exploding as the boss died: its loss takes a life and the stage
// starts again at the checkpoint below with the boss beaten. The new ship
// comes in, flies out of that view, and the game goes on to stage 3 with the
// two ships left. Before, the view climbed on once the new ship's entry was
// over, the ship rose just above it and stayed there out of sight, and the
// stage ended only when the view had climbed the whole stretch to the top.
TEST_F(Check30ShipStageEnd, AShipLostAsTheBossDiesComesBackAndEndsTheStage)
{
    Check30Ship_BeatBossInHalt(true);
    ASSERT_TRUE(Check30Ship_RunToInterlude(400));
    EXPECT_EQ(game.GlobalReal("lives"), 2);
    for (int32_t i = 0; i < 600 && game.Room() != room_level_2; ++i) Run();
    ASSERT_EQ(game.Room(), room_level_2);
    EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 1);
    EXPECT_EQ(game.GlobalReal("checkpoint_y"), 960);
    Run();
    const int32_t ship = game.Instances("obj_player").at(0);
    bool out = false;
    double lowestTop = 600;
    for (int32_t i = 0; i < 700 && game.Room() == room_level_2; ++i) {
        Run();
        if (game.Room() != room_level_2) break;
        lowestTop = std::min(lowestTop, game.GlobalReal("y_camera_begin"));
        out = out || Var(ship, "end_level_move") == 2;
    }
    EXPECT_TRUE(out);
    EXPECT_EQ(lowestTop, 600);
    EXPECT_EQ(game.Room(), room_interlude);
    EXPECT_EQ(game.GlobalReal("level"), 3);
    EXPECT_EQ(game.GlobalReal("lives"), 2);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Each stage from the checkpoint below its boss (a climbing stage's last one,
// a fixed-camera stage's count past its boss): the ship is hit and the boss
// is beaten while it explodes, too late for it to leave the room first. The
// stage comes back with the boss beaten, the new ship flies out of the view
// where it stands, and the game goes on to the next stage with two ships.
TEST_F(Check30ShipStageEnd, EveryStageEndsAfterAShipLostAsItsBossDies)
{
    for (int32_t level = 2; level <= 7; ++level) {
        SCOPED_TRACE(level);
        game.Stop();
        const bool fixed = level == 3 || level == 5 || level == 7;
        Enter(level, fixed ? 14100 : 960, {{"lives", 3}}, true);
        Play(320);
        game.SetGlobal("invincible", 0);
        SetVar(game.Instances("obj_player").at(0), "is_alive", 0);
        Run(100);
        game.SetGlobal("boss_is_destroyed", 1);
        game.SetGlobal("invincible", 1);
        ASSERT_TRUE(Check30Ship_RunToInterlude(200));
        EXPECT_EQ(game.GlobalReal("level"), level);
        for (int32_t i = 0; i < 600 && game.Room() == room_interlude; ++i) Run();
        ASSERT_EQ(game.GlobalReal("boss_is_destroyed"), 1);
        Run();
        const double top = game.GlobalReal("y_camera_begin");
        double lowestTop = top;
        for (int32_t i = 0; i < 700 && game.Room() != room_interlude; ++i) {
            Run();
            if (game.Room() != room_interlude) lowestTop = std::min(lowestTop, game.GlobalReal("y_camera_begin"));
        }
        EXPECT_EQ(game.Room(), room_interlude);
        EXPECT_EQ(game.GlobalReal("level"), level + 1);
        EXPECT_EQ(game.GlobalReal("lives"), 2);
        EXPECT_EQ(lowestTop, top);
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

// The last ship lost as the boss dies, with a credit: the continue screen's
// "SIM" brings the won stage back with the continue's ships (five at the
// first skill), the new ship flies out, and the next stage comes with them.
TEST_F(Check30ShipStageEnd, TheLastShipLostAsTheBossDiesContinuesIntoTheNextStage)
{
    for (int32_t level : {2, 5}) {
        SCOPED_TRACE(level);
        game.Stop();
        Enter(level, level == 5 ? 14100 : 960, {{"lives", 1}, {"credits", 1}}, true);
        Play(320);
        game.SetGlobal("invincible", 0);
        SetVar(game.Instances("obj_player").at(0), "is_alive", 0);
        Run(100);
        game.SetGlobal("boss_is_destroyed", 1);
        game.SetGlobal("invincible", 1);
        for (int32_t i = 0; i < 300 && game.GlobalReal("continue_game") < 0.5; ++i) Run();
        ASSERT_EQ(game.GlobalReal("continue_game"), 1);
        EXPECT_EQ(game.GlobalReal("lives"), 0);
        Run(5);
        game.KeyDown(kCheck30ShipVkConfirm);
        Run();
        game.KeyUp(kCheck30ShipVkConfirm);
        Run();
        ASSERT_EQ(game.Room(), room_interlude);
        for (int32_t i = 0; i < 600 && game.Room() == room_interlude; ++i) Run();
        EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 1);
        EXPECT_TRUE(Check30Ship_RunToInterlude(700));
        EXPECT_EQ(game.GlobalReal("level"), level + 1);
        EXPECT_EQ(game.GlobalReal("lives"), 5);
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

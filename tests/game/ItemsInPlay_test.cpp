// The items and weapons as a player meets them in the real stages, played
// through the harness with the keys: second shots through a lost ship and a
// continue, items taken by a dying ship, a screen bomb through a pause and a
// stage end, a carrier shot down by the bomb, and what the items leave in the
// counts across a stage change, a lost ship and a continue.
#include <gtest/gtest.h>

#include <string>

#include "Game_AssetIds.h"
#include "StagePlay.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

using namespace stage_play;

class GameCheck28Items_Play : public StagePlayTest {
protected:
    // The stage of `level` from the title, with the ship ready.
    void StartStage(int32_t level, int32_t room)
    {
        StagePlayTest::StartStage(level, room);
        ASSERT_TRUE(ShipReady());
    }
    int32_t Make(int32_t object, double x, double y, const char* layer = "battlefield")
    {
        return static_cast<int32_t>(
            GameHarness_Real("instance_create_layer", {Num(x), Num(y), Str(layer), Num(object)}));
    }
    // What an enemy's hit does to the ship: from the next step it dies.
    void LoseShip()
    {
        game.SetGlobal("invincible", 0);
        Set(Ship(), "is_alive", 0);
    }
    // A capsule of the kind on the ship.
    void Capsule(int32_t kind)
    {
        const int32_t capsule = Make(obj_power_up_coin, Get(Ship(), "x"), Get(Ship(), "y"));
        Set(capsule, "sprite_index", kind);
    }
};

// The piercing and the orbiting shot go with the ship that fired them: none
// is left in the next stage entry after a lost ship, nor after the last one
// and a continue, and the new ship starts without a second-shot kind.
TEST_F(GameCheck28Items_Play, SecondShotsGoWithTheShipThroughALossAndAContinue)
{
    StartStage(1, room_level_1);
    game.SetGlobal("credits", 1);
    game.SetGlobal("continue_times", 1);
    for (const bool lastShip : {false, true}) {
        SCOPED_TRACE(lastShip ? "last ship" : "lives left");
        game.SetGlobal("lives", lastShip ? 1 : 3);
        game.SetGlobal("invincible", 1);
        // F2 twice: kind 2, fired; once more: kind 3, fired beside it.
        Press(kVkF2);
        Press(kVkF2);
        game.KeyDown(kVkFire);
        game.Step(8);
        Press(kVkF2);
        game.Step(8);
        game.KeyUp(kVkFire);
        ASSERT_EQ(Get(Ship(), "second_bullet"), 3);
        ASSERT_EQ(game.Count("obj_bullet_5"), 1);
        ASSERT_EQ(game.Count("obj_bullet_6"), 1);
        LoseShip();
        if (!lastShip) {
            ASSERT_TRUE(UntilRoom(room_interlude, 400));
        } else {
            for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") != 1; ++i) game.Step();
            ASSERT_EQ(game.GlobalReal("continue_game"), 1);
            EXPECT_EQ(game.Count("obj_bullet_5"), 0);
            EXPECT_EQ(game.Count("obj_bullet_6"), 0);
            // Left selects "yes", the confirm takes it.
            Press(kVkLeft);
            game.Step();
            Press(kVkFire);
            ASSERT_TRUE(UntilRoom(room_interlude, 5));
        }
        ASSERT_TRUE(UntilRoom(room_level_1, 400));
        ASSERT_TRUE(ShipReady());
        EXPECT_EQ(Get(Ship(), "second_bullet"), 0);
        EXPECT_EQ(Get(Ship(), "snd_bullet"), kNoone);
        // Fire held: main shots only.
        game.SetGlobal("invincible", 1);
        game.KeyDown(kVkFire);
        game.Step(30);
        game.KeyUp(kVkFire);
        EXPECT_GT(game.Count("obj_bullet_1"), 0);
        for (const char* shot : {"obj_bullet_4", "obj_bullet_5", "obj_bullet_6"}) EXPECT_EQ(game.Count(shot), 0) << shot;
    }
}

// A dying ship still takes what touches it: a coin counts before the loss
// cuts the coins to 100, a bomb capsule's bomb stays in stock, and an
// invisibility capsule leaves no invincibility to the next ship, which a
// carrier can ram again.
TEST_F(GameCheck28Items_Play, ItemsTakenByADyingShip)
{
    StartStage(1, room_level_1);
    game.SetGlobal("lives", 3);
    game.SetGlobal("bombs", 2);
    game.SetGlobal("bullet_coins", 150);
    LoseShip();
    game.Step();
    ASSERT_EQ(Get(Ship(), "is_dying"), 1);
    Make(obj_bullet_coin, Get(Ship(), "x"), Get(Ship(), "y"));
    Capsule(spr_capsule_bomb);
    game.Step();
    Capsule(spr_capsule_stealth);
    game.Step();
    EXPECT_EQ(game.Count("obj_bullet_coin"), 0);
    EXPECT_EQ(game.Count("obj_power_up_coin"), 0);
    EXPECT_EQ(game.GlobalReal("bullet_coins"), 151);
    EXPECT_EQ(game.GlobalReal("bombs"), 3);
    EXPECT_EQ(game.GlobalReal("invincible"), 1);
    ASSERT_TRUE(UntilRoom(room_interlude, 400));
    EXPECT_EQ(game.GlobalReal("bullet_coins"), 100);
    EXPECT_EQ(game.GlobalReal("invincible"), 0);
    ASSERT_TRUE(UntilRoom(room_level_1, 400));
    ASSERT_TRUE(ShipReady());
    EXPECT_EQ(game.GlobalReal("bombs"), 3);
    EXPECT_EQ(game.GlobalReal("lives"), 2);
    // Past its respawn a carrier on the ship rams it.
    for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") > 0.5; ++i) game.Step();
    GameHarness_Real("instance_destroy", {Num(obj_power_up)});
    ASSERT_EQ(game.GlobalReal("invincible"), 0);
    const int32_t ship = Ship();
    Make(obj_power_up, Get(ship, "x"), Get(ship, "y"));
    game.Step();
    EXPECT_EQ(Get(ship, "is_alive"), 0);
}

// A bomb holds through a pause, and X during the pause starts nothing; it
// ends 135 control steps after its launch. A bomb running when the stage's
// boss falls stays with that room: the next stage opens without a core, with
// the stock carried over, and its ship bombs anew.
TEST_F(GameCheck28Items_Play, BombThroughAPauseAndAStageEnd)
{
    StartStage(3, room_level_3);
    game.SetGlobal("invincible", 1);
    game.SetGlobal("bombs", 3);
    const int32_t ship = Ship();
    Press(kVkBomb);
    ASSERT_EQ(Get(ship, "is_bombing"), 1);
    EXPECT_EQ(game.GlobalReal("bombs"), 2);
    game.Step(40);
    Press(kVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    // The ship's bomb state as the pause found it.
    const double count = Get(ship, "bomb_count");
    const double next = Get(ship, "bomb_new");
    Press(kVkBomb);
    game.Step(60);
    EXPECT_EQ(Get(ship, "bomb_count"), count);
    EXPECT_EQ(Get(ship, "bomb_new"), next);
    EXPECT_EQ(game.GlobalReal("bombs"), 2);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
    Press(kVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    // 15 control steps a wave: the calls left run to the end at the tenth.
    const double left = (9 - count) * 15 + next;
    int32_t steps = 0;
    while (Get(ship, "is_bombing") > 0.5 && steps < 300) {
        game.Step();
        ++steps;
    }
    EXPECT_EQ(steps, left);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 0);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 0);

    // The next bomb, then the boss falls.
    Press(kVkBomb);
    game.Step(20);
    ASSERT_EQ(game.Count("obj_bomb_nucleo"), 1);
    game.SetGlobal("boss_is_destroyed", 1);
    ASSERT_TRUE(UntilRoom(room_interlude, 800));
    ASSERT_TRUE(UntilRoom(room_level_4, 400));
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 0);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 0);
    EXPECT_EQ(game.GlobalReal("bombs"), 1);
    ASSERT_TRUE(ShipReady());
    Press(kVkBomb);
    EXPECT_EQ(game.GlobalReal("bombs"), 0);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 4);
}

// A carrier the bomb's particles reach is shot down: 100 points, its capsule
// where it fell, and the next carrier may come.
TEST_F(GameCheck28Items_Play, CarrierShotDownByTheBomb)
{
    StartStage(3, room_level_3);
    game.SetGlobal("invincible", 1);
    game.SetGlobal("bombs", 1);
    GameHarness_Real("instance_destroy", {Num(obj_power_up)});
    // As a stage trigger sends it, high in the view where it only sinks,
    // standing where the core comes.
    const int32_t carrier = Make(obj_power_up, 320, 180);
    game.SetGlobal("is_power_up", 1);
    const double score = game.GlobalReal("score");
    Press(kVkBomb);
    int32_t steps = 0;
    double x = 0, y = 0;
    while (Exists(carrier) && steps < 200) {
        x = Get(carrier, "x");
        y = Get(carrier, "y");
        game.Step();
        ++steps;
    }
    ASSERT_FALSE(Exists(carrier));
    EXPECT_EQ(game.GlobalReal("score"), score + 100);
    EXPECT_EQ(game.GlobalReal("is_power_up"), 0);
    ASSERT_EQ(game.Count("obj_power_up_coin"), 1);
    const int32_t capsule = game.Instances("obj_power_up_coin").front();
    // Made where the carrier fell, it has made one step of its own since.
    EXPECT_NEAR(Get(capsule, "x"), x, 1.5);
    EXPECT_NEAR(Get(capsule, "y"), y, 1.5);
}

// What the items leave in the counts: a stage change keeps every one of them;
// a lost ship takes the speed, the fire rate and the rank and cuts the coins
// to 100, and keeps the bombs; a continue after the last ship adds nothing back.
TEST_F(GameCheck28Items_Play, ItemCountsAcrossAStageChangeALossAndAContinue)
{
    StartStage(3, room_level_3);
    game.SetGlobal("invincible", 1);
    game.SetGlobal("bullet_coins", 150);
    game.SetGlobal("bombs", 3);
    game.SetGlobal("credits", 1);
    game.SetGlobal("continue_times", 1);
    // Speed first (taken, it leaves the fire rate next), then fire rate, then a bomb.
    for (const int32_t kind : {spr_capsule_speed, spr_capsule_rate, spr_capsule_bomb}) {
        Capsule(kind);
        game.Step();
    }
    EXPECT_EQ(game.GlobalReal("max_speed"), 2.7);
    EXPECT_EQ(game.GlobalReal("fire_hold"), 8);
    EXPECT_EQ(game.GlobalReal("bombs"), 4);
    EXPECT_DOUBLE_EQ(game.GlobalReal("player_rank"), 6);

    game.SetGlobal("boss_is_destroyed", 1);
    ASSERT_TRUE(UntilRoom(room_interlude, 800));
    ASSERT_TRUE(UntilRoom(room_level_4, 400));
    ASSERT_TRUE(ShipReady());
    EXPECT_EQ(game.GlobalReal("max_speed"), 2.7);
    EXPECT_EQ(game.GlobalReal("fire_hold"), 8);
    EXPECT_EQ(game.GlobalReal("bombs"), 4);
    EXPECT_EQ(game.GlobalReal("bullet_coins"), 150);
    EXPECT_DOUBLE_EQ(game.GlobalReal("player_rank"), 6);

    game.SetGlobal("lives", 1);
    LoseShip();
    for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") != 1; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_EQ(game.GlobalReal("max_speed"), 1.7);
    EXPECT_EQ(game.GlobalReal("fire_hold"), 20);
    EXPECT_EQ(game.GlobalReal("player_rank"), 0);
    EXPECT_EQ(game.GlobalReal("bullet_coins"), 100);
    EXPECT_EQ(game.GlobalReal("bombs"), 4);
    Press(kVkLeft);
    game.Step();
    Press(kVkFire);
    ASSERT_TRUE(UntilRoom(room_interlude, 5));
    ASSERT_TRUE(UntilRoom(room_level_4, 400));
    ASSERT_TRUE(ShipReady());
    EXPECT_EQ(game.GlobalReal("max_speed"), 1.7);
    EXPECT_EQ(game.GlobalReal("fire_hold"), 20);
    EXPECT_EQ(game.GlobalReal("bullet_coins"), 100);
    EXPECT_EQ(game.GlobalReal("bombs"), 4);
}

// Coins dropped at the view's corners and edges, and above the view, reach a
// ship held in each corner of its clamp while the view scrolls: each counts
// once and none is left behind.
TEST_F(GameCheck28Items_Play, CoinsFromTheEdgesReachTheShipInEachCorner)
{
    StartStage(1, room_level_1);
    for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") > 0.5; ++i) game.Step();
    struct Corner {
        int32_t across;
        int32_t along;
    };
    const Corner corners[] = {{kVkLeft, kVkUp},
                              {kVkRight, kVkUp},
                              {kVkLeft, kVkDown},
                              {kVkRight, kVkDown}};
    for (const Corner& corner : corners) {
        SCOPED_TRACE(std::to_string(corner.across) + " " + std::to_string(corner.along));
        game.SetGlobal("invincible", 1);
        game.KeyDown(corner.across);
        game.KeyDown(corner.along);
        game.Step(200);
        GameHarness_Real("instance_destroy", {Num(obj_enemy_shot_parent)});
        const double top = game.GlobalReal("y_camera_begin");
        const double bottom = game.GlobalReal("y_camera_end");
        const double left = game.GlobalReal("x_camera_begin");
        const double right = game.GlobalReal("x_camera_end");
        const double places[][2] = {{left, top},         {right, top},        {left, bottom},
                                    {right, bottom},     {320, top - 64},     {left - 40, (top + bottom) / 2},
                                    {right + 40, bottom}};
        const double coins = game.GlobalReal("bullet_coins");
        for (const auto& at : places) Make(obj_bullet_coin, at[0], at[1]);
        int32_t steps = 0;
        while (game.Count("obj_bullet_coin") > 0 && steps < 200) {
            game.SetGlobal("invincible", 1);
            game.Step();
            ++steps;
        }
        game.KeyUp(corner.across);
        game.KeyUp(corner.along);
        EXPECT_EQ(game.Count("obj_bullet_coin"), 0);
        EXPECT_EQ(game.GlobalReal("bullet_coins"), coins + 7);
        ASSERT_NE(Ship(), kNoone);
    }
}

}  // namespace

// The player's ship in the test room: its entry flight and respawn time,
// movement and clamp with its shadow, the main gun's beat and patterns, the
// second gun and F2, the force field and bomb starts, death and the lives,
// and the fly-out at the end of a stage.
#include <cmath>
#include <set>
#include <string>

#include "PlayerTest.h"
#include "input/IO_Main.h"

namespace {

using testval::Num;

constexpr int32_t kShipVkLeft = 37;
constexpr int32_t kShipVkUp = 38;
constexpr int32_t kShipVkRight = 39;
constexpr int32_t kShipVkFire = 90;  // "Z"
constexpr int32_t kShipVkBomb = 88;  // "X"
constexpr int32_t kShipVkF2 = 113;

class PlayerShip : public PlayerScene {
protected:
    int32_t ship = -4;

    // The ship as the stage controller creates it: below the view's bottom.
    void CreateShip()
    {
        ship = CreateOn("battlefield", obj_player, 320, Global("y_camera_begin") + 384);
        ASSERT_GE(ship, 100000);
    }
    // Steps until the entry flight has ended; the number of steps taken.
    int32_t StepUntilControl()
    {
        int32_t steps = 0;
        while (Get(ship, "is_appearing") > 0.5 && steps < 400) {
            game.Step();
            ++steps;
        }
        return steps;
    }
    // A ship with control, its entry flight done.
    void ShipInControl()
    {
        CreateShip();
        ASSERT_LT(StepUntilControl(), 400);
    }
    // The shots of one volley fired now (the gun's timer cleared, fire held for one step).
    std::vector<std::pair<int32_t, int32_t>> Volley(double coins)
    {
        DestroyAll(obj_bullet_1);
        DestroyAll(obj_bullet_2);
        game.SetGlobal("bullet_coins", coins);
        Set(ship, "fire_timer", 0);
        game.KeyDown(kShipVkFire);
        game.Step();
        game.KeyUp(kShipVkFire);
        std::vector<std::pair<int32_t, int32_t>> shots;  // (id, object)
        for (int32_t id : game.Instances("obj_bullet_1")) shots.push_back({id, obj_bullet_1});
        for (int32_t id : game.Instances("obj_bullet_2")) shots.push_back({id, obj_bullet_2});
        std::sort(shots.begin(), shots.end());
        return shots;
    }
};

TEST_F(PlayerShip, EntryFlightThenControlAndRespawnEndsAtStep301)
{
    CreateShip();
    const int32_t shadow = static_cast<int32_t>(Get(ship, "shadow"));
    EXPECT_TRUE(Exists(shadow));
    EXPECT_FLOAT_EQ(Get(shadow, "image_alpha"), 0.3f);
    EXPECT_EQ(Global("current_song"), snd_music_level_1);
    game.Step();
    // Rising at once, and pulled up by the clamp to the view's bottom - 16.
    EXPECT_DOUBLE_EQ(Get(ship, "y"), 344);
    EXPECT_EQ(Get(ship, "moving"), 1);
    EXPECT_EQ(Global("respawn"), 1);
    EXPECT_DOUBLE_EQ(Get(shadow, "x"), 330);
    EXPECT_DOUBLE_EQ(Get(shadow, "y"), 354);
    // Up to 224, then down to 320, where control begins.
    const int32_t steps = 1 + StepUntilControl();
    EXPECT_EQ(steps, 110);
    EXPECT_DOUBLE_EQ(Get(ship, "y"), 320);
    EXPECT_EQ(Get(ship, "moving"), 0);
    // The stage music starts once the entry flight has ended.
    EXPECT_EQ(Get(ship, "level_song_is_playing"), 1);
    EXPECT_TRUE(Playing(snd_music_level_1));
    game.Step(300 - steps);
    EXPECT_EQ(Global("respawn"), 1);
    EXPECT_EQ(Get(ship, "is_respawn"), 1);
    game.Step();
    EXPECT_EQ(Global("respawn"), 0);
    EXPECT_EQ(Get(ship, "is_respawn"), 0);
}

TEST_F(PlayerShip, BossMusicAndStageSevenSongs)
{
    const std::tuple<int32_t, bool, int32_t> songs[] = {
        // Any other level leaves the song as it was.
        {1, false, snd_music_level_1}, {2, true, snd_music_boss},     {3, false, snd_music_level_3},
        {4, false, snd_music_level_4}, {5, false, snd_music_level_5}, {6, false, snd_music_level_6},
        {7, false, snd_music_level_7}, {7, true, snd_music_boss_7},   {8, false, snd_music_boss_7},
    };
    for (const auto& [level, boss, song] : songs) {
        game.SetGlobal("level", level);
        game.SetGlobal("boss_is_alive", boss);
        CreateShip();
        EXPECT_EQ(Global("current_song"), song) << level << " " << boss;
        DestroyAll(obj_player_shadow);
        GameHarness_Real("instance_destroy", {Num(ship), Num(0)});
    }
}

TEST_F(PlayerShip, MovesEightWaysAndClampsWithItsShadow)
{
    // A pad in slot 0 from the start: the back-end reads it from the next frame on.
    game.PadAxis(0, 0, 0.0f);
    ShipInControl();
    const int32_t shadow = static_cast<int32_t>(Get(ship, "shadow"));
    double x = Get(ship, "x"), y = Get(ship, "y");
    // A diagonal moves max_speed on each axis.
    game.KeyDown(kShipVkRight);
    game.KeyDown(kShipVkUp);
    game.Step();
    game.KeyUp(kShipVkUp);
    EXPECT_NEAR(Get(ship, "x"), x + 1.7, 1e-4);
    EXPECT_NEAR(Get(ship, "y"), y - 1.7, 1e-4);
    // The right arrow with the stick pushed left: both hold and cancel.
    x = Get(ship, "x");
    game.PadAxis(0, 0, -1.0f);
    game.Step();
    EXPECT_EQ(Get(ship, "move_right"), 1);
    EXPECT_EQ(Get(ship, "move_left"), 1);
    EXPECT_DOUBLE_EQ(Get(ship, "x"), x);
    game.PadAxis(0, 0, 0.0f);
    // A stick at exactly 0.5 rounds to 0: no input.
    game.KeyUp(kShipVkRight);
    game.PadAxis(0, 0, 0.5f);
    game.Step();
    EXPECT_EQ(Get(ship, "move_right"), 0);
    game.PadAxis(0, 0, 0.0f);
    // The fixed x limits, with the shadow 10 pixels right and below.
    game.KeyDown(kShipVkRight);
    game.Step(200);
    game.KeyUp(kShipVkRight);
    EXPECT_DOUBLE_EQ(Get(ship, "x"), 440);
    EXPECT_DOUBLE_EQ(Get(shadow, "x"), 450);
    game.KeyDown(kShipVkLeft);
    game.Step(200);
    game.KeyUp(kShipVkLeft);
    EXPECT_DOUBLE_EQ(Get(ship, "x"), 200);
    EXPECT_DOUBLE_EQ(Get(shadow, "x"), 210);
    EXPECT_DOUBLE_EQ(Get(shadow, "y"), Get(ship, "y") + 10);
    // The top limit follows the view.
    game.KeyDown(kShipVkUp);
    game.Step(250);
    game.KeyUp(kShipVkUp);
    EXPECT_DOUBLE_EQ(Get(ship, "y"), 20);
}

TEST_F(PlayerShip, RisesWithTheScrollExceptInStagesThreeAndSeven)
{
    ShipInControl();
    game.SetGlobal("view_speed", 0.4);
    double y = Get(ship, "y");
    game.Step();
    EXPECT_NEAR(Get(ship, "y"), y - 0.4, 1e-4);
    game.SetGlobal("level", 3);
    y = Get(ship, "y");
    game.Step();
    EXPECT_DOUBLE_EQ(Get(ship, "y"), y);
}

// Fire held from creation: nothing while appearing, a volley in the first
// control step, then one every fire_hold steps.
TEST_F(PlayerShip, VolleysOnTheFireHoldBeat)
{
    CreateShip();
    game.KeyDown(kShipVkFire);
    std::set<int32_t> seen;
    std::vector<int32_t> volleySteps;
    int32_t controlStep = -1;
    for (int32_t step = 1; step <= 200; ++step) {
        game.Step();
        if (controlStep < 0 && Get(ship, "is_appearing") < 0.5) controlStep = step;
        bool fresh = false;
        for (int32_t id : game.Instances("obj_bullet_1")) fresh = seen.insert(id).second || fresh;
        if (fresh) volleySteps.push_back(step);
    }
    ASSERT_EQ(controlStep, 110);
    ASSERT_GE(volleySteps.size(), 4u);
    EXPECT_EQ(volleySteps[0], controlStep);
    for (size_t i = 1; i < volleySteps.size(); ++i) EXPECT_EQ(volleySteps[i] - volleySteps[i - 1], 20) << i;
    // A press wholly between two beats fires nothing.
    game.KeyUp(kShipVkFire);
    game.Step(25);
    Set(ship, "fire_timer", 10);
    const size_t before = game.Instances("obj_bullet_1").size();
    game.KeyDown(kShipVkFire);
    game.Step(3);
    game.KeyUp(kShipVkFire);
    EXPECT_LE(game.Instances("obj_bullet_1").size(), before);
}

TEST_F(PlayerShip, BulletCoinsChooseThePattern)
{
    ShipInControl();
    const double x = Get(ship, "x");
    for (double coins : {0.0, 200.0}) {
        const auto shots = Volley(coins);
        ASSERT_EQ(shots.size(), 1u) << coins;
        EXPECT_EQ(shots[0].second, obj_bullet_1);
        EXPECT_EQ(Get(shots[0].first, "direction"), 90);
        EXPECT_EQ(Get(shots[0].first, "cur_speed"), 6);
    }
    for (double coins : {201.0, 300.0}) {
        const auto shots = Volley(coins);
        ASSERT_EQ(shots.size(), 1u) << coins;
        EXPECT_EQ(shots[0].second, obj_bullet_2);
        EXPECT_EQ(Get(shots[0].first, "cur_speed"), 7);
    }
    const auto shots = Volley(301);
    ASSERT_EQ(shots.size(), 3u);
    // In creation order: the thick centre shot, then the right and the left side shots.
    EXPECT_EQ(shots[0].second, obj_bullet_2);
    EXPECT_EQ(Get(shots[0].first, "direction"), 90);
    EXPECT_EQ(shots[1].second, obj_bullet_1);
    EXPECT_EQ(Get(shots[1].first, "direction"), 85);
    EXPECT_EQ(Get(shots[1].first, "image_angle"), 85);
    EXPECT_GT(Get(shots[1].first, "x"), x + 9);
    EXPECT_EQ(shots[2].second, obj_bullet_1);
    EXPECT_EQ(Get(shots[2].first, "direction"), 95);
    EXPECT_EQ(Get(shots[2].first, "image_angle"), 95);
    EXPECT_LT(Get(shots[2].first, "x"), x - 9);
    for (const auto& [id, object] : shots) EXPECT_EQ(Get(id, "speed"), Get(id, "cur_speed"));
}

TEST_F(PlayerShip, F2CyclesTheSecondShotAndKindOneFiresEverySixSteps)
{
    ShipInControl();
    for (double expected : {1, 2, 3, 4, 0, 1}) {
        game.KeyDown(kShipVkF2);
        game.Step();
        game.KeyUp(kShipVkF2);
        game.Step();
        EXPECT_EQ(Get(ship, "second_bullet"), expected);
    }
    // Kind 1, moving right: tilted to 75 degrees, one every 6 steps.
    game.KeyDown(kShipVkRight);
    game.KeyDown(kShipVkFire);
    game.Step(12);
    game.KeyUp(kShipVkFire);
    game.KeyUp(kShipVkRight);
    const std::vector<int32_t> shots = game.Instances("obj_bullet_4");
    ASSERT_EQ(shots.size(), 2u);
    for (int32_t id : shots) {
        EXPECT_EQ(Get(id, "direction"), 75);
        EXPECT_EQ(Get(id, "cur_speed"), 10);
    }
    EXPECT_EQ(Get(ship, "snd_bullet"), shots.back());
    // The kind ends 2000 control steps after its pickup, with its last shot.
    Set(ship, "snd_bullet_timer", 1999);
    game.Step();
    EXPECT_EQ(Get(ship, "second_bullet"), 0);
    EXPECT_EQ(Get(ship, "snd_bullet_timer"), 0);
}

TEST_F(PlayerShip, ForceFieldAndScreenBombStart)
{
    ShipInControl();
    // 399 coins: the timer runs below 0 and nothing starts.
    game.SetGlobal("bullet_coins", 399);
    Set(ship, "shield_timer", 1);
    game.Step(3);
    EXPECT_EQ(Get(ship, "shield_timer"), -2);
    EXPECT_EQ(game.Count("obj_player_shield"), 0);
    game.SetGlobal("bullet_coins", 400);
    game.Step();
    ASSERT_EQ(game.Count("obj_player_shield"), 1);
    const int32_t shield = game.Instances("obj_player_shield")[0];
    EXPECT_FLOAT_EQ(Get(shield, "image_alpha"), 0.8f);
    EXPECT_EQ(Get(ship, "shield_timer"), 1500);
    EXPECT_EQ(Get(ship, "shield_count"), 2);
    // Draw GUI counts the caption down in the same frame.
    EXPECT_EQ(Get(ship, "show_shield"), 199);
    game.KeyDown(kShipVkRight);
    game.Step(2);
    game.KeyUp(kShipVkRight);
    EXPECT_DOUBLE_EQ(Get(shield, "x"), Get(ship, "x"));
    // A broken force field lets the count start again; three per ship.
    for (double left : {1, 0}) {
        DestroyAll(obj_player_shield);
        game.Step();
        EXPECT_EQ(Get(ship, "shield_timer"), 1499);
        Set(ship, "shield_timer", 1);
        game.Step();
        EXPECT_EQ(game.Count("obj_player_shield"), 1);
        EXPECT_EQ(Get(ship, "shield_count"), left);
    }
    DestroyAll(obj_player_shield);
    Set(ship, "shield_timer", 0);
    game.Step(2);
    EXPECT_EQ(game.Count("obj_player_shield"), 0);
    EXPECT_EQ(Get(ship, "shield_timer"), 0);

    // X: one bomb per press while one is not already running.
    game.SetGlobal("bombs", 1);
    game.KeyDown(kShipVkBomb);
    game.Step();
    game.KeyUp(kShipVkBomb);
    EXPECT_EQ(Global("bombs"), 0);
    EXPECT_EQ(Get(ship, "is_bombing"), 1);
    ASSERT_EQ(game.Count("obj_bomb_nucleo"), 1);
    const int32_t core = game.Instances("obj_bomb_nucleo")[0];
    EXPECT_EQ(Get(core, "x"), 320);
    EXPECT_EQ(Get(core, "y"), 180);
    EXPECT_EQ(Get(core, "depth"), -10);
    Set(ship, "is_bombing", 0);
    game.KeyDown(kShipVkBomb);
    game.Step();
    game.KeyUp(kShipVkBomb);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
}

// A lost ship: hidden and exploding at once, gone in the step its explosion
// sound ends; a life fewer, the items lost, and back through the interlude.
TEST_F(PlayerShip, DeathEndsWithTheSoundThenALifeGoes)
{
    ShipInControl();
    game.Step();
    ASSERT_TRUE(Playing(snd_music_level_1));
    game.SetGlobal("lives", 3);
    game.SetGlobal("bullet_coins", 250);
    game.SetGlobal("max_speed", 2.7);
    game.SetGlobal("fire_hold", 8);
    game.SetGlobal("player_rank", 12);
    const int32_t shadow = static_cast<int32_t>(Get(ship, "shadow"));
    Set(ship, "is_alive", 0);
    game.Step();
    EXPECT_EQ(Get(ship, "is_dying"), 1);
    EXPECT_EQ(Get(ship, "visible"), 0);
    EXPECT_FALSE(Playing(snd_music_level_1));
    EXPECT_FALSE(Exists(shadow));
    ASSERT_EQ(game.Count("obj_explosion_player"), 1);
    // The sound runs on the audio device's own time: the ship is never gone
    // while it plays, and goes in the step after it is seen ended.
    int32_t playingSteps = 0;
    for (int32_t i = 0; i < 600 && Exists(ship); ++i) {
        const bool playing = Playing(snd_ship_explode);
        playingSteps += playing ? 1 : 0;
        game.Step();
        if (!playing) {
            ASSERT_FALSE(Exists(ship));
        } else if (Playing(snd_ship_explode)) {
            ASSERT_TRUE(Exists(ship));
        }
    }
    EXPECT_FALSE(Exists(ship));
    EXPECT_FALSE(Playing(snd_ship_explode));
    EXPECT_GT(playingSteps, 10);
    EXPECT_EQ(Global("lives"), 2);
    EXPECT_DOUBLE_EQ(Global("max_speed"), 1.7);
    EXPECT_EQ(Global("fire_hold"), 20);
    EXPECT_EQ(Global("player_rank"), 0);
    EXPECT_EQ(Global("bullet_coins"), 100);
    game.Step();
    EXPECT_EQ(game.Room(), room_interlude);
}

// Without audio the sound never plays: the ship goes in the step its death starts.
TEST_F(PlayerShip, WithoutAudioTheDeathEndsAtOnce)
{
    game.Stop();
    ASSERT_TRUE(game.Start(OSTREL_GAME_TEST_DATA, "-noaudio"));
    game.Step(2);
    GameHarness_Real("room_goto", {Num(GameHarness_Real("asset_get_index", {testval::Str("room_test_stage")}))});
    game.Step(2);
    game.SetGlobal("y_camera_begin", 0);
    game.SetGlobal("y_camera_end", 360);
    game.SetGlobal("lives", 1);
    CreateShip();
    game.Step();
    Set(ship, "is_alive", 0);
    game.Step();
    EXPECT_FALSE(Exists(ship));
    EXPECT_EQ(game.Count("obj_explosion_player"), 1);
}

TEST_F(PlayerShip, LastLifeLeavesTheRoomToTheController)
{
    ShipInControl();
    game.SetGlobal("lives", 1);
    const int32_t room = game.Room();
    Set(ship, "is_alive", 0);
    for (int32_t i = 0; i < 400 && Exists(ship); ++i) game.Step();
    EXPECT_FALSE(Exists(ship));
    EXPECT_EQ(Global("lives"), 0);
    game.Step(2);
    EXPECT_EQ(game.Room(), room);
}

TEST_F(PlayerShip, ExtraLivesOnePerStepAtTheThresholds)
{
    CreateShip();
    game.SetGlobal("lives", 3);
    game.SetGlobal("next_score", 30000);
    game.SetGlobal("score", 29990);
    game.Step();
    EXPECT_EQ(Global("lives"), 3);
    game.SetGlobal("score", 60010);
    game.Step();
    EXPECT_EQ(Global("lives"), 4);
    EXPECT_EQ(Global("next_score"), 60000);
    EXPECT_EQ(Get(ship, "show_extra_life"), 199);
    game.Step();
    EXPECT_EQ(Global("lives"), 5);
    EXPECT_EQ(Global("next_score"), 100000);
    game.Step();
    EXPECT_EQ(Global("lives"), 5);
    game.SetGlobal("score", 100000);
    game.Step();
    EXPECT_EQ(Global("next_score"), 160000);
    game.SetGlobal("score", 160000);
    game.Step();
    EXPECT_EQ(Global("next_score"), 220000);
    EXPECT_EQ(Global("lives"), 7);
}

TEST_F(PlayerShip, FliesOutAfterTheBoss)
{
    ShipInControl();
    game.SetGlobal("boss_is_destroyed", 1);
    int32_t steps = 0;
    while (Get(ship, "end_level_move") < 0.5 && steps < 400) {
        game.Step();
        ++steps;
    }
    EXPECT_DOUBLE_EQ(Get(ship, "x"), 320);
    // The climb starts in the step the glide ends.
    EXPECT_DOUBLE_EQ(Get(ship, "y"), 323);
    while (Get(ship, "end_level_move") < 1.5 && steps < 400) {
        game.Step();
        ++steps;
    }
    game.Step();
    EXPECT_DOUBLE_EQ(Get(ship, "y"), -32);
    EXPECT_EQ(Get(ship, "speed"), 0);
    EXPECT_LT(steps, 400);
}

// Lit for 5 steps and dark for 6 while respawning, the shadow with it; then steady.
TEST_F(PlayerShip, BlinksWhileRespawning)
{
    CreateShip();
    const int32_t shadow = static_cast<int32_t>(Get(ship, "shadow"));
    std::string pattern;
    for (int32_t i = 0; i < 22; ++i) {
        game.Step();
        const bool lit = Get(ship, "image_alpha") > 0.5;
        pattern += lit ? 'L' : 'd';
        EXPECT_FLOAT_EQ(Get(shadow, "image_alpha"), lit ? 0.3f : 0.0f) << i;
    }
    EXPECT_EQ(pattern, "LLLLLddddddLLLLLdddddd");
    game.Step(300);
    EXPECT_EQ(Get(ship, "image_alpha"), 1);
    EXPECT_FLOAT_EQ(Get(shadow, "image_alpha"), 0.3f);
}

// The invisibility item's end: red warning flashes from its 601st step, then
// the normal sprite, the shadow back and invincible off at 900.
TEST_F(PlayerShip, InvisibilityWarnsThenEnds)
{
    ShipInControl();
    const int32_t shadow = static_cast<int32_t>(Get(ship, "shadow"));
    Set(ship, "sprite_index", spr_player_stealth);
    Set(shadow, "visible", 0);
    game.SetGlobal("invincible", 1);
    Set(ship, "invisible_timer", 600);
    game.Step();
    EXPECT_EQ(Get(ship, "flash_alpha"), 0);
    game.Step();
    EXPECT_EQ(Get(ship, "flash_color"), 255);
    EXPECT_NEAR(Get(ship, "flash_alpha"), 0.95, 1e-9);
    // The flash fades in 20 steps; the next one starts a step later.
    game.Step(19);
    EXPECT_NEAR(Get(ship, "flash_alpha"), 0, 1e-5);
    game.Step(2);
    EXPECT_NEAR(Get(ship, "flash_alpha"), 0.95, 1e-9);
    Set(ship, "invisible_timer", 899);
    game.Step();
    EXPECT_EQ(Get(ship, "sprite_index"), spr_player);
    EXPECT_EQ(Get(ship, "invisible_timer"), 0);
    EXPECT_EQ(Get(ship, "flash_color"), 16777215);
    EXPECT_EQ(Global("invincible"), 0);
    EXPECT_EQ(Get(shadow, "visible"), 1);
}

// Kinds 2 and 3 keep one shot alive at a time; kind 4 fires nothing.
TEST_F(PlayerShip, SecondShotKindsTwoAndThreeKeepOneAlive)
{
    ShipInControl();
    const std::pair<int32_t, const char*> kinds[] = {{2, "obj_bullet_5"}, {3, "obj_bullet_6"}};
    game.KeyDown(kShipVkFire);
    for (const auto& [kind, object] : kinds) {
        Set(ship, "second_bullet", kind);
        game.Step(20);
        ASSERT_EQ(game.Count(object), 1) << kind;
        const int32_t shot = game.Instances(object)[0];
        EXPECT_EQ(Get(ship, "snd_bullet"), shot);
        // Where it was made (it has flown since).
        EXPECT_FLOAT_EQ(Get(shot, "ystart"), Get(ship, "y") + (kind == 2 ? -16 : 0));
    }
    DestroyAll(obj_bullet_5);
    DestroyAll(obj_bullet_6);
    Set(ship, "second_bullet", 4);
    game.Step(20);
    game.KeyUp(kShipVkFire);
    EXPECT_EQ(game.Count("obj_bullet_5") + game.Count("obj_bullet_6") + game.Count("obj_bullet_4"), 0);
}

TEST_F(PlayerShip, ExplosionHoldsItsScreenPlace)
{
    const int32_t boom = CreateOn("battlefield", obj_explosion_player, 320, 200);
    const double speed = Get(boom, "image_speed");
    game.SetGlobal("view_speed", 0.4);
    game.Step();
    EXPECT_NEAR(Get(boom, "y"), 199.6, 1e-4);
    game.SetGlobal("pause", 1);
    game.Step();
    EXPECT_NEAR(Get(boom, "y"), 199.6, 1e-4);
    EXPECT_EQ(Get(boom, "image_speed"), 0);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_EQ(Get(boom, "image_speed"), speed);
    // Gone at its animation's end.
    game.Step(120);
    EXPECT_FALSE(Exists(boom));
}

}  // namespace

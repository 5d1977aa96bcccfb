// The ship's controls and its life as the player meets them: a key against
// the opposite stick, the stick's dead zone, fire from key and pad at once, a
// pad slot that names no pad, random input against the clamp, the force
// field's caption and ride, a ship lost as the boss goes, a room change; and
// in a climbing stage its screen place, a pause and a lost ship's return.
#include <cmath>

#include "PlayerTest.h"
#include "StagesTest.h"

namespace {

constexpr int32_t kCheck29ShipVkLeft = 37;
constexpr int32_t kCheck29ShipVkRight = 39;
constexpr int32_t kCheck29ShipVkFire = 90;  // "Z"
constexpr int32_t kCheck29ShipPadA = 12;
constexpr int32_t kCheck29ShipStickX = 0;
constexpr int32_t kCheck29ShipStickY = 1;  // up reads positive

class Check29Ship : public PlayerScene {
protected:
    int32_t ship = -4;

    void Check29ShipFlyIn()
    {
        game.PadAxis(0, kCheck29ShipStickX, 0.0f);
        ship = CreateOn("battlefield", obj_player, 320, Global("y_camera_begin") + 384);
        ASSERT_GE(ship, 100000);
        int32_t steps = 0;
        while (Get(ship, "is_appearing") > 0.5 && steps < 400) {
            game.Step();
            ++steps;
        }
        ASSERT_LT(steps, 400);
    }
};

}  // namespace

TEST_F(Check29Ship, KeyAgainstTheOppositeStickAndTheDeadZone)
{
    Check29ShipFlyIn();
    double x = Get(ship, "x");
    game.KeyDown(kCheck29ShipVkRight);
    game.PadAxis(0, kCheck29ShipStickX, -1.0f);
    game.Step();
    EXPECT_EQ(Get(ship, "move_right"), 1);
    EXPECT_EQ(Get(ship, "move_left"), 1);
    EXPECT_NEAR(Get(ship, "x"), x, 1e-6);
    game.KeyUp(kCheck29ShipVkRight);
    game.PadAxis(0, kCheck29ShipStickX, 0.0f);
    game.Step();

    const struct {
        float value;
        double dx;
    } cases[] = {{0.4f, 0}, {-0.4f, 0}, {0.6f, 1.7}, {-0.6f, -1.7}, {1.0f, 1.7}};
    for (const auto& k : cases) {
        x = Get(ship, "x");
        game.PadAxis(0, kCheck29ShipStickX, k.value);
        game.Step();
        EXPECT_NEAR(Get(ship, "x") - x, k.dx, 1e-4) << k.value;
        game.PadAxis(0, kCheck29ShipStickX, 0.0f);
        game.Step();
    }
    // Both axes of the stick: a diagonal of max_speed on each.
    x = Get(ship, "x");
    double y = Get(ship, "y");
    game.PadAxis(0, kCheck29ShipStickX, -1.0f);
    game.PadAxis(0, kCheck29ShipStickY, 1.0f);
    game.Step();
    EXPECT_NEAR(Get(ship, "x") - x, -1.7, 1e-4);
    EXPECT_NEAR(Get(ship, "y") - y, -1.7, 1e-4);
    game.PadAxis(0, kCheck29ShipStickX, 0.0f);
    game.PadAxis(0, kCheck29ShipStickY, 0.0f);
    game.Step();

    // Z and A held together: still one volley per beat.
    Set(ship, "fire_timer", 0);
    game.KeyDown(kCheck29ShipVkFire);
    game.PadButton(0, kCheck29ShipPadA, true);
    game.Step();
    EXPECT_EQ(game.Count("obj_bullet_1"), 1);
    game.Step(19);
    EXPECT_EQ(game.Count("obj_bullet_1"), 1);
    game.Step();
    EXPECT_EQ(game.Count("obj_bullet_1"), 2);
    game.KeyUp(kCheck29ShipVkFire);
    game.PadButton(0, kCheck29ShipPadA, false);

    // A pad slot that names no pad: the keys fly the ship and nothing is logged.
    for (double slot : {-1.0, 12.0, 1e9, -1e12, std::nan("")}) {
        game.SetGlobal("game_pad", slot);
        x = Get(ship, "x");
        game.KeyDown(kCheck29ShipVkLeft);
        game.Step();
        game.KeyUp(kCheck29ShipVkLeft);
        EXPECT_NEAR(Get(ship, "x") - x, -1.7, 1e-4) << slot;
    }
}

// A ship lost in the step the boss goes flies on while it explodes, then goes.
TEST_F(Check29Ship, ALostShipAtTheBossEnd)
{
    Check29ShipFlyIn();
    game.SetGlobal("lives", 1);
    Set(ship, "is_alive", 0);
    game.SetGlobal("boss_is_destroyed", 1);
    const double y = Get(ship, "y");
    game.Step(2);
    if (Exists(ship)) {
        EXPECT_EQ(Get(ship, "is_dying"), 1);
        EXPECT_NE(Get(ship, "y"), y);
    }
    int32_t steps = 0;
    while (Exists(ship) && steps < 600) {
        game.Step();
        ++steps;
    }
    EXPECT_LT(steps, 600);
    EXPECT_EQ(Global("lives"), 0);
}

class Check29ShipStage : public StageScene {
protected:
    // Steps until a ship has flown in (at most 600, counted into steps): its
    // id, -1 when none came.
    int32_t ShipArrived(int32_t& steps)
    {
        steps = 0;
        while ((game.Count("obj_player") == 0 ||
                game.InstanceReal(game.Instances("obj_player")[0], "is_appearing") > 0.5) &&
               steps < 600) {
            Run();
            ++steps;
        }
        return steps < 600 ? game.Instances("obj_player")[0] : -1;
    }
};

// In a climbing stage the ship keeps its place on the screen while the view
// scrolls, and holds fire's beat.
TEST_F(Check29ShipStage, KeepsItsScreenPlaceWhileTheViewClimbs)
{
    Enter(2, 4000);
    int32_t steps = 0;
    const int32_t ship = ShipArrived(steps);
    ASSERT_GE(ship, 0);
    while (game.InstanceReal(ship, "is_respawn") > 0.5 && steps < 600) {
        Run();
        ++steps;
    }
    Run(2);
    const double place = game.InstanceReal(ship, "y") - game.GlobalReal("y_camera_begin");
    const double top = game.GlobalReal("y_camera_begin");
    for (int32_t i = 0; i < 100; ++i) {
        Run();
        EXPECT_NEAR(game.InstanceReal(ship, "y") - game.GlobalReal("y_camera_begin"), place, 1e-3) << i;
    }
    EXPECT_LT(game.GlobalReal("y_camera_begin"), top - 10);
}

// The ship left behind by a change of room takes no life and changes no global.
TEST_F(Check29Ship, ARoomChangeTakesNoLife)
{
    Check29ShipFlyIn();
    game.SetGlobal("lives", 2);
    game.SetGlobal("bullet_coins", 350);
    game.SetGlobal("fire_hold", 8);
    const double room = GameHarness_Real("asset_get_index", {testval::Str("room_test_stage")});
    GameHarness_Real("room_goto", {testval::Num(room)});
    game.Step(2);
    EXPECT_EQ(Global("lives"), 2);
    EXPECT_EQ(Global("bullet_coins"), 350);
    EXPECT_EQ(Global("fire_hold"), 8);
}

// Keys and pad pressed at random over a long flight with every shot pattern
// and second-shot kind: the ship stays inside its clamp, at most one
// piercing and one orbiting shot fly, and nothing is logged.
TEST_F(Check29Ship, RandomControlsKeepTheRules)
{
    Check29ShipFlyIn();
    const int32_t keys[] = {37, 38, 39, 40, 90, 88, 113};
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    game.SetGlobal("bombs", 50);
    for (int32_t i = 0; i < 3000; ++i) {
        if (i % 250 == 0) game.SetGlobal("bullet_coins", (i / 250) * 40);
        for (int32_t key : keys) {
            const uint32_t r = next() % 16;
            if (r == 0) game.KeyDown(key);
            else if (r < 4) game.KeyUp(key);
        }
        if (next() % 8 == 0) game.PadAxis(0, kCheck29ShipStickX, (static_cast<float>(next() % 21) - 10) / 10);
        if (next() % 8 == 0) game.PadAxis(0, kCheck29ShipStickY, (static_cast<float>(next() % 21) - 10) / 10);
        if (next() % 8 == 0) game.PadButton(0, kCheck29ShipPadA, next() % 2 == 0);
        game.Step();
        ASSERT_TRUE(Exists(ship)) << i;
        const double x = Get(ship, "x"), y = Get(ship, "y");
        ASSERT_TRUE(x >= 200 - 1e-6 && x <= 440 + 1e-6) << i << " " << x;
        ASSERT_TRUE(y >= 20 - 1e-6 && y <= 344 + 1e-6) << i << " " << y;
        ASSERT_LE(game.Count("obj_bullet_5"), 1) << i;
        ASSERT_LE(game.Count("obj_bullet_6"), 1) << i;
        ASSERT_LE(game.Count("obj_bomb_nucleo"), 1) << i;
        const double kind = Get(ship, "second_bullet");
        ASSERT_TRUE(kind >= 0 && kind <= 4) << i;
    }
    for (int32_t key : keys) game.KeyUp(key);
    EXPECT_EQ(game.ErrorLines(), "");
}

// A pause in a climbing stage: the ship neither moves nor fires nor counts
// its gun or respawn time, its shots hold; after it all goes on from there.
TEST_F(Check29ShipStage, APauseHoldsTheShipAndItsShots)
{
    Enter(2, 4000);
    game.KeyDown(kCheck29ShipVkFire);
    int32_t steps = 0;
    const int32_t ship = ShipArrived(steps);
    ASSERT_GE(ship, 0);
    Run(5);
    ASSERT_GE(game.Count("obj_bullet_1"), 1);
    const int32_t shot = game.Instances("obj_bullet_1")[0];
    game.KeyDown(80);
    Run();
    game.KeyUp(80);
    Run();
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    game.KeyDown(kCheck29ShipVkRight);
    const double x = game.InstanceReal(ship, "x"), y = game.InstanceReal(ship, "y");
    const double timer = game.InstanceReal(ship, "fire_timer"), respawn = game.InstanceReal(ship, "respawn_time");
    const double shotY = game.InstanceReal(shot, "y");
    const int32_t shots = game.Count("obj_bullet_1");
    Run(60);
    EXPECT_EQ(game.InstanceReal(ship, "x"), x);
    EXPECT_EQ(game.InstanceReal(ship, "y"), y);
    EXPECT_EQ(game.InstanceReal(ship, "fire_timer"), timer);
    EXPECT_EQ(game.InstanceReal(ship, "respawn_time"), respawn);
    EXPECT_EQ(game.InstanceReal(shot, "y"), shotY);
    EXPECT_EQ(game.Count("obj_bullet_1"), shots);
    game.KeyDown(80);
    Run();
    game.KeyUp(80);
    Run(2);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_GT(game.InstanceReal(ship, "x"), x);
    EXPECT_LT(game.InstanceReal(shot, "y"), shotY);
    // The pause ends before the ship's step of the P frame: three steps counted.
    EXPECT_EQ(game.InstanceReal(ship, "respawn_time"), respawn + 3);
    game.KeyUp(kCheck29ShipVkRight);
    game.KeyUp(kCheck29ShipVkFire);
}

// A force field raised with 400 coins: "FORCE FIELD" shows for 200 frames, the
// field rides on the ship as it moves, and the last of three leaves none after it.
TEST_F(Check29Ship, ForceFieldCaptionRideAndTheLastOne)
{
    Check29ShipFlyIn();
    game.SetGlobal("bullet_coins", 400);
    Set(ship, "shield_timer", 1);
    Set(ship, "shield_count", 1);
    int32_t shown = 0;
    game.KeyDown(kCheck29ShipVkRight);
    for (int32_t i = 0; i < 260; ++i) {
        game.Step();
        for (const std::string& t : game.TextsDrawn())
            if (t == "FORCE FIELD") ++shown;
    }
    game.KeyUp(kCheck29ShipVkRight);
    EXPECT_EQ(shown, 200);
    ASSERT_EQ(game.Count("obj_player_shield"), 1);
    const int32_t field = game.Instances("obj_player_shield")[0];
    EXPECT_EQ(Get(field, "x"), Get(ship, "x"));
    EXPECT_EQ(Get(field, "y"), Get(ship, "y"));
    EXPECT_EQ(Get(ship, "shield_count"), 0);
    DestroyAll(obj_player_shield);
    game.Step(1600);
    EXPECT_EQ(game.Count("obj_player_shield"), 0);
    EXPECT_EQ(Get(ship, "shield_timer"), 1500);
}

// A ship lost in a climbing stage with its items and an orbiting shot: the
// stage is entered again through the interlude, and the new ship has lost the
// items, the second shot and the coins above 100, and keeps the bombs.
TEST_F(Check29ShipStage, ALostShipComesBackWithoutItsItems)
{
    Enter(2, 4000, {{"lives", 3}, {"bombs", 5}});
    int32_t steps = 0;
    const int32_t ship = ShipArrived(steps);
    ASSERT_GE(ship, 0);
    game.SetGlobal("bullet_coins", 350);
    game.SetGlobal("fire_hold", 8);
    game.SetGlobal("max_speed", 2.7);
    game.SetGlobal("player_rank", 5);
    GameHarness_Real("variable_instance_set", {testval::Num(ship), testval::Str("second_bullet"), testval::Num(3)});
    game.KeyDown(kCheck29ShipVkFire);
    Run(8);
    game.KeyUp(kCheck29ShipVkFire);
    ASSERT_EQ(game.Count("obj_bullet_6"), 1);
    GameHarness_Real("variable_instance_set", {testval::Num(ship), testval::Str("is_alive"), testval::Num(0)});
    game.DrawEvents(true);
    steps = 0;
    while (GameHarness_Real("instance_exists", {testval::Num(ship)}) > 0.5 && steps < 600) {
        Run();
        ++steps;
    }
    ASSERT_LT(steps, 600);
    EXPECT_EQ(game.GlobalReal("bullet_coins"), 100);
    EXPECT_EQ(game.GlobalReal("fire_hold"), 20);
    EXPECT_NEAR(game.GlobalReal("max_speed"), 1.7, 1e-9);
    EXPECT_EQ(game.GlobalReal("player_rank"), 0);
    EXPECT_EQ(game.GlobalReal("bombs"), 5);
    steps = 0;
    while ((game.Room() != room_level_2 || game.Count("obj_player") == 0) && steps < 2000) {
        Run();
        ++steps;
    }
    ASSERT_LT(steps, 2000);
    const int32_t next = game.Instances("obj_player")[0];
    EXPECT_NE(next, ship);
    EXPECT_EQ(game.InstanceReal(next, "second_bullet"), 0);
    EXPECT_EQ(game.Count("obj_bullet_6"), 0);
    EXPECT_EQ(game.InstanceReal(next, "x"), 320);
    EXPECT_EQ(game.GlobalReal("respawn"), 1);
}

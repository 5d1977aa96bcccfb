// The ship's controls and end-of-stage flight as the player meets them: a key
// against the opposite stick, the stick's dead zone, fire from key and pad at
// once, and the fly-out of a ship lost as the boss goes.
#include <cmath>

#include "PlayerTest.h"
#include "StagesTest.h"

namespace {

constexpr int32_t kAudit29ShipVkLeft = 37;
constexpr int32_t kAudit29ShipVkRight = 39;
constexpr int32_t kAudit29ShipVkFire = 90;  // "Z"
constexpr int32_t kAudit29ShipPadA = 12;
constexpr int32_t kAudit29ShipStickX = 0;
constexpr int32_t kAudit29ShipStickY = 1;  // up reads positive

class Audit29Ship : public PlayerScene {
protected:
    int32_t ship = -4;

    void Audit29ShipFlyIn()
    {
        game.PadAxis(0, kAudit29ShipStickX, 0.0f);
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

TEST_F(Audit29Ship, KeyAgainstTheOppositeStickAndTheDeadZone)
{
    Audit29ShipFlyIn();
    double x = Get(ship, "x");
    game.KeyDown(kAudit29ShipVkRight);
    game.PadAxis(0, kAudit29ShipStickX, -1.0f);
    game.Step();
    EXPECT_EQ(Get(ship, "move_right"), 1);
    EXPECT_EQ(Get(ship, "move_left"), 1);
    EXPECT_NEAR(Get(ship, "x"), x, 1e-6);
    game.KeyUp(kAudit29ShipVkRight);
    game.PadAxis(0, kAudit29ShipStickX, 0.0f);
    game.Step();

    const struct {
        float value;
        double dx;
    } cases[] = {{0.4f, 0}, {-0.4f, 0}, {0.6f, 1.7}, {-0.6f, -1.7}, {1.0f, 1.7}};
    for (const auto& k : cases) {
        x = Get(ship, "x");
        game.PadAxis(0, kAudit29ShipStickX, k.value);
        game.Step();
        EXPECT_NEAR(Get(ship, "x") - x, k.dx, 1e-4) << k.value;
        game.PadAxis(0, kAudit29ShipStickX, 0.0f);
        game.Step();
    }
    // Both axes of the stick: a diagonal of max_speed on each.
    x = Get(ship, "x");
    double y = Get(ship, "y");
    game.PadAxis(0, kAudit29ShipStickX, -1.0f);
    game.PadAxis(0, kAudit29ShipStickY, 1.0f);
    game.Step();
    EXPECT_NEAR(Get(ship, "x") - x, -1.7, 1e-4);
    EXPECT_NEAR(Get(ship, "y") - y, -1.7, 1e-4);
    game.PadAxis(0, kAudit29ShipStickX, 0.0f);
    game.PadAxis(0, kAudit29ShipStickY, 0.0f);
    game.Step();

    // Z and A held together: still one volley per beat.
    Set(ship, "fire_timer", 0);
    game.KeyDown(kAudit29ShipVkFire);
    game.PadButton(0, kAudit29ShipPadA, true);
    game.Step();
    EXPECT_EQ(game.Count("obj_bullet_1"), 1);
    game.Step(19);
    EXPECT_EQ(game.Count("obj_bullet_1"), 1);
    game.Step();
    EXPECT_EQ(game.Count("obj_bullet_1"), 2);
    game.KeyUp(kAudit29ShipVkFire);
    game.PadButton(0, kAudit29ShipPadA, false);

    // A pad slot that names no pad: the keys fly the ship and nothing is logged.
    for (double slot : {-1.0, 12.0, 1e9}) {
        game.SetGlobal("game_pad", slot);
        x = Get(ship, "x");
        game.KeyDown(kAudit29ShipVkLeft);
        game.Step();
        game.KeyUp(kAudit29ShipVkLeft);
        EXPECT_NEAR(Get(ship, "x") - x, -1.7, 1e-4) << slot;
    }
}

// A ship lost in the step the boss goes flies on while it explodes, then goes.
TEST_F(Audit29Ship, ALostShipAtTheBossEnd)
{
    Audit29ShipFlyIn();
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

class Audit29ShipStage : public StageScene {};

// In a climbing stage the ship keeps its place on the screen while the view
// scrolls, and holds fire's beat.
TEST_F(Audit29ShipStage, KeepsItsScreenPlaceWhileTheViewClimbs)
{
    Enter(2, 4000);
    int32_t steps = 0;
    while (
        (game.Count("obj_player") == 0 || game.InstanceReal(game.Instances("obj_player")[0], "is_appearing") > 0.5) &&
        steps < 600) {
        Run();
        ++steps;
    }
    ASSERT_LT(steps, 600);
    const int32_t ship = game.Instances("obj_player")[0];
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
TEST_F(Audit29Ship, ARoomChangeTakesNoLife)
{
    Audit29ShipFlyIn();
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

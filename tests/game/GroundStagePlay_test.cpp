// The ground obstacles and enemies in the real stages: stage 7's wall arms
// stroking, held by the "P" pause in the middle of a stroke, and a tank of
// stage 2 shot down under the climbing view, its wreck going once the view
// has left it 32 pixels behind.
#include "StagesTest.h"

namespace {

using testval::Num;

constexpr int32_t kPauseKey = 80;  // "P"

class GameCheck21Ground_StagePlay : public StageScene {
protected:
    void PressPause()
    {
        game.KeyDown(kPauseKey);
        Play();
        game.KeyUp(kPauseKey);
        Play();
    }
};

}  // namespace

// The pair of obj_wall_2 at 4200: the mirrored wall's arms rest at 346 and
// reach 296, the other's rest at 296 and reach 346. A pause in the middle of
// the first stroke holds the arm where it is; the stroke then runs on to its
// far point (one clunk) and back to its rest point.
TEST_F(GameCheck21Ground_StagePlay, WallArmsStrokeAndHoldInAPause)
{
    Enter(7, 0);
    CounterTo(4200);
    Play(3);
    const std::vector<int32_t> arms = game.Instances("obj_side_arm");
    ASSERT_EQ(arms.size(), 4u);
    const int32_t arm = arms[0];
    EXPECT_EQ(Var(arm, "image_xscale"), -1);
    EXPECT_EQ(Var(arm, "x"), 346);
    EXPECT_EQ(Var(arm, "x_dest_left"), 296);
    EXPECT_EQ(Var(arms[2], "image_xscale"), 1);
    EXPECT_EQ(Var(arms[2], "x"), 296);
    EXPECT_EQ(Var(arms[2], "x_dest_right"), 346);

    int32_t waited = 0;
    while (Var(arm, "can_move") < 0.5 && waited < 600) {
        Play();
        ++waited;
    }
    ASSERT_LT(waited, 600);
    Play(9);
    const double x = Var(arm, "x");
    EXPECT_LT(x, 346);
    EXPECT_GT(x, 296);

    PressPause();
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    const double held = Var(arm, "x");
    const double y = Var(arm, "y");
    Play(60);
    EXPECT_EQ(Var(arm, "x"), held);
    EXPECT_EQ(Var(arm, "y"), y);
    EXPECT_EQ(Var(arm, "can_move"), 1);
    PressPause();
    ASSERT_EQ(game.GlobalReal("pause"), 0);

    bool reached = false;
    for (int32_t i = 0; i < 60 && Var(arm, "can_move") > 0.5; ++i) {
        Play();
        reached = reached || Var(arm, "x") == 296;
    }
    EXPECT_TRUE(reached);
    EXPECT_EQ(Var(arm, "x"), 346);
    EXPECT_EQ(Var(arm, "can_move"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

// A tank_2 of stage 2 at its 10th hit: 150 points, its turret gone, its
// wreck where it stood and three puffs; the wreck stays while it lies up to
// 32 pixels below the view and goes once the view has climbed past that.
TEST_F(GameCheck21Ground_StagePlay, TankWreckGoesBehindTheClimbingView)
{
    Enter(2, 4880);
    std::vector<int32_t> tanks = game.Instances("obj_tank_2");
    ASSERT_FALSE(tanks.empty());
    // The lowest tank, with the view over it.
    int32_t tank = tanks[0];
    for (int32_t t : tanks)
        if (Var(t, "y") > Var(tank, "y")) tank = t;
    const double ty = Var(tank, "y");
    CameraTo(ty + 100);
    Play(2);
    const double gun = Var(tank, "gun");
    const double score = game.GlobalReal("score");
    const int32_t guns = game.Count("obj_tank_gun");
    SetVar(tank, "hit_count", 10);
    Play();
    EXPECT_FALSE(GameHarness_Real("instance_exists", {Num(tank)}) > 0.5);
    EXPECT_FALSE(GameHarness_Real("instance_exists", {Num(gun)}) > 0.5);
    EXPECT_EQ(game.Count("obj_tank_gun"), guns - 1);
    EXPECT_EQ(game.GlobalReal("score"), score + 150);
    const std::vector<int32_t> wrecks = game.Instances("obj_tank_destroyed");
    ASSERT_EQ(wrecks.size(), 1u);
    EXPECT_EQ(game.Count("obj_smoke"), 3);
    const int32_t wreck = wrecks[0];
    EXPECT_EQ(Var(wreck, "y"), ty);

    CameraTo(ty - 30);
    Play(2);
    ASSERT_LT(game.GlobalReal("y_camera_end"), ty - 26);
    EXPECT_TRUE(GameHarness_Real("instance_exists", {Num(wreck)}) > 0.5);
    CameraTo(ty - 40);
    Play(2);
    EXPECT_FALSE(GameHarness_Real("instance_exists", {Num(wreck)}) > 0.5);
    EXPECT_EQ(game.ErrorLines(), "");
}

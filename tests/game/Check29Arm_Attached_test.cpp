// Stage 7's side arms on the screen: each arm stays on its wall through its
// stroke, on both sides. At rest it reaches out from the wall's drawn edge;
// at its far point it has slid back under the wall, its head still out
// against the edge. Read back from the frame: the columns of the arm's row
// that change when the arm (or the wall) is hidden, everything else
// deactivated so that no flyer or shot crosses the row.
#include <string>
#include <vector>

#include "GamePicture.h"
#include "StagesTest.h"

namespace {

using testval::Num;

constexpr int32_t kCheck29ArmLeft = 150;  // the columns read: the walls and the gap between
constexpr int32_t kCheck29ArmRight = 480;
constexpr int32_t kCheck29ArmLength = 60;  // the arm sprite's width
constexpr double kCheck29ArmRow = 100;     // where the test brings the first arm it looks at

// The drawn columns of one instance in a row of the view.
struct Check29ArmRun {
    int32_t first = -1;
    int32_t last = -1;
    int32_t count = 0;
    bool Has(int32_t x) const { return x >= first && x <= last; }
    // One unbroken run.
    bool Whole() const { return count > 0 && count == last - first + 1; }
};

class Check29ArmAttached : public StageScene {
protected:
    std::vector<uint32_t> RowPixels(double y)
    {
        std::vector<uint32_t> out;
        for (int32_t x = kCheck29ArmLeft; x < kCheck29ArmRight; ++x) out.push_back(GamePicture_Pixel(game, x + 0.5, y));
        return out;
    }

    // The columns of row y where the instance shows: the frame with it
    // against the frame without it, all else held.
    Check29ArmRun Shown(int32_t id, double y)
    {
        Play();
        const std::vector<uint32_t> with = RowPixels(y);
        SetVar(id, "visible", 0);
        Play();
        const std::vector<uint32_t> without = RowPixels(y);
        SetVar(id, "visible", 1);
        Check29ArmRun run;
        for (size_t i = 0; i < with.size(); ++i) {
            if (with[i] == without[i]) continue;
            const int32_t x = kCheck29ArmLeft + static_cast<int32_t>(i);
            if (run.first < 0) run.first = x;
            run.last = x;
            ++run.count;
        }
        return run;
    }

    // The arm's and its wall's columns in the arm's row, paused, with only
    // the two of them active.
    std::pair<Check29ArmRun, Check29ArmRun> Look(int32_t arm, int32_t wall)
    {
        game.SetGlobal("pause", 1);
        Play();  // the controller holds the parallax layers
        GameHarness_Real("instance_deactivate_all", {Num(1)});
        GameHarness_Real("instance_activate_object", {Num(arm)});
        GameHarness_Real("instance_activate_object", {Num(wall)});
        const double y = Var(arm, "y");
        const Check29ArmRun armRun = Shown(arm, y);
        const Check29ArmRun wallRun = Shown(wall, y);
        GameHarness_Real("instance_activate_all", {});
        game.SetGlobal("pause", 0);
        return {armRun, wallRun};
    }

    // The arm touches its wall: the wall's drawn edge is at its x (the
    // mirrored wall lies left of it, the other right), and the arm shows as
    // one run from that edge into the gap, 60 pixels long when `whole`.
    void ExpectOnItsWall(int32_t arm, int32_t wall, bool mirrored, bool whole, const std::string& where)
    {
        SCOPED_TRACE(where + (mirrored ? ", mirrored arm" : ", unmirrored arm") + " at x " +
                     std::to_string(Var(arm, "x")));
        const auto [armRun, wallRun] = Look(arm, wall);
        const int32_t edge = static_cast<int32_t>(Var(wall, "x"));
        // The wall's first column outside it, where the arm must begin.
        const int32_t gapSide = mirrored ? edge : edge - 1;
        EXPECT_TRUE(wallRun.Has(mirrored ? edge - 1 : edge));
        EXPECT_FALSE(wallRun.Has(gapSide));
        ASSERT_TRUE(armRun.Whole()) << armRun.first << ".." << armRun.last << " " << armRun.count;
        EXPECT_EQ(mirrored ? armRun.first : armRun.last, gapSide) << armRun.first << ".." << armRun.last;
        if (whole) {
            EXPECT_EQ(armRun.count, kCheck29ArmLength);
        }
    }
};

}  // namespace

// The pair of 4200, brought down into view together: the unmirrored wall's
// lower arm (rest 296, far point 346) and the mirrored wall's upper arm (rest
// 346, far point 296), looked at on every step of their first stroke, out
// and back.
TEST_F(Check29ArmAttached, ArmsStayOnTheirWallsThroughTheStroke)
{
    Enter(7, 0, {}, true);
    CounterTo(4200);
    Play(3);
    const std::vector<int32_t> arms = game.Instances("obj_side_arm");
    const std::vector<int32_t> walls = game.Instances("obj_wall_2");
    ASSERT_EQ(arms.size(), 4u);
    ASSERT_EQ(walls.size(), 2u);
    // The mirrored wall's arm 150 pixels below the other wall's, in the
    // rows where each has only its own wall beside it.
    const int32_t mirroredArm = arms[1];
    const int32_t arm = arms[2];
    ASSERT_EQ(Var(mirroredArm, "image_xscale"), -1);
    ASSERT_EQ(Var(arm, "image_xscale"), 1);
    const double down = kCheck29ArmRow - Var(arm, "y");
    for (const std::vector<int32_t>* set : {&arms, &walls})
        for (int32_t id : *set) SetVar(id, "y", Var(id, "y") + down);
    // The star field drifts on through a pause, behind the walls and the gap.
    GameHarness_Real("instance_destroy", {Num(obj_particle_stars)});

    ExpectOnItsWall(arm, walls[1], false, true, "at rest");
    ExpectOnItsWall(mirroredArm, walls[0], true, true, "at rest");

    int32_t waited = 0;
    while (Var(arm, "can_move") < 0.5 && waited++ < 200) Play();
    ASSERT_EQ(Var(mirroredArm, "can_move"), 1);
    bool far = false, farMirrored = false;
    for (int32_t i = 0; i < 60 && Var(arm, "can_move") > 0.5; ++i) {
        far = far || Var(arm, "x") == Var(arm, "x_dest_right");
        farMirrored = farMirrored || Var(mirroredArm, "x") == Var(mirroredArm, "x_dest_left");
        const std::string where = "stroke step " + std::to_string(i);
        ExpectOnItsWall(arm, walls[1], false, Var(arm, "x") == 296, where);
        ExpectOnItsWall(mirroredArm, walls[0], true, Var(mirroredArm, "x") == 346, where);
        if (HasFatalFailure()) return;
        Play();
    }
    EXPECT_TRUE(far);
    EXPECT_TRUE(farMirrored);
    EXPECT_EQ(Var(arm, "x"), 296);
    EXPECT_EQ(Var(mirroredArm, "x"), 346);
    EXPECT_EQ(game.ErrorLines(), "");
}

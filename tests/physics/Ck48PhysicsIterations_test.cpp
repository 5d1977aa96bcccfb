// The iterations a world's step takes: Box2D runs every velocity iteration it
// is given, and a script's physics_world_update_iterations of a billion made
// a single frame take minutes (the game stood still). A step takes at most
// 1024, said once on the error console for the world and setting; a setting
// within that is taken as it is.
#include <string>

#include "ConsoleCapture.h"
#include "PhysicsGame.h"

namespace Ck48PhysicsIterations {

struct Ck48PhysicsIterationsTest : phytest::PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        auto none = [](CInstance*, CInstance*) {};
        ASSERT_TRUE(objtest::LoadGame(
            {objtest::ObjectDef("obj_box", -1, {{EVENT_COLLISION, 1, none}}), objtest::ObjectDef("obj_floor")}));
        UsePhysics();
    }
    // A box dropped onto a floor in a new world of the iterations, stepped
    // for some frames: where it ends up, and what the error console said.
    std::pair<double, std::string> Drop(double iterations)
    {
        if (room->m_physicsWorld) g_RoomPhysicsHooks.destroyWorld(room);
        MakeWorld(0.1f)->SetGravity(0, 10);
        CInstance* box = Create(0, 100, 70);
        CInstance* floor = Create(1, 100, 100);
        Call("physics_fixture_bind", {phytest::Num(Box(8, 8, 1)), phytest::Num(box->m_id)}, box);
        Call("physics_fixture_bind", {phytest::Num(Box(50, 8, 0)), phytest::Num(floor->m_id)}, floor);
        Call("physics_world_update_iterations", {phytest::Num(iterations)});
        ConsoleCapture console;
        for (int32_t frame = 0; frame < 40; ++frame) Step();
        return {box->m_y, console.error.Text()};
    }
};

TEST_F(Ck48PhysicsIterationsTest, AStepTakesAtMost1024Iterations)
{
    const auto [atMost, quiet] = Drop(1024);
    EXPECT_EQ(quiet, "");
    // The box came to rest on the floor (its top at 92).
    EXPECT_NEAR(atMost, 84, 0.5);
    EXPECT_EQ(Drop(10).second, "");
    for (double asked : {5000.0, 2147483647.0}) {
        const auto [y, said] = Drop(asked);
        EXPECT_EQ(y, atMost) << asked;
        EXPECT_EQ(said, "WARNING: A physics world given " + std::to_string(int64_t(asked)) +
                            " iterations a step takes 1024\n");
    }
}

}  // namespace Ck48PhysicsIterations

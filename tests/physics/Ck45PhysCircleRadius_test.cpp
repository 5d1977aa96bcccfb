// A circle shape of a negative radius: Box2D takes it with bounds inside out
// and a total radius below 0 against every other shape, so the body fell
// through floors and walls and never met anything, without a word. The shape
// is refused, and binding the fixture then reports that it has none.
#include <string>

#include "PhysicsGame.h"

using namespace objtest;
using namespace phytest;

namespace Ck45PhysCircleRadius {

struct Ck45PhysCircleRadiusTest : PhysicsTest {
    CInstance* floor = nullptr;

    void SetUp() override
    {
        PhysicsTest::SetUp();
        // A collision event lets balls (object 0) and the floor (object 1) touch.
        auto none = [](CInstance*, CInstance*) {};
        ASSERT_TRUE(LoadGame({ObjectDef("obj_ball", -1, {{EVENT_COLLISION, 1, none}}), ObjectDef("obj_floor")}));
        UsePhysics();
        MakeWorld(0.1f)->SetGravity(0, 10);
        floor = Create(1, 100, 100);
        Call("physics_fixture_bind", {Num(Box(50, 8, 0)), Num(floor->m_id)}, floor);
    }
    int32_t Circle(double radius)
    {
        const int32_t f = int32_t(Call("physics_fixture_create"));
        Call("physics_fixture_set_circle_shape", {Num(f), Num(radius)});
        Call("physics_fixture_set_density", {Num(f), Num(1)});
        return f;
    }
};

TEST_F(Ck45PhysCircleRadiusTest, ANegativeRadiusGivesNoShapeToBind)
{
    // In debug mode the shape setter says why.
    const int32_t bad = Circle(1);
    EXPECT_EQ(ReportedScriptError([&] { Call("physics_fixture_set_circle_shape", {Num(bad), Num(-4)}); }),
              "radius >= 0.0f ");
    CInstance* ball = Create(0, 100, 60);
    EXPECT_EQ(ReportedScriptError([&] { Call("physics_fixture_bind", {Num(bad), Num(ball->m_id)}, ball); }),
              "No fixture shape data present for obj_ball\n");
    EXPECT_EQ(Body(ball), nullptr);
}

TEST_F(Ck45PhysCircleRadiusTest, ABallOfAPositiveRadiusRestsOnTheFloor)
{
    for (double radius : {4.0, 0.5}) {
        CInstance* ball = Create(0, 100, 60);
        ASSERT_EQ(Call("physics_fixture_bind", {Num(Circle(radius)), Num(ball->m_id)}, ball), 0) << radius;
        for (int32_t k = 0; k < 120; ++k) Step();
        // The floor's top is at 92.
        EXPECT_NEAR(ball->m_y, 92 - radius, 0.5) << radius;
        Call("physics_remove_fixture", {Num(ball->m_id), Num(0)}, ball);
    }
}

}  // namespace Ck45PhysCircleRadius

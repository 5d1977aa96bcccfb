// Physics built-ins called from outside on shapes and bodies in the states
// game code leaves them in.
#include <cmath>
#include <cstdlib>
#include <string>

#include "ConsoleCapture.h"
#include "PhysicsGame.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using namespace phytest;

namespace {

struct Check19Phys : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Variable_BuiltIn_Init();
        auto none = [](CInstance*, CInstance*) {};
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 1, none}}),
                              ObjectDef("obj_b", -1, {{EVENT_COLLISION, 0, none}})}));
        UsePhysics();
        // A pixel is a metre here.
        MakeWorld(1.0f)->SetGravity(0, 10);
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }
    void Check19Write(CInstance* self, const char* row, double value)
    {
        RValue v = Num(value);
        Variable_SetBuiltIn(self, Variable_BuiltIn_Find(row), NO_ARRAY_INDEX, &v);
    }
    // An instance of the object at (x, y), turned by the degrees, with a box
    // body of the half size.
    CInstance* Check19Box(int32_t object, double x, double y, double degrees, double halfWidth, double halfHeight,
                          double density, bool kinematic = false)
    {
        CInstance* i = Create(object, float(x), float(y));
        i->SetImageAngle(degrees);
        const int32_t f = Box(float(halfWidth), float(halfHeight), float(density));
        if (kinematic) Call("physics_fixture_set_kinematic", {Num(f)});
        Call("physics_fixture_bind", {Num(f), Num(i->m_id)}, i);
        return i;
    }
};

using Check19PhysDeathTest = Check19Phys;

// Box2D's time-of-impact step runs its distance solver on touching pairs
// with a static or kinematic body; the solver's triangle test multiplies two
// doubled areas of triangles within the pair's Minkowski difference. Shapes
// large enough together (a box 1e17 m wide under one 700 m across, two boxes
// 1e11 m wide) overflowed it to a distance of no number, on which Box2D
// stopped the program. Such a pair is left apart (a line, once a world); a pair of
// the same kind that the floats hold still collides. 0 when all holds.
int32_t Check19PairsApart(Check19Phys& t)
{
    const struct {
        double floorHalfWidth, moverHalfWidth, moverHalfHeight, degrees;
        bool kinematicFloor, apart;
    } cases[] = {
        {1e17, 700, 700, 10, false, true},
        {1.1e11, 1.1e11, 704, 0.63, true, true},
        {1e8, 700, 700, 10, false, false},  // within the floats: it lands
    };
    ConsoleCapture console;
    int32_t code = 10;
    for (const auto& c : cases) {
        CInstance* floor = t.Check19Box(1, 0, 0, 0, c.floorHalfWidth, 704, 0, c.kinematicFloor);
        if (c.kinematicFloor) t.Check19Write(floor, "phy_linear_velocity_y", -70);
        // Overlapping the floor's top a little.
        const double y = -704 - 0.9 * c.moverHalfHeight;
        CInstance* mover = t.Check19Box(0, 0, y, c.degrees, c.moverHalfWidth, c.moverHalfHeight, 1);
        if (Check19Phys::Body(floor) == nullptr || Check19Phys::Body(mover) == nullptr) return code + 1;
        for (int32_t k = 0; k < 60; ++k) t.Step();
        if (!std::isfinite(mover->m_x) || !std::isfinite(mover->m_y)) return code + 2;
        // Apart, it falls freely (5 m in the second); else it is pushed out and rests.
        if (c.apart && std::fabs(mover->m_y - y - 5) > 0.5) return code + 4;
        if (!c.apart && !(mover->m_y < y)) return code + 5;
        floor->m_instanceFlags |= INSTANCE_DESTROYED;
        mover->m_instanceFlags |= INSTANCE_DESTROYED;
        t.Step();
        code += 10;
    }
    // One line for the world.
    const std::string text = console.error.Text();
    const size_t line = text.find("too large together");
    if (line == std::string::npos || text.find("too large together", line + 1) != std::string::npos) return 3;
    return 0;
}

TEST_F(Check19PhysDeathTest, ShapesTooLargeTogetherForTheFloatsPassThroughEachOther)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(Check19PairsApart(*this)), ::testing::ExitedWithCode(0), "");
}

// Box2D takes the centre of a body's bounds as half their sum: past half the
// floats' largest the sum overflows and the box it keeps for a moving body
// is of no number, which the broad phase may pair with bodies however far;
// its time-of-impact step stopped the program on such a pair. Body origins
// that far out are refused as those of no number are.
TEST_F(Check19Phys, ABodyPastHalfTheFloatsFromTheOriginIsRefused)
{
    CInstance* near = Check19Box(0, 30, 60, 0, 1, 1, 1);
    CInstance* far = Check19Box(1, 0, 0, 0, 7, 3, 0, true);
    Check19Write(far, "phy_linear_velocity_x", 120);
    const struct {
        const char* row;
        double value;
        const char* report;
    } cases[] = {
        {"phy_position_y", -3e38, "position.IsValid() "},
        {"phy_position_x", 2e38, "position.IsValid() "},
        {"phy_position_y", 1e38, ""},  // its bounds' sum still a float
    };
    for (const auto& c : cases) {
        const b2Vec2 before = Body(far)->body->GetPosition();
        EXPECT_EQ(ReportOf([&] { Check19Write(far, c.row, c.value); }), c.report) << c.row << " " << c.value;
        if (*c.report) {
            EXPECT_EQ(Body(far)->body->GetPosition(), before) << c.row << " " << c.value;
        }
        for (int32_t k = 0; k < 3; ++k) Step();
        // Paired with nothing: the other body is nowhere near.
        EXPECT_EQ(Body(far)->body->GetContactList(), nullptr) << c.row << " " << c.value;
        EXPECT_TRUE(std::isfinite(near->m_y)) << c.row << " " << c.value;
    }
    // A body made there is refused too.
    CInstance* made = Create(1, 0, -3e38f);
    const int32_t f = Box(7, 3, 0);
    EXPECT_EQ(ReportOf([&] { Call("physics_fixture_bind", {Num(f), Num(made->m_id)}, made); }), "bd->position.IsValid() ");
    EXPECT_EQ(Body(made), nullptr);
}

}  // namespace

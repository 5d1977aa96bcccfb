// The body rows of an instance as a game writes them: velocity writes wake a
// sleeping body only when they set it moving, and an instance that changes
// object or is deactivated keeps its body's place and settings.
#include <cstdlib>
#include <vector>

#include "PhysicsGame.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Object_Class.h"

using namespace objtest;
using namespace phytest;

namespace {

double Ck34PhybRead(CInstance* self, const char* row)
{
    RValue r;
    RValue_InitUndefined(&r);
    Variable_GetBuiltIn(self, Variable_BuiltIn_Find(row), NO_ARRAY_INDEX, &r);
    const double d = KindOf(&r) == VALUE_NUMBER ? r.val : -999;
    RValue_Release(&r);
    return d;
}

bool Ck34PhybWrite(CInstance* self, const char* row, double value)
{
    RValue v = Num(value);
    return Variable_SetBuiltIn(self, Variable_BuiltIn_Find(row), NO_ARRAY_INDEX, &v);
}

// An 8 x 8 box shape and a sprite for the object type.
void Ck34PhybBoxShape(int32_t index, float half)
{
    CObjectType* t = Object_FindByIndex(index);
    t->m_usesPhysics = true;
    t->m_physicsShape = 1;
    t->m_physicsDensity = 1;
    const std::vector<PhysicsVertex> v = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    free(t->m_physicsVertices);
    t->m_physicsVertices = static_cast<PhysicsVertex*>(malloc(v.size() * sizeof(PhysicsVertex)));
    std::copy(v.begin(), v.end(), t->m_physicsVertices);
    t->m_physicsVertexCount = int32_t(v.size());
    t->m_spriteIndex = 0;
}

struct Ck34PhybBodyVariables : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Variable_BuiltIn_Init();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_crate"), ObjectDef("obj_big_crate")}));
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }
};

// A crate bound asleep: writing a velocity of 0 (the game stopping it) keeps
// it asleep; a velocity that moves it wakes it.
TEST_F(Ck34PhybBodyVariables, ZeroVelocityWritesLeaveASleepingBodyAsleep)
{
    struct Case {
        const char* row;
        double value;
        double sleeping;
    };
    const Case cases[] = {
        {"phy_speed_x", 0, 1},
        {"phy_speed_y", 0, 1},
        {"phy_linear_velocity_x", 0, 1},
        {"phy_linear_velocity_y", 0, 1},
        {"phy_angular_velocity", 0, 1},
        {"phy_speed_x", 2, 0},
        {"phy_linear_velocity_y", 30, 0},
        {"phy_angular_velocity", 90, 0},
    };
    MakeWorld();
    const int32_t f = Box(4, 4, 1);
    Call("physics_fixture_set_awake", {Num(f), Num(0)});
    for (const Case& c : cases) {
        CInstance* crate = Create(0, 100, 100);
        Call("physics_fixture_bind", {Num(f), Num(crate->m_id)}, crate);
        ASSERT_EQ(Ck34PhybRead(crate, "phy_sleeping"), 1) << c.row;
        EXPECT_TRUE(Ck34PhybWrite(crate, c.row, c.value));
        EXPECT_EQ(Ck34PhybRead(crate, "phy_sleeping"), c.sleeping) << c.row << " = " << c.value;
        EXPECT_NEAR(Ck34PhybRead(crate, c.row), c.value, 1e-3) << c.row;
    }
}

// Deactivated, the crate's body keeps its active flag and goes on moving;
// changed into another physics object, the instance gets that object's body
// where the old one stood, at its angle.
TEST_F(Ck34PhybBodyVariables, DeactivatedOrChangedInstanceKeepsItsBodyPlace)
{
    Ck34PhybBoxShape(0, 4);
    Ck34PhybBoxShape(1, 8);
    MakeWorld();
    CInstance* crate = Create(0, 100, 50);
    ASSERT_NE(Body(crate), nullptr);
    EXPECT_TRUE(Ck34PhybWrite(crate, "phy_speed_x", 2));
    EXPECT_TRUE(Ck34PhybWrite(crate, "phy_rotation", 30));
    Step();
    EXPECT_NEAR(crate->m_x, 102, 0.01);
    EXPECT_NEAR(crate->m_imageAngle, -30, 1e-3);

    CallBuiltin("instance_deactivate_object", {Num(crate->m_id)}, crate, crate);
    Step();
    EXPECT_EQ(Ck34PhybRead(crate, "phy_active"), 1);
    CallBuiltin("instance_activate_object", {Num(crate->m_id)}, crate, crate);
    Step();
    EXPECT_NEAR(crate->m_x, 106, 0.05);
    EXPECT_EQ(Ck34PhybRead(crate, "phy_active"), 1);

    const double x = crate->m_x;
    CallBuiltin("instance_change", {Num(1), Num(0)}, crate, crate);
    ASSERT_NE(Body(crate), nullptr);
    EXPECT_NEAR(Ck34PhybRead(crate, "phy_mass"), 2.56, 1e-4);
    EXPECT_NEAR(Ck34PhybRead(crate, "phy_position_x"), x, 1e-3);
    EXPECT_NEAR(Ck34PhybRead(crate, "phy_rotation"), 30, 1e-3);
    EXPECT_EQ(Ck34PhybRead(crate, "phy_speed_x"), 0);
}

}  // namespace

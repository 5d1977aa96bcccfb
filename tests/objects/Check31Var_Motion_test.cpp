// The motion variables against the motion built-ins: direction, speed,
// hspeed and vspeed written by game code give the same velocity, to the last
// bit, as motion_set and move_towards_point give the same instance.
#include <cmath>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check31VarMotion : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"mover"}}));
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        BoxGameTest::TearDown();
    }
    static void Check31VarSet(const char* name, CInstance* self, double value)
    {
        RValue v;
        RValue_InitReal(&v, value);
        ASSERT_TRUE(Variable_SetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &v)) << name;
    }
};

}  // namespace

// "direction = d; speed = s" against motion_set(d, s): the components were
// worked out in double by the variables and in float by the built-ins, so a
// shot aimed one way drifted from one aimed the other way.
TEST_F(Check31VarMotion, DirectionAndSpeedMatchMotionSet)
{
    CInstance* byVariables = Create(0);
    CInstance* byBuiltin = Create(0);
    const double directions[] = {0.05, 0.25, 17.5, 33.3, 45, 123.4, 200.05, 271.7, 359.95, -12.5, 725.1};
    const double speeds[] = {7.3, 0.37, 12.25};
    for (double d : directions) {
        for (double s : speeds) {
            SCOPED_TRACE(testing::Message() << "direction " << d << " speed " << s);
            Check31VarSet("speed", byVariables, 0);
            Check31VarSet("direction", byVariables, d);
            Check31VarSet("speed", byVariables, s);
            objcheck::Real("motion_set", {Num(d), Num(s)}, byBuiltin);
            EXPECT_EQ(byVariables->m_hspeed, byBuiltin->m_hspeed);
            EXPECT_EQ(byVariables->m_vspeed, byBuiltin->m_vspeed);
            EXPECT_EQ(byVariables->m_direction, byBuiltin->m_direction);
        }
    }
}

// "hspeed = h; vspeed = v" against move_towards_point to the same offset:
// the direction both give is one and the same.
TEST_F(Check31VarMotion, HSpeedAndVSpeedMatchMoveTowardsPoint)
{
    CInstance* byVariables = Create(0);
    CInstance* byBuiltin = Create(0);
    const double offsets[][2] = {{-17.965, 0.0445}, {3, -4}, {-0.35, 17.9}, {5.5, 2.25}, {-1, -1e-3}, {12.1, 7.7}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(testing::Message() << "offset " << o[0] << ", " << o[1]);
        Check31VarSet("hspeed", byVariables, 0);
        Check31VarSet("vspeed", byVariables, 0);
        Check31VarSet("hspeed", byVariables, o[0]);
        Check31VarSet("vspeed", byVariables, o[1]);
        objcheck::Real("move_towards_point", {Num(o[0]), Num(o[1]), Num(0)}, byBuiltin);
        EXPECT_EQ(byVariables->m_direction, byBuiltin->m_direction);
    }
}

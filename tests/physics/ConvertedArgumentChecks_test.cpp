// Body built-ins whose first argument converts through a struct's valueOf,
// script code that changes self's object and so frees the body the built-in
// found before it read that argument.
#include <functional>
#include <string>
#include <vector>

#include "NativeMember.h"
#include "PhysicsGame.h"
#include "core/Struct.h"

using namespace objtest;
using namespace phytest;

namespace check23_converted_test {

using phytest::Num;

std::function<void()> g_Check23PhyAction;  // what the valueOf below runs
double g_Check23PhyValue = 0;              // and the number it gives

void F_Check23PhyValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_Check23PhyAction) g_Check23PhyAction();
    RValue_SetReal(&r, g_Check23PhyValue);
}

RValue Check23PhyStruct(std::function<void()> action, double value)
{
    g_Check23PhyAction = std::move(action);
    g_Check23PhyValue = value;
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    TestStruct_PutNative(o, "valueOf", F_Check23PhyValueOf);
    return v;
}

struct Check23Phys_Converted : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a"), ObjectDef("obj_b")}));
        MakeWorld(0.1f);
    }
    void TearDown() override
    {
        g_Check23PhyAction = nullptr;
        PhysicsTest::TearDown();
    }
};

// The fixture id of a material setter converts through code that changes
// self's object (obj_b makes no body): the body found first is freed, and
// the setter reports self as having none instead of reading it. A
// conversion that leaves the body alone sets the fixture.
TEST_F(Check23Phys_Converted, AMaterialSetterFindsTheBodyAgainAfterTheFixtureId)
{
    const struct {
        const char* set;
        const char* get;
    } setters[] = {{"physics_set_density", "physics_get_density"},
                   {"physics_set_friction", "physics_get_friction"},
                   {"physics_set_restitution", "physics_get_restitution"}};
    for (const auto& s : setters) {
        CInstance* i = Create(0, 40, 40);
        Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(i->m_id)}, i);
        ASSERT_NE(Body(i), nullptr);
        const std::string report = ReportOf(
            [&] { Call(s.set, {Check23PhyStruct([i] { i->ChangeObject(1); }, 0), Num(0.5)}, i); });
        EXPECT_EQ(Body(i), nullptr) << s.set;
        EXPECT_EQ(report, "The instance does not have an associated physics representation") << s.set;

        CInstance* j = Create(0, 80, 40);
        Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(j->m_id)}, j);
        EXPECT_EQ(ReportOf([&] { Call(s.set, {Check23PhyStruct([] {}, 0), Num(0.5)}, j); }), "") << s.set;
        EXPECT_NEAR(Call(s.get, {Num(0)}, j), 0.5, 1e-6) << s.set;
        Step();
    }
}

}  // namespace check23_converted_test

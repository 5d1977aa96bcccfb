// Physics built-ins called with a struct argument whose valueOf (script code)
// deletes the fixture template, joint, bound fixture or buffer the built-in
// found, or changes self's object and so replaces its body. The built-in
// finds it again once its arguments are read: a gone one is reported (or
// nothing is done) and nothing freed is touched.
#include <functional>
#include <string>
#include <vector>

#include "NativeMember.h"
#include "PhysicsGame.h"
#include "core/Struct.h"
#include "library/Buffer_Manager.h"
#include "physics/Physics_Joint.h"

using namespace objtest;
using namespace phytest;

namespace vsvc7_physics_test {

// The physics helpers' Num: another test file of this program brings in one
// of its own, which compiled as one unit would make the name ambiguous.
using phytest::Num;

std::function<void()> g_VSvc7PhyAction;  // what the valueOf below runs
double g_VSvc7PhyValue = 1;              // and the number it gives

void F_VSvc7PhyValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_VSvc7PhyAction) g_VSvc7PhyAction();
    RValue_SetReal(&r, g_VSvc7PhyValue);
}

// A struct converting to value through the valueOf above, running action.
RValue VSvc7PhyStruct(std::function<void()> action, double value = 1)
{
    g_VSvc7PhyAction = std::move(action);
    g_VSvc7PhyValue = value;
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    TestStruct_PutNative(o, "valueOf", F_VSvc7PhyValueOf);
    return v;
}

struct VSvc7PhysicsLookups : PhysicsTest {
    CInstance* a = nullptr;
    CInstance* b = nullptr;
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a"), ObjectDef("obj_b")}));
        MakeWorld(0.1f);
        a = Create(0, 100, 50);
        b = Create(1, 160, 50);
        for (CInstance* i : {a, b}) Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(i->m_id)}, i);
    }
    void TearDown() override
    {
        g_VSvc7PhyAction = nullptr;
        PhysicsTest::TearDown();
    }
    // Calls name with args, the one at `at` a struct running action; the report.
    std::string CallWith(const char* name, std::vector<RValue> args, size_t at, std::function<void()> action,
                         CInstance* self = nullptr, double value = 1)
    {
        args[at] = VSvc7PhyStruct(std::move(action), value);
        return ReportOf([&] { Call(name, std::move(args), self); });
    }
    // A fixture template deleted by the value: reported as missing.
    void FixtureTemplates()
    {
        const struct {
            const char* name;
            int32_t count;
        } cases[] = {{"physics_fixture_set_density", 2},         {"physics_fixture_set_restitution", 2},
                     {"physics_fixture_set_friction", 2},        {"physics_fixture_set_collision_group", 2},
                     {"physics_fixture_set_linear_damping", 2},  {"physics_fixture_set_angular_damping", 2},
                     {"physics_fixture_set_circle_shape", 2},    {"physics_fixture_set_box_shape", 3},
                     {"physics_fixture_set_edge_shape", 5},      {"physics_fixture_add_point", 3}};
        for (const auto& c : cases) {
            const int32_t f = int32_t(Call("physics_fixture_create"));
            if (std::string(c.name) == "physics_fixture_add_point") Call("physics_fixture_set_polygon_shape", {Num(f)});
            std::vector<RValue> args(size_t(c.count), Num(1));
            args[0] = Num(f);
            EXPECT_EQ(CallWith(c.name, std::move(args), 1, [f] { PhysicsFixture_Delete(f); }),
                      "The physics fixture does not exist")
                << c.name;
            EXPECT_EQ(PhysicsFixture_Find(f), nullptr);
        }
    }
    // A joint deleted by a value: reported as missing.
    void Joints()
    {
        auto hinge = [&] {
            return Call("physics_joint_revolute_create",
                        {Num(a->m_id), Num(b->m_id), Num(130), Num(50), Num(-10), Num(10), Num(1), Num(5), Num(1), Num(1), Num(0)});
        };
        const struct {
            const char* name;
            int32_t count;
        } cases[] = {{"physics_joint_get_value", 2}, {"physics_joint_set_value", 3}};
        for (const auto& c : cases) {
            const double j = hinge();
            ASSERT_GE(j, 0);
            std::vector<RValue> args(size_t(c.count), Num(1));
            args[0] = Num(j);
            EXPECT_EQ(CallWith(c.name, std::move(args), size_t(c.count - 1), [j] { PhysicsJoint_Delete(int32_t(j)); }),
                      "A joint does not exist")
                << c.name;
        }
        // A gear whose ratio's conversion deletes one of its two joints.
        Call("physics_fixture_bind", {Num(Box(60, 4, 0)), Num(b->m_id)}, b);
        const double first = hinge(), second = hinge();
        const int32_t joints = Physics_CurrentWorld()->m_world.GetJointCount();
        EXPECT_EQ(CallWith("physics_joint_gear_create", {Num(a->m_id), Num(b->m_id), Num(first), Num(second), Num(1)}, 4,
                           [first] { PhysicsJoint_Delete(int32_t(first)); }),
                  "A joint does not exist");
        EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), joints - 1);
        Step();
        // A creator whose last number's conversion changes a's object, taking
        // the body found first: no joint is made on the freed body.
        const double gearFirst = hinge(), gearSecond = hinge();
        const struct {
            const char* name;
            std::vector<double> rest;  // after the two instances
            size_t at;                 // the argument that changes a
        } creators[] = {{"physics_joint_distance_create", {100, 50, 160, 50, 0}, 5},
                        {"physics_joint_rope_create", {100, 50, 160, 50, 60, 0}, 6},
                        {"physics_joint_revolute_create", {130, 50, -10, 10, 1, 5, 1, 1, 0}, 8},
                        {"physics_joint_prismatic_create", {130, 50, 1, 0, -10, 10, 1, 5, 1, 1, 0}, 10},
                        {"physics_joint_pulley_create", {100, 0, 160, 0, 0, 0, 0, 0, 1, 0}, 10},
                        {"physics_joint_gear_create", {gearFirst, gearSecond, 1}, 4},
                        {"physics_joint_weld_create", {130, 50, 0, 0, 0, 0}, 6},
                        {"physics_joint_wheel_create", {130, 50, 0, 1, 0, 0, 0, 4, 0.5, 0}, 10},
                        {"physics_joint_friction_create", {130, 50, 1, 1, 0}, 5}};
        for (const auto& c : creators) {
            CInstance* x = Create(0, 100, 50);
            Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(x->m_id)}, x);
            const int32_t before = Physics_CurrentWorld()->m_world.GetJointCount();
            std::vector<RValue> args = {Num(x->m_id), Num(b->m_id)};
            for (double v : c.rest) args.push_back(Num(v));
            const std::string report =
                CallWith(c.name, std::move(args), c.at, [x] { x->ChangeObject(1); }, nullptr, c.rest[c.at - 2]);
            ASSERT_EQ(Body(x), nullptr) << c.name;
            EXPECT_NE(report.find(": An instance does not have an associated physics representation"), std::string::npos)
                << c.name << ": " << report;
            EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), before) << c.name;
            Step();
        }
    }
    void BoundFixturesAndBodies()
    {
        // The fixture bound to a: removed by the value's conversion, and another
        // bound in its place (Box2D's allocator hands it the freed memory).
        const struct {
            const char* set;
            const char* get;
        } materials[] = {{"physics_set_friction", "physics_get_friction"},
                         {"physics_set_density", "physics_get_density"},
                         {"physics_set_restitution", "physics_get_restitution"}};
        for (const auto& m : materials) {
            const double bound = Call("physics_fixture_bind", {Num(Box(2, 2, 1)), Num(a->m_id)}, a);
            double next = -1;
            EXPECT_EQ(CallWith(m.set, {Num(bound), Num(0.75)}, 1,
                               [&] {
                                   Call("physics_remove_fixture", {Num(a->m_id), Num(bound)}, a);
                                   next = Call("physics_fixture_bind", {Num(Box(2, 2, 1)), Num(a->m_id)}, a);
                               },
                               a, 0.75),
                      "")
                << m.set;
            EXPECT_NE(Call(m.get, {Num(next)}, a), 0.75) << m.set;
        }
        // Self's object changed by the conversion: the body found first is gone.
        const struct {
            const char* name;
            int32_t count;
        } cases[] = {{"physics_apply_force", 4},        {"physics_apply_impulse", 4},   {"physics_apply_local_force", 4},
                     {"physics_apply_local_impulse", 4}, {"physics_apply_angular_impulse", 1}, {"physics_apply_torque", 1},
                     {"physics_mass_properties", 4},     {"physics_test_overlap", 4}};
        for (const auto& c : cases) {
            CInstance* i = Create(0, 40, 40);
            Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(i->m_id)}, i);
            ASSERT_NE(Body(i), nullptr);
            std::vector<RValue> args(size_t(c.count), Num(1));
            const std::string report = CallWith(c.name, std::move(args), 0, [i] { i->ChangeObject(1); }, i);
            if (Body(i) == nullptr) {
                EXPECT_EQ(report, "The instance does not have an associated physics representation") << c.name;
            }
        }
        Step();
    }
    // The buffer of a particle read-out freed by a value: reported.
    void ParticleBuffers()
    {
        Call("physics_particle_create", {Num(0), Num(10), Num(10), Num(0), Num(0), Num(0xFFFFFF), Num(1), Num(0)});
        const struct {
            const char* name;
            std::vector<double> args;
            size_t at;
        } cases[] = {{"physics_particle_get_data", {0, 8}, 1},
                     {"physics_particle_get_data_particle", {0, 0, 8}, 2},
                     {"physics_particle_get_data_particle", {0, 0, 8}, 0}};
        for (const auto& c : cases) {
            const int32_t buffer = Buffer_Create(16, 1, 1);
            std::vector<RValue> args;
            for (double v : c.args) args.push_back(Num(v));
            args[c.name == std::string("physics_particle_get_data") ? 0 : 1] = Num(buffer);
            EXPECT_EQ(CallWith(c.name, std::move(args), c.at, [buffer] { Buffer_Free(buffer); }, nullptr, c.at ? 8 : 0),
                      "Illegal Buffer Index")
                << c.name << " " << c.at;
        }
    }
};

TEST_F(VSvc7PhysicsLookups, WhatAnArgumentDeletesIsFoundMissingOrLeftAlone)
{
    FixtureTemplates();
    Joints();
    BoundFixturesAndBodies();
    ParticleBuffers();
}

}  // namespace vsvc7_physics_test

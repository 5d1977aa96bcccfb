// The physics world, fixture, body, joint and particle built-ins read their
// arguments in the order the script gives them: with two arguments of a wrong
// kind, the report names the first.
#include <string>
#include <vector>

#include "PhysicsGame.h"
#include "TestValues.h"

using namespace objtest;
using namespace phytest;

namespace {

// What the leading arguments must be for the built-in to reach its later reads.
enum class PhysicsLead { None, Fixture, Bodies, Joint };

struct PhysicsArgumentOrder : PhysicsTest {};

}  // namespace

TEST_F(PhysicsArgumentOrder, TheFirstBadArgumentIsReported)
{
    // The order of this list gives the object indices used by Create: 0 is obj_a and 1 is obj_b.
    ASSERT_TRUE(LoadGame({ObjectDef("obj_a"), ObjectDef("obj_b")}));
    MakeWorld(0.1f);
    CInstance* a = Create(0, 100, 50);
    CInstance* b = Create(1, 160, 50);
    const int32_t box = Box(4, 4, 1);
    // Both instances get the box bound before the joint is made, because a joint connects two
    // bodies. The same pair serves the joint creation rows later.
    Call("physics_fixture_bind", {Num(box), Num(a->m_id)}, a);
    Call("physics_fixture_bind", {Num(box), Num(b->m_id)}, b);
    // A real joint, so that physics_joint_set_value gets a valid first argument and goes on to
    // read the bad ones after it.
    const double joint = Call("physics_joint_revolute_create", {Num(a->m_id), Num(b->m_id), Num(100), Num(50), Num(-10),
                                                                Num(10), Num(1), Num(5), Num(1), Num(1), Num(0)});
    ASSERT_GE(joint, 0);
    struct Case {
        const char* name;
        int32_t count;
        // In each row first is below second and both are below count. They also lie past the
        // arguments that lead fills in: from 1 for Fixture and Joint, from 2 for Bodies. A new row
        // must keep to this, or a bad value would replace the handle it depends on.
        int32_t first, second;  // the two bad arguments, from 0
        PhysicsLead lead;
    };
    // A built-in may appear twice to test separate stretches of its arguments, as
    // physics_joint_wheel_create does with 2 and 5, then 9 and 11.
    const Case cases[] = {
        {"physics_world_gravity", 2, 0, 1, PhysicsLead::None},
        {"physics_fixture_set_box_shape", 3, 1, 2, PhysicsLead::Fixture},
        {"physics_fixture_set_edge_shape", 5, 1, 4, PhysicsLead::Fixture},
        {"physics_fixture_add_point", 3, 1, 2, PhysicsLead::Fixture},
        {"physics_fixture_bind", 2, 0, 1, PhysicsLead::None},
        {"physics_fixture_bind_ext", 4, 0, 3, PhysicsLead::None},
        {"physics_apply_force", 4, 0, 1, PhysicsLead::None},
        {"physics_apply_impulse", 4, 0, 1, PhysicsLead::None},
        {"physics_apply_local_force", 4, 0, 1, PhysicsLead::None},
        {"physics_apply_local_impulse", 4, 0, 1, PhysicsLead::None},
        {"physics_mass_properties", 4, 0, 3, PhysicsLead::None},
        {"physics_test_overlap", 4, 0, 3, PhysicsLead::None},
        {"physics_joint_distance_create", 7, 2, 3, PhysicsLead::Bodies},
        {"physics_joint_distance_create", 7, 2, 5, PhysicsLead::Bodies},
        {"physics_joint_prismatic_create", 13, 2, 5, PhysicsLead::Bodies},
        {"physics_joint_weld_create", 8, 5, 7, PhysicsLead::Bodies},
        {"physics_joint_wheel_create", 12, 2, 5, PhysicsLead::Bodies},
        {"physics_joint_wheel_create", 12, 9, 11, PhysicsLead::Bodies},
        {"physics_joint_set_value", 3, 1, 2, PhysicsLead::Joint},
        {"physics_particle_create", 8, 0, 7, PhysicsLead::None},
        {"physics_particle_delete_region_circle", 3, 0, 2, PhysicsLead::None},
        {"physics_particle_delete_region_box", 4, 0, 3, PhysicsLead::None},
        {"physics_particle_set_flags", 2, 0, 1, PhysicsLead::None},
        {"physics_particle_set_category_flags", 2, 0, 1, PhysicsLead::None},
        {"physics_particle_draw", 4, 0, 3, PhysicsLead::None},
        {"physics_particle_draw_ext", 9, 0, 8, PhysicsLead::None},
        {"physics_particle_group_begin", 12, 0, 11, PhysicsLead::None},
        {"physics_particle_group_box", 3, 0, 1, PhysicsLead::None},
        {"physics_particle_group_add_point", 3, 0, 1, PhysicsLead::None},
        {"physics_particle_group_join", 2, 0, 1, PhysicsLead::None},
        {"physics_particle_set_group_flags", 2, 0, 1, PhysicsLead::None},
    };
    for (const Case& c : cases) {
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args;
            // Every argument starts as the number 1, so the two strings written below are the only
            // values of a wrong kind.
            for (int32_t i = 0; i < c.count; ++i) args.push_back(Num(1));
            if (c.lead == PhysicsLead::Fixture) args[0] = Num(box);
            if (c.lead == PhysicsLead::Joint) args[0] = Num(joint);
            if (c.lead == PhysicsLead::Bodies) {
                args[0] = Num(a->m_id);
                args[1] = Num(b->m_id);
            }
            args[c.first] = testval::Str("first");
            args[c.second] = testval::Str("second");
            // Instance a is passed as both self and other. It has a body by now, which the
            // built-ins that act on the calling instance need.
            RValue r = CallBuiltin(c.name, std::move(args), a, a);
            RValue_Release(&r);
        });
        // The space after the number matters: for physics_particle_group_begin, bad at 0 and 11,
        // "argument 1 incorrect" cannot match a report about argument 12.
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.first + 1) + " incorrect type (string)";
        // rfind with position 0 matches only at the start, so the report must begin with the
        // expected text. An empty report gives npos and fails.
        EXPECT_EQ(report.rfind(expected, 0), 0u) << c.name << ": " << report;
    }
}

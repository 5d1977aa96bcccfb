// Joints and soft-body particles in the states game code leaves them in:
// worlds that take no steps, values past the floats, ids that name nothing,
// bodies and groups that go in the middle of a frame, read-outs into buffers
// of every kind and odd sizes.
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "ConsoleCapture.h"
#include "PhysicsGame.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "physics/Physics_Joint.h"

using namespace objtest;
using namespace phytest;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Check20Joints : PhysicsTest {
    CInstance* a = nullptr;
    CInstance* b = nullptr;
    CInstance* ground = nullptr;
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a"), ObjectDef("obj_b"), ObjectDef("obj_ground")}));
        MakeWorld(0.1f)->SetGravity(0, 10);
        a = Create(0, 100, 50);
        b = Create(1, 160, 50);
        ground = Create(2, 130, 200);
        const int32_t box = Box(4, 4, 1);
        Call("physics_fixture_bind", {Num(box), Num(a->m_id)}, a);
        Call("physics_fixture_bind", {Num(box), Num(b->m_id)}, b);
        Call("physics_fixture_bind", {Num(Box(50, 4, 0)), Num(ground->m_id)}, ground);
    }
    // The built-in's result; a script error it raises is caught.
    double Try(const char* name, std::vector<RValue> args)
    {
        double r = -999;
        ReportedScriptError([&] { r = Call(name, std::move(args)); });
        return r;
    }
    int32_t Hinge(CInstance* x, CInstance* y, double ax, double ay)
    {
        return int32_t(Try("physics_joint_revolute_create", {Num(x->m_id), Num(y->m_id), Num(ax), Num(ay), Num(-10),
                                                             Num(10), Num(1), Num(5), Num(1), Num(1), Num(0)}));
    }
    // A slider from the ground to b along y, its motor on.
    int32_t Slider(double ax, double ay)
    {
        return int32_t(
            Try("physics_joint_prismatic_create", {Num(ground->m_id), Num(b->m_id), Num(ax), Num(ay), Num(0), Num(1),
                                                   Num(-5), Num(5), Num(0), Num(10), Num(3), Num(1), Num(0)}));
    }
    double Get(int32_t joint, int32_t code) { return Try("physics_joint_get_value", {Num(joint), Num(code)}); }
    bool Finite(const CInstance* i) { return std::isfinite(i->m_x) && std::isfinite(i->m_y); }
};

// The codes that read a force or torque, on the hinge (first) and the slider.
const std::pair<bool, int32_t> kForceCodes[] = {{true, 4},  {true, 5},  {true, 6},  {true, 9},
                                                {false, 4}, {false, 5}, {false, 6}, {false, 13}};

// A world whose update speed is 0 (or below) takes no steps: the forces and
// torques its joints read are none, not the last impulses over a step of no
// length (infinite, or no number where the impulse is 0) or of a negative one.
TEST_F(Check20Joints, ForcesReadZeroWhileTheWorldTakesNoSteps)
{
    const int32_t hinge = Hinge(ground, a, 100, 50), slide = Slider(160, 50);
    ASSERT_GT(hinge, 0);
    ASSERT_GT(slide, 0);
    Step();
    const double hung = Get(hinge, 5);
    EXPECT_TRUE(std::isfinite(hung) && hung != 0) << hung;
    for (int32_t speed : {0, -60}) {
        Try("physics_world_update_speed", {Num(speed)});
        Step();
        for (const auto& [onHinge, code] : kForceCodes)
            EXPECT_EQ(Get(onHinge ? hinge : slide, code), 0) << "speed " << speed << " code " << code;
    }
    // Stepping again, they read as before.
    Try("physics_world_update_speed", {Num(60)});
    Step();
    EXPECT_NEAR(Get(hinge, 5), hung, std::fabs(hung) * 0.1);
}

// Joints whose anchors lie past what the solver's floats hold leave their
// bodies at no number; the step is undone for them (they are put back where
// it found them), and the joints then exerted no force: they read 0, not the
// impulses of no number the undone step left in them.
TEST_F(Check20Joints, AJointWhoseStepWasUndoneReadsNoForceOfNoNumber)
{
    ConsoleCapture console;
    const int32_t hinge = Hinge(ground, a, 1e20, 1e20), slide = Slider(1e20, 1e20);
    ASSERT_GT(hinge, 0);
    ASSERT_GT(slide, 0);
    for (int32_t k = 0; k < 3; ++k) {
        Step();
        for (const auto& [onHinge, code] : kForceCodes) {
            const double v = Get(onHinge ? hinge : slide, code);
            EXPECT_TRUE(std::isfinite(v)) << "step " << k << " code " << code << ": " << v;
        }
        EXPECT_TRUE(Finite(a) && Finite(b));
    }
    // The put-back is said once.
    EXPECT_NE(std::string(console.error.Text()).find("put back where the step found it"), std::string::npos);
}

// Every kind made with anchors, limits, motors and springs past the floats
// or of no number, every code read and written on them with such values,
// the motor switched, each id deleted twice and ids that name nothing: no
// Box2D stop, the bodies stay at finite places, the ids all go.
TEST_F(Check20Joints, JointsOfValuesPastTheFloatsAndIdsThatNameNothing)
{
    ConsoleCapture console;
    Physics_RemoveAssertHandler();  // as a game runs: Box2D's checks are not script errors
    const double nan = std::nan("");
    const RValue ia = Num(a->m_id), ib = Num(b->m_id);
    for (double v : {3e38, -3e38, 1e30, 1e20, kInf, nan}) {
        const double w = std::isnan(v) ? v : std::fabs(v);
        Try("physics_joint_revolute_create",
            {ia, ib, Num(v), Num(v), Num(-w), Num(w), Num(1), Num(v), Num(v), Num(1), Num(0)});
        Try("physics_joint_prismatic_create",
            {ia, ib, Num(v), Num(v), Num(v), Num(v), Num(-w), Num(w), Num(1), Num(v), Num(v), Num(1), Num(0)});
        Try("physics_joint_wheel_create",
            {ia, ib, Num(v), Num(v), Num(v), Num(-v), Num(1), Num(v), Num(v), Num(v), Num(v), Num(0)});
        Try("physics_joint_weld_create", {ia, ib, Num(v), Num(v), Num(v), Num(v), Num(v), Num(0)});
        Try("physics_joint_friction_create", {ia, ib, Num(v), Num(v), Num(w), Num(w), Num(0)});
        Try("physics_joint_distance_create", {ia, ib, Num(v), Num(v), Num(-v), Num(v), Num(0)});
        Try("physics_joint_rope_create", {ia, ib, Num(v), Num(v), Num(-v), Num(v), Num(v), Num(0)});
        Try("physics_joint_pulley_create",
            {ia, ib, Num(v), Num(v), Num(-v), Num(v), Num(v), Num(v), Num(v), Num(v), Num(w), Num(0)});
        for (int32_t k = 0; k < 3; ++k) Step();
    }
    // Gears over one joint twice, and of a ratio past the floats.
    const int32_t r1 = Hinge(ground, a, 100, 50), r2 = Hinge(ground, b, 160, 50);
    Try("physics_joint_gear_create", {ia, ib, Num(r1), Num(r1), Num(1)});
    Try("physics_joint_gear_create", {ia, ib, Num(r1), Num(r2), Num(3e38)});
    for (int32_t k = 0; k < 3; ++k) Step();
    int32_t last = 0;
    for (int32_t id = 1; id < 200; ++id)
        if (PhysicsJoint_Find(id)) last = id;
    ASSERT_GT(last, 20);
    for (int32_t id = -1; id <= last + 1; ++id)
        for (int32_t code = -1; code <= 25; ++code) {
            Get(id, code);
            for (double v : {3e38, -3e38, kInf, nan}) Try("physics_joint_set_value", {Num(id), Num(code), Num(v)});
            Try("physics_joint_enable_motor", {Num(id), Num(1)});
        }
    for (int32_t k = 0; k < 3; ++k) Step();
    EXPECT_TRUE(Finite(a) && Finite(b));
    for (int32_t id = -1; id <= last + 1; ++id)
        for (int32_t twice = 0; twice < 2; ++twice) Try("physics_joint_delete", {Num(id)});
    for (int32_t id = -1; id <= last + 1; ++id) EXPECT_EQ(PhysicsJoint_Find(id), nullptr) << id;
    Step();
    EXPECT_EQ(Physics_ObjectOf(a)->body->GetJointList(), nullptr);
}

// An instance with joints destroyed in the frame: its joints (and a gear over
// one of them) go with its body at the next step, the others stay; the
// ground's go when it does.
TEST_F(Check20Joints, JointsOfAnInstanceDestroyedInTheFrameGoWithIt)
{
    const int32_t r1 = Hinge(ground, a, 100, 50), r2 = Hinge(ground, b, 160, 50);
    const int32_t gear =
        int32_t(Try("physics_joint_gear_create", {Num(a->m_id), Num(b->m_id), Num(r1), Num(r2), Num(1)}));
    const int32_t rod = int32_t(Try("physics_joint_distance_create",
                                    {Num(a->m_id), Num(b->m_id), Num(100), Num(50), Num(160), Num(50), Num(0)}));
    ASSERT_GT(gear, 0);
    ASSERT_GT(rod, 0);
    Step();
    a->m_instanceFlags |= INSTANCE_DESTROYED;
    Try("physics_joint_delete", {Num(r1)});  // the script deletes one of them first
    Step();
    for (int32_t j : {r1, gear, rod}) EXPECT_EQ(PhysicsJoint_Find(j), nullptr) << j;
    EXPECT_EQ(ReportedScriptError([&] {
                  Call("physics_joint_get_value", {Num(rod), Num(0)});
              }),
              "A joint does not exist");
    ASSERT_NE(PhysicsJoint_Find(r2), nullptr);
    ground->m_instanceFlags |= INSTANCE_DESTROYED;
    Step();
    EXPECT_EQ(PhysicsJoint_Find(r2), nullptr);
    EXPECT_EQ(Physics_ObjectOf(b)->body->GetJointList(), nullptr);
    Step();
}

// Particles and groups of odd flags, radii, counts and shapes, joined and
// deleted twice and before the step, read out into buffers of every kind,
// alignment and small size: nothing is written past a buffer and its
// position is kept; a deleted group's slot reads 0.
TEST_F(Check20Joints, ParticlesOfOddValuesReadIntoBuffersOfOddSizes)
{
    ConsoleCapture console;
    Physics_RemoveAssertHandler();
    const double nan = std::nan("");
    for (double v : {0.0, -5.0, 3e38, kInf, nan, 1e-30}) {
        Try("physics_particle_set_radius", {Num(v)});
        Try("physics_particle_group_begin", {Num(0xFFFFFFFF), Num(0xFFFFFFFF), Num(v), Num(v), Num(v), Num(v), Num(v),
                                             Num(v), Num(v), Num(v), Num(v), Num(-1)});
        Try("physics_particle_group_box", {Num(v), Num(v), Num(0)});
        Try("physics_particle_group_end", {});
        Try("physics_particle_group_circle", {Num(v), Num(0)});
        Try("physics_particle_group_end", {});
        Try("physics_particle_create", {Num(0xFFFFFFFF), Num(v), Num(v), Num(v), Num(v), Num(v), Num(v), Num(v)});
        Step();
    }
    Try("physics_particle_delete_region_box", {Num(0), Num(0), Num(kInf), Num(kInf)});
    Step();
    Try("physics_particle_set_radius", {Num(4)});
    for (int32_t k = 0; k < 5; ++k) {
        // Flags without the deletion bit (2).
        Try("physics_particle_group_begin", {Num(k * 8 + 1), Num(k), Num(100), Num(100), Num(30), Num(0), Num(0),
                                             Num(5), Num(0), Num(1), Num(1), Num(k)});
        Try("physics_particle_group_box", {Num(20), Num(20), Num(0)});
        EXPECT_EQ(Try("physics_particle_group_end", {}), k);
    }
    Try("physics_particle_set_max_count", {Num(-3)});
    Try("physics_particle_group_join", {Num(0), Num(1)});
    Try("physics_particle_group_join", {Num(1), Num(0)});
    Try("physics_particle_group_join", {Num(2), Num(2)});
    Try("physics_particle_group_delete", {Num(3)});
    Try("physics_particle_group_delete", {Num(3)});
    Try("physics_particle_delete_region_circle", {Num(100), Num(100), Num(10)});
    EXPECT_EQ(Try("physics_particle_group_count", {Num(3)}), 0);
    const double count = Try("physics_particle_count", {});
    ASSERT_GT(count, 0);
    for (int32_t size : {1, 3, 5, 7})
        for (int32_t kind : {0, 1, 2, 3})
            for (int32_t align : {1, 3, 8}) {
                const int32_t buf = Buffer_Create(size, kind, align);
                if (buf < 0) continue;
                IBuffer* buffer = Buffer_Get(buf);
                RValue one = Num(1);
                buffer->Write(buffer_u8, &one);
                const int32_t at = buffer->Position();
                for (int32_t flags : {0, 1, 31, -1}) {
                    Try("physics_particle_get_data", {Num(buf), Num(flags)});
                    for (int32_t group : {-1, 0, 1, 3, 4, 99})
                        Try("physics_particle_group_get_data", {Num(group), Num(buf), Num(flags)});
                    for (double index : {-1.0, 0.0, count - 1, count})
                        Try("physics_particle_get_data_particle", {Num(index), Num(buf), Num(flags)});
                    EXPECT_EQ(Buffer_Get(buf)->Position(), at) << size << " " << kind << " " << align << " " << flags;
                }
                Buffer_Free(buf);
            }
    for (int32_t k = 0; k < 5; ++k) Step();
    for (int32_t slot = -1; slot < 8; ++slot) {
        Try("physics_particle_group_delete", {Num(slot)});
        EXPECT_EQ(Try("physics_particle_group_count", {Num(slot)}), 0) << slot;
    }
    Step();
}

}  // namespace

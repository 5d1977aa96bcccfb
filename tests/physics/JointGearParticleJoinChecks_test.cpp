// Joints made, deleted and read inside collision events and gears over one
// joint twice; particle groups of spring, elastic and rigid particles joined,
// thinned and deleted across steps while the particle radius changes sign.
#include <cmath>
#include <functional>
#include <utility>

#include "ConsoleCapture.h"
#include "PhysicsGame.h"
#include "physics/Physics_Joint.h"

using namespace objtest;
using namespace phytest;

namespace {

std::function<void(CInstance*, CInstance*)> g_OnHit;  // obj_a's collision event with obj_b

struct Check27Joint : PhysicsTest {
    CInstance* a = nullptr;
    CInstance* b = nullptr;
    CInstance* ground = nullptr;
    void SetUp() override
    {
        PhysicsTest::SetUp();
        auto hit = [](CInstance* self, CInstance* other) {
            if (g_OnHit) g_OnHit(self, other);
        };
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 1, hit}}), ObjectDef("obj_b"),
                              ObjectDef("obj_ground")}));
        UsePhysics();
        MakeWorld(0.1f)->SetGravity(0, 10);
        a = Create(0, 100, 100);
        b = Create(1, 106, 100);  // overlapping a
        ground = Create(2, 100, 200);
        Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(a->m_id)}, a);
        Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(b->m_id)}, b);
        Call("physics_fixture_bind", {Num(Box(4, 4, 0)), Num(ground->m_id)}, ground);
    }
    void TearDown() override
    {
        g_OnHit = nullptr;
        PhysicsTest::TearDown();
    }
    double Try(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        double r = -999;
        ReportedScriptError([&] { r = Call(name, std::move(args), self); });
        return r;
    }
    // A hinge from x to y at (ax, ay), its motor on, colliding.
    int32_t Hinge(CInstance* x, CInstance* y, double ax, double ay)
    {
        return int32_t(Try("physics_joint_revolute_create", {Num(x->m_id), Num(y->m_id), Num(ax), Num(ay), Num(-10),
                                                             Num(10), Num(1), Num(5), Num(1), Num(1), Num(1)}));
    }
    int32_t Gear(int32_t j1, int32_t j2, CInstance* self = nullptr)
    {
        return int32_t(
            Try("physics_joint_gear_create", {Num(a->m_id), Num(b->m_id), Num(j1), Num(j2), Num(2)}, self));
    }
    double Get(int32_t joint, int32_t code) { return Try("physics_joint_get_value", {Num(joint), Num(code)}); }
    double Count(int32_t group) { return Try("physics_particle_group_count", {Num(group)}); }
};

// A gear over one hinge twice joins a's body to itself: the world steps it
// to finite places and values, and it goes with the hinge and with a.
TEST_F(Check27Joint, AGearOverOneHingeTwiceStepsAndGoesWithIt)
{
    const int32_t hinge = Hinge(ground, a, 90, 100);  // off a's centre: a swings
    const int32_t gear = Gear(hinge, hinge);
    ASSERT_GT(hinge, 0);
    ASSERT_GT(gear, hinge);
    for (int32_t k = 0; k < 30; ++k) Step();
    EXPECT_TRUE(std::isfinite(a->m_x) && std::isfinite(a->m_y) && std::isfinite(a->m_imageAngle));
    for (int32_t code = 0; code <= 24; ++code) EXPECT_TRUE(std::isfinite(Get(gear, code))) << code;
    Try("physics_joint_delete", {Num(hinge)});
    EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
    EXPECT_EQ(Physics_ObjectOf(a)->body->GetJointList(), nullptr);

    const int32_t again = Hinge(ground, a, 90, 100);
    ASSERT_GT(Gear(again, again), again);
    a->m_instanceFlags |= INSTANCE_DESTROYED;
    Step();
    EXPECT_EQ(PhysicsJoint_Find(again), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(again + 1), nullptr);
    EXPECT_EQ(Physics_ObjectOf(ground)->body->GetJointList(), nullptr);
    Step();
}

// In a's collision event the script joins a and b, gears their hinges,
// deletes a's hinge (the new gear goes with it) and changes b's object,
// whose body goes with its joints: every id then reads "A joint does not
// exist", and later steps go on with the bodies left.
TEST_F(Check27Joint, JointsMadeAndDeletedInACollisionEvent)
{
    const int32_t h1 = Hinge(ground, a, 100, 100), h2 = Hinge(ground, b, 106, 100);
    int32_t hits = 0, rod = -1, gear = -1;
    g_OnHit = [&](CInstance* self, CInstance* other) {
        ++hits;
        rod = int32_t(Try("physics_joint_distance_create",
                          {Num(self->m_id), Num(other->m_id), Num(100), Num(100), Num(106), Num(100), Num(1)}, self));
        gear = Gear(h1, h2, self);
        Try("physics_joint_delete", {Num(h1)}, self);
        EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
        other->ChangeObject(1);
    };
    for (int32_t k = 0; k < 6; ++k) Step(30);
    EXPECT_EQ(hits, 1);
    EXPECT_GT(rod, h2);
    EXPECT_GT(gear, rod);
    for (int32_t id : {h1, h2, rod, gear})
        EXPECT_EQ(ReportedScriptError([&] { Call("physics_joint_get_value", {Num(id), Num(0)}); }),
                  "A joint does not exist")
            << id;
    EXPECT_TRUE(std::isfinite(a->m_x) && std::isfinite(a->m_y));
}

// Groups of spring, elastic and spring-elastic particles, rigid or not:
// joins move every particle of the second group into the first, a particle
// deleted from the middle of a joined group and a region cut out of it
// leave the springs on the particles still there, a negative radius is
// stepped through, and deleting the last group empties the world.
TEST_F(Check27Joint, GroupsJoinedAndThinnedAcrossSteps)
{
    ConsoleCapture console;
    Try("physics_particle_set_radius", {Num(2)});
    for (uint32_t flags : {8u, 16u, 24u}) {
        for (uint32_t groupFlags : {0u, 2u}) {
            Try("physics_particle_group_begin", {Num(flags), Num(groupFlags), Num(100), Num(100), Num(30), Num(1),
                                                 Num(0), Num(10), Num(255), Num(1), Num(1), Num(3)});
            Try("physics_particle_group_box", {Num(10), Num(10), Num(0)});
            const int32_t box = int32_t(Try("physics_particle_group_end", {}));
            Try("physics_particle_group_circle", {Num(8), Num(0)});
            const int32_t circle = int32_t(Try("physics_particle_group_end", {}));
            Try("physics_particle_group_polygon", {Num(0)});
            for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}})
                Try("physics_particle_group_add_point", {Num(x), Num(y), Num(0)});
            const int32_t square = int32_t(Try("physics_particle_group_end", {}));
            ASSERT_EQ(box, 0);
            ASSERT_EQ(circle, 1);
            ASSERT_EQ(square, 2);
            const double nBox = Count(box), nCircle = Count(circle), nSquare = Count(square);
            ASSERT_GT(nBox * nCircle * nSquare, 0);
            EXPECT_EQ(Try("physics_particle_count", {}), nBox + nCircle + nSquare);

            Try("physics_particle_delete", {Num(3)});
            Try("physics_particle_group_join", {Num(square), Num(box)});
            EXPECT_EQ(Count(square), nSquare + nBox);
            EXPECT_EQ(Count(box), 0);
            Step();
            EXPECT_EQ(Count(square) + Count(circle), nSquare + nBox + nCircle - 1);
            Try("physics_particle_set_radius", {Num(-2)});
            Step();
            Try("physics_particle_set_radius", {Num(2)});
            Try("physics_particle_group_join", {Num(circle), Num(square)});
            Try("physics_particle_delete_region_circle", {Num(100), Num(100), Num(4)});
            Step();
            EXPECT_EQ(Count(circle), Try("physics_particle_count", {}));
            Try("physics_particle_group_delete", {Num(circle)});
            Try("physics_particle_group_join", {Num(circle), Num(box)});
            for (int32_t k = 0; k < 3; ++k) Step();
            EXPECT_EQ(Try("physics_particle_count", {}), 0) << flags << " " << groupFlags;
            for (const b2Vec2& p : Physics_CurrentWorld()->m_particles.position) EXPECT_TRUE(p.IsValid());
        }
    }
}

}  // namespace

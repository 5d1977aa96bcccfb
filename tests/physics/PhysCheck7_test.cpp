// Values that are finite but overflow on the way: an alpha past the integers'
// range, and impulses, forces, masses, shapes, densities, particles, a
// damping and springs that would give a body a velocity of no number (which
// its contacts then hand on to every body it meets); and particles at no
// position, which pair with none.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "PhysicsGame.h"
#include "library/Buffer_Manager.h"
#include "physics/Physics_BodyAccess.h"
#include "physics/Physics_Draw.h"
#include "physics/Physics_Particles.h"

using namespace objtest;
using namespace phytest;

namespace {

struct PhysCheck7 : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Both objects collide with both, so every body meets every other.
        auto none = [](CInstance*, CInstance*) {};
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 0, none}, {EVENT_COLLISION, 1, none}}),
                              ObjectDef("obj_b", -1, {{EVENT_COLLISION, 0, none}, {EVENT_COLLISION, 1, none}})}));
        UsePhysics();
        MakeWorld(0.1f)->SetGravity(0, 10);
    }
};

// The frame the drawing layers hand over, and the vertices drawn.
struct PhysCheck7Quads {
    static inline std::vector<PhysicsDrawVertex> vertices;
    PhysCheck7Quads()
    {
        vertices.clear();
        g_PhysicsDrawHooks.spriteFrame = [](int32_t, int32_t, PhysicsSpriteFrame* f) {
            f->texture = &vertices;
            f->width = f->height = f->cropWidth = f->cropHeight = 4;
            f->texelWidth = f->texelHeight = 1.0f / 64;
            return true;
        };
        g_PhysicsDrawHooks.allocVertices = [](void*, int32_t n) {
            vertices.assign(size_t(n), PhysicsDrawVertex{});
            return vertices.data();
        };
    }
    ~PhysCheck7Quads() { g_PhysicsDrawHooks = PhysicsDrawHooks{}; }
};

TEST_F(PhysCheck7, AnAlphaPastTheIntegersIsHeldAtItsEnd)
{
    PhysCheck7Quads quads;
    const struct {
        double alpha;
        uint32_t particleAlpha;  // the low byte of the held (int)(alpha x 255)
        uint32_t drawnAlpha;     // clamped to 0..255
    } cases[] = {{0.5, 127, 127}, {2, 254, 255}, {1e10, 255, 255}, {-1e10, 0, 0}};
    const int32_t b = Buffer_Create(16, 1, 1);
    for (const auto& c : cases) {
        const int32_t p = int32_t(Call("physics_particle_create",
                                       {Num(0), Num(10), Num(10), Num(0), Num(0), Num(0x3366CC), Num(c.alpha), Num(0)}));
        Call("physics_particle_get_data_particle", {Num(p), Num(b), Num(8)});
        RValue colour;
        Buffer_Get(b)->Peek(0, buffer_u32, &colour);
        EXPECT_EQ(uint32_t(RValue_AsReal(&colour)) >> 24, c.particleAlpha) << c.alpha;
        Call("physics_particle_draw_ext",
             {Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0x00FF00), Num(c.alpha)});
        ASSERT_FALSE(quads.vertices.empty());
        EXPECT_EQ(quads.vertices[0].colour, (c.drawnAlpha << 24) | 0x00FF00u) << c.alpha;
        Call("physics_particle_delete", {Num(p)});
        Step();
    }
    Buffer_Free(b);
}

TEST_F(PhysCheck7, WhatWouldMakeAVelocityOfNoNumberIsRefused)
{
    // A box of a tiny (but representable) mass: 1e10 of anything overflows
    // its velocity; a box beside it, and a floor under both.
    CInstance* light = Create(0, 100, 50);
    CInstance* other = Create(1, 104, 50);
    CInstance* floor = Create(1, 100, 70);
    Call("physics_fixture_bind", {Num(Box(2, 2, 1)), Num(light->m_id)}, light);
    Call("physics_fixture_bind", {Num(Box(2, 2, 1)), Num(other->m_id)}, other);
    Call("physics_fixture_bind", {Num(Box(50, 4, 0)), Num(floor->m_id)}, floor);
    Call("physics_mass_properties", {Num(1e-30), Num(0), Num(0), Num(1e-30)}, light);
    const struct {
        const char* builtin;
        std::vector<double> args;
        const char* report;
    } cases[] = {
        {"physics_apply_impulse", {100, 50, 1e10, 0}, "b2IsValid(body value) "},
        {"physics_apply_local_impulse", {0, 0, 0, 1e10}, "b2IsValid(body value) "},
        {"physics_apply_force", {100, 50, 1e10, 0}, "b2IsValid(body value) "},
        {"physics_apply_local_force", {0, 0, 1e10, 0}, "b2IsValid(body value) "},
        {"physics_apply_angular_impulse", {1e10}, "b2IsValid(body value) "},
        {"physics_apply_torque", {1e10}, "b2IsValid(body value) "},
        // A mass whose inverse is past the floats (denormal).
        {"physics_mass_properties", {1e-45, 0, 0, 0}, "b2IsValid(massData) "},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        EXPECT_EQ(ReportOf([&] { Call(c.builtin, args, light); }), c.report) << c.builtin;
        for (int32_t k = 0; k < 3; ++k) Step();
        for (CInstance* i : {light, other})
            EXPECT_TRUE(std::isfinite(i->m_x) && std::isfinite(i->m_y)) << c.builtin << " moved " << i->m_objectIndex;
    }
    // A push its mass can take still acts.
    EXPECT_EQ(ReportOf([&] { Call("physics_apply_impulse", {Num(100), Num(50), Num(1e-30), Num(0)}, light); }), "");
    EXPECT_GT(Body(light)->body->GetLinearVelocity().x, 0.5f);
}

TEST_F(PhysCheck7, AShapeOrDensityGivingAMassOfNoInverseIsRefused)
{
    // A circle of 1e-20 m (its mass and inertia past the floats' inverses).
    const int32_t tiny = int32_t(Call("physics_fixture_create"));
    Call("physics_fixture_set_circle_shape", {Num(tiny), Num(1e-19)});
    Call("physics_fixture_set_density", {Num(tiny), Num(1)});
    CInstance* a = Create(0, 100, 50);
    EXPECT_EQ(ReportOf([&] { Call("physics_fixture_bind", {Num(tiny), Num(a->m_id)}, a); }), "b2IsValid(massData) ");
    EXPECT_EQ(Body(a), nullptr);
    // A bound circle of 1 m given a density of 1e-40 keeps its density.
    const int32_t circle = int32_t(Call("physics_fixture_create"));
    Call("physics_fixture_set_circle_shape", {Num(circle), Num(10)});
    Call("physics_fixture_set_density", {Num(circle), Num(1)});
    CInstance* b = Create(0, 100, 50);
    ASSERT_EQ(Call("physics_fixture_bind", {Num(circle), Num(b->m_id)}, b), 0);
    EXPECT_EQ(ReportOf([&] { Call("physics_set_density", {Num(0), Num(1e-40)}, b); }), "b2IsValid(massData) ");
    EXPECT_EQ(Call("physics_get_density", {Num(0)}, b), 1);
    Step();
    EXPECT_TRUE(std::isfinite(b->m_x) && std::isfinite(b->m_y));
}

TEST_F(PhysCheck7, ParticlesOfAMassPastTheFloatsPushNoBodyToNoPosition)
{
    // A dynamic plank the particles fall onto.
    CInstance* plank = Create(0, 100, 60);
    Call("physics_fixture_bind", {Num(Box(20, 4, 1)), Num(plank->m_id)}, plank);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* setting;
        double value;
    } cases[] = {{"physics_particle_set_density", kNaN}, {"physics_particle_set_density", kInf},
                 {"physics_particle_set_density", 1e38}, {"physics_particle_set_radius", kNaN}};
    for (const auto& c : cases) {
        // A radius that is not a number is refused (with its report here).
        ReportOf([&] { Call(c.setting, {Num(c.value)}); });
        for (int32_t k = 0; k < 5; ++k)
            Call("physics_particle_create", {Num(0), Num(95 + 2 * k), Num(55), Num(0), Num(30), Num(0), Num(1), Num(0)});
        for (int32_t k = 0; k < 10; ++k) Step();
        EXPECT_TRUE(std::isfinite(plank->m_x) && std::isfinite(plank->m_y)) << c.setting << " " << c.value;
        Call(c.setting, {Num(1)});
        Call("physics_particle_delete_region_box", {Num(0), Num(0), Num(1e6), Num(1e6)});
        Step();
    }
    // Particles of an ordinary mass still push it.
    const float before = Body(plank)->body->GetLinearVelocity().y;
    for (int32_t k = 0; k < 5; ++k)
        Call("physics_particle_create", {Num(0), Num(95 + 2 * k), Num(55), Num(0), Num(300), Num(0), Num(1), Num(0)});
    Step();
    EXPECT_GT(Body(plank)->body->GetLinearVelocity().y, before);
}

TEST_F(PhysCheck7, ANegativeDampingIsRefusedAsForANewBody)
{
    CInstance* a = Create(0, 100, 60);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(a->m_id)}, a);
    b2Body* body = Body(a)->body;
    PhysicsBodyAccess_Write(a, "phy_linear_damping", 0.5);
    // -60 at 60 steps a second divides the velocity by 0.
    EXPECT_EQ(ReportOf([&] { PhysicsBodyAccess_Write(a, "phy_linear_damping", -60); }), "bd->linearDamping >= 0.0f ");
    EXPECT_EQ(ReportOf([&] { PhysicsBodyAccess_Write(a, "phy_angular_damping", -60); }),
              "bd->angularDamping >= 0.0f ");
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.5f);
    EXPECT_FLOAT_EQ(body->GetAngularDamping(), 0);
    for (int32_t k = 0; k < 10; ++k) Step();
    EXPECT_TRUE(std::isfinite(a->m_x) && std::isfinite(a->m_y));
}

TEST_F(PhysCheck7, ASpringTooStiffForTheFloatsIsHeldAtTheirEnd)
{
    // Each spring kind between two boxes, at a frequency whose stiffness
    // (mass x (2 pi f)^2) overflows.
    const struct {
        const char* what;
        std::function<double(CInstance*, CInstance*)> make;
    } cases[] = {
        {"distance",
         [&](CInstance* a, CInstance* b) {
             const double j = Call("physics_joint_distance_create",
                                   {Num(a->m_id), Num(b->m_id), Num(100), Num(50), Num(130), Num(50), Num(0)});
             Call("physics_joint_set_value", {Num(j), Num(18), Num(1e30)});
             return j;
         }},
        {"weld",
         [&](CInstance* a, CInstance* b) {
             return Call("physics_joint_weld_create",
                         {Num(a->m_id), Num(b->m_id), Num(115), Num(50), Num(0), Num(1e30), Num(1), Num(0)});
         }},
        {"wheel",
         [&](CInstance* a, CInstance* b) {
             return Call("physics_joint_wheel_create", {Num(a->m_id), Num(b->m_id), Num(115), Num(50), Num(0), Num(1),
                                                        Num(0), Num(0), Num(0), Num(1e30), Num(1), Num(0)});
         }},
    };
    for (const auto& c : cases) {
        CInstance* a = Create(0, 100, 50);
        CInstance* b = Create(1, 130, 50);
        Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(a->m_id)}, a);
        Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(b->m_id)}, b);
        const double joint = c.make(a, b);
        ASSERT_GT(joint, 0) << c.what;
        for (int32_t k = 0; k < 10; ++k) Step();
        for (CInstance* i : {a, b}) EXPECT_TRUE(std::isfinite(i->m_x) && std::isfinite(i->m_y)) << c.what;
        // The frequency reads back as given.
        EXPECT_FLOAT_EQ(float(Call("physics_joint_get_value", {Num(joint), Num(18)})), 1e30f) << c.what;
        a->m_instanceFlags |= INSTANCE_DESTROYED;
        b->m_instanceFlags |= INSTANCE_DESTROYED;
        Step();
    }
}

TEST_F(PhysCheck7, ParticlesAtNoPositionAreLeftOutOfThePairing)
{
    // A spring group begun at an angle of no number: every particle lands at
    // no position, where they would share one grid cell and each be looked at
    // with each, at the group's end and at every step.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    Call("physics_particle_group_begin", {Num(8), Num(0), Num(100), Num(100), Num(kInf), Num(0), Num(0), Num(0),
                                          Num(0), Num(1), Num(1), Num(0)});
    Call("physics_particle_group_box", {Num(1500), Num(750), Num(0)});
    const int32_t lost = int32_t(Call("physics_particle_group_end"));
    ASSERT_GE(lost, 0);
    const double n = Call("physics_particle_group_count", {Num(lost)});
    EXPECT_GT(n, 19000);
    EXPECT_TRUE(Physics_CurrentWorld()->m_particles.springs.empty());
    // Two particles at a place still push each other apart.
    const int32_t a = int32_t(Call("physics_particle_create",
                                   {Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(1), Num(0)}));
    Call("physics_particle_create", {Num(0), Num(10), Num(0), Num(0), Num(0), Num(0), Num(1), Num(0)});
    Physics_CurrentWorld()->SetGravity(0, 0);
    Step();
    EXPECT_LT(Physics_CurrentWorld()->m_particles.velocity[size_t(a)].x, 0);
    EXPECT_EQ(Call("physics_particle_count"), n + 2);
}

}  // namespace

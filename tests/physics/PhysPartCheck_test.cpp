// Soft-body particles from the built-ins: a rigid group turns with its
// angular velocity and keeps its shape against a fixture, a particle put at
// no number leaves the others alone, spring groups off the grid are made,
// and the drawing built-ins take their sprite as a sprite reference.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PhysicsGame.h"
#include "library/DsList.h"
#include "library/DsPool.h"
#include "core/RValue.h"
#include "physics/Physics_Draw.h"
#include "physics/Physics_ParticleSystem.h"

using namespace objtest;
using namespace phytest;

namespace {

struct PhysPartCheckTest : PhysicsTest {
    CPhysicsWorld* w = nullptr;
    static constexpr float kScale = 0.1f;

    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_any")}));
        w = MakeWorld(kScale);
    }
    int32_t Particle(double x, double y)
    {
        return int32_t(
            Call("physics_particle_create", {Num(0), Num(x), Num(y), Num(0), Num(0), Num(0xFFFFFF), Num(1), Num(0)}));
    }
};

TEST_F(PhysPartCheckTest, RigidGroupTurnsWithItsAngularVelocity)
{
    // A rigid box begun at angle 30 turning 90 degrees a second (the physics
    // sense, not negated): after one second its transform reads -30 + 90.
    Call("physics_particle_group_begin", {Num(0), Num(2), Num(200), Num(200), Num(30), Num(0), Num(0), Num(90),
                                          Num(0xFFFFFF), Num(1), Num(1), Num(0)});
    Call("physics_particle_group_box", {Num(40), Num(20), Num(0)});
    const int32_t g = int32_t(Call("physics_particle_group_end"));
    EXPECT_NEAR(Call("physics_particle_group_get_angle", {Num(g)}), -30, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_ang_vel", {Num(g)}), 90, 0.5);
    for (int32_t k = 0; k < 60; ++k) Step();
    EXPECT_NEAR(Call("physics_particle_group_get_angle", {Num(g)}), 60, 1.0);
    EXPECT_NEAR(Call("physics_particle_group_get_ang_vel", {Num(g)}), 90, 1.0);
    // It turns about its centre, which stays where it was.
    EXPECT_NEAR(Call("physics_particle_group_get_centre_x", {Num(g)}), 200, 0.5);
    EXPECT_NEAR(Call("physics_particle_group_get_centre_y", {Num(g)}), 200, 0.5);
    EXPECT_NEAR(Call("physics_particle_group_get_x", {Num(g)}), 200, 0.5);
    EXPECT_NEAR(Call("physics_particle_group_get_y", {Num(g)}), 200, 0.5);
}

TEST_F(PhysPartCheckTest, RigidGroupKeepsItsShapeOnAFloor)
{
    w->SetGravity(0, 10);
    // A static floor whose top is at y = 200, and a rigid box 40 x 20 pixels
    // dropped onto it turned by 20 degrees.
    CInstance* floor = Create(0, 300, 210);
    Call("physics_fixture_bind", {Num(Box(100, 10, 0)), Num(floor->m_id)}, floor);
    Call("physics_particle_set_radius", {Num(2)});
    Call("physics_particle_group_begin", {Num(0), Num(2), Num(280), Num(150), Num(20), Num(0), Num(0), Num(0),
                                          Num(0xFFFFFF), Num(1), Num(1), Num(0)});
    Call("physics_particle_group_box", {Num(20), Num(10), Num(0)});
    const int32_t g = int32_t(Call("physics_particle_group_end"));
    const PhysicsParticleSystem& s = w->m_particles;
    const int32_t n = s.Count();
    ASSERT_GT(n, 20);
    auto distances = [&] {
        std::vector<float> d;
        for (int32_t i = 1; i < n; ++i) d.push_back(b2Distance(s.position[0], s.position[size_t(i)]) / kScale);
        return d;
    };
    const std::vector<float> made = distances();
    for (int32_t k = 0; k < 600; ++k) Step();
    // Not squashed flat: every particle keeps its distance to the first.
    const std::vector<float> now = distances();
    for (size_t k = 0; k < made.size(); ++k) EXPECT_NEAR(now[k], made[k], 0.05f) << "particle " << k + 1;
    // It lies on the floor, at rest.
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_LT(s.position[size_t(i)].y / kScale, 200.5f) << "particle " << i << " sank into the floor";
        EXPECT_LT(s.velocity[size_t(i)].Length() / kScale, 2.0f) << "particle " << i << " still moving";
    }
    EXPECT_NEAR(Call("physics_particle_group_get_vel_y", {Num(g)}), 0, 2.0);
    // Its transform turned with it: the first row of the fill (particles 0
    // and 1) lies along the angle it reads.
    const b2Vec2 row = s.position[1] - s.position[0];
    EXPECT_NEAR(std::atan2(row.y, row.x) * 180 / PHYSICS_PI, Call("physics_particle_group_get_angle", {Num(g)}), 0.1);
}

TEST_F(PhysPartCheckTest, AParticleAtNoNumberLeavesTheOthersAlone)
{
    w->SetGravity(0, 10);
    // A static floor whose top is at y = 200, far from the origin.
    CInstance* floor = Create(0, 300, 210);
    Call("physics_fixture_bind", {Num(Box(100, 10, 0)), Num(floor->m_id)}, floor);
    const int32_t resting = Particle(300, 190);
    // The particle at NaN falls in the grid cell at the origin: particles in
    // and around that cell keep their numbers, and one listed after it (far
    // off) does not make the others miss the floor.
    Particle(std::nan(""), std::nan(""));
    std::vector<int32_t> nearOrigin;
    for (double x : {0.5, 3.0, 9.0}) nearOrigin.push_back(Particle(x, 1.0));
    Particle(2000, 0);
    for (int32_t k = 0; k < 60; ++k) Step();
    const PhysicsParticleSystem& s = w->m_particles;
    ASSERT_EQ(s.Count(), 6);
    for (int32_t i : nearOrigin) {
        EXPECT_TRUE(s.position[size_t(i)].IsValid()) << i;
        EXPECT_TRUE(s.velocity[size_t(i)].IsValid()) << i;
    }
    EXPECT_LT(s.position[size_t(resting)].y / kScale, 200.5f) << "fell through the floor";
    EXPECT_GT(s.position[size_t(resting)].y / kScale, 180.0f);
}

TEST_F(PhysPartCheckTest, SpringGroupsOffTheGridAreMadeAndStepped)
{
    // Spring particles find their neighbours on a grid; a group put where no
    // cell of it is (NaN, or past the int range of cells) is made and steps
    // like any other instead of running the cell numbers over.
    for (double at : {std::nan(""), 1e38, -1e38}) {
        Call("physics_particle_group_begin", {Num(8), Num(0), Num(at), Num(at), Num(0), Num(0), Num(0), Num(0),
                                              Num(0xFFFFFF), Num(1), Num(1), Num(0)});
        Call("physics_particle_group_box", {Num(20), Num(20), Num(0)});
        const int32_t g = int32_t(Call("physics_particle_group_end"));
        EXPECT_GE(g, 0) << at;
        EXPECT_GT(Call("physics_particle_group_count", {Num(g)}), 0) << at;
        Step();
    }
}

TEST_F(PhysPartCheckTest, PolygonsFarApartEnoughToOverflowGiveTheFallbackBox)
{
    // Finite points whose hull Box2D cannot find in float (its cross
    // products overflow): reported, and the 1 m box (10 pixels each way)
    // stands in, for a group as for a deleted region.
    const double points[][2] = {{1e10, 3}, {-1e10, -1}, {-1, 3}, {-1e38, 3e9}};
    Call("physics_particle_group_begin", {Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0),
                                          Num(0xFFFFFF), Num(1), Num(1), Num(0)});
    Call("physics_particle_group_box", {Num(10), Num(10), Num(0)});
    const int32_t tenPixels = int32_t(Call("physics_particle_group_end"));
    auto polygonGroup = [&] {
        Call("physics_particle_group_begin", {Num(0), Num(0), Num(300), Num(100), Num(0), Num(0), Num(0), Num(0),
                                              Num(0xFFFFFF), Num(1), Num(1), Num(0)});
        Call("physics_particle_group_polygon", {Num(0)});
        for (const auto& p : points) Call("physics_particle_group_add_point", {Num(p[0]), Num(p[1]), Num(0)});
        return int32_t(Call("physics_particle_group_end"));
    };
    EXPECT_EQ(ReportOf([&] { polygonGroup(); }), "area > b2_epsilon ");
    g_ErrorSuppress = true;
    const int32_t fallback = polygonGroup();
    g_ErrorSuppress = false;
    EXPECT_EQ(Call("physics_particle_group_count", {Num(fallback)}),
              Call("physics_particle_group_count", {Num(tenPixels)}));

    const int32_t list = DsList_CreateIndex();
    {
        DsLock lock;
        for (const auto& p : points)
            for (double v : p) {
                const RValue value = Num(v);
                DsList_GetOrError(list)->Add(&value);
            }
    }
    EXPECT_EQ(ReportOf([&] { Call("physics_particle_delete_region_poly", {Num(list)}); }), "area > b2_epsilon ");
    DsList_DestroyIndex(list);
}

TEST_F(PhysPartCheckTest, ShapesWhoseFillCannotBeWalkedAreRefused)
{
    // A box 1e-30 pixels wide and very tall holds few particles by its area
    // but spans more grid rows than any fill; a square polygon 10,000 pixels
    // wide far from the group's origin lies where a float step of one grid
    // spacing no longer moves. Each is reported and makes no group (rather
    // than walking its rows for ever), and a group made after them is ordinary.
    struct Case {
        const char* what;
        std::function<void()> shape;
        const char* report;
    };
    const Case cases[] = {
        {"thin box", [&] { Call("physics_particle_group_box", {Num(1e-30), Num(1e38), Num(0)}); },
         "physics_particle_group_end: the shape holds too many particles for the particle radius"},
        {"far polygon",
         [&] {
             Call("physics_particle_group_polygon", {Num(0)});
             for (auto [x, y] : {std::pair{0.0, 1e10}, {1e4, 1e10}, {1e4, 1e10 + 1e4}, {0.0, 1e10 + 1e4}})
                 Call("physics_particle_group_add_point", {Num(x), Num(y), Num(0)});
         },
         "physics_particle_group_end: the shape lies too far from its origin for the particle radius"},
    };
    for (const Case& c : cases) {
        Call("physics_particle_group_begin", {Num(0), Num(0), Num(100), Num(100), Num(0), Num(0), Num(0), Num(0),
                                              Num(0xFFFFFF), Num(1), Num(1), Num(0)});
        c.shape();
        double made = 0;
        EXPECT_EQ(ReportOf([&] { made = Call("physics_particle_group_end"); }), c.report) << c.what;
        EXPECT_EQ(Call("physics_particle_count"), 0) << c.what;
    }
    Call("physics_particle_group_box", {Num(10), Num(10), Num(0)});
    const int32_t g = int32_t(Call("physics_particle_group_end"));
    EXPECT_EQ(g, 0);
    EXPECT_GT(Call("physics_particle_group_count", {Num(g)}), 0);
}

// One 16x16 frame for sprite 3 only.
struct SpriteRecorder {
    static inline int32_t quads = 0;
    static inline std::vector<PhysicsDrawVertex> storage;
    SpriteRecorder()
    {
        quads = 0;
        g_PhysicsDrawHooks.spriteFrame = [](int32_t sprite, int32_t, PhysicsSpriteFrame* f) {
            if (sprite != 3) return false;
            *f = PhysicsSpriteFrame{};
            f->texture = &storage;
            f->width = f->height = f->cropWidth = f->cropHeight = 16;
            f->texelWidth = f->texelHeight = 1.0f / 16;
            return true;
        };
        g_PhysicsDrawHooks.allocVertices = [](void*, int32_t n) {
            quads += n / 6;
            storage.assign(size_t(n), PhysicsDrawVertex{});
            return storage.data();
        };
    }
    ~SpriteRecorder() { g_PhysicsDrawHooks = PhysicsDrawHooks{}; }
};

TEST_F(PhysPartCheckTest, DrawingTakesTheSpriteAsASpriteReference)
{
    SpriteRecorder r;
    Particle(100, 100);
    auto ref = [](uint32_t type, int32_t index) {
        RValue v;
        RValue_InitRef(&v, type, index);
        return v;
    };
    struct Case {
        const char* what;
        RValue sprite;
        int32_t quads;
        std::string report;
    };
    const Case cases[] = {
        {"number", Num(3), 1, ""},
        {"sprite reference", ref(REFTYPE_SPRITE, 3), 1, ""},
        {"object reference", ref(REFTYPE_OBJECT, 3), 0,
         "physics_particle_draw argument 3 incorrect type (object) expecting a sprite"},
    };
    for (const Case& c : cases) {
        for (const char* builtin : {"physics_particle_draw", "physics_particle_draw_ext"}) {
            SpriteRecorder::quads = 0;
            std::vector<RValue> args{Num(0), Num(0), c.sprite, Num(0)};
            if (std::string(builtin) == "physics_particle_draw_ext")
                for (double extra : {1.0, 1.0, 0.0, 0.0, 1.0}) args.push_back(Num(extra));
            std::string expected = c.report;
            if (!expected.empty() && std::string(builtin) == "physics_particle_draw_ext")
                expected.replace(0, std::string("physics_particle_draw").size(), builtin);
            EXPECT_EQ(ReportOf([&] { Call(builtin, args); }), expected) << c.what << " " << builtin;
            EXPECT_EQ(SpriteRecorder::quads, c.quads) << c.what << " " << builtin;
        }
    }
}

}  // namespace




// What the particle flags do in the solver, one step at a time: powder pushes
// harder, tensile particles draw each other in, colour-mixing particles
// exchange colour, spring and elastic groups pull a displaced particle back,
// and springs follow their particles when others are deleted.
#include <cmath>

#include "PhysicsGame.h"
#include "physics/Physics_ParticleSystem.h"

using namespace objtest;
using namespace phytest;

namespace {

struct ParticleFlagsTest : PhysicsTest {
    CPhysicsWorld* w = nullptr;
    static constexpr float kScale = 0.1f;  // metres per pixel

    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_any")}));
        w = MakeWorld(kScale);
    }
    PhysicsParticleSystem& S() { return w->m_particles; }
    float Diameter() { return 2 * S().radius; }
    int32_t Particle(uint32_t flags, float xMetres, float yMetres, int32_t colour = 0xFFFFFF)
    {
        return int32_t(Call("physics_particle_create", {Num(flags), Num(xMetres / kScale), Num(yMetres / kScale), Num(0),
                                                        Num(0), Num(colour), Num(1), Num(0)}));
    }
    float Distance(int32_t a, int32_t b) { return b2Distance(S().position[size_t(a)], S().position[size_t(b)]); }
    // A box group of 3 x 3 particles (half size 2 m at the fill spacing of 1.5 m).
    int32_t Group(uint32_t flags, float xMetres)
    {
        Call("physics_particle_group_begin", {Num(flags), Num(0), Num(xMetres / kScale), Num(100), Num(0), Num(0), Num(0),
                                              Num(0), Num(0xFFFFFF), Num(1), Num(1), Num(0)});
        Call("physics_particle_group_box", {Num(2 / kScale), Num(2 / kScale), Num(0)});
        return int32_t(Call("physics_particle_group_end"));
    }
};

TEST_F(ParticleFlagsTest, PowderPushesHarderAndTensileParticlesDrawTogether)
{
    struct Case {
        const char* what;
        uint32_t flagsA, flagsB;
        float gap;  // in diameters
        int32_t a = 0, b = 0;
        float before = 0;
    };
    Case cases[] = {
        {"water near", 0, 0, 0.5f},
        {"powder near", PARTICLE_FLAG_POWDER, 0, 0.5f},
        {"water far", 0, 0, 0.9f},
        {"tensile far", PARTICLE_FLAG_TENSILE, PARTICLE_FLAG_TENSILE, 0.9f},
        {"one tensile far", PARTICLE_FLAG_TENSILE, 0, 0.9f},
    };
    float x = 0;
    for (Case& c : cases) {
        c.a = Particle(c.flagsA, x, 10);
        c.b = Particle(c.flagsB, x + c.gap * Diameter(), 10);
        c.before = Distance(c.a, c.b);
        x += 10 * Diameter();
    }
    Step();
    auto change = [&](const Case& c) { return Distance(c.a, c.b) - c.before; };
    EXPECT_GT(change(cases[0]), 0) << cases[0].what;
    EXPECT_GT(change(cases[1]), 1.5f * change(cases[0])) << cases[1].what;
    EXPECT_GT(change(cases[2]), 0) << cases[2].what;
    EXPECT_LT(change(cases[3]), 0) << cases[3].what;
    EXPECT_NEAR(change(cases[4]), change(cases[2]), 1e-4) << "tension needs both particles";
}

TEST_F(ParticleFlagsTest, ColourMixingParticlesExchangeColourWhenTouching)
{
    const float gap = 0.5f * Diameter();
    const int32_t red = Particle(PARTICLE_FLAG_COLOUR_MIXING, 0, 10, 0x0000FF);
    const int32_t blue = Particle(PARTICLE_FLAG_COLOUR_MIXING, gap, 10, 0xFF0000);
    const int32_t plainRed = Particle(PARTICLE_FLAG_COLOUR_MIXING, 10 * Diameter(), 10, 0x0000FF);
    const int32_t plainBlue = Particle(0, 10 * Diameter() + gap, 10, 0xFF0000);
    Step();
    const PhysicsParticleColour r = S().colour[size_t(red)], b = S().colour[size_t(blue)];
    // Each moved part of the way towards the other; nothing is lost.
    EXPECT_LT(r.r, 255);
    EXPECT_GT(b.r, 0);
    EXPECT_EQ(r.r + b.r, 255);
    EXPECT_EQ(r.b + b.b, 255);
    EXPECT_GT(r.r, b.r) << "not past each other";
    EXPECT_EQ(r.a, 255);
    // Mixing needs both particles.
    EXPECT_EQ(S().colour[size_t(plainRed)].r, 255);
    EXPECT_EQ(S().colour[size_t(plainBlue)].b, 255);
}

TEST_F(ParticleFlagsTest, SpringAndElasticGroupsPullADisplacedParticleBack)
{
    struct Case {
        const char* what;
        uint32_t flags;
        bool pulledBack;
    };
    const Case cases[] = {{"water", 0, false},
                          {"spring", PARTICLE_FLAG_SPRING, true},
                          {"elastic", PARTICLE_FLAG_ELASTIC, true}};
    std::vector<std::pair<int32_t, float>> corners;  // corner index, its distance to the centre before the step
    float x = 0;
    for (const Case& c : cases) {
        const PhysicsParticleGroup* g = S().table[size_t(Group(c.flags, x))];
        ASSERT_EQ(g->end - g->first, 9) << c.what;
        // The top-left corner moved out diagonally, clear of every neighbour.
        const int32_t corner = g->first;
        S().position[size_t(corner)] += b2Vec2(-0.8f, -0.8f);
        corners.push_back({corner, Distance(corner, g->first + 4)});
        x += 20;
    }
    Step();
    for (size_t k = 0; k < std::size(cases); ++k) {
        const float change = Distance(corners[k].first, corners[k].first + 4) - corners[k].second;
        if (cases[k].pulledBack)
            EXPECT_LT(change, -0.1f) << cases[k].what;
        else
            EXPECT_NEAR(change, 0, 0.02f) << cases[k].what << ": only the group's own spreading";
    }
}

TEST_F(ParticleFlagsTest, SpringsFollowTheirParticlesWhenOthersAreDeleted)
{
    Particle(0, -30, 10);  // index 0, before the group
    const int32_t slot = Group(PARTICLE_FLAG_SPRING, 0);
    const PhysicsParticleGroup* g = S().table[size_t(slot)];
    // 3 x 3: 12 sides and 8 diagonals.
    ASSERT_EQ(S().springs.size(), 20u);
    const float rest = S().springs[0].rest;
    const b2Vec2 a = S().position[size_t(S().springs[0].a)], b = S().position[size_t(S().springs[0].b)];
    // The lone particle and the group's centre go; everything moves down one
    // index and the centre's eight springs go with it.
    Call("physics_particle_delete", {Num(0)});
    Call("physics_particle_delete", {Num(g->first + 4)});
    Step();
    ASSERT_EQ(S().Count(), 8);
    ASSERT_EQ(S().springs.size(), 12u);
    for (const PhysicsParticlePair& p : S().springs) {
        EXPECT_GE(p.a, 0);
        EXPECT_LT(p.b, S().Count());
    }
    // The first spring still joins the same two particles (they barely moved).
    EXPECT_FLOAT_EQ(S().springs[0].rest, rest);
    EXPECT_LT(b2Distance(S().position[size_t(S().springs[0].a)], a), 0.5f);
    EXPECT_LT(b2Distance(S().position[size_t(S().springs[0].b)], b), 0.5f);
}

}  // namespace

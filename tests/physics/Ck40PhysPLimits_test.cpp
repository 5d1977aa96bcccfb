// Soft-body particles at the ends of what a world holds: groups and single
// particles past the most particles a world holds are refused with a report,
// particles crowded into a few cells (one place, a radius far larger than
// their spacing, past the cell grid) are looked at with a share of each
// other only, and the springs of crowded groups stop at the most a world
// holds, so that no call or step grows with the square of the particles;
// many groups emptied at once free their slots.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "PhysicsGame.h"
#include "physics/Physics_ParticleSystem.h"

using namespace objtest;
using namespace phytest;

namespace Ck40PhysP {

constexpr uint32_t kSpring = 8;

struct Ck40PhysPLimitsTest : PhysicsTest {
    CPhysicsWorld* w = nullptr;

    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_any")}));
        w = MakeWorld(0.1f);
        Call("physics_particle_set_radius", {Num(1)});
    }
    std::string Report(const std::function<void()>& f) { return ReportedScriptError(f); }
    void Begin(uint32_t flags, double x = 100, double y = 100)
    {
        Call("physics_particle_group_begin", {Num(flags), Num(0), Num(x), Num(y), Num(0), Num(0), Num(0), Num(0),
                                              Num(0xFFFFFF), Num(1), Num(1), Num(0)});
    }
    double Create(double x, double y)
    {
        return Call("physics_particle_create", {Num(0), Num(x), Num(y), Num(0), Num(0), Num(0xFFFFFF), Num(1), Num(0)});
    }
    double Count() { return Call("physics_particle_count"); }
    bool AllFinite() const
    {
        for (const b2Vec2& p : w->m_particles.position)
            if (!p.IsValid()) return false;
        return true;
    }
};

TEST_F(Ck40PhysPLimitsTest, GroupsAndParticlesPastTheMostAWorldHoldsAreRefused)
{
    // A box of 300 x 300 pixels at a spacing of 1.5 holds some 40,000; six
    // of them fit, the seventh would pass the most and makes nothing.
    Begin(0);
    Call("physics_particle_group_box", {Num(150), Num(150), Num(0)});
    const int32_t first = int32_t(Call("physics_particle_group_end"));
    const int32_t each = int32_t(Call("physics_particle_group_count", {Num(first)}));
    ASSERT_GT(each, 30000);
    const int32_t fit = PHYSICS_PARTICLES_MAX / each;
    for (int32_t k = 1; k < fit; ++k) EXPECT_EQ(Call("physics_particle_group_end"), k);
    ASSERT_EQ(Count(), double(fit) * each);
    double slot = 0;
    EXPECT_EQ(Report([&] { slot = Call("physics_particle_group_end"); }),
              "physics_particle_group_end: could not allocate " + std::to_string(each) +
                  " particles: a physics world holds at most " + std::to_string(PHYSICS_PARTICLES_MAX) +
                  " and this one holds " + std::to_string(fit * each));
    EXPECT_EQ(Count(), double(fit) * each);
    EXPECT_EQ(Call("physics_particle_group_count", {Num(fit)}), 0);

    // Single particles fill the rest; the one past the most is reported and
    // made nowhere.
    while (Count() < PHYSICS_PARTICLES_MAX) ASSERT_GE(Create(50, 50), 0);
    double made = 0;
    EXPECT_EQ(Report([&] { made = Create(50, 50); }),
              "physics_particle_create: could not allocate a particle: a physics world holds at most " +
                  std::to_string(PHYSICS_PARTICLES_MAX));
    EXPECT_EQ(Count(), PHYSICS_PARTICLES_MAX);
    // A script's maximum count below what the world holds still cuts a
    // group short without a report.
    Call("physics_particle_set_max_count", {Num(PHYSICS_PARTICLES_MAX)});
    EXPECT_EQ(Report([&] { made = Create(50, 50); }), "");
    EXPECT_EQ(made, -1);

    // Deleted particles make room again once stepped.
    Call("physics_particle_set_max_count", {Num(0)});
    Call("physics_particle_group_delete", {Num(first)});
    Step();
    EXPECT_EQ(Count(), PHYSICS_PARTICLES_MAX - each);
    EXPECT_EQ(Report([&] { slot = Call("physics_particle_group_end"); }), "");
    EXPECT_EQ(slot, first);
    EXPECT_EQ(Count(), PHYSICS_PARTICLES_MAX);
}

TEST_F(Ck40PhysPLimitsTest, CrowdedParticlesAreLookedAtWithAShareOfEachOther)
{
    // Each way puts all of n particles in one cell of the pairing, whose
    // n (n - 1) / 2 looks pass the most of a step: each is looked at with an
    // equal share of that, said once on the error console, and the steps go
    // on with every particle where a number is.
    constexpr int32_t n = 12000;
    struct Case {
        const char* what;
        double radius;
        double (*x)(int32_t), (*y)(int32_t);
    };
    const Case cases[] = {
        {"past the cell grid", 1, [](int32_t k) { return 1e15 * (k + 1); }, [](int32_t) { return 0.0; }},
        {"a radius far larger than their spacing", 1e9, [](int32_t k) { return 10.0 + k; },
         [](int32_t k) { return 10.0 + k % 7; }},
        {"at one place", 1, [](int32_t) { return 40.0; }, [](int32_t) { return 40.0; }},
    };
    const int64_t looks = int64_t(n) * (n - 1) / 2;
    const std::string warning = "WARNING: The physics particles are crowded into few cells (" + std::to_string(looks) +
                                " pairs to look at in one step); each was looked at with " +
                                std::to_string(PHYSICS_PARTICLE_LOOKS_MAX / n) + " of the particles near it only\n";
    for (const Case& c : cases) {
        // A world of its own: the line is said once for each world.
        g_RoomPhysicsHooks.destroyWorld(room);
        w = MakeWorld(0.1f);
        Call("physics_particle_set_radius", {Num(c.radius)});
        for (int32_t k = 0; k < n; ++k) ASSERT_GE(Create(c.x(k), c.y(k)), 0);
        ConsoleCapture console;
        Step();
        Step();
        EXPECT_EQ(std::string(console.error.Text()), warning) << c.what;
        EXPECT_EQ(Count(), n) << c.what;
        EXPECT_TRUE(AllFinite()) << c.what;
    }
}

TEST_F(Ck40PhysPLimitsTest, AnOrdinaryFluidIsLookedAtWhole)
{
    // A box of some 40,000 particles falling onto a floor, and particles in
    // a crowd below the most: no line, every pair looked at.
    w->SetGravity(0, 10);
    CInstance* floor = objtest::GameTest::Create(0, 150, 420);
    Call("physics_fixture_bind", {Num(Box(200, 10, 0)), Num(floor->m_id)}, floor);
    Begin(0, 150, 150);
    Call("physics_particle_group_box", {Num(150), Num(150), Num(0)});
    Call("physics_particle_group_end");
    for (int32_t k = 0; k < 2000; ++k) ASSERT_GE(Create(500, 500), 0);
    ConsoleCapture console;
    for (int32_t k = 0; k < 30; ++k) Step();
    EXPECT_EQ(std::string(console.error.Text()), "");
    EXPECT_TRUE(AllFinite());
}

TEST_F(Ck40PhysPLimitsTest, SpringsOfCrowdedGroupsStopAtTheMostAWorldHolds)
{
    // Two spring groups laid over each other, joined once the radius holds
    // them all in one cell: every particle of the first reaches every one of
    // the second, more springs than a world holds. They stop there, with
    // lines on the error console, and the world steps on.
    Begin(kSpring);
    Call("physics_particle_group_box", {Num(40), Num(40), Num(0)});
    const int32_t a = int32_t(Call("physics_particle_group_end"));
    const int32_t b = int32_t(Call("physics_particle_group_end"));
    const int32_t each = int32_t(Call("physics_particle_group_count", {Num(a)}));
    ASSERT_GT(each, 2500);
    ASSERT_GT(int64_t(each) * each, PHYSICS_PARTICLE_SPRINGS_MAX);
    ASSERT_LT(w->m_particles.springs.size(), size_t(8 * each));
    Call("physics_particle_set_radius", {Num(1e6)});
    ConsoleCapture console;
    Call("physics_particle_group_join", {Num(a), Num(b)});
    EXPECT_EQ(w->m_particles.springs.size(), size_t(PHYSICS_PARTICLE_SPRINGS_MAX));
    const std::string text = console.error.Text();
    EXPECT_NE(text.find("WARNING: A physics world holds at most " + std::to_string(PHYSICS_PARTICLE_SPRINGS_MAX) +
                        " particle springs; the rest of the group's particles were given none\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(Call("physics_particle_group_count", {Num(a)}), 2 * each);
    Step();
    EXPECT_EQ(Count(), 2 * each);
    EXPECT_TRUE(AllFinite());
}

TEST_F(Ck40PhysPLimitsTest, ManyGroupsEmptiedInOneStepFreeTheirSlotsAndNoOthers)
{
    // Groups of one particle each; every other one loses its particle. At
    // the next step those go and their slots are free (taken again in order
    // by the next groups), while the others keep theirs.
    constexpr int32_t groups = 6000;
    Begin(0);
    Call("physics_particle_group_box", {Num(0.01), Num(0.01), Num(0)});
    for (int32_t k = 0; k < groups; ++k) ASSERT_EQ(Call("physics_particle_group_end"), k);
    ASSERT_EQ(Count(), groups);
    for (int32_t k = 0; k < groups; k += 2) Call("physics_particle_delete", {Num(k)});
    Step();
    EXPECT_EQ(Count(), groups / 2);
    EXPECT_EQ(w->m_particles.groups.size(), size_t(groups / 2));
    for (int32_t k = 0; k < groups; ++k) ASSERT_EQ(Call("physics_particle_group_count", {Num(k)}), k % 2) << k;
    for (int32_t k = 0; k < groups; k += 2) ASSERT_EQ(Call("physics_particle_group_end"), k);
    EXPECT_EQ(Call("physics_particle_group_end"), groups);
}

TEST_F(Ck40PhysPLimitsTest, AFrameTakesAtMost256SubSteps)
{
    // A particle moving at 600 pixels a second: 10 pixels a frame at 60
    // frames, in as many sub-steps as the update speed asks for up to 256
    // (15360 a second). Past that a frame takes 256 steps of the length asked
    // for, said once for the setting, and the world runs behind.
    const double x0 = 100;
    const int32_t p = int32_t(
        Call("physics_particle_create", {Num(0), Num(x0), Num(100), Num(600), Num(0), Num(0xFFFFFF), Num(1), Num(0)}));
    ASSERT_EQ(p, 0);
    auto x = [&] { return w->m_particles.position[0].x / 0.1; };
    struct Case {
        int32_t speed;
        double moved;
        const char* warning;
    };
    const Case cases[] = {
        {15360, 10, ""},
        {600000, 600.0 * 256 / 600000,
         "WARNING: A physics world stepping 600000 times a second at 60 frames a second takes 256 steps a frame, "
         "not 10000\n"},
        {60, 10, ""},
    };
    for (const Case& c : cases) {
        Call("physics_world_update_speed", {Num(c.speed)});
        ConsoleCapture console;
        for (int32_t frame = 0; frame < 2; ++frame) {
            const double before = x();
            Step();
            EXPECT_NEAR(x() - before, c.moved, 1e-3 + c.moved * 1e-3) << c.speed;
        }
        EXPECT_EQ(std::string(console.error.Text()), c.warning) << c.speed;
    }
}

}  // namespace Ck40PhysP

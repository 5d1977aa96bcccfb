// The particle-system settings a game writes while its particles rest on a
// floor: a radius or gravity scale that is not a finite number is refused and
// leaves every particle where it was.
#include <cmath>
#include <limits>
#include <string>

#include "PhysicsGame.h"

using namespace objtest;
using namespace phytest;

namespace {

// Leaves a settled pile of particles on a static floor, so that a test can compare later positions
// with a known resting state.
struct Check29PhysParticleSettings : PhysicsTest {
    int32_t group = -1;

    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_floor")}));
        MakeWorld(0.1f)->SetGravity(0, 10);
        CInstance* floor = Create(0, 100, 140);
        // Density 0 makes the floor static; centred at y 140 with half height 8, its top is at 140
        // - 8 = 132.
        Call("physics_fixture_bind", {Num(Box(80, 8, 0)), Num(floor->m_id)}, floor);
        Call("physics_particle_set_radius", {Num(2)});
        // The group starts centred at y 120, clear of the floor, so a centre below that later
        // shows it has fallen.
        Call("physics_particle_group_begin",
             {Num(0), Num(0), Num(100), Num(120), Num(0), Num(0), Num(0), Num(0), Num(0xFF), Num(1), Num(1), Num(0)});
        Call("physics_particle_group_box", {Num(20), Num(8), Num(0)});
        group = int32_t(Call("physics_particle_group_end"));
        for (int32_t k = 0; k < 30; ++k) Step();
    }
    // Particles at no position (none once the world took only finite settings).
    static int32_t Check29PhysLost()
    {
        int32_t lost = 0;
        // A position counts as lost when either coordinate is NaN or infinite.
        for (const b2Vec2& p : Physics_CurrentWorld()->m_particles.position) lost += p.IsValid() ? 0 : 1;
        return lost;
    }
};

TEST_F(Check29PhysParticleSettings, ASettingThatIsNotFiniteIsRefused)
{
    const double count = Call("physics_particle_group_count", {Num(group)});
    // Without this an empty group would pass the checks on lost particles and on the count.
    ASSERT_GT(count, 20);
    ASSERT_EQ(Check29PhysLost(), 0);
    // On the floor, whose top is at 132.
    const double restY = Call("physics_particle_group_get_centre_y", {Num(group)});
    ASSERT_TRUE(restY > 120 && restY < 132) << restY;

    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* set;
        const char* get;
        // What the getter must still return: the radius is the one SetUp wrote, the gravity scale
        // has not been written yet.
        double before;
    } settings[] = {
        {"physics_particle_set_radius", "physics_particle_get_radius", 2},
        {"physics_particle_set_gravity_scale", "physics_particle_get_gravity_scale", 1},
    };
    // The handler is not put back within the test, so the pass that expects reports has to come
    // first.
    for (bool debug : {true, false}) {
        if (!debug) Physics_RemoveAssertHandler();
        for (const auto& s : settings) {
            for (double v : {std::nan(""), inf, -inf}) {
                const std::string report = ReportOf([&] { Call(s.set, {Num(v)}); });
                EXPECT_EQ(report, debug ? "b2IsValid(particle value) " : "") << s.set << " " << v;
                EXPECT_FLOAT_EQ(float(Call(s.get)), float(s.before)) << s.set << " " << v;
                // Stepping lets a value that got through reach the positions, which the getter
                // alone would not show.
                for (int32_t k = 0; k < 5; ++k) Step();
                EXPECT_EQ(Check29PhysLost(), 0) << s.set << " " << v;
                EXPECT_EQ(Call("physics_particle_group_count", {Num(group)}), count) << s.set << " " << v;
                const double y = Call("physics_particle_group_get_centre_y", {Num(group)});
                // restY is never taken again, so the one pixel allowed covers all 2 x 2 x 3 x 5 =
                // 60 steps together.
                EXPECT_TRUE(y > restY - 1 && y < 132) << s.set << " " << v << ": " << y;
            }
        }
    }
    // Finite values still take.
    Call("physics_particle_set_radius", {Num(3)});
    // A negative scale is finite, so it is accepted.
    Call("physics_particle_set_gravity_scale", {Num(-0.5)});
    EXPECT_FLOAT_EQ(float(Call("physics_particle_get_radius")), 3);
    EXPECT_FLOAT_EQ(float(Call("physics_particle_get_gravity_scale")), -0.5f);
}

}  // namespace

// The particles' density at a value that is no finite number (also one too
// large for the setting's float) is refused as the radius, damping and gravity
// scale are: the density and a group's mass stay what they were. A density
// below zero is still taken.
#include <cmath>
#include <limits>
#include <string>

#include "PhysicsGame.h"

using namespace objtest;
using namespace phytest;

namespace Ck48Leads2Density {

struct Ck48Leads2ParticleDensityTest : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_any")}));
        MakeWorld(0.1f)->SetGravity(0, 10);
        Call("physics_particle_set_radius", {Num(2)});
    }
};

TEST_F(Ck48Leads2ParticleDensityTest, ADensityOfNoFiniteNumberIsRefusedAndTheGroupKeepsItsMass)
{
    Call("physics_particle_set_density", {Num(1)});
    Call("physics_particle_group_begin", {Num(0), Num(0), Num(100), Num(100), Num(0), Num(0), Num(0), Num(0),
                                          Num(0xFFFFFF), Num(1), Num(1), Num(0)});
    Call("physics_particle_group_box", {Num(20), Num(20), Num(0)});
    const double group = Call("physics_particle_group_end");
    Step();
    const double mass = Call("physics_particle_group_get_mass", {Num(group)});
    ASSERT_GT(mass, 0);

    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double density;
        bool refused;
    } cases[] = {{std::nan(""), true}, {inf, true}, {-inf, true}, {1e39, true}, {-2, false}, {3, false}};
    for (const auto& c : cases) {
        Call("physics_particle_set_density", {Num(1)});
        const std::string report =
            ReportedScriptError([&] { Call("physics_particle_set_density", {Num(c.density)}); });
        EXPECT_EQ(report, c.refused ? "b2IsValid(particle value) " : "") << c.density;
        if (c.refused) {
            EXPECT_EQ(Call("physics_particle_get_density"), 1) << c.density;
            Step();
            EXPECT_EQ(Call("physics_particle_group_get_mass", {Num(group)}), mass) << c.density;
            EXPECT_TRUE(std::isfinite(Call("physics_particle_group_get_centre_y", {Num(group)}))) << c.density;
        } else {
            EXPECT_EQ(Call("physics_particle_get_density"), c.density);
        }
    }
}

}  // namespace Ck48Leads2Density

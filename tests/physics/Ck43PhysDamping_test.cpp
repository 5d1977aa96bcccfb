// The particles' damping at values no game means: one that is not finite is
// refused as the other particle settings are, and one below zero damps
// nothing, where either sped the particles' approach up until every one was
// thrown to no position.
#include <cmath>
#include <limits>
#include <string>

#include "PhysicsGame.h"

using namespace objtest;
using namespace phytest;

namespace Ck43PhysDamping {

struct Ck43PhysDampingTest : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_any")}));
        MakeWorld(0.1f)->SetGravity(0, 10);
        Call("physics_particle_set_radius", {Num(2)});
    }
    // A 40 x 40 pixel box of particles packed at their spacing, let fall for
    // two seconds; its centre y afterwards (the group then deleted).
    double FallenCentre()
    {
        Call("physics_particle_group_begin", {Num(0), Num(0), Num(100), Num(100), Num(0), Num(0), Num(0), Num(0),
                                              Num(0xFFFFFF), Num(1), Num(1), Num(0)});
        Call("physics_particle_group_box", {Num(20), Num(20), Num(0)});
        const double group = Call("physics_particle_group_end");
        for (int32_t k = 0; k < 120; ++k) Step();
        const double y = Call("physics_particle_group_get_centre_y", {Num(group)});
        Call("physics_particle_group_delete", {Num(group)});
        Step();
        return y;
    }
};

TEST_F(Ck43PhysDampingTest, ADampingOfNoNumberOrBelowZeroThrowsNoParticleAway)
{
    const double fallen = FallenCentre();
    ASSERT_GT(fallen, 250);
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double damping;
        bool refused;
    } cases[] = {{-inf, true}, {std::nan(""), true}, {inf, true}, {-1e30, false}, {-5, false}};
    for (const auto& c : cases) {
        Call("physics_particle_set_damping", {Num(1)});
        const std::string report = ReportedScriptError([&] { Call("physics_particle_set_damping", {Num(c.damping)}); });
        EXPECT_EQ(report, c.refused ? "b2IsValid(particle value) " : "") << c.damping;
        if (c.refused) EXPECT_EQ(Call("physics_particle_get_damping"), 1) << c.damping;
        else EXPECT_FLOAT_EQ(float(Call("physics_particle_get_damping")), float(c.damping));
        EXPECT_NEAR(FallenCentre(), fallen, 0.5) << c.damping;
    }
}

}  // namespace Ck43PhysDamping

// A world made with a negative pixels-to-metres scale: every box shape then
// has negative half extents (refused, so no box ever binds), every circle a
// negative radius (bounds inside out, touching nothing) and gravity pulls up
// the room. It is refused as a scale of 0 is.
#include <cmath>
#include <string>

#include "PhysicsGame.h"

using namespace objtest;
using namespace phytest;

namespace Ck45PhysWorldScale {

const std::string kNegativeReport = "physics_world_create: the pixels-to-metres scale must be a positive number";

struct Ck45PhysWorldScaleTest : PhysicsTest {
    std::string Report(double scale)
    {
        return ReportedScriptError([&] { Call("physics_world_create", {Num(scale)}); });
    }
};

TEST_F(Ck45PhysWorldScaleTest, ANegativeScaleIsRefusedAndTheWorldKeepsItsOwn)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_crate")}));
    MakeWorld(0.1f)->SetGravity(0, 10);
    for (double scale : {-0.1, -1.0, -1e-30}) {
        EXPECT_EQ(Report(scale), kNegativeReport) << scale;
        EXPECT_FLOAT_EQ(Physics_CurrentWorld()->m_pixelsToMetres, 0.1f) << scale;
    }
    // The world still binds boxes and they fall down the room.
    CInstance* crate = Create(0, 100, 50);
    EXPECT_EQ(Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(crate->m_id)}, crate), 0);
    for (int32_t k = 0; k < 10; ++k) Step();
    EXPECT_GT(crate->m_y, 50.5f);
}

TEST_F(Ck45PhysWorldScaleTest, ARoomWithoutAWorldGetsNoneFromANegativeScale)
{
    EXPECT_EQ(Physics_CurrentWorld(), nullptr);
    EXPECT_EQ(Report(-0.1), kNegativeReport);
    EXPECT_EQ(Physics_CurrentWorld(), nullptr);
    // A positive scale still makes one.
    EXPECT_EQ(Report(0.05), "");
    ASSERT_NE(Physics_CurrentWorld(), nullptr);
    EXPECT_FLOAT_EQ(Physics_CurrentWorld()->m_pixelsToMetres, 0.05f);
}

}  // namespace Ck45PhysWorldScale

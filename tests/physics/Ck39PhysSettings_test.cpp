// The world's step settings given numbers past the 32-bit range, as text or
// as numbers: refused with a report, the world stepping as before, not cut
// to their low word (a speed at which the world never steps again, or one
// of a few steps a second).
#include <cmath>
#include <cstdio>
#include <string>

#include "PhysicsGame.h"
#include "TestValues.h"

using namespace objtest;
using namespace phytest;
using testval::Str;

namespace Ck39PhysSettings {

struct Ck39PhysSettingsTest : TwoBoxesTest {
    std::string Report(const char* name, RValue arg)
    {
        return ReportedScriptError([&] { Call(name, {arg}); });
    }
    void SetUp() override
    {
        TwoBoxesTest::SetUp();
        // No gravity: box a moves down at a steady speed.
        Call("physics_world_gravity", {Num(0), Num(0)});
        Call("physics_apply_impulse", {Num(a->m_x), Num(a->m_y), Num(0), Num(1)}, a);
    }
    // How far box a moves over ten frames at 60 a second.
    double Fall()
    {
        const double y = a->m_y;
        for (int32_t k = 0; k < 10; ++k) Step();
        return a->m_y - y;
    }
};

TEST_F(Ck39PhysSettingsTest, AnUpdateSpeedPastTheRangeIsRefusedAndTheWorldKeepsItsSpeed)
{
    const double atSixty = Fall();
    ASSERT_GT(atSixty, 0);
    struct Case {
        const char* what;
        RValue arg;
        const char* shown;
    };
    const Case cases[] = {{"1e12", Num(1e12), "1000000000000"},
                          {"-1e12", Num(-1e12), "-1000000000000"},
                          {"2^32 + 30", Num(4294967326.0), "4294967326"},
                          {"2^32 + 30 as text", Str("4294967326"), "4294967326"},
                          {"2^31", Num(2147483648.0), "2147483648"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Report("physics_world_update_speed", c.arg),
                  std::string("physics_world_update_speed: ") + c.shown + " is outside the range of a 32-bit integer")
            << c.what;
        // The world still steps: the box moves on as it did, not standing.
        EXPECT_NEAR(Fall(), atSixty, 1e-3) << c.what;
    }
    // Within the range a speed is taken as it is: none steps no more.
    EXPECT_EQ(Report("physics_world_update_speed", Num(0)), "");
    EXPECT_EQ(Fall(), 0);
    EXPECT_EQ(Report("physics_world_update_speed", Num(120.7)), "");
    EXPECT_NEAR(Fall(), atSixty, 1e-3);
}

TEST_F(Ck39PhysSettingsTest, IterationsPastTheRangeAreRefused)
{
    for (double n : {4294967297.0, 1e12, -4294967286.0}) {
        char shown[64];
        std::snprintf(shown, sizeof shown, "%.0f", n);
        EXPECT_EQ(Report("physics_world_update_iterations", Num(n)),
                  std::string("physics_world_update_iterations: ") + shown + " is outside the range of a 32-bit integer")
            << n;
        EXPECT_EQ(Physics_CurrentWorld()->m_updateIterations, 10) << n;
    }
    EXPECT_EQ(Report("physics_world_update_iterations", Num(4)), "");
    EXPECT_EQ(Physics_CurrentWorld()->m_updateIterations, 4);
}

}  // namespace Ck39PhysSettings

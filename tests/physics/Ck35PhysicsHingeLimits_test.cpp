// A hinge whose limits a game writes one at a time, each out of order with
// the other until the second is written: the pair it ends with is the pair
// it asked for, and the bodies turn into that range.
#include <cmath>

#include "ConsoleCapture.h"
#include "PhysicsGame.h"

using namespace objtest;
using namespace phytest;

namespace {

constexpr double kCk35PhysicsRadians = 3.14159265358979 / 180.0;

struct Ck35PhysicsHingeLimits : TwoBoxesTest {
    void Set(int32_t joint, int32_t code, double v)
    {
        Call("physics_joint_set_value", {Num(joint), Num(code), Num(v)});
    }
    double Get(int32_t joint, int32_t code) { return Call("physics_joint_get_value", {Num(joint), Num(code)}); }
    // A hinge at the middle of the two boxes, its limit on, from lower to upper.
    int32_t Hinge(double lower, double upper)
    {
        return int32_t(Call("physics_joint_revolute_create", {Num(a->m_id), Num(b->m_id), Num(130), Num(50), Num(lower),
                                                              Num(upper), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    }
};

TEST_F(Ck35PhysicsHingeLimits, LimitsWrittenOneAtATimeEndAsTheGameGaveThem)
{
    struct Case {
        double madeLower, madeUpper;  // the limits the hinge is made with
        int32_t firstCode;            // the limit written first
        double first, second;         // the values written, first and then the other limit
        double lower, upper;          // the pair asked for
    };
    const Case cases[] = {
        {0, 0, 19, 30, 60, 30, 60},         // lower first, above the upper one
        {-10, 10, 20, -40, -60, -60, -40},  // upper first, below the lower one
        {-10, 10, 19, 5, 40, 5, 40},        // in order all along
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "made (" << c.madeLower << ", " << c.madeUpper << "), code " << c.firstCode
                                        << " = " << c.first << " first");
        TearDown();
        SetUp();
        // As a game runs normally: Box2D's checks report nothing.
        Physics_RemoveAssertHandler();
        Physics_CurrentWorld()->SetGravity(0, 0);
        const int32_t hinge = Hinge(c.madeLower, c.madeUpper);
        ASSERT_GT(hinge, 0);
        Set(hinge, c.firstCode, c.first);
        EXPECT_NEAR(Get(hinge, c.firstCode), c.first, 1e-3);
        Set(hinge, c.firstCode == 19 ? 20 : 19, c.second);
        EXPECT_NEAR(Get(hinge, 19), c.lower, 1e-3);
        EXPECT_NEAR(Get(hinge, 20), c.upper, 1e-3);
        // The limit turns b about the hinge into the range, to within
        // Box2D's angular slop of 2 degrees (code 8 reads radians).
        for (int32_t k = 0; k < 240; ++k) Step();
        const double angle = Get(hinge, 8);
        EXPECT_GE(angle, (c.lower - 3) * kCk35PhysicsRadians);
        EXPECT_LE(angle, (c.upper + 3) * kCk35PhysicsRadians);
        EXPECT_TRUE(std::isfinite(a->m_x) && std::isfinite(b->m_y));
    }
}

// With the debug switch a limit out of order is still Box2D's assertion,
// reported, and the hinge keeps the limits it had.
TEST_F(Ck35PhysicsHingeLimits, ALimitOutOfOrderIsReportedInDebugMode)
{
    const int32_t hinge = Hinge(0, 0);
    ASSERT_GT(hinge, 0);
    std::string report;
    try {
        Set(hinge, 19, 30);
    } catch (const ZBTXSException&) {
        report = "thrown";
    }
    EXPECT_EQ(report, "thrown");
    EXPECT_NEAR(Get(hinge, 19), 0, 1e-3);
    Set(hinge, 20, 60);
    EXPECT_NEAR(Get(hinge, 19), 0, 1e-3);
    EXPECT_NEAR(Get(hinge, 20), 60, 1e-3);
}

}  // namespace

// A rigid distance joint given a new length by code 15 holds its bodies at
// that length, longer or shorter than before, also after its spring is
// switched off.
#include <cmath>

#include "PhysicsGame.h"

using namespace objtest;
using namespace phytest;

namespace {

struct Ck34JointLengths : TwoBoxesTest {
    double Gap() const { return std::hypot(b->m_x - a->m_x, b->m_y - a->m_y); }
    void Set(int32_t joint, int32_t code, double v)
    {
        Call("physics_joint_set_value", {Num(joint), Num(code), Num(v)});
    }
};

TEST_F(Ck34JointLengths, ARigidRodTakesTheLengthItIsGiven)
{
    struct Case {
        double frequencyFirst;  // a spring switched on and off again first, or none
        double length;
    };
    const Case cases[] = {{0, 100}, {0, 30}, {2, 100}, {2, 30}, {0, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spring first " << c.frequencyFirst << ", length " << c.length);
        TearDown();
        SetUp();
        Physics_CurrentWorld()->SetGravity(0, 0);
        const int32_t rod = int32_t(Call("physics_joint_distance_create",
                                         {Num(a->m_id), Num(b->m_id), Num(100), Num(50), Num(160), Num(50), Num(0)}));
        ASSERT_GT(rod, 0);
        if (c.frequencyFirst > 0) {
            Set(rod, 18, c.frequencyFirst);
            Step();
            Set(rod, 18, 0);
        }
        Set(rod, 15, c.length);
        EXPECT_NEAR(Call("physics_joint_get_value", {Num(rod), Num(15)}), c.length, 1e-3);
        for (int32_t k = 0; k < 90; ++k) Step();
        EXPECT_NEAR(Gap(), c.length, 0.5);
        // Held there: pulled apart, it springs back to no longer than that.
        Physics_ObjectOf(b)->body->SetLinearVelocity(b2Vec2(20, 0));
        for (int32_t k = 0; k < 30; ++k) Step();
        EXPECT_NEAR(Gap(), c.length, 0.5);
    }
}

}  // namespace

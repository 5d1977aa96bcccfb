// The shape tests on turned rectangle masks, where a shape of no extent
// (a line that is a point) meets the instance as on any other mask.
#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "objects/CollisionTree.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { SHAPE_THING = 0 };

struct TurnedMask : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"thing"}}));
    }
};

}  // namespace

// A line of no length is a point: on a turned rectangle mask it meets the
// instance where the point lies inside the rectangle, as on any other mask.
TEST_F(TurnedMask, ALineOfNoLengthMeetsATurnedRectangleAroundIt)
{
    CInstance* plain = Make(SHAPE_THING, 0, 0);
    CInstance* turned = Make(SHAPE_THING, 100, 0);
    turned->SetSpriteIndex(objcheck::SPRITE_ROTATED);
    turned->SetImageAngle(30);
    struct Case {
        float x, y;
        int32_t expect;
    };
    const Case cases[] = {{0, 0, plain->m_id}, {100, 0, turned->m_id}, {103, -2, turned->m_id}, {112, -9, -4}};
    for (const Case& c : cases) {
        EXPECT_EQ(
            objcheck::Hit("collision_line", {Num(c.x), Num(c.y), Num(c.x), Num(c.y), Num(SHAPE_THING), Num(0), Num(0)}),
            c.expect)
            << c.x << "," << c.y;
    }
    // The same point as a line a hair long.
    EXPECT_EQ(
        objcheck::Hit("collision_line", {Num(100), Num(0), Num(100.01), Num(0), Num(SHAPE_THING), Num(0), Num(0)}),
        turned->m_id);
}

// move_and_collide given an iteration count or a target past the int32
// range: 2^32 + 4 is a count past the range, not 4, and a huge count ends
// (its sub-steps are bounded) with self where the finest steps take it; a
// target past the range names nothing, where its low word named an object.
#include <cmath>
#include <limits>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Array.h"

namespace Ck40Motion {

using testval::Num;

constexpr double kWideWord = 4294967296.0;  // 2^32
constexpr int32_t MOVER = 0, SOLID_WALL = 1;

struct Ck40MotionCollide : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        objtest::ObjectDef wall{"wall"};
        wall.solid = true;
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({objtest::ObjectDef{"mover"}, wall}));
    }
    // The number of references met, -1 when the result is no array.
    static int32_t Collide(CInstance* self, double dx, double dy, double target, double iterations)
    {
        RValue r = CallBuiltin("move_and_collide", {Num(dx), Num(dy), Num(target), Num(iterations)}, self);
        const int32_t hits = (r.kind & KIND_MASK) == VALUE_ARRAY ? r.pRefArray->length : -1;
        RValue_Release(&r);
        return hits;
    }
};


// A tall wall 4 pixels ahead of self's box and no way round: four steps of
// 7.5 meet it at once and leave self in place; fine steps take it up to the wall.
TEST_F(Ck40MotionCollide, ACountPastTheInt32RangeIsNotItsLowWord)
{
    CInstance* wall = Make(SOLID_WALL, 20, 0);
    wall->SetImageYScale(40);
    CInstance* self = Make(MOVER, 0, 0);
    EXPECT_EQ(Collide(self, 30, 0, SOLID_WALL, 4), 1);
    EXPECT_EQ(self->m_x, 0);
    for (double count : {kWideWord + 4, 2147483647.0, 1e300, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(count);
        self->SetPosition(0, 0);
        EXPECT_EQ(Collide(self, 30, 0, SOLID_WALL, count), 1);
        EXPECT_GT(self->m_x, 3.99f);
        EXPECT_LT(self->m_x, 4.5f);  // from 4.5 on its box would meet the wall's first pixel
        EXPECT_EQ(self->m_y, 0);
    }
    // Past the range below: no iterations, nothing moves.
    self->SetPosition(0, 0);
    EXPECT_EQ(Collide(self, 30, 0, SOLID_WALL, 4 - kWideWord), 0);
    EXPECT_EQ(self->m_x, 0);
}

// Nothing in the way: the whole vector is covered whatever the count, the
// huge ones included (their steps fall below the float spacing long before
// the count runs out).
TEST_F(Ck40MotionCollide, AHugeCountOnAFreeWayEnds)
{
    CInstance* self = Make(MOVER, 0, 0);
    for (double count : {4.0, 1000.0, 2147483647.0, kWideWord + 4}) {
        SCOPED_TRACE(count);
        self->SetPosition(100, 50);
        EXPECT_EQ(Collide(self, 30, -20, SOLID_WALL, count), 0);
        EXPECT_NEAR(self->m_x, 130, 0.01);
        EXPECT_NEAR(self->m_y, 30, 0.01);
    }
    // A vector shorter than one float step at self's place moves nothing.
    self->SetPosition(1e7f, 0);
    EXPECT_EQ(Collide(self, 0.1, 0, SOLID_WALL, 2147483647.0), 0);
    EXPECT_EQ(self->m_x, 1e7f);
}

TEST_F(Ck40MotionCollide, ATargetPastTheInt32RangeNamesNothing)
{
    CInstance* wall = Make(SOLID_WALL, 20, 0);
    wall->SetImageYScale(40);
    CInstance* self = Make(MOVER, 0, 0);
    struct Case {
        const char* what;
        double target;
        float x;  // where self ends
    } cases[] = {
        {"the wall's object", SOLID_WALL, 0},
        {"the wall's object past the range", kWideWord + SOLID_WALL, 30},
        {"the wall past the range", kWideWord + wall->m_id, 30},
        {"noone past the range", -4 - kWideWord, 30},
        {"all past the range", -3 - kWideWord, 30},
        {"all", -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        self->SetPosition(0, 0);
        EXPECT_EQ(Collide(self, 30, 0, c.target, 4), c.x == 0 ? 1 : 0);
        EXPECT_EQ(self->m_x, c.x);
    }
}

}  // namespace Ck40Motion

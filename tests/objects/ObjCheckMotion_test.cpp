// The motion built-ins against solids, checked number by number: the
// advanced bounce's search round the direction, contact and outside steps of
// a rounded length, move_and_collide with every count of iterations.
#include <cmath>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Array.h"
#include "objects/CollisionTree.h"
#include "objects/Path.h"

using namespace objtest;
using testval::Num;
using testval::Undef;

namespace {

enum : int32_t { MOVER = 0, SOLID_WALL = 1 };

struct MotionCheck : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ObjectDef wall{"wall"};
        wall.solid = true;
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"mover"}, wall}));
    }
    bool FreeAt(CInstance* self, double x, double y)
    {
        return objcheck::Real("place_free", {Num(x), Num(y)}, self) == 1.0;
    }
};

}  // namespace

// From the direction rounded to tens, the first free angle stepping down
// by ten and the first stepping up; blocked on the way, the new direction is
// their sum plus 180 less the rounded direction.
TEST_F(MotionCheck, AdvancedBounceTurnsByTheFirstFreeAnglesEachWay)
{
    struct Case {
        float wallX, wallY, direction;
        bool turns;
    };
    const Case cases[] = {{19, 0, 0, true},   {19, 6, 0, true},    {18, -5, 12, true},
                          {0, -18, 88, true}, {14, 14, 316, true}, {60, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wallX << "," << c.wallY << " dir " << c.direction);
        CInstance* self = Make(MOVER, 0, 0);
        CInstance* wall = Make(SOLID_WALL, c.wallX, c.wallY);
        self->SetDirection(c.direction);
        self->SetSpeed(4);
        const float d0 = std::nearbyint(c.direction / 10) * 10;
        float a1 = d0, a2 = d0;
        bool blocked = false;
        auto freeAt = [&](float a) {
            const float r = a * 3.1415927f / 180;
            return FreeAt(self, std::cos(r) * 4, -std::sin(r) * 4);
        };
        for (int k = 1; k <= 35; ++k) {
            a1 = d0 - 10 * k;
            if (freeAt(a1)) break;
            blocked = true;
        }
        for (int k = 1; k <= 35; ++k) {
            a2 = d0 + 10 * k;
            if (freeAt(a2)) break;
            blocked = true;
        }
        EXPECT_EQ(blocked, c.turns);
        float expect = self->m_direction;
        if (blocked) expect = std::fmod(a1 + a2 + 180 - d0 + 720, 360);
        objcheck::Real("move_bounce_solid", {Num(1)}, self);
        EXPECT_NEAR(self->m_direction, expect, 1e-3);
        if (c.wallX == 19 && c.wallY == 0) {
            EXPECT_NEAR(self->m_direction, 180, 1e-3);  // -30 and 30 are the first free angles
        }
        EXPECT_NEAR(self->m_speed, 4, 1e-4);
        Command_Destroy(self);
        Command_Destroy(wall);
        self->RemoveFromCollisionTree();
        wall->RemoveFromCollisionTree();
    }
}

TEST_F(MotionCheck, AdvancedBounceFromInsideASolidGoesBackFirst)
{
    CInstance* wall = Make(SOLID_WALL, 40, 0);  // box 32..48
    CInstance* self = Make(MOVER, 30, 0);       // overlapping it
    self->m_xPrevious = 10;
    self->m_yPrevious = 0;
    self->SetDirection(0);
    self->SetSpeed(4);
    objcheck::Real("move_bounce_solid", {Num(1)}, self);
    EXPECT_EQ(self->m_x, 10);
    // Free at every angle from there: still turned, for it was blocked.
    EXPECT_NEAR(self->m_direction, 180, 1e-3);
    (void)wall;
}

TEST_F(MotionCheck, ContactAndOutsideTakeTheRoundedNumberOfSteps)
{
    CInstance* self = Make(MOVER, 0, 0);
    struct Case {
        float maxDistance, x;
    };
    for (Case c : {Case{2.4f, 2}, Case{2.6f, 3}, Case{0.4f, 0}, Case{-1, 1000}}) {
        self->SetPosition(0, 0);
        objcheck::Real("move_contact_all", {Num(0), Num(c.maxDistance)}, self);
        EXPECT_NEAR(self->m_x, c.x, 1e-2) << c.maxDistance;
    }
    // Out of a wall to the left: one-pixel steps, stopping at the first free place.
    Make(SOLID_WALL, 0, 0);
    self->SetPosition(3, 0);
    objcheck::Real("move_outside_solid", {Num(180), Num(5)}, self);
    EXPECT_NEAR(self->m_x, -2, 1e-4);  // still inside after five steps
    self->SetPosition(3, 0);
    objcheck::Real("move_outside_solid", {Num(0), Num(100)}, self);
    EXPECT_NEAR(self->m_x, 16, 1e-4);  // boxes -8..8 and 8..24 only touch
}

// A tall wall right ahead and no way round: the count of iterations decides
// how close the steps come; none at all moves nothing.
TEST_F(MotionCheck, MoveAndCollideWithAnyCountOfIterations)
{
    CInstance* wall = Make(SOLID_WALL, 20, 0);
    wall->SetImageYScale(40);  // a tall wall: box 12..28 wide
    CInstance* self = Make(MOVER, 0, 0);
    for (double iterations : {1.0, 4.0, 64.0, -3.0, 0.0}) {
        SCOPED_TRACE(iterations);
        self->SetPosition(0, 0);
        RValue r = CallBuiltin("move_and_collide", {Num(30), Num(0), Num(SOLID_WALL), Num(iterations)}, self);
        ASSERT_EQ(r.kind & KIND_MASK, VALUE_ARRAY);
        const int32_t hits = r.pRefArray->length;
        RValue_Release(&r);
        EXPECT_LT(self->m_x, 4.5f);  // from 4.5 on its box would meet the wall's first pixel
        EXPECT_EQ(self->m_y, 0);
        EXPECT_EQ(hits, iterations >= 1 ? 1 : 0);
        if (iterations == 64) {
            EXPECT_GT(self->m_x, 4.0f);
        } else {
            EXPECT_EQ(self->m_x, 0);  // the first step (a quarter or the whole) already meets it
        }
    }
}

// A path followed backwards reaches its start: each end action there.
TEST_F(MotionCheck, PathEndActionsAtTheStartWhenFollowedBackwards)
{
    Path_FreeAll();
    CPath* path = Path_Data(Path_Add());
    path->SetClosed(false);
    path->AddPoint(0, 0, 100);
    path->AddPoint(100, 0, 100);
    struct Case {
        int32_t action;
        float position, speed, x;
        int32_t index;
    };
    const Case cases[] = {
        {0, 0, -25, 0, -1},    // stop at the start
        {1, 1, -25, 100, 0},   // restart from the end
        {2, 1, -25, 0, 0},     // continue: the path moved back by its own length
        {3, 0, 25, 0, 0},      // reverse: forwards again from the start
        {7, 1, -25, 100, -1},  // any other: the end, and no path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        CInstance* i = Make(MOVER, 0, 0);
        objcheck::Real("path_start", {Num(0), Num(-25), Num(c.action), Num(1)}, i);
        ASSERT_EQ(i->m_x, 100);  // backwards from the path's end
        bool ended = false;
        int32_t steps = 0;
        while (!ended && steps < 10) {
            ended = i->AdvancePath();
            ++steps;
        }
        EXPECT_EQ(steps, 4);
        EXPECT_EQ(i->m_pathTimeline->pathPosition, c.position);
        EXPECT_EQ(i->m_pathTimeline->pathSpeed, c.speed);
        EXPECT_EQ(i->m_pathTimeline->pathIndex, c.index);
        EXPECT_NEAR(i->m_x, c.x, 1e-3);
        if (c.action == 2) {
            EXPECT_NEAR(i->m_pathTimeline->pathStartX, -100, 1e-3);
        }
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
    Path_FreeAll();
}

// Contact and outside moves given a distance far past the room: each one-pixel
// step is a float sum, which past 2^24 rounds back to where self stands. The
// walk ends there, where it would have stood for the rest of the steps, and
// the call returns; a walk that meets a wall or free space first ends as it
// always has.
#include <cmath>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace Ck40MiscContact {

enum : int32_t { MOVER = 0, SOLID_WALL = 1 };

constexpr float kSpan = 16777216.0f;  // 2^24: one past it a float sum of 1 rounds back

struct Ck40MiscContact : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ObjectDef wall{"wall"};
        wall.solid = true;
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"mover"}, wall}));
    }
};

TEST_F(Ck40MiscContact, AHugeDistanceEndsWhereAStepNoLongerMoves)
{
    // Boxes are 16 wide round the position.
    CInstance* wall = Make(SOLID_WALL, 100, 0);
    CInstance* self = Make(MOVER, 0, 0);
    struct Case {
        const char* name;
        float x, y, direction, distance;
        float endX, endY;
    };
    const Case cases[] = {
        // Met a wall or a free place within the distance: as before.
        {"move_contact_solid", 0, 0, 0, 1e9f, 84, 0},
        {"move_contact_all", 0, 0, 0, 1e9f, 84, 0},
        {"move_contact_all", 0, 0, 180, 500, -500, 0},
        {"move_contact_all", 0, 0, 0, 40, 40, 0},
        {"move_outside_solid", 100, 0, 0, 1e9f, 116, 0},
        {"move_outside_all", 100, 0, 180, 1e9f, 84, 0},
        // Open space to the end of float steps: the last place a step reached.
        {"move_contact_all", kSpan - 100, 0, 0, 1e9f, kSpan, 0},
        {"move_contact_solid", kSpan - 100, 0, 0, 1e9f, kSpan, 0},
        {"move_contact_all", -(kSpan - 100), 1000, 180, 1e9f, -kSpan, 1000},
        {"move_contact_solid", kSpan - 100, 0, 0, 0, kSpan, 0},  // the 1000 steps of no distance
        // Past the int32 range, infinity too: as far as steps go; NaN: no step.
        {"move_contact_all", kSpan - 100, 0, 0, 3e9f, kSpan, 0},
        {"move_contact_all", kSpan - 100, 0, 0, INFINITY, kSpan, 0},
        {"move_contact_all", kSpan - 100, 0, 0, NAN, kSpan - 100, 0},
        {"move_outside_all", 100, 0, 0, 3e9f, 116, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " from " << c.x << " dir " << c.direction << " max "
                                        << c.distance);
        self->SetPosition(c.x, c.y);
        objcheck::Real(c.name, {Num(c.direction), Num(c.distance)}, self);
        EXPECT_EQ(self->m_x, c.endX);
        EXPECT_NEAR(self->m_y, c.endY, 1e-3);  // the sine of 180 degrees in float is not quite 0
    }
    (void)wall;
}

TEST_F(Ck40MiscContact, OutOfAWallWiderThanFloatStepsEndsInsideIt)
{
    // A wall spanning far past 2^24 each way: no one-pixel step gets out.
    CInstance* wall = Make(SOLID_WALL, kSpan, 0);
    wall->SetImageXScale(1e7f);
    CInstance* self = Make(MOVER, kSpan - 100, 0);
    for (const char* name : {"move_outside_solid", "move_outside_all"}) {
        SCOPED_TRACE(name);
        self->SetPosition(kSpan - 100, 0);
        objcheck::Real(name, {Num(0), Num(1e9)}, self);
        EXPECT_EQ(self->m_x, kSpan);
        EXPECT_EQ(self->m_y, 0);
        EXPECT_EQ(objcheck::Real("place_free", {Num(self->m_x), Num(self->m_y)}, self), 0.0);
    }
}

}  // namespace Ck40MiscContact

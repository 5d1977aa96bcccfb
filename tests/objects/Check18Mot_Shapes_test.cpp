// Shapes and instances whose coordinates are not numbers: a rectangle,
// ellipse, circle or segment with a NaN corner covers no place, and an
// instance placed at x = NaN (a velocity or path scale gone to NaN) is met by
// no query, placement test or Collision event, is at no distance, and leaves
// the collision tree finding the others. Every comparison with such an edge
// is false, so the box tests written as their rejections let them meet
// everything along the other axis (and the gaps between boxes counted that
// axis as overlapping).
#include <cmath>
#include <string>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "library/DsList.h"
#include "objects/Collision.h"

using namespace objtest;
using testval::Num;

namespace {

std::vector<std::string> g_check18MotCollisions;

void Check18MotCollided(CInstance* self, CInstance* other)
{
    g_check18MotCollisions.push_back(std::to_string(self->m_id) + ">" + std::to_string(other->m_id));
}

constexpr int32_t CHECK18MOT_MOVER = 0, CHECK18MOT_WALL = 1;

struct Check18MotShapes : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_check18MotCollisions.clear();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame(
            {ObjectDef{"mover", -1, {{EVENT_COLLISION, CHECK18MOT_WALL, Check18MotCollided}}}, ObjectDef{"wall"}}));
        list = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(list);
        FreeColPairs();
        BoxGameTest::TearDown();
    }
    int32_t list = -1;
};

}  // namespace

// The wall's box is (92, 92)-(108, 108); each shape has a NaN corner (the
// others around the wall), or a NaN radius.
TEST_F(Check18MotShapes, AShapeWithANaNCornerMeetsNothing)
{
    const double nan = std::nan("");
    CInstance* self = Make(CHECK18MOT_MOVER, 500, 500);
    Make(CHECK18MOT_WALL, 100, 100);
    struct Case {
        const char* single;
        std::vector<double> shape;
    } cases[] = {
        {"collision_rectangle", {nan, nan, nan, nan}}, {"collision_rectangle", {nan, 0, 200, 200}},
        {"collision_rectangle", {0, 0, nan, 200}},     {"collision_rectangle", {0, 0, 200, nan}},
        {"collision_ellipse", {nan, nan, nan, nan}},   {"collision_ellipse", {90, 90, nan, 110}},
        {"collision_ellipse", {90, nan, 110, 110}},    {"collision_line", {nan, nan, nan, nan}},
        {"collision_line", {100, 0, 100, nan}},        {"collision_line", {nan, 100, 100, 100}},
        {"collision_circle", {100, 100, nan}},         {"collision_circle", {nan, 100, 10}},
    };
    for (const Case& c : cases) {
        for (int32_t target : {-3, CHECK18MOT_WALL}) {
            SCOPED_TRACE(testing::Message() << c.single << " " << c.shape[0] << ", " << c.shape[1] << ", "
                                            << c.shape[2] << " target " << target);
            std::vector<RValue> args;
            for (double v : c.shape) args.push_back(Num(v));
            args.push_back(Num(target));
            args.push_back(Num(0));  // prec
            args.push_back(Num(1));  // notme
            std::vector<RValue> listArgs = args;
            EXPECT_EQ(objcheck::Hit(c.single, std::move(args), self), -4);
            listArgs.push_back(Num(list));
            listArgs.push_back(Num(0));
            const std::string listForm = std::string(c.single) + "_list";
            EXPECT_EQ(objcheck::Real(listForm.c_str(), std::move(listArgs), self), 0.0);
        }
    }
    EXPECT_EQ(DsList_GetOrError(list)->Size(), 0);
    // The same shapes with numbers meet the wall.
    EXPECT_EQ(objcheck::Hit("collision_rectangle", {Num(0), Num(0), Num(200), Num(200), Num(-3), Num(0), Num(1)}, self),
              self->m_id + 1);
    EXPECT_EQ(objcheck::Hit("collision_circle", {Num(100), Num(100), Num(10), Num(-3), Num(0), Num(1)}, self),
              self->m_id + 1);
}

// A wall at x = NaN, on the row of every query: nothing meets it, neither
// shapes across its row nor self placed on that row, by id, by object or
// as any instance, nor a mover in the collision pass.
TEST_F(Check18MotShapes, AnInstanceAtNaNIsMetByNothing)
{
    const double nan = std::nan("");
    CInstance* self = Make(CHECK18MOT_MOVER, 500, 100);
    CInstance* wall = Make(CHECK18MOT_WALL, 100, 100);
    const int32_t id = wall->m_id;
    wall->SetPosition(static_cast<float>(nan), 100);
    for (int32_t target : {-3, CHECK18MOT_WALL, id}) {
        SCOPED_TRACE(target);
        for (const char* shape : {"collision_rectangle", "collision_ellipse", "collision_line"})
            EXPECT_EQ(objcheck::Hit(shape, {Num(0), Num(90), Num(1000), Num(110), Num(target), Num(0), Num(1)}, self),
                      -4)
                << shape;
        EXPECT_EQ(objcheck::Hit("collision_circle", {Num(100), Num(100), Num(1000), Num(target), Num(0), Num(1)}, self),
                  -4);
        EXPECT_EQ(objcheck::Real("place_meeting", {Num(500), Num(100), Num(target)}, self), 0.0);
        EXPECT_EQ(objcheck::Hit("instance_place", {Num(100), Num(100), Num(target)}, self), -4);
        EXPECT_EQ(objcheck::Real("place_empty", {Num(500), Num(100), Num(target)}, self), 1.0);
    }
    wall->m_instanceFlags |= INSTANCE_SOLID;
    EXPECT_EQ(objcheck::Real("place_free", {Num(500), Num(100)}, self), 1.0);
    wall->m_instanceFlags &= ~INSTANCE_SOLID;  // (a solid pair is moved back)
    // The mover on the wall's row, overlapping it on y, gets no Collision event.
    for (int32_t step = 0; step < 2; ++step) HandleCollision();
    EXPECT_TRUE(g_check18MotCollisions.empty()) << g_check18MotCollisions.front();
    // Back at a number, the same wall is met again.
    wall->SetPosition(500, 100);
    HandleCollision();
    EXPECT_EQ(g_check18MotCollisions.size(), 1u);
    EXPECT_EQ(objcheck::Real("place_meeting", {Num(500), Num(100), Num(id)}, self), 1.0);
}

// Distances to a point or an instance that is not at a number: none (the
// gap across the NaN axis counted as an overlap, 0).
TEST_F(Check18MotShapes, NoDistanceToAPlaceThatIsNoNumber)
{
    const double nan = std::nan("");
    CInstance* self = Make(CHECK18MOT_MOVER, 500, 100);
    EXPECT_TRUE(std::isnan(objcheck::Real("distance_to_point", {Num(nan), Num(100)}, self)));
    EXPECT_TRUE(std::isnan(objcheck::Real("distance_to_point", {Num(500), Num(nan)}, self)));
    EXPECT_EQ(objcheck::Real("distance_to_point", {Num(500), Num(100)}, self), 0.0);
    EXPECT_EQ(objcheck::Real("distance_to_point", {Num(400), Num(100)}, self), 92.0);
    CInstance* far = Make(CHECK18MOT_WALL, 100, 100);
    far->SetPosition(static_cast<float>(nan), 100);
    EXPECT_EQ(objcheck::Real("distance_to_object", {Num(CHECK18MOT_WALL)}, self), 1000000.0);
    Make(CHECK18MOT_WALL, 300, 100);
    EXPECT_EQ(objcheck::Real("distance_to_object", {Num(CHECK18MOT_WALL)}, self), 184.0);
    EXPECT_EQ(objcheck::Real("distance_to_object", {Num(-3)}, self), 184.0);
}

// Instances whose boxes went to NaN keep no entry of that box in the
// collision tree: there it broke the search for the others, whose entries
// were no longer found (by collision_rectangle, place_meeting and the
// collision pass alike).
TEST_F(Check18MotShapes, InstancesAtNaNLeaveTheOthersFound)
{
    const float nan = std::nanf("");
    CInstance* self = Make(CHECK18MOT_MOVER, -5000, -5000);
    std::vector<CInstance*> walls;
    for (int32_t k = 0; k < 60; ++k) walls.push_back(Make(CHECK18MOT_WALL, 40.0f * (k % 10), 40.0f * (k / 10)));
    // Every third wall goes to no number on one axis or both, then the rest move.
    for (int32_t k = 0; k < 60; k += 3) walls[k]->SetPosition(k % 2 ? nan : 1.0f * k, k % 4 ? nan : 2.0f * k);
    for (int32_t k = 1; k < 60; k += 3) walls[k]->SetPosition(walls[k]->m_x + 13, walls[k]->m_y + 7);
    int32_t missing = 0;
    for (int32_t k = 0; k < 60; ++k) {
        if (k % 3 == 0) continue;
        const CInstance* w = walls[k];
        const int32_t hit = objcheck::Hit(
            "collision_rectangle",
            {Num(w->m_x - 1), Num(w->m_y - 1), Num(w->m_x + 1), Num(w->m_y + 1), Num(CHECK18MOT_WALL), Num(0), Num(1)},
            self);
        if (hit != w->m_id) ++missing;
    }
    EXPECT_EQ(missing, 0);
    // A wall back at a number is found at its new place.
    walls[0]->SetPosition(1000, 1000);
    EXPECT_EQ(objcheck::Real("place_meeting", {Num(1000), Num(1000), Num(CHECK18MOT_WALL)}, self), 1.0);
}

// Contact and outside moves given an angle too large for the float product
// with pi, path_endaction past the int32 range, and move_and_collide without
// its target: what a game meets through the built-in table.
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "PathFollowTest.h"
#include "TestValues.h"
#include "core/Array.h"

namespace Ck47Coll {

using testval::Num;

constexpr int32_t MOVER = 0, WALL = 1;

struct Ck47CollContact : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        objtest::ObjectDef wall{"wall"};
        wall.solid = true;
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({objtest::ObjectDef{"mover"}, wall}));
        EnterMotionBuiltins();
    }
    void TearDown() override
    {
        LeaveMotionBuiltins();
        BoxGameTest::TearDown();
    }
    static double GetVar(const char* name, CInstance* self) { return pathfollow::PathFollowTest::GetVar(name, self); }
    static bool SetVar(const char* name, CInstance* self, double v)
    {
        return pathfollow::PathFollowTest::SetVar(name, self, v);
    }
};

// The huge angles, and the same angles as their remainder of a full turn.
constexpr double kHugeAngles[] = {3e38, -3e38, 1.5e38, -1.2e38};

double TurnRemainder(double degrees) { return std::fmod(static_cast<float>(degrees), 360.0f); }

// Such an angle put self at (NaN, NaN) for good: every place of no number is
// free, so the contact moves stepped on there and the outside moves stopped
// there at once. It moves as its remainder of a full turn does.
TEST_F(Ck47CollContact, ContactAndOutsideTakeAHugeDirection)
{
    Make(WALL, 300, 300);
    struct Case {
        const char* name;
        float x, y;  // free for contact, inside the wall for outside
    } cases[] = {{"move_contact_solid", 260, 300},
                 {"move_contact_all", 260, 300},
                 {"move_outside_solid", 300, 300},
                 {"move_outside_all", 300, 300}};
    CInstance* self = Make(MOVER, 0, 0);
    // Where self ends from (x, y); it is then put far from the wall and the
    // next move, so that it is in no other's way.
    const auto moved = [self](const char* name, double direction, float x, float y) {
        self->SetPosition(x, y);
        objcheck::Real(name, {Num(direction), Num(10)}, self);
        const std::pair<float, float> end{self->m_x, self->m_y};
        self->SetPosition(-1000, -1000);
        return end;
    };
    for (const Case& c : cases)
        for (double d : kHugeAngles) {
            SCOPED_TRACE(testing::Message() << c.name << " " << d);
            const auto [x, y] = moved(c.name, d, c.x, c.y);
            const auto [tx, ty] = moved(c.name, TurnRemainder(d), c.x, c.y);
            EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << x << ", " << y;
            EXPECT_EQ(x, tx);
            EXPECT_EQ(y, ty);
            EXPECT_NE(x, c.x);  // each moves: 10 steps away, or out of the wall
        }
    // 3e38 is 200 degrees past whole turns: contact towards the wall from its
    // right moves up to it, leftwards and a little down.
    self->SetPosition(340, 300);
    objcheck::Real("move_contact_solid", {Num(3e38), Num(100)}, self);
    EXPECT_LT(self->m_x, 340);
    EXPECT_GT(self->m_x, 315);
}

// path_endaction = 2^32 + 1 read back as 1 (restart) or the lowest int32,
// where path_start holds the same end action at the int32 limit: an unknown
// action, which stops. The setter holds it as path_start does.
TEST_F(Ck47CollContact, PathEndActionPastTheRangeIsHeldAsPathStartHoldsIt)
{
    CInstance* self = Make(MOVER, 0, 0);
    const double path = objcheck::Real("path_add", {});
    objcheck::Real("path_add_point", {Num(path), Num(0), Num(0), Num(100)});
    objcheck::Real("path_add_point", {Num(path), Num(100), Num(0), Num(100)});
    const double inf = std::numeric_limits<double>::infinity();
    for (double action : {4294967297.0, 1e20, inf, -4294967297.0, -1e20, -inf}) {
        SCOPED_TRACE(action);
        objcheck::Real("path_start", {Num(path), Num(5), Num(action), Num(0)}, self);
        const double started = GetVar("path_endaction", self);
        ASSERT_TRUE(SetVar("path_endaction", self, action));
        EXPECT_EQ(GetVar("path_endaction", self), started);
        EXPECT_EQ(started, action > 0 ? 2147483647.0 : -2147483648.0);
    }
    // No number is no end action given: 0, as path_start reads it.
    objcheck::Real("path_start", {Num(path), Num(5), Num(std::nan("")), Num(0)}, self);
    EXPECT_EQ(GetVar("path_endaction", self), 0);
    ASSERT_TRUE(SetVar("path_endaction", self, 3));
    ASSERT_TRUE(SetVar("path_endaction", self, std::nan("")));
    EXPECT_EQ(GetVar("path_endaction", self), 0);
    // In range the setter still rounds ties to even.
    ASSERT_TRUE(SetVar("path_endaction", self, 2.5));
    EXPECT_EQ(GetVar("path_endaction", self), 2);
}

// The target reader named argument 1, the dx, for a target that is no number.
TEST_F(Ck47CollContact, AMissingTargetIsReportedAsItsOwnArgument)
{
    CInstance* self = Make(MOVER, 0, 0);
    RValue undefined;
    RValue_InitUndefined(&undefined);
    struct Case {
        const char* name;
        std::vector<double> before;  // the arguments before the target
        int32_t after;               // the count of (false) arguments after it
        int32_t position;            // the target's, 1-based
    } cases[] = {
        {"move_and_collide", {5, 0}, 0, 3},    {"place_meeting", {5, 0}, 0, 3},
        {"instance_place", {5, 0}, 0, 3},      {"place_empty", {5, 0}, 0, 3},
        {"collision_point", {5, 0}, 2, 3},     {"collision_rectangle", {0, 0, 5, 5}, 2, 5},
        {"collision_circle", {0, 0, 5}, 2, 4}, {"collision_line", {0, 0, 5, 5}, 2, 5},
        {"collision_ellipse", {0, 0, 5, 5}, 2, 5}, {"position_meeting", {5, 0}, 0, 3},
        {"instance_position", {5, 0}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args;
            for (double v : c.before) args.push_back(Num(v));
            args.push_back(undefined);
            for (int32_t k = 0; k < c.after; ++k) args.push_back(Num(0));
            RValue r = CallBuiltin(c.name, std::move(args), self, self);
            RValue_Release(&r);
        });
        EXPECT_NE(report.find(std::string("argument ") + std::to_string(c.position) + " incorrect type"),
                  std::string::npos)
            << report;
    }
    // move_and_collide called with its target left out entirely.
    const std::string report = ReportedScriptError([&] {
        RValue r = CallBuiltin("move_and_collide", {Num(5), Num(0)}, self);
        RValue_Release(&r);
    });
    EXPECT_NE(report.find("move_and_collide argument 3 incorrect type (undefined)"), std::string::npos) << report;
    // An element of an array target is reported as that argument too.
    const std::string element = ReportedScriptError([&] {
        RValue arr;
        RefArray* a = RValue_InitArray(&arr);
        Array_Resize(a, 1);
        RValue_InitUndefined(&a->items[0]);
        RValue r = CallBuiltin("collision_rectangle", {Num(0), Num(0), Num(5), Num(5), arr, Num(0), Num(0)}, self);
        RValue_Release(&r);
    });
    EXPECT_NE(element.find("argument 5 incorrect type"), std::string::npos) << element;
}

}  // namespace Ck47Coll

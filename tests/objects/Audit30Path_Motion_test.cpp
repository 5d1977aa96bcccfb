// Motion built-ins given arguments that take self's place past the float
// range: a wrap margin that is infinite or too large. Self keeps a finite place.
#include <cmath>
#include <limits>
#include <vector>

#include "ConsoleCapture.h"
#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "objects/MotionPlanning.h"
#include "objects/Room.h"

using namespace objtest;
using testval::Num;

namespace {

constexpr int32_t AUDIT30PATH_WALKER = 0, AUDIT30PATH_WALL = 1;

struct Audit30Path_Motion : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ObjectDef wall{"wall"};
        wall.solid = true;
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"walker"}, wall}));
        room->m_width = 640;
        room->m_height = 480;
        g_PotentialSettings = PotentialSettings{};
    }
    void TearDown() override
    {
        g_PotentialSettings = PotentialSettings{};
        BoxGameTest::TearDown();
    }
};

}  // namespace

// move_wrap adds the room's size and twice the margin: an infinite margin, or
// one whose double lies past the float range, gave self an infinite place
// (which no later wrap brings back). Self stays and the console says why; a
// margin of no number wraps nothing, and ordinary margins still wrap.
TEST_F(Audit30Path_Motion, WrapMarginPastTheFloatRangeKeepsThePlace)
{
    const double inf = std::numeric_limits<double>::infinity();
    CInstance* self = Make(AUDIT30PATH_WALKER, -5, 500);
    struct Case {
        double margin;
        float x, y;    // self's place before the wrap
        float wx, wy;  // after it
        bool refused;  // a line on the console
    } cases[] = {
        {-inf, -5, 500, -5, 500, true}, {-inf, 700, 20, 700, 20, true},          {-3e38, 100, 100, 100, 100, true},
        {inf, -5, 500, -5, 500, false}, {std::nan(""), -5, 500, -5, 500, false}, {0, -5, 500, 635, 20, false},
        {10, 655, -11, -5, 489, false}, {-2, 100, 100, 100, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "margin " << c.margin << " from " << c.x << ", " << c.y);
        self->SetPosition(c.x, c.y);
        ConsoleCapture console;
        objcheck::Real("move_wrap", {Num(1), Num(1), Num(c.margin)}, self);
        EXPECT_EQ(self->m_x, c.wx);
        EXPECT_EQ(self->m_y, c.wy);
        EXPECT_EQ(std::string(console.error.Text()).find("move_wrap") != std::string::npos, c.refused)
            << console.error.Text();
    }
}

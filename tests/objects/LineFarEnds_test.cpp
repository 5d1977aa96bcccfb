// collision_line with end points far out (near the float range): the cuts
// of the segment at the box's edges multiplied its two spans, which
// overflowed, and a segment passing tens of thousands of pixels above an
// instance met it while one through it (whose span itself overflowed) missed.
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

constexpr int32_t CHECK20_LOOKER = 0, CHECK20_POST = 1;

struct Check20CollideLine : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"looker"}, ObjectDef{"post"}}));
    }
};

}  // namespace

TEST_F(Check20CollideLine, ASegmentWithFarEndsMeetsWhatItCrosses)
{
    CInstance* self = Make(CHECK20_LOOKER, 100, 100);
    const int32_t post = Make(CHECK20_POST, 300, 300)->m_id;  // box (292, 292)-(308, 308)
    struct Case {
        double x1, y1, x2, y2;
        bool meets;
    } cases[] = {
        {-1e38, 0, 1e38, 1e5, false},   // y about 50000 at the post
        {1e38, 1e5, -1e38, 0, false},   // the same, the other way round
        {-1e38, 0, 1e38, 600, true},    // y about 300 at the post
        {-3e38, 0, 3e38, 600, true},    // its span past the float range
        {3e38, 600, -3e38, 0, true},
        {-3e38, 600, 3e38, 0, true},
        {-3e38, 0, 3e38, 6e4, false},
        {300, -1e38, 300, 1e38, true},
        {0, 0, 600, 600, true},
        {0, 100, 600, 200, false},
    };
    for (const Case& c : cases) {
        // every instance (searched in the tree), the object, and the id (walked)
        for (int32_t target : {-3, CHECK20_POST, post}) {
            SCOPED_TRACE(testing::Message() << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2
                                            << ") target " << target);
            const int32_t hit = objcheck::Hit(
                "collision_line", {Num(c.x1), Num(c.y1), Num(c.x2), Num(c.y2), Num(target), Num(0), Num(1)}, self);
            EXPECT_EQ(hit, c.meets ? post : -4);
        }
    }
}

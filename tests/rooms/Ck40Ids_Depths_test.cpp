// An instance made at a depth past the int32 range goes on a layer at the
// nearest end of the range: 1e10 is behind everything, -1e10 in front.
#include "Check31LayGame.h"

namespace Ck40Ids {
using namespace check31lay;
using testval::Num;

struct Ck40IdsDepths : Check31LayGame {};

TEST_F(Ck40IdsDepths, ADepthPastTheRangeIsHeldAtItsEnd)
{
    Step(2);
    // The placed green square at depth 0 is drawn over the placed red one.
    ASSERT_EQ(ScreenPixelAt(44, 44), kCheck31LayGreen);
    // A red one far behind leaves the green one in front.
    for (const double depth : {1e10, 3e9, 1e30}) {
        SCOPED_TRACE(depth);
        const int32_t behind = Check31Lay_Id("instance_create_depth", {Num(40), Num(40), Num(depth), Num(0)});
        Step(1);
        EXPECT_EQ(ScreenPixelAt(44, 44), kCheck31LayGreen);
        Check31Lay_Call("instance_destroy", {Num(behind)});
        Step(1);
    }
    // Far in front, it covers it.
    Check31Lay_Call("instance_create_depth", {Num(40), Num(40), Num(-1e10), Num(0)});
    Step(1);
    EXPECT_EQ(ScreenPixelAt(44, 44), kCheck31LayRed);
}

}  // namespace Ck40Ids

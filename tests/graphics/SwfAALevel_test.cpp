// The vector anti-aliasing level set through the built-ins: it stays within
// 0..1 whatever number a script gives.
#include <limits>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"

namespace {

using testval::Num;

TEST(Check20Shapes_SwfAALevel, LevelIsKeptWithinZeroToOne)
{
    // The lookup is negative while the setter is not in the built-in table, so the area is entered
    // only when nothing before this test has done so.
    if (Function_FindBuiltin("draw_set_swf_aa_level") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double given, stored;
    } cases[] = {{0.25, 0.25}, {2, 1}, {-1, 0}, {inf, 1}, {-inf, 0}, {nan, 0}};
    for (const auto& c : cases) {
        // 0.5 is no case's expected result, so an ignored set shows up: without it, NaN would pass
        // on the 0 left by -inf.
        CallBuiltin("draw_set_swf_aa_level", {Num(0.5)});
        CallBuiltin("draw_set_swf_aa_level", {Num(c.given)});
        EXPECT_EQ(builtincalls::Real("draw_get_swf_aa_level"), c.stored) << c.given;
    }
    // The level outlives the test, so it is left at 0.
    CallBuiltin("draw_set_swf_aa_level", {Num(0)});
}

}  // namespace

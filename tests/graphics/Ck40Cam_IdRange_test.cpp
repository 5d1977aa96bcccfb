// Camera ids and follow targets that no int32 holds (2^32 and past, NaN, the
// infinities) name no camera and no target: read as a wrapped int32 they would
// reach camera 0 (the default) or camera n, and follow object 0.
#include <cmath>
#include <limits>

#include "BuiltinCalls.h"
#include "CamEdgeTest.h"
#include "TestValues.h"
#include "core/Error.h"
#include "scene/Graphics_Camera.h"

namespace Ck40Cam {

using builtincalls::Real;
using testval::Num;

using Ck40CamIdRange = cam_edge::CamEdgeTest;

// A double holds whole numbers exactly up to 2^53, so kTwo32 + 1 keeps its low word of 1 instead
// of being rounded to 2^32.
constexpr double kTwo32 = 4294967296.0;

TEST_F(Ck40CamIdRange, IdsPastTheInt32RangeNameNoCamera)
{
    // Ids 0 and 1 are the low words of the ids below: 2^32 and -2^32 would wrap to 0, 2^32 + 1 to
    // 1.
    const int32_t first = int32_t(Real("camera_create_view", {Num(5), Num(6), Num(100), Num(80)}));
    const int32_t second = int32_t(Real("camera_create_view", {Num(7), Num(8), Num(100), Num(80)}));
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    // With camera 0 as the default, a set_default that wrapped 2^32 + 1 would show as a default of
    // 1.
    g_DefaultCameraId = first;
    const double ids[] = {kTwo32,
                          kTwo32 + 1,
                          -kTwo32,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (const double id : ids) {
        SCOPED_TRACE(id);
        // -1 is the answer for no camera; a wrapped id would read 5 or 7 here.
        EXPECT_EQ(Real("camera_get_view_x", {Num(id)}), -1.0);
        // The calls that change something all come before the reads: a moved camera would then
        // read 99, a destroyed one -1.
        CallBuiltin("camera_set_view_pos", {Num(id), Num(99), Num(99)});
        CallBuiltin("camera_set_view_target", {Num(id), Num(3)});
        CallBuiltin("camera_set_default", {Num(id)});
        CallBuiltin("camera_destroy", {Num(id)});
        EXPECT_EQ(Real("camera_get_default", {}), double(first));
        EXPECT_EQ(Real("camera_get_view_x", {Num(first)}), 5.0);
        EXPECT_EQ(Real("camera_get_view_x", {Num(second)}), 7.0);
        EXPECT_EQ(Real("camera_get_view_target", {Num(first)}), -1.0);
        EXPECT_EQ(Real("camera_get_view_target", {Num(second)}), -1.0);
    }
    // Unknown ids are ignored without raising the error flag.
    EXPECT_FALSE(g_ErrorFlag);
}

TEST_F(Ck40CamIdRange, ATargetPastTheInt32RangeFollowsNothing)
{
    const double targets[] = {kTwo32, kTwo32 + 3, std::numeric_limits<double>::quiet_NaN()};
    for (const double target : targets) {
        SCOPED_TRACE(target);
        // The target is checked on both ways in: as the last argument at creation, then through
        // the setter.
        const int32_t id = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(100), Num(80), Num(0), Num(target)}));
        EXPECT_EQ(Real("camera_get_view_target", {Num(id)}), -1.0);
        CallBuiltin("camera_set_view_target", {Num(id), Num(target)});
        EXPECT_EQ(Real("camera_get_view_target", {Num(id)}), -1.0);
        CallBuiltin("camera_destroy", {Num(id)});
    }
}

}  // namespace Ck40Cam

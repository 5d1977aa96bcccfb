// Many cameras made and destroyed: each keeps the id it was given and is found
// by it, and a new camera takes the lowest free id past the room definitions'
// cameras, as when the cameras were few.
#include <vector>

#include "BuiltinCalls.h"
#include "CamEdgeTest.h"
#include "TestValues.h"
#include "scene/Graphics_Camera.h"

namespace Ck40Cam {

using builtincalls::Real;
using testval::Num;

using Ck40CamSlots = cam_edge::CamEdgeTest;

constexpr int32_t kCameras = 3000;

int32_t Ck40CamSlots_Create(double x) { return int32_t(Real("camera_create_view", {Num(x), Num(0), Num(64), Num(48)})); }

TEST_F(Ck40CamSlots, ManyCamerasKeepTheirIdsAndFreeIdsAreReusedLowestFirst)
{
    for (int32_t i = 0; i < kCameras; ++i) ASSERT_EQ(Ck40CamSlots_Create(i), i);
    for (int32_t i = 0; i < kCameras; i += 7) CallBuiltin("camera_destroy", {Num(i)});
    for (int32_t i = 0; i < kCameras; ++i) {
        const double expected = i % 7 == 0 ? -1.0 : double(i);
        ASSERT_EQ(Real("camera_get_view_x", {Num(i)}), expected) << i;
    }
    // The freed ids come back in order, then the array grows past the last one.
    for (int32_t i = 0; i < kCameras; i += 7) ASSERT_EQ(Ck40CamSlots_Create(-i), i);
    EXPECT_EQ(Ck40CamSlots_Create(0), kCameras);
    for (int32_t i = 0; i < kCameras; i += 7) EXPECT_EQ(Real("camera_get_view_x", {Num(i)}), double(-i)) << i;

    // The slots before searchStart (the definitions' cameras) are kept.
    CallBuiltin("camera_destroy", {Num(3)});
    CallBuiltin("camera_destroy", {Num(20)});
    g_CameraManager.searchStart = 10;
    EXPECT_EQ(Ck40CamSlots_Create(0), 20);
    EXPECT_EQ(Ck40CamSlots_Create(0), kCameras + 1);
    g_CameraManager.searchStart = 0;
    EXPECT_EQ(Ck40CamSlots_Create(0), 3);

    // Cleared, the manager starts again from id 0.
    g_CameraManager.Clear();
    EXPECT_EQ(Ck40CamSlots_Create(0), 0);
    EXPECT_EQ(Ck40CamSlots_Create(0), 1);
}

}  // namespace Ck40Cam

// A skeletal instance that stands still (image_speed 0), drawn by the runner
// and read back from the screen: an animation set on an upper track shows at
// the next draw, not only once the frame moves.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ScreenPixel.h"
#include "SkeletonScreenGame.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "objects/Instance.h"
#include "sys/skeleton/Skeleton.h"

namespace {

using namespace runnerroom;
using testval::Str;

constexpr uint32_t kCheck32StillGreen = 0x00FF00, kCheck32StillRed = 0x0000FF;

struct Check32Skel_StillTracks : skelscreen::SkeletonScreenGameTest {
    Check32Skel_StillTracks() { projectName = "SkeletonStillTracks"; }
    void TearDown() override
    {
        RunnerRoomGameTest::TearDown();
        // The draws leave bones' y axis down and the sprites' page hooks in:
        // the kit's own tests read their atlases and poses without them.
        Skel_SetYDown(false);
        SkelAtlas_SetHooks(nullptr, nullptr);
    }
    // "head" red, "eye" green. "swap" shows "eye" from its start; "move"
    // moves the root 20 to the right.
    int32_t AddSkeleton()
    {
        return AddHeadEyeSkeleton(
            "still", [](int32_t x, int32_t) { return x >= 16 ? 0xFF00FF00u : 0xFF0000FFu; },
            R"({
            "idle": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}},
            "swap": {"slots": {"s": {"attachment": [{"time": 0, "name": "eye"}]}},
                     "bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}},
            "move": {"bones": {"root": {"translate": [{"time": 0, "x": 20, "y": 0}, {"time": 1, "x": 20, "y": 0}]}}}})");
    }
};

}  // namespace

TEST_F(Check32Skel_StillTracks, AnAnimationSetOnAnUpperTrackShowsAtTheNextDraw)
{
    Step(2);
    const int32_t sprite = AddSkeleton();
    ASSERT_GE(sprite, 0) << consoles.error.Text();
    struct Case {
        const char* animation;
        int32_t x, y;  // a pixel the new pose covers and the old one does not
        uint32_t colour;
    } cases[] = {
        {"swap", 112, 100, kCheck32StillGreen},  // the wide attachment
        {"move", 120, 100, kCheck32StillRed},    // the head moved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        CInstance* i = Instance_FindById(int32_t(
            Real("instance_create_depth", {testval::Num(100), testval::Num(100), testval::Num(0), testval::Num(0)})));
        ASSERT_NE(i, nullptr);
        i->SetSpriteIndex(sprite);
        i->m_imageSpeed = 0;
        Step(3);
        EXPECT_EQ(ScreenPixelAt(100, 100), kCheck32StillRed);
        EXPECT_EQ(ScreenPixelAt(112, 100), kRoomColour);
        EXPECT_EQ(Real("skeleton_animation_set_ext", {Str(c.animation), testval::Num(1)}, i), 1);
        Step(2);
        EXPECT_EQ(ScreenPixelAt(c.x, c.y), c.colour);
        EXPECT_EQ(i->m_imageIndex, 0);
        RValue r = CallBuiltin("instance_destroy", {testval::Num(i->m_id)});
        RValue_Release(&r);
        Step(1);
    }
}

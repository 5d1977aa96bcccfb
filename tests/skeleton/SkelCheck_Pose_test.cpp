// Poses of a skeletal instance: a frame counts as changed only past the
// comparison epsilon that math_set_epsilon sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SkeletonFixtures.h"
#include "core/Conversions.h"
#include "sprites/Sprite_SkeletonInstance.h"
#include "sys/skeleton/Skeleton.h"

// Poses a fresh instance at frame 3 and again a small step later, and reads the second Update's
// result as whether the frame counted as changed. The epsilon is a global shared with other tests,
// so the old value is kept and put back at the end.
TEST(SkelCheckPose, FramesWithinTheComparisonEpsilonAreTheSameFrame)
{
    std::string error;
    SkelAtlas* atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "", nullptr, &error);
    ASSERT_NE(atlas, nullptr) << error;
    SkelData* data = SkelData_Read(atlas, kSkelFixtureJson, strlen(kSkelFixtureJson), &error);
    ASSERT_NE(data, nullptr) << error;
    const double saved = g_CompareEpsilon;
    struct Case {
        double epsilon;
        float step;
        bool reposed;
    } cases[] = {{0.00001, 0.005f, true}, {0.01, 0.005f, false}, {0.01, 0.02f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "epsilon " << c.epsilon << " step " << c.step);
        g_CompareEpsilon = c.epsilon;
        // A new instance for each case has no earlier pose to match, so its first Update must
        // return true.
        CSkeletonInstance s;
        s.Build(data);
        ASSERT_TRUE(s.Update(3, 0, 0, 1, 1, 0, 30));
        // With epsilon 0.01, 3.005 counts as frame 3 and 3.02 does not.
        EXPECT_EQ(s.Update(3 + c.step, 0, 0, 1, 1, 0, 30), c.reposed);
    }
    g_CompareEpsilon = saved;
    SkelData_Free(data);
    SkelAtlas_Free(atlas);
}

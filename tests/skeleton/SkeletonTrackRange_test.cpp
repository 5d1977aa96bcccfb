// skeleton_animation_set_ext on a track the animation state cannot hold
// (below 0 or past its last track index) plays nothing: it says so on the
// error console, where it used to return as if the animation were set.
#include <gtest/gtest.h>

#include <string>

#include "ConsoleCapture.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "objects/Instance.h"

using namespace objtest;

namespace {

TPageEntry g_Check23SkelTrackPage{};

struct Check23Skel_TrackRange : skelgame::OneObjectSkeletonTest {
    std::string AnimationOn(double track, CInstance* i)
    {
        RValue r = CallBuiltin("skeleton_animation_get_ext", {testval::Num(track)}, i, i);
        const char* t = KindOf(&r) == VALUE_STRING ? RValue_GetText(&r) : nullptr;
        std::string s = t ? t : "";
        RValue_Release(&r);
        return s;
    }
};

}  // namespace

TEST_F(Check23Skel_TrackRange, ATrackTheStateCannotHoldIsReported)
{
    using testval::Num;
    using testval::Str;
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check23SkelTrackPage);
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(sprite);
    struct Case {
        double track;
        bool plays;
    } cases[] = {{1, true}, {1000, true}, {1001, false}, {-1, false}, {2147483647.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        ConsoleCapture capture;
        // The result stays 1 either way, as the built-in gives it.
        EXPECT_EQ(Number("skeleton_animation_set_ext", {Str("jump"), Num(c.track)}, i), 1);
        EXPECT_EQ(AnimationOn(c.track, i), c.plays ? "jump" : "");
        const std::string line = capture.error.Text();
        if (c.plays) {
            EXPECT_EQ(line.find("skeleton_animation_set_ext"), std::string::npos) << line;
        } else {
            EXPECT_NE(line.find("skeleton_animation_set_ext: track " + std::to_string(int64_t(c.track))),
                      std::string::npos)
                << line;
        }
    }
    // Track 0 is left as it was.
    EXPECT_EQ(AnimationOn(0, i), "walk");
}

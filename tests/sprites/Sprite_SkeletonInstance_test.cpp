// Per-instance skeleton state: image frames turned into seconds with the
// direction rules, animation cut-overs and skins, frame counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../skeleton/SkeletonFixtures.h"
#include "sprites/Sprite_SkeletonInstance.h"

namespace {

// One 2 s animation (d = 60 frames at 30 per second), a 1 s one and a 1.25 s one.
const char kTimedJson[] = R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
  "slots": [{"name": "face", "bone": "arm", "attachment": "head"}],
  "skins": {"default": {"face": {"head": {"width": 16, "height": 16}}},
            "alt": {"face": {"head": {"path": "eye", "width": 32, "height": 16}}}},
  "animations": {
    "long": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 60}]}}},
    "one": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 30}]}}},
    "quarter": {"bones": {"arm": {"translate": [{"time": 1.25, "x": 1}]}}}
  }})";

struct TimedSkeleton {
    SkelAtlas* atlas;
    SkelData* data;
    std::string error;
    TimedSkeleton()
    {
        SkelAtlas_SetHooks(nullptr, nullptr);
        atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "", nullptr, &error);
        data = SkelData_Read(atlas, kTimedJson, strlen(kTimedJson), &error);
    }
    ~TimedSkeleton()
    {
        SkelData_Free(data);
        SkelAtlas_Free(atlas);
    }
};

float SkeletonTest_TrackTime(const CSkeletonInstance& s)
{
    return SkelState_GetCurrent(s.m_state, 0)->trackTime;
}

}  // namespace

TEST(SkeletonInstance, FramesBecomeSecondsWithTheDirectionRules)
{
    TimedSkeleton t;
    ASSERT_NE(t.data, nullptr) << t.error;
    CSkeletonInstance s;
    s.Build(t.data);
    EXPECT_EQ(s.m_currentAnimation->name, "long");
    EXPECT_FLOAT_EQ(s.GetTrackDuration(0, 30), 60);

    ASSERT_TRUE(s.Update(29, 0, 0, 1, 1, 0, 30));
    const float at29 = SkeletonTest_TrackTime(s);
    EXPECT_NEAR(at29, 29.0f / 30, 1e-5);
    EXPECT_TRUE(s.Update(30, 0, 0, 1, 1, 0, 30));
    EXPECT_NEAR(SkeletonTest_TrackTime(s) - at29, 1.0f / 30, 1e-5);
    EXPECT_NEAR(s.m_skeleton->bones[1].rotation, 30, 1e-3);  // 1 s into 60 degrees over 2 s
    EXPECT_FALSE(s.Update(30, 0, 0, 1, 1, 0, 30));             // nothing changed

    // On the 1 s animation (30 frames): 10 to 5 after steps forward wraps
    // forward by 25 frames; after a jump (no direction) and a step back it goes back.
    struct Case {
        float frames[3];
        float expected;  // track time after the last, seconds
    } cases[] = {
        {{5, 10, 5}, 35.0f / 30},
        {{20, 10, 5}, 5.0f / 30},
    };
    for (const Case& c : cases) {
        CSkeletonInstance one;
        one.Build(t.data);
        EXPECT_FALSE(one.SetAnimation("one", true));  // starts at once
        for (float f : c.frames) one.Update(f, 0, 0, 1, 1, 0, 30);
        EXPECT_NEAR(SkeletonTest_TrackTime(one), c.expected, 1e-5) << c.frames[0];
    }
}

TEST(SkeletonInstance, AnimationsSkinsAndFrameCounts)
{
    TimedSkeleton t;
    ASSERT_NE(t.data, nullptr) << t.error;
    EXPECT_EQ(Skeleton_AnimationFrames(t.data, "quarter", 30), 38);
    EXPECT_EQ(Skeleton_AnimationFrames(t.data, "missing", 30), 0);

    CSkeletonInstance s;
    s.Build(t.data);
    EXPECT_FALSE(s.SetAnimation("missing", true));
    EXPECT_EQ(s.m_currentAnimation->name, "long");
    SkelStateData_SetMixByName(s.m_stateData, "long", "one", 0.5f);
    s.Update(3, 0, 0, 1, 1, 0, 30);
    EXPECT_TRUE(s.SetAnimation("one", true));  // mixes in
    EXPECT_NE(SkelState_GetCurrent(s.m_state, 0)->mixingFrom, nullptr);

    EXPECT_FALSE(s.SetSkin("nothing"));
    ASSERT_TRUE(s.SetSkin("alt"));
    EXPECT_EQ(s.m_skeleton->slots[0].attachment->path, "eye");
    ASSERT_TRUE(s.SetSkin(nullptr));
    EXPECT_EQ(s.m_skeleton->slots[0].attachment->path, "head");
}

// Slots under a point, topmost first, on the y-down fixture chain posed at (100, 50):
// the head region is a 16 x 16 square about b2 at (115, 35), the box a 10 x 10 one about b1 at (115, 45).
TEST(SkeletonInstance, SlotsUnderAPointTopmostFirst)
{
    SkelAtlas_SetHooks(nullptr, nullptr);
    std::string error;
    SkelAtlas* atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "", nullptr, &error);
    SkelData* data = SkelData_Read(atlas, kSkelFixtureJson, strlen(kSkelFixtureJson), &error);
    ASSERT_NE(data, nullptr) << error;
    Skel_SetYDown(true);
    CSkeletonInstance s;
    s.Build(data);
    s.Update(0, 100, 50, 1, 1, 0, 30);
    struct Case {
        float x, y;
        std::vector<std::string> slots;
    } cases[] = {
        {115, 35, {"face"}},
        {115, 41, {"face", "box"}},  // in both: the later slot first
        {115, 48, {"box"}},
        {130, 35, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkeletonInstance_FindSlotsAtPoint(s, c.x, c.y), c.slots) << c.x << "," << c.y;
    Skel_SetYDown(false);
    s.Free();
    SkelData_Free(data);
    SkelAtlas_Free(atlas);
}

// The pose state of a skeletal instance: steps back while an animation
// mixes in, the skin kept when no default skin exists, and the applied
// rotation the bone-state built-in reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonSprites.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "library/DsMap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonInstance.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

constexpr float kRate = 30;  // frames per second of the poses

struct SkelDataRig {
    SkelAtlas* atlas = nullptr;
    SkelData* data = nullptr;
    std::string error;
    explicit SkelDataRig(const char* json)
    {
        atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "dir/", nullptr, &error);
        if (atlas) data = SkelData_Read(atlas, json, strlen(json), &error);
    }
    ~SkelDataRig()
    {
        SkelData_Free(data);
        SkelAtlas_Free(atlas);
    }
};

void Skeleton_Pose(CSkeletonInstance& s, float frame)
{
    s.Update(frame, 0, 0, 1, 1, 0, kRate);
}

}  // namespace

// "walk" (1 s, looping), posed at frame 1, mixes into "jump" (0.5 s, 15
// frames); a jump of 8 frames (no direction), then steps back, the last one
// wrapping below 0.
TEST(SkeletonInstanceState, StepsBackDuringAMixMoveTheOldEntryByItsTimeScaleAndGoOnMixing)
{
    SkelDataRig rig(kSkelFixtureJson);
    ASSERT_NE(rig.data, nullptr) << rig.error;
    struct Case {
        float mix, fromTimeScale;
        int32_t backSteps;
        bool mixDone;
        float fromTime, mixTime;  // when not done
    } cases[] = {
        // 8 frames on, 10 back: the mix has run 18 frames, the old entry
        // (at 9 frames) stops at its start (it does not wrap although it loops).
        {2.0f, 1.0f, 10, false, 0.0f, 18.0f / kRate},
        // Back 3 frames at time scale 2: 9 - 2 x 3 frames.
        {2.0f, 2.0f, 3, false, 3.0f / kRate, 11.0f / kRate},
        // A half-second mix ends while stepping back: the old entry goes.
        {0.5f, 1.0f, 10, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mix " << c.mix << " time scale " << c.fromTimeScale);
        CSkeletonInstance s;
        s.Build(rig.data);
        ASSERT_EQ(s.GetTrackAnimationName(0), "walk");
        s.SetAnimationMix("walk", "jump", c.mix);
        Skeleton_Pose(s, 1);  // an entry never posed is replaced without a mix
        ASSERT_TRUE(s.SetAnimation("jump", true));
        SkelTrackEntry* entry = SkelState_GetCurrent(s.m_state, 0);
        ASSERT_NE(entry->mixingFrom, nullptr);
        entry->mixingFrom->timeScale = c.fromTimeScale;
        Skeleton_Pose(s, 9);
        ASSERT_EQ(s.m_lastDirection, 0);
        for (int32_t k = 1; k <= c.backSteps; ++k) Skeleton_Pose(s, 9.0f - float(k));
        entry = SkelState_GetCurrent(s.m_state, 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->animation->name, "jump");
        if (c.mixDone) {
            EXPECT_EQ(entry->mixingFrom, nullptr);
            continue;
        }
        ASSERT_NE(entry->mixingFrom, nullptr);
        EXPECT_NEAR(entry->mixingFrom->trackTime, c.fromTime, 1e-5);
        EXPECT_NEAR(entry->mixTime, c.mixTime, 1e-5);
    }
}

// Without a "default" skin, asking for the default keeps the named skin
// shown, and so do names the data lacks.
TEST(SkeletonInstanceState, NoDefaultSkinKeepsTheShownSkin)
{
    std::string json = kSkelFixtureJson;
    const size_t at = json.find("\"name\": \"default\"");
    ASSERT_NE(at, std::string::npos);
    json.replace(at, strlen("\"name\": \"default\""), "\"name\": \"main\"");
    SkelDataRig rig(json.c_str());
    ASSERT_NE(rig.data, nullptr) << rig.error;
    ASSERT_EQ(rig.data->defaultSkin, nullptr);
    CSkeletonInstance s;
    s.Build(rig.data);
    EXPECT_EQ(s.GetSkin(), "");
    EXPECT_FALSE(s.SetSkin(nullptr));
    EXPECT_EQ(s.GetSkin(), "");
    ASSERT_TRUE(s.SetSkin("alt"));
    s.SetAttachment("face", "head", false);
    EXPECT_EQ(s.GetAttachment("face"), "head");
    EXPECT_FALSE(s.SetSkin("missing"));
    EXPECT_FALSE(s.SetSkin(nullptr));
    EXPECT_EQ(s.GetSkin(), "alt");
    EXPECT_EQ(s.GetAttachment("face"), "head");  // not put back to the setup pose
}

namespace {

// A two-bone arm bent onto a target by an IK constraint: the bones' applied
// rotations differ from their local ones.
const char kSkelIkArmJson[] = R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "length": 10},
    {"name": "forearm", "parent": "arm", "length": 10, "x": 10},
    {"name": "t", "parent": "root", "x": 5, "y": 12}
  ],
  "ik": [{"name": "reach", "bones": ["arm", "forearm"], "target": "t"}],
  "slots": [{"name": "face", "bone": "forearm", "attachment": "head"}],
  "skins": {"default": {"face": {"head": {"width": 16, "height": 16}}}},
  "animations": {"still": {}}
})";

TPageEntry g_SkeletonStatePage{};

int32_t SkeletonState_AddSprite(const char* json) { return SkelFixture_AddSprite(json, &g_SkeletonStatePage); }

struct SkeletonStateGame : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"skel"}}));
        room->m_speed = 30;
        Sprite_InstallHooks();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        EnterBuiltinArea(BUILTIN_AREA_DS);
        g_ErrorSuppress = true;
        Skel_SetYDown(true);
        g_pSkeletonGameFps = [] { return 30.0; };
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        GameTest::TearDown();
        Sprite_Init();
        Skel_SetYDown(false);
    }
    static RValue Real(double d)
    {
        RValue v;
        RValue_InitReal(&v, d);
        return v;
    }
    static RValue Text(const char* s)
    {
        RValue v;
        RValue_InitString(&v, s);
        return v;
    }
    static double Number(RValue r)
    {
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
};

}  // namespace

TEST_F(SkeletonStateGame, BoneStateGivesTheAppliedRotationAfterConstraints)
{
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkeletonState_AddSprite(kSkelIkArmJson));
    CSkeletonInstance* s = SkeletonRun_Get(i);
    ASSERT_NE(s, nullptr);
    SkeletonRun_Pose(s, nullptr, nullptr, 0, 100, 50, 1, 1, 0);
    const int32_t map = int32_t(Number(CallBuiltin("ds_map_create", {}, i, i)));
    auto get = [&](const char* key) {
        RValue k;
        RValue_InitString(&k, key);
        const DsMapEntry* e = DsMap_Get(map)->Find(&k);
        RValue_Release(&k);
        return e ? RValue_ToReal(&e->value) : NAN;
    };
    for (const char* bone : {"arm", "forearm"}) {
        SCOPED_TRACE(bone);
        const SkelBone& b = s->m_skeleton->bones[size_t(Skel_FindBone(s->m_skeleton, bone))];
        ASSERT_GT(std::fabs(b.arotation - b.rotation), 1.0f);  // the constraint turned it
        ASSERT_EQ(Number(CallBuiltin("skeleton_bone_state_get", {Text(bone), Real(map)}, i, i)), 1);
        EXPECT_NEAR(get("angle"), b.rotation, 1e-4);
        EXPECT_NEAR(get("appliedAngle"), b.arotation, 1e-4);
    }
    CallBuiltin("ds_map_destroy", {Real(map)}, i, i);
}

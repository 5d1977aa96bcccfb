// skeleton_bone_data_set and skeleton_bone_state_set called through the table
// with ds_maps a game fills: values that are structs whose valueOf deletes
// the sprite, gives the instance another sprite or destroys the map while it
// is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "NativeMember.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/ZBObjectBase.h"
#include "library/DsMap.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_SkelCheck9BonePage{};

// What the valueOf below does before it gives 30.
enum SkelCheck9BoneAct { BONE_ACT_DELETE_SPRITE, BONE_ACT_OTHER_SPRITE, BONE_ACT_DESTROY_MAP };
SkelCheck9BoneAct g_SkelCheck9BoneAct = BONE_ACT_DELETE_SPRITE;
CInstance* g_SkelCheck9BoneSelf = nullptr;
int32_t g_SkelCheck9BoneSprite = -1, g_SkelCheck9BoneOther = -1, g_SkelCheck9BoneMap = -1;

void F_SkelCheck9BoneValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    switch (g_SkelCheck9BoneAct) {
    case BONE_ACT_DELETE_SPRITE: Sprite_Delete(g_SkelCheck9BoneSprite); break;
    case BONE_ACT_OTHER_SPRITE: g_SkelCheck9BoneSelf->SetSpriteIndex(g_SkelCheck9BoneOther); break;
    case BONE_ACT_DESTROY_MAP: DsMap_DestroyIndex(g_SkelCheck9BoneMap); break;
    }
    // Asked for the state, the instance lets go of the one over a deleted sprite.
    RValue a = CallBuiltin("skeleton_animation_get", {}, g_SkelCheck9BoneSelf, g_SkelCheck9BoneSelf);
    RValue_Release(&a);
    RValue_SetReal(&r, 30);
}

struct SkelCheck9Bones : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        m_namesWere = Code_Variable_NameMapExists();
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"skel"}}));
    }
    void TearDown() override
    {
        g_ErrorAbortRequested = false;
        skelgame::SkeletonGameTest::TearDown();
        if (!m_namesWere && Code_Variable_NameMapExists()) Code_Variable_Free();
    }
    double Call(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = CallBuiltin(name, std::move(args), i, i);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
    static void Put(int32_t map, const char* key, RValue value)
    {
        DsLock lock;
        RValue k = testval::Str(key);
        DsMap_Get(map)->Replace(&k, &value);
        RValue_Release(&k);
        RValue_Release(&value);
    }
    static double Get(int32_t map, const char* key)
    {
        DsLock lock;
        RValue k = testval::Str(key);
        const DsMapEntry* e = DsMap_Get(map)->Find(&k);
        RValue_Release(&k);
        return e ? RValue_ToReal(&e->value) : -12345.0;
    }
    bool m_namesWere = false;
};

}  // namespace

// "angle" converts through the valueOf, "x" is a plain 7. The values reach
// the bone of whatever state the instance holds once they are read; a
// deleted sprite leaves none (result 0) and a destroyed map gives no more.
TEST_F(SkelCheck9Bones, MapValuesWhoseConversionLetsGoOfTheBone)
{
    const struct {
        const char* name;
        SkelCheck9BoneAct act;
        double result;
        double x;  // b1's x afterwards in the instance's state (data or state)
    } cases[] = {
        {"skeleton_bone_data_set", BONE_ACT_DELETE_SPRITE, 0, -1},
        {"skeleton_bone_data_set", BONE_ACT_OTHER_SPRITE, 1, 7},
        {"skeleton_bone_data_set", BONE_ACT_DESTROY_MAP, 1, 7},  // "x" is read before "angle"
        {"skeleton_bone_state_set", BONE_ACT_DELETE_SPRITE, 0, -1},
        {"skeleton_bone_state_set", BONE_ACT_OTHER_SPRITE, 1, 7},
        {"skeleton_bone_state_set", BONE_ACT_DESTROY_MAP, 1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(c.act)));
        CInstance* i = Create(0, 100, 50);
        g_SkelCheck9BoneSelf = i;
        g_SkelCheck9BoneAct = c.act;
        g_SkelCheck9BoneSprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheck9BonePage);
        g_SkelCheck9BoneOther = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheck9BonePage);
        i->SetSpriteIndex(g_SkelCheck9BoneSprite);
        ASSERT_NE(SkeletonRun_Get(i), nullptr);
        g_SkelCheck9BoneMap = DsMap_CreateWithPairs(0);
        RValue converting;
        RValue_InitUndefined(&converting);
        TestStruct_PutNative(RValue_SetNewStruct(&converting), "valueOf", F_SkelCheck9BoneValueOf);
        Put(g_SkelCheck9BoneMap, "angle", converting);
        Put(g_SkelCheck9BoneMap, "x", testval::Num(7));
        EXPECT_EQ(Call(c.name, {testval::Str("b1"), testval::Num(g_SkelCheck9BoneMap)}, i), c.result);
        if (c.act != BONE_ACT_DESTROY_MAP) DsMap_DestroyIndex(g_SkelCheck9BoneMap);
        CSkeletonInstance* s = SkeletonRun_Get(i);
        if (c.x < 0) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        const bool data = std::string(c.name) == "skeleton_bone_data_set";
        EXPECT_FLOAT_EQ(data ? s->m_data->bones[1].x : s->m_skeleton->bones[1].x, float(c.x));
        EXPECT_FLOAT_EQ(data ? s->m_data->bones[1].rotation : s->m_skeleton->bones[1].rotation, 30);
    }
}

// A world position written with skeleton_bone_state_set is where the bone
// stands at the next pose, for the root bone (placed in the skeleton's own
// frame: its place and scale) as for the bones under it, on a scaled and
// turned instance. The root's place was taken in its own turned frame,
// relative to where it stood.
TEST_F(SkelCheck9Bones, WorldPositionsWrittenAreWhereTheBonesStand)
{
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheck9BonePage));
    i->m_imageXScale = 2;
    i->m_imageYScale = 1.5f;
    i->m_imageAngle = 30;
    Call("skeleton_animation_clear", {testval::Num(0)}, i);
    auto pose = [i] {
        CSkeletonInstance* s = SkeletonRun_Get(i);
        s->m_dirty = true;
        SkeletonRun_Pose(s, nullptr, nullptr, 0, i->m_x, i->m_y, i->m_imageXScale, i->m_imageYScale,
                         i->m_imageAngle);
    };
    pose();
    const int32_t map = DsMap_CreateWithPairs(0);
    for (const char* bone : {"root", "b1", "b2"}) {
        SCOPED_TRACE(bone);
        ASSERT_EQ(Call("skeleton_bone_state_get", {testval::Str(bone), testval::Num(map)}, i), 1);
        const double x = Get(map, "worldX") + 5, y = Get(map, "worldY") - 3;
        Put(map, "worldX", testval::Num(x));
        Put(map, "worldY", testval::Num(y));
        ASSERT_EQ(Call("skeleton_bone_state_set", {testval::Str(bone), testval::Num(map)}, i), 1);
        pose();
        ASSERT_EQ(Call("skeleton_bone_state_get", {testval::Str(bone), testval::Num(map)}, i), 1);
        EXPECT_NEAR(Get(map, "worldX"), x, 1e-3);
        EXPECT_NEAR(Get(map, "worldY"), y, 1e-3);
    }
    DsMap_DestroyIndex(map);
}

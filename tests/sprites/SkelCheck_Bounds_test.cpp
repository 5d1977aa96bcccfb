// The bounds built-ins work on the bounds of the skeleton as it stands when
// they are called: a state never posed, or one whose box attachment a
// script has just cleared, answers from its current attachments.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonSprites.h"
#include "Builtins.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// A page without texture: the draws batch nothing a later test would flush.
TPageEntry g_SkelCheckBoundsPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

int32_t SkelCheckBounds_AddSprite() { return SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheckBoundsPage); }

struct SkelCheckBounds : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"skel"}}));
        room->m_speed = 30;
        Sprite_InstallHooks();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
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
    double Number(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
    std::vector<double> Numbers(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        std::vector<double> out;
        for (int32_t i = 0; KindOf(&r) == VALUE_ARRAY && i < Array_Length(r.pRefArray); ++i) {
            RValue* e = Array_ItemPtr(r.pRefArray, i);
            out.push_back(KindOf(e) == VALUE_STRING ? -999 : RValue_ToReal(e));
        }
        RValue_Release(&r);
        return out;
    }
};

}  // namespace

TEST_F(SkelCheckBounds, BoundsOfAStateNeverPosedAreTheSetupPoseAtTheOrigin)
{
    // No skeleton drawn yet in this program run: the kit still points bones' y up.
    Skel_SetYDown(false);
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelCheckBounds_AddSprite());
    ASSERT_NE(SkeletonRun_Get(i), nullptr);
    EXPECT_EQ(Number("skeleton_get_num_bounds", {}, i), 1);
    // The box (10 x 10 about b1, 10 along the root and 5 below it) at the skeleton's origin.
    const std::vector<double> box = Numbers("skeleton_get_minmax", {}, i);
    const double want[4] = {10, -10, 20, 0};
    ASSERT_EQ(box.size(), 4u);
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(box[k], want[k], 1e-4) << k;
    const std::vector<double> polygon = Numbers("skeleton_get_bounds", {Real(0)}, i);
    ASSERT_EQ(polygon.size(), 10u);
    EXPECT_EQ(polygon[0], 4);
}

TEST_F(SkelCheckBounds, AClearedBoxLeavesNoBounds)
{
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelCheckBounds_AddSprite());
    CSkeletonInstance* s = SkeletonRun_Get(i);
    ASSERT_NE(s, nullptr);
    SkeletonRun_Pose(s, i, nullptr, 0, 100, 50, 1, 1, 0);
    ASSERT_EQ(Number("skeleton_get_num_bounds", {}, i), 1);
    const std::vector<double> box = Numbers("skeleton_get_minmax", {}, i);
    const double want[4] = {110, 40, 120, 50};
    ASSERT_EQ(box.size(), 4u);
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(box[k], want[k], 1e-4) << k;
    Number("skeleton_attachment_set", {Text("box"), Real(-1)}, i);
    EXPECT_EQ(Number("skeleton_get_num_bounds", {}, i), 0);
    EXPECT_EQ(Numbers("skeleton_get_minmax", {}, i), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(Numbers("skeleton_get_bounds", {Real(0)}, i).size(), 2u);  // [0, ""]
}

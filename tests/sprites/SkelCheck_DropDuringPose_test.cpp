// Animation Event handlers that change the drawing instance's sprite while a
// pose runs from a draw_skeleton or draw_skeleton_instance call or a
// collision test in its Draw event: the state goes (when the pose is over)
// and nothing touches it afterwards.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonSprites.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Collision.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// A page without texture: the draws batch nothing a later test would flush.
TPageEntry g_SkelCheckPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

int32_t SkelCheck_AddSprite(const char* json) { return SkelFixture_AddSprite(json, &g_SkelCheckPage); }

int g_SkelCheckDrops = 0;

void SkelCheck_DropSprite(CInstance* self, CInstance*)
{
    ++g_SkelCheckDrops;
    self->SetSpriteIndex(-1);
}

struct SkelCheckDrop : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"swapper", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, SkelCheck_DropSprite}}},
                              ObjectDef{"other"}}));
        room->m_speed = 30;
        Sprite_InstallHooks();
        SpriteCollision_InstallMaskTests();
        CollisionTree_Reset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
        Skel_SetYDown(true);
        g_pSkeletonGameFps = [] { return 30.0; };
        g_SkelCheckDrops = 0;
    }
    void TearDown() override
    {
        g_DrawCurrentInstance = nullptr;
        g_ErrorSuppress = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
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
    // A swapper at (100, 50) showing the fixture, its state made at frame 0
    // and about to be posed at frame 10 (0.333 s: the "step" key at 0.25 s fires).
    CInstance* MakeSwapper(int32_t sprite)
    {
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        EXPECT_NE(SkeletonRun_Get(i), nullptr);
        i->m_imageSpeed = 0;
        i->m_imageIndex = 10;
        return i;
    }
};

}  // namespace

// draw_skeleton of the instance's own sprite from its Draw event poses the
// instance's state; the key event's handler lets go of it.
TEST_F(SkelCheckDrop, DrawSkeletonOfTheOwnSpriteWhoseEventDropsTheState)
{
    const int32_t sprite = SkelCheck_AddSprite(kSkelFixtureJson);
    CInstance* i = MakeSwapper(sprite);
    g_DrawCurrentInstance = i;
    RValue r = CallBuiltin("draw_skeleton",
                           {Real(sprite), Text("walk"), Text("default"), Real(10), Real(100), Real(50), Real(1),
                            Real(1), Real(0), Real(0xFFFFFF), Real(1)},
                           i, i);
    RValue_Release(&r);
    EXPECT_EQ(g_SkelCheckDrops, 1);
    EXPECT_EQ(i->m_spriteIndex, -1);
    EXPECT_EQ(i->m_skeleton, nullptr);
}

// Collision tests pose the state at the instance's image index; a key event
// reaching the drawing instance may drop that very state.
TEST_F(SkelCheckDrop, CollisionTestsWhoseEventDropsTheState)
{
    const int32_t sprite = SkelCheck_AddSprite(kSkelFixtureJson);
    const char* names[] = {"point", "line", "rectangle", "ellipse", "bbox", "skeleton"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        g_SkelCheckDrops = 0;
        CInstance* i = MakeSwapper(sprite);
        g_DrawCurrentInstance = i;
        bool hit = true;
        const std::string n = name;
        if (n == "point") hit = i->CollisionPoint(115, 45, true);
        else if (n == "line") hit = i->CollisionLine(100, 45, 130, 45, true);
        else if (n == "rectangle") hit = i->CollisionRectangle(111, 41, 120, 49, true);
        else if (n == "ellipse") hit = i->CollisionEllipse(105, 40, 125, 50, true);
        else if (n == "bbox") {
            float box[4] = {};
            hit = g_SkeletonCollisionTests.bbox(i, box);
        } else {
            CInstance* other = Create(1, 105, 50);
            other->SetSpriteIndex(sprite);
            hit = g_SkeletonCollisionTests.skeleton(i, other);
        }
        // The state is gone: the test has nothing left to hit.
        EXPECT_FALSE(hit);
        EXPECT_EQ(g_SkelCheckDrops, 1);
        EXPECT_EQ(i->m_skeleton, nullptr);
        g_DrawCurrentInstance = nullptr;
    }
}

// draw_skeleton_instance poses a copy of the instance's state; a key event of
// that pose reaching the drawing instance may let go of the state copied.
TEST_F(SkelCheckDrop, DrawSkeletonInstanceWhoseEventDropsTheSource)
{
    const int32_t sprite = SkelCheck_AddSprite(kSkelFixtureJson);
    CInstance* i = MakeSwapper(sprite);
    g_DrawCurrentInstance = i;
    RValue r = CallBuiltin("draw_skeleton_instance",
                           {Real(i->m_id), Text("walk"), Text("default"), Real(10), Real(100), Real(50), Real(1),
                            Real(1), Real(0), Real(0xFFFFFF), Real(1)},
                           i, i);
    RValue_Release(&r);
    EXPECT_EQ(g_SkelCheckDrops, 1);
    EXPECT_EQ(i->m_skeleton, nullptr);
}

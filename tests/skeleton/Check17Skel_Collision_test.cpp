// The skeleton collision tests that scan pixels (an ellipse, another
// instance's sprite) on poses and instances whose numbers leave the pixel
// grid: a sprite instance shrunk to a scale of 0, a bone turned by no number
// (NaN through skeleton_bone_state_set) and a skeleton scaled past the
// integer range, called through the table as a game's collision checks are.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Conversions.h"
#include "library/DsMap.h"
#include "objects/Geometry.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

namespace {

TPageEntry g_Check17SkelHitPage{};

struct Check17SkelHit : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        m_namesWere = Code_Variable_NameMapExists();
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"skel"}, ObjectDef{"dot"}}));
    }
    void TearDown() override
    {
        g_ErrorAbortRequested = false;
        skelgame::SkeletonGameTest::TearDown();
        if (!m_namesWere && Code_Variable_NameMapExists()) Code_Variable_Free();
    }
    // The fixture skeleton at (100, 50), standing still: its bounding box
    // covers x 110..120, y 40..50.
    CInstance* Skeleton()
    {
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Check17SkelHitPage));
        i->m_imageSpeed = 0;
        return i;
    }
    // An instance of object 1 showing a solid 4 x 4 square about its middle.
    CInstance* Dot(float x, float y)
    {
        auto* sprite = new CSprite();
        sprite->SetBitmapFrames({SpriteBitmap(4, 4, 0xFFFFFFFFu)}, 2, 2);
        CInstance* i = Create(1, x, y);
        i->SetSpriteIndex(Sprite_Add(sprite));
        return i;
    }
    double Call(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
    bool m_namesWere = false;
};

}  // namespace

// A square shrunk to nothing covers no pixel of the skeleton's box, however
// it was shrunk; at its full size it does.
TEST_F(Check17SkelHit, ASpriteShrunkToNothingMeetsNoSkeleton)
{
    CInstance* skel = Skeleton();
    const struct {
        float scale;
        bool hit;
    } cases[] = {{1, true}, {0, false}, {1e-30f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        CInstance* dot = Dot(115.5f, 45.5f);
        dot->m_imageXScale = dot->m_imageYScale = c.scale;
        Compute_BoundingBox(dot, false);
        EXPECT_EQ(Collision_Instance(skel, dot, true), c.hit);
        EXPECT_EQ(Call("place_meeting", {testval::Num(115.5), testval::Num(45.5), testval::Num(0)}, dot),
                  c.hit ? 1.0 : 0.0);
    }
}

// A bone turned by no number leaves the box nowhere: the ellipse and the
// sprite find nothing to meet.
TEST_F(Check17SkelHit, ABoneTurnedByNoNumberMeetsNothing)
{
    CInstance* skel = Skeleton();
    const int32_t map = DsMap_CreateWithPairs(0);
    {
        DsLock lock;
        RValue k = testval::Str("angle"), v = testval::Num(NAN);
        DsMap_Get(map)->Replace(&k, &v);
        RValue_Release(&k);
    }
    ASSERT_EQ(Call("skeleton_bone_state_set", {testval::Str("root"), testval::Num(map)}, skel), 1);
    DsMap_DestroyIndex(map);
    EXPECT_EQ(Call("collision_ellipse", {testval::Num(105), testval::Num(40), testval::Num(125), testval::Num(50),
                                          testval::Num(0), testval::Num(1), testval::Num(0)},
                   skel),
              -4);  // noone
    CInstance* dot = Dot(115.5f, 45.5f);
    EXPECT_FALSE(Collision_Instance(skel, dot, true));
}

// A skeleton scaled past the integer range meets a sprite instance far out
// inside its box; an ellipse there is scanned in whole pixels it can name
// and meets it too.
TEST_F(Check17SkelHit, ASkeletonScaledPastTheIntegerRangeMeetsWhatItCovers)
{
    CInstance* skel = Skeleton();
    skel->m_imageXScale = skel->m_imageYScale = 1e12f;
    Compute_BoundingBox(skel, false);
    CInstance* dot = Dot(1.5e13f, 0);
    EXPECT_TRUE(Collision_Instance(skel, dot, true));
    EXPECT_TRUE(skel->CollisionEllipse(1.5e13f, -10, 1.5e13f + 2e6f, 10, true));
}

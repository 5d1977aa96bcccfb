// The frame count of a skeletal sprite as the game sees it: image_number of
// an instance showing one is the length of the animation on its track 0
// (not the sprite's "no end" count), the animation step wraps image_index
// there with its Animation End event, a change of animation keeps the place
// in it, and background elements wrap and reduce their index by the sprite's
// animation.
#include <cstring>
#include <memory>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonSprites.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Variable_BuiltIn.h"
#include "data/Header.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_GameStep.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// A page without texture: nothing reaches a GPU.
TPageEntry g_SkelFramesPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

// The fixture's animations: "walk" (its first) lasts 1 s, "jump" 0.5 s; at
// the game speed of 30 frames a second they are 30 and 15 frames long.
constexpr float kSkelFramesWalk = 30, kSkelFramesJump = 15;

int32_t SkelFrames_AddSprite()
{
    // One frame a game frame: the step adds image_speed, and frames count at
    // the game speed.
    const int32_t index = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelFramesPage, 1);
    Sprite_Data(index)->m_playbackSpeedType = 1;
    return index;
}

int g_SkelFramesEnds = 0;

void SkelFrames_CountEnd(CInstance*, CInstance*) { ++g_SkelFramesEnds; }

struct SkelFrames : GameTest {
    int32_t sprite = -1;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"dancer", -1, {{EVENT_OTHER, OTHER_ANIMATION_END, SkelFrames_CountEnd}}}}));
        room->m_speed = 30;
        g_GameHeader.version2 = true;
        Sprite_InstallHooks();
        Room_InstallHooks();
        Variable_BuiltIn_Init();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
        g_pSkeletonGameFps = [] { return 30.0; };
        g_SkelFramesEnds = 0;
        sprite = SkelFrames_AddSprite();
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        Variable_BuiltIn_Free();
        GameTest::TearDown();
        Sprite_Init();
    }
    static RValue Num(double d)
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
    static double Real(RValue r)
    {
        const double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : -12345;
        RValue_Release(&r);
        return d;
    }
    static double Var(CInstance* i, const char* name)
    {
        RValue r;
        RValue_InitUndefined(&r);
        EXPECT_TRUE(Variable_GetBuiltIn(i, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r)) << name;
        return Real(r);
    }
    CInstance* MakeDancer()
    {
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        return i;
    }
};

}  // namespace

// image_number follows the animation on track 0: the first animation of a
// new state, the one skeleton_animation_set chose after that; the sprite
// itself still reports its endless count.
TEST_F(SkelFrames, ImageNumberIsTheLengthOfTrackZero)
{
    CInstance* i = MakeDancer();
    EXPECT_EQ(Var(i, "image_number"), kSkelFramesWalk);
    Real(CallBuiltin("skeleton_animation_set", {Text("jump")}, i, i));
    EXPECT_EQ(Var(i, "image_number"), kSkelFramesJump);
    EXPECT_EQ(Real(CallBuiltin("sprite_get_number", {Num(sprite)}, i, i)), 2147483647.0);
    // Frames count at the sprite's rate: its own when given per second.
    Sprite_Data(sprite)->m_playbackSpeedType = 0;
    Sprite_Data(sprite)->m_playbackSpeed = 60;
    EXPECT_EQ(Var(i, "image_number"), 2 * kSkelFramesJump);
    // Without a sprite there are no frames.
    i->SetSpriteIndex(-1);
    EXPECT_EQ(Var(i, "image_number"), 0);
}

// The animation step wraps image_index by the animation's length, once a
// step, forwards and backwards, and each wrap performs Animation End.
TEST_F(SkelFrames, AnimationStepWrapsWithAnimationEnd)
{
    CInstance* i = MakeDancer();
    const struct {
        float index, speed, after;
        int ends;
    } cases[] = {
        {28.5f, 1, 29.5f, 0},   // inside the animation: no wrap
        {29.5f, 1, 0.5f, 1},    // past its end
        {0.5f, -1, 29.5f, 1},   // below its start
        {10.0f, 0, 10.0f, 0},   // standing still
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        g_SkelFramesEnds = 0;
        i->m_imageIndex = c.index;
        i->m_imageSpeed = c.speed;
        Instance_AdvanceAnimation(i);
        EXPECT_FLOAT_EQ(i->m_imageIndex, c.after);
        EXPECT_EQ(g_SkelFramesEnds, c.ends);
    }
    // The shorter animation wraps sooner.
    Real(CallBuiltin("skeleton_animation_set", {Text("jump")}, i, i));
    g_SkelFramesEnds = 0;
    i->m_imageIndex = 14.5f;
    i->m_imageSpeed = 1;
    Instance_AdvanceAnimation(i);
    EXPECT_FLOAT_EQ(i->m_imageIndex, 0.5f);
    EXPECT_EQ(g_SkelFramesEnds, 1);
}

// A change of the animation's length between reads of image_index keeps the
// place in the animation: the index scales by new length / old length. (An
// animation set without a mix starts again at frame 0.)
TEST_F(SkelFrames, ImageIndexScalesWithTheAnimationsLength)
{
    CInstance* i = MakeDancer();
    Real(CallBuiltin("skeleton_animation_mix", {Text("walk"), Text("jump"), Num(0.2)}, i, i));
    Real(CallBuiltin("skeleton_animation_mix", {Text("jump"), Text("walk"), Num(0.2)}, i, i));
    i->m_imageSpeed = 0;
    i->m_imageIndex = 12;
    EXPECT_EQ(Var(i, "image_index"), 12);
    // Posed (drawn) at that frame, so that the next animation mixes in.
    SkeletonRun_Pose(SkeletonRun_Get(i), i, nullptr, 12, 100, 50, 1, 1, 0);
    Real(CallBuiltin("skeleton_animation_set", {Text("jump")}, i, i));
    EXPECT_EQ(Var(i, "image_index"), 6);
    EXPECT_FLOAT_EQ(SkeletonRun_Get(i)->m_lastFrame, 6);
    SkeletonRun_Pose(SkeletonRun_Get(i), i, nullptr, 7, 100, 50, 1, 1, 0);
    Real(CallBuiltin("skeleton_animation_set", {Text("walk")}, i, i));
    EXPECT_EQ(Var(i, "image_index"), 12);
    // A new sprite starts counting afresh.
    i->SetSpriteIndex(-1);
    i->SetSpriteIndex(sprite);
    i->m_imageIndex = 3;
    EXPECT_EQ(Var(i, "image_index"), 3);
}

// A bitmap sprite keeps no count to scale from: its frames growing under an
// instance leave the index where it is, and reading it changes nothing of
// the instance (a read in a Draw event leaves the state a rollback saved).
TEST_F(SkelFrames, ABitmapSpritesIndexIsReadAsItIs)
{
    auto* bitmap = new CSprite();
    bitmap->m_frameCount = 4;
    const int32_t index = Sprite_Add(bitmap);
    CInstance* i = MakeDancer();
    i->SetSpriteIndex(index);
    i->m_imageIndex = 3;
    EXPECT_EQ(Var(i, "image_index"), 3);
    EXPECT_EQ(Var(i, "image_number"), 4);
    bitmap->m_frameCount = 8;
    EXPECT_EQ(Var(i, "image_index"), 3);
    EXPECT_EQ(Var(i, "image_number"), 8);
    EXPECT_EQ(i->m_cachedFrameCount, -1);
}

// A background element on a skeletal sprite: layer_background_index reduces
// the index by its animation's frames, and the layer step wraps it there.
TEST_F(SkelFrames, BackgroundRunsOverTheSpritesAnimation)
{
    const double layer = Real(CallBuiltin("layer_create", {Num(0), Text("Sky")}));
    const double id = Real(CallBuiltin("layer_background_create", {Num(layer), Num(sprite)}));
    ASSERT_GE(id, 0);
    const struct {
        double given, stored;
    } cases[] = {{40, 10}, {-31, -1}, {29.5, 29.5}, {30, 0}};
    for (const auto& c : cases) {
        Real(CallBuiltin("layer_background_index", {Num(id), Num(c.given)}));
        EXPECT_EQ(Real(CallBuiltin("layer_background_get_index", {Num(id)})), c.stored) << c.given;
    }
    // Speed 30 a second at 30 frames a second: one frame a step.
    Real(CallBuiltin("layer_background_speed", {Num(id), Num(30)}));
    Real(CallBuiltin("layer_background_index", {Num(id), Num(29.5)}));
    Room_UpdateLayers(room, 30);
    EXPECT_EQ(Real(CallBuiltin("layer_background_get_index", {Num(id)})), 0.5);
}

// A skeletal sprite counted in frames per second (30) in a game running at
// 60: the instance's image_index moves half a frame a step. Whichever pose
// of the step comes first (a collision test, the bounding box, the draw or a
// draw_skeleton of the instance's sprite in its Draw event) moves the tracks
// by that frame at the sprite's rate; all but the draw took the game speed,
// and the animation ran at half its speed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"
#include "sprites/Sprite_Collision.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_SkelCheck9RatePage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

RValue SkelCheck9Rate_Real(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue SkelCheck9Rate_Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

struct SkelCheck9Rate : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // The sprite counts 30 frames a second, the game 60.
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"skel"}}, 60));
        room->m_speed = 30;
        SpriteCollision_InstallMaskTests();
        CollisionTree_Reset();
    }
    void TearDown() override
    {
        CollisionTree_Reset();
        CollisionTree_Free();
        skelgame::SkeletonGameTest::TearDown();
    }
    double Call(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = CallBuiltin(name, std::move(args), i, i);
        const double d = RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
};

}  // namespace

TEST_F(SkelCheck9Rate, TheFirstPoseOfAStepMovesTheTracksAtTheSpritesRate)
{
    enum First { DRAW, COLLISION_POINT, BOUNDING_BOX, DRAW_SKELETON };
    for (const First first : {DRAW, COLLISION_POINT, BOUNDING_BOX, DRAW_SKELETON}) {
        SCOPED_TRACE(int(first));
        const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheck9RatePage);
        Sprite_Data(sprite)->m_playbackSpeedType = 0;  // frames per second
        Sprite_Data(sprite)->m_playbackSpeed = 30;
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        ASSERT_NE(SkeletonRun_Get(i), nullptr);
        for (int step = 1; step <= 20; ++step) {
            i->m_imageIndex = 0.5f * float(step);
            if (first == COLLISION_POINT) i->CollisionPoint(115, 45, true);
            if (first == BOUNDING_BOX) Compute_BoundingBox(i, false);
            if (first == DRAW_SKELETON) {
                // A Draw event drawing the instance's own sprite at its frame.
                std::vector<RValue> args = {SkelCheck9Rate_Real(sprite), SkelCheck9Rate_Text("walk"),
                                            SkelCheck9Rate_Text("default")};
                for (double v : {double(i->m_imageIndex), 100.0, 50.0, 1.0, 1.0, 0.0, double(0xFFFFFF), 1.0})
                    args.push_back(SkelCheck9Rate_Real(v));
                Call("draw_skeleton", std::move(args), i);
                continue;
            }
            Sprite_Data(sprite)->DrawInstance(i);
        }
        // Ten frames of 30 a second: a third of a second (counted at the game rate).
        EXPECT_NEAR(Call("skeleton_animation_get_frame", {SkelCheck9Rate_Real(0)}, i), SkeletonRun_GameRate() / 3,
                    1e-3);
    }
}

// A skeleton mask collides at its frame 0 whatever the instance's image
// index; an instance's own skeleton follows the index. "walk" turns the box
// (10 x 10 about (115, 45) at frame 0) by 30 degrees at frame 10: a point by
// its corner is then outside.
TEST_F(SkelCheck9Rate, ASkeletonMaskCollidesAtItsFrameZero)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheck9RatePage);
    for (const bool mask : {true, false}) {
        SCOPED_TRACE(mask);
        CInstance* i = Create(0, 100, 50);
        if (mask) i->SetMaskIndex(sprite);
        else i->SetSpriteIndex(sprite);
        for (const float frame : {0.0f, 10.0f}) {
            SCOPED_TRACE(frame);
            i->m_imageIndex = frame;
            Compute_BoundingBox(i, false);
            const bool turned = !mask && frame != 0;
            EXPECT_NEAR(i->m_bboxLeft, turned ? 108.17 : 110, 1e-2);
            EXPECT_NEAR(i->m_bboxBottom, turned ? 51.83 : 50, 1e-2);
            EXPECT_EQ(i->CollisionPoint(119, 41, true), !turned);
        }
    }
}

// skeleton_animation_set_position and _get_position are fractions of the
// animation whatever rate the sprite counts its frames at: the length was
// taken at the sprite's rate and the frame at the game's, so a sprite of 30
// frames a second in a 60 game was set to a quarter for a half (and a track
// at its middle read as its end).
TEST_F(SkelCheck9Rate, PositionsAreFractionsOfTheAnimation)
{
    for (const int32_t type : {0, 1}) {  // frames per second, per game frame
        SCOPED_TRACE(type);
        const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheck9RatePage);
        Sprite_Data(sprite)->m_playbackSpeedType = type;
        Sprite_Data(sprite)->m_playbackSpeed = type == 0 ? 30 : 1;
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        const double second = SkeletonRun_GameRate();  // "walk" lasts a second
        Call("skeleton_animation_set_position", {SkelCheck9Rate_Real(0), SkelCheck9Rate_Real(0.5)}, i);
        EXPECT_NEAR(Call("skeleton_animation_get_frame", {SkelCheck9Rate_Real(0)}, i), second / 2, 1e-3);
        EXPECT_NEAR(Call("skeleton_animation_get_position", {SkelCheck9Rate_Real(0)}, i), 0.5, 1e-6);
        Call("skeleton_animation_set_frame", {SkelCheck9Rate_Real(0), SkelCheck9Rate_Real(second * 0.8)}, i);
        EXPECT_NEAR(Call("skeleton_animation_get_position", {SkelCheck9Rate_Real(0)}, i), 0.8, 1e-6);
    }
}

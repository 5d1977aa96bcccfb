// The frame of the bitmap instance a skeleton meets: taken from its image
// index as the bitmap collisions and drawing take it (truncated toward zero,
// of no number frame 0, past the int32 range its whole value, wrapped into the
// frames), also for the indices past any frame a game can set.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "objects/Geometry.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

namespace {

TPageEntry g_Check25SkelFramePage{};

struct Check25Skel_OtherFrame : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"skel"}, ObjectDef{"dot"}}));
    }
    static int32_t Bitmap(std::vector<SpriteBitmap> frames, int32_t origin)
    {
        auto* sprite = new CSprite();
        sprite->SetBitmapFrames(std::move(frames), origin, origin);
        return Sprite_Add(sprite);
    }
};

}  // namespace

// The skeleton stands still at (100, 50): its bounding box covers x 110..120,
// y 40..50. The dot's frame 0 is solid, its frame 1 empty; placed inside the
// box it meets the skeleton exactly when the frame taken is 0 (an index past
// the integer range had no cast and ended the game; -0.5 took the empty
// frame, where the bitmap tests take the solid one).
TEST_F(Check25Skel_OtherFrame, TheDotsFrameIsTheOneItsBitmapCollisionsTake)
{
    CInstance* skel = Create(0, 100, 50);
    skel->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Check25SkelFramePage));
    skel->m_imageSpeed = 0;
    const int32_t dotSprite = Bitmap({SpriteBitmap(4, 4, 0xFFFFFFFFu), SpriteBitmap(4, 4, 0)}, 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double index;
        bool solid;  // the frame taken is frame 0
    } cases[] = {{0, true},     {1, false},      {1.75, false},  {-0.5, true}, {-1, false},
                 {1e10, true},  {-1e10, true},   {3e9, true},    {nan, true},  {double(INFINITY), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CInstance* dot = Create(1, 0, 0);
        dot->SetSpriteIndex(dotSprite);
        dot->m_imageIndex = float(c.index);
        EXPECT_EQ(Number("place_meeting", {testval::Num(115.5), testval::Num(45.5), testval::Num(0)}, dot), c.solid ? 1.0 : 0.0);
    }
}

// Three frames, only frame 0 solid (indices are floats: 3e9 + 256 is the next
// after 3e9 that differs mod 3): 3e9 is frame 0 (3e9 = 3 * 1e9), as drawing
// shows it, and NaN frame 0; held as an int32 both were the most negative
// integer, frame 1.
TEST_F(Check25Skel_OtherFrame, AnIndexPastTheInt32RangeKeepsItsWholeValue)
{
    CInstance* skel = Create(0, 100, 50);
    skel->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Check25SkelFramePage));
    skel->m_imageSpeed = 0;
    const int32_t dotSprite =
        Bitmap({SpriteBitmap(4, 4, 0xFFFFFFFFu), SpriteBitmap(4, 4, 0), SpriteBitmap(4, 4, 0)}, 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double index;
        bool solid;
    } cases[] = {{3e9, true}, {3e9 + 256, false}, {nan, true}, {-3e9, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CInstance* dot = Create(1, 0, 0);
        dot->SetSpriteIndex(dotSprite);
        dot->m_imageIndex = float(c.index);
        EXPECT_EQ(Number("place_meeting", {testval::Num(115.5), testval::Num(45.5), testval::Num(0)}, dot),
                  c.solid ? 1.0 : 0.0);
        EXPECT_EQ(Geometry_MaskFrame(dot) % 3 == 0, c.solid);
    }
}

// A skeletal instance whose bounding box is worked out between its frame
// step and its draw (it moved, the collision pass reads its box) still gets
// the Animation Events of the keys its animation passes.
#include <gtest/gtest.h>

#include "../objects/Event_TestGame.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "runner/Run_GameStep.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

namespace {

TPageEntry g_Check21SkelBoxPage{};
int32_t g_Check21SkelBoxHeard = 0;

void Check21SkelBox_Event(CInstance*, CInstance*) { ++g_Check21SkelBoxHeard; }

struct Check21SkelBoxEvents : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame(
            {ObjectDef{"skel", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, Check21SkelBox_Event}}}}));
        g_Check21SkelBoxHeard = 0;
    }
};

}  // namespace

// "walk" keys "step" at 0.25 s and 0.75 s: the frames of one second pass both (the step
// moves the image on at the sprite's speed against the game's).
TEST_F(Check21SkelBoxEvents, TheKeysReachTheInstanceWhoseBoxWasReadFirst)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check21SkelBoxPage);
    for (const bool readBox : {false, true}) {
        SCOPED_TRACE(readBox ? "box read before each draw" : "draws only");
        g_Check21SkelBoxHeard = 0;
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        i->m_imageSpeed = 1;
        for (int frame = 0; frame < 60; ++frame) {
            if (frame > 0) Instance_AdvanceAnimation(i);
            if (readBox) {
                i->SetPosition(i->m_x + 1, i->m_y);
                Compute_BoundingBox(i, false);
            }
            g_DrawCurrentInstance = i;
            g_pSpriteSkeletonDraw(Sprite_Data(sprite), i, i->GetImageIndex(), i->m_x, i->m_y, 1, 1, 0, 0xFFFFFF, 1);
            g_DrawCurrentInstance = nullptr;
        }
        EXPECT_EQ(g_Check21SkelBoxHeard, 2);
    }
}

// Which instances get the instance form of a Gesture event: those whose mask
// holds the point, tested pixel by pixel for precise masks, whatever their
// depth.
#include <algorithm>

#include "GestureGame.h"
#include "objects/Geometry.h"

using namespace gesturetest;

namespace {

constexpr int32_t kCheck31GesHalfSprite = 1;

// Sprite 0 is the plain 16 x 16 square; sprite 1 the same box with a precise
// mask whose pixels are set only in its right half.
bool Check31GesGetSprite(int32_t s, CollisionSprite* out)
{
    if (!square16::GetSprite(0, out)) return false;
    if (s == kCheck31GesHalfSprite) out->collisionKind = COLLISION_KIND_PRECISE;
    return s == 0 || s == kCheck31GesHalfSprite;
}
bool Check31GesExists(int32_t s) { return s == 0 || s == kCheck31GesHalfSprite; }
bool Check31GesRightHalf(const MaskPlacement& m, int32_t px, int32_t) { return px >= m.x; }

struct Check31GesMasks : GestureGame {
    SpriteMaskTests masks;
    void SetUp() override
    {
        GestureGame::SetUp();
        masks = g_SpriteMaskTests;
        g_pSpriteGetCollision = Check31GesGetSprite;
        g_pSpriteExists = Check31GesExists;
        g_SpriteMaskTests.point = Check31GesRightHalf;
    }
    void TearDown() override
    {
        g_SpriteMaskTests = masks;
        GestureGame::TearDown();
    }
    std::vector<int32_t> TappedAt(int32_t x, int32_t y)
    {
        s_gesturesSeen.clear();
        Frame({{0, x, y}});
        Frame({});
        Idle(10);
        std::vector<int32_t> ids;
        for (const GestureSeen* s : Of(GESTURE_TAP)) ids.push_back(s->instance);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(Check31GesMasks, TheInstanceFormGoesToEveryMaskUnderThePoint)
{
    // The pad (box 92-107) and a deeper pad over the same place, and one with
    // the half mask at (200, 100): box 192-207, pixels from x 200.
    CInstance* deeper = Create(0, 104, 100);
    deeper->m_spriteIndex = 0;
    deeper->m_depth = 100;
    pad->m_depth = -100;
    CInstance* half = Create(0, 200, 100);
    half->m_spriteIndex = kCheck31GesHalfSprite;
    const std::vector<int32_t> both = pad->m_id < deeper->m_id ? std::vector<int32_t>{pad->m_id, deeper->m_id}
                                                               : std::vector<int32_t>{deeper->m_id, pad->m_id};
    EXPECT_EQ(TappedAt(100, 100), both);
    EXPECT_EQ(TappedAt(94, 100), std::vector<int32_t>{pad->m_id});
    EXPECT_EQ(TappedAt(196, 100), std::vector<int32_t>{});  // in the box, off the mask's pixels
    EXPECT_EQ(TappedAt(204, 100), std::vector<int32_t>{half->m_id});
    EXPECT_EQ(TappedAt(300, 100), std::vector<int32_t>{});
    // The global form reaches its watcher wherever the tap was.
    EXPECT_EQ(Of(GESTURE_TAP + GESTURE_GLOBAL_OFFSET).size(), 1u);
}

}  // namespace

// The collision pass in whole-pixel box mode over a randomized scene that
// mixes whole-number boxes with nine-slice boxes that are not whole numbers:
// frame by frame it performs exactly the events that testing every pair
// finds, whether many instances moved (one walk of the tree would answer
// the float-mode searches) or few.
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "Event_TestGame.h"
#include "WrappedField.h"
#include "data/Header.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"

using namespace objtest;

namespace {

using Ck33CEvSceneEvent = std::pair<int32_t, int32_t>;  // self id, other id
std::vector<Ck33CEvSceneEvent> g_ck33CEvSceneEvents;

void Ck33CEvSceneRecord(CInstance* self, CInstance* other)
{
    g_ck33CEvSceneEvents.push_back({self->m_id, other->m_id});
}

bool Ck33CEvSceneHasEvent(const CInstance* self, const CInstance* other)
{
    return self->m_pObject && self->m_pObject->GetEvent(EVENT_COLLISION, other->m_objectIndex) != nullptr;
}

// Sprite 0: a 16 x 16 box about its centre; sprite 1: the same with
// nine-slice bounds, which make fractional boxes.
bool Ck33CEvSceneSprite(int32_t s, CollisionSprite* out)
{
    if (s != 0 && s != 1) return false;
    out->bboxLeft = 0;
    out->bboxTop = 0;
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 1;
    out->collisionKind = 0;
    out->nineSlice = s == 1;
    return true;
}
bool Ck33CEvSceneExists(int32_t s) { return s == 0 || s == 1; }
int32_t Ck33CEvSceneFrames(int32_t) { return 1; }
// Nine-slice bounds about the origin, scaled and a little off whole pixels.
bool Ck33CEvSceneNineSlice(int32_t, float sx, float sy, float out[4])
{
    out[0] = -8.25f * sx;
    out[1] = -8.25f * sy;
    out[2] = 7.6f * sx;
    out[3] = 7.6f * sy;
    return true;
}

// Types 0 and 1 collide with each other, 2 with itself, 3 with 0 (one way),
// 4 has no collision event; nothing is solid.
struct Ck33CEvWholeScene : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_pSpriteGetCollision = Ck33CEvSceneSprite;
        g_pSpriteExists = Ck33CEvSceneExists;
        g_pSpriteFrameCount = Ck33CEvSceneFrames;
        g_pSpriteNineSliceBBox = Ck33CEvSceneNineSlice;
        ASSERT_TRUE(LoadGame({ObjectDef{"a", -1, {{EVENT_COLLISION, 1, Ck33CEvSceneRecord}}},
                              ObjectDef{"b", -1, {{EVENT_COLLISION, 0, Ck33CEvSceneRecord}}},
                              ObjectDef{"c", -1, {{EVENT_COLLISION, 2, Ck33CEvSceneRecord}}},
                              ObjectDef{"d", -1, {{EVENT_COLLISION, 0, Ck33CEvSceneRecord}}}, ObjectDef{"e"}}));
        // (after the load, which takes the mode from the game's options)
        savedWholePixel = g_GameOptions.inclusiveBoundingBoxes;
        g_GameOptions.inclusiveBoundingBoxes = true;
        CollisionTree_Reset();
        g_ck33CEvSceneEvents.clear();
    }
    void TearDown() override
    {
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        g_GameOptions.inclusiveBoundingBoxes = savedWholePixel;
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        g_pSpriteNineSliceBBox = nullptr;
        GameTest::TearDown();
    }
    bool savedWholePixel = false;
};

TEST_F(Ck33CEvWholeScene, ThePassPerformsTheEventsOfEveryMeetingPairFrameByFrame)
{
    constexpr float kField = 300;
    std::mt19937 rng(3301);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<CInstance*> all, few;
    for (int i = 0; i < 150; ++i) {
        CInstance* inst = Create(i % 5, unit(rng) * kField, unit(rng) * kField);
        // Every third instance a nine-slice box, some of them scaled.
        inst->SetSpriteIndex(i % 3 == 0 ? 1 : 0);
        if (i % 6 == 0) {
            inst->SetImageXScale(1.3f);
            inst->SetImageYScale(0.7f);
        }
        float hs = 0.5f + unit(rng) * 4, vs = 0.5f + unit(rng) * 4;
        inst->SetHSpeed(rng() % 2 ? hs : -hs);
        inst->SetVSpeed(rng() % 2 ? vs : -vs);
        all.push_back(inst);
        if (i % 6 == 1) few.push_back(inst);
    }
    HandleCollision();  // enters everything
    int64_t total = 0, partial = 0;
    for (int frame = 0; frame < 120; ++frame) {
        wrappedfield::Move(frame % 3 == 2 ? few : all, kField);
        for (CInstance* i : all)
            if (i->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, false);
        std::vector<Ck33CEvSceneEvent> expected;
        for (size_t a = 0; a < all.size(); ++a)
            for (size_t b = a + 1; b < all.size(); ++b) {
                CInstance* m = all[a];
                CInstance* o = all[b];
                if (!Ck33CEvSceneHasEvent(m, o) && !Ck33CEvSceneHasEvent(o, m)) continue;
                if (!Collision_Instance(m, o, false)) continue;
                // Pairs that meet only within one's last partial pixel.
                if (m->m_bboxLeft > o->m_bboxRight || o->m_bboxLeft > m->m_bboxRight ||
                    m->m_bboxTop > o->m_bboxBottom || o->m_bboxTop > m->m_bboxBottom)
                    ++partial;
                if (Ck33CEvSceneHasEvent(m, o)) expected.push_back({m->m_id, o->m_id});
                if (Ck33CEvSceneHasEvent(o, m)) expected.push_back({o->m_id, m->m_id});
            }
        g_ck33CEvSceneEvents.clear();
        HandleCollision();
        std::vector<Ck33CEvSceneEvent> got = g_ck33CEvSceneEvents;
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, expected) << "frame " << frame;
        total += static_cast<int64_t>(got.size());
    }
    // Dense enough to mean something, with pairs that meet in a last pixel.
    EXPECT_GT(total, 200);
    EXPECT_GT(partial, 10);
}

}  // namespace

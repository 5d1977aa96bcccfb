// Collision events of many moving instances against a brute-force pass over
// every pair: each overlapping pair one of whose instances is a candidate,
// and whose objects (or their parents) have an event with each other, gets
// each side's event once per step.
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Event_TestGame.h"
#include "Square16Sprite.h"
#include "data/Header.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"

using namespace objtest;

namespace ck35collide_events {

std::map<std::pair<int32_t, int32_t>, int32_t> g_seen;  // (self id, other id) -> events

void Seen(CInstance* self, CInstance* other) { ++g_seen[{self->m_id, other->m_id}]; }

// ship has an event with rock (and so with boulder, rock's child); blob has
// one with blob (and so its child drop with both).
enum : int32_t { SHIP = 0, ROCK = 1, BOULDER = 2, BLOB = 3, DROP = 4, DUST = 5 };

struct Ck35CollideEvents : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        square16::Install();
        g_seen.clear();
        ASSERT_TRUE(LoadGame({ObjectDef{"ship", -1, {{EVENT_COLLISION, ROCK, Seen}}}, ObjectDef{"rock"},
                              ObjectDef{"boulder", ROCK}, ObjectDef{"blob", -1, {{EVENT_COLLISION, BLOB, Seen}}},
                              ObjectDef{"drop", BLOB}, ObjectDef{"dust"}}));
        CollisionTree_Reset();
    }
    void TearDown() override
    {
        g_GameOptions.inclusiveBoundingBoxes = false;
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        square16::Remove();
        GameTest::TearDown();
    }
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

    static bool HasEvent(const CInstance* a, const CInstance* b)
    {
        return a->m_pObject->GetEvent(EVENT_COLLISION, b->m_objectIndex) != nullptr;
    }

    // Runs steps in which each instance moves with the given odds (in 8).
    void Rounds(int32_t count, float size, int32_t moveOdds)
    {
        std::vector<CInstance*> all;
        for (int32_t k = 0; k < count; ++k) {
            CInstance* i = Create(Pick(SHIP, DUST), Uniform(0, size), Uniform(0, size));
            i->SetSpriteIndex(0);
            if (Pick(0, 3) == 0) i->SetImageXScale(Uniform(0.2f, 3));
            if (Pick(0, 5) == 0) i->SetImageAngle(Uniform(0, 360));
            all.push_back(i);
        }
        int32_t pairs = 0;
        for (int32_t step = 0; step < 30; ++step) {
            for (CInstance* i : all) {
                if (Pick(0, 7) >= moveOdds) continue;
                if (Pick(0, 3) == 0) i->SetPosition(Uniform(0, size), Uniform(0, size));
                else i->SetPosition(i->m_x + Uniform(-3, 3), i->m_y + Uniform(-3, 3));
            }
            // What the pass should meet: the candidates as the pass begins.
            Instance_UpdateDirtyBoundingBoxes();
            std::map<std::pair<int32_t, int32_t>, int32_t> want;
            for (size_t a = 0; a < all.size(); ++a)
                for (size_t b = a + 1; b < all.size(); ++b) {
                    CInstance *x = all[a], *y = all[b];
                    if (!CollisionList_Contains(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, x) &&
                        !CollisionList_Contains(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, y))
                        continue;
                    if (!HasEvent(x, y) && !HasEvent(y, x)) continue;
                    if (!Collision_Instance(x, y, false)) continue;
                    if (HasEvent(x, y)) want[{x->m_id, y->m_id}] = 1;
                    if (HasEvent(y, x)) want[{y->m_id, x->m_id}] = 1;
                    ++pairs;
                }
            g_seen.clear();
            HandleCollision();
            EXPECT_EQ(g_seen, want) << "step " << step << " of " << count << " instances";
            if (g_seen != want) return;
        }
        EXPECT_GT(pairs, 30);
    }

    std::mt19937 rng{35118};
};

TEST_F(Ck35CollideEvents, EveryInstanceMovingMeetsEachPairOnce) { Rounds(300, 400, 8); }
TEST_F(Ck35CollideEvents, SomeInstancesMovingMeetEachPairOnce) { Rounds(300, 400, 1); }
TEST_F(Ck35CollideEvents, AFewCrowdedInstancesMeetEachPairOnce) { Rounds(30, 60, 4); }
// Whole-pixel boxes meet one pixel further on.
TEST_F(Ck35CollideEvents, EveryWholePixelInstanceMovingMeetsEachPairOnce)
{
    g_GameOptions.inclusiveBoundingBoxes = true;
    Rounds(300, 400, 8);
}
TEST_F(Ck35CollideEvents, SomeWholePixelInstancesMovingMeetEachPairOnce)
{
    g_GameOptions.inclusiveBoundingBoxes = true;
    Rounds(300, 400, 1);
}

}  // namespace ck35collide_events

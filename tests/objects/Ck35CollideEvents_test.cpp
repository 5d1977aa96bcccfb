// Collision events of many moving instances against a brute-force pass over
// every pair: each overlapping pair one of whose instances is a candidate,
// and whose objects (or their parents) have an event with each other, gets
// each side's event once per step; also while the events themselves take
// instances out, move them and make new ones.
#include <cmath>
#include <functional>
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
std::function<void(CInstance*, CInstance*)> g_onSeen;

void Seen(CInstance* self, CInstance* other)
{
    ++g_seen[{self->m_id, other->m_id}];
    if (g_onSeen) g_onSeen(self, other);
}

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
        g_onSeen = nullptr;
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
                if (Pick(0, 19) == 0) i->SetSpriteIndex(i->m_spriteIndex == 0 ? -1 : 0);
                if (Pick(0, 49) == 0) i->SetPosition(Pick(0, 1) ? 1e30f : -INFINITY, Uniform(0, size));
                else if (Pick(0, 3) == 0) i->SetPosition(Uniform(0, size), Uniform(0, size));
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

// Events that destroy, deactivate, move, resize and create instances while
// the pass goes on: an instance gone before its pair's turn gets no event of
// that pair, a pair's two events come once each, and the pass reads nothing
// freed.
TEST_F(Ck35CollideEvents, EventsThatChangeTheRoomLeaveLaterPairsSound)
{
    std::vector<CInstance*> all;
    auto spawn = [&](float x, float y) {
        CInstance* i = Create(Pick(SHIP, DUST), x, y);
        i->SetSpriteIndex(0);
        all.push_back(i);
        return i;
    };
    for (int32_t k = 0; k < 200; ++k) spawn(Uniform(0, 200), Uniform(0, 200));
    std::set<int32_t> goneBefore;  // ids gone when an event of the pass ran
    bool late = false;
    g_onSeen = [&](CInstance* self, CInstance* other) {
        // The pair's first event: neither side was gone before it.
        if (!g_seen.count({other->m_id, self->m_id}) && (goneBefore.count(self->m_id) || goneBefore.count(other->m_id)))
            late = true;
        CInstance* victim = all[static_cast<size_t>(Pick(0, static_cast<int32_t>(all.size()) - 1))];
        switch (Pick(0, 9)) {
        case 0:
            if (!victim->IsSkipped()) Command_Destroy(victim);
            break;
        case 1:
            if (!victim->IsSkipped()) victim->Deactivate();
            break;
        case 2: victim->SetPosition(Uniform(0, 200), Uniform(0, 200)); break;
        case 3: victim->SetImageXScale(Uniform(0.2f, 3)); break;
        case 4:
            if (all.size() < 300) spawn(other->m_x + Uniform(-8, 8), other->m_y + Uniform(-8, 8));
            break;
        default: break;
        }
        if (victim->IsSkipped()) goneBefore.insert(victim->m_id);
    };
    int32_t events = 0;
    for (int32_t step = 0; step < 40; ++step) {
        for (CInstance* i : all)
            if (!i->IsSkipped() && Pick(0, 3) == 0) i->SetPosition(i->m_x + Uniform(-4, 4), i->m_y + Uniform(-4, 4));
        goneBefore.clear();
        for (CInstance* i : all)
            if (i->IsSkipped()) goneBefore.insert(i->m_id);
        g_seen.clear();
        HandleCollision();
        EXPECT_FALSE(late) << "step " << step;
        for (const auto& [pair, n] : g_seen) EXPECT_EQ(n, 1) << pair.first << ">" << pair.second << " step " << step;
        events += static_cast<int32_t>(g_seen.size());
        // Some come back; the destroyed leave the room.
        for (CInstance* i : all)
            if ((i->m_instanceFlags & INSTANCE_DEACTIVATED) && Pick(0, 1) == 0) i->Activate();
        UpdateActiveLists();
        g_RunRoom->RemoveDestroyedInstances(false);
        std::erase_if(all, [](CInstance* i) { return Instance_FindById(i->m_id) != i; });
        if (all.empty()) break;
    }
    EXPECT_GT(events, 100);
}

}  // namespace ck35collide_events

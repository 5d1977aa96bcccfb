// Collision events seen from the game: one pair of events per overlapping
// pair and step, whichever side is searched first, also when an event
// destroys, deactivates or moves another instance of a pair still to come.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Event_TestGame.h"
#include "Square16Sprite.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Command_Instance.h"

using namespace objtest;

namespace colltree_events {

// "self>other" per Collision event, in order.
std::vector<std::string> g_hits;
std::function<void(CInstance*, CInstance*)> g_onHit;

void Hit(CInstance* self, CInstance* other)
{
    g_hits.push_back(std::to_string(self->m_id) + ">" + std::to_string(other->m_id));
    if (g_onHit) g_onHit(self, other);
}

enum : int32_t { SHIP = 0, ROCK = 1, BLOB = 2 };

// ship and rock each have a Collision event with the other; blob collides
// with blobs.
struct CollTreeCheckEvents : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        square16::Install();
        g_hits.clear();
        g_onHit = nullptr;
        ASSERT_TRUE(LoadGame({ObjectDef{"ship", -1, {{EVENT_COLLISION, ROCK, Hit}}},
                              ObjectDef{"rock", -1, {{EVENT_COLLISION, SHIP, Hit}}},
                              ObjectDef{"blob", -1, {{EVENT_COLLISION, BLOB, Hit}}}}));
        CollisionTree_Reset();
    }
    void TearDown() override
    {
        g_onHit = nullptr;
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        square16::Remove();
        GameTest::TearDown();
    }
    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(0);
        return i;
    }
    static std::string Pair(const CInstance* a, const CInstance* b)
    {
        return std::to_string(a->m_id) + ">" + std::to_string(b->m_id);
    }
    // How often each side saw the other in the hits logged.
    static int32_t Count(const CInstance* self, const CInstance* other)
    {
        return static_cast<int32_t>(std::count(g_hits.begin(), g_hits.end(), Pair(self, other)));
    }
};

TEST_F(CollTreeCheckEvents, EachOverlappingPairGetsItsTwoEventsOncePerStep)
{
    // Three blobs on one spot (each pair once, either side may be the mover),
    // a ship between two rocks whose types both have the event.
    CInstance* b1 = Make(BLOB, 0, 0);
    CInstance* b2 = Make(BLOB, 4, 0);
    CInstance* b3 = Make(BLOB, 0, 4);
    CInstance* s = Make(SHIP, 200, 0);
    CInstance* r1 = Make(ROCK, 190, 0);
    CInstance* r2 = Make(ROCK, 210, 0);
    for (int32_t step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        g_hits.clear();
        HandleCollision();
        for (auto [a, b] : {std::pair{b1, b2}, {b1, b3}, {b2, b3}, {s, r1}, {s, r2}}) {
            EXPECT_EQ(Count(a, b), 1) << Pair(a, b);
            EXPECT_EQ(Count(b, a), 1) << Pair(b, a);
        }
        EXPECT_EQ(Count(r1, r2) + Count(r2, r1), 0);  // rocks have no event with rocks
        EXPECT_EQ(g_hits.size(), 10u);
        // Mover first, then the other side: the two events of a pair follow each other.
        for (size_t k = 0; k + 1 < g_hits.size(); k += 2) {
            const std::string& first = g_hits[k];
            const std::string& second = g_hits[k + 1];
            const size_t a = first.find('>'), b = second.find('>');
            EXPECT_EQ(first.substr(0, a), second.substr(b + 1)) << first << " " << second;
            EXPECT_EQ(first.substr(a + 1), second.substr(0, b)) << first << " " << second;
        }
    }
}

TEST_F(CollTreeCheckEvents, AnEventThatDestroysOrDeactivatesALaterPairsInstanceEndsThatPair)
{
    for (const bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        g_hits.clear();
        CollisionTree_Reset();
        CInstance* s = Make(SHIP, 0, 0);
        CInstance* r1 = Make(ROCK, 4, 0);
        CInstance* r2 = Make(ROCK, -4, 0);
        // The first event of the step takes whichever rock is not in it out.
        g_onHit = [&](CInstance* self, CInstance* other) {
            CInstance* rock = self == s ? other : self;
            CInstance* gone = rock == r1 ? r2 : r1;
            if (destroy) Command_Destroy(gone);
            else gone->m_instanceFlags |= INSTANCE_DEACTIVATED;
            g_onHit = nullptr;
        };
        HandleCollision();
        ASSERT_EQ(g_hits.size(), 2u);
        const bool firstWasR1 = Count(s, r1) == 1;
        CInstance* kept = firstWasR1 ? r1 : r2;
        CInstance* gone = firstWasR1 ? r2 : r1;
        EXPECT_EQ(Count(s, kept), 1);
        EXPECT_EQ(Count(kept, s), 1);
        EXPECT_EQ(Count(s, gone) + Count(gone, s), 0);
        // And in the next steps too; the pair that is left goes on.
        g_hits.clear();
        HandleCollision();
        HandleCollision();
        EXPECT_EQ(Count(s, gone) + Count(gone, s), 0);
        EXPECT_EQ(Count(s, kept), 2);
        EXPECT_EQ(Count(kept, s), 2);
        for (CInstance* i : {s, r1, r2}) {
            i->m_instanceFlags &= ~INSTANCE_DEACTIVATED;
            if (!(i->m_instanceFlags & INSTANCE_DESTROYED)) Command_Destroy(i);
            i->RemoveFromCollisionTree();
        }
    }
}

TEST_F(CollTreeCheckEvents, AnInstanceMovedAwayByAnEventCollidesNoMoreFromTheNextStep)
{
    CInstance* s = Make(SHIP, 0, 0);
    CInstance* r = Make(ROCK, 4, 0);
    CInstance* far = Make(ROCK, 500, 0);
    // The ship's event throws the rock far away, beside the third rock.
    g_onHit = [&](CInstance* self, CInstance* other) {
        if (self == s) other->SetPosition(504, 0);
    };
    HandleCollision();
    EXPECT_EQ(Count(s, r), 1);
    EXPECT_EQ(Count(r, s), 1);
    g_onHit = nullptr;
    g_hits.clear();
    HandleCollision();
    EXPECT_TRUE(g_hits.empty());
    // The ship follows it: it meets both rocks there.
    s->SetPosition(502, 0);
    HandleCollision();
    EXPECT_EQ(Count(s, r), 1);
    EXPECT_EQ(Count(s, far), 1);
    EXPECT_EQ(Count(r, s), 1);
    EXPECT_EQ(Count(far, s), 1);
    EXPECT_EQ(g_hits.size(), 4u);
}

}  // namespace colltree_events

namespace colltree_events {

// Against a solid instance both go back to where they were, the events run,
// then both move on by their speeds: they stay there unless that move
// collides again, tested at the places it put them.
TEST_F(CollTreeCheckEvents, AfterTheEventsASolidPairMovesOnUnlessItStillCollides)
{
    struct Case {
        const char* what;
        std::function<void(CInstance*)> event;  // the ship's event
        float x, hspeed;                        // the ship's after the step
    };
    const Case cases[] = {
        {"turned back", [](CInstance* s) { s->SetHSpeed(-s->m_hspeed); }, 8, -4},
        {"stopped", [](CInstance* s) { s->SetHSpeed(0); }, 12, 0},
        {"unchanged: still collides", [](CInstance*) {}, 12, 4},
        {"moved away", [](CInstance* s) { s->SetPosition(-20, 0); }, -16, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionTree_Reset();
        g_hits.clear();
        CInstance* s = Make(SHIP, 12, 0);  // box 4..20
        CInstance* r = Make(ROCK, 30, 0);  // box 22..38
        r->m_instanceFlags |= INSTANCE_SOLID;
        s->SetHSpeed(4);
        g_onHit = [&](CInstance* self, CInstance*) {
            if (self == s) c.event(s);
        };
        // The motion of the step: into the rock.
        s->m_xPrevious = 12;
        s->m_yPrevious = 0;
        s->SetPosition(16, 0);
        HandleCollision();
        EXPECT_EQ(g_hits.size(), 2u);
        EXPECT_EQ(s->m_x, c.x);
        EXPECT_EQ(s->m_hspeed, c.hspeed);
        EXPECT_EQ(r->m_x, 30);
        g_onHit = nullptr;
        for (CInstance* i : {s, r}) {
            Command_Destroy(i);
            i->RemoveFromCollisionTree();
        }
    }
}

}  // namespace colltree_events

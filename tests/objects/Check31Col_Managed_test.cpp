// Collision events of managed objects while a rollback game runs: every
// instance pair of each object pair with an event is tested, outside the
// tree, also against an object that is not managed and within one object.
#include <memory>
#include <string>
#include <vector>

#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Command_Instance.h"

using namespace objtest;

namespace {

std::vector<std::string> g_check31ColManagedHits;

void Check31ColManagedHit(CInstance* self, CInstance* other)
{
    g_check31ColManagedHits.push_back(std::to_string(self->m_id) + ">" + std::to_string(other->m_id));
}

enum : int32_t { MANAGED_SWARM = 0, MANAGED_HUNTER = 1, MANAGED_PREY = 2 };

// swarm collides with itself and is managed; hunter (managed) collides with
// prey (not managed).
struct Check31ColManaged : GameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"swarm", -1, {{EVENT_COLLISION, MANAGED_SWARM, Check31ColManagedHit}}},
                              ObjectDef{"hunter", -1, {{EVENT_COLLISION, MANAGED_PREY, Check31ColManagedHit}}},
                              ObjectDef{"prey"}}));
        sprites = std::make_unique<objcheck::SpriteHooks>();
        for (int32_t k : {MANAGED_SWARM, MANAGED_HUNTER}) Object_FindByIndex(k)->m_flags |= OBJECT_MANAGED;
        g_HasManagedObjects = true;
        Object_RebuildEventLists();  // the pairs of managed types
        CollisionTree_Reset();
        g_check31ColManagedHits.clear();
    }
    void TearDown() override
    {
        g_RollbackGameRunning = 0;
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        sprites.reset();
        GameTest::TearDown();
        g_HasManagedObjects = false;
    }
    CInstance* Make(int32_t obj, float x)
    {
        CInstance* i = Create(obj, x, 50);
        i->SetSpriteIndex(objcheck::SPRITE_BOX);
        return i;
    }
    static std::string Pair(const CInstance* a, const CInstance* b)
    {
        return std::to_string(a->m_id) + ">" + std::to_string(b->m_id);
    }
};

}  // namespace

TEST_F(Check31ColManaged, ManagedPairsAreTestedPairByPairEachPass)
{
    g_RollbackGameRunning = 1;
    CInstance* a = Make(MANAGED_SWARM, 0);
    CInstance* b = Make(MANAGED_SWARM, 4);
    Make(MANAGED_SWARM, 500);
    CInstance* h = Make(MANAGED_HUNTER, 200);
    CInstance* p = Make(MANAGED_PREY, 204);
    for (int32_t step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        g_check31ColManagedHits.clear();
        HandleCollision();
        // A type paired with itself meets each pair from both sides; the
        // hunter and its prey once, hunter first, and never from the tree.
        std::vector<std::string> swarm, chase;
        for (const std::string& s : g_check31ColManagedHits)
            (s == Pair(h, p) || s == Pair(p, h) ? chase : swarm).push_back(s);
        EXPECT_EQ(swarm, (std::vector<std::string>{Pair(a, b), Pair(b, a), Pair(b, a), Pair(a, b)}));
        EXPECT_EQ(chase, (std::vector<std::string>{Pair(h, p)}));
    }
}

// Collision events after changes that are not moves: a new sprite, mask,
// scale or angle, an object change or a reactivation makes the instance's
// pairs current for the next pass even when nothing moved.
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Event_TestGame.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Command_Instance.h"
#include "objects/Geometry.h"

using namespace objtest;

namespace check31col_changes {

std::vector<std::string> g_check31ColHits;
std::function<void(CInstance*, CInstance*)> g_check31ColOnHit;

void Check31ColHit(CInstance* self, CInstance* other)
{
    g_check31ColHits.push_back(std::to_string(self->m_id) + ">" + std::to_string(other->m_id));
    if (g_check31ColOnHit) g_check31ColOnHit(self, other);
}

// Sprite 0: 16 x 16, origin in the middle; sprite 1: 80 x 80, origin in the
// middle; sprite 2: as sprite 0 with a precise mask in two frames.
bool Check31ColSprite(int32_t s, CollisionSprite* out)
{
    if (s < 0 || s > 2) return false;
    const int32_t size = s == 1 ? 80 : 16;
    out->bboxLeft = 0;
    out->bboxTop = 0;
    out->bboxRight = size - 1;
    out->bboxBottom = size - 1;
    out->originX = size / 2;
    out->originY = size / 2;
    out->frameCount = s == 2 ? 2 : 1;
    out->collisionKind = s == 2 ? COLLISION_KIND_PRECISE : 0;
    out->nineSlice = false;
    return true;
}
bool Check31ColExists(int32_t s) { return s >= 0 && s <= 2; }
int32_t Check31ColFrames(int32_t s) { return s == 2 ? 2 : 1; }
// Sprite 2's mask is empty in frame 0 and full in frame 1.
bool Check31ColMasks(const MaskPlacement& a, const MaskPlacement& b)
{
    return (a.sprite == 2 && a.frame == 1) || (b.sprite == 2 && b.frame == 1);
}

enum : int32_t { SHIP = 0, ROCK = 1, BLOB = 2, DUST = 3 };

struct Check31ColChanges : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_pSpriteGetCollision = Check31ColSprite;
        g_pSpriteExists = Check31ColExists;
        g_pSpriteFrameCount = Check31ColFrames;
        g_check31ColHits.clear();
        ASSERT_TRUE(LoadGame({ObjectDef{"ship", -1, {{EVENT_COLLISION, ROCK, Check31ColHit}}},
                              ObjectDef{"rock", -1, {{EVENT_COLLISION, SHIP, Check31ColHit}}},
                              ObjectDef{"blob", -1, {{EVENT_COLLISION, BLOB, Check31ColHit}}}, ObjectDef{"dust"}}));
        CollisionTree_Reset();
    }
    void TearDown() override
    {
        g_check31ColOnHit = nullptr;
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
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
    static int32_t Count(const CInstance* self, const CInstance* other)
    {
        return static_cast<int32_t>(std::count(g_check31ColHits.begin(), g_check31ColHits.end(), Pair(self, other)));
    }
};

TEST_F(Check31ColChanges, AChangeThatIsNoMoveMakesThePairsOfTheNextPass)
{
    struct Case {
        const char* what;
        std::function<void(CInstance*)> change;  // on the ship or the rock, at rest, apart
        bool onRock;
    };
    const Case cases[] = {
        {"bigger sprite", [](CInstance* i) { i->SetSpriteIndex(1); }, false},
        {"bigger mask", [](CInstance* i) { i->SetMaskIndex(1); }, false},
        {"wider scale", [](CInstance* i) { i->SetImageXScale(6); }, false},
        {"long side turned",
         [](CInstance* i) {
             i->SetImageYScale(6);
             i->SetImageAngle(90);
         },
         false},
        {"rock's sprite", [](CInstance* i) { i->SetSpriteIndex(1); }, true},
        {"rock's scale", [](CInstance* i) { i->SetImageXScale(6); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionTree_Reset();
        g_check31ColHits.clear();
        CInstance* s = Make(SHIP, 0, 0);   // box -8..7
        CInstance* r = Make(ROCK, 40, 0);  // box 32..47
        HandleCollision();
        HandleCollision();
        ASSERT_TRUE(g_check31ColHits.empty());
        c.change(c.onRock ? r : s);
        HandleCollision();
        EXPECT_EQ(Count(s, r) + Count(r, s), 2);
        // They go on colliding while they overlap.
        g_check31ColHits.clear();
        HandleCollision();
        EXPECT_EQ(Count(s, r) + Count(r, s), 2);
        for (CInstance* i : {s, r}) {
            Command_Destroy(i);
            i->RemoveFromCollisionTree();
        }
    }
}

TEST_F(Check31ColChanges, AnObjectChangeOrReactivationCollidesWhereTheInstanceStands)
{
    // A dust grain turned into a blob on top of another blob.
    CInstance* b = Make(BLOB, 0, 0);
    CInstance* d = Make(DUST, 4, 0);
    HandleCollision();
    HandleCollision();
    EXPECT_TRUE(g_check31ColHits.empty());
    d->SetObjectIndex(BLOB, true);
    d->SetSpriteIndex(0);  // the change took the new type's sprite (none)
    HandleCollision();
    EXPECT_EQ(Count(b, d) + Count(d, b), 2);

    // A rock deactivated on the ship, then activated again.
    g_check31ColHits.clear();
    CInstance* s = Make(SHIP, 300, 0);
    CInstance* r = Make(ROCK, 304, 0);
    r->SetActive(true);
    HandleCollision();
    HandleCollision();
    EXPECT_EQ(Count(s, r) + Count(r, s), 0);
    r->SetActive(false);
    HandleCollision();
    EXPECT_EQ(Count(s, r), 1);
    EXPECT_EQ(Count(r, s), 1);
}

TEST_F(Check31ColChanges, AFastMoverMeetsOnlyWhatItStandsOnAfterTheStep)
{
    CInstance* s = Make(SHIP, 0, 0);
    CInstance* r = Make(ROCK, 100, 0);
    HandleCollision();
    s->SetPosition(200, 0);  // jumped over the rock
    HandleCollision();
    EXPECT_TRUE(g_check31ColHits.empty());
    s->SetPosition(96, 0);
    HandleCollision();
    EXPECT_EQ(Count(s, r), 1);
    EXPECT_EQ(Count(r, s), 1);
}

// An instance of a precise mask in several frames stays a candidate: its
// mask may come to meet another's by its animation alone, with no move.
TEST_F(Check31ColChanges, APreciseAnimatedMaskIsSearchedEachPassWithoutMoving)
{
    const SpriteMaskTests saved = g_SpriteMaskTests;
    g_SpriteMaskTests = SpriteMaskTests{};
    g_SpriteMaskTests.sprite = Check31ColMasks;
    CInstance* s = Create(SHIP, 0, 0);
    s->SetSpriteIndex(2);
    CInstance* r = Make(ROCK, 4, 0);
    HandleCollision();
    HandleCollision();
    EXPECT_TRUE(g_check31ColHits.empty());
    s->m_imageIndex = 1;  // as the frame's animation advances it
    HandleCollision();
    EXPECT_EQ(Count(s, r), 1);
    EXPECT_EQ(Count(r, s), 1);
    g_SpriteMaskTests = saved;
}

// Children of two parents, one of which has the event with the other:
// only that side's children get it, every step while they overlap.
TEST_F(Check31ColChanges, ChildrenOfBothParentsCollideThroughTheParentsEvent)
{
    CollisionTree_Reset();
    ASSERT_TRUE(LoadGame({ObjectDef{"enemy", -1, {{EVENT_COLLISION, 2, Check31ColHit}}}, ObjectDef{"grunt", 0},
                          ObjectDef{"bullet"}, ObjectDef{"laser", 2}}));
    CollisionTree_Reset();
    CInstance* g = Make(1, 0, 0);
    CInstance* l = Make(3, 4, 0);
    CInstance* far = Make(3, 400, 0);
    for (int32_t step = 0; step < 3; ++step) HandleCollision();
    EXPECT_EQ(Count(g, l), 3);
    EXPECT_EQ(Count(l, g), 0);
    EXPECT_EQ(Count(g, far), 0);
    EXPECT_EQ(g_check31ColHits.size(), 3u);
}

// An instance made in a collision event on top of the pair collides from
// the next pass on, not in the pass that made it.
TEST_F(Check31ColChanges, AnInstanceMadeInACollisionEventCollidesFromTheNextPass)
{
    CInstance* s = Make(SHIP, 0, 0);
    CInstance* r = Make(ROCK, 4, 0);
    CInstance* made = nullptr;
    g_check31ColOnHit = [&made, this](CInstance* self, CInstance*) {
        if (made == nullptr && self->m_objectIndex == SHIP) made = Make(ROCK, -4, 0);
    };
    HandleCollision();
    g_check31ColOnHit = nullptr;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(g_check31ColHits.size(), 2u);
    EXPECT_EQ(Count(s, made) + Count(made, s), 0);
    g_check31ColHits.clear();
    HandleCollision();
    EXPECT_EQ(Count(s, made), 1);
    EXPECT_EQ(Count(made, s), 1);
    EXPECT_EQ(Count(s, r), 1);
    EXPECT_EQ(Count(r, s), 1);
    EXPECT_EQ(g_check31ColHits.size(), 4u);
}

// A room where a few instances move, jump, grow or shrink between passes and
// events throw instances elsewhere: each pass performs exactly the events of
// every overlapping pair of instances whose types collide, as a test of all
// pairs finds them (the boxes as they stood when the pass began).
TEST_F(Check31ColChanges, APassMeetsEveryCollidingPairWhileFewMoveAndEventsThrowOthers)
{
    constexpr float kField = 240;
    std::mt19937 rng(3131);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<CInstance*> all;
    for (int32_t n = 0; n < 160; ++n) all.push_back(Make(n % 4, unit(rng) * kField, unit(rng) * kField));
    // Now and then an event throws the other instance somewhere else.
    g_check31ColOnHit = [&rng](CInstance*, CInstance* other) {
        if (rng() % 9 == 0) other->SetPosition(static_cast<float>(rng() % 240), static_cast<float>(rng() % 240));
    };
    const auto hasEvent = [](const CInstance* a, const CInstance* b) {
        return a->m_pObject->GetEvent(EVENT_COLLISION, b->m_objectIndex) != nullptr;
    };
    int64_t total = 0;
    for (int32_t frame = 0; frame < 150; ++frame) {
        for (CInstance* i : all) {
            const uint32_t roll = rng() % 100;
            if (roll < 10) i->SetPosition(i->m_x + unit(rng) * 6 - 3, i->m_y + unit(rng) * 6 - 3);
            else if (roll < 12) i->SetPosition(unit(rng) * kField, unit(rng) * kField);
            else if (roll == 12) i->SetSpriteIndex(i->m_spriteIndex == 0 ? 1 : 0);
            else if (roll == 13) i->SetImageXScale(i->m_imageXScale == 1 ? 0.25f : 1);
        }
        for (CInstance* i : all) i->EnsureBoundingBox(false);
        std::vector<std::string> expected;
        for (size_t a = 0; a < all.size(); ++a)
            for (size_t b = a + 1; b < all.size(); ++b) {
                CInstance* m = all[a];
                CInstance* o = all[b];
                if (!Collision_Instance(m, o, false)) continue;
                if (hasEvent(m, o)) expected.push_back(Pair(m, o));
                if (hasEvent(o, m)) expected.push_back(Pair(o, m));
            }
        g_check31ColHits.clear();
        HandleCollision();
        std::vector<std::string> got = g_check31ColHits;
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, expected) << "frame " << frame;
        total += static_cast<int64_t>(got.size());
    }
    EXPECT_GT(total, 300);
}

}  // namespace check31col_changes

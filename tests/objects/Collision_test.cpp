// Collision events: the pair set and the type marks, mover-then-other event
// order, solid instances moved back, repeated events while overlapping,
// deactivated instances, the instance bookkeeping of the tree, and a
// randomized scene checked against every pair frame by frame.
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#include "Event_TestGame.h"
#include "Square16Sprite.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"
#include "ConsoleCapture.h"
#include "WrappedField.h"

using namespace objtest;

namespace {

std::vector<std::string> g_others;
void LogCollision(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    g_others.push_back(std::to_string(other->m_id));
}

// 0 "mover" (collides with 1), 1 "wall" (solid, collides with 0), 2 "ghost"
// (no events), 3 "child" of mover.
struct Collisions : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        square16::Install();
        g_others.clear();
        ObjectDef wall{"wall", -1, {{EVENT_COLLISION, 0, LogCollision}}};
        wall.solid = true;
        ConsoleCapture capture;
        ASSERT_TRUE(LoadGame({ObjectDef{"mover", -1, {{EVENT_COLLISION, 1, LogCollision}}}, wall,
                              ObjectDef{"ghost"}, ObjectDef{"child", 0}}));
        colPairsLine = capture.release.Text();
        CollisionTree_Reset();
    }
    void TearDown() override
    {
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
    // The motion part of a step: previous position, then the move.
    void Step(CInstance* i)
    {
        i->m_xPrevious = i->m_x;
        i->m_yPrevious = i->m_y;
        i->SetPosition(i->m_x + i->m_hspeed, i->m_y + i->m_vspeed);
    }
    std::string colPairsLine;
};

}  // namespace

TEST_F(Collisions, TypesAreMarkedAndReported)
{
    EXPECT_TRUE(Object_FindByIndex(0)->m_flags & OBJECT_COLLISION_EVENTS);
    EXPECT_TRUE(Object_FindByIndex(1)->m_flags & OBJECT_COLLISION_EVENTS);
    EXPECT_FALSE(Object_FindByIndex(2)->m_flags & OBJECT_COLLISION_EVENTS);
    EXPECT_NE(colPairsLine.find("CreateColPairs took "), std::string::npos) << colPairsLine;
    EXPECT_NE(colPairsLine.find(" object types obj_col_numb=0"), std::string::npos) << colPairsLine;
}

TEST_F(Collisions, MoverFirstThenOtherAndSolidMovedBack)
{
    CInstance* m = Make(0, 0, 0);
    CInstance* w = Make(1, 30, 0);
    m->SetHSpeed(10);
    HandleCollision();  // enters both into the tree; nothing overlaps yet
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(m->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_TRUE(w->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    Step(m);  // 10
    HandleCollision();
    EXPECT_TRUE(Log().empty());
    Step(m);  // 20: boxes 12..28 and 22..38 overlap
    HandleCollision();
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0], "mover:4:1:" + std::to_string(m->m_id));
    EXPECT_EQ(Log()[1], "wall:4:0:" + std::to_string(w->m_id));
    EXPECT_EQ(g_others[0], std::to_string(w->m_id));
    EXPECT_EQ(g_others[1], std::to_string(m->m_id));
    // The renewed move still collides: both back where they were.
    EXPECT_EQ(m->m_x, 10);
    EXPECT_EQ(w->m_x, 30);
}

TEST_F(Collisions, EventsRepeatWhileOverlappingAndParentEventsAnswer)
{
    CInstance* c = Make(3, 0, 0);  // child of mover inherits its event
    CInstance* g = Make(2, 0, 0);  // no events either way
    CInstance* w = Make(1, 5, 0);
    w->m_instanceFlags &= ~INSTANCE_SOLID;
    for (int frame = 0; frame < 3; ++frame) HandleCollision();
    // One pair per frame, both events each time.
    ASSERT_EQ(Log().size(), 6u);
    for (size_t k = 0; k < Log().size(); k += 2) {
        EXPECT_NE(Log()[k].find(":4:"), std::string::npos);
        EXPECT_NE(Log()[k + 1].find(":4:"), std::string::npos);
    }
    (void)c;
    (void)g;
}

TEST_F(Collisions, DeactivatedInstancesGetNoEvents)
{
    CInstance* m = Make(0, 0, 0);
    CInstance* w = Make(1, 5, 0);
    w->m_instanceFlags |= INSTANCE_DEACTIVATED;
    HandleCollision();
    HandleCollision();
    EXPECT_TRUE(Log().empty());
    (void)m;
}

TEST_F(Collisions, TreeHoldsOnlyInstancesThatCanCollide)
{
    CInstance* g = Make(2, 0, 0);
    CInstance* m = Make(0, 100, 0);
    Instance_UpdateDirtyBoundingBoxes();
    EXPECT_FALSE(g->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_TRUE(m->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_EQ(CollisionList_Count(g_CollisionMoved, INSTANCE_LINK_MOVED), 0);
    // Marking the type as queried enters its instances.
    Object_FindByIndex(2)->MarkCollisionTracked();
    g->SetPosition(1, 0);
    Instance_UpdateDirtyBoundingBoxes();
    EXPECT_TRUE(g->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    // A stale entry far from the current box is still found and moved.
    m->m_bboxLeft = m->m_bboxRight = 5000;
    m->SetPosition(200, 0);
    Instance_UpdateDirtyBoundingBoxes();
    std::set<CInstance*> found;
    int32_t count = 0;
    g_CollisionTree->SearchNode(
        g_CollisionTree->Root(), {-1e9f, -1e9f, 1e9f, 1e9f}, count,
        [](CInstance* i, void* ctx) {
            static_cast<std::set<CInstance*>*>(ctx)->insert(i);
            return true;
        },
        &found);
    EXPECT_EQ(count, 2);
    m->RemoveFromCollisionTree();
    EXPECT_FALSE(m->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_FALSE(CollisionList_Contains(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, m));
    count = 0;
    g_CollisionTree->SearchNode(
        g_CollisionTree->Root(), {-1e9f, -1e9f, 1e9f, 1e9f}, count, [](CInstance*, void*) { return true; }, nullptr);
    EXPECT_EQ(count, 1);
}

TEST_F(Collisions, RebuildEntersTheRoomsInstances)
{
    CInstance* m = Make(0, 0, 0);
    CInstance* w = Make(1, 5, 0);
    CollisionTree_Rebuild(true);
    EXPECT_TRUE(m->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_TRUE(w->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_TRUE(CollisionList_Contains(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, m));
    HandleCollision();
    EXPECT_EQ(Log().size(), 2u);
}

// The rectangle an instance's entry is searched with: each edge std::min's
// or std::max's choice of the box's two, bit for bit (inverted boxes, equal
// and signed-zero edges, NaNs).
TEST_F(Collisions, InstanceRectangleTakesTheSmallerAndLargerEdges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Box {
        const char* name;
        float left, top, right, bottom;
    };
    const Box boxes[] = {
        {"upright", 1, 2, 17, 18},       {"inverted", 17, 18, 1, 2},   {"one axis inverted", 5, 30, 9, -4},
        {"a point", 3, 3, 3, 3},         {"signed zeros", 0.0f, -0.0f, -0.0f, 0.0f},
        {"NaN first", nan, 1, 4, nan},   {"NaN second", 1, 2, nan, 8},
    };
    CInstance* i = Make(0, 0, 0);
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        i->m_bboxLeft = b.left;
        i->m_bboxTop = b.top;
        i->m_bboxRight = b.right;
        i->m_bboxBottom = b.bottom;
        const CollisionRTree::Rect r = CollisionTree_InstanceRect(i);
        const float expect[4] = {std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
                                 std::max(b.top, b.bottom)};
        const float got[4] = {r.minX, r.minY, r.maxX, r.maxY};
        EXPECT_EQ(std::memcmp(got, expect, sizeof got), 0)
            << got[0] << " " << got[1] << " " << got[2] << " " << got[3];
    }
}

namespace {

using SceneEvent = std::pair<int32_t, int32_t>;  // self id, other id
std::vector<SceneEvent> g_sceneEvents;
void RecordSceneEvent(CInstance* self, CInstance* other) { g_sceneEvents.push_back({self->m_id, other->m_id}); }

bool SceneHasEvent(const CInstance* self, const CInstance* other)
{
    return self->m_pObject && self->m_pObject->GetEvent(EVENT_COLLISION, other->m_objectIndex) != nullptr;
}

// Types 0 and 1 collide with each other, 2 with itself, 3 with 0 (one way),
// 4 has no collision event; nothing is solid.
struct RandomScene : Collisions {
    void SetUp() override
    {
        GameTest::SetUp();
        square16::Install();
        ConsoleCapture capture;
        ASSERT_TRUE(LoadGame({ObjectDef{"a", -1, {{EVENT_COLLISION, 1, RecordSceneEvent}}},
                              ObjectDef{"b", -1, {{EVENT_COLLISION, 0, RecordSceneEvent}}},
                              ObjectDef{"c", -1, {{EVENT_COLLISION, 2, RecordSceneEvent}}},
                              ObjectDef{"d", -1, {{EVENT_COLLISION, 0, RecordSceneEvent}}}, ObjectDef{"e"}}));
        CollisionTree_Reset();
        g_sceneEvents.clear();
    }
};

}  // namespace

// The pass over the tree performs exactly the events that testing every pair
// of instances finds (as sets: the tree decides the order of the others).
TEST_F(RandomScene, TreePassPerformsTheEventsOfEveryPairFrameByFrame)
{
    constexpr float kField = 300;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<CInstance*> all;
    for (int i = 0; i < 150; ++i) {
        CInstance* inst = Create(i % 5, unit(rng) * kField, unit(rng) * kField);
        inst->SetSpriteIndex(0);
        // Every instance moves every frame (a still pair is not tested again).
        float hs = 0.5f + unit(rng) * 4, vs = 0.5f + unit(rng) * 4;
        inst->SetHSpeed(rng() % 2 ? hs : -hs);
        inst->SetVSpeed(rng() % 2 ? vs : -vs);
        // Some instances are scaled or turned, so boxes of several sizes mix.
        if (i % 7 == 0) {
            inst->SetImageXScale(2.5f);
            inst->SetImageYScale(0.5f);
        }
        if (i % 11 == 0) inst->SetImageAngle(30);
        all.push_back(inst);
    }
    HandleCollision();  // enters everything
    int64_t total = 0;
    for (int frame = 0; frame < 120; ++frame) {
        wrappedfield::Move(all, kField);
        for (CInstance* i : all)
            if (i->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, false);
        std::vector<SceneEvent> expected;
        for (size_t a = 0; a < all.size(); ++a)
            for (size_t b = a + 1; b < all.size(); ++b) {
                CInstance* m = all[a];
                CInstance* o = all[b];
                if (!SceneHasEvent(m, o) && !SceneHasEvent(o, m)) continue;
                if (!Collision_Instance(m, o, false)) continue;
                if (SceneHasEvent(m, o)) expected.push_back({m->m_id, o->m_id});
                if (SceneHasEvent(o, m)) expected.push_back({o->m_id, m->m_id});
            }
        g_sceneEvents.clear();
        HandleCollision();
        std::vector<SceneEvent> got = g_sceneEvents;
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, expected) << "frame " << frame;
        total += static_cast<int64_t>(got.size());
    }
    // The scene is dense enough for the comparison to mean something.
    EXPECT_GT(total, 200);
}

// The pass collects its pairs in the order of the candidate list and, for
// each candidate, in the order a search of the tree with its box finds the
// others (the events run in that order), whether the searches are answered
// by one walk of the tree (most instances moved) or made one by one (a few).
TEST_F(RandomScene, PairsComeInCandidateThenSearchOrder)
{
    constexpr float kField = 300;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<CInstance*> all, few;
    for (int i = 0; i < 150; ++i) {
        CInstance* inst = Create(i % 5, unit(rng) * kField, unit(rng) * kField);
        inst->SetSpriteIndex(0);
        inst->SetHSpeed(unit(rng) * 6 - 3);
        inst->SetVSpeed(unit(rng) * 6 - 3);
        all.push_back(inst);
        if (i % 6 == 0) few.push_back(inst);
    }
    HandleCollision();  // enters everything
    size_t checked = 0;
    for (int frame = 0; frame < 60; ++frame) {
        wrappedfield::Move(frame % 2 ? few : all, kField);
        Instance_UpdateDirtyBoundingBoxes();  // (the pass's own drain then finds nothing to do)
        std::vector<std::pair<CInstance*, CInstance*>> expected;
        std::vector<CInstance*> searched;
        for (CInstance* e = CollisionList_First(g_CollisionCandidates); e;
             e = CollisionList_Next(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, e)) {
            std::vector<CInstance*> found;
            g_CollisionTree->Search(
                CollisionTree_InstanceRect(e),
                [](CInstance* v, void* out) {
                    static_cast<std::vector<CInstance*>*>(out)->push_back(v);
                    return true;
                },
                &found);
            for (CInstance* v : found) {
                if (v == e || std::find(searched.begin(), searched.end(), v) != searched.end()) continue;
                if (SceneHasEvent(e, v) || SceneHasEvent(v, e)) expected.push_back({e, v});
            }
            searched.push_back(e);
        }
        HandleCollision();
        std::vector<std::pair<CInstance*, CInstance*>> got;
        for (int32_t p = 0; p < Collision_PairCount(); ++p)
            got.push_back({Collision_Pairs()[p].mover, Collision_Pairs()[p].other});
        ASSERT_EQ(got, expected) << "frame " << frame;
        checked += got.size();
    }
    EXPECT_GT(checked, 100u);  // enough pairs for the order to mean something
}

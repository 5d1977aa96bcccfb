#include "objects/Collision.h"

#include <unordered_set>
#include <vector>

#include "core/Variable.h"
#include "data/Header.h"
#include "objects/CollisionTree.h"
#include "objects/Event_Dispatch.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Profiler.h"
#include "platform/Timing.h"

int32_t g_CollisionPass = 0;
int32_t g_CollisionTestCount = 0;
int32_t g_CollisionHitCount = 0;

static std::unordered_set<uint64_t> s_pairSet;
static CollisionPair* s_pairs = nullptr;
static int32_t s_pairCount = 0;
static int32_t s_pairCapacity = 0;

static uint64_t PairKey(int32_t a, int32_t b)
{
    uint32_t lo = static_cast<uint32_t>(a < b ? a : b), hi = static_cast<uint32_t>(a < b ? b : a);
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

int32_t Collision_PairSetCount() { return static_cast<int32_t>(s_pairSet.size()); }
bool Collision_PairSetHas(int32_t a, int32_t b) { return s_pairSet.count(PairKey(a, b)) != 0; }
int32_t Collision_PairCount() { return s_pairCount; }
const CollisionPair* Collision_Pairs() { return s_pairs; }

void FreeColPairs()
{
    s_pairSet.clear();
    MEM_FREE(s_pairs);
    s_pairs = nullptr;
    s_pairCount = s_pairCapacity = 0;
}

void CreateColPairs()
{
    const int64_t start = Timing_Time();
    // The pairs of the events as they are now: one whose event was cleared
    // goes (its solid instances would still be moved with no event).
    s_pairSet.clear();
    bool anyPhysics = false;
    Object_ForEach([&](CObjectType* t) { anyPhysics |= t->m_usesPhysics; });
    const bool pairMode = ((g_GameHeader.featureFlags >> 57) & 1) || g_HasManagedObjects || anyPhysics;
    int32_t counted = 0;
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        CObjectType* t = Object_FindByIndex(i);
        if (t == nullptr) continue;
        bool hasCollision = false;
        for (auto& e : t->m_events) {
            if (Event_KeyType(e.key) != EVENT_COLLISION) continue;
            hasCollision = true;
            int32_t otherIndex = Event_KeySub(e.key);
            t->m_flags |= OBJECT_COLLISION_EVENTS;
            if (CObjectType* o = Object_FindByIndex(otherIndex)) o->m_flags |= OBJECT_COLLISION_EVENTS;
            if (pairMode) s_pairSet.insert(PairKey(i, otherIndex));
        }
        if (pairMode && hasCollision) ++counted;
    }
    const int64_t us = Timing_Time() - start;
    ReleaseConsole_Output(
        "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d final size "
        "%d\n",
        static_cast<double>(us / 1000) / 1000.0, static_cast<long long>(us), g_ObjectCount, 0, counted, 0,
        static_cast<int32_t>(s_pairSet.size()));
}

static void AddPair(CInstance* mover, CInstance* other)
{
    if (s_pairCount == s_pairCapacity) {
        int32_t cap = 2 * (s_pairCapacity > 32 ? s_pairCapacity : 32);
        s_pairs = static_cast<CollisionPair*>(MEM_REALLOC(s_pairs, sizeof(CollisionPair) * cap));
        s_pairCapacity = cap;
    }
    s_pairs[s_pairCount++] = {mover, other};
}

static bool HasCollisionWith(const CInstance* a, const CInstance* b)
{
    return a->m_pObject && a->m_pObject->GetEvent(EVENT_COLLISION, b->m_objectIndex) != nullptr;
}

// An entry found for mover e: the pair is kept unless e is the entry, the
// entry was searched as a mover before it (the pair is known) or neither
// has an event for the other.
static inline __attribute__((always_inline)) bool VisitOverlap(CInstance* e, CInstance* v)
{
    ++g_CollisionTestCount;
    if (v == e || v->m_lastSearchedPass == g_CollisionPass) return true;
    if (!HasCollisionWith(e, v) && !HasCollisionWith(v, e)) return true;
    AddPair(e, v);
    return true;
}

// An entry found for mover e by a search that reached a pixel past e's box:
// kept when the two boxes meet by the whole-pixel rule (each one's left and
// top before the other's right and bottom plus one), as every entry a search
// with e's box alone finds does.
static inline __attribute__((always_inline)) bool VisitWholePixelOverlap(CInstance* e, const CollisionRTree::Rect& box,
                                                                         CInstance* v)
{
    const CollisionRTree::Rect o = CollisionTree_InstanceRect(v);
    if (o.minX >= box.maxX + 1 || box.minX >= o.maxX + 1 || o.minY >= box.maxY + 1 || box.minY >= o.maxY + 1)
        return true;
    return VisitOverlap(e, v);
}

// After e's search: an animated precise mask stays a candidate.
static inline __attribute__((always_inline)) void FinishSearch(CInstance* e, std::vector<CInstance*>& setAside)
{
    if (e->m_instanceFlags & INSTANCE_PRECISE_BBOX) {
        int32_t sprite = e->m_maskIndex >= 0 ? e->m_maskIndex : e->m_spriteIndex;
        CollisionSprite s;
        if (g_pSpriteGetCollision && g_pSpriteGetCollision(sprite, &s) && s.frameCount > 1) setAside.push_back(e);
    }
    e->m_lastSearchedPass = g_CollisionPass;
}

// Two whole-pixel boxes meet when each one's left lies before the other's
// right plus one pixel. A box that is not whole numbers (nine-slice bounds,
// a skeleton's) meets one whose entry starts within that last pixel, which a
// search with the box alone does not reach: each candidate searches a pixel
// further on every side (not its entry's own rectangle, so the joined walk
// would answer none of these searches).
static void SearchCandidatesWholePixel(CollisionRTree& tree, std::vector<CInstance*>& setAside)
{
    CollisionList_TakeEach(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, [&tree, &setAside](CInstance* e) {
        if (e->m_instanceFlags & INSTANCE_SKIP_MASK) return;
        const CollisionRTree::Rect r = CollisionTree_InstanceRect(e);
        const CollisionRTree::Rect reach = {r.minX - 1, r.minY - 1, r.maxX + 1, r.maxY + 1};
        auto visit = [e, &r](CInstance* v) { return VisitWholePixelOverlap(e, r, v); };
        tree.ForEachOverlap(reach, visit);
        FinishSearch(e, setAside);
    });
}

static void SearchCandidates(std::vector<CInstance*>& setAside)
{
    CollisionRTree& tree = *g_CollisionTree;
    if (Geometry_WholePixel()) [[unlikely]] {
        SearchCandidatesWholePixel(tree, setAside);
        return;
    }
    // With candidates for much of the tree, one walk of it answers their
    // searches sooner than a search each (the same entries, in the same order).
    if (2 * g_CollisionCandidates.count >= tree.ItemCount()) tree.JoinOverlaps();
    // The list is taken whole: nothing a search does adds to it.
    CollisionList_TakeEach(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, [&tree, &setAside](CInstance* e) {
        if (e->m_instanceFlags & INSTANCE_SKIP_MASK) return;
        const CollisionRTree::Rect r = CollisionTree_InstanceRect(e);
        auto visit = [e](CInstance* v) __attribute__((always_inline)) { return VisitOverlap(e, v); };
        tree.ForEachOverlapOf(e, r, visit);
        FinishSearch(e, setAside);
    });
}

static void MoveBack(CInstance* i)
{
    i->SetPosition(i->m_xPrevious, i->m_yPrevious);
    if (i->m_pathTimeline) i->SetPathPosition(i->m_pathTimeline->pathPositionPrevious);
}

static void MoveOn(CInstance* i)
{
    i->AdvancePath();
    i->SetPosition(i->m_x + i->m_hspeed, i->m_y + i->m_vspeed);
}

static bool EitherSolid(const CInstance* a, const CInstance* b)
{
    return ((a->m_instanceFlags | b->m_instanceFlags) & INSTANCE_SOLID) != 0;
}

// The solid handling and both events of a colliding pair.
static void PerformPair(CInstance* m, CInstance* o)
{
    if (EitherSolid(m, o)) {
        MoveBack(m);
        MoveBack(o);
    }
    Perform_EventCatch(m, o, EVENT_COLLISION, o->m_objectIndex);
    Perform_EventCatch(o, m, EVENT_COLLISION, m->m_objectIndex);
    if (EitherSolid(m, o)) {
        MoveOn(m);
        MoveOn(o);
        // Tested where the renewed move put them: the boxes still hold the
        // places the pair was found at, which the events may have changed.
        if (Collision_Instance(m, o, true)) {
            MoveBack(m);
            MoveBack(o);
        }
    }
}

void Collision_ProcessPair(CInstance* m, CInstance* o)
{
    if (!Collision_Instance(m, o, false)) return;
    if ((m->m_instanceFlags | o->m_instanceFlags) & INSTANCE_DEACTIVATED) return;
    ++g_CollisionHitCount;
    if (o->m_pObject && (o->m_pObject->m_flags & OBJECT_COLLISION_EVENTS))
        CollisionList_PushFront(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, o);
    PerformPair(m, o);
}

// Whether the pair's types are both still in the table: an event may delete
// one, and its instance list with it.
static bool PairTypesKept(int32_t ia, const CObjectType* a, int32_t ib, const CObjectType* b)
{
    return Object_FindByIndex(ia) == a && Object_FindByIndex(ib) == b;
}

static void ManagedPass()
{
    // The keys as they stand: an event that rebuilds the event lists adds to the set.
    const std::vector<uint64_t> keys(s_pairSet.begin(), s_pairSet.end());
    for (uint64_t key : keys) {
        const int32_t ia = static_cast<int32_t>(key & 0xFFFFFFFFu), ib = static_cast<int32_t>(key >> 32);
        CObjectType* a = Object_FindByIndex(ia);
        CObjectType* b = Object_FindByIndex(ib);
        if (a == nullptr || b == nullptr || !((a->m_flags | b->m_flags) & OBJECT_MANAGED)) continue;
        bool kept = true;
        // (Once a type is gone, its list with it, no node of it is read.)
        for (auto* nd = a->m_instances.First(); nd; nd = kept ? nd->next : nullptr) {
            CInstance* d = nd->item;
            if (d->IsSkipped()) continue;
            for (auto* ne = b->m_instances.First(); ne; ne = ne->next) {
                CInstance* e = ne->item;
                if (e->IsSkipped() || d->IsSkipped()) continue;
                if (!Collision_Instance(d, e, true)) continue;
                const uint32_t table = g_ObjectTableStamp;
                PerformPair(d, e);
                if (g_ObjectTableStamp != table && !(kept = PairTypesKept(ia, a, ib, b))) break;
            }
        }
    }
}

void HandleCollision()
{
    PROFILER_SCOPE(HandleCollision);
    s_pairCount = 0;
    std::vector<CInstance*> setAside;
    if (g_CollisionTree) {
        Instance_UpdateDirtyBoundingBoxes();
        SearchCandidates(setAside);
    }
    ++g_CollisionPass;
    g_CollisionTestCount = 0;
    g_CollisionHitCount = 0;
    CollisionList_Clear(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE);
    for (CInstance* i : setAside) CollisionList_PushFront(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, i);
    for (int32_t p = 0; p < s_pairCount; ++p) Collision_ProcessPair(s_pairs[p].mover, s_pairs[p].other);
    if (g_RollbackGameRunning && !s_pairSet.empty()) ManagedPass();
}

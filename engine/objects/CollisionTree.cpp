#include "objects/CollisionTree.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Variable.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"

CollisionRTree* g_CollisionTree = nullptr;
bool g_CollisionTrackAll = false;
uint32_t g_CollisionRebuildExclusion =
    INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_IN_COLLISION_TREE | INSTANCE_DESTROY_PENDING;
CollisionInstanceList g_CollisionCandidates = {nullptr, nullptr, 0};
CollisionInstanceList g_CollisionMoved = {nullptr, nullptr, 0};

static constexpr int32_t kBlockNodes = 1024;

// ---------------------------------------------------------------------------
// Intrusive lists. The list head is the sentinel: an instance's link with
// next/prev null means "the head" in that direction.

void CollisionList_PushFront(CollisionInstanceList& list, int32_t link, CInstance* inst)
{
    CollisionList_Unlink(list, link, inst);
    InstanceLink& l = inst->m_links[link];
    l.owner = &list;
    l.prev = nullptr;
    l.next = list.first;
    if (list.first) list.first->m_links[link].prev = inst;
    else list.last = inst;
    list.first = inst;
    ++list.count;
}

void CollisionList_Unlink(CollisionInstanceList& list, int32_t link, CInstance* inst)
{
    InstanceLink& l = inst->m_links[link];
    if (l.owner != &list) return;
    if (l.prev) l.prev->m_links[link].next = l.next;
    else list.first = l.next;
    if (l.next) l.next->m_links[link].prev = l.prev;
    else list.last = l.prev;
    l = {inst, inst, nullptr};
    --list.count;
}

bool CollisionList_Contains(const CollisionInstanceList& list, int32_t link, const CInstance* inst)
{
    return inst->m_links[link].owner == &list;
}

CInstance* CollisionList_First(const CollisionInstanceList& list) { return list.first; }

CInstance* CollisionList_Next(const CollisionInstanceList& list, int32_t link, const CInstance* inst)
{
    return inst->m_links[link].owner == &list ? inst->m_links[link].next : nullptr;
}

int32_t CollisionList_Count(const CollisionInstanceList& list, int32_t link)
{
    int32_t n = 0;
    for (CInstance* i = list.first; i; i = i->m_links[link].next) ++n;
    return n;
}

void CollisionList_Clear(CollisionInstanceList& list, int32_t link)
{
    for (CInstance* i = list.first; i;) {
        CInstance* next = i->m_links[link].next;
        i->m_links[link] = {i, i, nullptr};
        i = next;
    }
    list.first = list.last = nullptr;
    list.count = 0;
}

// ---------------------------------------------------------------------------
// The tree

CollisionRTree::Rect CollisionTree_InstanceRect(const CInstance* i)
{
#if defined(__SSE2__)
    // Both axes at once: each lane makes std::min's or std::max's choice (the
    // second edge when it is smaller, or larger; else the first).
    const __m128 box = _mm_setr_ps(i->m_bboxLeft, i->m_bboxTop, i->m_bboxRight, i->m_bboxBottom);
    const __m128 turned = _mm_shuffle_ps(box, box, _MM_SHUFFLE(1, 0, 3, 2));
    CollisionRTree::Rect r;
    _mm_storeu_ps(&r.minX, _mm_movelh_ps(_mm_min_ps(turned, box), _mm_max_ps(turned, box)));
    return r;
#else
    return {std::min(i->m_bboxLeft, i->m_bboxRight), std::min(i->m_bboxTop, i->m_bboxBottom),
            std::max(i->m_bboxLeft, i->m_bboxRight), std::max(i->m_bboxTop, i->m_bboxBottom)};
#endif
}

// The margin by which an entry's box is larger than the instance's box.
static constexpr float kCollisionTreeMargin = 8.0f;

static CollisionRTree::Rect CollisionTree_RectOf(const float box[4]) { return {box[0], box[1], box[2], box[3]}; }

static void CollisionTree_Store(float box[4], const CollisionRTree::Rect& r)
{
    box[0] = r.minX;
    box[1] = r.minY;
    box[2] = r.maxX;
    box[3] = r.maxY;
}

static bool CollisionTree_Contains(const CollisionRTree::Rect& outer, const CollisionRTree::Rect& inner)
{
    return outer.minX <= inner.minX && outer.minY <= inner.minY && inner.maxX <= outer.maxX &&
           inner.maxY <= outer.maxY;
}

static CollisionRTree& Tree()
{
    if (g_CollisionTree == nullptr) g_CollisionTree = new CollisionRTree(kBlockNodes);
    return *g_CollisionTree;
}

void CollisionTree_Free()
{
    delete g_CollisionTree;
    g_CollisionTree = nullptr;
}

// While every instance is tracked, also one of a type added after tracking
// began (which lacks the tracked mark): its entry follows its box as any
// other's, where it kept the empty box of its creation or its first place.
static bool TypeWantsTree(const CInstance* inst)
{
    const CObjectType* t = inst->m_pObject;
    return (t->m_flags & (OBJECT_COLLISION_TRACKED | OBJECT_COLLISION_EVENTS)) ||
           (inst->m_instanceFlags & INSTANCE_SOLID) || g_CollisionTrackAll;
}

// Whether the instance may have an entry in the tree. One out of the id map
// is of no running room (a method bound to it while its persistent room ran
// can still move it): its box is kept, but the tree is the running room's.
static bool MayEnter(const CInstance* inst)
{
    const CObjectType* t = inst->m_pObject;
    if (t == nullptr || !(t->m_flags & OBJECT_COLLISION_ELIGIBLE) || (inst->m_instanceFlags & INSTANCE_UNMAPPED))
        return false;
    if (!g_CollisionTrackAll && !TypeWantsTree(inst)) return false;
    if ((inst->m_instanceFlags & INSTANCE_MANAGED) && g_RollbackGameRunning) return false;
    if (inst->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) return true;
    return !(inst->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_PENDING));
}


// A new entry for the instance's box, in place of the one it has (if any).
[[gnu::noinline]] static void CollisionTree_Enter(CollisionRTree& tree, CInstance* inst,
                                                  const CollisionRTree::Rect& box)
{
    const CollisionRTree::Rect entry = {box.minX - kCollisionTreeMargin, box.minY - kCollisionTreeMargin,
                                        box.maxX + kCollisionTreeMargin, box.maxY + kCollisionTreeMargin};
    // (moving the entry leaves the tree that taking it out and entering it again does)
    if (!(inst->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) || !tree.MoveItem(inst, entry, box))
        tree.Insert(entry, box, inst);
    CollisionTree_Store(inst->m_treeFatBox, entry);
    inst->m_instanceFlags |= INSTANCE_IN_COLLISION_TREE;
}

// The re-entry, kept out of the usual case (which then needs no frame of its own).
[[gnu::noinline]] static void CollisionTree_EnterBox(CInstance* inst)
{
    CollisionTree_Enter(Tree(), inst, CollisionTree_InstanceRect(inst));
}
[[gnu::noinline]] static void CollisionTree_Create() { Tree(); }

void CInstance::ReinsertInCollisionTree(const float /*oldBox*/[4])
{
    if (!MayEnter(this)) return;
    // A box still inside its entry's enlarged box keeps the entry (the usual
    // case, kept free of the re-entry's work).
    CollisionRTree* tree = g_CollisionTree;
    const CollisionRTree::Rect box = CollisionTree_InstanceRect(this);
    if ((m_instanceFlags & INSTANCE_IN_COLLISION_TREE) &&
        CollisionTree_Contains(CollisionTree_RectOf(m_treeFatBox), box)) [[likely]] {
        if (tree) tree->SetInner(this, box);
        else CollisionTree_Create();  // (which holds no entry to set)
        return;
    }
    CollisionTree_EnterBox(this);
}

void CInstance::AddToCollisionTree()
{
    Tree();
    Compute_BoundingBox(this, true);
    if (m_pObject && (m_pObject->m_flags & OBJECT_COLLISION_EVENTS) && !(m_instanceFlags & INSTANCE_UNMAPPED))
        CollisionList_PushFront(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, this);
}

void CInstance::UpdateCollisionTree()
{
    // Nor is one out of the id map moved or a candidate of the running
    // room's collision pass (its box is computed when read).
    if (m_pObject == nullptr || (m_instanceFlags & INSTANCE_UNMAPPED) || !TypeWantsTree(this)) return;
    CollisionList_PushFront(g_CollisionMoved, INSTANCE_LINK_MOVED, this);
    if (m_pObject->m_flags & OBJECT_COLLISION_EVENTS)
        CollisionList_PushFront(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, this);
}

void CInstance::RemoveFromCollisionTree()
{
    if (g_CollisionTree && (m_instanceFlags & INSTANCE_IN_COLLISION_TREE)) g_CollisionTree->RemoveItem(this);
    m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    CollisionList_Unlink(g_CollisionMoved, INSTANCE_LINK_MOVED, this);
    CollisionList_Unlink(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, this);
}

void Instance_UpdateDirtyBoundingBoxes()
{
    // Computing a box neither moves nor removes an instance, so the list can
    // be taken whole, as the candidates are. The leaf of an instance's entry
    // (which keeping or re-entering it reads) is fetched while its box is
    // computed.
    const CollisionRTree* tree = g_CollisionTree;
    CollisionList_TakeEach(g_CollisionMoved, INSTANCE_LINK_MOVED, [tree](CInstance* inst) {
        if (inst->m_instanceFlags & INSTANCE_SKIP_MASK) return;
        if (tree && (inst->m_instanceFlags & INSTANCE_IN_COLLISION_TREE)) tree->PrefetchPlace(inst);
        Compute_BoundingBox(inst, true);
    });
}

void CollisionTree_Reset()
{
    CollisionTree_Free();
    g_CollisionTree = new CollisionRTree(kBlockNodes);
    CollisionList_Clear(g_CollisionMoved, INSTANCE_LINK_MOVED);
    CollisionList_Clear(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE);
}

void CollisionTree_Rebuild(bool clearTracking)
{
    CollisionTree_Free();
    g_CollisionTree = new CollisionRTree(kBlockNodes);
    if (g_RunRoom == nullptr) return;
    if (clearTracking) {
        g_CollisionTrackAll = false;
        Object_ForEach([](CObjectType* t) { t->m_flags &= ~OBJECT_COLLISION_TRACKED; });
    }
    for (CInstance* inst = g_RunRoom->m_active.first; inst; inst = inst->m_roomNext) {
        inst->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
        inst->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        CObjectType* t = inst->m_pObject;
        if (t == nullptr) continue;
        if (TypeWantsTree(inst)) {
            CollisionList_PushFront(g_CollisionMoved, INSTANCE_LINK_MOVED, inst);
            if (t->m_flags & OBJECT_COLLISION_EVENTS)
                CollisionList_PushFront(g_CollisionCandidates, INSTANCE_LINK_CANDIDATE, inst);
        }
        if (!(inst->m_instanceFlags & g_CollisionRebuildExclusion) && (t->m_flags & OBJECT_COLLISION_ELIGIBLE))
            Compute_BoundingBox(inst, true);
    }
    for (CInstance* inst = g_RunRoom->m_inactive.first; inst; inst = inst->m_roomNext)
        inst->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
}

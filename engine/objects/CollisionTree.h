// The collision tree of the running room: an R-tree of the bounding boxes of
// the instances that can take part in a collision test, with the moved list
// (boxes to recompute before the next pass or query) and the candidate list
// (instances whose collision events the next pass tests).
#pragma once

#include <cstdint>

#include "objects/RTree.h"

class CInstance;

// Each instance keeps where its entry is.
struct CollisionTreePlace {
    static constexpr bool kTracked = true;
    template <typename I>
    static void Placed(I* instance, int32_t place)
    {
        instance->m_treePlace = place;
    }
    template <typename I>
    static int32_t PlaceOf(const I* instance)
    {
        return instance->m_treePlace;
    }
};

using CollisionRTree = RTree<CInstance*, 6, 2, CollisionTreePlace>;

// Null until the first instance needs it.
extern CollisionRTree* g_CollisionTree;
// Every instance is entered (a query against all instances turns it on).
extern bool g_CollisionTrackAll;
// Flags that keep an instance out of a rebuild (the managed-object switch adds 0x200000).
extern uint32_t g_CollisionRebuildExclusion;

// Circular intrusive list with the head as sentinel.
struct CollisionInstanceList {
    CInstance* first;
    CInstance* last;
    int32_t count;  // kept by the list helpers
};
extern CollisionInstanceList g_CollisionCandidates;  // link 0
extern CollisionInstanceList g_CollisionMoved;       // link 1

constexpr int32_t INSTANCE_LINK_CANDIDATE = 0;
constexpr int32_t INSTANCE_LINK_MOVED = 1;

// List helpers over an instance's link of that list.
void CollisionList_PushFront(CollisionInstanceList& list, int32_t link, CInstance* instance);
void CollisionList_Unlink(CollisionInstanceList& list, int32_t link, CInstance* instance);
bool CollisionList_Contains(const CollisionInstanceList& list, int32_t link, const CInstance* instance);
CInstance* CollisionList_First(const CollisionInstanceList& list);
// The next instance after `instance`, or null at the end.
CInstance* CollisionList_Next(const CollisionInstanceList& list, int32_t link, const CInstance* instance);
int32_t CollisionList_Count(const CollisionInstanceList& list, int32_t link);
void CollisionList_Clear(CollisionInstanceList& list, int32_t link);

// Starts fetching the parts of an instance record a pass over the list of
// that link reads, which lie on several cache lines: called for the next
// instance of a list while the pass works on the current one. The box pass
// (moved list) reads its type, flags, position and image, box, mask, entry
// and moved link; the candidate search only the first and the box's lines
// (type, flags and pass; box, entry and candidate link), so it leaves the
// other two where they are. One field a line: the type's line holds the
// flags, pass and mask, the box's the entry and the candidate link.
template <typename I>
inline void CollisionTree_Prefetch(const I* instance, int32_t link)
{
    __builtin_prefetch(&instance->m_pObject);
    __builtin_prefetch(&instance->m_bboxLeft);
    if (link == INSTANCE_LINK_CANDIDATE) return;
    __builtin_prefetch(&instance->m_x);
    __builtin_prefetch(&instance->m_links[INSTANCE_LINK_MOVED]);
}

// Takes the list whole and calls visit on each of its instances in order,
// each one out of the list (its link reset) before its visit and the next
// one's record being fetched meanwhile. A visit must not add to the list.
template <typename I = CInstance, typename F>
inline void CollisionList_TakeEach(CollisionInstanceList& list, int32_t link, F&& visit)
{
    I* next = list.first;
    list = {nullptr, nullptr, 0};
    while (I* instance = next) {
        auto& own = instance->m_links[link];
        next = own.next;
        own = {instance, instance, nullptr};
        if (next) CollisionTree_Prefetch(next, link);
        visit(instance);
    }
}

// Recomputes and re-enters every instance of the moved list; empties it.
void Instance_UpdateDirtyBoundingBoxes();
// Destroys the tree, makes an empty one and empties both lists.
void CollisionTree_Reset();
// Rebuilds the tree from the running room's instances.
void CollisionTree_Rebuild(bool clearTracking);
// Destroys the tree (shut-down, tests).
void CollisionTree_Free();
// Normalised bounding box of the instance.
CollisionRTree::Rect CollisionTree_InstanceRect(const CInstance* instance);

// An entry holds the instance's box enlarged on every side, so an instance
// that moves a little keeps its entry; its inner rectangle, which searches
// test, is the box as last computed.

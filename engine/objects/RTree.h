// An R-tree of rectangles (Guttman, quadratic split). Leaves (level 0) hold
// data items; internal nodes hold child nodes; every branch rectangle covers
// what lies under it. A leaf entry has two rectangles: the entry rectangle
// that places it in the tree, and an inner one (inside it, by default the
// same) that searches test, so an item can move a little inside its entry
// without being re-entered.
//
// Nodes live in one contiguous array and refer to each other by index. A
// node is what a search reads, two cache lines with six branches: its count,
// level and slot in its parent, the rectangles it tests (one array per edge,
// so all branches are tested at once with SSE) and the children, or at a
// leaf the items' slots. The leaves' entry rectangles (beside the nodes) and the items (in
// their slots) are read when the tree changes or an item is found.
// Searches gather what they find before calling back, so a callback may
// change the tree.
//
// PLACE tells an item where its entry is, a code for leaf and slot (Placed),
// and asks for it (PlaceOf); with it an item is found without a search
// (RemoveItem, SetInner), and the searches for every entry's own inner
// rectangle can be answered at once by one walk that pairs the nodes with
// each other (JoinOverlaps).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/MemoryManager.h"

template <typename DATA>
struct RTreeUnplaced {
    static constexpr bool kTracked = false;
    static void Placed(DATA, int32_t) {}
    static int32_t PlaceOf(DATA) { return -1; }
};

template <typename DATA, int MAXNODES = 6, int MINNODES = 2, typename PLACE = RTreeUnplaced<DATA>>
class RTree {
    static_assert(std::is_trivially_copyable_v<DATA>, "tree items are copied as bytes");
    static_assert(MAXNODES < 32, "a node's branches form one bit mask");

public:
    struct Rect {
        float minX, minY, maxX, maxY;
    };
    using NodeId = int32_t;
    // A node has at least two branches, so no tree is deeper than this.
    static constexpr int32_t kMaxLevels = 32;
    // Branches in whole groups of four lanes.
    static constexpr int32_t kLaneSpan = (MAXNODES + 3) & ~3;
    // Rectangles an edge at a time, lane i for branch i.
    struct Lanes {
        float minX[MAXNODES], minY[MAXNODES], maxX[MAXNODES], maxY[MAXNODES];
        Rect Get(int32_t i) const { return Rect{minX[i], minY[i], maxX[i], maxY[i]}; }
        void Set(int32_t i, const Rect& r)
        {
            minX[i] = r.minX;
            minY[i] = r.minY;
            maxX[i] = r.maxX;
            maxY[i] = r.maxY;
        }
    };
    struct alignas(64) Node {
        int16_t count;
        int8_t level;             // 0 = leaf
        int8_t slot;              // the node's slot in its parent (a node's count and level fit in a byte)
        Lanes search;             // what searches test: the branch rectangles, in leaves the inner ones
        int32_t child[MAXNODES];  // internal nodes: the children; leaves: the items' slots
        NodeId parent;            // -1 at the root
        bool IsLeaf() const { return level == 0; }
    };
    using Callback = bool (*)(DATA found, void* context);

    explicit RTree(int32_t blockNodes = 1024) : m_blockNodes(blockNodes > 0 ? blockNodes : 1)
    {
        m_root = AllocNode();
        m_nodes[m_root].level = 0;
        m_nodes[m_root].parent = -1;
    }
    ~RTree()
    {
        MEM_FREE(m_raw);
        MEM_FREE(m_entries);
    }
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    const Node* Root() const { return &m_nodes[m_root]; }
    const Node* NodeAt(NodeId id) const { return &m_nodes[id]; }
    // The rectangle that places branch i of a node: at a leaf the entry rectangle.
    Rect BranchRect(const Node* node, int32_t i) const { return BranchRectAt(static_cast<NodeId>(node - m_nodes), i); }

    // The cover of every branch of the root (an empty root gives a zero rectangle).
    Rect RootCover() const
    {
        if (m_nodes[m_root].count == 0) return Rect{0, 0, 0, 0};
        return NodeCover(m_root);
    }

    void Insert(const Rect& rect, DATA data) { Insert(rect, rect, data); }
    // An entry whose searches test `inner` (within `rect`).
    void Insert(const Rect& rect, const Rect& inner, DATA data)
    {
        m_joined = false;
        if (HasNaN(rect)) m_nanEntered = true;
        InsertRect(Branch{rect, inner, AllocItem(data)}, 0);
        ++m_items;
    }

    // False when no leaf under the rectangle holds the item.
    bool Remove(const Rect& rect, DATA data)
    {
        m_joined = false;
        m_reinsert.clear();
        if (!RemoveRect(rect, data, m_root, m_reinsert)) return false;
        Condense(m_reinsert);
        --m_items;
        return true;
    }

    // Removes a placed item from the leaf that holds it, as Remove does;
    // false when it has no entry.
    bool RemoveItem(DATA data)
    {
        static_assert(PLACE::kTracked, "needs the items' leaves");
        m_joined = false;
        int32_t slot;
        const NodeId leaf = FindItem(data, &slot);
        if (leaf < 0) return false;
        --m_items;
        FreeItem(m_nodes[leaf].child[slot]);
        TakeOut(leaf, slot);
        return true;
    }
    // Enters a placed item again with new rectangles: the tree RemoveItem
    // and then Insert leave (the slot the removal frees is the one the entry
    // takes again, so the item keeps it); false, changing nothing, when it
    // has no entry.
    bool MoveItem(DATA data, const Rect& rect, const Rect& inner)
    {
        static_assert(PLACE::kTracked, "needs the items' leaves");
        int32_t slot;
        const NodeId leaf = FindItem(data, &slot);
        if (leaf < 0) return false;
        m_joined = false;
        const int32_t item = m_nodes[leaf].child[slot];
        TakeOut(leaf, slot);
        if (HasNaN(rect)) m_nanEntered = true;
        InsertRect(Branch{rect, inner, item}, 0);
        return true;
    }
    // Sets the inner rectangle of a placed item; false when it has no entry.
    bool SetInner(DATA data, const Rect& inner)
    {
        static_assert(PLACE::kTracked, "needs the items' leaves");
        m_joined = false;
        int32_t slot;
        const NodeId leaf = FindItem(data, &slot);
        if (leaf < 0) return false;
        m_nodes[leaf].search.Set(slot, inner);
        return true;
    }
    int32_t ItemCount() const { return m_items; }
    // Starts fetching the leaf that holds a placed item (what SetInner and
    // RemoveItem read first), for a caller with other work to do before.
    void PrefetchPlace(DATA data) const
    {
        static_assert(PLACE::kTracked, "needs the items' leaves");
        const int32_t place = PLACE::PlaceOf(data);
        if (place >= 0 && PlaceLeaf(place) < m_used) Prefetch(PlaceLeaf(place));
    }

    // Finds, for every entry, what a search for its inner rectangle finds,
    // in one walk that pairs overlapping nodes instead of one search per
    // entry; ForEachOverlapOf then answers those searches from it until the
    // tree changes. A search for r finds the entries whose inner rectangles
    // overlap r and whose branch rectangles all the way down overlap r, in
    // branch order. When every inner rectangle lies inside its entry
    // rectangle, every branch rectangle covers what lies under it, and
    // whatever covers a rectangle overlapping r overlaps r too: the branch
    // tests follow from the inner one, so the walk, which tests the inner
    // rectangles of every pair under overlapping branches, finds the same
    // entries; they are then put in branch order. False, leaving searches
    // to the search, when an inner rectangle is outside its entry or either
    // has a NaN (which breaks the covering), and in a tree an entry
    // rectangle with a NaN ever went into.
    bool JoinOverlaps()
    {
        static_assert(PLACE::kTracked, "answers the searches of placed items");
        if (m_joinedVisits > 0) return false;  // (a callback of ForEachOverlapOf: its lists stay)
        m_joined = false;
        if (m_nanEntered) return false;  // (NaN covers overlap everything: the walk would pair every node)
        const size_t n = static_cast<size_t>(m_items);
        m_numberedItems.resize(n);
        m_firstFound.assign(n + 1, 0);
        if (m_leafBase.size() < static_cast<size_t>(m_used)) m_leafBase.resize(static_cast<size_t>(m_used));
        m_numberedCount = 0;
        m_innersInside = true;
        m_joinPairs.clear();
        JoinSelf(m_root);
        if (!m_innersInside) return false;
        // Each entry's finds grouped by it (a counting sort); ForEachOverlapOf
        // puts a group in branch order when it answers from it.
        for (JoinedPair& p : m_joinPairs) {
            p.a = NumberAt(p.a);
            p.b = NumberAt(p.b);
            ++m_firstFound[static_cast<size_t>(p.a)];
            ++m_firstFound[static_cast<size_t>(p.b)];
        }
        for (size_t r = 1; r < n; ++r) m_firstFound[r] += m_firstFound[r - 1];
        m_firstFound[n] = static_cast<int32_t>(2 * m_joinPairs.size());
        m_lists.resize(2 * m_joinPairs.size());
        for (const JoinedPair& p : m_joinPairs) {
            m_lists[static_cast<size_t>(--m_firstFound[static_cast<size_t>(p.a)])] = p.b;
            m_lists[static_cast<size_t>(--m_firstFound[static_cast<size_t>(p.b)])] = p.a;
        }
        m_joined = true;
        return true;
    }
    // ForEachOverlap(rect, f) for an item that searches with its own inner
    // rectangle: answered from the last JoinOverlaps while the tree has not
    // changed since and `rect` is that inner rectangle, else searched. The
    // lists answered from stay as they are while f runs (a change to the
    // tree leaves them, and no walk is made meanwhile).
    template <typename F>
    bool ForEachOverlapOf(DATA item, const Rect& rect, F& f) const
    {
        const int32_t place = PLACE::PlaceOf(item);
        const int32_t rank = m_joined ? JoinedNumberOf(item, place) : -1;
        // (the tree is as the walk left it, so the entry's inner rectangle is the one it tested)
        if (rank < 0 || !SameRect(m_nodes[PlaceLeaf(place)].search.Get(PlaceSlot(place)), rect))
            return ForEachOverlap(rect, f);
        int32_t k = m_firstFound[static_cast<size_t>(rank)];
        const int32_t end = m_firstFound[static_cast<size_t>(rank) + 1];
        // (an insertion sort: the groups are short, and one put in order before stays so)
        if (end - k > 1) {
            int32_t* const first = m_lists.data() + k;
            int32_t* const last = m_lists.data() + end;
            for (int32_t* i = first + 1; i < last; ++i)
                for (int32_t* j = i; j > first && j[-1] > j[0]; --j) std::swap(j[-1], j[0]);
        }
        ++m_joinedVisits;
        bool go = true;
        for (; go && k < end && m_lists[static_cast<size_t>(k)] < rank; ++k)
            go = f(m_numberedItems[static_cast<size_t>(m_lists[static_cast<size_t>(k)])]);
        // The entry itself at its place (unless its rectangle is inverted).
        if (go && Overlap(rect, rect)) go = f(item);
        for (; go && k < end; ++k) go = f(m_numberedItems[static_cast<size_t>(m_lists[static_cast<size_t>(k)])]);
        --m_joinedVisits;
        return go;
    }

private:
    // Every coordinate equal (false with a NaN), the four compared at once.
    static bool SameRect(const Rect& a, const Rect& b)
    {
#if defined(__SSE2__)
        static_assert(sizeof(Rect) == 4 * sizeof(float), "a rectangle is four packed floats");
        return _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(&a.minX), _mm_loadu_ps(&b.minX))) == 0xF;
#else
        return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
#endif
    }
    static bool HasNaN(const Rect& r)
    {
        return r.minX != r.minX || r.minY != r.minY || r.maxX != r.maxX || r.maxY != r.maxY;
    }
    // Inside, coordinate by coordinate (false with a NaN).
    static bool Inside(const Rect& inner, const Rect& outer)
    {
        return outer.minX <= inner.minX && outer.minY <= inner.minY && inner.maxX <= outer.maxX &&
               inner.maxY <= outer.maxY;
    }
    // Whether every inner rectangle of a leaf lies inside its entry
    // rectangle (Inside for each branch), a lane group at a time; the lanes
    // past the last branch are masked off (the entries have room for the
    // last group read past their end, Grow).
    static bool InnersInside(const Node& leaf, const Lanes& entries)
    {
        const uint32_t used = (1u << leaf.count) - 1u;
#if defined(__SSE2__)
        const Lanes& in = leaf.search;
        uint32_t inside = 0;
        for (int32_t h = 0; h < MAXNODES; h += 4) {
            const __m128 lo = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(entries.minX + h), _mm_loadu_ps(in.minX + h)),
                                         _mm_cmple_ps(_mm_loadu_ps(entries.minY + h), _mm_loadu_ps(in.minY + h)));
            const __m128 hi = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(in.maxX + h), _mm_loadu_ps(entries.maxX + h)),
                                         _mm_cmple_ps(_mm_loadu_ps(in.maxY + h), _mm_loadu_ps(entries.maxY + h)));
            inside |= static_cast<uint32_t>(_mm_movemask_ps(_mm_and_ps(lo, hi))) << h;
        }
        return (inside & used) == used;
#else
        bool all = true;
        for (int32_t i = 0; i < leaf.count; ++i) all &= Inside(leaf.search.Get(i), entries.Get(i));
        return all;
#endif
    }
    // A place is a leaf and a slot there, the slot in the low bits (a shift
    // and a mask take them apart, where a division by MAXNODES would not).
    static constexpr int32_t kSlotBits = std::bit_width(static_cast<unsigned>(MAXNODES - 1));
    static int32_t PlaceOfSlot(NodeId leaf, int32_t slot) { return leaf << kSlotBits | slot; }
    static NodeId PlaceLeaf(int32_t place) { return place >> kSlotBits; }
    static int32_t PlaceSlot(int32_t place) { return place & ((1 << kSlotBits) - 1); }
    // The number the last walk gave a placed item's entry (at `place`, the
    // place it tells), or -1: read from the numbers alone (what its place
    // gives must be the item's).
    int32_t JoinedNumberOf(DATA item, int32_t place) const
    {
        if (place < 0 || static_cast<size_t>(PlaceLeaf(place)) >= m_leafBase.size()) return -1;
        const int32_t rank = NumberAt(place);
        if (rank < 0 || rank >= m_numberedCount || !(m_numberedItems[static_cast<size_t>(rank)] == item)) return -1;
        return rank;
    }
    // The number of the entry at a place (leaf and slot) once its leaf is numbered.
    int32_t NumberAt(int32_t place) const
    {
        return m_leafBase[static_cast<size_t>(PlaceLeaf(place))] + PlaceSlot(place);
    }
    // The entries in slot i of leaf a and slot j of leaf b (not the same
    // entry) overlap: each finds the other.
    void AddJoined(NodeId a, int32_t i, NodeId b, int32_t j)
    {
        m_joinPairs.push_back({PlaceOfSlot(a, i), PlaceOfSlot(b, j)});
    }
    // The overlapping pairs of entries under one node: of its own entries,
    // or under each child and under each overlapping pair of children. The
    // walk meets the leaves in branch order and numbers their entries
    // (m_numberedItems; m_leafBase holds each leaf's first number), noting an inner
    // rectangle outside its entry.
    void JoinSelf(NodeId id)
    {
        const Node& n = m_nodes[id];
        const int32_t count = n.count;
        if (n.IsLeaf()) {
            m_leafBase[static_cast<size_t>(id)] = m_numberedCount;
            m_innersInside &= InnersInside(n, m_entries[id]);
            for (int32_t i = 0; i < count; ++i)
                m_numberedItems[static_cast<size_t>(m_numberedCount++)] = m_itemData[static_cast<size_t>(n.child[i])];
            // (the last branch has none after it)
            for (int32_t i = 0; i + 1 < count; ++i)
                for (uint32_t later = OverlapMask(n, n.search.Get(i)) >> (i + 1); later; later &= later - 1)
                    AddJoined(id, i, id, i + 1 + __builtin_ctz(later));
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            JoinSelf(n.child[i]);
            if (i + 1 == count) break;
            const Rect ri = n.search.Get(i);
            for (uint32_t later = OverlapMask(n, ri) >> (i + 1); later; later &= later - 1) {
                const int32_t j = i + 1 + __builtin_ctz(later);
                JoinNodes(n.child[i], ri, n.child[j], n.search.Get(j));
            }
        }
    }
    // The overlapping pairs of entries between two nodes of one level whose
    // branch rectangles are ra and rb: only a's branches that overlap rb can
    // overlap one of b's, which overlap ra.
    void JoinNodes(NodeId a, const Rect& ra, NodeId b, const Rect& rb)
    {
        const Node& na = m_nodes[a];
        const Node& nb = m_nodes[b];
        const uint32_t columns = OverlapMask(nb, ra);
        if (columns == 0) return;
        uint32_t rows = OverlapMask(na, rb);
        if (na.IsLeaf()) {
            for (; rows; rows &= rows - 1) {
                const int32_t i = __builtin_ctz(rows);
                for (uint32_t mask = OverlapMask(nb, na.search.Get(i)) & columns; mask; mask &= mask - 1)
                    AddJoined(a, i, b, __builtin_ctz(mask));
            }
            return;
        }
        for (; rows; rows &= rows - 1) {
            const int32_t i = __builtin_ctz(rows);
            const Rect ri = na.search.Get(i);
            for (uint32_t mask = OverlapMask(nb, ri) & columns; mask; mask &= mask - 1) {
                const int32_t j = __builtin_ctz(mask);
                JoinNodes(na.child[i], ri, nb.child[j], nb.search.Get(j));
            }
        }
    }

    // Takes the entry in slot `slot` of a leaf out of the tree (its item slot
    // stays as it is): up the path, as RemoveRect's return does, while there
    // is a change to carry up. A child that keeps its branch and the cover
    // that branch has leaves the nodes above it as they are, for each of
    // their branch rectangles is the cover of what lies under it (the covers
    // as entries went in and out equal the covers computed, while no entry
    // rectangle held a NaN).
    void TakeOut(NodeId leaf, int32_t slot)
    {
        m_reinsert.clear();
        DropBranch(leaf, slot);
        NodeId child = leaf;
        for (NodeId node = m_nodes[child].parent; node >= 0; child = node, node = m_nodes[node].parent) {
            const int32_t i = m_nodes[child].slot;
            if (m_nodes[child].count < MINNODES) {
                ChildShrank(node, i, m_reinsert);
                continue;
            }
            // (ChildShrank's new cover, computed once)
            const Rect cover = NodeCover(child);
            if (!m_nanEntered && SameRect(cover, m_nodes[node].search.Get(i))) break;
            SetRect(node, i, cover);
        }
        Condense(m_reinsert);
    }
    // The leaf holding a placed item and its slot there, or -1 (a place
    // told before the entry left, or moved, holds something else).
    NodeId FindItem(DATA data, int32_t* slot) const
    {
        const int32_t place = PLACE::PlaceOf(data);
        if (place < 0) return -1;
        const NodeId leaf = PlaceLeaf(place);
        const int32_t i = PlaceSlot(place);
        if (leaf >= m_used || !m_nodes[leaf].IsLeaf() || i >= m_nodes[leaf].count ||
            !(m_itemData[static_cast<size_t>(m_nodes[leaf].child[i])] == data))
            return -1;
        *slot = i;
        return leaf;
    }
    // Re-enters the branches of the nodes taken out and frees them; a root
    // left with one child gives way to it.
    void Condense(const std::vector<NodeId>& reinsert)
    {
        for (NodeId n : reinsert) {
            for (int32_t i = 0; i < m_nodes[n].count; ++i) InsertRect(GetBranch(n, i), m_nodes[n].level);
            FreeNode(n);
        }
        const Node& root = m_nodes[m_root];
        if (root.count == 1 && !root.IsLeaf()) {
            const NodeId child = root.child[0];
            FreeNode(m_root);
            m_root = child;
            m_nodes[m_root].parent = -1;
        }
    }

public:
    // Visits every leaf entry under `node` whose inner rectangle overlaps
    // (touching counts), in branch order; false when the callback stopped.
    bool SearchNode(const Node* node, const Rect& rect, int32_t& count, Callback callback, void* context) const
    {
        auto visit = [&](DATA d) {
            ++count;
            return callback(d, context);
        };
        return VisitGathered(static_cast<NodeId>(node - m_nodes), rect, visit);
    }
    // The same visit from the root with a function object; f returns false to stop.
    template <typename F>
    bool ForEachOverlap(const Rect& rect, F& f) const
    {
        return VisitGathered(m_root, rect, f);
    }
    // Visits every leaf entry whose branch rectangles all the way down and
    // inner rectangle pass test(rect), in branch order; f returns false to stop.
    template <typename T, typename F>
    bool ForEachWhere(T& test, F& f) const
    {
        const size_t base = m_found.size();
        GatherWhere(m_root, test);
        return VisitFrom(base, f);
    }
    int32_t Search(const Rect& rect, Callback callback, void* context) const
    {
        int32_t count = 0;
        SearchNode(Root(), rect, count, callback, context);
        return count;
    }

    static bool Overlap(const Rect& a, const Rect& b)
    {
        return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
    }
    static Rect Combine(const Rect& a, const Rect& b)
    {
        return Rect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                    std::max(a.maxY, b.maxY)};
    }
    static float Area(const Rect& r) { return (r.maxX - r.minX) * (r.maxY - r.minY); }

    // Pool statistics for tests: the array grows by whole blocks of nodes.
    int32_t BlockCount() const { return m_capacity / m_blockNodes; }
    int32_t NodesInUse() const { return m_inUse; }

private:
    // A branch while it is being placed.
    struct Branch {
        Rect rect;
        Rect inner;     // leaves
        int32_t child;  // the child node, or at a leaf the item's slot
    };
    // The lanes of a node's branch rectangles: at a leaf its entry rectangles.
    const Lanes& BranchLanes(NodeId id) const { return m_nodes[id].IsLeaf() ? m_entries[id] : m_nodes[id].search; }
    Rect BranchRectAt(NodeId id, int32_t i) const
    {
        return m_nodes[id].IsLeaf() ? m_entries[id].Get(i) : m_nodes[id].search.Get(i);
    }
    void SetRect(NodeId id, int32_t i, const Rect& r)
    {
        (m_nodes[id].IsLeaf() ? m_entries[id] : m_nodes[id].search).Set(i, r);
    }
    Branch GetBranch(NodeId id, int32_t i) const
    {
        const Node& n = m_nodes[id];
        return Branch{BranchRectAt(id, i), n.IsLeaf() ? n.search.Get(i) : Rect{}, n.child[i]};
    }
    // Puts a branch in slot i of node `id`, telling the item or child where it is.
    void SetBranch(NodeId id, int32_t i, const Branch& b)
    {
        Node& n = m_nodes[id];
        SetRect(id, i, b.rect);
        n.child[i] = b.child;
        if (n.IsLeaf()) {
            n.search.Set(i, b.inner);
            PLACE::Placed(m_itemData[static_cast<size_t>(b.child)], PlaceOfSlot(id, i));
        } else {
            m_nodes[b.child].parent = id;
            m_nodes[b.child].slot = static_cast<int8_t>(i);
        }
    }
    // A slot for an item entering the tree, and the slot given back.
    int32_t AllocItem(DATA data)
    {
        if (m_freeItems.empty()) {
            m_itemData.push_back(data);
            return static_cast<int32_t>(m_itemData.size() - 1);
        }
        const int32_t slot = m_freeItems.back();
        m_freeItems.pop_back();
        m_itemData[static_cast<size_t>(slot)] = data;
        return slot;
    }
    void FreeItem(int32_t slot) { m_freeItems.push_back(slot); }

    // Bit i set when search rectangle i overlaps r (the test of Overlap).
    // Groups of four lanes: the last group of an edge reads on into what
    // follows it in the node, and those lanes are masked off.
    static uint32_t OverlapMask(const Node& n, const Rect& r)
    {
        uint32_t mask = 0;
#if defined(__SSE2__)
        const Lanes& l = n.search;
        const __m128 qMinX = _mm_set1_ps(r.minX), qMinY = _mm_set1_ps(r.minY);
        const __m128 qMaxX = _mm_set1_ps(r.maxX), qMaxY = _mm_set1_ps(r.maxY);
        auto group = [&](int32_t h) {
            const __m128 apartX = _mm_or_ps(_mm_cmpgt_ps(qMinX, _mm_loadu_ps(l.maxX + h)),
                                            _mm_cmpgt_ps(_mm_loadu_ps(l.minX + h), qMaxX));
            const __m128 apartY = _mm_or_ps(_mm_cmpgt_ps(qMinY, _mm_loadu_ps(l.maxY + h)),
                                            _mm_cmpgt_ps(_mm_loadu_ps(l.minY + h), qMaxY));
            mask |= static_cast<uint32_t>(~_mm_movemask_ps(_mm_or_ps(apartX, apartY)) & 0xF) << h;
        };
        group(0);
        // (the later groups only where they hold a branch: most nodes fill only the first)
        for (int32_t h = 4; h < MAXNODES; h += 4)
            if (h < n.count) group(h);
#else
        for (int32_t i = 0; i < MAXNODES; ++i)
            if (Overlap(r, n.search.Get(i))) mask |= 1u << i;
#endif
        return mask & ((1u << n.count) - 1u);
    }
    static_assert(offsetof(Node, search) + offsetof(Lanes, maxY) + sizeof(float) * ((MAXNODES + 3) & ~3) <=
                      sizeof(Node),
                  "the last lane group stays inside the node");

    // Fetches the lines of a node.
    void Prefetch(NodeId id) const
    {
        const char* p = reinterpret_cast<const char*>(&m_nodes[id]);
        for (size_t line = 0; line < sizeof(Node); line += 64) __builtin_prefetch(p + line);
    }

    // Appends the items under `id` that overlap the rectangle, in branch
    // order (depth first, the children stacked last first). A node has at
    // least two branches, so no tree is deeper than 32 levels.
    void Gather(NodeId id, const Rect& r) const
    {
        NodeId stack[kMaxLevels * MAXNODES];
        int32_t top = 0;
        stack[top++] = id;
        while (top > 0) {
            const Node& n = m_nodes[stack[--top]];
            uint32_t mask = OverlapMask(n, r);
            if (n.IsLeaf()) {
                for (; mask; mask &= mask - 1)
                    m_found.push_back(m_itemData[static_cast<size_t>(n.child[__builtin_ctz(mask)])]);
                continue;
            }
            for (; mask; mask &= ~(1u << (31 - __builtin_clz(mask)))) {
                const NodeId child = n.child[31 - __builtin_clz(mask)];
                Prefetch(child);
                stack[top++] = child;
            }
        }
    }
    template <typename T>
    void GatherWhere(NodeId id, T& test) const
    {
        const Node& n = m_nodes[id];
        for (int32_t i = 0; i < n.count; ++i) {
            if (!test(BranchRectAt(id, i))) continue;
            if (!n.IsLeaf()) GatherWhere(n.child[i], test);
            else if (test(n.search.Get(i))) m_found.push_back(m_itemData[static_cast<size_t>(n.child[i])]);
        }
    }
    // Calls f on what was gathered from `base` on, then drops it. A callback
    // may search again: that search gathers after these and drops its own.
    template <typename F>
    bool VisitFrom(size_t base, F& f) const
    {
        bool go = true;
        for (size_t k = base; go && k < m_found.size(); ++k) go = f(m_found[k]);
        m_found.erase(m_found.begin() + static_cast<std::ptrdiff_t>(base), m_found.end());
        return go;
    }
    template <typename F>
    bool VisitGathered(NodeId id, const Rect& r, F& f) const
    {
        const size_t base = m_found.size();
        Gather(id, r);
        return VisitFrom(base, f);
    }

    NodeId AllocNode()
    {
        NodeId id;
        if (m_freeList >= 0) {
            id = m_freeList;
            m_freeList = m_nodes[id].child[0];
        } else {
            if (m_used == m_capacity) Grow();
            id = m_used++;
        }
        Node& n = m_nodes[id];
        memset(static_cast<void*>(&n), 0, sizeof(Node));
        n.level = -1;
        n.parent = -1;
        ++m_inUse;
        return id;
    }
    void FreeNode(NodeId id)
    {
        m_nodes[id].count = 0;
        m_nodes[id].child[0] = m_freeList;
        m_freeList = id;
        --m_inUse;
    }
    // What the last lane group of an edge reads past the edge's lanes.
    static constexpr size_t kLanePastEnd = sizeof(float) * static_cast<size_t>(kLaneSpan - MAXNODES);
    // One more block of nodes, the array aligned to cache lines, and of their
    // entry rectangles (with room for a lane group read past the last).
    void Grow()
    {
        const int32_t capacity = m_capacity + m_blockNodes;
        void* raw = MEM_ALLOC(sizeof(Node) * static_cast<size_t>(capacity) + alignof(Node));
        const auto addr = reinterpret_cast<uintptr_t>(raw);
        Node* nodes = reinterpret_cast<Node*>((addr + alignof(Node) - 1) & ~(uintptr_t{alignof(Node)} - 1));
        auto* entries = static_cast<Lanes*>(MEM_ALLOC(sizeof(Lanes) * static_cast<size_t>(capacity) + kLanePastEnd));
        if (m_used > 0) {
            memcpy(static_cast<void*>(nodes), m_nodes, sizeof(Node) * static_cast<size_t>(m_used));
            memcpy(static_cast<void*>(entries), m_entries, sizeof(Lanes) * static_cast<size_t>(m_used));
        }
        MEM_FREE(m_raw);
        MEM_FREE(m_entries);
        m_raw = raw;
        m_nodes = nodes;
        m_entries = entries;
        m_capacity = capacity;
    }

    Rect NodeCover(NodeId id) const
    {
        const Lanes& l = m_nodes[id].IsLeaf() ? m_entries[id] : m_nodes[id].search;
        Rect r = l.Get(0);
        for (int32_t i = 1; i < m_nodes[id].count; ++i) r = Combine(r, l.Get(i));
        return r;
    }

    // The areas of a node's branch rectangles and how much each grows to
    // take in `rect`, lane by lane (the same float operations as Area and
    // Combine, so the same values).
    static void BranchGrowths(const Rect& rect, const Node& node, float area[kLaneSpan], float incr[kLaneSpan])
    {
#if defined(__SSE2__)
        const Lanes& l = node.search;
        const __m128 rMinX = _mm_set1_ps(rect.minX), rMinY = _mm_set1_ps(rect.minY);
        const __m128 rMaxX = _mm_set1_ps(rect.maxX), rMaxY = _mm_set1_ps(rect.maxY);
        for (int32_t h = 0; h < MAXNODES; h += 4) {
            const __m128 minX = _mm_loadu_ps(l.minX + h), minY = _mm_loadu_ps(l.minY + h);
            const __m128 maxX = _mm_loadu_ps(l.maxX + h), maxY = _mm_loadu_ps(l.maxY + h);
            const __m128 a = _mm_mul_ps(_mm_sub_ps(maxX, minX), _mm_sub_ps(maxY, minY));
            // (std::min(r, c) is c < r ? c : r, as _mm_min_ps(c, r); std::max likewise)
            const __m128 w = _mm_sub_ps(_mm_max_ps(maxX, rMaxX), _mm_min_ps(minX, rMinX));
            const __m128 t = _mm_sub_ps(_mm_max_ps(maxY, rMaxY), _mm_min_ps(minY, rMinY));
            _mm_storeu_ps(area + h, a);
            _mm_storeu_ps(incr + h, _mm_sub_ps(_mm_mul_ps(w, t), a));
        }
#else
        for (int32_t i = 0; i < node.count; ++i) {
            const Rect cur = node.search.Get(i);
            area[i] = Area(cur);
            incr[i] = Area(Combine(rect, cur)) - area[i];
        }
#endif
    }

    static int32_t PickBranch(const Rect& rect, const Node& node)
    {
        float areas[kLaneSpan], incrs[kLaneSpan];
        BranchGrowths(rect, node, areas, incrs);
        int32_t best = 0;
        float bestIncr = 0, bestArea = 0;
        for (int32_t i = 0; i < node.count; ++i) {
            const float area = areas[i], incr = incrs[i];
            if (i == 0 || incr < bestIncr || (incr == bestIncr && area < bestArea)) {
                best = i;
                bestIncr = incr;
                bestArea = area;
            }
        }
        return best;
    }

    // Adds a branch to a node; a full node splits into it and *newNode (true).
    bool AddBranch(const Branch& b, NodeId node, NodeId* newNode)
    {
        Node& n = m_nodes[node];
        if (n.count < MAXNODES) {
            SetBranch(node, n.count++, b);
            return false;
        }
        SplitNode(node, b, newNode);
        return true;
    }

    // Enters a branch at a level: down the path of the branches whose
    // rectangles grow least, the branch added at its end, and back up it
    // each rectangle on the path grown to take it in, or, below a node that
    // split, the node's cover and a branch for its other half added (a root
    // that splits gets a new root above it). The nodes on the path are
    // indexed again on the way up: a split may have moved the array.
    void InsertRect(const Branch& b, int32_t level)
    {
        NodeId path[kMaxLevels];
        int32_t slots[kMaxLevels];
        int32_t depth = 0;
        NodeId node = m_root;
        while (m_nodes[node].level > level) {
            const int32_t i = PickBranch(b.rect, m_nodes[node]);
            path[depth] = node;
            slots[depth++] = i;
            node = m_nodes[node].child[i];
        }
        NodeId other = -1;
        bool split = AddBranch(b, node, &other);
        while (split && depth > 0) {
            const NodeId up = path[--depth];
            m_nodes[up].search.Set(slots[depth], NodeCover(node));
            NodeId next = -1;
            split = AddBranch(Branch{NodeCover(other), {}, other}, up, &next);
            other = next;
            node = up;
        }
        while (depth > 0) {
            --depth;
            Lanes& l = m_nodes[path[depth]].search;
            l.Set(slots[depth], Combine(b.rect, l.Get(slots[depth])));
        }
        if (!split) return;
        const NodeId newRoot = AllocNode();
        Node& r = m_nodes[newRoot];
        r.level = m_nodes[m_root].level + 1;
        r.count = 2;
        r.parent = -1;
        SetBranch(newRoot, 0, Branch{NodeCover(m_root), {}, m_root});
        SetBranch(newRoot, 1, Branch{NodeCover(other), {}, other});
        m_root = newRoot;
    }

    // Quadratic split of a full node plus one branch. The choice reads the
    // rectangles alone; the first group then stays in the node in slot
    // order, so the branches before the first one that leaves keep their
    // slots untouched (and their items are not told their places again),
    // and the second group goes to the new node.
    void SplitNode(NodeId node, const Branch& extra, NodeId* newNode)
    {
        constexpr int32_t total = MAXNODES + 1;
        Rect rect[total];
        {
            const Lanes& l = BranchLanes(node);
            for (int32_t i = 0; i < MAXNODES; ++i) rect[i] = l.Get(i);
        }
        rect[MAXNODES] = extra.rect;
        const int32_t level = m_nodes[node].level;

        int32_t group[total];
        for (int32_t& g : group) g = -1;
        float area[total];
        for (int32_t i = 0; i < total; ++i) area[i] = Area(rect[i]);
        int32_t seed0 = 0, seed1 = 1;
        float worst = 0;
        bool first = true;
        for (int32_t i = 0; i < total - 1; ++i)
            for (int32_t j = i + 1; j < total; ++j) {
                float waste = Area(Combine(rect[i], rect[j])) - area[i] - area[j];
                if (first || waste > worst) {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                    first = false;
                }
            }
        int32_t counts[2] = {0, 0};
        Rect cover[2];
        auto classify = [&](int32_t i, int32_t g) {
            group[i] = g;
            cover[g] = counts[g] == 0 ? rect[i] : Combine(cover[g], rect[i]);
            ++counts[g];
        };
        classify(seed0, 0);
        classify(seed1, 1);
        constexpr int32_t limit = total - MINNODES;
        while (counts[0] + counts[1] < total && counts[0] < limit && counts[1] < limit) {
            const float area0 = Area(cover[0]), area1 = Area(cover[1]);
            float bestDiff = -1;
            int32_t chosen = -1, chosenGroup = 0;
            for (int32_t i = 0; i < total; ++i) {
                if (group[i] != -1) continue;
                float g0 = Area(Combine(rect[i], cover[0])) - area0;
                float g1 = Area(Combine(rect[i], cover[1])) - area1;
                float diff = g1 - g0;
                int32_t g = diff >= 0 ? 0 : 1;
                float ad = diff < 0 ? -diff : diff;
                if (ad > bestDiff) {
                    bestDiff = ad;
                    chosen = i;
                    chosenGroup = g;
                } else if (ad == bestDiff && counts[g] < counts[chosenGroup]) {
                    chosen = i;
                    chosenGroup = g;
                }
            }
            if (chosen < 0) {
                // Every difference was a NaN: the first branch left goes to the first group.
                chosen = 0;
                while (group[chosen] != -1) ++chosen;
            }
            classify(chosen, chosenGroup);
        }
        if (counts[0] + counts[1] < total) {
            int32_t rest = counts[0] >= limit ? 1 : 0;
            for (int32_t i = 0; i < total; ++i)
                if (group[i] == -1) classify(i, rest);
        }
        const NodeId other = AllocNode();
        m_nodes[other].level = level;
        m_nodes[other].parent = m_nodes[node].parent;  // until it is added to a node
        // (a branch moves only to a slot before its own, which it has passed)
        int32_t kept = 0;
        for (int32_t i = 0; i < MAXNODES; ++i) {
            if (group[i] != 0) {
                SetBranch(other, m_nodes[other].count++, GetBranch(node, i));
                continue;
            }
            if (kept != i) SetBranch(node, kept, GetBranch(node, i));
            ++kept;
        }
        m_nodes[node].count = static_cast<int16_t>(kept);
        const NodeId dst = group[MAXNODES] == 0 ? node : other;
        SetBranch(dst, m_nodes[dst].count++, extra);
        *newNode = other;
    }

    bool RemoveRect(const Rect& rect, DATA data, NodeId node, std::vector<NodeId>& reinsert)
    {
        Node& n = m_nodes[node];
        if (n.IsLeaf()) {
            for (int32_t i = 0; i < n.count; ++i)
                if (m_itemData[static_cast<size_t>(n.child[i])] == data) {
                    FreeItem(n.child[i]);
                    DropBranch(node, i);
                    return true;
                }
            return false;
        }
        for (uint32_t mask = OverlapMask(n, rect); mask; mask &= mask - 1) {
            const int32_t i = __builtin_ctz(mask);
            if (!RemoveRect(rect, data, n.child[i], reinsert)) continue;
            ChildShrank(node, i, reinsert);
            return true;
        }
        return false;
    }

    // Empties slot i of a node, moving its last branch there.
    void DropBranch(NodeId node, int32_t i)
    {
        --m_nodes[node].count;
        SetBranch(node, i, GetBranch(node, m_nodes[node].count));
    }
    // The child in slot i lost an entry below it: its cover shrinks, or, left
    // too small, it is taken out whole for its branches to be entered again.
    void ChildShrank(NodeId node, int32_t i, std::vector<NodeId>& reinsert)
    {
        const NodeId child = m_nodes[node].child[i];
        if (m_nodes[child].count >= MINNODES) {
            SetRect(node, i, NodeCover(child));
        } else {
            reinsert.push_back(child);
            DropBranch(node, i);
        }
    }

    int32_t m_blockNodes;
    void* m_raw = nullptr;  // the allocation m_nodes lies in
    Node* m_nodes = nullptr;
    Lanes* m_entries = nullptr;  // per node: at a leaf its entry rectangles
    int32_t m_capacity = 0;
    int32_t m_used = 0;  // nodes ever handed out (the rest of the array is untouched)
    int32_t m_inUse = 0;
    NodeId m_freeList = -1;
    NodeId m_root = -1;
    int32_t m_items = 0;
    std::vector<DATA> m_itemData;  // by slot
    std::vector<int32_t> m_freeItems;
    std::vector<NodeId> m_reinsert;  // the nodes a removal takes out, for Condense
    bool m_nanEntered = false;  // an entry rectangle with a NaN went in (covers may then differ from the computed)
    mutable std::vector<DATA> m_found;  // what searches gathered, visited afterwards
    // What JoinOverlaps found, valid while m_joined: the entries in branch
    // order, the first number of each leaf, and per entry (by number) the
    // numbers of those its search finds (in branch order once answered from).
    struct JoinedPair {
        int32_t a, b;  // the places of two overlapping entries, then their numbers
    };
    bool m_joined = false;
    mutable int32_t m_joinedVisits = 0;  // ForEachOverlapOf calls answering from the lists
    std::vector<DATA> m_numberedItems;
    std::vector<int32_t> m_firstFound;  // in m_lists (one more entry at the end: the end of the last)
    int32_t m_numberedCount = 0;
    bool m_innersInside = true;
    std::vector<int32_t> m_leafBase;
    std::vector<JoinedPair> m_joinPairs;
    mutable std::vector<int32_t> m_lists;  // (each group put in order on its first answer)
};

// The R-tree: splits, removal with re-insertion, invariants after random
// insert/move/remove, and queries against brute force; the instance lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "objects/RTree.h"

namespace {

using Tree = RTree<intptr_t, 6, 2>;
using Rect = Tree::Rect;

// Checks node fill, equal leaf depth and that every branch covers its child;
// returns the number of leaf entries.
int CheckNode(const Tree& t, const Tree::Node* n, bool isRoot, int expectLevel)
{
    EXPECT_EQ(n->level, expectLevel);
    EXPECT_LE(n->count, 6);
    if (!isRoot) {
        EXPECT_GE(n->count, 2);
    }
    if (n->IsLeaf()) return n->count;
    int total = 0;
    for (int i = 0; i < n->count; ++i) {
        const Tree::Node* c = t.NodeAt(n->child[i]);
        const Rect r = n->BranchRect(i);
        for (int k = 0; k < c->count; ++k) {
            const Rect cr = c->BranchRect(k);
            EXPECT_TRUE(r.minX <= cr.minX && r.minY <= cr.minY && r.maxX >= cr.maxX && r.maxY >= cr.maxY);
        }
        total += CheckNode(t, c, false, expectLevel - 1);
    }
    return total;
}

bool Collect(intptr_t v, void* ctx)
{
    static_cast<std::set<intptr_t>*>(ctx)->insert(v);
    return true;
}

Rect RandomRect(std::mt19937& rng)
{
    std::uniform_real_distribution<float> pos(0, 1000), size(0, 40);
    float x = pos(rng), y = pos(rng);
    return {x, y, x + size(rng), y + size(rng)};
}

}  // namespace

TEST(CollisionTree_RTree, SeventhEntrySplitsTheRoot)
{
    Tree t(16);
    for (int i = 0; i < 6; ++i) t.Insert({float(i * 10), 0, float(i * 10 + 5), 5}, i);
    EXPECT_EQ(t.Root()->level, 0);
    t.Insert({60, 0, 65, 5}, 6);
    ASSERT_EQ(t.Root()->level, 1);
    ASSERT_EQ(t.Root()->count, 2);
    EXPECT_GE(t.NodeAt(t.Root()->child[0])->count, 2);
    EXPECT_GE(t.NodeAt(t.Root()->child[1])->count, 2);
    EXPECT_EQ(CheckNode(t, t.Root(), true, 1), 7);
}

TEST(CollisionTree_RTree, RemovalReinsertsAndShrinksTheRoot)
{
    Tree t(16);
    std::vector<Rect> rects;
    for (int i = 0; i < 7; ++i) {
        rects.push_back({float(i * 10), 0, float(i * 10 + 5), 5});
        t.Insert(rects.back(), i);
    }
    const int inUse = t.NodesInUse();
    EXPECT_EQ(inUse, 3);
    // Emptying one leaf down to one entry re-inserts it; the root with a single child is replaced.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(t.Remove(rects[i], i));
    EXPECT_EQ(t.Root()->level, 0);
    EXPECT_EQ(t.Root()->count, 2);
    EXPECT_EQ(t.NodesInUse(), 1);
    EXPECT_FALSE(t.Remove(rects[0], 0));  // not found
    // Freed nodes are reused before new ones.
    for (int i = 0; i < 5; ++i) t.Insert(rects[i], i);
    EXPECT_EQ(t.BlockCount(), 1);
}

TEST(CollisionTree_RTree, RandomOperationsKeepInvariantsAndMatchBruteForce)
{
    std::mt19937 rng(1234);
    Tree t(64);
    std::vector<Rect> boxes(600);
    std::vector<bool> present(600, false);
    for (int round = 0; round < 6000; ++round) {
        int id = static_cast<int>(rng() % boxes.size());
        int op = static_cast<int>(rng() % 3);
        if (!present[id]) {
            boxes[id] = RandomRect(rng);
            t.Insert(boxes[id], id);
            present[id] = true;
        } else if (op == 0) {
            ASSERT_TRUE(t.Remove(boxes[id], id));
            present[id] = false;
        } else {
            // Move: the stale rectangle is searched with a wrong box first, as the instance code may.
            Rect moved = RandomRect(rng);
            if (!t.Remove(moved, id)) {
                ASSERT_TRUE(t.Remove(t.RootCover(), id));
            }
            boxes[id] = moved;
            t.Insert(moved, id);
        }
        if (round % 500 == 0) {
            int entries = CheckNode(t, t.Root(), true, t.Root()->level);
            EXPECT_EQ(entries, std::count(present.begin(), present.end(), true));
        }
    }
    for (int q = 0; q < 200; ++q) {
        Rect r = RandomRect(rng);
        r.maxX += 60;
        r.maxY += 60;
        std::set<intptr_t> found, expect;
        int32_t count = 0;
        t.SearchNode(t.Root(), r, count, Collect, &found);
        for (size_t i = 0; i < boxes.size(); ++i)
            if (present[i] && Tree::Overlap(r, boxes[i])) expect.insert(static_cast<intptr_t>(i));
        EXPECT_EQ(found, expect);
        EXPECT_EQ(count, static_cast<int32_t>(expect.size()));
    }
}

TEST(CollisionTree_RTree, TouchingCountsAndCallbackStops)
{
    Tree t(16);
    for (int i = 0; i < 20; ++i) t.Insert({float(i * 10), 0, float(i * 10 + 10), 10}, i);
    std::set<intptr_t> found;
    int32_t count = 0;
    t.SearchNode(t.Root(), {20, 10, 20, 20}, count, Collect, &found);
    EXPECT_EQ(found, (std::set<intptr_t>{1, 2}));  // both boxes touch x = 20
    count = 0;
    EXPECT_FALSE(t.SearchNode(
        t.Root(), {0, 0, 500, 10}, count, [](intptr_t, void*) { return false; }, nullptr));
    EXPECT_EQ(count, 1);
}

namespace {

// Items that keep the leaf that holds them, as the instances do.
std::vector<int32_t> g_leafOf;
struct LeafPlace {
    static constexpr bool kTracked = true;
    static void Placed(intptr_t item, int32_t leaf) { g_leafOf[static_cast<size_t>(item)] = leaf; }
    static int32_t LeafOf(intptr_t item) { return g_leafOf[static_cast<size_t>(item)]; }
};
using PlacedTree = RTree<intptr_t, 6, 2, LeafPlace>;

template <typename T>
std::vector<intptr_t> Everything(const T& t, const Rect& q = {-1e9f, -1e9f, 1e9f, 1e9f})
{
    const typename T::Rect r{q.minX, q.minY, q.maxX, q.maxY};
    std::vector<intptr_t> out;
    auto add = [&out](intptr_t v) {
        out.push_back(v);
        return true;
    };
    t.ForEachOverlap(r, add);
    return out;
}

}  // namespace

// Removing an item from the leaf it is placed in leaves the tree that
// searching for it by rectangle leaves: searches visit the same items in the
// same order afterwards.
TEST(CollisionTree_RTree, RemovingAPlacedItemMatchesRemovingByRectangle)
{
    g_leafOf.assign(400, -1);
    std::mt19937 rng(99);
    Tree byRect(32);
    PlacedTree placed(32);
    std::vector<Rect> boxes(400);
    std::vector<bool> present(400, false);
    for (int round = 0; round < 5000; ++round) {
        const int id = static_cast<int>(rng() % boxes.size());
        if (!present[id]) {
            boxes[id] = RandomRect(rng);
            byRect.Insert(boxes[id], id);
            placed.Insert({boxes[id].minX, boxes[id].minY, boxes[id].maxX, boxes[id].maxY}, id);
            present[id] = true;
        } else {
            ASSERT_TRUE(byRect.Remove(boxes[id], id));
            ASSERT_TRUE(placed.RemoveItem(id));
            EXPECT_FALSE(placed.RemoveItem(id));  // gone
            present[id] = false;
        }
        if (round % 250 == 0) {
            ASSERT_EQ(Everything(byRect), Everything(placed)) << "round " << round;
            const Rect q = RandomRect(rng);
            ASSERT_EQ(Everything(byRect, {q.minX, q.minY, q.maxX + 80, q.maxY + 80}),
                      Everything(placed, {q.minX, q.minY, q.maxX + 80, q.maxY + 80}));
            EXPECT_EQ(byRect.NodesInUse(), placed.NodesInUse());
        }
    }
}

// Searches test an entry's inner rectangle; the entry rectangle only places it.
TEST(CollisionTree_RTree, SearchesTestTheInnerRectangles)
{
    g_leafOf.assign(3, -1);
    PlacedTree t(16);
    t.Insert({0, 0, 40, 40}, {10, 10, 20, 20}, 1);
    t.Insert({100, 0, 140, 40}, 2);  // inner = entry
    EXPECT_TRUE(Everything(t, {0, 0, 5, 5}).empty());
    EXPECT_EQ(Everything(t, {20, 20, 30, 30}), (std::vector<intptr_t>{1}));  // touching counts
    EXPECT_EQ(Everything(t, {0, 0, 100, 5}), (std::vector<intptr_t>{2}));
    ASSERT_TRUE(t.SetInner(1, {0, 0, 5, 5}));
    EXPECT_EQ(Everything(t, {0, 0, 5, 5}), (std::vector<intptr_t>{1}));
    EXPECT_FALSE(t.SetInner(0, {0, 0, 1, 1}));  // never entered
    ASSERT_TRUE(t.RemoveItem(1));
    EXPECT_FALSE(t.SetInner(1, {0, 0, 5, 5}));
    EXPECT_EQ(Everything(t), (std::vector<intptr_t>{2}));
}

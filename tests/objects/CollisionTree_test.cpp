// The R-tree: splits, removal with re-insertion, invariants after random
// insert/move/remove, and queries against brute force; the instance lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "objects/RTree.h"

namespace {

using Tree = RTree<intptr_t, 6, 2>;
using Rect = Tree::Rect;

// Checks node fill, equal leaf depth, that every branch covers its child and
// that each child knows its slot; returns the number of leaf entries.
template <typename T>
int CheckNode(const T& t, const typename T::Node* n, bool isRoot, int expectLevel)
{
    EXPECT_EQ(n->level, expectLevel);
    EXPECT_LE(n->count, 6);
    if (!isRoot) {
        EXPECT_GE(n->count, 2);
    }
    if (n->IsLeaf()) return n->count;
    int total = 0;
    for (int i = 0; i < n->count; ++i) {
        const typename T::Node* c = t.NodeAt(n->child[i]);
        EXPECT_EQ(c->slot, i);
        const typename T::Rect r = t.BranchRect(n, i);
        for (int k = 0; k < c->count; ++k) {
            const typename T::Rect cr = t.BranchRect(c, k);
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

// Items that keep where their entries are, as the instances do, in a table
// of places by item.
template <std::vector<int32_t>& places>
struct LeafPlace {
    static constexpr bool kTracked = true;
    static void Placed(intptr_t item, int32_t place) { places[static_cast<size_t>(item)] = place; }
    static int32_t PlaceOf(intptr_t item) { return places[static_cast<size_t>(item)]; }
};
std::vector<int32_t> g_placeOf;
using PlacedTree = RTree<intptr_t, 6, 2, LeafPlace<g_placeOf>>;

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
    g_placeOf.assign(400, -1);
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
    g_placeOf.assign(3, -1);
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

namespace {

// What becomes of one item's inner rectangle after the shuffling.
enum class Odd { None, Inverted, NaNInner, OutsideEntry };

struct JoinCase {
    const char* name;
    int items;
    float field;   // the inner rectangles' corners lie in [0, field)
    float size;    // and their sides in [0, size]
    float margin;  // the entry rectangle is the inner one grown by this
    bool grid;     // instead: rows of 12 touching 10 x 10 boxes
    Odd odd;       // for item 17
    bool joins;    // whether the walk may answer the searches
};

// A placed tree whose entries are entered, moved inside their entries and
// removed at random.
using PlacedRect = PlacedTree::Rect;

struct JoinScene {
    static constexpr int kOddItem = 17;
    PlacedTree tree{16};
    std::vector<PlacedRect> entered, inner;
    std::vector<bool> present;

    explicit JoinScene(const JoinCase& c)
    {
        const size_t n = static_cast<size_t>(c.items);
        g_placeOf.assign(n, -1);
        entered.resize(n);
        inner.resize(n);
        present.assign(n, false);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(0, c.field), side(0, c.size), shift(-c.margin, c.margin);
        auto enter = [&](int id) {
            const PlacedRect& r = entered[id];
            inner[id] = r;
            tree.Insert({r.minX - c.margin, r.minY - c.margin, r.maxX + c.margin, r.maxY + c.margin}, r, id);
            present[id] = true;
        };
        for (int id = 0; id < c.items; ++id) {
            if (c.grid) {
                const float x = static_cast<float>(id % 12) * 10, y = static_cast<float>(id / 12) * 10;
                entered[id] = {x, y, x + 10, y + 10};
            } else {
                const float x = pos(rng), y = pos(rng);
                entered[id] = {x, y, x + side(rng), y + side(rng)};
            }
            enter(id);
        }
        // Some leave and come back (a removal re-enters what it leaves in a
        // leaf too small), some move inside their entries.
        for (int round = 0; round < c.items; ++round) {
            const int id = static_cast<int>(rng() % n);
            if (rng() % 2) {
                if (present[id]) {
                    EXPECT_TRUE(tree.RemoveItem(id));
                    present[id] = false;
                }
                if (rng() % 2) enter(id);
            } else if (present[id]) {
                const float dx = shift(rng), dy = shift(rng);
                const PlacedRect& e = entered[id];
                inner[id] = {e.minX + dx, e.minY + dy, e.maxX + dx, e.maxY + dy};
                EXPECT_TRUE(tree.SetInner(id, inner[id]));
            }
        }
        if (c.odd == Odd::None) return;
        if (!present[kOddItem]) enter(kOddItem);
        const PlacedRect& e = entered[kOddItem];
        const float nan = std::numeric_limits<float>::quiet_NaN();
        inner[kOddItem] = c.odd == Odd::Inverted   ? PlacedRect{e.maxX, e.maxY, e.minX, e.minY}
                          : c.odd == Odd::NaNInner ? PlacedRect{nan, e.minY, e.maxX, e.maxY}
                                                   : PlacedRect{e.minX - 500, e.minY, e.maxX - 500, e.maxY};
        EXPECT_TRUE(tree.SetInner(kOddItem, inner[kOddItem]));
    }
    // What item id's search for r finds, answered from the walk where it can be.
    std::vector<intptr_t> Joined(int id, const PlacedRect& r) const
    {
        std::vector<intptr_t> out;
        auto add = [&out](intptr_t v) {
            out.push_back(v);
            return true;
        };
        tree.ForEachOverlapOf(id, r, add);
        return out;
    }
    // What the search for r finds.
    std::vector<intptr_t> Searched(const PlacedRect& r) const
    {
        return Everything(tree, {r.minX, r.minY, r.maxX, r.maxY});
    }
};

}  // namespace

// The searches answered from one walk that pairs the nodes find what the
// search for each entry's inner rectangle finds, in the same order; a tree
// whose rectangles the walk cannot rely on is left to the search.
TEST(CollisionTree_RTree, JoinedSearchesMatchTheSearchOfEachEntry)
{
    const JoinCase cases[] = {
        {"sparse", 400, 1000, 40, 8, false, Odd::None, true},
        {"dense", 300, 150, 40, 8, false, Odd::None, true},
        {"inner is the entry", 200, 300, 30, 0, false, Odd::None, true},
        {"touching grid", 144, 0, 0, 0, true, Odd::None, true},
        {"one leaf", 5, 50, 20, 8, false, Odd::None, true},
        {"one entry", 1, 50, 20, 8, false, Odd::None, true},
        {"inverted inner", 200, 300, 30, 8, false, Odd::Inverted, true},
        {"NaN inner", 200, 300, 30, 8, false, Odd::NaNInner, false},
        {"inner outside its entry", 200, 300, 30, 8, false, Odd::OutsideEntry, false},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        JoinScene scene(c);
        ASSERT_EQ(scene.tree.JoinOverlaps(), c.joins);
        size_t found = 0;
        for (int id = 0; id < c.items; ++id) {
            const PlacedRect r = scene.inner[id];
            if (!scene.present[id]) {
                // An item that left keeps a place that is no longer its: searched.
                ASSERT_EQ(scene.Joined(id, r), scene.Searched(r)) << "item " << id;
                continue;
            }
            const std::vector<intptr_t> joined = scene.Joined(id, r);
            ASSERT_EQ(joined, scene.Searched(r)) << "item " << id;
            found += joined.size();
            // Another rectangle than its own is searched.
            const PlacedRect wider = {r.minX - 15, r.minY - 15, r.maxX + 15, r.maxY + 15};
            ASSERT_EQ(scene.Joined(id, wider), scene.Searched(wider)) << "item " << id;
        }
        if (c.odd == Odd::Inverted) {
            const std::vector<intptr_t> own = scene.Joined(JoinScene::kOddItem, scene.inner[JoinScene::kOddItem]);
            EXPECT_EQ(std::count(own.begin(), own.end(), JoinScene::kOddItem), 0);  // it does not find itself
        }
        const auto present = static_cast<size_t>(std::count(scene.present.begin(), scene.present.end(), true));
        if (c.items > 1) {
            EXPECT_GT(found, present);  // entries overlap others
        }
        // A change to the tree sends the searches back to the search.
        const int id =
            static_cast<int>(std::find(scene.present.begin(), scene.present.end(), true) - scene.present.begin());
        const PlacedRect everywhere = {-1000, -1000, 2000, 2000};
        ASSERT_TRUE(scene.tree.SetInner(id, everywhere));
        EXPECT_EQ(scene.Joined(id, everywhere), scene.Searched(everywhere));
    }
}

// Entries whose rectangles hold NaNs (a position a script computed as 0/0)
// go in and out without harm: a split whose areas are all NaN still divides
// the node, and searches go on finding the ordered entries.
TEST(CollisionTree_RTree, EntriesWithNaNsSplitAndLeave)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    g_placeOf.assign(40, -1);
    PlacedTree t(16);
    for (intptr_t id = 0; id < 30; ++id) t.Insert({nan, nan, nan, nan}, id);
    for (intptr_t id = 30; id < 40; ++id) {
        const float x = static_cast<float>(id) * 10;
        t.Insert({x, 0, x + 5, 5}, id);
    }
    EXPECT_EQ(t.ItemCount(), 40);
    std::vector<intptr_t> found = Everything(t, {300, 0, 400, 5});
    std::sort(found.begin(), found.end());
    for (intptr_t id = 30; id < 40; ++id) EXPECT_TRUE(std::binary_search(found.begin(), found.end(), id)) << id;
    EXPECT_FALSE(t.JoinOverlaps());  // left to the search
    for (intptr_t id = 0; id < 40; ++id) EXPECT_TRUE(t.RemoveItem(id)) << id;
    EXPECT_EQ(t.ItemCount(), 0);
    EXPECT_TRUE(Everything(t).empty());
}

namespace {

// The items of a second placed tree, whose places are kept apart from the first's.
std::vector<int32_t> g_movedPlaceOf;
using MovedTree = RTree<intptr_t, 6, 2, LeafPlace<g_movedPlaceOf>>;

// Every node depth first: its level, count and branch rectangles, and at a
// leaf the inner rectangles and the item slots.
template <typename T>
void Shape(const T& t, const typename T::Node* n, std::vector<float>& out)
{
    out.push_back(n->level);
    out.push_back(n->count);
    for (int i = 0; i < n->count; ++i) {
        const typename T::Rect r = t.BranchRect(n, i);
        out.insert(out.end(), {r.minX, r.minY, r.maxX, r.maxY});
        if (n->IsLeaf()) {
            const typename T::Rect in = n->search.Get(i);
            out.insert(out.end(), {in.minX, in.minY, in.maxX, in.maxY, static_cast<float>(n->child[i])});
        } else {
            Shape(t, t.NodeAt(n->child[i]), out);
        }
    }
}
template <typename T>
std::vector<float> Shape(const T& t)
{
    std::vector<float> out;
    Shape(t, t.Root(), out);
    return out;
}

struct MoveCase {
    const char* name;
    int items;
    float field;  // the boxes' corners lie in [0, field)
    float side;   // and their sides in [0, side]
    float step;   // a move goes up to this far on each axis
    bool nans;    // some moves go to rectangles of NaNs and back
};

}  // namespace

// Moving an entry leaves the tree that taking it out and entering it again
// leaves: the same nodes, rectangles, item slots and places (NaN rectangles
// compared as bits), and the same finds in the same order.
TEST(CollisionTree_RTree, MovingAnEntryMatchesRemovingAndEnteringIt)
{
    const MoveCase cases[] = {
        {"sparse, small steps", 300, 1000, 20, 6, false},
        {"dense, small steps", 300, 120, 20, 6, false},
        {"jumps across the field", 200, 500, 40, 500, false},
        {"few entries", 9, 100, 20, 50, false},
        {"NaN rectangles", 120, 300, 20, 40, true},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t n = static_cast<size_t>(c.items);
        g_placeOf.assign(n, -1);
        g_movedPlaceOf.assign(n, -1);
        PlacedTree again(16);
        MovedTree moved(16);
        std::mt19937 rng(31);
        std::uniform_real_distribution<float> pos(0, c.field), side(0, c.side), step(-c.step, c.step);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::vector<PlacedRect> box(n);
        for (size_t id = 0; id < n; ++id) {
            const float x = pos(rng), y = pos(rng);
            box[id] = {x, y, x + side(rng), y + side(rng)};
            again.Insert(box[id], static_cast<intptr_t>(id));
            moved.Insert({box[id].minX, box[id].minY, box[id].maxX, box[id].maxY}, static_cast<intptr_t>(id));
        }
        for (int round = 0; round < 20 * c.items; ++round) {
            const auto id = static_cast<intptr_t>(rng() % n);
            PlacedRect& b = box[static_cast<size_t>(id)];
            const float dx = step(rng), dy = step(rng);
            if (b.minX != b.minX) {
                const float x = pos(rng), y = pos(rng);
                b = {x, y, x + 5, y + 5};
            } else if (c.nans && rng() % 8 == 0) {
                b = {nan, nan, nan, nan};
            } else {
                b = {b.minX + dx, b.minY + dy, b.maxX + dx, b.maxY + dy};
            }
            const PlacedRect entry = {b.minX - 4, b.minY - 4, b.maxX + 4, b.maxY + 4};
            ASSERT_TRUE(again.RemoveItem(id));
            again.Insert(entry, b, id);
            ASSERT_TRUE(moved.MoveItem(id, {entry.minX, entry.minY, entry.maxX, entry.maxY},
                                       {b.minX, b.minY, b.maxX, b.maxY}));
            if (round % 97 == 0 || round + 1 == 20 * c.items) {
                const std::vector<float> a = Shape(again), m = Shape(moved);
                ASSERT_EQ(a.size(), m.size()) << "round " << round;
                ASSERT_EQ(std::memcmp(a.data(), m.data(), a.size() * sizeof(float)), 0) << "round " << round;
                ASSERT_EQ(g_placeOf, g_movedPlaceOf) << "round " << round;
                ASSERT_EQ(again.NodesInUse(), moved.NodesInUse());
                ASSERT_EQ(again.ItemCount(), moved.ItemCount());
                if (!c.nans) {
                    EXPECT_EQ(CheckNode(moved, moved.Root(), true, moved.Root()->level), c.items);
                }
                const PlacedRect q = {pos(rng), pos(rng), 0, 0};
                const Rect wide = {q.minX, q.minY, q.minX + c.field / 4, q.minY + c.field / 4};
                ASSERT_EQ(Everything(again, wide), Everything(moved, wide));
            }
        }
        EXPECT_EQ(again.JoinOverlaps(), moved.JoinOverlaps());
    }
    // An item with no entry is not moved, and the tree stays as it was.
    g_movedPlaceOf.assign(3, -1);
    MovedTree t(16);
    t.Insert({0, 0, 10, 10}, 1);
    const std::vector<float> before = Shape(t);
    EXPECT_FALSE(t.MoveItem(2, {0, 0, 5, 5}, {0, 0, 5, 5}));
    ASSERT_TRUE(t.RemoveItem(1));
    EXPECT_FALSE(t.MoveItem(1, {0, 0, 5, 5}, {0, 0, 5, 5}));
    t.Insert({0, 0, 10, 10}, 1);
    EXPECT_EQ(Shape(t), before);
}

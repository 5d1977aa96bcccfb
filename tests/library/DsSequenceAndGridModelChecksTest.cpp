// The queue, stack and priority queue against plain models of their rules
// over long random runs (ties go to the lowest position, a removal moves the
// last entry into the gap, the queue's window compacts), with text round
// trips and copies on the way; grids made and resized with odd sizes; and
// every grid built-in called with odd arguments while a cell's valueOf
// resizes a grid under it.
#include <cmath>
#include <deque>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "NativeMember.h"
#include "core/Array.h"
#include "core/GC.h"
#include "core/Struct.h"

using namespace ds_test;

namespace {

struct Check28Grid_Model : QuietDsTest {};

// Value and priority of each entry, in storage order.
struct Check28Grid_PriorityModel {
    std::vector<std::pair<double, double>> entries;
    // Returns the position of the highest or lowest priority, or -1 when there are no entries. The
    // comparison is strict, so an equal priority further on never replaces an earlier one.
    // Comparing exactly is enough because the test's priorities are whole numbers, far further
    // apart than the fixture's precision of 1e-08.
    int Best(bool maximum) const
    {
        if (entries.empty()) return -1;
        int best = 0;
        for (int i = 1; i < static_cast<int>(entries.size()); ++i)
            if (maximum ? entries[i].second > entries[best].second : entries[i].second < entries[best].second) best = i;
        return best;
    }
    // Gives the first position holding the value, or -1. Values repeat in the test, so a change or
    // deletion by value must touch this entry and leave later duplicates alone.
    int Find(double value) const
    {
        for (int i = 0; i < static_cast<int>(entries.size()); ++i)
            if (entries[i].first == value) return i;
        return -1;
    }
    // Moves the last entry into the gap instead of shifting the rest, because later ties depend on
    // the resulting positions. From a, b, c, removing position 0 leaves c, b. The position must be
    // valid; for the last entry the assignment is onto itself and the pop does the work.
    void Remove(int i)
    {
        entries[i] = entries.back();
        entries.pop_back();
    }
};

// Action to run inside the next valueOf call, or empty when none is armed. It is shared by the
// test loop, which sets and clears it, and the native method below, which uses it up.
std::function<void()> g_Check28Grid_Hit;

// Native valueOf that runs the armed action once, in the middle of whatever built-in asked for the
// number, and then answers 2.
void Check28Grid_ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_Check28Grid_Hit) {
        // The action is copied out before the global is cleared, since clearing destroys the
        // stored function. Clearing comes before the call so that a valueOf reached from within
        // the action does not start it again.
        const std::function<void()> hit = g_Check28Grid_Hit;
        g_Check28Grid_Hit = nullptr;
        hit();
    }
    RValue_SetReal(&r, 2);
}

// Makes a struct whose conversion to a number goes through the method above; the returned V holds
// it.
V Check28Grid_Struct()
{
    V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    TestStruct_PutNative(o, "valueOf", Check28Grid_ValueOf);
    return v;
}

V Check28Grid_Array()
{
    V v;
    RefArray* a = RValue_InitArray(&v.v);
    EXPECT_TRUE(Array_Resize(a, 2));
    return v;
}

}  // namespace

TEST_F(Check28Grid_Model, PriorityQueueFollowsItsRulesThroughTextAndCopies)
{
    // The fixed seed gives the same sequence on each run, so a step number printed by a failure
    // can be reached again.
    std::mt19937 rng(5);
    V p = Call("ds_priority_create");
    Check28Grid_PriorityModel m;
    for (int i = 0; i < 6000; ++i) {
        const double value = rng() % 40, priority = rng() % 6;  // many equal priorities and values
        // Of eight draws three add, two delete by priority, one changes a priority, one deletes by
        // value and one makes a round trip. The queue therefore tends to fill up, yet still passes
        // through small sizes at the start.
        switch (rng() % 8) {
        case 0:
        case 1:
        case 2:
            Call("ds_priority_add", {p, V(value), V(priority)});
            m.entries.push_back({value, priority});
            break;
        case 3:
        case 4: {
            const bool maximum = rng() % 2 == 0;
            V got = Call(maximum ? "ds_priority_delete_max" : "ds_priority_delete_min", {p});
            // The built-in has already removed its entry, but the model has not, so the expected
            // value must be read before Remove runs.
            const int best = m.Best(maximum);
            // An empty queue answers the number 0. The break leaves only the switch, so the size
            // and find checks after it still run for this step.
            if (best < 0) {
                EXPECT_EQ(got.Num(), 0) << i;
                break;
            }
            // Stops at the first difference, because once the positions diverge every later tie
            // could be decided differently.
            ASSERT_EQ(got.Num(), m.entries[best].first) << i;
            m.Remove(best);
            break;
        }
        case 5: {
            Call("ds_priority_change_priority", {p, V(value), V(priority)});
            const int at = m.Find(value);
            if (at >= 0) m.entries[at].second = priority;
            break;
        }
        case 6: {
            Call("ds_priority_delete_value", {p, V(value)});
            const int at = m.Find(value);
            if (at >= 0) m.Remove(at);
            break;
        }
        default: {
            // Through a text and a copy (and a copy onto itself): the same
            // entries in the same positions.
            V text = Call("ds_priority_write", {p});
            V other = Call("ds_priority_create");
            Call("ds_priority_read", {other, text});
            // Clearing first means the entries can only come back by way of the text. The model is
            // left untouched, so a change of position would surface in later ties.
            Call("ds_priority_clear", {p});
            Call("ds_priority_copy", {p, other});
            Call("ds_priority_copy", {p, p});
            Call("ds_priority_destroy", {other});
            break;
        }
        }
        ASSERT_EQ(Call("ds_priority_size", {p}).Num(), static_cast<double>(m.entries.size())) << i;
        // Both positions are -1 together, when the model is empty, so testing one of them below is
        // enough.
        const int top = m.Best(true), bottom = m.Best(false);
        V max = Call("ds_priority_find_max", {p}), min = Call("ds_priority_find_min", {p});
        if (top < 0) {
            EXPECT_TRUE(max.IsUndefined());
            EXPECT_TRUE(min.IsUndefined());
        } else {
            ASSERT_EQ(max.Num(), m.entries[top].first) << i;
            ASSERT_EQ(min.Num(), m.entries[bottom].first) << i;
            // The entry at position 0 is the first holder of its value, so its priority must be
            // reported even when duplicates with other priorities follow.
            EXPECT_EQ(Call("ds_priority_find_priority", {p, V(m.entries[0].first)}).Num(), m.entries[0].second);
        }
    }
}

TEST_F(Check28Grid_Model, QueueAndStackFollowTheirModelsThroughCompactionTextAndCopies)
{
    std::mt19937 rng(7);
    V q = Call("ds_queue_create"), s = Call("ds_stack_create");
    std::deque<double> queue;
    std::vector<double> stack;
    for (int i = 0; i < 6000; ++i) {
        // Nine draws in twenty add two entries to the queue and one to the stack, ten take one
        // from each, and one makes a round trip. The queue thus grows by about 0.4 entries a step
        // and its window keeps moving, while the stack shrinks slightly on average and often runs
        // empty.
        const int op = static_cast<int>(rng() % 20);
        if (op < 9) {
            // Both values go in with one call and must keep their argument order. Each number is
            // used once in the queue, so a lost, doubled or swapped entry is noticed, and halves
            // are exact in a double.
            Call("ds_queue_enqueue", {q, V(i), V(i + 0.5)});
            queue.push_back(i);
            queue.push_back(i + 0.5);
            Call("ds_stack_push", {s, V(i)});
            stack.push_back(i);
        } else if (op < 19) {
            V head = Call("ds_queue_dequeue", {q});
            if (queue.empty()) {
                EXPECT_TRUE(head.IsUndefined()) << i;
            } else {
                ASSERT_EQ(head.Num(), queue.front()) << i;
                queue.pop_front();
            }
            V top = Call("ds_stack_pop", {s});
            if (stack.empty()) {
                EXPECT_TRUE(top.IsUndefined()) << i;
            } else {
                ASSERT_EQ(top.Num(), stack.back()) << i;
                stack.pop_back();
            }
        } else {
            V other = Call("ds_queue_create");
            Call("ds_queue_read", {other, Call("ds_queue_write", {q})});
            // The queue is not cleared before the copy, so the copy itself has to replace the old
            // entries; appending would double the size checked below.
            Call("ds_queue_copy", {q, other});
            Call("ds_queue_copy", {q, q});
            Call("ds_queue_destroy", {other});
            V otherStack = Call("ds_stack_create");
            Call("ds_stack_read", {otherStack, Call("ds_stack_write", {s})});
            Call("ds_stack_copy", {s, otherStack});
            Call("ds_stack_copy", {s, s});
            Call("ds_stack_destroy", {otherStack});
        }
        ASSERT_EQ(Call("ds_queue_size", {q}).Num(), static_cast<double>(queue.size())) << i;
        ASSERT_EQ(Call("ds_stack_size", {s}).Num(), static_cast<double>(stack.size())) << i;
        if (!queue.empty()) {
            // Head and tail are the two ends of the window, so checking both after each step
            // catches a compaction that misplaces either.
            ASSERT_EQ(Call("ds_queue_head", {q}).Num(), queue.front()) << i;
            ASSERT_EQ(Call("ds_queue_tail", {q}).Num(), queue.back()) << i;
        }
        if (!stack.empty()) {
            ASSERT_EQ(Call("ds_stack_top", {s}).Num(), stack.back()) << i;
        }
    }
}

TEST_F(Check28Grid_Model, GridsOfOddSizesAndResizesKeepWhatTheyHold)
{
    // NaN reads as 0: a grid without cells that keeps its other side.
    V nan = Call("ds_grid_create", {V(NAN), V(3)});
    EXPECT_EQ(Call("ds_grid_width", {nan}).Num(), 0);
    EXPECT_EQ(Call("ds_grid_height", {nan}).Num(), 3);
    // The region reaches past the grid on both sides and finds no cells, which sums to 0.
    EXPECT_EQ(Call("ds_grid_get_sum", {nan, V(0), V(0), V(5), V(5)}).Num(), 0);
    // More cells than a structure may hold: an error naming the built-in,
    // and no slot taken.
    const std::string report = ReportOf([] { Call("ds_grid_create", {V(2147483647.0), V(3)}); });
    EXPECT_NE(report.find("ds_grid_create"), std::string::npos) << report;
    V next = Call("ds_grid_create", {V(3), V(3)});
    EXPECT_EQ(next.Index(), nan.Index() + 1);
    // Cells get 10x + y + 1, from 1 at the origin to 23 at (2, 2). None is 0, so a cell that
    // growth has filled with 0 can be told from a kept one.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) Call("ds_grid_set", {next, V(x), V(y), V(10 * x + y + 1)});
    // A resize too large is refused whole.
    EXPECT_NE(ReportOf([&] { Call("ds_grid_resize", {next, V(2147483647.0), V(2)}); }), "");
    EXPECT_EQ(Call("ds_grid_width", {next}).Num(), 3);
    EXPECT_EQ(Call("ds_grid_get", {next, V(2), V(2)}).Num(), 23);
    // Shrinking one side and growing the other keeps the common corner.
    Call("ds_grid_resize", {next, V(2), V(4)});
    // Indexed by y first, then x. Column 2 is cut off, the first three rows keep their numbers,
    // such as 13 at (1, 2), and the new fourth row reads 0.
    const double expected[4][2] = {{1, 11}, {2, 12}, {3, 13}, {0, 0}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(Call("ds_grid_get", {next, V(x), V(y)}).Num(), expected[y][x]);
    // Through no cells and back: all zeros.
    Call("ds_grid_resize", {next, V(-4), V(4)});
    Call("ds_grid_resize", {next, V(2), V(2)});
    EXPECT_EQ(Call("ds_grid_get_sum", {next, V(0), V(0), V(1), V(1)}).Num(), 0);
    // A copy between sizes takes the source's size and cells.
    V small = Call("ds_grid_create", {V(1), V(2)});
    Call("ds_grid_set", {small, V(0), V(1), V("x")});
    Call("ds_grid_copy", {next, small});
    EXPECT_EQ(Call("ds_grid_width", {next}).Num(), 1);
    EXPECT_EQ(Call("ds_grid_height", {next}).Num(), 2);
    EXPECT_EQ(Call("ds_grid_get", {next, V(0), V(1)}).Text(), "x");
}

TEST_F(Check28Grid_Model, SortOfMixedKindsMovesWholeRows)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 100; ++round) {
        const int h = 1 + static_cast<int>(rng() % 30);
        V g = Call("ds_grid_create", {V(2), V(h)});
        for (int y = 0; y < h; ++y) {
            // Numbers, strings, undefined and NaN share the key column. NaN compares false with
            // everything, so the test does not check the order of the keys, only that the sort
            // rearranges rows without losing any.
            V key;
            switch (rng() % 6) {
            case 0: key = V("abc"); break;
            case 1: key = V("3"); break;
            case 2: key = V(); break;
            case 3: key = V::Int64(rng() % 4); break;
            case 4: key = V(NAN); break;
            default: key = V(static_cast<double>(rng() % 5)); break;
            }
            Call("ds_grid_set", {g, V(0), V(y), key});
            Call("ds_grid_set", {g, V(1), V(y), V(y)});  // the row's tag
        }
        Call("ds_grid_sort", {g, V(0), V(rng() % 2 == 0)});
        // The tags 0 to h - 1 were all different, so the set reaches size h only if each survives.
        // A row written twice over another would make it smaller.
        std::set<int> tags;
        for (int y = 0; y < h; ++y) tags.insert(static_cast<int>(Call("ds_grid_get", {g, V(1), V(y)}).Num()));
        EXPECT_EQ(static_cast<int>(tags.size()), h);
        Call("ds_grid_destroy", {g});
    }
}

TEST_F(Check28Grid_Model, EveryGridBuiltinTakesOddArgumentsWhileAGridChangesUnderIt)
{
    // Each number is the full argument count, including the grid handle that comes first.
    const std::vector<std::pair<std::string, int>> rows = {
        {"ds_grid_copy", 2}, {"ds_grid_resize", 3}, {"ds_grid_clear", 2}, {"ds_grid_set", 4}, {"ds_grid_set_pre", 4},
        {"ds_grid_set_post", 4}, {"ds_grid_add", 4}, {"ds_grid_multiply", 4}, {"ds_grid_set_region", 6},
        {"ds_grid_add_region", 6}, {"ds_grid_multiply_region", 6}, {"ds_grid_set_disk", 5}, {"ds_grid_add_disk", 5},
        {"ds_grid_multiply_disk", 5}, {"ds_grid_set_grid_region", 8}, {"ds_grid_add_grid_region", 8},
        {"ds_grid_multiply_grid_region", 8}, {"ds_grid_get", 3}, {"ds_grid_get_sum", 5}, {"ds_grid_get_max", 5},
        {"ds_grid_get_min", 5}, {"ds_grid_get_mean", 5}, {"ds_grid_get_disk_sum", 4}, {"ds_grid_get_disk_max", 4},
        {"ds_grid_get_disk_min", 4}, {"ds_grid_get_disk_mean", 4}, {"ds_grid_value_exists", 6},
        {"ds_grid_value_x", 6}, {"ds_grid_value_y", 6}, {"ds_grid_value_disk_exists", 5},
        {"ds_grid_value_disk_x", 5}, {"ds_grid_value_disk_y", 5}, {"ds_grid_shuffle", 1}, {"ds_grid_sort", 3},
        {"ds_grid_read", 2}};
    std::mt19937 rng(11);
    // The handles stay the same throughout, while the calls and the valueOf action change the
    // grids behind them.
    std::vector<V> grids;
    for (int i = 0; i < 3; ++i) grids.push_back(Call("ds_grid_create", {V(4), V(3)}));
    // Draws one odd argument: special numbers, strings, undefined, a boolean, an array or a struct
    // whose valueOf may run the armed action. Ordinary small numbers are among them, so some calls
    // get through and leave values in the cells.
    auto value = [&]() -> V {
        switch (rng() % 12) {
        case 0: return V(NAN);
        case 1: return V(INFINITY);
        case 2: return V(-1.0 * (rng() % 3));
        case 3: return V("ab");
        case 4: return V("");
        case 5: return V::Int64(rng() % 5);
        case 6: return V();
        case 7: return Check28Grid_Array();
        case 8: return Check28Grid_Struct();
        case 9: return V(true);
        case 10: return V(0.5 * (rng() % 12));
        default: return V(static_cast<double>(rng() % 6));
        }
    };
    for (int i = 0; i < 30000; ++i) {
        const auto& [name, argc] = rows[rng() % rows.size()];
        // These built-ins take a second grid as argument 1. It is drawn independently of the
        // first, so source and target are sometimes the same grid.
        const bool partner = name == "ds_grid_copy" || name.find("grid_region") != std::string::npos;
        std::vector<V> args{grids[rng() % grids.size()]};
        for (int a = 1; a < argc; ++a) {
            // The position decides the argument. A resize gets sides from -1 to 6, which keeps the
            // grids small. Other middle arguments are mostly coordinates from -2 to 6.75, so
            // regions cross the edges and fractions occur; one in ten of them, and the last
            // argument, is an odd value.
            if (partner && a == 1) args.push_back(grids[rng() % grids.size()]);
            else if (name == "ds_grid_read") args.push_back(Call("ds_grid_write", {grids[rng() % grids.size()]}));
            else if (name == "ds_grid_resize") args.push_back(V(static_cast<int>(rng() % 8) - 1));
            else if (a < argc - 1 && rng() % 10 != 0) args.push_back(V((static_cast<int>(rng() % 9) - 2) + (rng() % 4) * 0.25));
            else args.push_back(value());
        }
        // About one call in forty arms the action. The size and the grid's position are captured
        // by value because these locals end with the block, before the built-in runs.
        if (rng() % 40 == 0) {
            const size_t k = rng() % grids.size();
            const int w = static_cast<int>(rng() % 5), h = static_cast<int>(rng() % 5);
            g_Check28Grid_Hit = [&grids, k, w, h] {
                // The grid resized may be the one the built-in is working on, so cells it has
                // already looked up can be gone when valueOf returns. Collecting at once also
                // gives structs dropped by the resize no time to linger.
                Call("ds_grid_resize", {grids[k], V(w), V(h)});
                GC_Collect();
            };
        }
        // Argument type errors are expected; memory errors are not.
        const char* builtin = name.c_str();
        (void)ReportOf([&] { Call(builtin, args); });
        // The action is still armed if no valueOf was called. Left in place, it would fire in a
        // later step that was not meant to have one.
        g_Check28Grid_Hit = nullptr;
        if (i % 1000 == 0) GC_Collect();
    }
    for (V& g : grids) {
        // Starting from a single cell, the read has to take the grid's size from the text as well
        // as its cells. Equal text from a second write shows nothing was lost on the way.
        V copy = Call("ds_grid_create", {V(1), V(1)});
        V text = Call("ds_grid_write", {g});
        Call("ds_grid_read", {copy, text});
        EXPECT_EQ(Call("ds_grid_write", {copy}).Text(), text.Text());
    }
}

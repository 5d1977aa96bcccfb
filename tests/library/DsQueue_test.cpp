/*
 * Drives the stack, queue and priority queue built-ins by name through Call and compares each
 * result with the order that structure must keep. Where a built-in's result cannot show the
 * storage, the tests take the index in the handle, look up the object in its pool and read its
 * fields directly: head, tail, capacity and leftover slots. The DsTest fixture empties the pools
 * and resets the comparison precision around each test, so no test depends on what another left.
 */
#include "DsTestUtil.h"
#include "core/Array.h"
#include "library/DsQueue.h"

using namespace ds_test;

namespace {

struct DsQueueTest : DsTest {};

// The handle's index is the slot number in the pool. The pool keeps ownership and the slot is not
// range checked, so pass only the handle of a queue that still exists.
CDS_Queue* QueueOf(const V& h)
{
    return g_DsQueuePool.slots[h.Index()];
}

}  // namespace

TEST_F(DsQueueTest, StackIsLastInFirstOut)
{
    V s = Call("ds_stack_create");
    EXPECT_TRUE(Call("ds_stack_pop", {s}).IsUndefined());
    EXPECT_TRUE(Call("ds_stack_top", {s}).IsUndefined());
    // Values are pushed in argument order, so the last one, 3, ends on top. The push below carries
    // no values and must leave the size at 3.
    Call("ds_stack_push", {s, V(1), V(2), V(3)});
    Call("ds_stack_push", {s});
    EXPECT_EQ(Call("ds_stack_size", {s}).Num(), 3);
    EXPECT_EQ(Call("ds_stack_top", {s}).Num(), 3);
    EXPECT_EQ(Call("ds_stack_pop", {s}).Num(), 3);
    EXPECT_EQ(Call("ds_stack_pop", {s}).Num(), 2);
    EXPECT_EQ(Call("ds_stack_empty", {s}).Num(), 0);

    V copy = Call("ds_stack_create");
    Call("ds_stack_push", {copy, V("gone")});
    // The copy replaces what the target held: "gone" must disappear. After the two pops s holds
    // only 1, hence size 1 and a pop of 1.
    Call("ds_stack_copy", {copy, s});
    EXPECT_EQ(Call("ds_stack_size", {copy}).Num(), 1);
    EXPECT_EQ(Call("ds_stack_pop", {copy}).Num(), 1);
    // A copy that emptied its target before reading the source would lose the entry here, where
    // both are the same stack.
    Call("ds_stack_copy", {s, s});
    EXPECT_EQ(Call("ds_stack_size", {s}).Num(), 1);
    Call("ds_stack_clear", {s});
    EXPECT_EQ(Call("ds_stack_empty", {s}).Num(), 1);
    // Clearing gives the storage back as well as dropping the entries, which only the capacity
    // field can show.
    EXPECT_EQ(g_DsStackPool.slots[s.Index()]->m_capacity, 0);
}

TEST_F(DsQueueTest, QueueIsFirstInFirstOut)
{
    V q = Call("ds_queue_create");
    EXPECT_TRUE(Call("ds_queue_dequeue", {q}).IsUndefined());
    EXPECT_TRUE(Call("ds_queue_head", {q}).IsUndefined());
    EXPECT_TRUE(Call("ds_queue_tail", {q}).IsUndefined());
    Call("ds_queue_enqueue", {q, V(1), V(2), V(3)});
    EXPECT_EQ(Call("ds_queue_head", {q}).Num(), 1);
    EXPECT_EQ(Call("ds_queue_tail", {q}).Num(), 3);
    // The queue now holds 1 to 5. Two dequeues take 1 and 2, leaving 3, 4 and 5 for the copy
    // below.
    Call("ds_queue_enqueue", {q, V(4), V(5)});
    Call("ds_queue_dequeue", {q});
    EXPECT_EQ(Call("ds_queue_dequeue", {q}).Num(), 2);
    EXPECT_EQ(Call("ds_queue_size", {q}).Num(), 3);

    V copy = Call("ds_queue_create");
    Call("ds_queue_copy", {copy, q});
    EXPECT_EQ(Call("ds_queue_head", {copy}).Num(), 3);
    EXPECT_EQ(Call("ds_queue_size", {copy}).Num(), 3);
    Call("ds_queue_clear", {q});
    EXPECT_EQ(Call("ds_queue_empty", {q}).Num(), 1);
    // A cleared queue must be usable again, and its copy, which still has 3 entries, must not
    // follow either change.
    Call("ds_queue_enqueue", {q, V("again")});
    EXPECT_EQ(Call("ds_queue_head", {q}).Text(), "again");
    EXPECT_EQ(Call("ds_queue_size", {copy}).Num(), 3);
}

TEST_F(DsQueueTest, QueueCompactsOnceHeadPassesSixteenAndHalfTheTail)
{
    V q = Call("ds_queue_create");
    for (int i = 0; i < 40; ++i) Call("ds_queue_enqueue", {q, V(i)});
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Call("ds_queue_dequeue", {q}).Num(), i);
        // A dequeue normally just advances the head and moves no items. Both limits matter: at the
        // 17th dequeue the head is past sixteen but not past 20, half the tail of 40, and at the
        // 20th it only equals that half.
        EXPECT_EQ(QueueOf(q)->m_head, i + 1) << "no compaction before the 21st";
    }
    EXPECT_EQ(QueueOf(q)->m_tail, 40);
    // Now the head would be 21, past sixteen and past half of 40. The 19 entries left, 21 to 39,
    // move to the front, so the head becomes 0 and the tail 19.
    EXPECT_EQ(Call("ds_queue_dequeue", {q}).Num(), 20);
    EXPECT_EQ(QueueOf(q)->m_head, 0);
    EXPECT_EQ(QueueOf(q)->m_tail, 19);
    // Index 19 is the first slot past the new tail.
    EXPECT_EQ(QueueOf(q)->m_items[19].kind, VALUE_NUMBER);  // the slots left behind are 0
    EXPECT_EQ(QueueOf(q)->m_items[19].val, 0.0);
    EXPECT_EQ(Call("ds_queue_head", {q}).Num(), 21);
    EXPECT_EQ(Call("ds_queue_tail", {q}).Num(), 39);
    EXPECT_EQ(QueueOf(q)->m_capacity, 48);  // never shrunk by dequeuing
}

TEST_F(DsQueueTest, PriorityTiesGoToTheLowestPosition)
{
    struct Entry {
        const char* value;
        double priority;
    };
    // The expected orders depend on a removal moving the last entry into the gap. With p, q, r, s
    // all at 3, deleting p puts s at position 0, giving s, q, r; deleting s then puts r there, so
    // the result is p, s, r, q and not the order of adding.
    struct {
        std::vector<Entry> entries;
        const char* op;
        std::vector<std::string> expected;  // results of repeated ops
    } cases[] = {
        {{{"a", 5}, {"b", 9}, {"c", 9}}, "ds_priority_delete_max", {"b", "c", "a"}},
        {{{"x", 1}, {"y", 2}, {"z", 1}}, "ds_priority_delete_min", {"x", "z", "y"}},
        {{{"p", 3}, {"q", 3}, {"r", 3}, {"s", 3}}, "ds_priority_delete_min", {"p", "s", "r", "q"}},
    };
    for (auto& c : cases) {
        V p = Call("ds_priority_create");
        for (auto& e : c.entries) Call("ds_priority_add", {p, V(e.value), V(e.priority)});
        std::vector<std::string> got;
        for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(Call(c.op, {p}).Text());
        EXPECT_EQ(got, c.expected) << c.op;
        EXPECT_EQ(Call(c.op, {p}).Num(), 0);  // empty: the number 0
        // Num reads the number field whatever the kind is, so the kind is checked too. Deleting
        // from an empty queue differs here from finding in one, which gives undefined.
        EXPECT_EQ(Call(c.op, {p}).Kind(), VALUE_NUMBER);
        Call("ds_priority_destroy", {p});
    }
    V p = Call("ds_priority_create");
    EXPECT_TRUE(Call("ds_priority_find_max", {p}).IsUndefined());
    EXPECT_TRUE(Call("ds_priority_find_min", {p}).IsUndefined());
    Call("ds_priority_add", {p, V("a"), V(5)});
    Call("ds_priority_add", {p, V("b"), V(9)});
    Call("ds_priority_add", {p, V("c"), V(9)});
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Text(), "b");
    Call("ds_priority_delete_max", {p});
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Text(), "c");
    EXPECT_EQ(Call("ds_priority_find_min", {p}).Text(), "a");

    // Within the precision two priorities tie and the earlier position wins.
    V t = Call("ds_priority_create");
    Call("ds_priority_add", {t, V("first"), V(1.0)});
    // The two priorities differ by 0.4: far more than the fixture's 1e-08, so the higher one wins,
    // but less than the 0.5 set below.
    Call("ds_priority_add", {t, V("second"), V(1.4)});
    EXPECT_EQ(Call("ds_priority_find_max", {t}).Text(), "second");
    Call("ds_set_precision", {V(0.5)});
    EXPECT_EQ(Call("ds_priority_find_max", {t}).Text(), "first");
    EXPECT_EQ(Call("ds_priority_find_min", {t}).Text(), "first");
}

TEST_F(DsQueueTest, PriorityFindChangeAndDeleteByValue)
{
    V p = Call("ds_priority_create");
    Call("ds_priority_add", {p, V("a"), V(1)});
    Call("ds_priority_add", {p, V("b"), V(2)});
    Call("ds_priority_add", {p, V("c"), V(3)});
    // Changing the priority of a value that is not held must not add it. An entry with priority
    // 100 would show up as the new maximum.
    Call("ds_priority_change_priority", {p, V("absent"), V(100)});
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Text(), "c");
    Call("ds_priority_change_priority", {p, V("a"), V(100)});
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Text(), "a");
    EXPECT_EQ(Call("ds_priority_find_priority", {p, V("a")}).Num(), 100);
    EXPECT_TRUE(Call("ds_priority_find_priority", {p, V("zz")}).IsUndefined());
    Call("ds_priority_delete_value", {p, V("a")});
    Call("ds_priority_delete_value", {p, V("zz")});
    EXPECT_EQ(Call("ds_priority_size", {p}).Num(), 2);
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Text(), "c");

    V copy = Call("ds_priority_create");
    Call("ds_priority_copy", {copy, p});
    // Deleting from the copy must leave the source at two entries.
    EXPECT_EQ(Call("ds_priority_delete_min", {copy}).Text(), "b");
    EXPECT_EQ(Call("ds_priority_size", {p}).Num(), 2);
    Call("ds_priority_clear", {p});
    EXPECT_EQ(Call("ds_priority_empty", {p}).Num(), 1);
}

TEST_F(DsQueueTest, RemovedValuesLeaveNothingBehindForACopy)
{
    // A popped array must not linger in the storage a later copy reads.
    V array;
    RValue_InitArray(&array.v);
    V s = Call("ds_stack_create");
    Call("ds_stack_push", {s, array});
    Call("ds_stack_pop", {s});
    CDS_Stack* stack = g_DsStackPool.slots[s.Index()];
    // Slot 0 is the one the pop vacated. The mask leaves only the kind bits for the comparison.
    EXPECT_NE(stack->m_items[0].kind & KIND_MASK, VALUE_ARRAY);
    V p = Call("ds_priority_create");
    Call("ds_priority_add", {p, array, V(1)});
    Call("ds_priority_add", {p, V(2), V(2)});
    // The array has the lower priority, so it is deleted and the number 2 moves from position 1 to
    // 0. Merely exchanging the two slots would leave the array behind in slot 1.
    Call("ds_priority_delete_min", {p});
    CDS_Priority* pq = g_DsPriorityPool.slots[p.Index()];
    EXPECT_NE(pq->m_values[1].kind & KIND_MASK, VALUE_ARRAY);
    EXPECT_EQ(pq->m_values[0].val, 2);
}

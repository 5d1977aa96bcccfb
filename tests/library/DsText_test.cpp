// Text forms of the structures through the built-in table: golden texts,
// older versions, round trips and damaged texts.
#include <gtest/gtest.h>

#include "DsTestUtil.h"
#include "core/Array.h"
#include "library/DsList.h"
#include "library/DsQueue.h"

using namespace ds_test;

namespace {

using DsTextTest = DsTest;

// Collects the debug console while it lives.
struct CaptureDebug {
    TErrStreamConsole console;
    tagIConsole* saved;
    // The old console is kept before the global is pointed at the member. Captures may nest as
    // long as they end in reverse order, which block scope gives.
    CaptureDebug() : saved(g_pDebugConsole) { g_pDebugConsole = &console; }
    // The destructor body runs before the members are destroyed, so the global never points at a
    // dead console.
    ~CaptureDebug() { g_pDebugConsole = saved; }
};

// An array of one element holding v.
V ArrayOf(const V& v)
{
    V a;
    RefArray* r = RValue_InitArray(&a.v);
    Array_Resize(r, 1);
    // Resizing has already given the slot a value. It is released first because the next call
    // constructs over the slot instead of assigning to it.
    RValue_Release(Array_ItemPtr(r, 0));
    RValue_CopyConstruct(Array_ItemPtr(r, 0), &v.v);
    return a;
}

// One list is used from top to bottom, and each read is judged against what the step before left
// in it, so the order of the steps matters.
TEST_F(DsTextTest, ListGoldenTextsAndOlderVersions)
{
    V l = Call("ds_list_create");
    // 2F010000 is 0x12F, version 303, low byte first; the other four bytes are the count, 0.
    EXPECT_EQ(Call("ds_list_write", {l}).Text(), "2F01000000000000");
    Call("ds_list_add", {l, V(1)});
    // An item is its kind in four bytes and then its content. Kind 0 is a number, and 1.0 is
    // 0x3FF0000000000000, which ends in F03F when written low byte first.
    EXPECT_EQ(Call("ds_list_write", {l}).Text(), "2F0100000100000000000000000000000000F03F");
    Call("ds_list_clear", {l});
    Call("ds_list_add", {l, V("ab")});
    // Kind 1 is a string: the length 2 in four bytes, then the bytes 61 and 62.
    EXPECT_EQ(Call("ds_list_write", {l}).Text(), "2F0100000100000001000000020000006162");
    // The lower-case digit shows that the case of the hex digits does not matter. The list held
    // "ab" before, so size 0 means that the 302 text was taken.
    Call("ds_list_read", {l, V("2e01000000000000")});
    EXPECT_EQ(Call("ds_list_size", {l}).Num(), 0);
    // 302: array with row count 1 reads flat, with 2 as rows
    Call("ds_list_read", {l, V("2E010000010000000200000001000000020000000000000000000000000000F03F"
                                "000000000000000000400000000000000000000008400")});
    // The list was empty before this read, so one item shows that the text was taken. The array
    // counts as a single item whatever it holds.
    ASSERT_EQ(Call("ds_list_size", {l}).Num(), 1);
    // 301: number 2.5 and the legacy record form
    Call("ds_list_read", {l, V("2D01000001000000000000000000000000000440")});
    // 2.5 is 0x4004000000000000, hence the 0440 at the end of the text.
    EXPECT_EQ(Call("ds_list_find_value", {l, V(0)}).Num(), 2.5);
    Call("ds_list_read", {l, V("2F010000010000000000000000000000000004400000000000"), V(1)});
    EXPECT_EQ(Call("ds_list_find_value", {l, V(0)}).Num(), 2.5);
}

TEST_F(DsTextTest, EveryKindRoundTrips)
{
    V l = Call("ds_list_create"), l2 = Call("ds_list_create");
    Call("ds_list_add", {l, V(3)});
    Call("ds_list_add", {l, V("x")});
    // 2^40 has 32 zero bits at the low end, so a value cut to 32 bits would come back as 0 and
    // change the second text.
    Call("ds_list_add", {l, V::Int64(1LL << 40)});
    Call("ds_list_read", {l2, Call("ds_list_write", {l})});
    EXPECT_EQ(Call("ds_list_write", {l2}).Text(), Call("ds_list_write", {l}).Text());

    V m = Call("ds_map_create"), m2 = Call("ds_map_create");
    Call("ds_map_add", {m, V("k"), V(1)});
    // One key is a string and the other a number, so both kinds of key pass through the text.
    Call("ds_map_add", {m, V(2), V("v")});
    Call("ds_map_read", {m2, Call("ds_map_write", {m})});
    EXPECT_EQ(Call("ds_map_find_value", {m2, V("k")}).Num(), 1);
    EXPECT_EQ(Call("ds_map_find_value", {m2, V(2)}).Text(), "v");

    V s = Call("ds_stack_create"), s2 = Call("ds_stack_create");
    Call("ds_stack_push", {s, V(1)});
    Call("ds_stack_push", {s, V(2)});
    Call("ds_stack_read", {s2, Call("ds_stack_write", {s})});
    // The 2 was pushed last and must come off first; items read back in reverse would give 1.
    EXPECT_EQ(Call("ds_stack_pop", {s2}).Num(), 2);

    V q = Call("ds_queue_create"), q2 = Call("ds_queue_create");
    for (int i = 1; i <= 3; ++i) Call("ds_queue_enqueue", {q, V(i)});
    // Taking one item out before the write moves the head to 1, so the text carries a window that
    // does not start at slot 0.
    Call("ds_queue_dequeue", {q});
    std::string qt = Call("ds_queue_write", {q}).Text();
    EXPECT_EQ(qt.substr(0, 32), "CB000000030000000100000010000000");  // 203, tail 3, head 1, capacity 16
    Call("ds_queue_read", {q2, V(qt.c_str())});
    // The 1 had left the queue before the write, so the first item of the copy is 2.
    EXPECT_EQ(Call("ds_queue_dequeue", {q2}).Num(), 2);

    V p = Call("ds_priority_create"), p2 = Call("ds_priority_create");
    Call("ds_priority_add", {p, V("a"), V(5)});
    Call("ds_priority_add", {p, V("b"), V(9)});
    Call("ds_priority_read", {p2, Call("ds_priority_write", {p})});
    // "b" has priority 9 against 5 for "a", so the priorities must come back attached to their own
    // values.
    EXPECT_EQ(Call("ds_priority_find_max", {p2}).Text(), "b");

    V g = Call("ds_grid_create", {V(2), V(3)}), g2 = Call("ds_grid_create", {V(1), V(1)});
    Call("ds_grid_set", {g, V(1), V(2), V(7)});
    Call("ds_grid_read", {g2, Call("ds_grid_write", {g})});
    EXPECT_EQ(Call("ds_grid_height", {g2}).Num(), 3);
    // Cell (1, 2) lies outside the 1 x 1 grid that g2 started as, so the read must have resized it
    // before the cell can hold 7.
    EXPECT_EQ(Call("ds_grid_get", {g2, V(1), V(2)}).Num(), 7);
}

TEST_F(DsTextTest, DamagedTextsLeaveStructuresUnchanged)
{
    V l = Call("ds_list_create");
    Call("ds_list_add", {l, V(9)});
    // The count in this text is 0. Were the version accepted, the list would be emptied and the
    // size check below would see it.
    Call("ds_list_read", {l, V("2C01000000000000")});  // version 300
    Call("ds_list_read", {l, V("2F010000FFFFFF7F")});  // count far beyond the text
    EXPECT_EQ(Call("ds_list_size", {l}).Num(), 1);

    V g = Call("ds_grid_create", {V(2), V(2)});
    Call("ds_grid_read", {g, V("5B020000FFFF0000FFFF0000")});  // 65535 x 65535 in 12 bytes
    EXPECT_EQ(Call("ds_grid_width", {g}).Num(), 2);

    V q = Call("ds_queue_create");
    Call("ds_queue_enqueue", {q, V(4)});
    // Tail and head are both 0 and the capacity is 2^31 - 1. Taken as it stands, the text would
    // give an empty queue, so size 1 shows that it was refused.
    Call("ds_queue_read", {q, V("CB0000000000000000000000FFFFFF7F")});
    EXPECT_EQ(Call("ds_queue_size", {q}).Num(), 1);

    V m = Call("ds_map_create");
    Call("ds_map_add", {m, V("k"), V(1)});
    Call("ds_map_read", {m, V("93010000FFFFFF7F")});
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 1);
    Call("ds_map_read", {m, V("1:6B:3FF0000000000000")});
    EXPECT_EQ(Call("ds_map_find_value", {m, V("k")}).Num(), 1.0);
}

TEST_F(DsTextTest, ArraysHoldingThemselvesOrNestedTooDeepAreWrittenEmpty)
{
    // a[0] = a, as a script writes it.
    V a = ArrayOf(V(0));
    {
        V alias = a;
        Array_SetValue(&a.v, &alias.v, nullptr, 0);
    }
    // The rest of the test needs a true cycle. If the set had stored a copy of the array, there
    // would be no array holding itself to write.
    ASSERT_EQ(a.v.pRefArray->items[0].pRefArray, a.v.pRefArray);
    V l = Call("ds_list_create");
    Call("ds_list_add", {l, a});
    {
        CaptureDebug debug;
        // 303, one item: the array, whose element is the array again, written empty.
        EXPECT_EQ(Call("ds_list_write", {l}).Text(), "2F010000" "01000000" "02000000" "01000000" "02000000" "00000000");
        EXPECT_NE(debug.console.m_text.find("holding itself"), std::string::npos) << debug.console.m_text;
    }
    // The cycle is undone by hand: an array that holds a counted reference to itself would never
    // be let go. Slot 0 is released and made the number 0 again.
    RValue* inner = &a.v.pRefArray->items[0];
    RValue_Release(inner);
    RValue_InitReal(inner, 0);

    // A chain of 100 arrays keeps the 65 levels a read takes, the last one empty.
    V chain(7);
    // Each pass wraps the chain once more, so the 7 ends up inside 100 arrays.
    for (int i = 0; i < 100; ++i) chain = ArrayOf(chain);
    V deep = Call("ds_list_create"), back = Call("ds_list_create");
    Call("ds_list_add", {deep, chain});
    {
        CaptureDebug debug;
        Call("ds_list_read", {back, Call("ds_list_write", {deep})});
    }
    ASSERT_EQ(Call("ds_list_size", {back}).Num(), 1);
    V level = Call("ds_list_find_value", {back, V(0)});
    int arrays = 0;
    // The walk goes down while the level is an array of one element. It counts 64 of them and
    // stops at the 65th, which is an array of length 0.
    while (level.Kind() == VALUE_ARRAY && Array_Length(level.v.pRefArray) == 1) {
        ++arrays;
        V next;
        // The element is copied out before level is replaced, because it lives in the array that
        // level holds.
        RValue_CopyConstruct(&next.v, &level.v.pRefArray->items[0]);
        level = next;
    }
    EXPECT_EQ(arrays, 64);
    EXPECT_EQ(level.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(Array_Length(level.v.pRefArray), 0);
}

TEST_F(DsTextTest, ListReadSizesTheStorageToTheItemsRead)
{
    // Slots a set grows into after a read are new storage: the number 0, not
    // the undefined a clear leaves behind.
    const struct {
        const char* text;
        int32_t count;
    } cases[] = {
        {"2F01000000000000", 0},
        {"2F01000002000000" "00000000000000000000F03F" "000000000000000000000040", 2},
    };
    for (const auto& c : cases) {
        V l = Call("ds_list_create");
        // Forty items make the old storage far larger than the 0 or 2 items read, so slots kept
        // from before the read would show up below.
        for (int i = 0; i < 40; ++i) Call("ds_list_add", {l, V(i)});
        Call("ds_list_read", {l, V(c.text)});
        ASSERT_EQ(Call("ds_list_size", {l}).Num(), c.count) << c.text;
        // Setting index 5 grows the list to six items. The slots between the read count and 5 are
        // the ones under test: 0 to 4 in the first case, 2 to 4 in the second.
        Call("ds_list_set", {l, V(5), V("x")});
        for (int32_t i = c.count; i < 5; ++i) {
            V item = Call("ds_list_find_value", {l, V(i)});
            // The kind is checked apart from the value, since it is what tells the number 0 from
            // undefined.
            EXPECT_EQ(item.Kind(), static_cast<uint32_t>(VALUE_NUMBER)) << c.text << " item " << i;
            EXPECT_EQ(item.Num(), 0) << c.text << " item " << i;
        }
        EXPECT_EQ(Call("ds_list_find_value", {l, V(5)}).Text(), "x");
    }
}

TEST_F(DsTextTest, QueueReadKeepsOnlyTheWindowsItems)
{
    // Tail 2, head 1, capacity 3: slot 0 (an array) and slot 2 (a string)
    // lie outside the window, where the collector would not see what they
    // hold; they read as the number 0, and slot 1 is the one item.
    const std::string text = "CB000000" "02000000" "01000000" "03000000"
                             "02000000" "01000000" "00000000" "000000000000F03F"  // [1]
                             "00000000" "0000000000000040"                        // 2
                             "01000000" "01000000" "78";                          // "x"
    V q = Call("ds_queue_create");
    Call("ds_queue_read", {q, V(text.c_str())});
    const std::string number0 = "00000000" "0000000000000000";
    // The tail, head and capacity are written as they were read. Slots 0 and 2 come out as the
    // number 0, and slot 1 still holds 2.
    EXPECT_EQ(Call("ds_queue_write", {q}).Text(),
              "CB000000" "02000000" "01000000" "03000000" + number0 + "00000000" "0000000000000040" + number0);
    // The one array in the text was in slot 0 and has been dropped, so the queue has no proxy.
    EXPECT_EQ(g_DsQueuePool.slots[q.Index()]->m_proxy, nullptr);
    // The size is tail minus head, 2 - 1, and not the capacity of 3.
    EXPECT_EQ(Call("ds_queue_size", {q}).Num(), 1);
    EXPECT_EQ(Call("ds_queue_dequeue", {q}).Num(), 2);
}

}  // namespace

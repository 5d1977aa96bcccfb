/*
 * Pins how the list, the array and the linked list grow, shrink, remove and clear, as seen through
 * their public calls. Tests of plain pointer storage use addresses of locals or literals, which
 * the containers must not free. Tests of ownership store Counted objects made with new instead.
 * Counted keeps one live count shared by all its instances, so a test sets it to zero first and
 * reads it after the steps that should delete.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/List.h"
#include "platform/SLinkedList.h"
#include "platform/StaticInit.h"
#include "platform/cArray.h"

namespace {

// A process-wide list built the way the engine builds its pending lists.
ENGINE_STATIC(ENGINE_INIT_CONTAINERS) List<int*> g_StaticList;

TEST(List, StartsWith32SlotsAndDoubles)
{
    // Nothing here adds to the static list, so it shows the state construction leaves: no items,
    // yet 32 slots reported.
    EXPECT_EQ(g_StaticList.Count(), 0);
    EXPECT_EQ(g_StaticList.Capacity(), 32);

    List<int32_t> l;
    for (int32_t i = 0; i < 32; ++i) l.Add(i);
    EXPECT_EQ(l.Capacity(), 32);
    l.Add(32);
    EXPECT_EQ(l.Capacity(), 64);
    // 33 items are in, so 31 more fill the 64 slots and the 65th, value 64, forces the next
    // doubling.
    for (int32_t i = 33; i < 65; ++i) l.Add(i);
    EXPECT_EQ(l.Capacity(), 128);
    ASSERT_EQ(l.Count(), 65);
    for (int32_t i = 0; i < 65; ++i) EXPECT_EQ(l[i], i);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Capacity(), 128);
}

TEST(List, UniqueAddAndOrderedRemove)
{
    int a, b, c;
    List<int*> l;
    EXPECT_TRUE(l.AddUnique(&a));
    EXPECT_TRUE(l.AddUnique(&b));
    EXPECT_FALSE(l.AddUnique(&a));
    EXPECT_TRUE(l.AddUnique(&c));
    EXPECT_EQ(l.Count(), 3);
    EXPECT_TRUE(l.Remove(&b));
    // AddUnique let in a single copy of each pointer, so one removal leaves nothing to match.
    EXPECT_FALSE(l.Remove(&b));
    std::vector<int*> left(l.begin(), l.end());
    EXPECT_EQ(left, (std::vector<int*>{&a, &c}));
    l.RemoveAt(5);  // out of range: nothing
    EXPECT_EQ(l.Count(), 2);
}

TEST(cArray, EightZeroedSlotsAndSetLength)
{
    cArray<const char*> names;
    ASSERT_EQ(names.Length(), 8);
    for (int64_t i = 0; i < 8; ++i) EXPECT_EQ(names[i], nullptr);
    names[7] = "last";
    names.SetLength(names.Length() + 8);  // the owner grows it by 8
    EXPECT_EQ(names.Length(), 16);
    EXPECT_STREQ(names[7], "last");
    for (int64_t i = 8; i < 16; ++i) EXPECT_EQ(names[i], nullptr);
    names.SetLength(4);
    names.SetLength(8);  // slots past the shortened end come back empty
    // Slot 7 held "last" before the cut to 4, so null shows that growing again does not uncover
    // stale contents.
    EXPECT_EQ(names[7], nullptr);
    EXPECT_FALSE(names.ClearElement(8));
    EXPECT_FALSE(names.ClearElement(-1));
    names.SetLength(0);
    EXPECT_EQ(names.Items(), nullptr);
    EXPECT_FALSE(names.ClearElement(0));
}

struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

TEST(cArray, OwningArrayDeletesItsElements)
{
    Counted::alive = 0;
    {
        cOwningArrayDelete<Counted*> arr;
        EXPECT_EQ(arr.Length(), 0);
        arr.SetLength(6);
        for (int64_t i = 0; i < 6; ++i) arr[i] = new Counted;
        EXPECT_EQ(Counted::alive, 6);
        EXPECT_TRUE(arr.ClearElement(0));
        EXPECT_EQ(arr[0], nullptr);
        EXPECT_TRUE(arr.ClearElement(0));  // an empty slot is still a slot
        EXPECT_EQ(Counted::alive, 5);
        // Slots 1 to 5 are still filled; cutting to 3 deletes the objects in 3, 4 and 5 and leaves
        // two.
        arr.SetLength(3);
        EXPECT_EQ(Counted::alive, 2);
    }
    EXPECT_EQ(Counted::alive, 0);

    // Slot 0 is never assigned, so destruction also has to cope with an empty slot.
    cOwningArrayDelete<Counted*>* heap = new cOwningArrayDelete<Counted*>(2);
    (*heap)[1] = new Counted;
    cArray<Counted*>* base = heap;
    delete base;  // the deleting destructor through the base still owns them
    EXPECT_EQ(Counted::alive, 0);
}

TEST(SLinkedList, AppendRemoveFirstMatchAndClear)
{
    int a, b, c;
    SLinkedList<int*> l;
    l.Add(&a);
    l.Add(&b);
    l.Add(&a);
    l.Add(&c);
    EXPECT_EQ(l.Count(), 4);
    EXPECT_TRUE(l.Remove(&a));  // the first of the two
    std::vector<int*> order;
    for (int* p : l) order.push_back(p);
    EXPECT_EQ(order, (std::vector<int*>{&b, &a, &c}));
    EXPECT_EQ(l.First()->item, &b);
    EXPECT_EQ(l.Last()->item, &c);
    EXPECT_EQ(l.Last()->prev->item, &a);
    // Removing the tail must move Last back one node and end the chain there.
    EXPECT_TRUE(l.Remove(&c));
    EXPECT_EQ(l.Last()->item, &a);
    EXPECT_EQ(l.Last()->next, nullptr);
    EXPECT_FALSE(l.Remove(&c));
    EXPECT_TRUE(l.Contains(&b));
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.First(), nullptr);
    EXPECT_EQ(l.Last(), nullptr);

    Counted::alive = 0;
    SLinkedList<Counted*> owned;
    for (int i = 0; i < 3; ++i) owned.Add(new Counted);
    // Unlike Clear, which left the locals above alone, this deletes the items too.
    owned.ClearDelete();
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace

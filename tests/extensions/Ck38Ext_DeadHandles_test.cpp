// The runner interface record's data-structure, buffer and event entries
// given handles that name nothing (never made, negative): nothing
// is raised, the live structures are left as they were, and the events
// posted with them are delivered and leave the queue empty.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "runner/Run_Extensions.h"

namespace Ck38Ext {

using namespace services_test;

// The cast is unchecked, so F has to match the entry's real signature; a wrong type compiles and
// then makes a call with undefined behaviour.
template <typename F>
F Ck38Entry(int32_t entry)
{
    return reinterpret_cast<F>(Run_ExtensionInterface().entries[entry]);
}

struct Ck38ExtDeadHandles : NativeGameTest {
    void SetUp() override
    {
        NativeGameTest::SetUp();
        // Starts the queue empty, since the test later expects an exact number of pending events.
        Async_ClearRequests();
    }
    void TearDown() override
    {
        // Drops whatever a failed test left queued before the base fixture is torn down.
        Async_ClearRequests();
        NativeGameTest::TearDown();
    }
};

TEST_F(Ck38ExtDeadHandles, EntriesGivenDeadHandlesChangeNothing)
{
    using AddReal = bool (*)(int32_t, const char*, double);
    using AddText = bool (*)(int32_t, const char*, const char*);
    using AddInt64 = bool (*)(int32_t, const char*, int64_t);
    using AddBool = void (*)(int32_t, const char*, bool);
    using AddValue = void (*)(int32_t, const char*, const RValue*);
    using OneHandle = void (*)(int32_t);
    using Post = void (*)(int32_t, int32_t);
    using PostEx = void (*)(int32_t, int32_t, int32_t);
    using Content = bool (*)(int32_t, void**, int32_t*);
    using Write = int32_t (*)(int32_t, int32_t, const uint8_t*, int32_t, bool, bool);

    // The live map and list hold one element each, so a size of 1 afterwards shows that nothing
    // was added or removed.
    const int32_t map = DsMap_CreateWithPairs(1, "kept", 1.0, static_cast<const char*>(nullptr));
    const int32_t list = DsList_CreateIndex();
    DsList_AddInt64(list, 7);
    const uint8_t bytes[4] = {1, 2, 3, 4};

    // The handles are a plain negative, a positive number far above the few made here, and the
    // lowest int32, which has no positive counterpart.
    for (const int32_t dead : {-1, 999, INT_MIN}) {
        SCOPED_TRACE(dead);
        const std::string report = ReportOf([&] {
            EXPECT_FALSE(Ck38Entry<AddReal>(48)(dead, "k", 1));
            EXPECT_FALSE(Ck38Entry<AddText>(49)(dead, "k", "v"));
            EXPECT_FALSE(Ck38Entry<AddInt64>(50)(dead, "k", 5));
            // This entry and the other void ones return nothing to check; the empty report and the
            // sizes read after the loop stand for them.
            Ck38Entry<AddBool>(72)(dead, "k", true);
            const V value(3.0);
            Ck38Entry<AddValue>(73)(dead, "k", &value.v);
            Ck38Entry<OneHandle>(59)(dead);
            Ck38Entry<OneHandle>(60)(dead);
            Ck38Entry<OneHandle>(74)(dead);
            // Recognisable starting values: if the failing call wrote to either output, even a
            // null or a zero, the comparisons below would show it.
            void* data = reinterpret_cast<void*>(1);
            int32_t size = -7;
            EXPECT_FALSE(Ck38Entry<Content>(51)(dead, &data, &size));
            EXPECT_EQ(data, reinterpret_cast<void*>(1));
            EXPECT_EQ(size, -7);
            EXPECT_EQ(Ck38Entry<Write>(52)(dead, 0, bytes, 4, true, false), -1);
            // Both posts queue an event despite the dead handle, so three handles with two posts
            // each leave 6 pending.
            Ck38Entry<Post>(45)(dead, 70);
            Ck38Entry<PostEx>(46)(dead, dead, 70);
        });
        EXPECT_EQ(report, "");
    }
    // Stops the test here if the map is gone, because the next line dereferences it.
    ASSERT_NE(DsMap_Get(map), nullptr);
    EXPECT_EQ(DsMap_Get(map)->Size(), 1);
    EXPECT_EQ(DsList_GetOrError(list)->Size(), 1);

    // The events posted with dead handles run, and the queue empties.
    EXPECT_EQ(Async_PendingCount(), 6);
    // A single call has to deliver all six events, taking the count from 6 to 0.
    Http_ProcessResponses();
    EXPECT_EQ(Async_PendingCount(), 0);
    // Checked again because delivery, too, handles the dead map numbers and must leave the live
    // map alone.
    EXPECT_EQ(DsMap_Get(map)->Size(), 1);
}

}  // namespace Ck38Ext

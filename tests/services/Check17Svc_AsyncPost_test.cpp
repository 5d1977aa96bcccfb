// event_perform_async hands its map to the queue, which gives it to the event
// and destroys it afterwards. Game code may destroy the map before the
// asynchronous step and make another that takes its index: that map is the
// game's, never the event's async_load, and the queue must leave it alone.
#include <gtest/gtest.h>

#include <vector>

#include "../library/DsTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"

namespace {

using ds_test::Call;
using ds_test::V;

std::vector<int32_t> g_check17SvcAsyncLoads;

void Check17SvcAsyncRecord(CRoom*, int32_t, int32_t) { g_check17SvcAsyncLoads.push_back(g_AsyncLoadMap); }

struct Check17SvcAsyncPost : ds_test::DsTest {
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("event_perform_async") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = Check17SvcAsyncRecord;
        g_check17SvcAsyncLoads.clear();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        DsTest::TearDown();
    }
    static bool MapExists(const V& map) { return DsMap_Get(map.Index()) != nullptr; }
};

TEST_F(Check17SvcAsyncPost, AMapDestroyedAndItsIndexReusedBeforeTheStepStaysTheGames)
{
    // Delivered: the event runs without the map, and the game's new map lives on.
    const V posted = Call("ds_map_create");
    Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), posted});
    Call("ds_map_destroy", {posted});
    const V mine = Call("ds_map_create");
    ASSERT_EQ(mine.Index(), posted.Index());
    Call("ds_map_add", {mine, V("keep"), V(1)});
    Http_ProcessResponses();
    ASSERT_EQ(g_check17SvcAsyncLoads.size(), 1u);
    EXPECT_EQ(g_check17SvcAsyncLoads[0], -1);
    EXPECT_TRUE(MapExists(mine));
    EXPECT_EQ(Call("ds_map_find_value", {mine, V("keep")}).Num(), 1);

    // Dropped undelivered (the queue cleared): the same holds.
    const V posted2 = Call("ds_map_create");
    Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), posted2});
    Call("ds_map_destroy", {posted2});
    const V mine2 = Call("ds_map_create");
    ASSERT_EQ(mine2.Index(), posted2.Index());
    Async_ClearRequests();
    EXPECT_TRUE(MapExists(mine2));

    // A map left alone is the event's async_load and goes after it.
    const V kept = Call("ds_map_create");
    Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), kept});
    Http_ProcessResponses();
    ASSERT_EQ(g_check17SvcAsyncLoads.size(), 2u);
    EXPECT_EQ(g_check17SvcAsyncLoads[1], kept.Index());
    EXPECT_FALSE(MapExists(kept));
}

}  // namespace

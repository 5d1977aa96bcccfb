// event_perform_async given a map index that names no map when it is called
// (one the game destroyed, or never made): the event has no async_load, and
// a map the game makes in that slot before the step stays the game's.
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

std::vector<int32_t> g_check19DateAsyncLoads;

void Check19DateAsyncRecord(CRoom*, int32_t, int32_t) { g_check19DateAsyncLoads.push_back(g_AsyncLoadMap); }

struct Check19DateAsyncPost : ds_test::DsTest {
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("event_perform_async") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = Check19DateAsyncRecord;
        g_check19DateAsyncLoads.clear();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        DsTest::TearDown();
    }
};

TEST_F(Check19DateAsyncPost, AStaleMapIndexPostedNeverTakesTheGamesLaterMap)
{
    for (const bool cleared : {false, true}) {
        // Two free slots: the posting record's own header map takes one.
        const V other = Call("ds_map_create");
        const V stale = Call("ds_map_create");
        Call("ds_map_destroy", {other});
        Call("ds_map_destroy", {stale});
        Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), stale});
        // The game's next maps; one of them takes the stale slot.
        std::vector<V> made;
        for (int i = 0; i < 4 && (made.empty() || made.back().Index() != stale.Index()); ++i)
            made.push_back(Call("ds_map_create"));
        const V mine = made.back();
        ASSERT_EQ(mine.Index(), stale.Index());
        Call("ds_map_add", {mine, V("keep"), V(1)});
        g_check19DateAsyncLoads.clear();
        if (cleared) {
            Async_ClearRequests();
        } else {
            Http_ProcessResponses();
            ASSERT_EQ(g_check19DateAsyncLoads.size(), 1u);
            EXPECT_EQ(g_check19DateAsyncLoads[0], -1);
        }
        ASSERT_NE(DsMap_Get(mine.Index()), nullptr) << (cleared ? "cleared" : "delivered");
        EXPECT_EQ(Call("ds_map_find_value", {mine, V("keep")}).Num(), 1);
        for (const V& map : made) Call("ds_map_destroy", {map});
    }
}

}  // namespace

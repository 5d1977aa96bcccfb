// An event queued by the code of an asynchronous event runs at the next
// asynchronous step, not in the one delivering it: an event that always
// queues another must not hold the frame for ever.
#include <gtest/gtest.h>

#include "../library/DsTestUtil.h"
#include "library/Async_Queue.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"

namespace {

using ds_test::Call;
using ds_test::V;

int g_asyncEventsRun = 0;
constexpr int kPostsAtMost = 5;

// The event's code: it queues one more asynchronous event, a few times.
void PostAnother(CRoom*, int32_t, int32_t)
{
    ++g_asyncEventsRun;
    if (g_asyncEventsRun <= kPostsAtMost) Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), Call("ds_map_create")});
}

struct Check25Async_PostedFromEvent : ds_test::DsTest {
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("event_perform_async") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = PostAnother;
        g_asyncEventsRun = 0;
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        DsTest::TearDown();
    }
};


TEST_F(Check25Async_PostedFromEvent, RunsAtTheNextStepOneAStep)
{
    // Two queued before the step both run in it; each queues one for the next.
    Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), Call("ds_map_create")});
    Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), Call("ds_map_create")});
    Http_ProcessResponses();
    EXPECT_EQ(g_asyncEventsRun, 2);
    Http_ProcessResponses();
    EXPECT_EQ(g_asyncEventsRun, 4);
    // The fifth queues the last one; the sixth and seventh queue nothing.
    Http_ProcessResponses();
    EXPECT_EQ(g_asyncEventsRun, 6);
    Http_ProcessResponses();
    EXPECT_EQ(g_asyncEventsRun, 7);
    Http_ProcessResponses();
    EXPECT_EQ(g_asyncEventsRun, 7);
}

}  // namespace

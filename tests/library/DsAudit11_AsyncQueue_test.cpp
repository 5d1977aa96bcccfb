// The asynchronous step as a frame runs it: a request still receiving while
// later records are delivered gets its per-frame hook and its progress event
// once a frame, however many deliveries the walk restarts after.
#include <gtest/gtest.h>

#include <vector>

#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "library/Ds_Kinds.h"
#include "objects/Event_Steps.h"

namespace {

std::vector<int32_t> g_dsAudit11AsyncSubs;
int32_t g_dsAudit11AsyncSteps = 0;

bool g_dsAudit11AsyncPostOnce = false;

// Stands in for the instances; once asked, an event's code posts one more result.
void DsAudit11Async_Record(CRoom*, int32_t, int32_t sub)
{
    g_dsAudit11AsyncSubs.push_back(sub);
    if (g_dsAudit11AsyncPostOnce) {
        g_dsAudit11AsyncPostOnce = false;
        Async_PostEvent(DsMap_CreateWithPairs(0), ASYNC_DIALOG);
    }
}

void DsAudit11Async_Step(HTTP_REQ_CONTEXT*) { ++g_dsAudit11AsyncSteps; }

struct DsAudit11AsyncQueue : testing::Test {
    void (*saved)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        saved = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = DsAudit11Async_Record;
        g_dsAudit11AsyncSubs.clear();
        g_dsAudit11AsyncSteps = 0;
        g_dsAudit11AsyncPostOnce = false;
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = saved;
        Buffer_FreeAll();
        DS_FreeAll();
    }
};

}  // namespace

TEST_F(DsAudit11AsyncQueue, AReceivingRequestStepsOnceAFrameWhileLaterRecordsAreDelivered)
{
    // The download at the head, two finished saves behind it.
    auto* download = new HTTP_REQ_CONTEXT();
    download->Construct("http://example.invalid/big", 16, [](HTTP_REQ_CONTEXT*, void*, int32_t* load) {
        *load = DsMap_CreateWithPairs(0);
        return static_cast<int32_t>(ASYNC_HTTP);
    }, nullptr, nullptr, false);
    download->m_step = DsAudit11Async_Step;
    download->m_state.store(ASYNC_STATE_RECEIVING);
    Async_PostEvent(DsMap_CreateWithPairs(0), ASYNC_SAVE_LOAD);
    Async_PostEvent(DsMap_CreateWithPairs(0), ASYNC_SAVE_LOAD);

    Http_ProcessResponses();
    EXPECT_EQ(g_dsAudit11AsyncSteps, 1);
    EXPECT_EQ(g_dsAudit11AsyncSubs,
              (std::vector<int32_t>{ASYNC_HTTP, ASYNC_SAVE_LOAD, ASYNC_SAVE_LOAD}));

    // The next frame steps it again and raises one more progress event.
    Http_ProcessResponses();
    EXPECT_EQ(g_dsAudit11AsyncSteps, 2);
    EXPECT_EQ(g_dsAudit11AsyncSubs.size(), 4u);

    // A result posted by an event's code is still delivered in the same frame.
    download->m_state.store(ASYNC_STATE_READY);
    g_dsAudit11AsyncSubs.clear();
    g_dsAudit11AsyncPostOnce = true;
    Http_ProcessResponses();
    EXPECT_EQ(g_dsAudit11AsyncSteps, 3);
    EXPECT_EQ(g_dsAudit11AsyncSubs, (std::vector<int32_t>{ASYNC_HTTP, ASYNC_DIALOG}));
    EXPECT_EQ(Async_PendingCount(), 0);
}

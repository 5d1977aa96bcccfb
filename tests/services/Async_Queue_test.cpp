// The asynchronous request list: delivery order, async_load during and after
// an event, sub-kinds that raise nothing, posting from inside an event, extra
// buffers and progress records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "library/Ds_Kinds.h"
#include "objects/Event_Steps.h"

namespace {

struct Seen {
    int32_t sub;
    int32_t map;
    double value;  // the map's "v" (or -1)
};
std::vector<Seen> g_seen;
void (*g_duringEvent)() = nullptr;

double MapNumber(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    if (m == nullptr) return -1;
    RValue k;
    RValue_InitString(&k, key);
    DsMapEntry* e = m->Find(&k);
    RValue_Release(&k);
    return e ? e->value.val : -1;
}

// Stands in for the instances: sees every asynchronous event the queue raises.
void RecordEvent(CRoom*, int32_t, int32_t sub)
{
    g_seen.push_back({sub, g_AsyncLoadMap, MapNumber(g_AsyncLoadMap, "v")});
    if (g_duringEvent) {
        auto f = g_duringEvent;
        g_duringEvent = nullptr;
        f();
    }
}

int32_t MapWith(double v) { return DsMap_CreateWithPairs(1, "v", v, static_cast<const char*>(nullptr)); }

struct AsyncQueueTest : testing::Test {
    void (*saved)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        saved = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = RecordEvent;
        g_seen.clear();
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

TEST_F(AsyncQueueTest, PostedEventsArriveInOrderWithTheirMapOnlyDuringTheEvent)
{
    const int32_t first = Async_PeekNextId();
    int32_t a = MapWith(1), b = MapWith(2);
    EXPECT_EQ(Async_PostEvent(a, ASYNC_SAVE_LOAD)->m_id, first);
    EXPECT_EQ(Async_PostEvent(b, ASYNC_DIALOG)->m_id, first + 1);
    Http_ProcessResponses();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].sub, ASYNC_SAVE_LOAD);
    EXPECT_EQ(g_seen[0].map, a);
    EXPECT_EQ(g_seen[0].value, 1);
    EXPECT_EQ(g_seen[1].sub, ASYNC_DIALOG);
    EXPECT_EQ(g_seen[1].value, 2);
    EXPECT_EQ(g_AsyncLoadMap, -1);
    EXPECT_EQ(DsMap_Get(a), nullptr);
    EXPECT_EQ(DsMap_Get(b), nullptr);
    EXPECT_EQ(Async_PendingCount(), 0);
}

// What an event's code posts waits for the next asynchronous step (an event
// that always posts another would otherwise hold the frame for ever).
TEST_F(AsyncQueueTest, AnEventPostedDuringAnEventIsDeliveredAtTheNextStep)
{
    Async_PostEvent(MapWith(1), 70);
    g_duringEvent = [] { Async_PostEvent(MapWith(2), 71); };
    Http_ProcessResponses();
    ASSERT_EQ(g_seen.size(), 1u);
    g_duringEvent = nullptr;
    Http_ProcessResponses();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].sub, 71);
    EXPECT_EQ(g_seen[1].value, 2);
}

TEST_F(AsyncQueueTest, RefusedSubKindsRaiseNothingButTheirMapsGo)
{
    std::vector<int32_t> maps;
    for (int32_t sub : {59, 65, 76, 79, 81, -1}) {
        maps.push_back(MapWith(sub));
        Async_PostEvent(maps.back(), sub);
    }
    Http_ProcessResponses();
    EXPECT_TRUE(g_seen.empty());
    for (int32_t m : maps) EXPECT_EQ(DsMap_Get(m), nullptr);
}

TEST_F(AsyncQueueTest, ExtraBufferIsFreedAfterItsEvent)
{
    int32_t buffer = Buffer_Create(4, buffer_grow, 1);
    Async_PostEventEx(MapWith(3), buffer, 73);
    Http_ProcessResponses();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

// A sound made of the buffer in its event (which holds it as an operation
// does) reads it in place: the buffer goes once the sound lets it go.
int32_t g_heldBuffer = -1;
TEST_F(AsyncQueueTest, ExtraBufferInUseAfterItsEventGoesWhenTheUseEnds)
{
    g_heldBuffer = Buffer_Create(4, buffer_grow, 1);
    Async_PostEventEx(MapWith(3), g_heldBuffer, 73);
    g_duringEvent = [] { ++Buffer_Get(g_heldBuffer)->m_pendingOperations; };
    Http_ProcessResponses();
    g_duringEvent = nullptr;
    ASSERT_EQ(g_seen.size(), 1u);
    ASSERT_NE(Buffer_Get(g_heldBuffer), nullptr);
    Http_ProcessResponses();
    ASSERT_NE(Buffer_Get(g_heldBuffer), nullptr);
    --Buffer_Get(g_heldBuffer)->m_pendingOperations;
    Http_ProcessResponses();
    EXPECT_EQ(Buffer_Get(g_heldBuffer), nullptr);
}

TEST_F(AsyncQueueTest, ReceivingRecordRaisesProgressEveryFrameUntilReady)
{
    auto* r = new HTTP_REQ_CONTEXT();
    r->Construct("http://example.invalid/x", 16, [](HTTP_REQ_CONTEXT*, void*, int32_t* load) {
        *load = MapWith(9);
        return static_cast<int32_t>(ASYNC_HTTP);
    }, nullptr, nullptr, false);
    EXPECT_EQ(r->m_data[0], 0xFF);
    r->m_state.store(ASYNC_STATE_RECEIVING);
    Http_ProcessResponses();
    Http_ProcessResponses();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].sub, ASYNC_HTTP);
    EXPECT_EQ(DsMap_Get(g_seen[0].map), nullptr);
    r->m_state.store(ASYNC_STATE_READY);
    Http_ProcessResponses();
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[2].value, 9);
    EXPECT_EQ(Async_PendingCount(), 0);
}

TEST_F(AsyncQueueTest, NewRequestsGoToTheHeadPostedEventsToTheTail)
{
    Async_PostEvent(MapWith(1), 70);
    auto* r = new HTTP_REQ_CONTEXT();
    r->Construct(nullptr, 0, [](HTTP_REQ_CONTEXT*, void*, int32_t* load) {
        *load = MapWith(5);
        return 63;
    }, nullptr, nullptr, false);
    r->m_state.store(ASYNC_STATE_READY);
    Http_ProcessResponses();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].value, 5);
    EXPECT_EQ(g_seen[1].value, 1);
}

// Results posted together arrive in their order after whatever was queued,
// each freeing its extra buffer; appending keeps working after the last
// record was taken out by a producer, and after the list was cleared.
TEST_F(AsyncQueueTest, ResultsPostedTogetherAndAppendsAfterUnlinking)
{
    Async_PostEvent(MapWith(1), 70);
    const int32_t maps[3] = {MapWith(2), MapWith(3), MapWith(4)};
    const int32_t buffers[3] = {Buffer_Create(4, buffer_grow, 1), -1, Buffer_Create(8, buffer_grow, 1)};
    const int32_t firstId = Async_PeekNextId();
    Async_PostEventsEx(3, maps, buffers, 73);
    EXPECT_EQ(Async_PeekNextId(), firstId + 3);
    HTTP_REQ_CONTEXT* last = Async_PostEvent(MapWith(5), 70);
    ASSERT_TRUE(Async_Unlink(last));
    delete last;  // its producer's failure path
    Async_PostEvent(MapWith(6), 70);
    Http_ProcessResponses();
    std::vector<double> order;
    for (const Seen& e : g_seen) order.push_back(e.value);
    EXPECT_EQ(order, (std::vector<double>{1, 2, 3, 4, 6}));
    EXPECT_EQ(g_seen[1].sub, 73);
    for (int32_t b : buffers) EXPECT_EQ(Buffer_Get(b), nullptr);

    g_seen.clear();
    Async_PostEvent(MapWith(7), 70);
    Async_ClearRequests();
    Async_PostEvent(MapWith(8), 70);
    Async_PostEvent(MapWith(9), 70);
    Http_ProcessResponses();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].value, 8);
    EXPECT_EQ(g_seen[1].value, 9);
}

}  // namespace

namespace {

int32_t g_receivingSteps = 0;
void CountReceivingStep(HTTP_REQ_CONTEXT*) { ++g_receivingSteps; }

std::vector<int32_t> SeenSubs()
{
    std::vector<int32_t> subs;
    for (const Seen& s : g_seen) subs.push_back(s.sub);
    return subs;
}

}  // namespace

// A request still receiving while later records are delivered gets its
// per-frame hook and its progress event once a frame, however many
// deliveries the walk starts again after.
TEST_F(AsyncQueueTest, AReceivingRequestStepsOnceAFrameWhileLaterRecordsAreDelivered)
{
    g_receivingSteps = 0;
    // The download at the head, two finished saves behind it.
    auto* download = new HTTP_REQ_CONTEXT();
    download->Construct("http://example.invalid/big", 16, [](HTTP_REQ_CONTEXT*, void*, int32_t* load) {
        *load = MapWith(9);
        return static_cast<int32_t>(ASYNC_HTTP);
    }, nullptr, nullptr, false);
    download->m_step = CountReceivingStep;
    download->m_state.store(ASYNC_STATE_RECEIVING);
    Async_PostEvent(MapWith(1), ASYNC_SAVE_LOAD);
    Async_PostEvent(MapWith(2), ASYNC_SAVE_LOAD);

    Http_ProcessResponses();
    EXPECT_EQ(g_receivingSteps, 1);
    EXPECT_EQ(SeenSubs(), (std::vector<int32_t>{ASYNC_HTTP, ASYNC_SAVE_LOAD, ASYNC_SAVE_LOAD}));

    // The next frame steps it again and raises one more progress event.
    Http_ProcessResponses();
    EXPECT_EQ(g_receivingSteps, 2);
    EXPECT_EQ(g_seen.size(), 4u);

    // A result posted by an event's code is delivered in the next frame.
    download->m_state.store(ASYNC_STATE_READY);
    g_seen.clear();
    g_duringEvent = [] { Async_PostEvent(MapWith(3), ASYNC_DIALOG); };
    Http_ProcessResponses();
    EXPECT_EQ(g_receivingSteps, 3);
    EXPECT_EQ(SeenSubs(), (std::vector<int32_t>{ASYNC_HTTP}));
    EXPECT_EQ(Async_PendingCount(), 1);
    g_duringEvent = nullptr;
    Http_ProcessResponses();
    EXPECT_EQ(SeenSubs(), (std::vector<int32_t>{ASYNC_HTTP, ASYNC_DIALOG}));
    EXPECT_EQ(Async_PendingCount(), 0);
}

// Edges of the event and debug-output built-ins: event_perform_async given a
// sub-kind that no int32 holds.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"

namespace Ck41DbgOut {

using ds_test::Call;
using ds_test::V;

// The sub-kinds of the system event the room's sequences are told of.
std::vector<int32_t> g_systemEvents;
void RecordSequenceEvent(CRoom*, int32_t, int32_t sub) { g_systemEvents.push_back(sub); }

struct Ck41DbgOutAsync : ds_test::DsTest {
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("event_perform_async") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = RecordSequenceEvent;
        g_systemEvents.clear();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        DsTest::TearDown();
    }
};

// 2^32 + 75 is no sub-kind (its low word is the system event's): no event
// runs, and the map goes to the queue and is destroyed as for any sub-kind
// that names no event (100 here).
TEST_F(Ck41DbgOutAsync, ASubKindNoInt32HoldsRaisesNoEvent)
{
    constexpr double kSystem = ASYNC_SYSTEM_EVENT;
    const double wrapsToSystem = 4294967296.0 + kSystem;
    std::vector<V> kinds = {V(wrapsToSystem), V::Int64((int64_t{1} << 32) + ASYNC_SYSTEM_EVENT),
                            V(-4294967296.0 + kSystem), V(std::numeric_limits<double>::quiet_NaN()),
                            V(std::numeric_limits<double>::infinity()), V(100)};
    for (size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(k);
        g_systemEvents.clear();
        V map = Call("ds_map_create");
        ASSERT_NE(DsMap_Get(map.Index()), nullptr);
        Call("event_perform_async", {kinds[k], map});
        Http_ProcessResponses();
        EXPECT_TRUE(g_systemEvents.empty());
        EXPECT_EQ(DsMap_Get(map.Index()), nullptr);
        EXPECT_EQ(Async_PendingCount(), 0);
    }
    // The system event itself still runs.
    g_systemEvents.clear();
    V map = Call("ds_map_create");
    Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), map});
    Http_ProcessResponses();
    EXPECT_EQ(g_systemEvents.size(), 1u);
    EXPECT_EQ(DsMap_Get(map.Index()), nullptr);
}

}  // namespace Ck41DbgOut

// event_perform_object and event_perform_async given an object or map id that
// is a number no int32 holds (NaN, an infinity, 2^32, -2^32 - 3, an int64 past
// the range): it names no object and no map, not object 0 or map 0.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"

namespace Ck40Ids {

// Feeds the same seven unusable ids to event_perform_object and event_perform_async and watches
// what gets dispatched. For objects, a two-object game logs any event that object 0 runs. For
// maps, a recorder takes the place of the sequence dispatch hook and notes which map is loaded
// while the event runs. Each of the two fixtures enters the built-in area only if its function is
// not yet found.
constexpr size_t kCk40IdsEventCount = 7;
// Indices 0 to 4 give reals, 5 and 6 give int64 values, so both number kinds are covered. The
// count above must grow with this list, or new values go untested.
RValue Ck40IdsEventValue(size_t k)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double numbers[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 4294967296.0, -4294967299.0};
    RValue v;
    if (k < 5) RValue_InitReal(&v, numbers[k]);
    else RValue_InitInt64(&v, k == 5 ? int64_t{1} << 32 : -(int64_t{1} << 32) - 3);
    return v;
}

void Ck40IdsLogged(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }

struct Ck40IdsEvents : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        if (Function_FindBuiltin("event_perform_object") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        // Object 0 is what NaN and 2^32 named.
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"first", -1, {{EVENT_OTHER, 10, Ck40IdsLogged}}},
                              objtest::ObjectDef{"caller"}}));
    }
    void CallOn(CInstance* self, const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        RValue_Release(&r);
    }
    static RValue Number(double d)
    {
        RValue v;
        RValue_InitReal(&v, d);
        return v;
    }
};

TEST_F(Ck40IdsEvents, AnObjectNamingNothingPerformsNoEvent)
{
    CInstance* self = Create(1);
    for (size_t k = 0; k < kCk40IdsEventCount; ++k) {
        SCOPED_TRACE(k);
        CallOn(self, "event_perform_object", {Ck40IdsEventValue(k), Number(EVENT_OTHER), Number(10)});
        // The log is not cleared between rounds, so the single entry expected after the loop also
        // counts for all of them.
        EXPECT_TRUE(objtest::Log().empty());
    }
    // Id 0 given properly does run the event, which shows that the empty log above was not due to
    // a broken setup.
    CallOn(self, "event_perform_object", {Number(0), Number(EVENT_OTHER), Number(10)});
    EXPECT_EQ(objtest::Log().size(), 1u);
}

std::vector<int32_t> g_ck40IdsAsyncLoads;
// g_AsyncLoadMap is copied during the dispatch, since the test can only look once the event is
// over.
void Ck40IdsAsyncRecord(CRoom*, int32_t, int32_t) { g_ck40IdsAsyncLoads.push_back(g_AsyncLoadMap); }

struct Ck40IdsAsync : ds_test::DsTest {
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("event_perform_async") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = Ck40IdsAsyncRecord;
        g_ck40IdsAsyncLoads.clear();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        // Requests are dropped while the recorder is still in place, and the saved hook goes back
        // before the base fixture is torn down.
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        DsTest::TearDown();
    }
};

// The event runs without a map, and map 0, the game's, lives on.
TEST_F(Ck40IdsAsync, AMapNamingNothingIsNotMapZero)
{
    using ds_test::Call;
    using ds_test::V;
    // Map 0 is the game's: maps are made until the pool's slot 0 holds one.
    std::vector<V> made;
    while (DsMap_Get(0) == nullptr && made.size() < 1000) made.push_back(Call("ds_map_create"));
    ASSERT_NE(DsMap_Get(0), nullptr);
    for (size_t k = 0; k < kCk40IdsEventCount; ++k) {
        SCOPED_TRACE(k);
        V id;
        id.v = Ck40IdsEventValue(k);
        Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), id});
        Http_ProcessResponses();
        // One new record per round shows that the event still ran, and keeps back() off an empty
        // vector.
        ASSERT_EQ(g_ck40IdsAsyncLoads.size(), k + 1);
        EXPECT_EQ(g_ck40IdsAsyncLoads.back(), -1);
        EXPECT_NE(DsMap_Get(0), nullptr);
    }
    for (V& m : made) Call("ds_map_destroy", {m});
}

}  // namespace Ck40Ids

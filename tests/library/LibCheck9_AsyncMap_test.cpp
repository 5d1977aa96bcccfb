// The maps the asynchronous queue owns (async_load, and a request's header
// map) are destroyed after their event, but only while their slot still holds
// them: event code that destroyed one and made a map of its own, which takes
// the slot just freed, keeps that map and its data.
#include <gtest/gtest.h>

#include <vector>

#include "AsyncFolders.h"
#include "Builtins.h"
#include "TestValues.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "library/Ds_Kinds.h"
#include "objects/Event_Steps.h"

namespace {

enum class LibCheck9AsyncScript { Leave, DestroyThenCreate, DestroyHeadersThenCreate };

LibCheck9AsyncScript g_libCheck9AsyncScript = LibCheck9AsyncScript::Leave;
// The map each event found in async_load and the map its code made.
std::vector<int32_t> g_libCheck9AsyncGiven;
std::vector<int32_t> g_libCheck9AsyncMade;

int32_t LibCheck9Async_Index(const RValue& v) { return static_cast<int32_t>(RValue_AsReal(&v)); }

// The game's asynchronous event: destroys a map it was handed and makes one
// of its own, holding a value to find afterwards.
void LibCheck9Async_Event(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_SOCIAL && sub != ASYNC_HTTP) return;
    g_libCheck9AsyncGiven.push_back(g_AsyncLoadMap);
    int32_t victim = -1;
    if (g_libCheck9AsyncScript == LibCheck9AsyncScript::DestroyThenCreate) victim = g_AsyncLoadMap;
    if (g_libCheck9AsyncScript == LibCheck9AsyncScript::DestroyHeadersThenCreate)
        victim = static_cast<int32_t>(AsyncMapField(g_AsyncLoadMap, "response_headers"));
    if (victim < 0) return;
    CallBuiltin("ds_map_destroy", {testval::Num(victim)});
    const int32_t made = LibCheck9Async_Index(CallBuiltin("ds_map_create", {}));
    g_libCheck9AsyncMade.push_back(made);
    CallBuiltin("ds_map_add", {testval::Num(made), testval::Str("kept"), testval::Num(1000 + made)});
}

// A request of its own kind (as HTTP makes them): its result map names the
// record's header map.
int32_t LibCheck9Async_Completion(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad)
{
    *asyncLoad = DsMap_CreateWithPairs(2, "id", static_cast<double>(record->m_id), static_cast<const char*>(nullptr),
                                       "response_headers", static_cast<double>(record->m_headerMap),
                                       static_cast<const char*>(nullptr));
    return ASYNC_HTTP;
}

struct LibCheck9AsyncMapTest : testing::Test {
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        if (Function_FindBuiltin("ds_map_create") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = LibCheck9Async_Event;
        Async_ClearRequests();
        DS_FreeAll();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        g_libCheck9AsyncScript = LibCheck9AsyncScript::Leave;
        DS_FreeAll();
    }
};

TEST_F(LibCheck9AsyncMapTest, AMapTheEventCodeMadeInAFreedSlotOutlivesTheEvent)
{
    struct Case {
        const char* name;
        LibCheck9AsyncScript script;
        bool request;   // a request with a header map, else a posted event
        bool progress;  // its progress event (receiving) before the result
    };
    const Case cases[] = {
        {"posted, left alone", LibCheck9AsyncScript::Leave, false, false},
        {"posted, async_load destroyed and a map made", LibCheck9AsyncScript::DestroyThenCreate, false, false},
        {"request, async_load destroyed and a map made", LibCheck9AsyncScript::DestroyThenCreate, true, false},
        {"request, header map destroyed and a map made", LibCheck9AsyncScript::DestroyHeadersThenCreate, true, false},
        {"request progress, async_load destroyed and a map made", LibCheck9AsyncScript::DestroyThenCreate, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DS_FreeAll();
        g_libCheck9AsyncScript = c.script;
        g_libCheck9AsyncGiven.clear();
        g_libCheck9AsyncMade.clear();
        HTTP_REQ_CONTEXT* record = nullptr;
        if (c.request) {
            record = new HTTP_REQ_CONTEXT;
            record->Construct("http://127.0.0.1/x", 0, LibCheck9Async_Completion, nullptr, nullptr, true);
            record->m_state.store(c.progress ? ASYNC_STATE_RECEIVING : ASYNC_STATE_READY);
        } else {
            Async_PostEvent(DsMap_CreateWithPairs(1, "a", 1.0, static_cast<const char*>(nullptr)), ASYNC_SOCIAL);
        }
        Http_ProcessResponses();
        ASSERT_EQ(g_libCheck9AsyncGiven.size(), 1u);
        EXPECT_EQ(g_AsyncLoadMap, -1);
        if (c.script == LibCheck9AsyncScript::Leave) {
            EXPECT_EQ(DsMap_Get(g_libCheck9AsyncGiven[0]), nullptr);
        } else {
            // The map made takes the slot just freed and keeps its value.
            ASSERT_EQ(g_libCheck9AsyncMade.size(), 1u);
            const int32_t made = g_libCheck9AsyncMade[0];
            EXPECT_EQ(AsyncMapField(made, "kept"), 1000 + made) << made;
            if (DsMap_Get(made)) CallBuiltin("ds_map_destroy", {testval::Num(made)});
        }
        if (c.progress) {
            // The result itself, with the queue's own maps, goes too.
            g_libCheck9AsyncScript = LibCheck9AsyncScript::Leave;
            record->m_state.store(ASYNC_STATE_READY);
            Http_ProcessResponses();
        }
        EXPECT_EQ(Async_PendingCount(), 0);
        EXPECT_EQ(DsMap_CountInUse(nullptr, nullptr), 0);
    }
}

}  // namespace

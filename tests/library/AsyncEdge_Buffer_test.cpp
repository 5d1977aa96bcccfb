// The buffer a posted asynchronous result carries (audio recordings, network
// data, extensions) is freed after its event, but only while its slot still
// holds it: a buffer the event code made in the slot it freed is its own.
#include <gtest/gtest.h>

#include <vector>

#include "AsyncFolders.h"
#include "Builtins.h"
#include "TestValues.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "library/Ds_Kinds.h"
#include "objects/Event_Steps.h"

namespace {

enum class AsyncEdgeBufferScript { Leave, Delete, DeleteThenCreate };

AsyncEdgeBufferScript g_asyncEdgeBufferScript = AsyncEdgeBufferScript::Leave;
// What the event code saw and made, per event.
std::vector<int32_t> g_asyncEdgeBufferGiven;
std::vector<int32_t> g_asyncEdgeBufferMade;


// The game's Audio Recording event: the buffer named by async_load, and what
// the script does with it.
void AsyncEdgeBufferEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_AUDIO_RECORDING) return;
    const auto given = static_cast<int32_t>(AsyncMapField(g_AsyncLoadMap, "buffer_id"));
    g_asyncEdgeBufferGiven.push_back(given);
    if (g_asyncEdgeBufferScript == AsyncEdgeBufferScript::Leave) return;
    CallBuiltin("buffer_delete", {testval::Num(given)});
    if (g_asyncEdgeBufferScript == AsyncEdgeBufferScript::Delete) return;
    RValue made = CallBuiltin("buffer_create", {testval::Num(16), testval::Num(buffer_grow), testval::Num(1)});
    const auto index = static_cast<int32_t>(RValue_AsReal(&made));
    g_asyncEdgeBufferMade.push_back(index);
    CallBuiltin("buffer_write", {testval::Num(index), testval::Num(buffer_u32), testval::Num(4000 + index)});
}

struct AsyncEdgeBufferTest : testing::Test {
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = AsyncEdgeBufferEvent;
        Async_ClearRequests();
        Buffer_FreeAll();
        g_asyncEdgeBufferGiven.clear();
        g_asyncEdgeBufferMade.clear();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        g_asyncEdgeBufferScript = AsyncEdgeBufferScript::Leave;
        Buffer_FreeAll();
        DS_FreeAll();
    }
};

// A recording's buffer and its map, as the recorder makes them.
int32_t AsyncEdgeBufferRecording(int32_t type, int32_t* map)
{
    const int32_t index = Buffer_Create(8, type, 1);
    *map = DsMap_CreateWithPairs(1, "buffer_id", static_cast<double>(index), static_cast<const char*>(nullptr));
    return index;
}

TEST_F(AsyncEdgeBufferTest, PostedBufferIsFreedUnlessTheEventCodeRefilledItsSlot)
{
    struct Case {
        const char* name;
        AsyncEdgeBufferScript script;
        int32_t type;       // of the posted buffer
        bool postedTogether;  // as network events are (else one by one)
    };
    const Case cases[] = {
        {"left alone", AsyncEdgeBufferScript::Leave, buffer_fast, false},
        {"left alone, posted together", AsyncEdgeBufferScript::Leave, buffer_grow, true},
        {"deleted", AsyncEdgeBufferScript::Delete, buffer_fast, false},
        {"deleted, new buffer made", AsyncEdgeBufferScript::DeleteThenCreate, buffer_fast, false},
        // Standard buffers reuse the memory the deleted one had.
        {"deleted, new buffer made in its memory", AsyncEdgeBufferScript::DeleteThenCreate, buffer_grow, false},
        {"deleted, new buffers made, posted together", AsyncEdgeBufferScript::DeleteThenCreate, buffer_grow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_asyncEdgeBufferScript = c.script;
        g_asyncEdgeBufferGiven.clear();
        g_asyncEdgeBufferMade.clear();
        const int32_t count = c.postedTogether ? 2 : 1;
        int32_t maps[2], buffers[2];
        for (int32_t i = 0; i < count; ++i) buffers[i] = AsyncEdgeBufferRecording(c.type, &maps[i]);
        if (c.postedTogether) {
            Async_PostEventsEx(count, maps, buffers, ASYNC_AUDIO_RECORDING);
        } else {
            Async_PostEventEx(maps[0], buffers[0], ASYNC_AUDIO_RECORDING);
        }
        Http_ProcessResponses();
        ASSERT_EQ(g_asyncEdgeBufferGiven, std::vector<int32_t>(buffers, buffers + count));
        if (c.script == AsyncEdgeBufferScript::DeleteThenCreate) {
            // The new buffer takes the slot just freed, and keeps its data.
            ASSERT_EQ(g_asyncEdgeBufferMade, g_asyncEdgeBufferGiven);
            for (int32_t index : g_asyncEdgeBufferMade) {
                ASSERT_NE(Buffer_Get(index), nullptr) << index;
                RValue v = CallBuiltin("buffer_peek",
                                       {testval::Num(index), testval::Num(0), testval::Num(buffer_u32)});
                EXPECT_EQ(RValue_AsReal(&v), 4000 + index);
                CallBuiltin("buffer_delete", {testval::Num(index)});
            }
        } else {
            for (int32_t i = 0; i < count; ++i) EXPECT_EQ(Buffer_Get(buffers[i]), nullptr) << buffers[i];
        }
        EXPECT_EQ(Buffer_CountInUse(nullptr, nullptr), 0);
        EXPECT_EQ(Async_PendingCount(), 0);
    }
}

}  // namespace

// An asynchronous load into a grow buffer that something reads in place (a
// sound made from it, a zip built from it on a worker) keeps the buffer's
// block: only what fits is copied and the Save-Load event says the load
// failed. A buffer held only by loads still grows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AsyncFolders.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"

using namespace ds_test;

namespace audit29buf_loadintoheld {

std::vector<double> g_audit29BufStatuses;

void Audit29BufRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub == ASYNC_SAVE_LOAD) g_audit29BufStatuses.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct Audit29BufLoadIntoHeld : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(Audit29BufRecord);
        g_audit29BufStatuses.clear();
        FILE* f = fopen((root / "save/eight.bin").c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            fwrite("ABCDEFGH", 1, 8, f);
            fclose(f);
        }
    }
    void TearDown() override { EndFolders(); }

    static int32_t Grow(int32_t size)
    {
        return static_cast<int32_t>(Call("buffer_create", {V(size), V(int(buffer_grow)), V(1)}).Num());
    }
    static std::string Bytes(int32_t b)
    {
        const IBuffer* buf = Buffer_Get(b);
        return std::string(reinterpret_cast<const char*>(buf->m_data), static_cast<size_t>(buf->m_size));
    }
};

TEST_F(Audit29BufLoadIntoHeld, AHeldGrowBufferKeepsItsBlockAndTheLoadFails)
{
    const int32_t b = Grow(4);
    // A holder that reads the block in place, as a buffer sound does.
    IBuffer* buf = Buffer_Get(b);
    ++buf->m_pendingOperations;
    const uint8_t* held = buf->m_data;
    ASSERT_GE(Call("buffer_load_async", {V(b), V("eight.bin"), V(1), V(-1)}).Num(), 0);
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    Http_ProcessResponses();
    g_pErrorConsole = saved;
    ASSERT_EQ(g_audit29BufStatuses.size(), 1u);
    EXPECT_EQ(g_audit29BufStatuses[0], 0);
    EXPECT_NE(console.m_text.find("buffer_load_async: Cannot grow buffer 0, it's in use by 1 others"),
              std::string::npos)
        << console.m_text;
    EXPECT_EQ(Buffer_Get(b)->m_data, held);
    EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 4);
    // The holder still reads its block: what fitted was copied.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(held) + 1, 3), "ABC");
    EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 1);
    --Buffer_Get(b)->m_pendingOperations;
}

// Loads neither read nor keep the block: one into a buffer other loads hold
// (in one group or in requests of their own) grows it as before, and a
// holder's load that fits is copied whole.
TEST_F(Audit29BufLoadIntoHeld, BuffersHeldOnlyByLoadsOrLoadsThatFitAreLoadedWhole)
{
    const int32_t grouped = Grow(1), separate = Grow(1), fits = Grow(8);
    Call("buffer_async_group_begin", {V("g")});
    Call("buffer_load_async", {V(grouped), V("eight.bin"), V(0), V(-1)});
    Call("buffer_load_async", {V(grouped), V("eight.bin"), V(8), V(-1)});
    ASSERT_GE(Call("buffer_async_group_end", {}).Num(), 0);
    Call("buffer_load_async", {V(separate), V("eight.bin"), V(0), V(-1)});
    Call("buffer_load_async", {V(separate), V("eight.bin"), V(8), V(-1)});
    ++Buffer_Get(fits)->m_pendingOperations;
    Call("buffer_load_async", {V(fits), V("eight.bin"), V(0), V(-1)});
    Http_ProcessResponses();
    EXPECT_EQ(g_audit29BufStatuses, (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(Bytes(grouped), "ABCDEFGHABCDEFGH");
    EXPECT_EQ(Bytes(separate), "ABCDEFGHABCDEFGH");
    EXPECT_EQ(Bytes(fits), "ABCDEFGH");
    for (int32_t b : {grouped, separate}) EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 0);
    EXPECT_EQ(Buffer_Get(fits)->m_pendingOperations, 1);
    --Buffer_Get(fits)->m_pendingOperations;
}

}  // namespace audit29buf_loadintoheld

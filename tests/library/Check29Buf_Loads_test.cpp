// Asynchronous loads as they land in their buffers:
// - into a grow buffer that something reads in place (a sound made from it, a
//   zip built from it on a worker), the buffer keeps its block: only what
//   fits is copied and the Save-Load event says the load failed; a buffer
//   held only by loads still grows;
// - asked for in one frame, in the order they were asked for: of two loads
//   into one place the later one stays, as it would had each been delivered
//   in its own frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AsyncFolders.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"

using namespace ds_test;

namespace check29buf_loads {

// The status and id of each Save-Load event, in the order delivered.
std::vector<double> g_check29BufStatuses, g_check29BufIds;

void Check29BufRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_SAVE_LOAD) return;
    g_check29BufStatuses.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
    g_check29BufIds.push_back(AsyncMapField(g_AsyncLoadMap, "id"));
}

struct Check29BufLoads : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(Check29BufRecord);
        g_check29BufStatuses.clear();
        g_check29BufIds.clear();
        Put("save/eight.bin", "ABCDEFGH");
        Put("save/default/long.bin", "AAAA");
        Put("save/default/short.bin", "BB");
        Put("save/default/mid.bin", "CCC");
    }
    void TearDown() override { EndFolders(); }

    void Put(const std::string& rel, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(root / rel).parent_path());
        FILE* f = fopen((root / rel).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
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

TEST_F(Check29BufLoads, AHeldGrowBufferKeepsItsBlockAndTheLoadFails)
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
    ASSERT_EQ(g_check29BufStatuses.size(), 1u);
    EXPECT_EQ(g_check29BufStatuses[0], 0);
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
TEST_F(Check29BufLoads, BuffersHeldOnlyByLoadsOrLoadsThatFitAreLoadedWhole)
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
    EXPECT_EQ(g_check29BufStatuses, (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(Bytes(grouped), "ABCDEFGHABCDEFGH");
    EXPECT_EQ(Bytes(separate), "ABCDEFGHABCDEFGH");
    EXPECT_EQ(Bytes(fits), "ABCDEFGH");
    for (int32_t b : {grouped, separate}) EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 0);
    EXPECT_EQ(Buffer_Get(fits)->m_pendingOperations, 1);
    --Buffer_Get(fits)->m_pendingOperations;
}

TEST_F(Check29BufLoads, TheLaterOfTwoLoadsIntoOnePlaceStays)
{
    struct Row {
        std::vector<const char*> files;  // asked in this order, all to offset 0
        int32_t type;
        const char* expected;
    } rows[] = {
        {{"long.bin", "short.bin"}, buffer_grow, "BBAA"},
        {{"short.bin", "long.bin"}, buffer_grow, "AAAA"},
        {{"long.bin", "short.bin", "mid.bin"}, buffer_fixed, "CCCA"},
        {{"mid.bin", "long.bin", "short.bin"}, buffer_wrap, "BBAA"},
    };
    for (const Row& row : rows) {
        const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(4), V(row.type), V(1)}).Num());
        std::vector<double> ids;
        for (const char* file : row.files) ids.push_back(Call("buffer_load_async", {V(b), V(file), V(0), V(-1)}).Num());
        g_check29BufIds.clear();
        Http_ProcessResponses();
        EXPECT_EQ(Bytes(b), row.expected) << row.files.size() << " loads, type " << row.type;
        // Every load is delivered in that step and the buffer is free again.
        std::sort(g_check29BufIds.begin(), g_check29BufIds.end());
        EXPECT_EQ(g_check29BufIds, ids);
        EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 0);
        Call("buffer_delete", {V(b)});
    }
}

}  // namespace check29buf_loads

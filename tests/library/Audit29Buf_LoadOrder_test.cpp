// Loads asked for in one frame land in their buffers in the order they were
// asked for: of two loads into one place the later one stays, as it would
// had each been delivered in its own frame.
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

using namespace ds_test;

namespace audit29buf_loadorder {

std::vector<double> g_audit29BufOrderIds;

void Audit29BufOrderRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub == ASYNC_SAVE_LOAD) g_audit29BufOrderIds.push_back(AsyncMapField(g_AsyncLoadMap, "id"));
}

struct Audit29BufLoadOrder : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(Audit29BufOrderRecord);
        g_audit29BufOrderIds.clear();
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
    static std::string Bytes(int32_t b)
    {
        const IBuffer* buf = Buffer_Get(b);
        return std::string(reinterpret_cast<const char*>(buf->m_data), static_cast<size_t>(buf->m_size));
    }
};

TEST_F(Audit29BufLoadOrder, TheLaterOfTwoLoadsIntoOnePlaceStays)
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
        g_audit29BufOrderIds.clear();
        Http_ProcessResponses();
        EXPECT_EQ(Bytes(b), row.expected) << row.files.size() << " loads, type " << row.type;
        // Every load is delivered in that step and the buffer is free again.
        std::sort(g_audit29BufOrderIds.begin(), g_audit29BufOrderIds.end());
        EXPECT_EQ(g_audit29BufOrderIds, ids);
        EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 0);
        Call("buffer_delete", {V(b)});
    }
}

}  // namespace audit29buf_loadorder

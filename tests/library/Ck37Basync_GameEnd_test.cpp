// Asynchronous loads that the game's end overtakes: an unzip whose archive
// load is still queued, and plain buffer loads, go without a word on the
// error console and leave no claim on their buffers' slots behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../services/ZipInMemory.h"
#include "AsyncFolders.h"
#include "DsTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"

using namespace ds_test;

namespace Ck37Basync {

std::vector<double> g_ck37GameEndStatuses;

void Ck37GameEndRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub == ASYNC_SAVE_LOAD) g_ck37GameEndStatuses.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct Ck37BasyncGameEnd : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        // Registering an area may set the event hooks: before they are taken over.
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_unzip_async") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(Ck37GameEndRecord);
        g_ck37GameEndStatuses.clear();
        std::filesystem::create_directories(root / "save/default");
        std::ofstream(root / "save/pack.zip", std::ios::binary) << ZipOfEntries({{"a.txt", "AAA"}});
        std::ofstream(root / "save/default/five.bin", std::ios::binary) << "ABCDE";
    }
    void TearDown() override { EndFolders(); }
};

TEST_F(Ck37BasyncGameEnd, QueuedLoadsGoQuietlyAndFreeTheirSlots)
{
    svc_test::CaptureErrors errors;
    const int32_t kept = static_cast<int32_t>(Call("buffer_create", {V(8), V(int(buffer_fixed)), V(1)}).Num());
    ASSERT_GE(Call("zip_unzip_async", {V("pack.zip"), V("out")}).Num(), 0);
    EXPECT_GE(Call("buffer_load_async", {V(kept), V("five.bin"), V(0), V(-1)}).Num(), 0);
    Async_ClearRequests();
    Buffer_ResetAsync();
    EXPECT_EQ(errors.console.m_text, "");
    EXPECT_TRUE(g_ck37GameEndStatuses.empty());
    // The buffer of the dropped load is free to go; the unzip's archive buffer is gone.
    ASSERT_NE(Buffer_Get(kept), nullptr);
    EXPECT_EQ(Buffer_Get(kept)->m_pendingOperations, 0);
    EXPECT_EQ(Buffer_CountInUse(nullptr, nullptr), 1);
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(kept)}); }), "");
    EXPECT_FALSE(std::filesystem::exists(root / "save/out"));

    // A buffer made in the freed slots next is nobody's: a later load into it
    // lands and ends its own claim only.
    const int32_t fresh = static_cast<int32_t>(Call("buffer_create", {V(0), V(int(buffer_grow)), V(1)}).Num());
    EXPECT_GE(Call("buffer_load_async", {V(fresh), V("five.bin"), V(0), V(-1)}).Num(), 0);
    Http_ProcessResponses();
    EXPECT_EQ(g_ck37GameEndStatuses, std::vector<double>{1});
    EXPECT_EQ(Buffer_Get(fresh)->m_pendingOperations, 0);
    EXPECT_EQ(Buffer_Get(fresh)->m_size, 5);
    EXPECT_EQ(errors.console.m_text, "");
}

}  // namespace Ck37Basync

// A buffer async group that names one file twice: the later request is the
// one that stays, for saves and for loads into one place alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "AsyncFolders.h"
#include "Builtins.h"
#include "DsTestUtil.h"
#include "library/Ds_Kinds.h"

using namespace ds_test;

namespace {

// Statuses in order of arrival. The vector is global because the recorder is a plain function and
// cannot reach the fixture.
std::vector<double> g_check17FileOrderStatus;

void Check17FileOrderRecord(CRoom*, int32_t, int32_t sub)
{
    // Other async events are ignored, so the length of the vector is the number of save or load
    // events.
    if (sub == ASYNC_SAVE_LOAD) g_check17FileOrderStatus.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct Check17FileAsyncOrder : testing::Test, AsyncFolders {
    void SetUp() override
    {
        // The name map and the built-ins may already be there from an earlier test, so each is set
        // up only if missing.
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(Check17FileOrderRecord);
        g_check17FileOrderStatus.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DS_FreeAll();
    }
    static int32_t TextBuffer(const char* text)
    {
        const int32_t b = Buffer_Create(0, buffer_grow, 1);
        RValue v;
        RValue_InitString(&v, text);
        // As buffer_text no zero is added, so a saved file can be compared with the bare
        // characters.
        Buffer_Get(b)->Write(buffer_text, &v);
        RValue_Release(&v);
        return b;
    }
    std::string FileText(const std::string& name) const
    {
        std::ifstream f(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

}  // namespace

TEST_F(Check17FileAsyncOrder, LaterSaveOfOneFileInAGroupStays)
{
    const int32_t older = TextBuffer("older"), newer = TextBuffer("newer!");
    Call("buffer_async_group_begin", {V("slot")});
    Call("buffer_save_async", {V(older), V("game.sav"), V(0), V(-1)});
    // Both saves lead to one path, so only their order decides what the file holds.
    Call("buffer_save_async", {V(newer), V("game.sav"), V(0), V(-1)});
    Call("buffer_save_async", {V(older), V("other.sav"), V(0), V(-1)});
    // The bytes were taken at the request: the buffers may go before the event.
    Call("buffer_delete", {V(older)});
    Call("buffer_delete", {V(newer)});
    EXPECT_GE(Call("buffer_async_group_end", {}).Num(), 0);
    Http_ProcessResponses();
    // The three requests of the group lead to a single event, with status 1.
    ASSERT_EQ(g_check17FileOrderStatus, std::vector<double>{1});
    EXPECT_EQ(FileText("save/slot/game.sav"), "newer!");
    EXPECT_EQ(FileText("save/slot/other.sav"), "older");
}

TEST_F(Check17FileAsyncOrder, LaterLoadIntoOnePlaceStays)
{
    std::filesystem::create_directories(root / "save/slot");
    std::ofstream(root / "save/slot/a.bin", std::ios::binary) << "AAAA";
    std::ofstream(root / "save/slot/b.bin", std::ios::binary) << "BB";
    const int32_t into = Buffer_Create(4, buffer_fixed, 1);
    Call("buffer_async_group_begin", {V("slot")});
    Call("buffer_load_async", {V(into), V("a.bin"), V(0), V(-1)});
    // The loads overlap: AAAA fills bytes 0 to 3, then BB goes to bytes 1 and 2, giving ABBA. In
    // the reverse order AAAA would cover BB.
    Call("buffer_load_async", {V(into), V("b.bin"), V(1), V(-1)});
    EXPECT_GE(Call("buffer_async_group_end", {}).Num(), 0);
    Http_ProcessResponses();
    ASSERT_EQ(g_check17FileOrderStatus, std::vector<double>{1});
    const IBuffer* b = Buffer_Get(into);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->m_data), 4), "ABBA");
    // A count above 0 makes buffer_delete refuse the buffer, so both loads must have given up
    // their hold by now.
    EXPECT_EQ(b->m_pendingOperations, 0);
}

// Where asynchronous loads put a file's bytes in each kind of buffer, and
// what asynchronous saves write for odd offsets and sizes, through the
// built-ins: every case is delivered with status 1 and touches nothing
// outside the span the arguments name. Requests of one frame on job workers
// reach the files in the order they were asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AsyncFolders.h"
#include "Builtins.h"
#include "DsTestUtil.h"
#include "platform/JobManager.h"

using namespace ds_test;

namespace {

std::vector<double> g_spanStatuses;

void RecordSpanStatus(CRoom*, int32_t, int32_t sub)
{
    if (sub == ASYNC_SAVE_LOAD) g_spanStatuses.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct Check25Buf_AsyncSpans : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(RecordSpanStatus);
        g_spanStatuses.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DS_FreeAll();
    }
    std::string FileText(const std::string& name)
    {
        std::ifstream f(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static std::string Whole(int32_t b)
    {
        const IBuffer* x = Buffer_Get(b);
        return std::string(reinterpret_cast<const char*>(x->m_data), static_cast<size_t>(x->m_size));
    }
};

TEST_F(Check25Buf_AsyncSpans, LoadsLandInsideTheNamedSpanOfEveryBufferKind)
{
    std::filesystem::create_directories(root / "save/default");
    std::ofstream(root / "save/default/five.bin", std::ios::binary) << "ABCDE";
    struct Case {
        int type;
        double offset, size;
        const char* expected;  // the whole block after delivery
    };
    const Case cases[] = {
        {buffer_fixed, 3, -1, "...ABCDE"},   {buffer_fixed, 6, -1, "......AB"},    // cut at the end
        {buffer_fixed, 8, -1, "........"},   {buffer_fixed, -1, 2, "AB......"},    // past the end; negative offset is 0
        {buffer_fixed, NAN, 100, "ABCDE..."}, {buffer_fixed, 0, NAN, "........"},  // NaN reads as 0
        {buffer_wrap, 6, -1, "......AB"},    {buffer_wrap, 3, 2, "...AB..."},      // a load does not wrap
        {buffer_fast, 6, -1, "......AB"},    {buffer_grow, 6, -1, "......ABCDE"},  // a grow buffer grows
        {buffer_grow, 8, 2, "........AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " offset " << c.offset << " size " << c.size);
        const auto b = static_cast<int32_t>(Call("buffer_create", {V(8), V(c.type), V(1)}).Num());
        Call("buffer_fill", {V(b), V(0), V(static_cast<int>(buffer_u8)), V('.'), V(8)});
        g_spanStatuses.clear();
        EXPECT_GE(Call("buffer_load_async", {V(b), V("five.bin"), V(c.offset), V(c.size)}).Num(), 0);
        Http_ProcessResponses();
        ASSERT_EQ(g_spanStatuses.size(), 1u);
        EXPECT_EQ(g_spanStatuses[0], 1);
        EXPECT_EQ(Whole(b), c.expected);
        EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 0);
        Call("buffer_delete", {V(b)});
        EXPECT_EQ(Buffer_Get(b), nullptr);
    }
}

TEST_F(Check25Buf_AsyncSpans, SavesWriteTheUsedBytesTheArgumentsName)
{
    const auto b = static_cast<int32_t>(Call("buffer_create", {V(8), V(static_cast<int>(buffer_wrap)), V(1)}).Num());
    for (char ch = 'a'; ch <= 'h'; ++ch) Call("buffer_write", {V(b), V(static_cast<int>(buffer_u8)), V(ch)});
    struct Case {
        double offset, size;
        const char* expected;
    };
    const Case cases[] = {
        {-1, -1, "abcdefgh"}, {3, 100, "defgh"}, {3, 2, "de"}, {8, -1, ""},
        {100, 2, ""},         {NAN, 2, "ab"},    {0, 0, ""},   {0, NAN, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " size " << c.size);
        g_spanStatuses.clear();
        Call("buffer_save_async", {V(b), V("span.bin"), V(c.offset), V(c.size)});
        Http_ProcessResponses();
        ASSERT_EQ(g_spanStatuses.size(), 1u);
        EXPECT_EQ(g_spanStatuses[0], 1);
        EXPECT_EQ(FileText("save/default/span.bin"), c.expected);
    }
}

// Game code saves a large file and then, in the same frame, a small one to
// the same name, or saves and at once loads it back: the later request sees
// the earlier one's file, with the file work on several job workers, on the
// main thread, or done as the game ends before the next step.
TEST_F(Check25Buf_AsyncSpans, RequestsOfOneFrameReachTheFileInTheOrderAsked)
{
    constexpr int32_t kLarge = 8 << 20;
    const auto large =
        static_cast<int32_t>(Call("buffer_create", {V(kLarge), V(static_cast<int>(buffer_fixed)), V(1)}).Num());
    Call("buffer_fill", {V(large), V(0), V(static_cast<int>(buffer_u8)), V('L'), V(kLarge)});
    const auto small =
        static_cast<int32_t>(Call("buffer_create", {V(1), V(static_cast<int>(buffer_fixed)), V(1)}).Num());
    Call("buffer_poke", {V(small), V(0), V(static_cast<int>(buffer_u8)), V('s')});
    auto deliver = [&](size_t count) {
        for (int i = 0; i < 20000 && g_spanStatuses.size() < count; ++i) {
            Http_ProcessResponses();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    enum class Mode { Workers, MainThread, DroppedAtGameEnd };
    JobManager* previous = g_pJobManager;
    for (Mode mode : {Mode::Workers, Mode::MainThread, Mode::DroppedAtGameEnd}) {
        JobManager jobs;
        jobs.Init(6);
        jobs.StartWorkers();
        g_pJobManager = mode == Mode::MainThread ? nullptr : &jobs;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " round " << round);
            g_spanStatuses.clear();
            const std::string name = "order" + std::to_string(round) + ".bin";
            Call("buffer_save_async", {V(large), V(name.c_str()), V(0), V(-1)});
            Call("buffer_save_async", {V(small), V(name.c_str()), V(0), V(-1)});
            if (mode == Mode::DroppedAtGameEnd) {
                Async_ClearRequests();
                EXPECT_TRUE(g_spanStatuses.empty());
            } else {
                deliver(2);
                ASSERT_EQ(g_spanStatuses, (std::vector<double>{1, 1}));
            }
            const std::string kept = FileText("save/default/" + name);
            EXPECT_TRUE(kept == "s") << "the file holds " << kept.size() << " bytes";
            if (mode == Mode::DroppedAtGameEnd) continue;

            g_spanStatuses.clear();
            const std::string fresh = "fresh" + std::to_string(static_cast<int>(mode)) + std::to_string(round) + ".bin";
            const auto back =
                static_cast<int32_t>(Call("buffer_create", {V(0), V(static_cast<int>(buffer_grow)), V(1)}).Num());
            Call("buffer_save_async", {V(large), V(fresh.c_str()), V(0), V(-1)});
            Call("buffer_load_async", {V(back), V(fresh.c_str()), V(0), V(-1)});
            deliver(2);
            ASSERT_EQ(g_spanStatuses, (std::vector<double>{1, 1}));
            EXPECT_EQ(Buffer_Get(back)->m_size, kLarge);
            Call("buffer_delete", {V(back)});
        }
        g_pJobManager = previous;
    }
}

}  // namespace

// Asynchronous buffer saves and loads through the built-ins: the Save-Load
// event and its fields, groups, failures, and buffers left deletable.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "AsyncFolders.h"
#include "Builtins.h"
#include "DsTestUtil.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Async.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "library/Ds_Kinds.h"
#include "objects/Event_Steps.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"

using namespace ds_test;

namespace {

// Asynchronous buffer saves and loads are driven through the built-ins, and the events they
// deliver are checked together with the files and buffers they leave behind. A request raises the
// pending count of a load's target buffer, and Http_ProcessResponses later delivers the result by
// calling Record, which appends one entry to g_events. Tests therefore issue requests first, pump
// the queue, and only then look at events, file text or buffer bytes. The fixture starts each test
// with an empty event list and its own folders, because the list and the engine's flags are
// global.
struct SaveLoadEvent {
    int32_t sub;
    double id, status, error;
};
std::vector<SaveLoadEvent> g_events;

double Field(int32_t map, const char* key) { return AsyncMapField(map, key); }

// Takes every event without filtering on sub, so the tests that expect exactly one entry also fail
// on a stray event. The fields are copied out of g_AsyncLoadMap during the call, while the map
// describes this event.
void Record(CRoom*, int32_t, int32_t sub)
{
    g_events.push_back({sub, Field(g_AsyncLoadMap, "id"), Field(g_AsyncLoadMap, "status"),
                        Field(g_AsyncLoadMap, "error")});
}

struct BufferAsyncTest : testing::Test, AsyncFolders {
    void SetUp() override
    {
        // The name map and the built-in table outlive a single test, so each is set up only when
        // an earlier test has not done it already.
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(Record);
        g_events.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DS_FreeAll();
    }
    // Starts from a zero-sized grow buffer and lets the write enlarge it. buffer_text stores no
    // terminating zero, which is why the saved files compare equal to the bare text.
    static int32_t Text(const char* text)
    {
        int32_t b = Buffer_Create(0, buffer_grow, 1);
        RValue v;
        RValue_InitString(&v, text);
        Buffer_Get(b)->Write(buffer_text, &v);
        RValue_Release(&v);
        return b;
    }
    // Goes by UsedSize rather than Size, since a grow buffer's block may be larger than what was
    // written to it. The index must name a live buffer.
    static std::string Contents(int32_t b)
    {
        IBuffer* buf = Buffer_Get(b);
        return std::string(reinterpret_cast<const char*>(buf->Data()), static_cast<size_t>(buf->UsedSize()));
    }
    std::string FileText(const std::string& name)
    {
        std::ifstream f(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(BufferAsyncTest, SaveThenLoadRoundTripsWithOneSaveLoadEventEach)
{
    int32_t src = Text("hello world");
    // Offset 6 with size -1 means from the sixth byte to the end: "hello world" gives "world".
    double id = Call("buffer_save_async", {V(src), V("a.bin"), V(6), V(-1)}).Num();
    EXPECT_GE(id, 0);
    // The bytes were copied when the save was asked for.
    Buffer_Get(src)->m_data[6] = 'W';
    Http_ProcessResponses();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].sub, 72);
    EXPECT_EQ(g_events[0].id, id);
    EXPECT_EQ(g_events[0].status, 1);
    EXPECT_EQ(g_events[0].error, 0);
    // The lower-case w shows the save used its own copy, not the byte changed afterwards. Outside
    // a group the file goes under the "default" folder.
    EXPECT_EQ(FileText("save/default/a.bin"), "world");

    int32_t dst = Buffer_Create(0, buffer_grow, 1);
    // The target is empty, so landing at offset 2 has to grow it: five bytes at 2 to 6, seven used
    // in all.
    double loadId = Call("buffer_load_async", {V(dst), V("a.bin"), V(2), V(-1)}).Num();
    EXPECT_EQ(loadId, id + 1);
    EXPECT_EQ(Buffer_Get(dst)->m_pendingOperations, 1);
    // Until the load is delivered its target must stay alive, so deletion is refused. Delivery
    // drops the count to 0 and the same call then succeeds.
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(dst)}); }), "Cannot delete buffer, it's in use by 1 others");
    Http_ProcessResponses();
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1].status, 1);
    EXPECT_EQ(Contents(dst).substr(2), "world");
    EXPECT_EQ(Buffer_Get(dst)->m_pendingOperations, 0);
    Call("buffer_delete", {V(dst)});
    EXPECT_EQ(Buffer_Get(dst), nullptr);
}

TEST_F(BufferAsyncTest, GroupCollectsItemsIntoOneRequestUnderItsFolder)
{
    int32_t a = Text("one"), b = Text("two");
    Call("buffer_async_group_begin", {V("slot1")});
    // Inside a group an item only joins the collection and gets -1. The one request id comes from
    // buffer_async_group_end.
    EXPECT_EQ(Call("buffer_save_async", {V(a), V("a.txt"), V(0), V(-1)}).Num(), -1);
    EXPECT_EQ(Call("buffer_save_async", {V(b), V("b.txt"), V(0), V(-1)}).Num(), -1);
    // The first item fixes the group's direction. The refused load must leave no hold on its
    // buffer, which the pending count checks at the end.
    EXPECT_EQ(ReportOf([&] { Call("buffer_load_async", {V(a), V("a.txt"), V(0), V(-1)}); }),
              "mixing async save and loads in the same group");
    double id = Call("buffer_async_group_end", {}).Num();
    EXPECT_GE(id, 0);
    Http_ProcessResponses();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].status, 1);
    EXPECT_EQ(FileText("save/slot1/a.txt"), "one");
    EXPECT_EQ(FileText("save/slot1/b.txt"), "two");
    EXPECT_EQ(Buffer_Get(a)->m_pendingOperations, 0);
}

TEST_F(BufferAsyncTest, GroupMisuseIsReported)
{
    EXPECT_EQ(ReportOf([] { Call("buffer_async_group_end", {}); }), "no matching buffer_group_begin");
    for (const char* bad : {"a b", "a/b", "a\\b", "a\tb"})
        EXPECT_EQ(ReportOf([&] { Call("buffer_async_group_begin", {V(bad)}); }),
                  "Group name should not contain whitespace or slash characters.");
    Call("buffer_async_group_begin", {V("g")});
    EXPECT_EQ(ReportOf([] { Call("buffer_async_group_begin", {V("h")}); }), "only one buffer group at a time");
    // Ending an empty group is refused without closing it, so the option calls below still act on
    // group "g".
    EXPECT_EQ(ReportOf([] { Call("buffer_async_group_end", {}); }), "no content in group to save");
    EXPECT_TRUE(Buffer_InAsyncGroup());
    EXPECT_EQ(ReportOf([] { Call("buffer_save_async", {V(77), V("x"), V(0), V(-1)}); }), "Illegal Buffer Index 77");
    EXPECT_EQ(Call("buffer_async_group_option", {V("showdialog"), V(1)}).Num(), 1);
    EXPECT_EQ(Call("buffer_async_group_option", {V("savepadindex"), V(1)}).Num(), 0);
    // A known option can return 0 too, as savepadindex does, so only the error text tells an
    // unknown name apart.
    svc_test::CaptureErrors errors;
    EXPECT_EQ(Call("buffer_async_group_option", {V("nonsense"), V(1)}).Num(), 0);
    EXPECT_NE(errors.Text().find("unknown option nonsense passed to F_BUFFER_Async_Group_Option"), std::string::npos);
}

TEST_F(BufferAsyncTest, FailedLoadsReportStatusZeroAndLeaveBuffersDeletable)
{
    int32_t a = Buffer_Create(4, buffer_fixed, 1), b = Buffer_Create(4, buffer_fixed, 1);
    std::filesystem::create_directories(root / "save/grp");
    std::ofstream(root / "save/grp/there.bin") << "XY";
    Call("buffer_async_group_begin", {V("grp")});
    Call("buffer_load_async", {V(a), V("there.bin"), V(0), V(-1)});
    Call("buffer_load_async", {V(b), V("missing.bin"), V(0), V(-1)});
    Call("buffer_async_group_end", {});
    Http_ProcessResponses();
    ASSERT_EQ(g_events.size(), 1u);
    // Two loads in one group share a single event, and one missing file turns its status to 0. The
    // file that was found is still copied into its buffer, and both holds are released.
    EXPECT_EQ(g_events[0].status, 0);
    EXPECT_EQ(Buffer_Get(a)->m_data[0], 'X');
    EXPECT_EQ(Buffer_Get(a)->m_pendingOperations, 0);
    EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 0);
}

TEST_F(BufferAsyncTest, RefusedMixOfBundleAndSaveFilesLeavesBuffersDeletable)
{
    // This name exists in the bundle folder while other.bin does not, so the second load counts as
    // savedata and the group is mixed.
    std::ofstream(root / "bundle/in_bundle.bin") << "B";
    int32_t a = Buffer_Create(4, buffer_grow, 1), b = Buffer_Create(4, buffer_grow, 1);
    Call("buffer_async_group_begin", {V("g")});
    Call("buffer_load_async", {V(a), V("in_bundle.bin"), V(0), V(-1)});
    Call("buffer_load_async", {V(b), V("other.bin"), V(0), V(-1)});
    EXPECT_EQ(ReportOf([] { Call("buffer_async_group_end", {}); }),
              "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_EQ(Async_PendingCount(), 0);
    // buffer_delete refuses a buffer with pending operations, so a successful delete proves the
    // refused group gave up its holds.
    Call("buffer_delete", {V(a)});
    Call("buffer_delete", {V(b)});
    EXPECT_EQ(Buffer_Get(a), nullptr);
    EXPECT_EQ(Buffer_Get(b), nullptr);
}

TEST_F(BufferAsyncTest, DroppedRequestsReleaseTheirBuffers)
{
    int32_t a = Buffer_Create(4, buffer_grow, 1);
    Call("buffer_load_async", {V(a), V("nothing.bin"), V(0), V(-1)});
    EXPECT_EQ(Buffer_Get(a)->m_pendingOperations, 1);
    // Dropping the queue gives back the hold without delivering an event.
    Async_ClearRequests();
    EXPECT_EQ(Buffer_Get(a)->m_pendingOperations, 0);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(BufferAsyncTest, FileWorkRunsOnJobWorkersWhenTheyRun)
{
    JobManager jobs;
    jobs.Init(4);
    jobs.StartWorkers();
    JobManager* previous = g_pJobManager;
    g_pJobManager = &jobs;
    int32_t src = Text("threaded");
    Call("buffer_save_async", {V(src), V("t.bin"), V(0), V(-1)});
    // Workers finish at their own pace, so delivery is polled, with at least two seconds in total
    // before giving up.
    for (int i = 0; i < 2000 && g_events.empty(); ++i) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Restored before the assertions, as a failing ASSERT returns at once and would leave the
    // global pointing at the destroyed local manager.
    g_pJobManager = previous;
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].status, 1);
    EXPECT_EQ(FileText("save/default/t.bin"), "threaded");
}

// Digests against published vectors; the CRC is the engine's map-hash CRC
// (standard polynomial and start, no final complement).
TEST_F(BufferAsyncTest, DigestsOfALongerTextMatchPublishedVectors)
{
    int32_t b = Text("The quick brown fox jumps over the lazy dog");
    // The text is 43 bytes long. Trimming the block to that size keeps spare bytes out of the
    // digests, whose size of -1 runs to the end.
    Call("buffer_resize", {V(b), V(43)});
    EXPECT_EQ(Call("buffer_md5", {V(b), V(0), V(-1)}).Text(), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(Call("buffer_sha1", {V(b), V(0), V(-1)}).Text(), "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
    // 0x414FA339 is the usual CRC-32 of this sentence. Inverting it undoes the final complement
    // and gives 0xBEB05CC6, and the unsigned literal keeps the converted double positive.
    EXPECT_EQ(Call("buffer_crc32", {V(b), V(0), V(-1)}).Num(), static_cast<double>(~0x414FA339u));
}

}  // namespace

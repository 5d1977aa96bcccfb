// Zip archives through the built-ins: a save of two files ends in one
// Save-Load event and unzips byte for byte; a missing source fails the save
// without an archive; archives built here with hostile entry names, links
// and a bomb of zeros write nothing outside the destination and stop at the
// cap; the asynchronous unzip posts exactly one event, also for an empty or a
// missing archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../library/AsyncFolders.h"
#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Async.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"
#include "services/Zip_Unzip.h"
#include "ZipInMemory.h"

using namespace ds_test;

namespace {

// Each test writes its inputs under a temporary root, calls the zip built-ins by name, then checks
// return values, files on disk and the events received. Archives come from zip_save or from
// MakeArchive, which builds what zip_save would not be asked for. The asynchronous calls only
// queue a request, so Pump has to run before g_zipEvents is read. RecordZipEvent fills that vector
// and SetUp empties it, so a count in a test covers that test alone.
struct ZipEvent {
    int32_t sub;
    double id, status;
};
std::vector<ZipEvent> g_zipEvents;

double ZipField(const char* key) { return AsyncMapField(g_AsyncLoadMap, key); }

// Copies the fields out of the async map while the event runs, as the tests look at them only
// after Pump has returned.
void RecordZipEvent(CRoom*, int32_t, int32_t sub) { g_zipEvents.push_back({sub, ZipField("id"), ZipField("status")}); }

struct ZipEntrySpec {
    std::string name;
    std::string bytes;
    // When true, the entry is marked as a symbolic link and its bytes are the path it points to.
    bool link = false;
};

// An archive in memory with the entries as given (names unchecked).
std::string MakeArchive(const std::vector<ZipEntrySpec>& entries)
{
    return ZipInMemory([&](zip_t* za) {
        for (const ZipEntrySpec& e : entries) {
            // The last argument 0 leaves the bytes with the caller: libzip neither copies nor
            // frees them, so entries must stay alive until the archive has been written.
            zip_source_t* s = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
            const zip_int64_t index = zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_RAW);
            EXPECT_GE(index, 0) << e.name;
            // The Unix file mode sits in the upper 16 bits of the external attributes: S_IFLNK |
            // 0777 is 0xA1FF, stored as 0xA1FF0000. Without it a reader would see a plain file
            // holding a path.
            if (e.link)
                zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    });
}

struct ZipTest : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        // A negative index means the name is not registered, so each area is entered only when its
        // built-ins are still absent.
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(RecordZipEvent);
        g_zipEvents.clear();
    }
    void TearDown() override
    {
        // The limits outlive a test; putting them back here also covers a test that an ASSERT
        // ended early.
        Unzip_ResetLimits();
        EndFolders();
        DsTest::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // An ofstream makes no folders, so the parents have to exist first. The stream is a
        // temporary, closed at the end of its statement, so the file is complete when Write
        // returns.
        std::filesystem::create_directories(std::filesystem::path(root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name)
    {
        std::ifstream f(root / name, std::ios::binary);
        // A file that is absent also reads as an empty string, so a test of an empty file must
        // check separately that it exists.
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Every file under the temporary root, relative to it.
    std::set<std::string> Files()
    {
        std::set<std::string> out;
        // is_directory follows links, so a link to a folder such as /tmp would be skipped as a
        // folder; the is_symlink test keeps it in the set.
        for (const auto& e : std::filesystem::recursive_directory_iterator(root.path))
            if (!e.is_directory() || e.is_symlink())
                out.insert(std::filesystem::relative(e.path(), root.path).string());
        return out;
    }
    static void Pump()
    {
        // A fixed number of rounds instead of a wait for an event: tests that expect none still
        // end, and a second event from a later round would show in the count.
        for (int i = 0; i < 8; ++i) Http_ProcessResponses();
    }
};

TEST_F(ZipTest, SaveOfTwoFilesPostsOneEventAndUnzipsByteForByte)
{
    std::string binary;
    // 251 is prime, so every 251 bytes in a row hold each value from 0 to 250 once (0, 138, 25 and
    // so on). Zeros and line-end bytes are among them, which would expose text handling. The
    // largest product, about 554 million, fits an int.
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7919 % 251);
    Write("save/a.txt", "first file\r\n");
    Write("bundle/data/b.bin", binary);  // a game-folder file is read too
    V zip = Call("zip_create", {});
    ASSERT_EQ(zip.Kind(), VALUE_STRUCT);
    EXPECT_EQ(Call("zip_add_file", {zip, V("a.txt"), V("a.txt")}).Num(), 0);
    // The entry's name comes before its source: data/b.bin is stored as inner/b.bin, the name it
    // is unzipped under below.
    EXPECT_EQ(Call("zip_add_file", {zip, V("inner/b.bin"), V("data/b.bin"), V(5)}).Num(), 0);
    const double id = Call("zip_save", {zip, V("out.zip")}).Num();
    ASSERT_GE(id, 0);
    // The first save stays in progress until Pump, so this call is refused; the single event
    // counted below shows that it queued nothing.
    EXPECT_EQ(ReportOf([&] { Call("zip_save", {zip, V("again.zip")}); }),
              "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    Pump();
    ASSERT_EQ(g_zipEvents.size(), 1u);
    EXPECT_EQ(g_zipEvents[0].sub, 72);
    EXPECT_EQ(g_zipEvents[0].id, id);
    EXPECT_EQ(g_zipEvents[0].status, 0);

    EXPECT_EQ(Call("zip_unzip", {V("out.zip"), V("restored")}).Num(), 2);
    EXPECT_EQ(Read("save/restored/a.txt"), "first file\r\n");
    EXPECT_EQ(Read("save/restored/inner/b.bin"), binary);
}

TEST_F(ZipTest, AMissingSourceFailsTheSaveAndWritesNoArchive)
{
    Write("save/a.txt", "present");
    V zip = Call("zip_create", {V(12)});  // out of range: level 0
    Call("zip_add_file", {zip, V("a.txt"), V("a.txt")});
    Call("zip_add_file", {zip, V("b.txt"), V("missing.txt")});
    const double id = Call("zip_save", {zip, V("out.zip")}).Num();
    // The save is accepted although a source is missing; the failure shows only in the event's
    // status.
    ASSERT_GE(id, 0);
    Pump();
    ASSERT_EQ(g_zipEvents.size(), 1u);
    EXPECT_EQ(g_zipEvents[0].id, id);
    EXPECT_EQ(g_zipEvents[0].status, -1);
    EXPECT_FALSE(std::filesystem::exists(root / "save/out.zip"));

    V empty = Call("zip_create", {});
    // With no entries the save is turned down at once with -1, not through an event.
    EXPECT_EQ(Call("zip_save", {empty, V("none.zip")}).Num(), -1);
    EXPECT_EQ(ReportOf([&] { Call("zip_save", {empty}); }),
              "zip_save() - wrong number of arguments passed to function");
    EXPECT_EQ(ReportOf([] { Call("zip_add_file", {V(3), V("a"), V("b")}); }),
              "zip_add_file() - first argument should be zip file object");
}

TEST_F(ZipTest, HostileEntriesWriteNothingOutsideTheDestination)
{
    // Made beforehand so that a path such as dest/../x could resolve; otherwise a climbing write
    // might fail merely for want of the folder.
    std::filesystem::create_directories(root / "save/dest");
    Write("save/evil.zip", MakeArchive({{"../x", "up"},
                                        {"/x", "absolute"},
                                        {"a\\..\\..\\x", "backslashes"},
                                        {"dir/../../x", "inner climb"},
                                        {"tmp", "/tmp", true},
                                        {"passwd", "/etc/passwd", true},
                                        {"ok.txt", "fine"}}));
    const std::set<std::string> before = Files();
    // All seven entries are counted, the six that write nothing included, so the count alone does
    // not tell that entries were refused.
    EXPECT_EQ(Call("zip_unzip", {V("evil.zip"), V("dest")}).Num(), 7);
    std::set<std::string> expected = before;
    expected.insert("save/dest/ok.txt");
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(Read("save/dest/ok.txt"), "fine");

    // the same through the asynchronous form: one event, marked failed
    std::filesystem::remove(root / "save/dest/ok.txt");
    // ok.txt was removed just before, so its return to the set shows that this call wrote it. The
    // status is -1 even so: one refused entry marks the whole request failed while the good one is
    // still unpacked.
    const double id = Call("zip_unzip_async", {V("evil.zip"), V("dest")}).Num();
    Pump();
    EXPECT_EQ(Files(), expected);
    ASSERT_EQ(g_zipEvents.size(), 1u);
    EXPECT_EQ(g_zipEvents[0].id, id);
    EXPECT_EQ(g_zipEvents[0].status, -1);
}

TEST_F(ZipTest, AnEmptyFileIsUnpackedAndAFolderEntryMakesNoFile)
{
    Write("save/marks.zip", MakeArchive({{"empty.lock", ""}, {"d/", ""}, {"d/one.txt", "1"}}));
    // The folder entry counts too, hence 3 for two files.
    EXPECT_EQ(Call("zip_unzip", {V("marks.zip"), V("now")}).Num(), 3);
    const double id = Call("zip_unzip_async", {V("marks.zip"), V("later")}).Num();
    Pump();
    ASSERT_EQ(g_zipEvents.size(), 1u);
    EXPECT_EQ(g_zipEvents[0].id, id);
    EXPECT_EQ(g_zipEvents[0].status, 0);
    for (const std::string folder : {"save/now/", "save/later/"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(std::filesystem::is_regular_file(root / (folder + "empty.lock")));
        EXPECT_EQ(Read(folder + "empty.lock"), "");
        EXPECT_TRUE(std::filesystem::is_directory(root / (folder + "d")));
        EXPECT_EQ(Read(folder + "d/one.txt"), "1");
    }
}

TEST_F(ZipTest, InflatedBytesStopAtTheCap)
{
    Write("save/zeros.zip", MakeArchive({{"small.txt", "kept"}, {"zeros.bin", std::string(10 << 20, '\0')}}));
    // The first limit is for one entry, the second for the whole archive. zeros.bin inflates to
    // 10,485,760 bytes against 1,048,576 here, while the total of 1 GiB is far off.
    Unzip_SetLimits(1 << 20, int64_t{1} << 30);
    EXPECT_EQ(Call("zip_unzip", {V("zeros.zip"), V("out")}).Num(), 1);  // stopped at the second entry
    EXPECT_EQ(Read("save/out/small.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(root / "save/out/zeros.bin"));

    // Now the entry limit has room and the total of 1,048,576 bytes is what zeros.bin runs past.
    Unzip_SetLimits(int64_t{1} << 30, 1 << 20);  // the archive's total caps it too
    EXPECT_EQ(Call("zip_unzip", {V("zeros.zip"), V("out2")}).Num(), 1);
    EXPECT_FALSE(std::filesystem::exists(root / "save/out2/zeros.bin"));
}

TEST_F(ZipTest, AsyncUnzipPostsOneEventForEmptyMissingAndFullArchives)
{
    // A zip with no entries is just its end record: the 4-byte signature and 18 zero bytes, 22 in
    // all.
    Write("save/empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    Write("save/two.zip", MakeArchive({{"d/", ""}, {"d/one.txt", "1"}, {"two.txt", "22"}}));
    const double empty = Call("zip_unzip_async", {V("empty.zip"), V("e")}).Num();
    const double missing = Call("zip_unzip_async", {V("missing.zip"), V("m")}).Num();
    const double two = Call("zip_unzip_async", {V("two.zip"), V("t")}).Num();
    Pump();
    ASSERT_EQ(g_zipEvents.size(), 3u);
    // Keyed by id so that the order in which the three requests finish does not matter. With three
    // events, at() finding all three ids means one event each.
    std::map<double, double> status;
    for (const ZipEvent& e : g_zipEvents) {
        EXPECT_EQ(e.sub, 72);
        status[e.id] = e.status;
    }
    EXPECT_EQ(status.at(empty), 0);
    EXPECT_EQ(status.at(missing), -1);
    EXPECT_EQ(status.at(two), 0);
    EXPECT_EQ(Read("save/t/d/one.txt"), "1");
    EXPECT_EQ(Read("save/t/two.txt"), "22");
    // The synchronous form reports a missing archive as 0 entries, where the asynchronous one
    // gives status -1.
    EXPECT_EQ(Call("zip_unzip", {V("missing.zip"), V("m")}).Num(), 0);

    Call("buffer_async_group_begin", {V("g")});
    EXPECT_EQ(ReportOf([] { Call("zip_unzip_async", {V("two.zip"), V("t")}); }),
              "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    // The group opened above is never ended, so the reset keeps it from reaching into later tests.
    Buffer_ResetAsync();
}

// The queue cleared at game end with an unzip still waiting for its archive:
// the request goes with its buffer and without an event (the sanitizer
// build finds what stays).
TEST_F(ZipTest, AsyncUnzipDroppedUnfinishedFreesItsRequestAndBuffer)
{
    Write("save/two.zip", MakeArchive({{"one.txt", "1"}, {"two.txt", "22"}}));
    // Compared as a difference, since buffers from elsewhere may already be in use.
    const int32_t before = Buffer_CountInUse(nullptr, nullptr);
    ASSERT_GE(Call("zip_unzip_async", {V("two.zip"), V("t")}).Num(), 0);
    EXPECT_EQ(Buffer_CountInUse(nullptr, nullptr), before + 1) << "the archive's buffer";
    Async_ClearRequests();
    EXPECT_EQ(Buffer_CountInUse(nullptr, nullptr), before);
    // Pumped after the clearing to show that no late event or file comes from the dropped request.
    Pump();
    EXPECT_TRUE(g_zipEvents.empty());
    EXPECT_FALSE(std::filesystem::exists(root / "save/t/one.txt"));
}

}  // namespace

// File, INI, JSON and zip built-ins where a value or a file used to be lost
// or misnamed, or the game waited for ever: a large number written to an
// INI, a rename onto a file already there, JSON integers past the int32
// range, zip entries with "." parts, an entry naming the destination itself,
// the line a failed asynchronous entry write leaves, a FIFO named where a
// file is expected and a file too large to read opened to be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cfloat>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../library/AsyncFolders.h"
#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "services/Function_File.h"
#include "ZipInMemory.h"

using namespace services_test;

namespace {

// T/game is also the working folder.
struct FileCheck : FileFoldersTest {
    void SetUp() override
    {
        FileFoldersTest::SetUp();
        LoadSave_SetWorkingDirectory((root / "game/").c_str());
    }
    void TearDown() override
    {
        LoadSave_SetWorkingDirectory(nullptr);
        FileFoldersTest::TearDown();
    }
    std::string Save(const char* name) const { return svc_test::ReadAll(root / ("save/" + std::string(name))); }
};

}  // namespace

// A file of 2 GiB or more cannot be read into a file record. Opened to be
// read and written (file_bin_open mode 2, file_text_open_append), it was
// given an empty record instead, and closing that put the few bytes written
// in place of the whole file. Such an open now fails and the file stays.
TEST_F(FileCheck, AFileTooLargeToReadIsNotReplacedByAnOpenThatWrites)
{
    const std::filesystem::path big = root / "save/big.bin";
    svc_test::WriteAll(big, "HEAD");
    const uintmax_t size = (uintmax_t(1) << 31) + 10;
    std::filesystem::resize_file(big, size);  // sparse: nothing is written but the head
    svc_test::CaptureErrors errors;

    V binary = Call("file_bin_open", {V("big.bin"), V(2)});
    if (binary.Num() > 0) {
        Call("file_bin_write_byte", {binary, V(65)});
        Call("file_bin_close", {binary});
    }
    EXPECT_EQ(binary.Num(), -1);
    V text = Call("file_text_open_append", {V("big.bin")});
    if (text.Num() > 0) {
        Call("file_text_write_string", {text, V("tail")});
        Call("file_text_close", {text});
    }
    EXPECT_EQ(text.Num(), -1);

    EXPECT_EQ(std::filesystem::file_size(big), size);
    std::ifstream in(big, std::ios::binary);
    char head[5] = {};
    in.read(head, 4);
    EXPECT_STREQ(head, "HEAD");
    EXPECT_NE(errors.Text().find("it is not opened for writing"), std::string::npos) << errors.Text();
}

// "%f" writes every integer digit; the text must not be cut short, or the
// number reads back smaller by the digits lost.
TEST_F(FileCheck, IniWriteRealReadsBackEveryNumber)
{
    Call("ini_open", {V("numbers.ini")});
    const double cases[] = {1.5, -0.25, 1e300, -DBL_MAX, DBL_MAX};
    for (size_t i = 0; i < std::size(cases); ++i)
        Call("ini_write_real", {V("n"), V(std::to_string(i).c_str()), V(cases[i])});
    EXPECT_EQ(Call("ini_read_string", {V("n"), V("0"), V("")}).Text(), "1.500000");
    Call("ini_close");

    Call("ini_open", {V("numbers.ini")});
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i]);
        EXPECT_EQ(Call("ini_read_real", {V("n"), V(std::to_string(i).c_str()), V(0)}).Num(), cases[i]);
    }
    Call("ini_close");
}

// A rename onto a name that is taken fails and keeps both files, as the
// run-time's rename does; onto a free name it moves the file.
TEST_F(FileCheck, RenameOntoAnExistingFileKeepsBoth)
{
    svc_test::WriteAll(root / "save/slot1.sav", "one");
    svc_test::WriteAll(root / "save/slot2.sav", "two");
    std::filesystem::create_directories(root / "save/folder");
    svc_test::CaptureErrors errors;
    EXPECT_FALSE(Call("file_rename", {V("slot1.sav"), V("slot2.sav")}).Num());
    EXPECT_FALSE(Call("file_rename", {V("slot1.sav"), V("folder")}).Num());
    EXPECT_EQ(Save("slot1.sav"), "one");
    EXPECT_EQ(Save("slot2.sav"), "two");
    EXPECT_TRUE(std::filesystem::is_directory(root / "save/folder"));
    EXPECT_NE(errors.Text().find("Unable to rename file slot1.sav to slot2.sav"), std::string::npos) << errors.Text();

    EXPECT_TRUE(Call("file_rename", {V("slot1.sav"), V("slot3.sav")}).Num());
    EXPECT_FALSE(std::filesystem::exists(root / "save/slot1.sav"));
    EXPECT_EQ(Save("slot3.sav"), "one");
}

// json_decode keeps integers outside the int32 range (a time in
// milliseconds, a 64-bit id) as numbers of their size; json_parse gives an
// integer past the int64 range as a number, not as the largest int64.
TEST_F(FileCheck, JsonIntegersOutsideInt32KeepTheirValue)
{
    V map = Call("json_decode", {V("{\"ms\": 1700000000123, \"low\": -5000000000, \"u\": 18446744073709551615, "
                                   "\"small\": -7, \"list\": [3000000000]}")});
    const struct {
        const char* key;
        double value;
    } cases[] = {{"ms", 1700000000123.0}, {"low", -5000000000.0}, {"u", 18446744073709551615.0}, {"small", -7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        V v = Call("ds_map_find_value", {map, V(c.key)});
        EXPECT_EQ(v.Kind(), VALUE_NUMBER);
        EXPECT_EQ(v.Num(), c.value);
    }
    V list = Call("ds_map_find_value", {map, V("list")});
    EXPECT_EQ(Call("ds_list_find_value", {V::Ref(REFTYPE_DS_LIST, static_cast<int32_t>(list.Num())), V(0)}).Num(),
              3000000000.0);

    V big = Call("json_parse", {V("18446744073709551615")});
    EXPECT_EQ(big.Kind(), VALUE_NUMBER);
    EXPECT_EQ(big.Num(), 18446744073709551615.0);
    V int64 = Call("json_parse", {V("9223372036854775807")});
    EXPECT_EQ(int64.Kind(), VALUE_INT64);
    EXPECT_EQ(int64.v.v64, INT64_MAX);
}

namespace {

struct Outcome {
    double id, status;
};
std::vector<Outcome> g_outcomes;

void RecordOutcome(CRoom*, int32_t, int32_t)
{
    g_outcomes.push_back({AsyncMapField(g_AsyncLoadMap, "id"), AsyncMapField(g_AsyncLoadMap, "status")});
}

struct FileCheckZip : ServicesTest, AsyncFolders {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(RecordOutcome);
        g_outcomes.clear();
    }
    void TearDown() override
    {
        EndFolders();
        ServicesTest::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes) { svc_test::WriteAll(root / name, bytes); }
    std::string Read(const std::string& name) { return svc_test::ReadAll(root / name); }
    static void Pump()
    {
        for (int i = 0; i < 8; ++i) Http_ProcessResponses();
    }
};

}  // namespace

// "./c.txt" and "d/./e.txt" name places inside the destination: they are
// written there, by both forms, and the asynchronous one succeeds.
TEST_F(FileCheckZip, EntriesWithDotPartsAreUnpackedInPlace)
{
    Write("save/dots.zip", ZipOfEntries({{"./c.txt", "c"}, {"d/./e.txt", "e"}, {"plain.txt", "p"}}));
    EXPECT_EQ(Call("zip_unzip", {V("dots.zip"), V("now")}).Num(), 3);
    const double id = Call("zip_unzip_async", {V("dots.zip"), V("later")}).Num();
    Pump();
    ASSERT_EQ(g_outcomes.size(), 1u);
    EXPECT_EQ(g_outcomes[0].id, id);
    EXPECT_EQ(g_outcomes[0].status, 0);
    for (const std::string folder : {"save/now/", "save/later/"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Read(folder + "c.txt"), "c");
        EXPECT_EQ(Read(folder + "d/e.txt"), "e");
        EXPECT_EQ(Read(folder + "plain.txt"), "p");
    }
}

// An entry whose place is taken by a folder cannot be written: the request
// fails, the line names that entry's file, and the other entry is written.
TEST_F(FileCheckZip, AFailedAsyncWriteNamesTheFileItCouldNotWrite)
{
    Write("save/two.zip", ZipOfEntries({{"taken", "lost"}, {"free.txt", "kept"}}));
    std::filesystem::create_directories(root / "save/out/taken");
    svc_test::CaptureErrors errors;
    Call("zip_unzip_async", {V("two.zip"), V("out")});
    Pump();
    ASSERT_EQ(g_outcomes.size(), 1u);
    EXPECT_EQ(g_outcomes[0].status, -1);
    EXPECT_EQ(Read("save/out/free.txt"), "kept");
    EXPECT_NE(errors.Text().find("Couldn't write file: " + (root / "save/out/taken") + "\n"), std::string::npos)
        << errors.Text();
}

// An entry named by nothing but "." parts names the destination folder
// itself, and so does a long name whose output path, cut at 1023
// characters, ends in "/..": written, it took the folder's place as a file
// and every other entry failed behind it. It is refused; the others are
// written, by both forms.
TEST_F(FileCheckZip, AnEntryNamingTheDestinationItselfIsRefused)
{
    // The name for a destination folder.
    const std::vector<std::string (*)(const std::string&)> names = {
        [](const std::string&) { return std::string("."); },
        [](const std::string&) { return std::string("./."); },
        [](const std::string&) { return std::string(".//."); },
        // folder + "/" + x... + "/.." is 1023 characters, and "...." is cut to "..".
        [](const std::string& folder) { return std::string(1019 - folder.size(), 'x') + "/...."; },
    };
    for (const auto& nameFor : names) {
        for (const bool async : {false, true}) {
            const std::string folder = async ? "later" : "now";
            const std::string self = nameFor(folder);
            SCOPED_TRACE(self.substr(0, 8) + (async ? " async" : " at once"));
            std::filesystem::remove_all(root / ("save/" + folder));
            g_outcomes.clear();
            Write("save/self.zip", ZipOfEntries({{self, "in the folder's place"}, {"kept.txt", "kept"}, {"d/in.txt", "in"}}));
            svc_test::CaptureErrors errors;
            if (async) {
                const double id = Call("zip_unzip_async", {V("self.zip"), V(folder.c_str())}).Num();
                Pump();
                // A refused entry marks the request failed, as any refused entry does.
                ASSERT_EQ(g_outcomes.size(), 1u);
                EXPECT_EQ(g_outcomes[0].id, id);
                EXPECT_EQ(g_outcomes[0].status, -1);
            } else {
                EXPECT_EQ(Call("zip_unzip", {V("self.zip"), V(folder.c_str())}).Num(), 3);
            }
            EXPECT_NE(errors.Text().find("UNZIP: refusing entry \"" + self + "\""), std::string::npos)
                << errors.Text();
            EXPECT_TRUE(std::filesystem::is_directory(root / ("save/" + folder)));
            EXPECT_EQ(Read("save/" + folder + "/kept.txt"), "kept");
            EXPECT_EQ(Read("save/" + folder + "/d/in.txt"), "in");
        }
    }
}

namespace {

// Opens the FIFO's writing end (and closes it) when the test has not ended
// in time, and from then on again and again: a read that waits for a writer
// is let go, and the test fails instead of hanging. A test that ends in
// time never waits.
struct FileCheckFifoRelease {
    std::string path;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool released = false;
    std::thread thread;

    explicit FileCheckFifoRelease(std::string p) : path(std::move(p))
    {
        thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            while (!done) {
                // Once one open has waited, every later one is let go at once.
                const auto wait = released ? std::chrono::milliseconds(10) : std::chrono::milliseconds(10000);
                if (ended.wait_for(lock, wait) != std::cv_status::timeout) continue;
                released = true;
                const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) close(fd);
            }
        });
    }
    bool End()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_all();
        thread.join();
        return released;
    }
};

}  // namespace

// A FIFO where a file is expected: a plain open of it waits until its other
// end opens, so reading one (a text file, a binary file, a CSV, a copy's
// source, a zip archive, an INI) held the game for ever. It is refused at once
// like a missing file.
TEST_F(FileCheck, AFifoIsReadAsNoFileWithoutWaiting)
{
    for (const char* area : {"save", "game"}) {
        SCOPED_TRACE(area);
        const std::string fifo = root / (std::string(area) + "/pipe");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        FileCheckFifoRelease release(fifo);
        svc_test::CaptureErrors errors;

        EXPECT_EQ(Call("file_text_open_read", {V("pipe")}).Num(), -1);
        EXPECT_EQ(Call("file_bin_open", {V("pipe"), V(0)}).Num(), -1);
        EXPECT_EQ(Call("load_csv", {V("pipe")}).Num(), -1);
        EXPECT_EQ(Call("file_copy", {V("pipe"), V("copy.txt")}).Num(), -1);
        EXPECT_EQ(Call("zip_unzip", {V("pipe"), V("unzipped")}).Num(), 0);
        Call("ini_open", {V("pipe")});
        EXPECT_FALSE(Call("ini_section_exists", {V("any")}).Num());
        Call("ini_close", {});

        EXPECT_FALSE(release.End()) << "an open waited for the FIFO's writer";
        EXPECT_NE(errors.Text().find("is not a regular file"), std::string::npos) << errors.Text();
        EXPECT_FALSE(std::filesystem::exists(root / "save/copy.txt"));
        std::filesystem::remove(fifo);
    }
}

// Written back into the save area, a file whose place a FIFO holds is not
// poured into the FIFO's reader; the write fails and says so.
TEST_F(FileCheck, AFileIsNotWrittenIntoAFifo)
{
    const std::string fifo = root / "save/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A reader holds the other end, so an open for writing would succeed.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    svc_test::CaptureErrors errors;
    V text = Call("file_text_open_write", {V("pipe")});
    ASSERT_GT(text.Num(), 0);
    Call("file_text_write_string", {text, V("meant for a file")});
    Call("file_text_close", {text});
    char got[64];
    EXPECT_LE(read(reader, got, sizeof got), 0);
    close(reader);
    EXPECT_NE(errors.Text().find("Error! could not write file"), std::string::npos) << errors.Text();
}

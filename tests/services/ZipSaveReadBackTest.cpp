// Archives written by zip_save read back with libzip: what each entry holds
// after repeated saves, for empty and duplicate sources and an archive saved
// over its own source; paths outside the save area refused.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"

using namespace ds_test;

namespace {

struct SavedZipEvent {
    double id, status;
};
std::vector<SavedZipEvent> g_savedZipEvents;

void RecordSavedZipEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub == 72)
        g_savedZipEvents.push_back(
            {AsyncMapField(g_AsyncLoadMap, "id"), AsyncMapField(g_AsyncLoadMap, "status")});
}

struct Check27ZipSave : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(RecordSavedZipEvent);
        g_savedZipEvents.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DsTest::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    static void Pump()
    {
        for (int i = 0; i < 8; ++i) Http_ProcessResponses();
    }
    // Every entry of a written archive, name to bytes; empty when it does not open.
    std::map<std::string, std::string> Entries(const std::string& name)
    {
        std::map<std::string, std::string> out;
        int error = 0;
        zip_t* za = zip_open((root / name).c_str(), ZIP_RDONLY, &error);
        if (za == nullptr) return out;
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
            std::string bytes(st.size, '\0');
            zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
            if (f) {
                if (st.size) zip_fread(f, bytes.data(), st.size);
                zip_fclose(f);
            }
            out[st.name] = bytes;
        }
        zip_close(za);
        return out;
    }
    double Save(const V& zip, const char* path)
    {
        const double id = Call("zip_save", {zip, V(path)}).Num();
        Pump();
        return id;
    }
};

TEST_F(Check27ZipSave, EachSaveHoldsTheSourcesAsTheyWereThen)
{
    Write("save/empty.txt", "");
    Write("save/a.txt", "one");
    V zip = Call("zip_create", {V(9)});
    EXPECT_EQ(Call("zip_add_file", {zip, V("e.txt"), V("empty.txt")}).Num(), 0);
    EXPECT_EQ(Call("zip_add_file", {zip, V("a.txt"), V("a.txt")}).Num(), 0);
    EXPECT_EQ(Call("zip_add_file", {zip, V("again/\xC3\xA9.txt"), V("a.txt")}).Num(), 0);
    const double id = Save(zip, "sub/dir/out.zip");  // folders made on the way
    ASSERT_EQ(g_savedZipEvents.size(), 1u);
    EXPECT_EQ(g_savedZipEvents[0].id, id);
    EXPECT_EQ(g_savedZipEvents[0].status, 0);
    const std::map<std::string, std::string> first{{"e.txt", ""}, {"a.txt", "one"}, {"again/\xC3\xA9.txt", "one"}};
    EXPECT_EQ(Entries("save/sub/dir/out.zip"), first);

    // saved again after a source changed: the new bytes, the old archive kept
    Write("save/a.txt", "two!");
    const double id2 = Save(zip, "second.zip");
    ASSERT_EQ(g_savedZipEvents.size(), 2u);
    EXPECT_EQ(g_savedZipEvents[1].id, id2);
    EXPECT_EQ(g_savedZipEvents[1].status, 0);
    EXPECT_EQ(Entries("save/second.zip"),
              (std::map<std::string, std::string>{{"e.txt", ""}, {"a.txt", "two!"}, {"again/\xC3\xA9.txt", "two!"}}));
    EXPECT_EQ(Entries("save/sub/dir/out.zip"), first);

    // two entries of one name: the later one is the archive's
    Write("save/b.txt", "bee");
    V dup = Call("zip_create", {});
    Call("zip_add_file", {dup, V("same"), V("a.txt")});
    Call("zip_add_file", {dup, V("same"), V("b.txt")});
    Save(dup, "dup.zip");
    ASSERT_EQ(g_savedZipEvents.size(), 3u);
    EXPECT_EQ(g_savedZipEvents[2].status, 0);
    EXPECT_EQ(Entries("save/dup.zip"), (std::map<std::string, std::string>{{"same", "bee"}}));

    // an archive saved over its own source holds the archive it replaced
    std::ifstream previous(root / "save/dup.zip", std::ios::binary);
    const std::string before(std::istreambuf_iterator<char>(previous), {});
    V self = Call("zip_create", {});
    Call("zip_add_file", {self, V("old.zip"), V("dup.zip")});
    Save(self, "dup.zip");
    ASSERT_EQ(g_savedZipEvents.size(), 4u);
    EXPECT_EQ(g_savedZipEvents[3].status, 0);
    EXPECT_EQ(Entries("save/dup.zip"), (std::map<std::string, std::string>{{"old.zip", before}}));
}

// Sources and outputs outside the save area are refused with a line: a
// refused source fails its save through the one event, a refused output
// starts none.
TEST_F(Check27ZipSave, PathsOutsideTheSaveAreaAreRefused)
{
    Write("outside.txt", "secret");
    Write("save/a.txt", "one");
    for (const char* source : {"/etc/hostname", "../outside.txt"}) {
        SCOPED_TRACE(source);
        g_savedZipEvents.clear();
        V zip = Call("zip_create", {});
        Call("zip_add_file", {zip, V("p"), V(source)});
        svc_test::CaptureErrors errors;
        const double id = Save(zip, "refused.zip");
        EXPECT_GE(id, 0);
        ASSERT_EQ(g_savedZipEvents.size(), 1u);
        EXPECT_EQ(g_savedZipEvents[0].id, id);
        EXPECT_EQ(g_savedZipEvents[0].status, -1);
        EXPECT_NE(errors.Text().find(std::string("Couldn't load file: ") + source), std::string::npos) << errors.Text();
        EXPECT_FALSE(std::filesystem::exists(root / "save/refused.zip"));
    }
    g_savedZipEvents.clear();
    V zip = Call("zip_create", {});
    Call("zip_add_file", {zip, V("a"), V("a.txt")});
    for (const char* output : {"../escape.zip", ""}) {
        SCOPED_TRACE(output);
        svc_test::CaptureErrors errors;
        EXPECT_EQ(Save(zip, output), -1);
        EXPECT_NE(errors.Text().find("is outside the save area"), std::string::npos) << errors.Text();
    }
    EXPECT_TRUE(g_savedZipEvents.empty());
    EXPECT_FALSE(std::filesystem::exists(root / "escape.zip"));
    // the refusals left the zip free to save
    const double id = Save(zip, "fine.zip");
    ASSERT_EQ(g_savedZipEvents.size(), 1u);
    EXPECT_EQ(g_savedZipEvents[0].id, id);
    EXPECT_EQ(Entries("save/fine.zip"), (std::map<std::string, std::string>{{"a", "one"}}));
}

}  // namespace

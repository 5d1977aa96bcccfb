// Archives zip_save writes read back whole: a deflated entry of zeros or of
// one repeated pattern compresses close to deflate's own ceiling, which the
// unzip's bomb guard must let through (sync and async alike), while an entry
// of another method inflating far past it still stops.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "library/Async_Queue.h"
#include "ZipInMemory.h"

using namespace ds_test;

namespace {

// Packs files with zip_save, or builds an archive in memory with libzip, then unpacks it and
// checks what lands in the save area. The end of an asynchronous request arrives as an event whose
// status the handler appends to this list, so a test makes its request, pumps the queue and
// compares the whole list. The list outlives a test, so SetUp clears it.
std::vector<double> g_check19EncStatus;

void Check19EncArchiveEvent(CRoom*, int32_t, int32_t)
{
    g_check19EncStatus.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct Check19EncArchives : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        // Both areas are entered before BeginFolders takes the event handler, since entering an
        // area can reset the event hooks.
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(Check19EncArchiveEvent);
        g_check19EncStatus.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DsTest::TearDown();
    }
    void PutFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    std::string FileText(const std::string& name)
    {
        std::ifstream f(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static void PumpCheck19Enc()
    {
        // One round is not enough for a save: the archive's own write is asked for only once the
        // loads of its sources have been delivered.
        for (int i = 0; i < 8; ++i) Http_ProcessResponses();
    }
};

}  // namespace

TEST_F(Check19EncArchives, ASavedArchiveOfRepeatedBytesUnzipsWhole)
{
    const std::map<std::string, std::string> files = {
        {"zeros.bin", std::string(size_t{1} << 20, '\0')},  // a fresh buffer saved
        {"small.txt", "kept"},
    };
    V zip = Call("zip_create", {});
    for (const auto& [name, bytes] : files) {
        PutFile("save/" + name, bytes);
        ASSERT_EQ(Call("zip_add_file", {zip, V(name.c_str()), V(name.c_str())}).Num(), 0);
    }
    ASSERT_GE(Call("zip_save", {zip, V("repeated.zip")}).Num(), 0);
    PumpCheck19Enc();
    ASSERT_EQ(g_check19EncStatus, std::vector<double>{0});

    EXPECT_EQ(Call("zip_unzip", {V("repeated.zip"), V("now")}).Num(), 2);
    ASSERT_GE(Call("zip_unzip_async", {V("repeated.zip"), V("later")}).Num(), 0);
    PumpCheck19Enc();
    // One 0 comes from zip_save and one from zip_unzip_async; the synchronous zip_unzip adds none
    // and returns its count of 2 files instead.
    EXPECT_EQ(g_check19EncStatus, (std::vector<double>{0, 0}));
    for (const char* folder : {"save/now/", "save/later/"})
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(folder + name);
            EXPECT_TRUE(FileText(folder + name) == bytes);
        }
}

TEST_F(Check19EncArchives, AnEntryPastDeflatesCeilingStillStops)
{
    if (!zip_compression_method_supported(ZIP_CM_BZIP2, 1)) GTEST_SKIP() << "no bzip2 in this libzip";
    const std::string zeros(size_t{4} << 20, '\0');
    bool compressed = false;
    // The last 0 of zip_source_buffer leaves the bytes owned here, so zeros has to outlive the
    // writing of the archive.
    const std::string archive = ZipInMemory([&](zip_t* za) {
        const zip_int64_t index =
            zip_file_add(za, "zeros.bin", zip_source_buffer(za, zeros.data(), zeros.size(), 0), 0);
        compressed = index >= 0 && zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_BZIP2, 9) == 0;
    });
    ASSERT_TRUE(compressed);
    ASSERT_FALSE(archive.empty());
    // 4 MiB / 2000 is 2097 bytes, while deflate at its limit of about 1032 to 1 would still need
    // some 4064.
    ASSERT_LT(archive.size(), zeros.size() / 2000);  // far past what deflate reaches

    PutFile("save/bomb.zip", archive);
    TErrStreamConsole errors;
    tagIConsole* const saved = g_pErrorConsole;
    g_pErrorConsole = &errors;
    const double unzipped = Call("zip_unzip", {V("bomb.zip"), V("out")}).Num();
    // The console goes back before the expectations run, as errors lives on this stack frame and
    // must not stay reachable through the global.
    g_pErrorConsole = saved;
    EXPECT_EQ(unzipped, 0);
    EXPECT_NE(errors.m_text.find("inflates more than"), std::string::npos) << errors.m_text;
    EXPECT_FALSE(std::filesystem::exists(root / "save/out/zeros.bin"));
}

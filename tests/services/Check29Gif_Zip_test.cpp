// zip_save whose archive cannot be put into its output buffer (no memory to
// grow it, or more than a buffer holds) ends with a failed save and leaves
// the file at the output path as it was, instead of writing what the buffer
// holds and reporting success.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ZipInMemory.h"
#include "library/Async_Queue.h"

using namespace ds_test;

namespace {

std::vector<double> g_check29GifStatus;

void Check29GifEvent(CRoom*, int32_t, int32_t)
{
    g_check29GifStatus.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct Check29GifZip : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(Check29GifEvent);
        g_check29GifStatus.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DsTest::TearDown();
    }
    void Put(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    static void Pump()
    {
        for (int i = 0; i < 8; ++i) Http_ProcessResponses();
    }
};

}  // namespace

TEST_F(Check29GifZip, AnArchiveTheOutputBufferCannotTakeIsAFailedSave)
{
    Put("save/a.txt", std::string(3000, 'a'));
    Put("save/out.zip", "the earlier archive");
    V zip = Call("zip_create", {});
    ASSERT_EQ(Call("zip_add_file", {zip, V("a.txt"), V("a.txt")}).Num(), 0);
    std::vector<bool> before(64);
    for (int32_t i = 0; i < 64; ++i) before[size_t(i)] = Buffer_Get(i) != nullptr;
    TErrStreamConsole errors;
    tagIConsole* const saved = g_pErrorConsole;
    g_pErrorConsole = &errors;
    ASSERT_GE(Call("zip_save", {zip, V("out.zip")}).Num(), 0);
    // The first buffer the save made is its output: it stops growing, as when
    // no memory is left for the archive's bytes.
    IBuffer* output = nullptr;
    for (int32_t i = 0; i < 64 && output == nullptr; ++i)
        if (!before[size_t(i)]) output = Buffer_Get(i);
    ASSERT_NE(output, nullptr);
    output->m_type = buffer_fixed;
    Pump();
    g_pErrorConsole = saved;
    EXPECT_EQ(g_check29GifStatus, std::vector<double>{-1});
    EXPECT_NE(errors.m_text.find("Couldn't finish creation of zip"), std::string::npos) << errors.m_text;
    std::ifstream kept(root / "save/out.zip", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the earlier archive");

    // The same zip saves whole once its buffers can take it again.
    g_check29GifStatus.clear();
    ASSERT_GE(Call("zip_save", {zip, V("out.zip")}).Num(), 0);
    Pump();
    EXPECT_EQ(g_check29GifStatus, std::vector<double>{0});
    EXPECT_EQ(Call("zip_unzip", {V("out.zip"), V("back")}).Num(), 1);
    std::ifstream back(root / "save/back/a.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), std::string(3000, 'a'));
}

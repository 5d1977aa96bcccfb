// md5_file and sha1_file through the built-in table on a large file: the
// file is read piece by piece, so its size is not bounded by one block of
// memory (a capped address space stands in for a file past 2 GiB,
// which a whole-file read refuses).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../services/ServicesTestUtil.h"
#include "HugeSizeCap.h"
#include "Services_TestUtil.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

struct Check17PlatDigests : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;
    void SetUp() override
    {
        ServicesTest::SetUp();
        for (const char* d : {"game", "save"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
    }
    void TearDown() override
    {
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

}  // namespace

TEST_F(Check17PlatDigests, LargeFilesAreDigestedWithoutReadingThemWhole)
{
    // 32 MiB of zero bytes, sparse: nothing is written to the disk.
    constexpr off_t kSize = off_t{32} << 20;
    const struct {
        const char* builtin;
        const char* area;
        const char* digest;
    } cases[] = {
        {"md5_file", "save", "58f06dd588d8ffb3beb46ada6309436b"},
        {"sha1_file", "game", "57b587e1bf2d09335bdac6db18902d43dfe76449"},
    };
    for (const auto& c : cases) {
        const std::string path = root / (std::string(c.area) + "/big.bin");
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, kSize), 0);
        close(fd);
        std::string text;
        {
            // Far less room than the file: a whole-file read cannot happen.
            HugeSizeCap cap(uint64_t{8} << 20);
            ASSERT_TRUE(cap.Active());
            text = Call(c.builtin, {V("big.bin")}).Text();
        }
        EXPECT_EQ(text, c.digest) << c.builtin << " of a file in the " << c.area;
        std::filesystem::remove(path);
    }
}

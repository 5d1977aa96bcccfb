// zip_unzip over files the save area already holds: an entry whose write
// fails part-way (the disk fills, or the file size limit is met) leaves the
// file that was there, not one cut short, as the asynchronous form does.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"
#include "ZipInMemory.h"

using namespace services_test;

namespace Ck39ZipUnzipOverFiles {

struct Ck39ZipUnzipOverFiles : SandboxFoldersTest {
    void SetUp() override
    {
        SandboxFoldersTest::SetUp();
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    }
};

// Writes past the limit fail with EFBIG (the signal ignored) while it lives.
struct FileSizeLimit {
    rlimit saved{};
    void (*savedHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes)
    {
        savedHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, savedHandler);
    }
};

TEST_F(Ck39ZipUnzipOverFiles, AnEntryWriteThatFailsPartWayKeepsTheFileThatWasThere)
{
    std::string big(256 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919u) >> 3);
    svc_test::WriteAll(root / "save/pack.zip", ZipOfEntries({{"small.txt", "new small"}, {"slot.sav", big}}));
    svc_test::WriteAll(root / "save/levels/slot.sav", "the player's save");
    svc_test::WriteAll(root / "save/levels/small.txt", "old small");

    svc_test::CaptureErrors errors;
    double count = 0;
    {
        const FileSizeLimit limit(64 * 1024);
        count = Call("zip_unzip", {V("pack.zip"), V("levels")}).Num();
    }
    EXPECT_EQ(count, 2);
    EXPECT_NE(errors.Text().find("UNZIP: Failed to write compressed file entry :o\n"), std::string::npos)
        << errors.Text();
    const std::string kept = svc_test::ReadAll(root / "save/levels/slot.sav");
    EXPECT_TRUE(kept == "the player's save") << kept.size() << " bytes there";
    // The entry that fits is written, and no temporary is left beside them.
    EXPECT_EQ(svc_test::ReadAll(root / "save/levels/small.txt"), "new small");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(root / "save/levels")) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);

    // Without the limit the same archive unpacks whole.
    EXPECT_EQ(Call("zip_unzip", {V("pack.zip"), V("levels")}).Num(), 2);
    EXPECT_TRUE(svc_test::ReadAll(root / "save/levels/slot.sav") == big);
}

}  // namespace Ck39ZipUnzipOverFiles

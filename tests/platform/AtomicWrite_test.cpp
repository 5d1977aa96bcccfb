// The all-or-nothing write into the save area: a new file replaces the old
// one only when every byte reached the disk; otherwise the old file stays
// byte for byte and no temporary file is left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Services_TestUtil.h"
#include "platform/LoadSave.h"

using namespace svc_test;

namespace {

struct AtomicWrite : testing::Test {
    TempDir root;
    std::unique_ptr<ChangeDir> cwd;

    void SetUp() override
    {
        for (const char* d : {"game", "save"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
    }
    void TearDown() override
    {
        g_pLoadSaveWriteCall = ::write;
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
    }
    // The names in the save folder, sorted, one per line.
    std::string Listing(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root / folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& n : names) out += n + "\n";
        return out;
    }
};

ssize_t FailAtOnce(int, const void*, size_t)
{
    errno = ENOSPC;
    return -1;
}

// Writes half of what is asked once, then runs out of space.
ssize_t FailHalfway(int fd, const void* bytes, size_t count)
{
    static bool wroteOnce = false;
    if (wroteOnce || count < 2) {
        wroteOnce = false;
        errno = ENOSPC;
        return -1;
    }
    wroteOnce = true;
    return ::write(fd, bytes, count / 2);
}

}  // namespace

TEST_F(AtomicWrite, NewContentReplacesTheOldAndCreatesFolders)
{
    WriteAll(root / "save/slot.sav", "old save");
    const std::string fresh(100000, 'x');
    ASSERT_TRUE(LoadSave_WriteFileAtomic("slot.sav", fresh.data(), static_cast<int64_t>(fresh.size())));
    EXPECT_EQ(ReadAll(root / "save/slot.sav"), fresh);
    ASSERT_TRUE(LoadSave_WriteFileAtomic("deep/er/slot.sav", "abc", 3));
    EXPECT_EQ(ReadAll(root / "save/deep/er/slot.sav"), "abc");
    EXPECT_TRUE(LoadSave_WriteFileAtomic("empty.sav", nullptr, 0));
    EXPECT_EQ(ReadAll(root / "save/empty.sav"), "");
    EXPECT_EQ(Listing("save"), "deep\nempty.sav\nslot.sav\n");
}

TEST_F(AtomicWrite, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* name;
    };
    const Case cases[] = {
        {"write fails at once", [] { g_pLoadSaveWriteCall = FailAtOnce; }, "slot.sav"},
        {"write fails halfway", [] { g_pLoadSaveWriteCall = FailHalfway; }, "slot.sav"},
        // The rename cannot put a file over a folder that holds something.
        {"target is a folder",
         [this] {
             std::filesystem::create_directories(root / "save/folder.sav");
             WriteAll(root / "save/folder.sav/inner", "x");
         },
         "folder.sav"},
        {"name outside the save area", [] {}, "../../elsewhere.sav"},
    };
    WriteAll(root / "save/slot.sav", "old save");
    for (const Case& c : cases) {
        c.arrange();
        const std::string before = Listing("save");
        const std::string fresh(5000, 'n');
        CaptureErrors errors;
        EXPECT_FALSE(LoadSave_WriteFileAtomic(c.name, fresh.data(), static_cast<int64_t>(fresh.size()))) << c.what;
        // Each failure says so on the error console, with the cause.
        EXPECT_NE(errors.Text().find("Error!"), std::string::npos) << c.what << ": " << errors.Text();
        g_pLoadSaveWriteCall = ::write;
        EXPECT_EQ(ReadAll(root / "save/slot.sav"), "old save") << c.what;
        EXPECT_EQ(Listing("save"), before) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(root / "elsewhere.sav"));
}

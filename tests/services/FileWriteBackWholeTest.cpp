// Files the file built-ins write back at close (text files opened to write
// or append, binary files, file_copy) and the shipped file copied into the
// save area before an append: a write that fails part-way (a full disk, here
// a file-size limit) leaves the file that was there as it was, and the
// failure is reported; without the limit the file is replaced whole. A file
// the player made read-only is not written over.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check20OsFiles_WriteBack : FileFoldersTest {};

// Bytes a file may grow to while the call runs: more than the old files
// below, less than what the game writes.
constexpr rlim_t kWriteBackLimit = 12 * 1024;

// Runs the call under the file-size limit; the error console's text.
std::string UnderSizeLimit(const std::function<void()>& call)
{
    rlimit saved{};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit capped = saved;
    capped.rlim_cur = kWriteBackLimit;
    void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
    ConsoleSwap errors(g_pErrorConsole);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    call();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedSignal);
    return errors.console.All();
}

const std::string kOld(8 * 1024, 'o');
const std::string kNew(16 * 1024, 'n');

}  // namespace

TEST_F(Check20OsFiles_WriteBack, AFailedCloseLeavesTheOldFile)
{
    struct Case {
        const char* what;
        std::function<void()> write;  // opens slot.sav, writes kNew, closes
    };
    const Case cases[] = {
        {"text write",
         [] {
             V f = Call("file_text_open_write", {V("slot.sav")});
             Call("file_text_write_string", {f, V(kNew.c_str())});
             Call("file_text_close", {f});
         }},
        {"text append",
         [] {
             V f = Call("file_text_open_append", {V("slot.sav")});
             Call("file_text_write_string", {f, V(kNew.c_str())});
             Call("file_text_close", {f});
         }},
        {"binary write",
         [] {
             V f = Call("file_bin_open", {V("slot.sav"), V(1)});
             for (char c : kNew) Call("file_bin_write_byte", {f, V(static_cast<int>(c))});
             Call("file_bin_close", {f});
         }},
        {"binary rewrite",
         [] {
             V f = Call("file_bin_open", {V("slot.sav"), V(2)});
             Call("file_bin_rewrite", {f});
             for (char c : kNew) Call("file_bin_write_byte", {f, V(static_cast<int>(c))});
             Call("file_bin_close", {f});
         }},
        {"copy",
         [] { Call("file_copy", {V("new.sav"), V("slot.sav")}); }},
    };
    svc_test::WriteAll(root / "game/new.sav", kNew);
    for (const Case& c : cases) {
        svc_test::WriteAll(root / "save/slot.sav", kOld);
        const std::string errors = UnderSizeLimit(c.write);
        EXPECT_EQ(svc_test::ReadAll(root / "save/slot.sav"), kOld) << c.what;
        EXPECT_NE(errors.find("slot.sav"), std::string::npos) << c.what << ": " << errors;
        // Without the limit the new bytes replace the old ones.
        c.write();
        const std::string now = svc_test::ReadAll(root / "save/slot.sav");
        EXPECT_NE(now.find(kNew), std::string::npos) << c.what;
    }
}

TEST_F(Check20OsFiles_WriteBack, AnAppendWhoseShippedCopyFailsDoesNotOpen)
{
    // Copied part-way, the shipped file would be cut in the save area; not
    // copied at all, the appended text alone would hide it there.
    svc_test::WriteAll(root / "game/log.txt", kNew);
    V f;
    const std::string errors = UnderSizeLimit([&] { f = Call("file_text_open_append", {V("log.txt")}); });
    EXPECT_EQ(f.Num(), -1);
    EXPECT_NE(errors.find("Unable to open destination file"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(root / "save/log.txt"));
    EXPECT_EQ(svc_test::ReadAll(root / "game/log.txt"), kNew);

    // With room the copy is made and the text goes after the shipped content.
    f = Call("file_text_open_append", {V("log.txt")});
    ASSERT_GT(f.Num(), 0);
    Call("file_text_write_string", {f, V("tail")});
    Call("file_text_close", {f});
    EXPECT_EQ(svc_test::ReadAll(root / "save/log.txt"), kNew + "tail");
}

TEST_F(Check20OsFiles_WriteBack, AReadOnlyFileIsNotWrittenOver)
{
    // Made read-only by the player to keep it: a write straight into it
    // fails, and one beside it moved over it must fail the same way.
    svc_test::WriteAll(root / "save/slot.sav", "kept");
    svc_test::WriteAll(root / "save/options.ini", "[a]\r\nk=\"kept\"\r\n");
    ASSERT_EQ(chmod((root / "save/slot.sav").c_str(), 0444), 0);
    ASSERT_EQ(chmod((root / "save/options.ini").c_str(), 0444), 0);
    const int failed = FileFolders_RunAsPlayer(root.path, [] {
        int bad = 0;
        ConsoleSwap errors(g_pErrorConsole);
        V f = Call("file_text_open_write", {V("slot.sav")});
        if (f.Num() <= 0) return 1;
        Call("file_text_write_string", {f, V("new")});
        Call("file_text_close", {f});
        if (errors.console.All().find("slot.sav") == std::string::npos) bad |= 2;
        Call("ini_open", {V("options.ini")});
        Call("ini_write_string", {V("a"), V("k"), V("new")});
        Call("ini_close", {});
        if (errors.console.All().find("options.ini") == std::string::npos) bad |= 4;
        return bad;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(svc_test::ReadAll(root / "save/slot.sav"), "kept");
    EXPECT_EQ(svc_test::ReadAll(root / "save/options.ini"), "[a]\r\nk=\"kept\"\r\n");
    EXPECT_EQ(std::filesystem::status(root / "save/slot.sav").permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

// Write-backs into the save area beside temporary files that an earlier run
// left when it stopped in the middle of a write (a crash, a power cut). Run
// in its own process namespace (a sandboxed launcher), the game has the same
// process id every run, so its temporaries come back under the same names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

// The path of the file the last write-back wrote into.
std::string g_ck34FilesWrittenPath;

ssize_t Ck34FilesRecordingWrite(int fd, const void* bytes, size_t count)
{
    char target[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    g_ck34FilesWrittenPath = n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
    return ::write(fd, bytes, count);
}

struct Ck34FilesStaleTemporary : SandboxFoldersTest {
    void TearDown() override
    {
        g_pLoadSaveWriteCall = ::write;
        SandboxFoldersTest::TearDown();
    }
    // Writes the text to the save area's file through the built-ins.
    static void WriteText(const char* name, const char* text)
    {
        const V file = Call("file_text_open_write", {V(name)});
        ASSERT_GT(file.Num(), 0);
        Call("file_text_write_string", {file, V(text)});
        Call("file_text_close", {file});
    }
};

}  // namespace

// A temporary left where the next write-back would put its own does not make
// that write-back fail: the game's text reaches its file.
TEST_F(Ck34FilesStaleTemporary, AWriteBackBesideALeftTemporaryStillWrites)
{
    g_pLoadSaveWriteCall = Ck34FilesRecordingWrite;
    WriteText("slot.sav", "first");
    ASSERT_EQ(svc_test::ReadAll(root / "save/slot.sav"), "first");
    // "<target>.tmp<pid>.<attempt>": the attempts that follow are those a
    // run with this process id made before it stopped.
    const std::string written = g_ck34FilesWrittenPath;
    const size_t dot = written.rfind('.');
    ASSERT_NE(dot, std::string::npos) << written;
    const std::string stem = written.substr(0, dot + 1);
    const int attempt = std::stoi(written.substr(dot + 1));
    ASSERT_EQ(stem, std::string(root / "save/slot.sav") + ".tmp" + std::to_string(getpid()) + ".");
    for (int next = attempt + 1; next <= attempt + 8; ++next) svc_test::WriteAll(stem + std::to_string(next), "stale");

    svc_test::CaptureErrors errors;
    WriteText("slot.sav", "second");
    EXPECT_EQ(svc_test::ReadAll(root / "save/slot.sav"), "second") << errors.Text();
    // The left temporaries are not the write-back's to remove.
    EXPECT_EQ(svc_test::ReadAll(stem + std::to_string(attempt + 1)), "stale");
}

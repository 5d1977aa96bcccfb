// Native libraries named by files of the game's folder that are no library:
// each definition is refused with its line and the game goes on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "platform/Console.h"
#include "sys/os/SysNative.h"

namespace Ck47Ext {

using namespace services_test;

struct Ck47ExtOddFiles : NativeGameTest {
    std::string pipe = game + "/ck47_pipe_" + tag + ".so";

    void SetUp() override
    {
        NativeGameTest::SetUp();
        unlink(pipe.c_str());
        ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    }
    void TearDown() override
    {
        unlink(pipe.c_str());
        NativeGameTest::TearDown();
    }
};

// A named pipe has no writer: opening it to read waits for one. The
// definition must not wait; a writer opened after a long while (only while a
// reader waits does a write-only open without waiting succeed) frees a
// definition that does, so the test ends either way.
TEST_F(Ck47ExtOddFiles, ANamedPipeIsRefusedWithoutWaitingForAWriter)
{
    std::atomic<bool> done{false}, freed{false};
    std::thread writer([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!done) {
            const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                freed = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const std::string name = "ck47_pipe_" + tag + ".so";
    for (const std::string& library : {pipe, name}) {
        SCOPED_TRACE(library);
        g_ErrorSuppress = true;
        const V index = Call("external_define", {V(library.c_str()), V("ext_add"), V(0), V(0), V(2), V(0), V(0)});
        g_ErrorSuppress = false;
        EXPECT_DOUBLE_EQ(index.Num(), -1);
    }
    done = true;
    writer.join();
    EXPECT_FALSE(freed) << "the definition waited for a writer of the pipe";
    EXPECT_EQ(DLL_Count(), 0);
}

// A Windows library of the very machine type the game was built for is no
// match either: the report says what it is and what would load, where it
// said the two types of one value did not match.
TEST_F(Ck47ExtOddFiles, AWindowsLibraryOfTheGamesOwnMachineIsToldForWhatItIs)
{
    std::vector<uint8_t> pe(256, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    pe[60] = 128;
    memcpy(pe.data() + 128, "PE\0\0", 4);
    pe[132] = 0x64;  // 0x8664, x64
    pe[133] = 0x86;
    const std::string dll = game + "/ck47_win64_" + tag + ".dll";
    std::ofstream(dll, std::ios::binary).write(reinterpret_cast<const char*>(pe.data()), static_cast<std::streamsize>(pe.size()));
    chmod(dll.c_str(), 0644);
#if defined(__aarch64__)
    const std::string own = "ELF shared object of type 183 (AArch64)";
#else
    const std::string own = "ELF shared object of type 62 (x86-64)";
#endif
    const std::string expected = "The file is a Windows DLL (type 34404, x64/AMD64): a library for this system is an " + own + ".";
    EXPECT_EQ(SysNative_FailureReport(dll.c_str()), expected);
    {
        CaptureRelease release;
        EXPECT_EQ(DLL_Define(dll.c_str(), "f", 0, 0, nullptr, false), -1);
        EXPECT_NE(release.Text().find(". " + expected + "\n"), std::string::npos) << release.Text();
    }
    unlink(dll.c_str());
}

}  // namespace Ck47Ext

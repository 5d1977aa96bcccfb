// Names in the save area that hold no regular file (a FIFO, a socket, a
// device): the readers game code calls return at once with their failure
// value and say on the error console why the read was refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "../support/Builtins.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace Ck40Fifo {

// Lets a read that waits on the FIFO go: when the readers have not ended in
// good time, the FIFO's writing end is opened, again and again, so a waiting
// open ends and the test fails on the flag instead of hanging.
struct FifoGuard {
    std::string path;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::atomic<bool> released{false};
    std::thread thread;

    explicit FifoGuard(std::string p) : path(std::move(p))
    {
        thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            auto wait = std::chrono::seconds(10);
            while (!ended.wait_for(lock, wait, [this] { return done; })) {
                wait = std::chrono::seconds(0);
                const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    released = true;
                    close(fd);
                }
                lock.unlock();
                std::this_thread::yield();
                lock.lock();
            }
        });
    }
    ~FifoGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_all();
        thread.join();
    }
};

struct Ck40FifoReaders : FileFoldersTest {
    void SetUp() override
    {
        FileFoldersTest::SetUp();
        if (Function_FindBuiltin("sprite_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("buffer_load") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
};

// Binds a local socket at path; the descriptor, or -1.
int BindSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST_F(Ck40FifoReaders, ANameHoldingNoRegularFileIsRefusedAtOnceWithALine)
{
    const std::string fifo = root / "save/pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    FifoGuard guard(fifo);
    const int socketFd = BindSocket(root / "save/socket.png");
    // A device of the kind /dev/null is (made only where the tests may).
    const bool device = mknod((root / "save/device.png").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;

    for (const char* name : {"pipe.png", "socket.png", "device.png"}) {
        if ((std::string(name) == "socket.png" && socketFd < 0) || (std::string(name) == "device.png" && !device))
            continue;
        SCOPED_TRACE(name);
        svc_test::CaptureErrors errors;
        EXPECT_EQ(Call("sprite_add", {V(name), V(1), V(0), V(0), V(0), V(0)}).Num(), -1);
        const std::string spriteLines = errors.Text();
        EXPECT_EQ(Call("buffer_load", {V(name)}).Num(), -1);
        EXPECT_EQ(Call("file_text_open_read", {V(name)}).Num(), -1);
        EXPECT_EQ(Call("file_bin_open", {V(name), V(0)}).Num(), -1);
        Call("ini_open", {V(name)});
        EXPECT_FALSE(Call("ini_section_exists", {V("any")}).Num());
        Call("ini_close", {});
        Call("file_exists", {V(name)});
        EXPECT_FALSE(guard.released) << "a read waited for the FIFO's writer";
        EXPECT_NE(spriteLines.find("is not a regular file"), std::string::npos) << spriteLines;
        EXPECT_NE(errors.Text().find("is not a regular file"), std::string::npos) << errors.Text();
    }
    if (socketFd >= 0) close(socketFd);
}

// A folder where a file is read gives its own reason.
TEST_F(Ck40FifoReaders, AFolderReadAsAFileSaysItIsAFolder)
{
    std::filesystem::create_directories(root / "save/folder.png");
    svc_test::CaptureErrors errors;
    EXPECT_EQ(Call("buffer_load", {V("folder.png")}).Num(), -1);
    int32_t size = 7;
    EXPECT_EQ(LoadSave_ReadFile((root / "save/folder.png").c_str(), &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_NE(errors.Text().find("is a directory"), std::string::npos) << errors.Text();
    EXPECT_FALSE(Call("file_exists", {V("folder.png")}).Num());
    EXPECT_TRUE(Call("directory_exists", {V("folder.png")}).Num());
}

}  // namespace Ck40Fifo

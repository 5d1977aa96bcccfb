// url_open of a file in the save area: the address the browser launcher is
// given names that file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "sys/os/OsServices.h"

using namespace services_test;

namespace {

// A launcher that writes its address into a pipe the test reads (a blocking
// handover: no polling of a file).
struct PipeLauncher {
    svc_test::TempDir dir;
    std::string fifo = dir / "opened";
    int reader = -1;
    PipeLauncher()
    {
        mkfifo(fifo.c_str(), 0600);
        reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const std::string launcher = dir / "launcher.sh";
        std::ofstream(launcher) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << fifo << "'\n";
        chmod(launcher.c_str(), 0755);
        OpenURL_SetLauncher(launcher.c_str());
    }
    ~PipeLauncher()
    {
        OpenURL_SetLauncher(nullptr);
        if (reader >= 0) close(reader);
    }
    // The address of the next launch (empty when none arrives within 5 s).
    std::string Next()
    {
        std::string line;
        pollfd p{reader, POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0) {
            char buffer[4096];
            const ssize_t n = read(reader, buffer, sizeof buffer);
            if (n > 0) line.append(buffer, static_cast<size_t>(n));
            else if (n == 0 && (p.revents & POLLHUP)) break;
        }
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
};

struct UrlOpenFileTest : ServicesTest {
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

// The address is "file:/" and the file's full path from its root, which a
// file-address reader turns back into that path; with "file://" and the path
// the first folder would be read as a host name and the file not found.
TEST_F(UrlOpenFileTest, ASaveAreaFileOpensByAnAddressThatNamesIt)
{
    PipeLauncher launcher;
    ASSERT_GE(launcher.reader, 0);
    svc_test::TempDir save;
    LoadSave_SetSaveFolder(save.path.c_str());
    ASSERT_TRUE(LoadSave_WriteFile("help/page.html", "x", 1));
    EXPECT_EQ(Call("url_open", {V("help/page.html")}).Num(), 0);
    const std::string address = launcher.Next();
    EXPECT_EQ(address, "file:" + save.path + "/help/page.html");
    EXPECT_EQ(address.rfind("file://", 0), std::string::npos) << address;
}

}  // namespace

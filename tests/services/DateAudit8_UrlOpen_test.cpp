// url_open of a bare name: a file of the save area, else a file of the
// game's folder, is opened by an address that names it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "sys/os/OsServices.h"

using namespace services_test;

namespace {

// A launcher that writes the address it is given into a pipe the test reads.
struct DateAudit8Launcher {
    svc_test::TempDir dir;
    std::string fifo = dir / "opened";
    int reader = -1;
    DateAudit8Launcher()
    {
        mkfifo(fifo.c_str(), 0600);
        reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const std::string launcher = dir / "launcher.sh";
        std::ofstream(launcher) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << fifo << "'\n";
        chmod(launcher.c_str(), 0755);
        OpenURL_SetLauncher(launcher.c_str());
    }
    ~DateAudit8Launcher()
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

// T/game is the current folder and the game's folder, T/save the save area.
struct DateAudit8UrlOpen : ServicesTest {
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

// A manual shipped with the game is opened; the save area's file of the same
// name is opened in its place once there is one.
TEST_F(DateAudit8UrlOpen, AFileOfTheGamesFolderOpensWhenTheSaveAreaHasNone)
{
    std::ofstream(root / "game/manual.html") << "x";
    {
        DateAudit8Launcher launcher;
        ASSERT_GE(launcher.reader, 0);
        EXPECT_EQ(Call("url_open", {V("manual.html")}).Num(), 0);
        EXPECT_EQ(launcher.Next(), "file:" + root.path + "/game/manual.html");
    }
    ASSERT_TRUE(LoadSave_WriteFile("manual.html", "y", 1));
    DateAudit8Launcher launcher;
    ASSERT_GE(launcher.reader, 0);
    EXPECT_EQ(Call("url_open", {V("manual.html")}).Num(), 0);
    EXPECT_EQ(launcher.Next(), "file:" + root.path + "/save/manual.html");
}

}  // namespace

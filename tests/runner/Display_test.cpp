// The runner executable with a window: a writer-built data file with texture
// pages and a splash image beside it; the splash frames are drawn and presented,
// the game starts, and a termination request ends it cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Pack_Game.h"
#include "render/PNG_Write.h"

namespace {

struct DisplayRunResult {
    int exitCode = -1;
    std::string output;
    bool started = false;
};

// Starts the runner on SDL's off-screen video (or, without `display`, with no
// display at all and no video driver asked for), waits (at most 60 s) for the
// game to start, then asks it to quit the way a desktop session would (SIGTERM
// becomes a close request); a runner that ends by itself is waited for.
DisplayRunResult RunUntilStarted(const std::vector<std::string>& arguments, bool display = true)
{
    DisplayRunResult r;
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        if (display) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        } else {
            for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
                unsetenv(name);
        }
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(OSTREL_EXECUTABLE));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(OSTREL_EXECUTABLE, argv.data());
        _exit(127);
    }
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool signalled = false;
    char buffer[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 200);
        if (ready > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            r.output.append(buffer, size_t(n));
        }
        if (!signalled && r.output.find("Run_Start") != std::string::npos) {
            r.started = true;
            signalled = true;
            kill(pid, SIGTERM);
        }
        if (!signalled && std::chrono::steady_clock::now() > deadline) {
            signalled = true;
            kill(pid, SIGKILL);
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct GameFolder {
    std::string path;
    GameFolder()
    {
        char name[] = "/tmp/ostrel_display_XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~GameFolder()
    {
        unlink((path + "/data.win").c_str());
        unlink((path + "/splash.png").c_str());
        rmdir(path.c_str());
    }
    bool Write(const char* name, const std::vector<uint8_t>& bytes) const
    {
        FILE* f = fopen((path + "/" + name).c_str(), "wb");
        if (!f)
            return false;
        const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return fclose(f) == 0 && ok;
    }
};

std::vector<uint8_t> GameWithTexturePages()
{
    PackGame g;
    g.header.projectName = "DisplayTest";
    g.header.windowWidth = 160;
    g.header.windowHeight = 120;
    g.header.roomOrder = {0};
    PackRoom room;
    room.name = "room_display";
    g.rooms = {room};
    std::vector<uint8_t> pixels(8 * 8 * 4, 0xFF);
    PackTexturePage raw;
    raw.kind = PackImageKind::Raw;
    raw.image = Pack_RawImage(8, 8, 0, pixels);
    g.texturePages.push_back(raw);
    PackTexturePage external;
    external.external = true;
    external.width = 64;
    external.height = 64;
    g.texturePages.push_back(external);
    PackTPageEntry e;
    e.sourceWidth = e.targetWidth = e.boundingWidth = 8;
    e.sourceHeight = e.targetHeight = e.boundingHeight = 8;
    g.texturePageEntries.push_back(e);
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    return file;
}

TEST(RunnerDisplay, SplashFramesArePresentedAndTheGameStartsAndEndsCleanly)
{
    GameFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(folder.Write("data.win", GameWithTexturePages()));
    std::vector<uint32_t> splash(40 * 30, 0xFF3080C0u);
    ASSERT_TRUE(PNG_WriteFile((folder.path + "/splash.png").c_str(), reinterpret_cast<const uint8_t*>(splash.data()), 40, 30));

    const DisplayRunResult r = RunUntilStarted({"-game", folder.path + "/data.win", "-debugoutput", "/dev/null"});
    EXPECT_TRUE(r.started) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("ERROR: AddressSanitizer"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ERROR: LeakSanitizer"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Win32 function failed"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("what!!!!"), std::string::npos) << r.output;
    // The device came up, the splash frames were presented (the first present finds
    // no vertical-blank query and changes to sleep pacing), then the game started.
    const size_t device = r.output.find("DirectX11: Using hardware device");
    const size_t splash1 = r.output.find("Splash!");
    const size_t present = r.output.find("Vsync timing not supported in this output configuration");
    const size_t start = r.output.find("Run_Start");
    ASSERT_NE(device, std::string::npos) << r.output;
    ASSERT_NE(splash1, std::string::npos) << r.output;
    ASSERT_NE(present, std::string::npos) << r.output;
    EXPECT_LT(device, splash1);
    EXPECT_LT(splash1, present);
    EXPECT_LT(present, start);
}

// Without a display the runner does not fall back to drawing off screen
// unseen: it says why and fails, quickly. Drawing off screen on request and a
// headless run need no display.
TEST(RunnerDisplay, WithoutADisplayTheRunnerSaysSoAndFails)
{
    GameFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(folder.Write("data.win", GameWithTexturePages()));
    const std::string game = folder.path + "/data.win";
    const struct {
        std::vector<std::string> arguments;
        bool display;
        bool refused;
    } cases[] = {
        {{"-game", game}, false, true},
        {{"-game", game, "-headless"}, false, false},
        {{"-game", game}, true, false},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const DisplayRunResult r = RunUntilStarted(c.arguments, c.display);
        const bool said = r.output.find("No display could be opened") != std::string::npos;
        EXPECT_EQ(said, c.refused) << r.output;
        if (c.refused) {
            EXPECT_NE(r.exitCode, 0) << r.output;
            EXPECT_FALSE(r.started) << r.output;
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        } else {
            EXPECT_TRUE(r.started) << r.output;
            EXPECT_EQ(r.exitCode, 0) << r.output;
        }
    }
}

}  // namespace

// What a game's end leaves behind: the window of a game that started
// another, and the live-wallpaper host link of the pass that made it.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "RunnerRoomGame.h"
#include "core/Error.h"
#include "core/Room_Switch.h"
#include "net/Net_Wallpaper.h"
#include "runner/Run_GameChange.h"
#include "sys/window/SysWindow.h"

namespace {

struct Check19LifeShutDown : runnerroom::RunnerRoomGameTest {
    void EndPass()
    {
        Run_End();
        started = false;
    }
};

// In a child process (a started game makes this one a launcher for good):
// the game starts a program that ends at once, as game_change starts a game,
// stops as the frame loop stops on it and ends; the exit code tells whether
// its window is still there once the chain has ended.
[[noreturn]] void Check19Life_ChangeAndFinish(const std::string& folder)
{
    runnerroom::RunnerRoomGameTest::Step(1);
    if (!SysWindow_Exists()) _exit(91);
    if (!Runner_LaunchGame("/bin/true", "", "")) _exit(92);
    g_RoomSwitchCode = ROOM_SWITCH_ABORT;  // what game_change leaves
    runnerroom::RunnerRoomGameTest::Step(1);
    Run_End();
    Runner_FinishLaunch();
    const bool open = SysWindow_Exists();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    _exit(open ? 1 : 0);
}

}  // namespace

// A game that started another through game_change closes its window. Left
// open, it stood frozen (no message is read any more) beside the started
// game's window until the whole chain had ended.
TEST_F(Check19LifeShutDown, AGameThatStartedAnotherClosesItsWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Check19Life_ChangeAndFinish(folder), testing::ExitedWithCode(0), "");
}

namespace {

// A game in live-wallpaper mode, its host link pointed at a listener of the
// test's own (which never answers).
struct Check19LifeWallpaperShutDown : Check19LifeShutDown {
    int listener = -1;
    Check19LifeWallpaperShutDown()
    {
        extraArguments = "-wallpaper";
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) == 0)
            setenv("OSTREL_WALLPAPER_PORT", std::to_string(ntohs(at.sin_port)).c_str(), 1);
    }
    ~Check19LifeWallpaperShutDown() override
    {
        unsetenv("OSTREL_WALLPAPER_PORT");
        if (listener >= 0) close(listener);
    }
};

}  // namespace

// The host link closes at shut-down. Kept, it was handled in every frame of
// the next game of the process (a follow-on "-exit" game) though that game
// runs in no wallpaper mode.
TEST_F(Check19LifeWallpaperShutDown, TheHostLinkClosesWithThePass)
{
    ASSERT_GE(listener, 0);
    Step(2);
    ASSERT_NE(NetworkManager_Get(), nullptr);
    EndPass();
    EXPECT_EQ(NetworkManager_Get(), nullptr);
}

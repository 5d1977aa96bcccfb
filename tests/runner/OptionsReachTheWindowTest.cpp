// The options chunk is read after the game window is made: what it says
// about the window (the cursor, Alt+Enter) must still reach the window of
// the game it belongs to, started as a player starts it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "core/RValue.h"
#include "sys/window/SysWindow.h"

namespace {

// The game's header shows the cursor (window flag 0x20); its options chunk
// holds `optionFlags`.
struct Check28StartWindowOptions : runnerroom::RunnerRoomGameTest {
    uint64_t optionFlags = PackOption_ShowCursor | PackOption_AltEnterFullScreen | PackOption_ArrayCopyOnWrite;
    void AdjustGame(PackGame& g) override
    {
        g.header.windowFlags = 0x20;
        g.options.flags = optionFlags;
    }
    void SetUp() override {}  // each test starts its game with its own options
    void Start(uint64_t flags)
    {
        optionFlags = flags;
        runnerroom::RunnerRoomGameTest::SetUp();
    }

    static double Get(const char* name)
    {
        RValue r = CallBuiltin(name, {});
        const double value = RValue_AsReal(&r);
        RValue_Release(&r);
        return value;
    }

    // Alt+Enter as the keyboard gives it, then the frames that take it.
    static void PressAltEnter()
    {
        for (const bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = SDL_GetWindowID(SysWindow_Handle());
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = SDL_SCANCODE_RETURN;
            e.key.keysym.sym = SDLK_RETURN;
            e.key.keysym.mod = KMOD_LALT;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        Step(2);
    }
};

constexpr uint64_t kBaseFlags = PackOption_ArrayCopyOnWrite;

// Alt+Enter switches to full screen only in a game whose options allow it.
TEST_F(Check28StartWindowOptions, AltEnterFollowsTheGamesOption)
{
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        Start(kBaseFlags | PackOption_ShowCursor | (allowed ? uint64_t(PackOption_AltEnterFullScreen) : 0u));
        ASSERT_TRUE(started);
        Step(1);
        EXPECT_EQ(Get("window_get_fullscreen"), 0.0);
        PressAltEnter();
        EXPECT_EQ(Get("window_get_fullscreen"), allowed ? 1.0 : 0.0);
        TearDown();
        started = false;
    }
}

// A game whose options hide the cursor starts without one (cr_none), though
// its header shows it; with the option on, it starts with the arrow.
TEST_F(Check28StartWindowOptions, TheCursorFollowsTheGamesOption)
{
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        Start(kBaseFlags | PackOption_AltEnterFullScreen | (shown ? uint64_t(PackOption_ShowCursor) : 0u));
        ASSERT_TRUE(started);
        Step(1);
        EXPECT_EQ(Get("window_get_cursor"), shown ? 0.0 : -1.0);
        TearDown();
        started = false;
    }
}

}  // namespace

// The player resizing the game window by dragging its frame: the window
// system reports the drag as one size after another, and the display follows
// the size the player left the window at, not the first step of the drag.
#include <gtest/gtest.h>

#include <SDL.h>

#include "TestValues.h"
#include "WindowDisplayTest.h"
#include "core/Builtin_Names.h"
#include "platform/Window_State.h"
#include "render/Graphics_TextureObject.h"
#include "window/Graphics_Window.h"
#include "window/Window_Messages.h"

namespace {

using testval::Num;

struct DragSize {
    int32_t width, height;
};

class Check24Win_FrameDrag : public WindowDisplayTest {
protected:

    // One frame as the runner runs it: the window's messages, the countdown's
    // step, a drawn and shown frame.
    void Frame()
    {
        ProcessMessages();
        Window_StepDisplayChange();
        ASSERT_TRUE(Start_Frame());
        ASSERT_TRUE(End_Frame(true));
    }

    // The window manager sizes the window as the player drags its frame
    // (not through the engine, so no size message is expected by it).
    static void PlayerDragsTo(const DragSize& s) { SDL_SetWindowSize(SysWindow_Handle(), s.width, s.height); }

    static DragSize ClientSize()
    {
        DragSize s{};
        SysWindow_GetClientSize(&s.width, &s.height);
        return s;
    }

    void ExpectDisplayAt(const DragSize& s, const char* when)
    {
        EXPECT_EQ(ClientSize().width, s.width) << when;
        EXPECT_EQ(ClientSize().height, s.height) << when;
        EXPECT_EQ(g_Render.display.backBufferWidth, s.width) << when;
        EXPECT_EQ(g_Render.display.backBufferHeight, s.height) << when;
        EXPECT_EQ(g_SharedRunnerBlock.clientWidth, s.width) << when;
        EXPECT_EQ(g_SharedRunnerBlock.clientHeight, s.height) << when;
        EXPECT_EQ(g_Render.display.frameTexture->width, s.width) << when;
    }
};

TEST_F(Check24Win_FrameDrag, TheDisplayTakesTheSizeTheDragEndsAt)
{
    // Drags of a few steps, each step some frames after the last (a slow
    // drag, a quick one, one that passes the display change's 10 frames).
    struct {
        const char* what;
        int32_t framesBetween;
        std::vector<DragSize> steps;
    } const drags[] = {
        {"quick, growing", 1, {{200, 100}, {260, 130}, {330, 170}, {400, 200}}},
        {"slow, shrinking", 4, {{110, 60}, {96, 50}, {80, 40}, {72, 36}, {64, 32}}},
        {"longer than a display change", 3, {{150, 90}, {160, 95}, {170, 100}, {180, 105}, {190, 110}, {200, 120}}},
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.what);
        for (int i = 0; i < 3; ++i)
            Frame();
        for (const DragSize& s : drag.steps) {
            PlayerDragsTo(s);
            for (int32_t f = 0; f < drag.framesBetween; ++f) {
                Frame();
                // The window is never put back to an earlier step.
                ASSERT_EQ(ClientSize().width, s.width);
                ASSERT_EQ(ClientSize().height, s.height);
            }
        }
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_EQ(DisplayChangeCountdown, 0);
        ExpectDisplayAt(drag.steps.back(), "after the drag");
    }
}

TEST_F(Check24Win_FrameDrag, ASizeTheGameAsksForMeanwhileIsNotTakenOver)
{
    Frame();
    PlayerDragsTo({200, 100});
    ProcessMessages();
    ASSERT_EQ(DisplayChangeCountdown, 10);
    Frame();
    // The game's own request replaces the player's pending size; a resize
    // after it is no step of the player's drag that started the change.
    CallBuiltin("window_set_size", {Num(300), Num(150)});
    Frame();
    PlayerDragsTo({240, 120});
    for (int i = 0; i < 30; ++i)
        Frame();
    ExpectDisplayAt({300, 150}, "the game's size");

    // A display reset due next frame takes the newest step of a drag, and
    // is not put off by it.
    PlayerDragsTo({210, 110});
    Frame();
    CallBuiltin("display_reset", {Num(0), Num(0)});
    PlayerDragsTo({220, 115});
    ProcessMessages();
    EXPECT_EQ(DisplayChangeCountdown, 1);
    Window_StepDisplayChange();
    ExpectDisplayAt({220, 115}, "the reset");
}

}  // namespace

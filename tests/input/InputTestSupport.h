// The input tests' window: a real SDL window under the offscreen driver whose
// events go through the window procedure into the raw input state, and a
// fresh input state (IO_Init) for every test.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include "ConsoleCapture.h"
#include "Builtins.h"
#include "GLDriver.h"
#include "core/Code_Function.h"
#include "input/Function_Input.h"
#include "input/IO_Main.h"
#include "input/IO_VirtualKeys.h"
#include "platform/Console.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_WindowState.h"
#include "window/Window_Messages.h"

inline void Input_ResetAll()
{
    IO_ResetState();
    WindowState_ResetState();
    g_IOStepHooks = IOStepHooks{};
    IO_ResetFirstStep();
    IO_Init(nullptr, nullptr);
    IO_StartStep();  // the process's first step replaces the raw state with the frame state
}

struct InputWindow : GLTest {
    ConsoleCapture consoles;

    void SetUp() override
    {
        GLTest::SetUp();
        g_WindowState = WindowState{};
        g_WindowSettings = WindowSettings{};
        SysWindow_ClearMessages();
        ASSERT_TRUE(Window_Create(320, 240)) << consoles.error.Text();
        ProcessMessages();
        Input_ResetAll();
        SysWindow_ClearMessages();
    }
    void TearDown() override
    {
        Window_Destroy();
        ProcessMessages();
        SysWindow_QuitVideo();
        IO_End();
        SysWindow_ClearMessages();
    }

    // The built-in table as a game has it for input: the interaction area
    // and the input module's own rows (called through the table by name).
    static void EnterInputBuiltins()
    {
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        int32_t count = 0;
        const BuiltinFunctionRow* rows = IO_ZabroRows(&count);
        for (int32_t i = 0; i < count; ++i) Function_Add(rows[i].name, rows[i].fn, rows[i].argc);
    }

    static uint32_t WindowId() { return SDL_GetWindowID(SysWindow_Handle()); }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event Key(bool down, SDL_Scancode sc, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = WindowId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        return e;
    }
    static SDL_Event Button(bool down, uint8_t button, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = WindowId();
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event Motion(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = WindowId();
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    static SDL_Event Finger(uint32_t type, SDL_FingerID id, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Focus(bool gained)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = WindowId();
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        return e;
    }
    // Pumps the queued events, then runs one input step.
    static void Step()
    {
        ProcessMessages();
        IO_StartStep();
    }
};

// The input window with the input built-ins entered into the table, freed again
// after the test.
struct InputBuiltinsWindow : InputWindow {
    void SetUp() override
    {
        InputWindow::SetUp();
        EnterInputBuiltins();
    }
    void TearDown() override
    {
        Function_Free();
        InputWindow::TearDown();
    }
};

// The shown window of a child run on its own X server: whether the window
// manager has framed it yet, and frames run as the runner runs them (the
// window's messages, the display change countdown's step, a drawn and shown
// frame, then a little time for the window system).
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_Window.h"
#include "window/Window_Messages.h"

class ShownWindowChild : public DisplayTest {
protected:
    static bool Framed()
    {
        int32_t top = 0, left = 0, bottom = 0, right = 0;
        SysWindow_GetBorders(&top, &left, &bottom, &right);
        return top > 0;
    }
    static void Frames(int32_t count, int32_t pauseMs)
    {
        for (int32_t i = 0; i < count; ++i) {
            ProcessMessages();
            Window_StepDisplayChange();
            ASSERT_TRUE(Start_Frame());
            ASSERT_TRUE(End_Frame(true));
            SDL_Delay(pauseMs);
        }
    }
    static double Get(const char* name) { return CallBuiltinResult(name, {}); }
};

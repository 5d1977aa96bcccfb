// The pointer moved over the game's window as the system would: a motion
// event in the window's own coordinates, handled by the message pump.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>

#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

inline void WindowPointer_Move(int32_t x, int32_t y)
{
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = SDL_GetWindowID(SysWindow_Handle());
    m.motion.x = x;
    m.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&m), 1) << SDL_GetError();
    ProcessMessages();
}

// The game window and its window procedure: how the window is made, what each
// window message does to the engine state (platform/Window_State.h), the
// message pump of the main loop, and the pointer (touch) table.
#pragma once

#include <cstdint>

#include "platform/Window_State.h"
#include "sys/window/WindowMessages.h"
#include "window/Graphics_Window.h"
#include "window/Graphics_WindowState.h"  // the pointer table (PointerSlot)

// Fits a requested client size to the screen: a width above the screen width
// becomes the screen width (the height follows when keeping the aspect), then a
// height above the screen height minus the frame allowance becomes that limit
// (the width follows when keeping the aspect).
void Window_FitToScreen(int32_t* width, int32_t* height, int32_t screenWidth, int32_t screenHeight,
                        int32_t frameAllowance, bool keepAspect);

// What the loaded game's header (window flags, display name) and options say
// about the window, into g_WindowSettings.
void Window_ReadSettings();

// Makes the main window with the header's size (fitted to the primary screen).
// False when no window could be made ("Failed to create mainwindow"), and when
// no display could be opened and the video system fell back to a driver that
// shows nothing without the user asking for it.
bool Window_Create(int32_t width, int32_t height);
// Sets the cursor the header and the options ask for (the arrow when both
// show it, none otherwise) on the window.
void Window_PickCursor();
void Window_Destroy();
void Window_BringToFront();

// The window procedure: one message as the queue hands it (a key message with
// its key data), or given by its parts (a key message so made has none).
int64_t Window_Proc(const SysMessage& m);
int64_t Window_Proc(uint32_t message, uint64_t wParam, int64_t lParam);
// Where a key leaves the window for the input state, with the key event's
// repeat flag and modifiers (KEYMOD_*); input is never forwarded to another
// process here.
void Window_OnKeyDown(int32_t key, bool repeat, uint32_t modifiers);
void Window_OnKeyUp(int32_t key, uint32_t modifiers);

// Drains the message queue (main thread only; elsewhere it does nothing).
// Returns false once WM_QUIT was taken: the game loop stops.
bool ProcessMessages();

// The per-frame input step and the start and end of input.
#include "input/IO_Main.h"

#include <cstring>

#include "input/IO_Events.h"
#include "input/IO_Gamepad.h"
#include "input/IO_GamepadBackend.h"
#include "input/IO_Gesture.h"
#include "input/IO_PauseEvent.h"
#include "input/IO_Record.h"
#include "input/IO_Recorder.h"
#include "input/IO_VirtualKeys.h"
#include "platform/Window_State.h"
#include "sys/window/SysWindow.h"

namespace {

bool s_ioFirstStepDone = false;

void IOMain_CopyFrameToRaw()
{
    IOFrameState& frame = IO_Frame();
    IORawState& raw = IO_Raw();
    raw.lastChar = frame.lastChar;
    std::memcpy(raw.keyboardString, frame.keyboardString, sizeof raw.keyboardString);
    // The one length counter follows the string that replaced the raw one:
    // characters typed before the first step would leave it past the end,
    // and what is typed next would be stored after the terminator, unseen.
    int32_t length = 0;
    while (length < IO_KEYBOARD_STRING_MAX && frame.keyboardString[length] != 0) ++length;
    g_IO.keyboardStringLength = length;
    raw.lastKey = frame.lastKey;
    raw.currentKey = frame.currentKey;
    std::memcpy(raw.keyHeld, frame.keyHeld, IO_KEY_COUNT);
    std::memcpy(raw.keyPressed, frame.keyPressed, IO_KEY_COUNT);
    std::memcpy(raw.keyReleased, frame.keyReleased, IO_KEY_COUNT);
    raw.currentButton = frame.currentButton[0];
    raw.lastButton = frame.lastButton[0];
    std::memcpy(raw.mouseHeld, frame.mouseHeld, IO_BUTTON_COUNT);
    std::memcpy(raw.mousePressed, frame.mousePressed, IO_BUTTON_COUNT);
    std::memcpy(raw.mouseReleased, frame.mouseReleased, IO_BUTTON_COUNT);
    raw.wheelUp = frame.wheelUp[0];
    raw.wheelDown = frame.wheelDown[0];
}

bool IOMain_SideKeyDown(int32_t key)
{
    return SysWindow_IsVirtualKeyDown(static_cast<uint32_t>(key));
}

// Whether a key the key map sends to code is down (as that code).
bool IOMain_HeldThroughMap(int32_t code)
{
    for (const int32_t as : IO_Raw().keyDownAs)
        if (as == code + 1) return true;
    return false;
}

// Held is copied; the raw edges are added to the frame's (which virtual keys
// and playback may have set already).
void IOMain_TakeEdges(uint8_t* held, uint8_t* pressed, uint8_t* released, const uint8_t* rawHeld,
                      const uint8_t* rawPressed, const uint8_t* rawReleased, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        held[i] = rawHeld[i];
        if (rawPressed[i]) pressed[i] = 1;
        if (rawReleased[i]) released[i] = 1;
    }
}

void IOMain_CopyRawToFrame()
{
    IOFrameState& frame = IO_Frame();
    IORawState& raw = IO_Raw();
    if (!s_ioFirstStepDone) {
        s_ioFirstStepDone = true;
        IOMain_CopyFrameToRaw();
    }
    SysWindow_GetDesktopMousePosition(&frame.cursorX, &frame.cursorY);
    frame.mouseX = frame.deviceX[0] = g_IO.pointers[0].x = raw.mouseX;
    frame.mouseY = frame.deviceY[0] = g_IO.pointers[0].y = raw.mouseY;

    // Side Shift keys: the window only reports the generic key. A side key
    // is released only when the frame held it: one still down while the
    // generic key is not held (cleared, or mapped away) was never held for
    // the game, and is not released again every step. A key the map sends
    // to a side key is held as it, with the edges its messages set. A side
    // key already down at the last step that the frame does not hold was
    // cleared (or its generic key was): held again, it is not pressed again,
    // as a cleared key's auto-repeat is not.
    for (int32_t side = 0xA0; side <= 0xA1; ++side) {
        uint8_t& before = raw.sideKeyDown[side - 0xA0];
        const bool s = IOMain_SideKeyDown(side);
        const bool d = (s && raw.keyHeld[0x10]) || IOMain_HeldThroughMap(side);
        const bool wasHeld = frame.keyHeld[side] != 0, stillDown = s && before;
        const bool messagePress = raw.keyPressed[side] != 0, messageRelease = raw.keyReleased[side] != 0;
        raw.keyHeld[side] = d;
        raw.keyPressed[side] = messagePress || (d && !wasHeld && !stillDown);
        raw.keyReleased[side] = !d && (messageRelease || (wasHeld && !s));
        before = s;
    }

    frame.lastChar = raw.lastChar;
    std::memcpy(frame.keyboardString, raw.keyboardString, sizeof frame.keyboardString);
    frame.lastKey = raw.lastKey;
    frame.currentKey = raw.currentKey;
    IOMain_TakeEdges(frame.keyHeld, frame.keyPressed, frame.keyReleased, raw.keyHeld, raw.keyPressed, raw.keyReleased,
                     IO_KEY_COUNT);

    frame.currentButton[0] = raw.currentButton;
    frame.lastButton[0] = raw.lastButton;
    IOMain_TakeEdges(frame.mouseHeld, frame.mousePressed, frame.mouseReleased, raw.mouseHeld, raw.mousePressed,
                     raw.mouseReleased, IO_BUTTON_COUNT);
    frame.wheelUp[0] = raw.wheelUp;
    frame.wheelDown[0] = raw.wheelDown;

    // Devices 1-9 from the pointer bits (button 1 and 2).
    for (int32_t d = 1; d < IO_DEVICE_COUNT; ++d) {
        const int32_t now = raw.pointerBits[d], before = raw.previousPointerBits[d];
        for (int32_t bit = 0; bit < 2; ++bit) {
            const uint8_t on = (now >> bit) & 1;
            const int32_t slot = IO_MouseSlot(bit + 1, d);
            frame.mouseHeld[slot] = on;
            if (on != ((before >> bit) & 1)) {
                if (on) frame.mousePressed[slot] = 1;
                else frame.mouseReleased[slot] = 1;
            }
        }
        raw.previousPointerBits[d] = now;
    }

    std::memset(raw.keyPressed, 0, IO_KEY_COUNT);
    std::memset(raw.keyReleased, 0, IO_KEY_COUNT);
    std::memset(raw.mousePressed, 0, sizeof raw.mousePressed);
    std::memset(raw.mouseReleased, 0, sizeof raw.mouseReleased);
    raw.wheelUp = raw.wheelDown = 0;
}

void IOMain_MouseDelta()
{
    IOFrameState& f = IO_Frame();
    if (f.mouseLocked) {
        int32_t w = 0, h = 0;
        SysWindow_GetClientSize(&w, &h);
        const int32_t cx = w / 2, cy = h / 2;
        // Without the focus the pointer is left where the player puts it
        // (below), so its place is no movement of the game's: measured from
        // the centre it would give the same delta every step in the
        // background, and a jump at the step the focus comes back.
        const bool focus = g_SharedRunnerBlock.focus;
        if (f.lockSkip > 0) {
            --f.lockSkip;
            f.mouseDeltaX = f.mouseDeltaY = 0;
        } else if (!focus || f.lockAway) {
            f.mouseDeltaX = f.mouseDeltaY = 0;
        } else {
            f.mouseDeltaX = f.mouseX - cx;
            f.mouseDeltaY = f.mouseY - cy;
        }
        f.lockAway = !focus;
        // Only while the window has the focus: a game in the background
        // would take the pointer from every other window each step.
        if (focus) {
            if (g_IOStepHooks.setMousePosition) g_IOStepHooks.setMousePosition(cx, cy);
            else SysWindow_SetMousePosition(cx, cy);
            // The pointer is at the centre now: a window system that reports
            // no motion for the move would leave the old position standing,
            // and a mouse held still would give the same delta every step.
            IO_Raw().mouseX = cx;
            IO_Raw().mouseY = cy;
            // The next delta is measured from there: once the lock is off, a
            // mouse held still would report the move back to the centre,
            // which the game made, as the player's.
            f.previousMouseX = cx;
            f.previousMouseY = cy;
            return;
        }
    } else {
        f.mouseDeltaX = f.mouseX - f.previousMouseX;
        f.mouseDeltaY = f.mouseY - f.previousMouseY;
    }
    f.previousMouseX = f.mouseX;
    f.previousMouseY = f.mouseY;
}

}  // namespace

void IO_Init(const char* recordFile, const char* playbackFile)
{
    IOFrameState& frame = IO_Frame();
    std::memset(g_IO.pointerCopy, 0, sizeof g_IO.pointerCopy);
    IO_Clear();
    std::memset(frame.wheelUp, 0, sizeof frame.wheelUp);
    std::memset(frame.wheelDown, 0, sizeof frame.wheelDown);
    IO_ResetKeyMap();
    IOFileRecord_Open(recordFile, playbackFile);
    IO_CreateVirtualKeys();
}

void IO_StartStep()
{
    IOFrameState& frame = IO_Frame();
    std::memcpy(g_IO.pointerCopy, g_IO.pointers, sizeof g_IO.pointerCopy);
    std::memset(frame.keyPressed, 0, IO_KEY_COUNT);
    std::memset(frame.keyReleased, 0, IO_KEY_COUNT);
    std::memset(frame.mousePressed, 0, IO_MOUSE_SLOTS);
    std::memset(frame.mouseReleased, 0, IO_MOUSE_SLOTS);
    std::memset(frame.wheelUp, 0, sizeof frame.wheelUp);
    std::memset(frame.wheelDown, 0, sizeof frame.wheelDown);

    if (IOFileRecord_IsPlayback()) {
        IOFileRecord_ReadFrame();
        return;
    }
    IOMain_CopyRawToFrame();
    IOMain_MouseDelta();
    Gamepad_Update();
    IO_UpdateVirtualKeys();
    if (IORecorder_IsRecording()) IORecorder_RecordFrame();
    else if (IORecorder_IsPlaying()) IORecorder_PlaybackFrame();
    if (IOFileRecord_IsRecording()) IOFileRecord_WriteFrame();
}

void IO_End()
{
    Gesture_FreeAll();
    IOFileRecord_Close();
    IO_FreeVirtualKeys();
}

void IO_ResetFirstStep() { s_ioFirstStepDone = false; }

void IO_ResetState()
{
    Gesture_FreeAll();
    Gamepad_Shutdown();
    // A recording or playback of the game before does not carry over into
    // the buffer table of the next one.
    IORecorder_Reset();
    // The next game asks again whether its objects handle the legacy joystick.
    Joystick_Reset();
    // Nor is a pause asked for as the game before ended (its window losing
    // the focus) the next game's: its first step would report os_is_paused.
    PauseEvent_Reset();
    g_IO = IOState();
}

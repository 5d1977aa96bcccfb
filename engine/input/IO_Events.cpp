// Keyboard, legacy joystick and mouse events (see IO_Events.h).
#include "input/IO_Events.h"

#include <cstring>

#include "data/Header.h"
#include "input/IO_Gesture.h"
#include "input/IO_Mapping.h"
#include "input/IO_State.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Walk.h"
#include "objects/Instance.h"
#include "objects/Object_Lists.h"
#include "platform/Profiler.h"
#include "sys/pads/SysJoystick.h"
#include "sys/window/SysWindow.h"

// Runs the frame's keyboard, joystick and mouse events. HandleKeyboard, HandleJoystick and
// HandleMouse each turn input state into event sub-numbers and pass them to a walk over the
// instances listed for that event, with a hit test for the events that need the mouse over the
// instance. HandleMouse stores the room position first, because the hit tests read it from shared
// statics. Joystick presence and the answer to whether joystick events are handled persist between
// frames until Joystick_Reset.
bool (*g_pIOWindowVisible)() = nullptr;

namespace {

// Sits above bits 0 and 1, which hold the presence of the two joysticks, so a poll can rewrite
// those without touching it.
constexpr uint32_t IOEVENTS_JOYSTICK_UNPOLLED = 1u << 16;
uint32_t s_joystickFlags = IOEVENTS_JOYSTICK_UNPOLLED;
bool s_joystickDecided = false;
bool s_joystickHandled = false;
int32_t s_mouseRoomX = 0, s_mouseRoomY = 0;

void IOEvents_Global(int32_t type, int32_t sub)
{
    Event_ForEachListed(type, sub, Event_TakeStamp(), [type, sub](CInstance* i) {
        Perform_EventCatch(i, i, type, sub);
    });
}

void IOEvents_UnderMouse(int32_t sub)
{
    const float x = static_cast<float>(s_mouseRoomX), y = static_cast<float>(s_mouseRoomY);
    Event_ForEachListed(EVENT_MOUSE, sub, Event_TakeStamp(), [sub, x, y](CInstance* i) {
        if (i->CollisionPoint(x, y, true)) Perform_EventCatch(i, i, EVENT_MOUSE, sub);
    });
}

// A button also counts as held when only its pressed flag is set, so a press whose down flag is
// already clear still gets its held events. Button 2 runs sub 1 under the mouse and sub 51 without
// a hit test.
void IOEvents_MouseHeld()
{
    bool any = false;
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_ButtonDown(b, 0) && !IO_ButtonPressed(b, 0)) continue;
        any = true;
        IOEvents_UnderMouse(b - 1);
        IOEvents_Global(EVENT_MOUSE, 49 + b);
    }
    if (!any) IOEvents_UnderMouse(3);
}

// Button 1 runs sub 4 under the mouse, then 12 and 53 without a hit test; two buttons pressed in
// one frame run sub 12 twice.
void IOEvents_MousePressed()
{
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_ButtonPressed(b, 0)) continue;
        IOEvents_UnderMouse(b + 3);
        IOEvents_Global(EVENT_MOUSE, 12);
        IOEvents_Global(EVENT_MOUSE, 52 + b);
    }
}

void IOEvents_MouseReleased()
{
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_ButtonReleased(b, 0)) continue;
        IOEvents_UnderMouse(b + 6);
        IOEvents_Global(EVENT_MOUSE, 13);
        IOEvents_Global(EVENT_MOUSE, 55 + b);
    }
}

void IOEvents_EnterLeave()
{
    const float x = static_cast<float>(s_mouseRoomX), y = static_cast<float>(s_mouseRoomY);
    const int64_t stamp = Event_TakeStamp();
    // Each instance is tested once even when its type has both events.
    for (int32_t sub = 10; sub <= 11; ++sub) {
        Event_ForEachListed(EVENT_MOUSE, sub, stamp, [stamp, x, y](CInstance* i) {
            // The stamp marks the instance as done. A second pass would compare the new state with
            // itself and wipe the change bits, losing the enter or leave.
            if (i->m_createStamp == stamp) return;
            i->m_createStamp = stamp;
            const uint16_t c = i->CollisionPoint(x, y, true) ? 1 : 2;
            // Low two bits: 1 inside, 2 outside; the two above them: what changed. Outside to
            // inside gives ((2 ^ 1) << 2) | 1 = 13, which passes the enter test (13 & 5 is 5) and
            // fails the leave test (13 & 10 is 8).
            i->m_mouseOverState = static_cast<uint16_t>((((i->m_mouseOverState & 3) ^ c) << 2) | c);
        });
    }
    Event_ForEachListed(EVENT_MOUSE, 10, Event_TakeStamp(), [](CInstance* i) {
        if ((i->m_mouseOverState & 5) == 5) Perform_EventCatch(i, i, EVENT_MOUSE, 10);
    });
    Event_ForEachListed(EVENT_MOUSE, 11, Event_TakeStamp(), [](CInstance* i) {
        if ((i->m_mouseOverState & 10) == 10) Perform_EventCatch(i, i, EVENT_MOUSE, 11);
    });
}

void IOEvents_PollJoysticks()
{
    s_joystickFlags &= ~3u;
    for (int32_t id = 0; id < 2; ++id)
        if (SysJoystick_Present(id)) s_joystickFlags |= 1u << id;
}

}  // namespace

namespace {

constexpr int32_t kKeyWordBytes = 8;

// Whether any of the eight key flags from `flags` on is set.
bool KeyWordSet(const uint8_t* flags)
{
    uint64_t word;
    memcpy(&word, flags, sizeof word);
    return word != 0;
}

}  // namespace

void HandleKeyboard()
{
    const IOFrameState& frame = IO_Frame();
    const uint8_t* o = frame.anyKeyOverride;  // pressed, released, held
    bool anyHeld = o[2] || o[0], anyPressed = o[0] != 0, anyReleased = o[1] != 0;
    for (int32_t k = 8; k < IO_KEY_COUNT; ++k) {
        // Eight keys at a time are passed over while none is held, pressed or
        // released (read as they stand when reached: an event may change them).
        if ((k & (kKeyWordBytes - 1)) == 0 && k + kKeyWordBytes <= IO_KEY_COUNT &&
            !KeyWordSet(frame.keyHeld + k) && !KeyWordSet(frame.keyPressed + k) && !KeyWordSet(frame.keyReleased + k)) {
            // Seven here and one from the loop's own step: 16 goes to 23, then 24.
            k += kKeyWordBytes - 1;
            continue;
        }
        if (frame.keyHeld[k] || frame.keyPressed[k]) {
            IOEvents_Global(EVENT_KEYBOARD, k);
            anyHeld = true;
            if (frame.keyPressed[k]) {
                IOEvents_Global(EVENT_KEYPRESS, k);
                anyPressed = true;
            }
        }
        if (frame.keyReleased[k]) {
            IOEvents_Global(EVENT_KEYRELEASE, k);
            anyReleased = true;
        }
    }
    // Each type ends with one summary event, 1 for any key and 0 for none, so sub 0 runs even in
    // an idle frame.
    IOEvents_Global(EVENT_KEYBOARD, anyHeld ? 1 : 0);
    IOEvents_Global(EVENT_KEYPRESS, anyPressed ? 1 : 0);
    IOEvents_Global(EVENT_KEYRELEASE, anyReleased ? 1 : 0);
}

void HandleJoystick()
{
    if (g_IO.legacyJoystickOff) return;
    if (!s_joystickDecided) {
        s_joystickDecided = true;
        int32_t sum = 0;
        // Covers subs 16-19, 21-28, 31-34 and 36-43: four directions and eight buttons for each of
        // the two joysticks. The count is taken once and its answer kept until Joystick_Reset.
        for (int32_t first : {16, 21, 31, 36}) {
            const int32_t last = first == 16 || first == 31 ? first + 3 : first + 7;
            for (int32_t sub = first; sub <= last; ++sub) sum += EventList_Count(EVENT_MOUSE, sub);
        }
        s_joystickHandled = sum > 0;
    }
    if (!s_joystickHandled) return;
    if (s_joystickFlags & IOEVENTS_JOYSTICK_UNPOLLED) {
        s_joystickFlags &= ~IOEVENTS_JOYSTICK_UNPOLLED;
        IOEvents_PollJoysticks();
    }
    for (int32_t id = 0; id < 2; ++id) {
        SysJoystickPosition p;
        // A failed read skips the joystick for this frame only, as its presence bit stays set.
        if (!(s_joystickFlags & (1u << id)) || !SysJoystick_Read(id, &p)) continue;
        const int32_t base = id == 0 ? 16 : 31;
        // Both bounds are strict, so 20000 to 44000 runs nothing. For joystick 1, x at 50000 runs
        // sub 32.
        if (p.x < 20000) IOEvents_Global(EVENT_MOUSE, base);
        if (p.x > 44000) IOEvents_Global(EVENT_MOUSE, base + 1);
        if (p.y < 20000) IOEvents_Global(EVENT_MOUSE, base + 2);
        if (p.y > 44000) IOEvents_Global(EVENT_MOUSE, base + 3);
        for (int32_t n = 1; n <= 8; ++n)
            if (p.buttons & (1u << (n - 1))) IOEvents_Global(EVENT_MOUSE, base + 4 + n);
    }
}

void Joystick_Poll()
{
    if (s_joystickDecided && s_joystickHandled) IOEvents_PollJoysticks();
}

void Joystick_Reset()
{
    s_joystickFlags = IOEVENTS_JOYSTICK_UNPOLLED;
    s_joystickDecided = s_joystickHandled = false;
}

void HandleMouse()
{
    PROFILER_SCOPE(HandleMouse);
    const bool visible = g_pIOWindowVisible ? g_pIOWindowVisible() : SysWindow_IsShown();
    // While the window is hidden m_mouseOverState stays as it was, so an enter or leave is worked
    // out on the next visible frame.
    if (!visible) return;
    Gesture_ProcessTouches();
    s_mouseRoomX = Input_GetMouseRoomX(0);
    s_mouseRoomY = Input_GetMouseRoomY(0);
    if (g_GameHeader.majorVersion >= 2) {
        IOEvents_MousePressed();
        IOEvents_MouseHeld();
    } else {
        IOEvents_MouseHeld();
        IOEvents_MousePressed();
    }
    IOEvents_MouseReleased();
    IOEvents_EnterLeave();
    if (IO_WheelUp(0)) IOEvents_Global(EVENT_MOUSE, 60);
    if (IO_WheelDown(0)) IOEvents_Global(EVENT_MOUSE, 61);
}

// Interaction built-ins and the keyboard and mouse variables.
#include "input/Function_Input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Code_Function.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "data/Header.h"
#include "input/Function_Gesture.h"
#include "input/IO_Events.h"
#include "input/IO_Main.h"
#include "input/IO_Mapping.h"
#include "input/IO_Recorder.h"
#include "input/IO_VirtualKeys.h"
#include "library/Utf8.h"
#include "objects/Event_Steps.h"
#include "platform/Console.h"
#include "platform/Window_State.h"
#include "sys/os/OsServices.h"
#include "sys/window/SysWindow.h"
#include "sys/window/WindowMessages.h"

namespace {

#define IO_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)

bool s_ioDoubleClick = false;

// Key 0: nothing held; 1: anything held; 2-255 that key; others 0.
bool IOBuiltin_CheckTable(const uint8_t* table, int32_t key)
{
    if (key == 0 || key == 1) {
        bool any = false;
        for (int32_t k = 0; k < IO_KEY_COUNT && !any; ++k) any = table[k] != 0;
        return key == 1 ? any : !any;
    }
    return key >= 2 && key < IO_KEY_COUNT && table[key] != 0;
}

bool IOBuiltin_CheckButtons(const uint8_t* table, int32_t button, int32_t device)
{
    if (device < 0 || device >= IO_DEVICE_COUNT) return false;
    const uint8_t* b = table + device * IO_BUTTON_COUNT;
    if (button == 0 || button == -1) {
        bool any = false;
        for (int32_t i = 0; i < IO_BUTTON_COUNT && !any; ++i) any = b[i] != 0;
        return button == -1 ? any : !any;
    }
    return button >= 1 && button <= IO_BUTTON_COUNT && b[button - 1] != 0;
}

void IOBuiltin_Flag(RValue& result, bool on) { RValue_SetReal(&result, on ? 1.0 : 0.0); }

// A key, button or device argument. A number past the 32-bit range is held at
// the range's nearest end, so it names no key, button or device instead of
// wrapping round onto one: 2^32 + 65 is not 'A', 2^32 + 1 not "any key", and
// infinity not "any button". NaN names none either: read as 0 it would be
// "no key", "no button" and the mouse.
constexpr int32_t IOBUILTIN_NO_CODE = INT32_MIN;
int32_t IOBuiltin_Code(RValue* args, int32_t i)
{
    if ((args[i].kind & KIND_MASK) == VALUE_NUMBER && std::isnan(args[i].val)) return IOBUILTIN_NO_CODE;
    return ZBGetInt32Held(args, i);
}
template <size_t N>
std::array<int32_t, N> IOBuiltin_Codes(RValue* args)
{
    return ZBGetInOrder<int32_t, N, IOBuiltin_Code>(args, 0);
}

// The message box ends with the frame state cleared, so keys held when it
// opened are not seen as still held.
IO_BUILTIN(F_ShowMessage)
{
    // Read before the dialog's start: a value it cannot show raises its error
    // here, with no debugger bracket left open.
    const char* text = ZBGetString(args, 0);
    if (g_DebugModalHook) g_DebugModalHook(true, true);
    Common_ShowMessage(text);
    if (g_DebugModalHook) g_DebugModalHook(false, true);
    IO_Clear();
}
// The debugger hears "Show error" only once the report returns (reports
// suppressed, or no game code to raise it in): a raised error reaches it as
// the error itself, not after a message that it was shown.
IO_BUILTIN(F_ShowError)
{
    Error_ReportText(ZBGetString(args, 0));
    if (g_pDebugEchoHook && g_GameHeader.debuggerMessages) g_pDebugEchoHook(1, "Show error");
}
IO_BUILTIN(F_ShowInfo)
{
    ErrorConsole_Output("show_info(str) not supported\n");
    IO_Clear();
}
IO_BUILTIN(F_LoadInfo)
{
    ErrorConsole_Output("load_info(str) not supported\n");
    RValue_SetReal(&result, 0.0);
}
IO_BUILTIN(F_KeyboardGetNumlock) { IOBuiltin_Flag(result, SysWindow_GetNumLock()); }
// The change is a press and release of the Num Lock key, which the game then
// sees as any other key the player taps (its events, keyboard_lastkey).
IO_BUILTIN(F_KeyboardSetNumlock)
{
    const bool on = ZBGetBool(args, 0);
    if (on == SysWindow_GetNumLock()) return;
    SysWindow_SetNumLock(on);
    SysWindow_PushKeyEvent(VK_NUMLOCK, true);
    SysWindow_PushKeyEvent(VK_NUMLOCK, false);
}
IO_BUILTIN(F_KeyboardKeyPress) { SysWindow_PushKeyEvent(static_cast<uint32_t>(IOBuiltin_Code(args, 0)), true); }
IO_BUILTIN(F_KeyboardKeyRelease) { SysWindow_PushKeyEvent(static_cast<uint32_t>(IOBuiltin_Code(args, 0)), false); }
IO_BUILTIN(F_KeyboardSetMap)
{
    const auto [key, mapped] = IOBuiltin_Codes<2>(args);
    IO_SetKeyMap(key, mapped);
}
IO_BUILTIN(F_KeyboardGetMap) { RValue_SetReal(&result, IO_MapKey(IOBuiltin_Code(args, 0))); }
IO_BUILTIN(F_KeyboardUnsetMap) { IO_ResetKeyMap(); }
IO_BUILTIN(F_KeyboardCheck) { IOBuiltin_Flag(result, IO_KeyboardCheck(IOBuiltin_Code(args, 0))); }
IO_BUILTIN(F_KeyboardCheckPressed) { IOBuiltin_Flag(result, IO_KeyboardCheckPressed(IOBuiltin_Code(args, 0))); }
IO_BUILTIN(F_KeyboardCheckReleased) { IOBuiltin_Flag(result, IO_KeyboardCheckReleased(IOBuiltin_Code(args, 0))); }
IO_BUILTIN(F_KeyboardCheckDirect)
{
    const int32_t key = IOBuiltin_Code(args, 0);
    bool down = false;
    if (key == 1) {
        for (uint32_t k = 8; k <= 254 && !down; ++k) down = SysWindow_IsVirtualKeyDown(k);
    } else if (key >= 0 && key < IO_KEY_COUNT) {
        down = SysWindow_IsVirtualKeyDown(static_cast<uint32_t>(key));
    }
    IOBuiltin_Flag(result, down);
}
IO_BUILTIN(F_MouseCheckButton) { IOBuiltin_Flag(result, IO_MouseCheckButton(IOBuiltin_Code(args, 0), 0)); }
IO_BUILTIN(F_MouseCheckButtonPressed)
{
    IOBuiltin_Flag(result, IO_MouseCheckButtonPressed(IOBuiltin_Code(args, 0), 0));
}
IO_BUILTIN(F_MouseCheckButtonReleased)
{
    IOBuiltin_Flag(result, IO_MouseCheckButtonReleased(IOBuiltin_Code(args, 0), 0));
}
IO_BUILTIN(F_MouseWheelUp) { IOBuiltin_Flag(result, IO_WheelUp(0)); }
IO_BUILTIN(F_MouseWheelDown) { IOBuiltin_Flag(result, IO_WheelDown(0)); }
IO_BUILTIN(F_IONothing) {}
IO_BUILTIN(F_KeyboardClear)
{
    WindowState_PumpMessages();
    IO_ClearKey(IOBuiltin_Code(args, 0));
}
IO_BUILTIN(F_MouseClear)
{
    const int32_t button = IOBuiltin_Code(args, 0);
    WindowState_PumpMessages();
    if (button == -1) {
        for (int32_t b = 1; b <= IO_BUTTON_COUNT; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}
IO_BUILTIN(F_IoClear)
{
    WindowState_PumpMessages();
    IO_Clear();
}
IO_BUILTIN(F_DeviceMouseDbclickEnable) { s_ioDoubleClick = ZBGetBool(args, 0); }

// "Zabro.." bodies.
IO_BUILTIN(F_DeviceMouseCheckButton)
{
    const auto [device, button] = IOBuiltin_Codes<2>(args);
    IOBuiltin_Flag(result, IO_MouseCheckButton(button, device));
}
IO_BUILTIN(F_DeviceMouseCheckButtonPressed)
{
    const auto [device, button] = IOBuiltin_Codes<2>(args);
    IOBuiltin_Flag(result, IO_MouseCheckButtonPressed(button, device));
}
IO_BUILTIN(F_DeviceMouseCheckButtonReleased)
{
    const auto [device, button] = IOBuiltin_Codes<2>(args);
    IOBuiltin_Flag(result, IO_MouseCheckButtonReleased(button, device));
}
IO_BUILTIN(F_DeviceMouseX) { RValue_SetReal(&result, Input_GetMouseRoomX(IOBuiltin_Code(args, 0))); }
IO_BUILTIN(F_DeviceMouseY) { RValue_SetReal(&result, Input_GetMouseRoomY(IOBuiltin_Code(args, 0))); }

int32_t IOBuiltin_RawPosition(int32_t device, bool y)
{
    if (device < 0 || device >= IO_DEVICE_COUNT) return 0;
    return y ? IO_Frame().deviceY[device] : IO_Frame().deviceX[device];
}
IO_BUILTIN(F_DeviceMouseRawX) { RValue_SetReal(&result, IOBuiltin_RawPosition(IOBuiltin_Code(args, 0), false)); }
IO_BUILTIN(F_DeviceMouseRawY) { RValue_SetReal(&result, IOBuiltin_RawPosition(IOBuiltin_Code(args, 0), true)); }

// Through the same window-to-GUI matrix the virtual keys are touched with.
void IOBuiltin_ToGui(RValue& result, int32_t device, bool y)
{
    if (device < 0 || device >= IO_DEVICE_COUNT) return;  // undefined
    float gx = 0, gy = 0;
    const IOFrameState& frame = IO_Frame();
    IO_WindowToGUI(static_cast<float>(frame.deviceX[device]), static_cast<float>(frame.deviceY[device]), &gx, &gy);
    RValue_SetReal(&result, std::floor(y ? gy : gx));
}
IO_BUILTIN(F_DeviceMouseXToGui) { IOBuiltin_ToGui(result, IOBuiltin_Code(args, 0), false); }
IO_BUILTIN(F_DeviceMouseYToGui) { IOBuiltin_ToGui(result, IOBuiltin_Code(args, 0), true); }

// The key code of no key (with mouse button 0 it drives nothing).
constexpr int32_t kNoVirtualKeyCode = 0;

// A key's far edge, held within the 32-bit range rather than wrapping round.
int32_t IOBuiltin_KeyEdge(int32_t start, int32_t size)
{
    const int64_t edge = static_cast<int64_t>(start) + size;
    return static_cast<int32_t>(std::clamp<int64_t>(edge, INT32_MIN, INT32_MAX));
}

IO_BUILTIN(F_VirtualKeyAdd)
{
    int32_t slot = IO_FindFreeVirtualKey();
    IOVirtualKey* k = IO_GetVirtualKey(slot);
    if (k == nullptr) {
        RValue_SetReal(&result, -1.0);
        return;
    }
    const int32_t x = ZBGetInt32(args, 0), y = ZBGetInt32(args, 1), w = ZBGetInt32(args, 2), h = ZBGetInt32(args, 3);
    // A key that no int32 holds (NaN, 2^32 + 65) is no key, not its low
    // word's: code 0 with no mouse button drives nothing.
    const int32_t key = ZBGetIdHeld(args, 4, kNoVirtualKeyCode);
    // The free slot is found again: a struct argument converts through its
    // valueOf, script code that may have added a key in the one found first.
    slot = IO_FindFreeVirtualKey();
    if ((k = IO_GetVirtualKey(slot)) == nullptr) {
        RValue_SetReal(&result, -1.0);
        return;
    }
    const uint16_t index = k->index;
    *k = IOVirtualKey{};
    k->index = index;
    k->left = x, k->top = y, k->width = w, k->height = h;
    k->right = IOBuiltin_KeyEdge(x, w), k->bottom = IOBuiltin_KeyEdge(y, h);
    k->key = key;
    k->flags = IO_VIRTUAL_KEY_IN_USE;
    RValue_SetReal(&result, slot + 1);
}

// The slot a handle names, or -1 (reported).
int32_t IOBuiltin_VirtualKeySlot(RValue* args)
{
    // Handles count from 1; the lowest integer is no handle, not the highest.
    const int32_t handle = ZBGetIdHeld(args, 0, -1);  // 2^32 + 1 is not handle 1
    if (handle > 0 && IO_GetVirtualKey(handle - 1)) return handle - 1;
    Error_Report("Illegal virtual key handle");
    return -1;
}
IO_BUILTIN(F_VirtualKeyDelete)
{
    // Through the table, so a key deleted under a finger is released.
    const int32_t slot = IOBuiltin_VirtualKeySlot(args);
    if (slot >= 0) IO_DeleteVirtualKey(slot);
}
IO_BUILTIN(F_VirtualKeyShow)
{
    const int32_t slot = IOBuiltin_VirtualKeySlot(args);
    IOVirtualKey* k = IO_GetVirtualKey(slot);
    if (k == nullptr) return;
    // A deleted key's handle shows nothing: the slot keeps its old rectangle,
    // which would be drawn, and a slot marked shown is no longer free.
    if (!(k->flags & IO_VIRTUAL_KEY_IN_USE)) {
        ErrorConsole_Output("virtual_key_show: virtual key %d has been deleted\n", slot + 1);
        return;
    }
    k->flags |= IO_VIRTUAL_KEY_SHOWN;
}
IO_BUILTIN(F_VirtualKeyHide)
{
    if (IOVirtualKey* k = IO_GetVirtualKey(IOBuiltin_VirtualKeySlot(args)))
        k->flags &= static_cast<uint16_t>(~IO_VIRTUAL_KEY_SHOWN);
}

IO_BUILTIN(F_VtkRecordInputPlayback) { IORecorder_StartRecording(ZBGetInt32(args, 0)); }
IO_BUILTIN(F_VtkSaveInputPlayback) { IORecorder_SaveRecording(ZBGetString(args, 0)); }
IO_BUILTIN(F_VtkInputPlayback)
{
    IORecorder_LoadPlayback(ZBGetString(args, 0));
    IORecorder_StartPlayback();
}

#undef IO_BUILTIN

const BuiltinFunctionRow kIOInteractionRows[] = {
    {"show_message", F_ShowMessage, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1},
    {"browser_input_capture", F_IONothing, 1},
};

// The on-screen keyboard of other platforms: these exist only for data files
// of version 2 or later, and do nothing here.
const BuiltinFunctionRow kIOVirtualKeyboardRows[] = {
    {"keyboard_virtual_show", F_IONothing, 4},
    {"keyboard_virtual_hide", F_IONothing, 0},
    {"keyboard_virtual_status", F_IONothing, 0},
    {"keyboard_virtual_height", F_IONothing, 0},
};

const BuiltinFunctionRow kIOZabroRows[] = {
    {"Zabro_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"Zabro_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"Zabro_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"Zabro_HideVirtualKey", F_VirtualKeyHide, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    {"Zabro_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"Zabro_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Zabro_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"Zabro_MouseX", F_DeviceMouseX, 1},
    {"Zabro_MouseY", F_DeviceMouseY, 1},
    {"Zabro_MouseXRaw", F_DeviceMouseRawX, 1},
    {"Zabro_MouseYRaw", F_DeviceMouseRawY, 1},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1},
    {"vtk_record_input_playback", F_VtkRecordInputPlayback, 1},
    {"vtk_save_input_playback", F_VtkSaveInputPlayback, 1},
    {"vtk_input_playback", F_VtkInputPlayback, 1},
};

// ---------------------------------------------------------------------------
// The variables, for device 0.

bool Get_MouseX(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, Input_GetMouseRoomX(0)); }
bool Get_MouseY(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, Input_GetMouseRoomY(0)); }
bool Get_MouseButton(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, IO_GetMouseButton(0)); }
bool Set_MouseButton(CInstance*, int32_t, RValue* v)
{
    IO_SetMouseButton(BuiltIn_RoundInt(v), 0);
    return true;
}
bool Get_MouseLastButton(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, IO_GetLastMouseButton(0)); }
bool Set_MouseLastButton(CInstance*, int32_t, RValue* v)
{
    IO_SetLastMouseButton(BuiltIn_RoundInt(v), 0);
    return true;
}
bool Get_KeyboardKey(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, IO_GetKeyboardKey()); }
bool Set_KeyboardKey(CInstance*, int32_t, RValue* v)
{
    IO_SetKeyboardKey(BuiltIn_RoundInt(v));
    return true;
}
bool Get_KeyboardLastKey(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, IO_GetLastKey()); }
bool Set_KeyboardLastKey(CInstance*, int32_t, RValue* v)
{
    IO_SetLastKey(BuiltIn_RoundInt(v));
    return true;
}
bool Get_KeyboardLastChar(CInstance*, int32_t, RValue* r)
{
    const int32_t c = IO_GetLastChar();
    char text[8] = {};
    char* w = text;
    if (c > 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) UTF8_EncodeChar(&w, static_cast<uint32_t>(c));
    return BuiltIn_Text(r, text);
}
bool Set_KeyboardLastChar(CInstance*, int32_t, RValue* v)
{
    if (const char* text = BuiltIn_StringOf(v)) IO_SetLastChar(static_cast<uint8_t>(text[0]));
    return true;
}
bool Get_KeyboardString(CInstance*, int32_t, RValue* r) { return BuiltIn_Text(r, IO_GetKeyboardString()); }
bool Set_KeyboardString(CInstance*, int32_t, RValue* v)
{
    IO_SetKeyboardString(BuiltIn_StringOf(v));
    return true;
}

const BuiltinVariableRow kIOVariableRows[] = {
    {"mouse_x", Get_MouseX, nullptr},
    {"mouse_y", Get_MouseY, nullptr},
    {"mouse_button", Get_MouseButton, Set_MouseButton},
    {"mouse_lastbutton", Get_MouseLastButton, Set_MouseLastButton},
    {"keyboard_key", Get_KeyboardKey, Set_KeyboardKey},
    {"keyboard_lastkey", Get_KeyboardLastKey, Set_KeyboardLastKey},
    {"keyboard_lastchar", Get_KeyboardLastChar, Set_KeyboardLastChar},
    {"keyboard_string", Get_KeyboardString, Set_KeyboardString},
};

}  // namespace

bool IO_KeyboardCheck(int32_t key) { return IOBuiltin_CheckTable(IO_Frame().keyHeld, key); }
bool IO_KeyboardCheckPressed(int32_t key) { return IOBuiltin_CheckTable(IO_Frame().keyPressed, key); }
bool IO_KeyboardCheckReleased(int32_t key) { return IOBuiltin_CheckTable(IO_Frame().keyReleased, key); }

bool IO_MouseCheckButton(int32_t button, int32_t device)
{
    return IOBuiltin_CheckButtons(IO_Frame().mouseHeld, button, device);
}
bool IO_MouseCheckButtonPressed(int32_t button, int32_t device)
{
    return IOBuiltin_CheckButtons(IO_Frame().mousePressed, button, device);
}
bool IO_MouseCheckButtonReleased(int32_t button, int32_t device)
{
    return IOBuiltin_CheckButtons(IO_Frame().mouseReleased, button, device);
}

const BuiltinFunctionRow* IO_ZabroRows(int32_t* count)
{
    *count = static_cast<int32_t>(sizeof kIOZabroRows / sizeof kIOZabroRows[0]);
    return kIOZabroRows;
}

const BuiltinFunctionRow* IO_InteractionRows(int32_t* count)
{
    *count = static_cast<int32_t>(sizeof kIOInteractionRows / sizeof kIOInteractionRows[0]);
    return kIOInteractionRows;
}

void IO_RegisterVariables() { Variable_BuiltIn_Attach(kIOVariableRows); }

void IO_RegisterBuiltins()
{
    Function_Attach(kIOInteractionRows);
    if (g_GameHeader.majorVersion >= 2) {
        Function_Attach(kIOVirtualKeyboardRows);
        Gesture_RegisterBuiltins();
    }
    Function_Attach(kIOZabroRows);
    IO_RegisterVariables();
}

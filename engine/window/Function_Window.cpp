// The window, display, screen capture and clipboard built-ins: forwarders to
// the window operations (Graphics_Window.h) and the display code, the screen
// saved as PNG, and the clipboard's text.
#include "window/Function_Window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "input/IO_Mapping.h"
#include "input/IO_State.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"
#include "platform/Window_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Surface.h"
#include "render/PNG_Write.h"
#include "render/Render_State.h"
#include "sys/window/SysWindow.h"
#include "window/Display.h"
#include "window/Graphics.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_ViewMapping.h"
#include "window/Graphics_Window.h"
#include "window/Graphics_WindowState.h"

namespace {

// Turns script calls into window, display and clipboard operations: each handler reads its
// arguments from args, calls the operation and, where it has an answer, writes it into the result
// value. Out-of-range numbers are treated by meaning: positions are held at the ends of the int32
// range, while sizes become 0. Both screen savers go through WinFn_SaveScreenRect, which reads the
// current target and writes the PNG. The table pairs script names with handlers, and
// Window_RegisterBuiltins attaches it and installs the hooks through which other code reaches the
// window.
constexpr int32_t kWindowScreenFormat = 6;  // 8-bit RGBA

void WinFn_Real(RValue& r, double value) { RValue_InitReal(&r, value); }

// A window size past the int32 range (also an infinity) is no size: 0, which
// the window ignores, not the size of its low word.
int32_t WinFn_SizeArg(RValue* args, int32_t i)
{
    // 5000000000 gives 0 here, where its low 32 bits would have been a size of 705032704.
    int32_t size = 0;
    return ZBGetInt32InRange(args, i, &size) ? size : 0;
}

// (x, y, w, h) of the current render target in its own format: the surface set
// as target (during a Draw event the application surface), else the frame.
uint8_t* WinFn_ReadTargetPixels(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* format)
{
    // Drawing still waiting in the batch has to reach the target first, or the pixels read back
    // would lack it.
    GR_Batch_Flush();
    const int32_t target = Surface_GetTarget();
    if (target >= 0 && Surface_Exists(target)) {
        *format = Surface_GetFormat(target);
        return Surface_ReadPixels(target, x, y, w, h);
    }
    // Whichever branch reads them, the pixels become the caller's, which releases them with
    // MEM_FREE.
    return GR_Screen_ReadPixels(x, y, w, h, format);
}

// Saves (x, y, w, h) of the current target as an opaque PNG; silent when nothing
// is read. A target of another format is a script error.
void WinFn_SaveScreenRect(const char* fileName, int32_t x, int32_t y, int32_t w, int32_t h, const char* who)
{
    // An empty or negative rectangle ends here without a file. The pixel count below also depends
    // on it, since a negative side turned into size_t would be huge.
    if (w <= 0 || h <= 0)
        return;
    int32_t format = -1;
    uint8_t* pixels = WinFn_ReadTargetPixels(x, y, w, h, &format);
    if (!pixels)
        return;
    // The loop below steps four bytes per pixel with alpha last, which holds only for this format;
    // another layout would be damaged or overrun.
    if (format != kWindowScreenFormat) {
        MEM_FREE(pixels);  // the report may throw
        Error_Report("%s trying to save screen from surface with unsupported format %s", who, Surface_FormatName(format));
        return;
    }
    // Alpha left by blending would make parts of the picture see-through, so every pixel gets 255.
    // The count is multiplied as size_t, because the product of two int32 sides can pass the int32
    // range.
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
        pixels[i * 4 + 3] = 255;
    write_png_file(fileName, pixels, w, h);
    MEM_FREE(pixels);
}

// Saves the whole client area, or the rectangle the g_pAppSurfacePosition hook fills in when one
// is set. If the hook answers false, nothing is saved and no error is raised.
void F_ScreenSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string name = ZBGetString(args, 0);
    int32_t left = 0, top = 0, right = g_SharedRunnerBlock.clientWidth, bottom = g_SharedRunnerBlock.clientHeight;
    if (g_pAppSurfacePosition && !g_pAppSurfacePosition(&left, &top, &right, &bottom))
        return;
    WinFn_SaveScreenRect(name.c_str(), left, top, right - left, bottom - top, "screen_save()");
}

// Clips the wanted rectangle to the client area before saving. A part cut off at the left or top
// also shortens the side: x = -10 with w = 100 becomes x = 0 with w = 90, so the picture holds
// just the visible part and is not shifted.
void F_ScreenSavePart(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string name = ZBGetString(args, 0);
    // Held at the range's ends: a rectangle reaching past it is clipped as
    // any reaching off the window is.
    const auto [heldX, heldY, heldW, heldH] = ZBGetInt32sHeld<4>(args, 1);
    // Worked out in 64 bits: the held values can lie at the ends of the int32 range, where w + x
    // or the client width minus x would overflow.
    int64_t x = heldX, y = heldY, w = heldW, h = heldH;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // With x past the right edge the remaining width is zero or negative, and the test below ends
    // the call.
    w = std::min<int64_t>(w, Window_GetClientWidth() - x);
    h = std::min<int64_t>(h, Window_GetClientHeight() - y);
    if (w <= 0 || h <= 0)
        return;
    // After clipping, the position is not negative and the sides are no larger than the client
    // area, so the casts back to int32 lose nothing.
    WinFn_SaveScreenRect(name.c_str(), int32_t(x), int32_t(y), int32_t(w), int32_t(h), "screen_save_part()");
}

// ---- display ----

void F_DisplayGetWidth(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    // Both sides are fetched at once and one is returned. The size comes from
    // Window_GetDisplaySize, not from Display_GetWidth, which reads g_Render.display.
    int32_t w = 0, h = 0;
    Window_GetDisplaySize(&w, &h);
    WinFn_Real(r, w);
}

void F_DisplayGetHeight(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    int32_t w = 0, h = 0;
    Window_GetDisplaySize(&w, &h);
    WinFn_Real(r, h);
}

void F_DisplayGetFrequency(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Display_GetFrequency()); }
// Shared by the table rows whose answer is fixed at 0; arguments, where a row has them, are not
// read.
void F_WindowZero(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, 0); }
// Shared by the rows that accept a call and do nothing. The result value is not touched.
void F_WindowNoOp(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// Only the low eight bits of the level are used: 260 sets level 4, and -1 sets 255.
void F_DisplayReset(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Both read before either is set: a flag that is no flag raises a script
    // error, and the level would be left set, with a change pending, by a
    // call that failed.
    const int32_t level = ZBGetInt32(args, 0) & 0xFF;
    const bool vsync = ZBGetBool(args, 1);
    GR_SetAALevel(level);
    GR_SetVsync(vsync);
    // Set last, so a call that fails on its arguments starts no display change.
    DisplayChangeCountdown = 1;
}

void F_DisplayMouseGetX(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Display_GetMouseX()); }
void F_DisplayMouseGetY(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Display_GetMouseY()); }
// Two limits apply in turn: a huge coordinate is first held at the int32 range, then
// Display_SetMouse holds it on the desktop. Without the focus the pointer stays where it is.
void F_DisplayMouseSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto [x, y] = ZBGetInt32sHeld<2>(args, 0);
    Display_SetMouse(x, y);
}

void F_DisplaySetTimingMethod(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t method = ZBGetInt32Held(args, 0);
    // Method 0 turns sleep timing on and 1 turns it off. Other numbers leave the current method as
    // it was; F_DisplayGetTimingMethod maps the flag back the same way round.
    if (method == 0 || method == 1) g_GR_Window.pacing.sleepTiming = method == 0;
}

void F_DisplayGetTimingMethod(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    WinFn_Real(r, g_GR_Window.pacing.sleepTiming ? 0 : 1);
}

void F_DisplaySetSleepMargin(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Kept as a signed int though read as unsigned, so 4294967295 is stored as -1.
    g_SleepMargin = int(ZBGetUint32(args, 0));
}

void F_DisplayGetSleepMargin(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    // The cast through uint32_t undoes the signed storage: -1 is reported as 4294967295, the
    // number that was set.
    WinFn_Real(r, double(uint32_t(g_SleepMargin)));
}

// ---- window ----

void F_WindowSetFullscreen(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Window_SetFullscreen(ZBGetBool(args, 0)); }
void F_WindowGetFullscreen(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetFullscreen() ? 1 : 0); }
void F_WindowSetShowBorder(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Window_SetShowBorder(ZBGetBool(args, 0)); }
void F_WindowGetShowBorder(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetShowBorder() ? 1 : 0); }
void F_WindowSetCaption(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Window_SetCaption(ZBGetString(args, 0)); }
void F_WindowGetCaption(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    const char* caption = Window_GetCaption();
    // A missing caption is reported as an empty string, so scripts get a string in either case.
    RValue_InitString(&r, caption ? caption : "");
}
void F_WindowSetCursor(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Window_SetCursor(ZBGetInt32Held(args, 0)); }
void F_WindowGetCursor(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetCursor()); }
void F_WindowSetColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Window_SetColour(ZBGetUint32(args, 0)); }
void F_WindowGetColour(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, double(Window_GetColour())); }
void F_WindowSetMinWidth(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Window_SetMinWidth(ZBGetInt32Held(args, 0)); }
void F_WindowSetMaxWidth(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Window_SetMaxWidth(ZBGetInt32Held(args, 0)); }
void F_WindowSetMinHeight(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Window_SetMinHeight(ZBGetInt32Held(args, 0)); }
void F_WindowSetMaxHeight(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Window_SetMaxHeight(ZBGetInt32Held(args, 0)); }
// Unlike a size, a position too large for int32 is held at the nearest end of the range, so it
// still points in the direction asked for.
void F_WindowSetPosition(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto [x, y] = ZBGetInt32sHeld<2>(args, 0);
    Window_SetPosition(x, y);
}
// Each side is judged by itself: one out of range becomes 0 while the other keeps its value.
void F_WindowSetSize(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t w = WinFn_SizeArg(args, 0);
    const int32_t h = WinFn_SizeArg(args, 1);
    Window_SetSize(w, h);
}
// Mixes both rules: arguments 0 and 1 are held as a position, and arguments 2 and 3 become 0 when
// out of range as a size does.
void F_WindowSetRectangle(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto [x, y] = ZBGetInt32sHeld<2>(args, 0);
    const int32_t w = WinFn_SizeArg(args, 2);
    const int32_t h = WinFn_SizeArg(args, 3);
    Window_SetRectangle(x, y, w, h);
}
void F_WindowCenter(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Window_Center(); }
void F_WindowGetX(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetX()); }
void F_WindowGetY(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetY()); }
void F_WindowGetWidth(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetClientWidth()); }
void F_WindowGetHeight(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetClientHeight()); }
// Constant, in step with window_set_visible, which does nothing.
void F_WindowGetVisible(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, 1); }

// Returns one flat array, eight numbers per monitor that could be read: two monitors give 16
// items, the second one starting at index 8. With no monitor the array is empty.
void F_WindowGetVisibleRects(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto [left, top, right, bottom] = ZBGetReals<4>(args, 0);
    std::vector<double> records;
    Display_GetVisibleRects(left, top, right, bottom, records);
    RefArray* a = RValue_InitArray(&r);
    // Sized once before the loop, so that every index written below already has an item.
    Array_Resize(a, int32_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        RValue_SetReal(Array_ItemPtr(a, int32_t(i)), records[i]);
}

void F_WindowMouseGetX(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetMouseX()); }
void F_WindowMouseGetY(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetMouseY()); }
// The view number is held to int32 and passed on unchecked here; View_MouseViewX does the mapping
// from window to view.
void F_WindowViewMouseGetX(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    WinFn_Real(r, View_MouseViewX(ZBGetInt32Held(args, 0)));
}
void F_WindowViewMouseGetY(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    WinFn_Real(r, View_MouseViewY(ZBGetInt32Held(args, 0)));
}
// Takes the room position from the input code, not from the view mapping that the single-view
// functions above use, and needs no view number.
void F_WindowViewsMouseGetX(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Input_GetMouseRoomX(0)); }
void F_WindowViewsMouseGetY(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Input_GetMouseRoomY(0)); }
// Calls the same Window_SetMousePosition that Window_RegisterBuiltins hands to the input step, so
// a change there affects scripts and the mouse lock alike.
void F_WindowMouseSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto [x, y] = ZBGetInt32sHeld<2>(args, 0);
    Window_SetMousePosition(x, y);
}
void F_WindowMouseSetLocked(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Window_SetMouseLocked(ZBGetBool(args, 0)); }
// Answers with a boolean value, while the other yes or no functions here, such as
// window_get_fullscreen, answer with the real 1 or 0. Scripts that check the type can tell them
// apart.
void F_WindowMouseGetLocked(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitBool(&r, Window_GetMouseLocked() ? 1 : 0); }
void F_WindowMouseGetDeltaX(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetMouseDeltaX()); }
void F_WindowMouseGetDeltaY(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, Window_GetMouseDeltaY()); }

// ---- clipboard and handles ----

void F_ClipboardHasText(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { WinFn_Real(r, SysWindow_HasClipboardText() ? 1 : 0); }

void F_ClipboardGetText(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    // Kept in one statement so that a string returned by value still lives while its characters
    // are read.
    RValue_InitString(&r, SysWindow_GetClipboardText().c_str());
}

void F_ClipboardSetText(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Any value goes on as its text (a number as its digits), as every string
    // argument is read; only a call without one leaves the clipboard alone.
    const char* text = argc >= 1 ? ZBGetString(args, 0) : nullptr;
    // Tests for a null pointer, not for empty text: an empty string still goes on to the
    // clipboard.
    if (text == nullptr) {
        WinFn_Real(r, 0);
        return;
    }
    SysWindow_SetClipboardText(text);
}

// Handed out as a pointer value and not as a real, since a double holds whole numbers exactly only
// up to 2^53.
void F_WindowHandle(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitPtr(&r, SysWindow_Handle()); }
void F_WindowDevice(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitPtr(&r, g_Render.device.gpu); }

// Each row gives the script name, its handler and the number of arguments. Apart from
// F_ClipboardSetText the handlers index args without looking at argc, so a number lower than what
// the handler reads would let it run past the arguments. Both spellings of colour share a handler,
// and rows with no real operation behind them point at F_WindowZero or F_WindowNoOp, so scripts
// naming them still find a function.
const BuiltinFunctionRow kWindowFunctions[] = {
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_WindowZero, 0},
    {"display_reset", F_DisplayReset, 2},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0},
    {"display_set_windows_alternate_sync", F_WindowZero, 1},
    {"display_set_ui_visibility", F_WindowZero, 1},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showborder", F_WindowSetShowBorder, 1},
    {"window_get_showborder", F_WindowGetShowBorder, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColour, 1},
    {"window_set_colour", F_WindowSetColour, 1},
    {"window_get_color", F_WindowGetColour, 0},
    {"window_get_colour", F_WindowGetColour, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_mouse_set_locked", F_WindowMouseSetLocked, 1},
    {"window_mouse_get_locked", F_WindowMouseGetLocked, 0},
    {"window_mouse_get_delta_x", F_WindowMouseGetDeltaX, 0},
    {"window_mouse_get_delta_y", F_WindowMouseGetDeltaY, 0},
    {"window_get_showicons", F_WindowZero, 0},
    {"window_get_stayontop", F_WindowZero, 0},
    {"window_get_sizeable", F_WindowZero, 0},
    {"window_set_visible", F_WindowNoOp, 1},
    {"window_set_showicons", F_WindowNoOp, 1},
    {"window_set_stayontop", F_WindowNoOp, 1},
    {"window_set_sizeable", F_WindowNoOp, 1},
    {"window_default", F_WindowNoOp, 0},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_view_mouse_set", F_WindowNoOp, 3},
    {"window_views_mouse_set", F_WindowNoOp, 2},
    {"clipboard_has_text", F_ClipboardHasText, 0},
    {"clipboard_get_text", F_ClipboardGetText, 0},
    {"clipboard_set_text", F_ClipboardSetText, 1},
    {"window_handle", F_WindowHandle, 0},
    {"window_device", F_WindowDevice, 0},
};

}  // namespace

// Connects the window code to the rest of the engine: scripts get the functions of the table, and
// the input step and the display change get their callbacks.
void Window_RegisterBuiltins()
{
    Function_Attach(kWindowFunctions);
    // The mouse lock re-centres the pointer only while the window is active.
    g_IOStepHooks.setMousePosition = Window_SetMousePosition;
    // Graphics_ApplyDisplayChange calls this after a window change when fullscreen is not wanted.
    // The pointer is null until this line runs, and the step is skipped while it is.
    g_pDisplayKeepWindowOnScreen = Window_KeepOnScreen;
    View_RegisterMapping();
}

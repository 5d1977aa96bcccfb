// OS, device and display built-ins of the "Zabro.." area, and the built-in
// variables os_device, os_version, os_browser, browser_width, browser_height.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"
#include "data/Header.h"
#include "input/IO_Mapping.h"
#include "input/IO_PauseEvent.h"
#include "library/DsMap.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"
#include "render/Render_State.h"
#include "scene/Graphics_RoomDraw.h"
#include "services/Function_Digests.h"
#include "services/Function_OS.h"
#include "sys/os/OsServices.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_Display.h"

namespace {

const char* const kOsNoText = nullptr;  // a number pair of DsMap_CreateWithPairs

void Os_Real(RValue& result, double value) { RValue_InitReal(&result, value); }

void F_OsGetLanguage(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitString(&r, OS_GetLanguage()); }
void F_OsGetRegion(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitString(&r, OS_GetRegion()); }
void F_OsGetConfig(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitString(&r, g_GameHeader.configName.empty() ? "Default" : g_GameHeader.configName.c_str());
}
void F_ZabroGetDevice(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Os_Real(r, -1); }
void F_OsZero(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Os_Real(r, 0); }
void F_OsIsPaused(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Os_Real(r, PauseEvent_IsActive() ? 1 : 0); }
void F_OsNothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
void F_CodeIsCompiled(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Os_Real(r, 1); }
void F_GetTimer(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Os_Real(r, static_cast<double>(Timing_Time())); }
void F_WindowHasFocus(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Os_Real(r, SysWindow_HasFocus() ? 1 : 0); }
void F_DisplayGetDpiX(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Os_Real(r, Display_GetDPIX()); }
void F_DisplayGetDpiY(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Os_Real(r, Display_GetDPIY()); }

// "udid": a digest of the machine id and the game's name, so the raw machine
// id never leaves the process and two games see different ids.
std::string Os_DeviceDigest()
{
    char* id = OS_GetDeviceId();
    if (id == nullptr || strcmp(id, "NOT SUPPORTED") == 0) {
        MemoryManager::Free(id);
        return "";
    }
    std::string material(id);
    MemoryManager::Free(id);
    material += '\n';
    material += g_GameHeader.projectName.value_or(g_GameHeader.displayName.value_or(""));
    return Digest_Sha256Hex(material.data(), material.size());
}

void F_OsGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    const int32_t map = DsMap_CreateWithPairs(
        8, "video_adapter_description", 0.0, "OpenGL", "video_adapter_vendorid", 0.0, kOsNoText,
        "video_adapter_deviceid", 0.0, kOsNoText, "video_adapter_subsysid", 0.0, kOsNoText, "video_adapter_revision", 0.0,
        kOsNoText, "video_adapter_dedicatedvideomemory", 0.0, kOsNoText, "video_adapter_dedicatedsystemmemory", 0.0,
        kOsNoText, "video_adapter_sharedsystemmemory", 0.0, kOsNoText);
    if (map >= 0) {
        const std::string udid = Os_DeviceDigest();
        if (!udid.empty()) DsMap_AddStringLocked(map, "udid", udid.c_str());
        DsMap_AddRealLocked(map, "is64bit", 1);
    }
    Os_Real(result, map);
}

void F_OsIsNetworkConnected(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Held: 2^32 + 1 is no attempt_connection of 1. NaN is none either (its
    // held reading, 0, is a supported one); it is shown as the int32 that a
    // conversion of it gives.
    int32_t attempt = 1;
    bool held = true;
    if (argc > 0) {
        double whole = 0;
        held = ZBGetInt32InRange(args, 0, &attempt, &whole);
        if (std::isnan(whole)) attempt = INT32_MIN;
    }
    if (!held || attempt < 0 || attempt > 3) {
        Error_Report("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", attempt);
        RValue_InitBool(&result, 0);
        return;
    }
    RValue_InitBool(&result, OS_IsNetworkConnected() ? 1 : 0);
}

// ---- GUI layer ----

// The game window's client size as the display code keeps it: the size of
// the back buffer the frame and the GUI layer are drawn into (not the
// monitor's, which display_get_width answers).
int32_t Os_WindowClientWidth() { return g_Render.display.backBufferWidth; }
int32_t Os_WindowClientHeight() { return g_Render.display.backBufferHeight; }

int32_t Os_GuiSize(int32_t set, bool width)
{
    if (set >= 0) return set;
    int32_t w = Os_WindowClientWidth(), h = Os_WindowClientHeight();
    int32_t sw = 0, sh = 0;
    if (!g_IO.gui.maximise && RoomDraw_AppSurfaceSize(&sw, &sh)) {
        w = sw;
        h = sh;
    }
    float scale = width ? g_IO.gui.xScale : g_IO.gui.yScale;
    if (scale == 0) scale = 1;
    // A scale far from 1 can leave the int32 range (or, not a number, any
    // range): the nearest size is answered, 0 for no number at all.
    const float size = static_cast<float>(width ? w : h) / scale;
    if (std::isnan(size)) return 0;
    if (size >= 2147483648.0f) return INT32_MAX;
    if (size <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(size);
}

void F_DisplayGetGuiWidth(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Os_Real(r, Display_GetGUIWidth()); }
void F_DisplayGetGuiHeight(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { Os_Real(r, Display_GetGUIHeight()); }

void F_DisplaySetGuiSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Both read before any setting changes: a size that is no number raises a
    // script error, which would leave the width of a call that failed.
    const auto [width, height] = ZBGetInt32sHeld<2>(args, 0);  // 2^32 + 640 is no width of 640
    GUISettings& g = g_IO.gui;
    g.width = width;
    g.height = height;
    g.maximise = false;
    g.xOffset = g.yOffset = GUI_OFFSET_NOT_SET;
    g.xScale = g.yScale = 1;
    Display_UpdateGUIMatrix();
    Os_Real(result, 0);
}

void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Each argument is read once, all before any setting changes: reading one
    // may run game code (a struct's valueOf) that sets the GUI layer itself,
    // and this call's settings must not end up mixed with that code's.
    constexpr int32_t kMaximiseArgs = 4;
    float values[kMaximiseArgs] = {};
    const int32_t given = argc < kMaximiseArgs ? argc : kMaximiseArgs;
    for (int32_t i = 0; i < given; ++i) values[i] = ZBGetFloat(args, i);
    GUISettings& g = g_IO.gui;
    g.maximise = true;
    g.xOffset = g.yOffset = GUI_OFFSET_NOT_SET;
    g.xScale = g.yScale = 1;
    g.width = g.height = -1;
    const bool bothMinusOne = argc == 2 && values[0] == -1 && values[1] == -1;
    if (!bothMinusOne) {
        if (given >= 1) g.xScale = values[0];
        if (given >= 2) g.yScale = values[1];
        if (given >= 3) g.xOffset = values[2];
        if (given >= 4) g.yOffset = values[3];
    }
    Display_UpdateGUIMatrix();
}

const BuiltinFunctionRow kOsRows[] = {
    {"Zabro_GetTimer", F_GetTimer, 0},
    {"Zabro_GetDevice", F_ZabroGetDevice, 0},
    {"Zabro_GetCPUDetails", F_OsZero, 0},
    {"Zabro_GetConfig", F_OsGetConfig, 0},
    {"get_timer", F_GetTimer, 0},
    {"os_get_config", F_OsGetConfig, 0},
    {"os_get_info", F_OsGetInfo, 0},
    {"os_get_language", F_OsGetLanguage, 0},
    {"os_get_region", F_OsGetRegion, 0},
    {"code_is_compiled", F_CodeIsCompiled, 0},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, -1},
    {"display_set_gui_maximize", F_DisplaySetGuiMaximise, -1},
    {"Zabro_GetTiltX", F_OsZero, 0},
    {"Zabro_GetTiltY", F_OsZero, 0},
    {"Zabro_GetTiltZ", F_OsZero, 0},
    {"Zabro_IsKeypadOpen", F_OsZero, 0},
    {"device_get_tilt_x", F_OsZero, 0},
    {"device_get_tilt_y", F_OsZero, 0},
    {"device_get_tilt_z", F_OsZero, 0},
    {"device_is_keypad_open", F_OsZero, 0},
    {"os_is_paused", F_OsIsPaused, 0},
    {"window_has_focus", F_WindowHasFocus, 0},
    {"os_is_network_connected", F_OsIsNetworkConnected, -1},
    {"os_powersave_enable", F_OsNothing, 1},
    {"os_lock_orientation", F_OsZero, 1},
    {"os_set_orientation_lock", F_OsZero, 2},
};

bool Os_VarReal(RValue* r, double d)
{
    RValue_Release(r);
    RValue_InitReal(r, d);
    return true;
}
bool Get_OsDevice(CInstance*, int32_t, RValue* r) { return Os_VarReal(r, -1); }
bool Get_OsVersion(CInstance*, int32_t, RValue* r) { return Os_VarReal(r, OS_GetVersion()); }
bool Get_OsBrowser(CInstance*, int32_t, RValue* r) { return Os_VarReal(r, -1); }
bool Get_BrowserWidth(CInstance*, int32_t, RValue* r) { return Os_VarReal(r, Os_WindowClientWidth()); }
bool Get_BrowserHeight(CInstance*, int32_t, RValue* r) { return Os_VarReal(r, Os_WindowClientHeight()); }

const BuiltinVariableRow kOsVariables[] = {
    {"os_device", Get_OsDevice, nullptr},         {"os_version", Get_OsVersion, nullptr},
    {"os_browser", Get_OsBrowser, nullptr},       {"browser_width", Get_BrowserWidth, nullptr},
    {"browser_height", Get_BrowserHeight, nullptr},
};

}  // namespace

int32_t Display_GetGUIWidth() { return Os_GuiSize(g_IO.gui.width, true); }
int32_t Display_GetGUIHeight() { return Os_GuiSize(g_IO.gui.height, false); }

void OS_RegisterBuiltins()
{
    Function_Attach(kOsRows);
    Variable_BuiltIn_Attach(kOsVariables);
}

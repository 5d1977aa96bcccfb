// The "Zabro.." area: addresses, cloud and analytics answers, base64 text,
// string and file digests, the other platforms' fixed rows (Function_Zabro),
// and the OS, device and display questions (Function_OS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The window-to-GUI transform's entries (x' = x * m00 + y * m10 + m30, ...).
struct GUITransform {
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1, m30 = 0, m31 = 0;
};

// The GUI layer's settings: size (-1 not set), maximise, scales and offsets.
constexpr float GUI_OFFSET_NOT_SET = 2147483648.0f;
struct GUISettings {
    int32_t width = -1, height = -1;
    bool maximise = false;
    float xScale = 1, yScale = 1;
    float xOffset = GUI_OFFSET_NOT_SET, yOffset = GUI_OFFSET_NOT_SET;
    GUITransform transform;
};
extern GUISettings g_GUISettings;

// The application surface's size while one exists (the display answers the
// GUI size otherwise); filled by the renderer.
extern bool (*g_pAppSurfaceSize)(int32_t* width, int32_t* height);

// The GUI width and height display_get_gui_width/height answer.
int32_t Display_GetGUIWidth();
int32_t Display_GetGUIHeight();
// Recomputes the window-to-GUI transform from the settings and the display size.
void Display_UpdateGUIMatrix();
// The room draw's window-to-GUI matrix (row-vector 4x4); while it is null the
// GUI settings' transform is the one in use.
extern void (*g_pGUIInverseHook)(float* m16);
// The window-to-GUI matrix in use: the one source for virtual keys, gestures
// and device_mouse_*_to_gui.
void Display_GetGUIInverse(float* m16);
// A window point in GUI coordinates (gestures and device_mouse_*_to_gui).
void Gesture_TransformPoint(float x, float y, float* gx, float* gy);

// Lower-case hexadecimal SHA-256 of the bytes ("" when the digest fails).
std::string Zabro_Sha256Hex(const void* bytes, size_t count);

void Zabro_RegisterBuiltins();
void OS_RegisterBuiltins();

// The OS, device and display questions of the "Zabro.." area, and the GUI
// layer's size and scale they answer from. The area's other rows are in
// Function_Platform and Function_Digests.
#pragma once

#include <cstdint>

// The GUI layer's settings: size (-1 not set), maximise, scales and offsets.
constexpr float GUI_OFFSET_NOT_SET = 2147483648.0f;
struct GUISettings {
    int32_t width = -1, height = -1;
    bool maximise = false;
    float xScale = 1, yScale = 1;
    float xOffset = GUI_OFFSET_NOT_SET, yOffset = GUI_OFFSET_NOT_SET;
};
extern GUISettings g_GUISettings;

// The application surface's size while one exists (the display answers the
// GUI size otherwise); filled by the renderer.
extern bool (*g_pAppSurfaceSize)(int32_t* width, int32_t* height);

// The GUI width and height display_get_gui_width/height answer.
int32_t Display_GetGUIWidth();
int32_t Display_GetGUIHeight();
// A window point in GUI coordinates (gestures and device_mouse_*_to_gui).
void Gesture_TransformPoint(float x, float y, float* gx, float* gy);

void OS_RegisterBuiltins();

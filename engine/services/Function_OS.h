// The OS, device and display questions of the "Zabro.." area, and the GUI
// layer's size and scale. The area's other rows are in
// Function_Platform and Function_Digests.
#pragma once

#include <cstdint>

// The GUI width and height display_get_gui_width/height answer, from the GUI
// settings (input/IO_Mapping.h), the application surface or the display.
int32_t Display_GetGUIWidth();
int32_t Display_GetGUIHeight();

void OS_RegisterBuiltins();

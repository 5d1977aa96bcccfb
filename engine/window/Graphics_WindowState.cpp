// The window folder's state record.
#include "window/Graphics_WindowState.h"

GR_WindowState g_GR_Window;

void GR_Window_ResetState() { g_GR_Window = GR_WindowState{}; }

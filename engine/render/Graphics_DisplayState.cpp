// The display's state (see Graphics_DisplayState.h).
#include "render/Graphics_DisplayState.h"

GR_DisplayState g_GR_Display;

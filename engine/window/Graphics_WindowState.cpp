// The window folder's state record.
#include "window/Graphics_WindowState.h"

#include "platform/Window_State.h"

// Defines the one window record, resets it by assigning a fresh one, and reads the client size
// elsewhere.
GR_WindowState g_GR_Window;

void WindowState_ResetState() { g_GR_Window = GR_WindowState{}; }

int32_t WindowState_GetWidth()
{
    return g_SharedRunnerBlock.clientWidth;
}

int32_t WindowState_GetHeight()
{
    return g_SharedRunnerBlock.clientHeight;
}

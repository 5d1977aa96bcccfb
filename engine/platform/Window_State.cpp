#include "platform/Window_State.h"

#include <new>

// A page of its own, so that the shared mapping can be placed over it.
alignas(4096) uint8_t g_SharedRunnerBlockPage[4096];
SharedRunnerBlock& g_SharedRunnerBlock = *new (g_SharedRunnerBlockPage) SharedRunnerBlock();
int32_t DisplayChangeCountdown = 0;
WindowSettings g_WindowSettings;
WindowState g_WindowState;
bool (*g_pWindowPumpMessages)() = nullptr;

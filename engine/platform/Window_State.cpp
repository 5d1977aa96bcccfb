#include "platform/Window_State.h"

SharedRunnerBlock g_SharedRunnerBlock;
int32_t DisplayChangeCountdown = 0;
WindowSettings g_WindowSettings;
WindowState g_WindowState;
bool (*g_pWindowPumpMessages)() = nullptr;

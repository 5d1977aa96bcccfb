/*
 * Defines the hook pointers, null at start so that callers can test them.
 */
#include "core/Debug_Hooks.h"

void (*g_pDebugEchoHook)(int32_t type, const char* text) = nullptr;
bool (*g_ErrorDebuggerHook)(const char* text) = nullptr;
void (*g_DebugModalHook)(bool begin, bool notice) = nullptr;
ResourceCountHooks g_ResourceCountHooks;

// The overlay's flag words and settings; the built-ins that set them are in
// Function_DebugOverlay.cpp.
#include "debug/Debug_OverlayFlags.h"

uint32_t DebugOverlayFlags = 0;
uint32_t DebugOverlayCollapsedFlags = 0;
float DebugOverlayScale = 1.0f;
float DebugOverlayAlpha = 0.8f;

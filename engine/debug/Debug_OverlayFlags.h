// The debug overlay's flag words and settings, and the built-ins that open
// and close it (show_debug_overlay, show_debug_log, is_debug_overlay_open).
#pragma once

#include <cstdint>

enum : uint32_t {
    DEBUG_OVERLAY_OPEN = 0x40000000,
    DEBUG_OVERLAY_FPS = 0x2,
    DEBUG_OVERLAY_LOG = 0x4,
    DEBUG_OVERLAY_AUDIO = 0x10,
    DEBUG_OVERLAY_SYNC_GROUP = 0x20,
    DEBUG_OVERLAY_TEXTURE_GROUPS = 0x80,
    DEBUG_OVERLAY_VIEWS = 0x100,
};

extern uint32_t DebugOverlayFlags;           // windows shown (and the overlay itself)
extern uint32_t DebugOverlayCollapsedFlags;  // windows collapsed
extern float DebugOverlayScale;
extern float DebugOverlayAlpha;

// Attaches the built-ins that open and close it (Function_DebugOverlay.cpp).
void DebugOverlay_RegisterBuiltins();

// The built-ins of the "Misc.." area that open and close the debug overlay
// and its log: show_debug_overlay, is_debug_overlay_open, show_debug_log.
#include <cmath>

#include "core/Code_Function.h"
#include "core/RValue.h"
#include "debug/Debug_OverlayFlags.h"

namespace {

constexpr uint32_t kOverlayFpsOpen = DEBUG_OVERLAY_OPEN | DEBUG_OVERLAY_FPS;
constexpr uint32_t kOverlayLogOpen = DEBUG_OVERLAY_OPEN | DEBUG_OVERLAY_LOG;

bool Overlay_Given(int32_t argc, RValue* args, int32_t i) { return argc > i && KindOf(&args[i]) != VALUE_UNDEFINED; }

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Every argument is read before a setting changes: one that cannot be
    // read raises a script error, and the call that failed would have opened
    // or closed the overlay all the same.
    const bool enable = ZBGetBool(args, 0);
    const bool minimisedGiven = Overlay_Given(argc, args, 1);
    const bool minimised = minimisedGiven && ZBGetBool(args, 1);
    const bool scaleGiven = Overlay_Given(argc, args, 2);
    const double scale = scaleGiven ? ZBGetReal(args, 2) : 0;
    const bool alphaGiven = Overlay_Given(argc, args, 3);
    const double alpha = alphaGiven ? ZBGetReal(args, 3) : 0;
    if (enable) {
        DebugOverlayFlags |= kOverlayFpsOpen;
        DebugOverlayCollapsedFlags |= kOverlayFpsOpen;
    } else {
        DebugOverlayFlags &= ~kOverlayFpsOpen;
    }
    if (minimisedGiven) {
        if (minimised) DebugOverlayCollapsedFlags |= kOverlayFpsOpen;
        else DebugOverlayCollapsedFlags &= ~DEBUG_OVERLAY_FPS;
    }
    if (scaleGiven)
        DebugOverlayScale = std::isnan(scale) ? 0.5f : static_cast<float>(std::fmin(std::fmax(scale, 0.5), 4.0));
    if (alphaGiven)
        DebugOverlayAlpha = std::isnan(alpha) ? 0.0f : static_cast<float>(std::fmin(std::fmax(alpha, 0.0), 1.0));
}

void F_ShowDebugLog(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (ZBGetBool(args, 0)) DebugOverlayFlags |= kOverlayLogOpen;
    else DebugOverlayFlags &= ~kOverlayLogOpen;
}

void F_IsDebugOverlayOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitBool(&result, (DebugOverlayFlags & DEBUG_OVERLAY_OPEN) != 0 ? 1 : 0);
}

const BuiltinFunctionRow kOverlayRows[] = {
    {"show_debug_overlay", F_ShowDebugOverlay, -1},
    {"is_debug_overlay_open", F_IsDebugOverlayOpen, 0},
    {"show_debug_log", F_ShowDebugLog, 1},
};

}  // namespace

void DebugOverlay_RegisterBuiltins() { Function_Attach(kOverlayRows); }

// The debug folder's record: the overlay built-ins, and the texture-group
// window of the overlay opened and closed for the texture group built-ins.
#include "core/Module_Record.h"
#include "debug/Debug_OverlayFlags.h"
#include "render/Texture_LoadManager.h"

namespace {

void DebugModule_Hooks()
{
    g_pTextureGroupDebugWindow = [](bool show) {
        if (show) DebugOverlayFlags |= DEBUG_OVERLAY_OPEN | 0x80u;
        else DebugOverlayFlags &= ~0x80u;
    };
}

}  // namespace

extern const ModuleRecord g_DebugModule;
constinit const ModuleRecord g_DebugModule = {
    .name = "debug",
    .attachFunctions = DebugOverlay_RegisterBuiltins,
    .wireHooks = DebugModule_Hooks,
};

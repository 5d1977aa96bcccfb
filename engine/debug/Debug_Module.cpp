// The debug folder's record: the overlay built-ins, the texture-group window
// of the overlay opened and closed for the texture group built-ins, and the
// console output collected for the overlay's log, the flag word the audio
// debug built-ins replace, and the source lines of run-time error reports.
#include "audio/Audio_Interface.h"
#include "core/Error.h"
#include "core/Module_Record.h"
#include "core/VM_State.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkLines.h"
#include "debug/Debug_Log.h"
#include "debug/Debug_OverlayBackend.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "input/IO_State.h"
#include "library/Async_Queue.h"
#include "platform/Console.h"
#include "render/Texture_LoadManager.h"

namespace {

// An error report's source line: an interpreter run's place in its running
// code (a script it called, inside the call), by the side file's line data.
bool DebugModule_ErrorSourceLine(const StackTraceNode* node, int32_t* line, std::string* text)
{
    if (node->line != STACKTRACE_LINE_INTERPRETED) return false;
    const VMState* st = VMState_OfTraceNode(node);
    return st->frame != nullptr && Debug_SourceLineAt(st->frame->codeEntry, st->currentPc, line, text);
}

void DebugModule_Hooks()
{
    g_ErrorSourceLineHook = DebugModule_ErrorSourceLine;
    g_OverlayLogHook = DebugLog_AppendOutput;
    g_IOStepHooks.typedChar = DebugOverlay_AddInputChar;
    // The buttons clicked in the last frame run in this frame's asynchronous step, in click order.
    g_pAsyncQueuedActions = DebugButton_RunActions;
    Debug_LinkWireHooks();
    // audio_debug and audio_sync_group_debug replace the whole flag word.
    Audio_SetDebugWindowSink([](uint32_t flags) { DebugOverlayFlags = flags; });
    g_pTextureGroupDebugWindow = [](bool show) {
        if (show) DebugOverlayFlags |= DEBUG_OVERLAY_OPEN | DEBUG_OVERLAY_TEXTURE_GROUPS;
        else DebugOverlayFlags &= ~DEBUG_OVERLAY_TEXTURE_GROUPS;
    };
}

void DebugModule_Builtins()
{
    DebugOverlay_RegisterBuiltins();
    DebugView_RegisterBuiltins();
}

void DebugModule_Reset()
{
    DebugView_Reset();
    Ref_Reset();
    // Each game of the process starts with the overlay as a fresh process
    // has it: closed, unscaled, nothing collapsed. Left over, the game
    // before's windows (and the menu bar) would show in the next one.
    DebugOverlayFlags = 0;
    DebugOverlayCollapsedFlags = 0;
    DebugOverlayScale = 1.0f;
    DebugOverlayAlpha = 0.8f;
}

}  // namespace

extern const ModuleRecord g_DebugModule;
constinit const ModuleRecord g_DebugModule = {
    .name = "debug",
    .reset = DebugModule_Reset,
    .attachFunctions = DebugModule_Builtins,
    .wireHooks = DebugModule_Hooks,
};

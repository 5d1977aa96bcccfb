// The hooks debug output reaches other subsystems through: the debugger
// link's echo of debug texts, and the resource counts debug_event prints.
// They live here, low in the layers, so that the modules that send texts or
// fill a count need not include the debug built-ins above them.
#pragma once

#include <cstdint>

// The debugger link queues show_debug_message and debug_event texts here when
// it is up (type 1, taken verbatim). Null: no echo.
// Filled by debug/Debug_Link.cpp (Debug_LinkWireHooks).
extern void (*g_pDebugEchoHook)(int32_t type, const char* text);

// With a debugger connected the link takes a run-time error instead of the
// error dialog (Error_ShowDialog): it holds the game paused until the
// debugger resumes it and returns true, and the dialog answers false. Null:
// no debugger link.
// Filled by debug/Debug_Link.cpp (Debug_LinkWireHooks).
extern bool (*g_ErrorDebuggerHook)(const char* text);

// A modal dialog opens (begin) or has closed while the game waits on it; the
// debugger link keeps its server pumped meanwhile. notice: the dialog is one
// the debugger is told of ("Show modal dialog"). Null: no debugger link.
// Filled by debug/Debug_Link.cpp (Debug_LinkWireHooks).
extern void (*g_DebugModalHook)(bool begin, bool notice);

// Counts of resources kept by subsystems above the debug built-ins; each
// answers the live count and, through the pointers, the highest live index
// and the table's size. A null entry counts as none.
using ResourceCountFn = int32_t (*)(int32_t* lastIndex, int32_t* allocated);
struct ResourceCountHooks {
    ResourceCountFn audioEmitters = nullptr;
    ResourceCountFn particleSystems = nullptr;
    ResourceCountFn particleTypes = nullptr;
    int32_t (*surfaces)() = nullptr;
    int32_t (*particleEmitters)() = nullptr;
    int32_t (*timeSources)() = nullptr;
    int32_t (*sprites)() = nullptr;
    int32_t (*fonts)() = nullptr;
    int32_t (*rooms)() = nullptr;
    int32_t (*timelines)() = nullptr;
};
// Filled by the modules that own the counts, when they attach their built-ins
// (audio/Function_SoundEmitter.cpp, render/Function_Surface.cpp,
// sprites/Function_SpriteAsset.cpp, particles/Function_Particle.cpp,
// animation/Function_TimeSource.cpp and Function_TimeLine.cpp), and by
// runner/Run_RunnerModule.cpp (RunnerModule_Hooks: fonts, rooms).
extern ResourceCountHooks g_ResourceCountHooks;

// The engine's modules as the runner sees them: one constant list of module
// records in attach order, walked to reset, start, register the chunk readers
// and attach the built-ins of every module.
#pragma once

#include "core/Module_Record.h"

// Constant records, no state: outside the runner's state record.
extern const ModuleRecord g_CoreModule;
extern const ModuleRecord g_ObjectsModule;
extern const ModuleRecord g_RoomsModule;
extern const ModuleRecord g_RenderModule;
extern const ModuleRecord g_WindowModule;
extern const ModuleRecord g_InputModule;
extern const ModuleRecord g_PhysicsModule;
extern const ModuleRecord g_SpritesModule;
extern const ModuleRecord g_TextModule;
extern const ModuleRecord g_ParticlesModule;
extern const ModuleRecord g_LibraryModule;
extern const ModuleRecord g_AudioModule;
extern const ModuleRecord g_AnimationModule;
extern const ModuleRecord g_SceneModule;
extern const ModuleRecord g_ServicesModule;
extern const ModuleRecord g_ExtensionsModule;
extern const ModuleRecord g_VideoModule;
extern const ModuleRecord g_DebugModule;
extern const ModuleRecord g_RunnerModule;

// Per pass, at pre-initialisation.
void Run_ResetModules();
// Before the data file is read: every module's start, then its chunk readers.
void Run_StartModules();
void Run_RegisterChunkReaders();
// Every module attaches the bodies of its built-in functions and the
// accessors of its built-in variables by name and fills its hooks (again on
// each call).
void Run_AttachBuiltins();
// Enters every built-in area in its fixed order (called from the first pass
// over the data file, once the header has been read).
void InitTXSFunctions();

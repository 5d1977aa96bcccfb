#include "runner/Run_Modules.h"

#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/Variable_BuiltIn.h"
#include "net/Net_Socket.h"
#include "platform/Console.h"
#include "runner/Run_CommandLine.h"
#include "services/HighScore.h"

extern const ModuleRecord g_RollbackModule;
extern const ModuleRecord g_NetModule;

namespace {

// Today's attach order: a name two modules attach ends with the later body.
constexpr const ModuleRecord* kModules[] = {
    &g_CoreModule,    &g_ObjectsModule,   &g_RoomsModule,   &g_RenderModule,    &g_WindowModule, &g_InputModule,
    &g_PhysicsModule, &g_SpritesModule,   &g_TextModule,    &g_ParticlesModule, &g_LibraryModule, &g_AudioModule,   &g_NetModule,
    &g_AnimationModule, &g_SceneModule, &g_ServicesModule, &g_ExtensionsModule, &g_VideoModule, &g_DebugModule,
    &g_RollbackModule, &g_RunnerModule,
};

template <typename Member>
void CallEach(Member member)
{
    for (const ModuleRecord* record : kModules)
        if (record->*member) (record->*member)();
}

}  // namespace

void Run_ResetModules() { CallEach(&ModuleRecord::reset); }

void Run_StartModules()
{
    g_NetSettings.debug = g_RunState.launch.networkDebug;
    CallEach(&ModuleRecord::start);
}

void Run_RegisterChunkReaders() { CallEach(&ModuleRecord::chunkReaders); }

void Run_AttachBuiltins()
{
    for (const ModuleRecord* record : kModules) {
        // Each body and accessor remembers the record that attached it.
        Function_SetAttachingModule(record->name);
        Variable_BuiltIn_SetAttachingModule(record->name);
        if (record->attachFunctions) record->attachFunctions();
        if (record->attachVariables) record->attachVariables();
        if (record->wireHooks) record->wireHooks();
    }
    Function_SetAttachingModule(nullptr);
    Variable_BuiltIn_SetAttachingModule(nullptr);
}

void InitTXSFunctions()
{
    // Once per pass: shut-down frees the table, and a restart enters it again.
    Run_AttachBuiltins();
    // The camera built-ins come first, as pre-initialisation entered them.
    Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
    for (int32_t area = 0; area < BUILTIN_AREA_COUNT; ++area) {
        DebugConsole_Output("%s\n", g_BuiltinAreas[area].line);
        if (area == BUILTIN_AREA_HIGHSCORE) HighScore_Load();
        Function_AddArea(static_cast<BuiltinAreaId>(area));
    }
    DebugConsole_Output("Fini\n");
}

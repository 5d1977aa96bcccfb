// The animation folder's record: the time-line and time-source built-ins.
#include "animation/Function_TimeLine.h"
#include "animation/TimeSource.h"
#include "core/Module_Record.h"

extern const ModuleRecord g_AnimationModule;
constinit const ModuleRecord g_AnimationModule = {
    .name = "animation",
    .reset = TimeSource_FreeAll,
    .attachFunctions =
        [] {
            TimeLine_RegisterBuiltins();
            TimeSource_RegisterBuiltins();
        },
};

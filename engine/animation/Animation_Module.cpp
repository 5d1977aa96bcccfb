// The animation folder's record: the time-line built-ins.
#include "animation/Function_TimeLine.h"
#include "core/Module_Record.h"

extern const ModuleRecord g_AnimationModule;
constinit const ModuleRecord g_AnimationModule = {
    .name = "animation",
    .attachFunctions = TimeLine_RegisterBuiltins,
};

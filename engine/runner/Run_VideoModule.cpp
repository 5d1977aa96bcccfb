// The video player's record: its reset and the video built-ins.
#include "core/Module_Record.h"
#include "runner/Function_Video.h"
#include "runner/Run_Video.h"

extern const ModuleRecord g_VideoModule;
constinit const ModuleRecord g_VideoModule = {
    .name = "video",
    .reset = Video_Reset,
    .attachFunctions = Video_RegisterBuiltins,
};

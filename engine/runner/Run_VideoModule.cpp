// The video player's record: its reset, the video built-ins and its update
// after the draw.
#include "core/Module_Record.h"
#include "runner/Function_Video.h"
#include "runner/Run_Video.h"

namespace {

constexpr ModulePhase kVideoPhases[] = {{FramePhase::Video, [](const FrameContext&) { Video_Update(); }}};

}  // namespace

extern const ModuleRecord g_VideoModule;
constinit const ModuleRecord g_VideoModule = {
    .name = "video",
    .reset = Video_Reset,
    .attachFunctions = Video_RegisterBuiltins,
    .phases = kVideoPhases,
};

// The audio folder's record: the sound, audio and group readers and the sound
// built-ins.
#include "audio/Audio_Load.h"
#include "audio/Function_Sound.h"
#include "core/Module_Record.h"

extern const ModuleRecord g_AudioModule;
constinit const ModuleRecord g_AudioModule = {
    .name = "audio",
    .chunkReaders = Audio_RegisterChunkLoaders,
    .attachFunctions = Sound_RegisterBuiltins,
};

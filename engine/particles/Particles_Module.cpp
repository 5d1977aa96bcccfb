// The particles folder's record: every system and asset freed on each pass,
// the emitter and system readers and the built-ins.
#include "core/Module_Record.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Data.h"

extern const ModuleRecord g_ParticlesModule;
constinit const ModuleRecord g_ParticlesModule = {
    .name = "particles",
    .reset = Particle_ResetAll,
    .chunkReaders = Particle_RegisterChunkLoaders,
    .attachFunctions = Particle_RegisterBuiltins,
};

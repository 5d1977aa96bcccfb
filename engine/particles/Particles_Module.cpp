// The particles folder's record: every system and asset freed on each pass,
// the emitter and system readers, the built-ins, and the systems' step after
// the End Step events.
#include "core/Module_Record.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Data.h"
#include "particles/Particle_Main.h"

namespace {

constexpr ModulePhase kParticlesPhases[] = {
    {FramePhase::Particles, [](const FrameContext& frame) { ParticleSystem_UpdateAll(frame.stepDeltaUs); }},
};

}  // namespace

extern const ModuleRecord g_ParticlesModule;
constinit const ModuleRecord g_ParticlesModule = {
    .name = "particles",
    .reset = Particle_ResetAll,
    .chunkReaders = Particle_RegisterChunkLoaders,
    .attachFunctions = Particle_RegisterBuiltins,
    .phases = kParticlesPhases,
};

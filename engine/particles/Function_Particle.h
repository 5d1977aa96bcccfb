// The particle built-ins of the "Particle.." area: part_type_*, part_system_*,
// part_particles_*, part_emitter_*, effect_* and particle_get_info. Each
// converts its arguments, checks the handles it is given (reference values of
// the particle kinds, or plain ids) and calls the particle module.
#pragma once

#include <cstdint>

constexpr uint32_t REFTYPE_PARTICLE_SYSTEM_ASSET = 0x100000D;
constexpr uint32_t REFTYPE_PARTICLE_SYSTEM = 0x4000004;
constexpr uint32_t REFTYPE_PARTICLE_EMITTER = 0x4000008;
constexpr uint32_t REFTYPE_PARTICLE_TYPE = 0x4000010;

void ParticleFunctions_Attach();

// The whole particle module: every system, type, asset and cached effect
// dropped (a new game; FreeAll also frees the shape textures at shut-down);
// and its start-up registration, which fills the frame hook that steps every
// system after the End Step events, the layer hooks, the resource counts and
// the built-ins' bodies.
void Particle_ResetAll();
void Particle_FreeAll();
void Particle_RegisterBuiltins();

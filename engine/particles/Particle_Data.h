// Particle assets from the game data: "PSEM" emitter assets (each with the
// particle type made for it) and "PSYS" particle system assets, live systems
// made from an asset and one-off bursts of an asset at a point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CParticleEmitter;
struct WadChunk;

struct CParticleSystemAsset {
    std::string name;
    bool hasName;
    int32_t originX, originY;
    int32_t drawOrder;  // 0 oldest first
    bool globalSpace;
    int32_t index;
    std::vector<int32_t> emitters;  // emitter asset numbers, data order
};

bool ParticleEmitter_LoadChunk(const WadChunk& chunk);
bool ParticleSystem_LoadChunk(const WadChunk& chunk);
void Particle_RegisterChunkLoaders();
// Drops both asset tables (a new game data file).
void ParticleAsset_FreeAll();

int32_t ParticleSystemAsset_Count();
const CParticleSystemAsset* ParticleSystemAsset_Get(int32_t asset);
int32_t ParticleEmitterAsset_Count();
const CParticleEmitter* ParticleEmitterAsset_Get(int32_t number);

// Fills a new system (its id given) from the asset: draw order, space, and
// its emitters from the last listed to the first. False for a bad asset.
bool ParticleSystem_ApplyAsset(int32_t id, int32_t asset);
// A new system on no layer made from the asset; -1 for a bad asset.
int32_t ParticleSystem_CreateFromAsset(int32_t asset, bool persistent);
void ParticleSystem_Burst(int32_t id, float x, float y, int32_t asset);

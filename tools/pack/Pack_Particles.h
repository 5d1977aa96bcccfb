// Writers of the particle emitter and particle system chunks "PSEM", "PSYS".
// Both: {u32 unused word, u32 n, n x u32 record offset}. An emitter record is
// 236 bytes (the emitter's settings, then the particle type made for it); a
// system record is {u32 name string, i32 origin x, i32 origin y, i32 draw
// order (0 oldest first), i32 global space, i32 m, m x i32 emitter number}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PackForm.h"

struct PackParticleEmitter {
    std::string name;
    int32_t enabled = 1;
    int32_t mode = 0;  // 0 stream, 1 burst
    float number = 1;
    int32_t relative = 0;
    float delayMin = 0, delayMax = 0;
    int32_t delayUnit = 1;  // 0 seconds, 1 frames
    float intervalMin = 0, intervalMax = 0;
    int32_t intervalUnit = 1;
    int32_t distribution = 0;
    int32_t regionShape = 0;
    float regionX = 0, regionY = 0, regionWidth = 0, regionHeight = 0;  // centre and size
    // The particle type.
    int32_t sprite = -1;
    int32_t shape = 0;
    float frame = 0;
    int32_t animate = 1, stretch = 0, random = 0;
    uint32_t colours[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};  // top byte: alpha
    int32_t additive = 0;
    float lifeMin = 100, lifeMax = 100;
    float xscale = 1, yscale = 1;
    float sizeXMin = 1, sizeXMax = 1, sizeYMin = 1, sizeYMax = 1;
    float sizeXIncr = 0, sizeYIncr = 0, sizeXWiggle = 0, sizeYWiggle = 0;
    float speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
    float gravAmount = 0, gravDir = 270;
    float dirMin = 0, dirMax = 0, dirIncr = 0, dirWiggle = 0;
    float angMin = 0, angMax = 0, angIncr = 0, angWiggle = 0;
    int32_t angRelative = 0;
    int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;
};

struct PackParticleSystem {
    std::string name;
    int32_t originX = 0, originY = 0;
    int32_t drawOrder = 0;  // 0 oldest first
    int32_t globalSpace = 0;
    std::vector<int32_t> emitters;  // emitter asset numbers
};

// No records: an empty chunk.
void Pack_WritePSEM(PackForm& form, const std::vector<PackParticleEmitter>& emitters = {});
void Pack_WritePSYS(PackForm& form, const std::vector<PackParticleSystem>& systems = {});

// Ready-made effects: twelve canned particle effects in three sizes, made
// with 35 cached particle types in one of two shared systems (below and
// above the instances) or in a layer's own effect system. Speeds, size
// changes and gravities are scaled to the frame rate, lives the other way.
#pragma once

#include <cstdint>

enum : int32_t {
    EFFECT_EXPLOSION = 0,
    EFFECT_RING,
    EFFECT_ELLIPSE,
    EFFECT_FIREWORK,
    EFFECT_SMOKE,
    EFFECT_SMOKEUP,
    EFFECT_STAR,
    EFFECT_SPARK,
    EFFECT_FLARE,
    EFFECT_CLOUD,
    EFFECT_RAIN,
    EFFECT_SNOW,
};

// The shared systems (-1 until first needed).
extern int32_t g_EffectsBelow;
extern int32_t g_EffectsAbove;
// The game speed (frames per second) and the measured frame rate; the runner
// supplies them, and without them the effects run at factor 1.
// Filled by runner/Run_RunnerModule.cpp (RunnerModule_Hooks).
extern void (*g_pEffectFrameRates)(double* gameSpeed, double* measured);

void Effect_Init();
float Effect_SpeedFactor();
void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Clears the particles of the two shared systems.
void Effect_ClearAll();
// The effect system of the target room's layer (made on first use, not
// persistent); -1 when none can be made.
int32_t Effect_LayerSystem(int32_t layerId);
// The first dynamic layer at the depth in the target room, else a new one.
int32_t Effect_LayerAtDepth(int32_t depth);
// Forgets the cached types and shared systems (a new game).
void Effect_Reset();
// The cached type ids in their order (tests); empty before Effect_Init.
int32_t Effect_CachedType(int32_t n);

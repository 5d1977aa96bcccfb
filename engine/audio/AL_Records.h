// The records of the audio library: the context with its listener, and the
// sources and buffers it holds. Only the library itself, the mixer, the
// panning and the debug views read them, always under the context's lock.
#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <mutex>

#include "audio/AL.h"

struct ALbuffer {
    ALbuffer* next = nullptr;  // context list
    ALbuffer* prev = nullptr;
    ALbuffer* queueNext = nullptr;  // the one source queue this buffer is in
    ALbuffer* queuePrev = nullptr;
    const uint8_t* data = nullptr;  // the caller's samples, not copied
    uint32_t size = 0;              // bytes
    uint32_t format = 0;
    uint32_t frequency = 0;
    uint32_t loopStart = 0;  // frames
    uint32_t loopEnd = 0;    // frames
    uint32_t frameCount = 0;
    uint32_t flags = 0;  // ALBUFFER_OWNS_DATA
    uint32_t id = 0;
    char* label = nullptr;
};
constexpr uint32_t ALBUFFER_OWNS_DATA = 1;

// Nine per-speaker gains in device channel order, then the Doppler ratio.
struct ALgains {
    float gain[9] = {};
    float doppler = 0;
};

// What a source's block was mixed with: the advance moves it on by what was
// heard, whatever the game thread changed between the two.
struct ALmixedBlock {
    int32_t step = -1;  // -1: not in the block
    const ALbuffer* buffer = nullptr;  // the buffer current then, with its loop
    bool looping = false;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    bool collected = false;  // the block took the source up, heard or not
};

struct ALsource {
    ALsource* next = nullptr;  // live list; also the free list
    ALsource* prev = nullptr;
    ALbuffer* queueFirst = nullptr;
    ALbuffer* queueLast = nullptr;
    uint32_t buffersQueued = 0;
    uint32_t buffersProcessed = 0;
    uint32_t listenerMask = 1;
    uint32_t id = 0;
    uint32_t state = AL_INITIAL;
    bool justStarted = false;
    bool nonSpatial = false;
    ALgains mixerState;  // the gains of the last mixed block, for ramping
    int64_t playTimeStamp = 0;
    int32_t startDelay = 0;
    float pitch = 1.0f;
    float currentGain = 1.0f;
    float targetGain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = FLT_MAX;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    bool headRelative = false;
    bool looping = false;
    uint32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t playPosition = 0;      // frames into the current buffer
    uint32_t positionFraction = 0;  // 14 fractional bits
    bool positionSet = false;       // set by hand since the last block mixed
    float dopplerFactor = 1.0f;
    ALbuffer* currentBuffer = nullptr;
    uint32_t sourceType = AL_UNDETERMINED;
    float dopplerRatio = 0;  // in use for the block being mixed
    ALmixedBlock block;      // how the last block mixed it, for the advance by it
    CAudioBus* bus = nullptr;  // null: the main bus
};

struct ALCcontext {
    uint32_t distanceModel = AL_NONE;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    std::mutex lock;
    ALsource* sourcesHead = nullptr;
    ALsource* sourcesTail = nullptr;
    uint32_t nextSourceId = 1;
    ALsource* freeSources = nullptr;
    ALbuffer* buffersHead = nullptr;
    ALbuffer* buffersTail = nullptr;
    uint32_t nextBufferId = 1;
    ALCdevice_struct* device = nullptr;
};

// Emitters: positions that voices can play on, with falloff, gain, pitch,
// listener mask and the bus their voices mix into. The emitter table is
// indexed by the script handle; a freed emitter stays in its slot, inactive.
// The record and the table sit with the voices (Audio_Voice).
#pragma once

#include <cstdint>
#include <vector>

#include "audio/Audio_Voice.h"


// The active emitter at the index; none for -1, an inactive one, or an index
// outside the table (which is reported).
CAudioEmitter* Audio_GetEmitter(int32_t index);
// Shut-down: every emitter deleted.
void Audio_FreeEmitters();

// Script operations. Create reuses the first inactive slot (reset to its
// defaults, on the main bus) or appends one; the index.
int32_t Audio_CreateEmitter();
// Soft-stops the emitter's voices and makes its slot inactive.
void Audio_FreeEmitter(CAudioEmitter* emitter);
// The serial of the active emitter at the index, given when it was made; 0
// for an inactive slot or an index outside the table (not reported). Slots
// are reused: a holder of an index tells its own emitter from a later one.
uint32_t Audio_EmitterSerial(int32_t index);
// Setters that reach the emitter's live voices at once.
void Audio_EmitterFalloff(CAudioEmitter* emitter, float reference, float maximum, float factor);
// A falloff distance or factor as a source takes it: the source refuses one
// below 0 or not a number and would keep the one it had, so that is 0.
inline float Audio_FalloffValue(float value) { return value >= 0 ? value : 0.0f; }
void Audio_EmitterGain(CAudioEmitter* emitter, float gain);
void Audio_EmitterPitch(CAudioEmitter* emitter, float pitch);
void Audio_EmitterListenerMask(CAudioEmitter* emitter, uint32_t mask);
// The tick: each emitter's playing voices move to its position and velocity;
// voices that no longer play leave its list.
void Audio_UpdateEmitters();

// The process-wide pseudo-random generator: WELL512a (16 words of state,
// 32-bit output), seeded from a 16-bit linear congruential sequence. The state
// holds the seed-0 sequence from before the program's entry until the game
// reseeds it, and can be copied out and back whole (rollback frames, input
// playback). Used from the main thread only; not locked.
#pragma once

#include <cstdint>

struct RandomState {
    uint32_t words[16];
    int32_t index;  // 0..15, the current word
    int32_t seed;   // the last seed given to Random_SetSeed
};

// Fills the state from the seed; returns the seed.
uint32_t Random_SetSeed(uint32_t seed);
// The last seed given to Random_SetSeed (0 until then).
uint32_t Random_GetSeed();

uint32_t Random_Next();
// 0 .. |n| - 1. n = 0 gives 0 without drawing.
uint32_t Random_Int(int32_t n);
// [0, x).
double Random_Real(double x);

void Random_GetState(RandomState* out);
void Random_SetState(const RandomState* in);

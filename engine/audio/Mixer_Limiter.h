// The limiter of the mixer's output stage: keeps the mixed sum under
// MIXER_LIMIT_CEILING by turning the gain down smoothly, one gain for all the
// channels of a frame, rather than by bending or cutting the samples.
//
// The gain needed by each frame is ceiling / its largest sample. The gain
// applied falls along a straight ramp over the look-ahead window before every
// frame that needs it, so the frame lands at or under the ceiling and its
// neighbours below it (a peak is turned down, never flattened), and climbs
// back to 1 with the release time once the peaks have passed. The window looks
// ahead inside the block being mixed, so the limiter adds no delay; a peak
// within the first window of a block, which the block before could not see
// coming, is met by a steeper fall from the block's first frame. While no gain
// is reduced and no frame needs it, the block passes bit for bit. Non-finite
// samples (an effect that blew up) become 0.
#pragma once

#include <cstdint>

// About -0.45 dBFS: no output sample reaches full scale.
constexpr float MIXER_LIMIT_CEILING = 0.95f;
constexpr double MIXER_LIMIT_LOOKAHEAD_SECONDS = 0.001;
constexpr double MIXER_LIMIT_RELEASE_SECONDS = 0.1;
constexpr int32_t MIXER_LIMIT_WINDOW_MAX = 256;

// One output device's limiter, carried from block to block.
struct MixerLimiter {
    int32_t window = 0;  // the look-ahead in frames; 0 until the first block
    // The gain envelope of the previous block's last window - 1 frames,
    // oldest first; the frames of the next block average over them.
    // (Doubles: the release's steps near 1 are finer than a float resolves.)
    double history[MIXER_LIMIT_WINDOW_MAX] = {};
    double release = 1.0;   // the envelope at the previous block's last frame
    bool reducing = false;  // some of the above is below 1
};

// Limits one block of interleaved samples in place.
void Mixer_LimitBlock(MixerLimiter& limiter, float* samples, int32_t channels, int32_t frames, uint32_t frequency);

// A hearing fixture over Ogg sounds that tells a constant voice from a sync
// group's sine in what was mixed: the mean of the left channel and how far it
// swings around it.
#pragma once
#include <cmath>
#include <mutex>

#include "MixTap.h"
#include "OggSoundTest.h"

namespace Ck42Audio {

constexpr int32_t kHeardRate = 44100;

struct HeardTest : audiotest::Hearing<audiotest::OggSoundTest> {
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
    // The left channel over the last frames: its mean (the constant voice)
    // and how far it swings around that (the sync group's sine).
    void Heard(double* mean, double* swing, size_t frames = 4000)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        const size_t end = tap.samples.size() / 2;
        *mean = *swing = 0;
        if (end < frames) return;
        for (size_t i = end - frames; i < end; ++i) *mean += tap.samples[2 * i];
        *mean /= static_cast<double>(frames);
        for (size_t i = end - frames; i < end; ++i) {
            const double d = tap.samples[2 * i] - *mean;
            *swing += d * d;
        }
        *swing = std::sqrt(*swing / static_cast<double>(frames));
    }
};

}  // namespace Ck42Audio

#include "audio/Mixer_Limiter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Below this distance from 1 the released gain is 1 again (about -0.0001 dB),
// so the limiter goes back to passing samples bit for bit.
constexpr double LIMIT_RELEASED = 1e-5;

int32_t LimiterWindow(uint32_t frequency)
{
    const long frames = std::lround(static_cast<double>(frequency) * MIXER_LIMIT_LOOKAHEAD_SECONDS);
    return static_cast<int32_t>(std::clamp<long>(frames, 1, MIXER_LIMIT_WINDOW_MAX));
}

}  // namespace

void Mixer_LimitBlock(MixerLimiter& limiter, float* samples, int32_t channels, int32_t frames, uint32_t frequency)
{
    if (!samples || channels <= 0 || frames <= 0) return;
    const int32_t window = LimiterWindow(frequency);
    const int32_t held = window - 1;  // history frames a block's first frame averages over
    if (limiter.window != window) {
        limiter.window = window;
        std::fill(limiter.history, limiter.history + MIXER_LIMIT_WINDOW_MAX, 1.0);
        limiter.release = 1.0;
        limiter.reducing = false;
    }

    // The gain each frame needs; non-finite samples silenced.
    thread_local std::vector<float> need;
    need.resize(static_cast<size_t>(frames));
    float loudest = 0.0f;
    for (int32_t n = 0; n < frames; ++n) {
        float peak = 0.0f;
        for (int32_t c = 0; c < channels; ++c) {
            float& x = samples[static_cast<size_t>(n) * channels + c];
            if (!std::isfinite(x)) x = 0.0f;
            peak = std::max(peak, std::fabs(x));
        }
        need[n] = peak > MIXER_LIMIT_CEILING ? MIXER_LIMIT_CEILING / peak : 1.0f;
        loudest = std::max(loudest, peak);
    }
    if (!limiter.reducing && loudest <= MIXER_LIMIT_CEILING) return;

    // The envelope over the history frames, then over this block's: envelope
    // index held + n is frame n.
    thread_local std::vector<double> envelope;
    envelope.assign(static_cast<size_t>(held + frames), 1.0);
    std::copy(limiter.history, limiter.history + held, envelope.begin());
    // Each frame's need holds over the window that ends at it (reaching back
    // into the history for the first frames of the block).
    for (int32_t n = 0; n < frames; ++n) {
        if (need[n] >= 1.0f) continue;
        for (int32_t j = n; j <= n + held; ++j) envelope[j] = std::min<double>(envelope[j], need[n]);
    }
    // After a dip the envelope climbs back towards 1 no faster than the release.
    const double rise = 1.0 - std::exp(-1.0 / (MIXER_LIMIT_RELEASE_SECONDS * std::max<uint32_t>(frequency, 1)));
    double previous = held > 0 ? envelope[held - 1] : limiter.release;
    for (int32_t i = held; i < held + frames; ++i) {
        double back = previous + (1.0 - previous) * rise;
        if (back > 1.0 - LIMIT_RELEASED) back = 1.0;
        envelope[i] = std::min(envelope[i], back);
        previous = envelope[i];
    }
    // The gain of frame n is the mean of the envelope over its window
    // (envelope indices n to n + held): a straight ramp into each dip, which
    // ends at or under the need of every frame in it. The running sum keeps
    // the rounding of values near 1 long after they left the window, far more
    // than a huge peak's need (1e-28 and less), so the mean is held inside
    // [0, need]: every entry of the window is at most the frame's need.
    double sum = 0.0;
    for (int32_t i = 0; i < held; ++i) sum += envelope[i];
    for (int32_t n = 0; n < frames; ++n) {
        sum += envelope[n + held];
        const float gain = std::clamp(static_cast<float>(sum / window), 0.0f, need[n]);
        if (gain < 1.0f) {
            float* frame = samples + static_cast<size_t>(n) * channels;
            for (int32_t c = 0; c < channels; ++c) frame[c] *= gain;
        }
        sum -= envelope[n];
    }

    std::copy(envelope.end() - held, envelope.end(), limiter.history);
    limiter.release = envelope.back();
    limiter.reducing =
        limiter.release < 1.0 || std::any_of(limiter.history, limiter.history + held, [](double e) { return e < 1.0; });
}

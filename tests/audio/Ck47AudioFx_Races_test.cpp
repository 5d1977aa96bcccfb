// Parameters set on the game thread while the render thread processes: a
// filter's coefficients reach a block as one whole set, and a ramped
// parameter's new target is always ramped to, whatever the order in which the
// two threads get to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/Audio_Effect.h"
#include "audio/Audio_Filters.h"

namespace Ck47AudioFx {

// A set whose five values all carry n, each one differently, so that a set
// mixed from two publications is told from either.
BiquadCoefficients Ck47AudioFx_Set(int32_t n)
{
    const double v = n;
    return {v + 0.1, v + 0.2, v + 0.3, v + 0.4, v + 0.5};
}

bool Ck47AudioFx_Same(const BiquadCoefficients& a, const BiquadCoefficients& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// The two sides driven in a chosen order through the coefficient hand-over
// the filters use (W: the game thread publishes a new set; R: the render
// thread starts a block). The set a block holds must stay untouched by every
// publication made while the block runs, and each block must start on the
// latest whole set.
TEST(Ck47AudioFx, EveryBlockRunsOnOneWholeCoefficientSet)
{
    const char* const orders[] = {"R", "WR", "RWR", "RWWR", "RWWWR", "RWWWWWWWR", "WWWRRWRWRRWWR",
                                  "RWRWRWRWRWR", "WWWWWWWWWWRWWRWWWR"};
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        BiquadCoefficientSets sets;
        int32_t published = -1;  // -1: the starting set (a pass-through)
        const BiquadCoefficients* held = nullptr;
        BiquadCoefficients heldCopy;
        for (const char* op = order; *op; ++op) {
            if (*op == 'W') {
                sets.Publish(Ck47AudioFx_Set(++published));
                continue;
            }
            if (held) {
                EXPECT_TRUE(Ck47AudioFx_Same(*held, heldCopy)) << "a running block's set was written";
            }
            held = &sets.Acquire();
            heldCopy = *held;
            const BiquadCoefficients expected = published < 0 ? BiquadCoefficients{} : Ck47AudioFx_Set(published);
            EXPECT_TRUE(Ck47AudioFx_Same(*held, expected)) << "block " << (op - order) << " b0 " << held->b0;
        }
    }
}

// The same with two real threads, in no chosen order: every set the reader
// takes is one the writer published whole, and the sets never go back.
TEST(Ck47AudioFx, CoefficientSetsTakenDuringPublishingAreWhole)
{
    constexpr int32_t kSets = 20000;
    BiquadCoefficientSets sets;
    std::thread writer([&] {
        for (int32_t n = 0; n < kSets; ++n) sets.Publish(Ck47AudioFx_Set(n));
    });
    int32_t last = -1;
    int32_t mixed = 0;
    while (last < kSets - 1) {
        const BiquadCoefficients k = sets.Acquire();
        if (k.b0 == 1.0 && k.b1 == 0.0) continue;  // the starting set
        const int32_t n = static_cast<int32_t>(std::floor(k.b0));
        if (!Ck47AudioFx_Same(k, Ck47AudioFx_Set(n)) || n < last) ++mixed;
        last = std::max(last, n);
    }
    writer.join();
    EXPECT_EQ(mixed, 0);
}

// Samples of a sine through a filter in blocks, after each block the
// parameter changes the block's entry lists.
std::vector<float> Ck47AudioFx_Filtered(AudioEffect& filter, const std::vector<std::vector<float>>& changesPerBlock)
{
    constexpr int32_t kFrames = 256;
    std::vector<float> out;
    int64_t frame = 0;
    for (const std::vector<float>& changes : changesPerBlock) {
        std::vector<float> block(2 * kFrames);
        for (int32_t f = 0; f < kFrames; ++f, ++frame)
            block[static_cast<size_t>(2 * f)] = block[static_cast<size_t>(2 * f + 1)] =
                static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(frame)) + 0.3 * std::sin(0.9 * static_cast<double>(frame)));
        filter.Process(block.data(), 2, kFrames);
        out.insert(out.end(), block.begin(), block.end());
        for (size_t i = 0; i + 1 < changes.size(); i += 2)
            filter.SetParam(static_cast<int32_t>(changes[i]), changes[i + 1]);
    }
    return out;
}

// From outside: the last of several changes made between two blocks is what
// the next block is filtered with, also over many blocks (the hand-over's sets
// go round), for each filter kind.
TEST(Ck47AudioFx, TheLastParameterChangeBeforeABlockIsWhatItIsFilteredWith)
{
    const double parameters[] = {0, 500, 2, 4};
    const struct {
        const char* name;
        std::shared_ptr<AudioEffect> (*make)(const double*);
    } kinds[] = {
        {"lpf", [](const double* p) -> std::shared_ptr<AudioEffect> { return std::make_shared<LPF2Effect>(p, 4); }},
        {"hpf", [](const double* p) -> std::shared_ptr<AudioEffect> { return std::make_shared<HPF2Effect>(p, 4); }},
        {"peak", [](const double* p) -> std::shared_ptr<AudioEffect> { return std::make_shared<PeakEQEffect>(p, 4); }},
        {"hishelf", [](const double* p) -> std::shared_ptr<AudioEffect> { return std::make_shared<HiShelfEffect>(p, 4); }},
        {"loshelf", [](const double* p) -> std::shared_ptr<AudioEffect> { return std::make_shared<LoShelfEffect>(p, 4); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Direct: one change per parameter before each block. Roundabout: the
        // same ends, reached through other values set just before.
        std::vector<std::vector<float>> direct, roundabout;
        for (int32_t b = 0; b < 12; ++b) {
            const float freq = 200.0f + 700.0f * static_cast<float>(b % 5);
            const float q = 1.0f + static_cast<float>(b % 3);
            const float gain = 0.25f + static_cast<float>(b % 4);
            direct.push_back({1, freq, 2, q, 3, gain});
            std::vector<float> longWay;
            for (int32_t detour = 0; detour < b % 4; ++detour)
                longWay.insert(longWay.end(), {1, 9000.0f - 100.0f * static_cast<float>(detour), 2, 50, 3, 8});
            longWay.insert(longWay.end(), {3, gain, 1, freq, 2, q});
            roundabout.push_back(longWay);
        }
        const std::shared_ptr<AudioEffect> a = kind.make(parameters), b = kind.make(parameters), still = kind.make(parameters);
        const std::vector<float> once = Ck47AudioFx_Filtered(*a, direct);
        const std::vector<float> detoured = Ck47AudioFx_Filtered(*b, roundabout);
        const std::vector<float> unchanged = Ck47AudioFx_Filtered(*still, std::vector<std::vector<float>>(12));
        ASSERT_EQ(once.size(), detoured.size());
        int32_t differ = 0;
        for (size_t i = 0; i < once.size(); ++i) differ += once[i] != detoured[i];
        EXPECT_EQ(differ, 0);
        // And the changes were heard at all: after the first block the output
        // is not the one of the unchanged filter.
        EXPECT_FALSE(std::equal(once.begin() + 512, once.end(), unchanged.begin() + 512));
        for (float v : once) ASSERT_TRUE(std::isfinite(v));
    }
}

// The game thread's set of a ramped parameter is two steps, target then
// request; the test stores them apart, with render frames between (through
// the ramp's own members, the seam), at the moments a ramp may be in: never
// started, running, and on its last frame. The value must not move until the
// request is seen, and then ramp to the new target over the ramp's length.
TEST(Ck47AudioFx, ATargetStoredBeforeItsRequestIsSeenIsStillRamped)
{
    const struct {
        const char* name;
        float start;
        float first;        // a target set (whole) beforehand; start: none
        int32_t framesRun;  // frames of that ramp run before the late store
        float late;
    } cases[] = {
        {"settled", 0.2f, 0.2f, 0, 1.0f},
        {"settled after a ramp", 0.0f, 2.0f, AudioRamp::LENGTH + 5, 0.5f},
        {"on the ramp's last frame", 0.0f, 1.0f, AudioRamp::LENGTH, 5.0f},
        {"mid ramp", 0.0f, 1.0f, 300, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRamp ramp(c.start);
        if (c.first != c.start) ramp.Set(c.first);
        float v = c.start;
        for (int32_t f = 0; f < c.framesRun; ++f) v = ramp.Next();
        // The target is stored; its request is not counted yet.
        ramp.target.store(c.late, std::memory_order_relaxed);
        // Until the request is seen, the running ramp goes on (or the value
        // stays): it never reaches the late target, and never jumps.
        float largestStep = 0;
        const float firstStep = std::fabs(c.first - c.start) / AudioRamp::LENGTH;
        for (int32_t f = 0; f < 3; ++f) {
            const float next = ramp.Next();
            largestStep = std::max(largestStep, std::fabs(next - v));
            v = next;
        }
        EXPECT_LE(largestStep, firstStep + 1e-5f);
        EXPECT_NE(v, c.late);
        // The request arrives: a ramp from where the value is.
        ramp.requests.fetch_add(1, std::memory_order_release);
        const float from = v;
        const float step = (c.late - from) / AudioRamp::LENGTH;
        for (int32_t f = 1; f <= AudioRamp::LENGTH; ++f) {
            v = ramp.Next();
            ASSERT_NEAR(v, from + step * static_cast<float>(f), 5e-4f) << f;
        }
        EXPECT_EQ(ramp.Next(), c.late);
    }
}

}  // namespace Ck47AudioFx

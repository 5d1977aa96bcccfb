// Parameters set on the game thread while the render thread processes: a
// filter's coefficients reach a block as one whole set, whatever the order in
// which the two threads get to them.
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

}  // namespace Ck47AudioFx

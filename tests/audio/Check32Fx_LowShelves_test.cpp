// Shelves set near the lowest frequencies with a deep cut or a large boost:
// their poles sit within a float step of 1, yet what they do to a steady
// level is plain (a high shelf passes it unchanged, a low shelf multiplies it
// by its gain), and they must settle there rather than build up on their own.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "StructTest.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "audio/Audio_Effect.h"

namespace check32fxlowshelves {

struct Check32FxLowShelves : audiotest::StructTest {
    void SetUp() override
    {
        StructTest::SetUp();
        Start();
        Frame(0);
    }
};

// `seconds` of a steady 0.25 through the main bus's pass in the mixer's
// blocks: the largest output sample (infinity once one is not finite) and the
// last one.
std::pair<double, double> Check32FxSteadyThroughMain(int32_t seconds)
{
    constexpr int32_t kBlock = 512;
    const int64_t total = 48000LL * seconds;
    double loudest = 0, last = 0;
    std::vector<float> out(2 * kBlock);
    for (int64_t start = 0; start < total; start += kBlock) {
        std::lock_guard<std::mutex> lock(MixerMutex);
        CAudioBusManager& manager = *g_pAudioBusManager;
        manager.PrepareBuffers(2, 2, kBlock);
        float* in = manager.MainBus()->Buffer().Data();
        for (int32_t i = 0; i < 2 * kBlock; ++i) in[i] = 0.25f;
        std::fill(out.begin(), out.end(), 0.0f);
        manager.MixBuses(out.data(), 2, kBlock);
        for (float v : out)
            loudest = std::isfinite(v) ? std::max(loudest, std::fabs(static_cast<double>(v))) : INFINITY;
        last = out.back();
    }
    return {loudest, last};
}

TEST_F(Check32FxLowShelves, ASteadyLevelSettlesAtTheShelfsGainWithoutBuildingUp)
{
    struct {
        int32_t kind;
        double freq, q, gain;
        double settled;  // the level after ten seconds; negative: still ringing
        double bound;    // no sample above this
    } rows[] = {
        // A gain of 0 is stored as 0.000001 (-120 dB above the corner).
        {AUDIO_EFFECT_HI_SHELF, 50, 1, 0, 0.25, 0.3},
        {AUDIO_EFFECT_HI_SHELF, 20, 2, 0, 0.25, 0.6},
        {AUDIO_EFFECT_LO_SHELF, 20, 1, 10000, 2500, 3000},
        // A q of 100 at 10 Hz rings for minutes after the level starts.
        {AUDIO_EFFECT_HI_SHELF, 10, 100, 0, -1, 1},
    };
    for (const auto& r : rows) {
        ZBObjectBase* shelf = Effect(r.kind, {{"freq", r.freq}, {"q", r.q}, {"gain", r.gain}});
        ASSERT_NE(shelf, nullptr);
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Struct(shelf), 0));
        const auto [loudest, last] = Check32FxSteadyThroughMain(10);
        EXPECT_LT(loudest, r.bound) << "kind " << r.kind << " at " << r.freq << " Hz, q " << r.q;
        if (r.settled >= 0) {
            EXPECT_NEAR(last, r.settled, 0.01 * r.settled) << "kind " << r.kind << " at " << r.freq << " Hz";
        }
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Undefined(), 0));
    }
}

}  // namespace check32fxlowshelves

// Filters on devices slower than 40 kHz, where a filter frequency capped at
// half the output rate lands on the rate's upper edge: the main bus's chain
// must stay bounded there, for seconds of sound.
#include <cmath>
#include <vector>

#include "StructTest.h"
#include "audio/AL.h"
#include "audio/AL_Device.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "audio/Audio_Effect.h"

namespace fxaudioedgefilters {

struct FxAudioEdgeFilters : audiotest::StructTest {
    void SetUp() override
    {
        StructTest::SetUp();
        Start();
        Frame(0);
    }
    // `seconds` of a 1 kHz sine (0.25) plus a tone at half the rate (0.1)
    // through the main bus's pass, in blocks as the mixer makes them; the
    // largest output sample's size (infinity once one is not finite).
    static double LoudestThroughMain(uint32_t rate, int32_t seconds)
    {
        constexpr int32_t kBlockFrames = 512;
        const int64_t total = static_cast<int64_t>(rate) * seconds;
        double loudest = 0;
        std::vector<float> out(2 * kBlockFrames);
        for (int64_t start = 0; start < total; start += kBlockFrames) {
            std::lock_guard<std::mutex> lock(MixerMutex);
            CAudioBusManager& manager = *g_pAudioBusManager;
            manager.PrepareBuffers(2, 2, kBlockFrames);
            float* in = manager.MainBus()->Buffer().Data();
            for (int32_t f = 0; f < kBlockFrames; ++f) {
                const int64_t n = start + f;
                const float s = static_cast<float>(0.25 * std::sin(6.283185307179586 * 1000.0 * n / rate) +
                                                   (n % 2 ? 0.1 : -0.1));
                in[2 * f] = in[2 * f + 1] = s;
            }
            std::fill(out.begin(), out.end(), 0.0f);
            manager.MixBuses(out.data(), 2, kBlockFrames);
            for (float v : out) loudest = std::isfinite(v) ? std::max(loudest, std::fabs(static_cast<double>(v))) : INFINITY;
        }
        return loudest;
    }
};

// Every kind that is capped this way, and the equaliser whose high cut sits at
// 20 kHz unless told otherwise: a filter passes or shapes the two tones, it
// never rings up on its own.
TEST_F(FxAudioEdgeFilters, AFilterAtHalfASlowOutputRateStaysBounded)
{
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    const uint32_t deviceRate = device->frequency;
    struct {
        uint32_t rate;
        int32_t kind;
        std::vector<std::pair<const char*, double>> members;
        double bound;
    } rows[] = {
        {22050, AUDIO_EFFECT_LPF2, {{"cutoff", 20000}}, 1.0},
        {32000, AUDIO_EFFECT_LPF2, {{"cutoff", 20000}, {"q", 100}}, 1.0},
        {22050, AUDIO_EFFECT_EQ, {}, 2.0},
        {32000, AUDIO_EFFECT_PEAK_EQ, {{"freq", 20000}, {"gain", 0.000001}}, 1.0},
        {22050, AUDIO_EFFECT_HI_SHELF, {{"freq", 20000}, {"q", 100}, {"gain", 0.000001}}, 1.0},
    };
    for (const auto& r : rows) {
        device->frequency = r.rate;
        ZBObjectBase* effect = r.kind == AUDIO_EFFECT_EQ ? Effect(r.kind, {}, false) : Effect(r.kind, r.members);
        ASSERT_NE(effect, nullptr);
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Struct(effect), 0));
        EXPECT_LT(LoudestThroughMain(r.rate, 4), r.bound) << r.rate << " kind " << r.kind;
        EXPECT_FALSE(Write(AudioBus_GetMain(), "effects", Undefined(), 0));
    }
    device->frequency = deviceRate;
}

}  // namespace fxaudioedgefilters

// A delay's time ramped by a member write: the ramp's float steps may pass
// their target, and the read position must stay inside the delay line.
#include <cmath>
#include <vector>

#include "StructTest.h"
#include "audio/AL.h"
#include "audio/AL_Device.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_BusStruct.h"
#include "audio/Audio_DelayReverb.h"

namespace fxaudioedgedelay {

struct FxAudioEdgeDelay : audiotest::StructTest {
    void SetUp() override
    {
        StructTest::SetUp();
        Start();
        Frame(0);
    }
    // `frames` frames of a steady 0.5 through the effect, in mixer-sized
    // blocks; the samples of the last block.
    static std::vector<float> Feed(AudioEffect& effect, int64_t frames)
    {
        constexpr int64_t kBlockFrames = 1024;
        std::vector<float> block;
        for (int64_t done = 0; done < frames;) {
            const int32_t n = static_cast<int32_t>(std::min(kBlockFrames, frames - done));
            block.assign(static_cast<size_t>(2 * n), 0.5f);
            effect.Process(block.data(), 2, n);
            done += n;
        }
        return block;
    }
};

// From 2.012 s to 0 the 720 float steps end about a frame below 0 (found by
// stepping the ramp as the effect does). The test times that last step to the
// frame the write position is at the line's end, where a read one frame
// ahead of it falls past the line.
TEST_F(FxAudioEdgeDelay, ARampedTimeReadsInsideTheLine)
{
    ALCdevice_struct* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    const uint32_t deviceRate = device->frequency;
    device->frequency = 48000;
    RValue created = Call("audio_bus_create", {});
    ZBObjectBase* bus = ObjectOf(created);
    ZBObjectBase* delay = Effect(AUDIO_EFFECT_DELAY, {{"time", 2.012}, {"feedback", 0}, {"mix", 1}});
    EXPECT_FALSE(Write(bus, "effects", Struct(delay), 0));
    // The bus has no emitter, so only this test runs its instance.
    const std::shared_ptr<AudioEffect> placed = g_pAudioBusManager->FindBus(AudioBus_IdOf(bus))->GetEffect(0);
    ASSERT_NE(placed, nullptr);
    constexpr int64_t kLineFrames = 48000 * 5 + 1;
    Feed(*placed, kLineFrames - 1 - (AudioRamp::LENGTH - 1));
    EXPECT_FALSE(Write(delay, "time", N(0)));
    const std::vector<float> ramped = Feed(*placed, AudioRamp::LENGTH + 8);
    // Time 0 is one frame late: the line holds 0.5 everywhere by now.
    for (size_t i = 0; i < ramped.size(); ++i) EXPECT_EQ(ramped[i], 0.5f) << i;
    device->frequency = deviceRate;
}

}  // namespace fxaudioedgedelay

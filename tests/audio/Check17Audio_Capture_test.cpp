// Capture packets holding samples that are not numbers or infinite, as a
// driver could deliver them: they reach the ring as bounded 16-bit samples
// (a value that is not a number counts as -1 on either side of a pair).
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "audio/AL_Capture.h"

namespace {

// A device without an endpoint, recording floats at 16 kHz (one output
// sample per frame).
struct Check17FloatDevice : ALCdevice_capture {
    explicit Check17FloatDevice(uint32_t channelCount)
    {
        captureRate = 16000;
        channels = channelCount;
        bits = 32;
        ring = new CaptureRing(32000 * 2);
        CaptureStart();
    }
};

TEST(Check17AudioCapture, SamplesThatAreNotNumbersArriveBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* name;
        uint32_t channels;
        std::vector<float> frame;
        int16_t expected;
    } rows[] = {
        {"stereo, left not a number", 2, {nan, 0.5f}, static_cast<int16_t>((-32767.0f + 0.5f * 32767.0f) * 0.5f)},
        {"stereo, right not a number", 2, {0.5f, nan}, static_cast<int16_t>((0.5f * 32767.0f - 32767.0f) * 0.5f)},
        {"stereo, both not numbers", 2, {nan, nan}, -32767},
        {"stereo, infinities", 2, {inf, inf}, 32767},
        {"stereo, negative infinities", 2, {-inf, -inf}, -32767},
        {"stereo, plain", 2, {0.25f, 0.5f}, static_cast<int16_t>((0.25f * 32767 + 0.5f * 32767) * 0.5f)},
        {"mono, not a number", 1, {nan}, -32767},
        {"mono, infinity", 1, {inf}, 32767},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Check17FloatDevice device(r.channels);
        constexpr uint32_t kFrames = 64;
        std::vector<float> samples;
        for (uint32_t f = 0; f < kFrames; ++f) samples.insert(samples.end(), r.frame.begin(), r.frame.end());
        std::vector<uint8_t> packet(samples.size() * sizeof(float));
        memcpy(packet.data(), samples.data(), packet.size());
        device.CapturePacket(packet.data(), kFrames);
        ASSERT_EQ(device.CaptureAvailable(), kFrames);
        std::vector<int16_t> out(kFrames);
        ASSERT_EQ(device.CaptureRead(reinterpret_cast<uint8_t*>(out.data()), kFrames), kFrames * 2);
        for (uint32_t i = 0; i < kFrames; ++i) ASSERT_EQ(out[i], r.expected) << i;
    }
}

}  // namespace

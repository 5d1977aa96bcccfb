// Capture packets larger than the conversion area: every frame they hold
// reaches the ring, whatever the delivered format.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "audio/AL_Capture.h"

namespace {

// A device without an endpoint, recording, in the given delivered format.
struct PacketDevice : ALCdevice_capture {
    PacketDevice(uint32_t rate, uint32_t channelCount, uint32_t bitCount)
    {
        captureRate = rate;
        channels = channelCount;
        bits = bitCount;
        ring = new CaptureRing(32000 * 2);
        CaptureStart();
    }
};

TEST(StreamCheckRecording, LargePacketsReachTheRingWhole)
{
    constexpr uint32_t kFrames = 6000;  // more than the converted area holds
    struct {
        uint32_t rate, channels, bits, expected;
    } rows[] = {
        {16000, 1, 16, kFrames},
        {8000, 1, 16, 2 * kFrames},
        {16000, 1, 32, kFrames},
        {8000, 2, 32, 2 * kFrames},
        {48000, 1, 16, kFrames / 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.rate << " Hz, " << r.channels << " ch, " << r.bits << " bits");
        PacketDevice device(r.rate, r.channels, r.bits);
        std::vector<uint8_t> packet(static_cast<size_t>(kFrames) * r.channels * (r.bits / 8));
        // Every frame holds its own index (about a tenth of full scale at most).
        for (uint32_t f = 0; f < kFrames; ++f)
            for (uint32_t c = 0; c < r.channels; ++c) {
                const size_t at = (static_cast<size_t>(f) * r.channels + c) * (r.bits / 8);
                if (r.bits == 16) {
                    const int16_t v = static_cast<int16_t>(f);
                    memcpy(packet.data() + at, &v, 2);
                } else {
                    const float v = static_cast<float>(f) / 32767.0f;
                    memcpy(packet.data() + at, &v, 4);
                }
            }
        device.CapturePacket(packet.data(), kFrames);
        EXPECT_EQ(device.CaptureAvailable(), r.expected);
        std::vector<int16_t> out(r.expected);
        EXPECT_EQ(device.CaptureRead(reinterpret_cast<uint8_t*>(out.data()), r.expected), r.expected * 2);
        // The last sample comes from the end of the packet: nothing was skipped.
        EXPECT_GE(out.back(), static_cast<int16_t>(kFrames - 4));
        for (size_t i = 1; i < out.size(); ++i) ASSERT_GE(out[i], out[i - 1]) << i;
    }
}

}  // namespace

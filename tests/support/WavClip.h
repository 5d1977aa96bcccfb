// A PCM WAV clip written byte by byte, for the video player's sound-only tests.
#pragma once

#include <cstdint>
#include <vector>

// A WAV file of `frames` samples: 8 kHz, mono, 16-bit, a quiet square wave.
constexpr uint32_t kWavClipRate = 8000;
inline std::vector<uint8_t> WavClip_Square(uint32_t frames)
{
    const uint32_t bytes = frames * 2;
    std::vector<uint8_t> out;
    auto text = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    text("RIFF");
    u32(36 + bytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kWavClipRate);
    u32(kWavClipRate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i) u16((i / 20) % 2 ? 1000 : static_cast<uint16_t>(-1000));
    return out;
}

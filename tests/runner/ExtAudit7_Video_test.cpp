// The video player on clips written here byte by byte: sound-only clips are
// handed on at their own pace, not all at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sys/video/SysVideo.h"

namespace {

// A PCM WAV file of the given length: 8 kHz, mono, 16-bit, a quiet square wave.
std::vector<uint8_t> ExtAudit7Wav(int32_t seconds)
{
    const uint32_t rate = 8000, frames = rate * static_cast<uint32_t>(seconds), bytes = frames * 2;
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
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(bytes);
    for (uint32_t i = 0; i < frames; ++i) u16((i / 20) % 2 ? 1000 : static_cast<uint16_t>(-1000));
    return out;
}

struct ExtAudit7SoundCount {
    std::atomic<int64_t> frames{0};
    std::atomic<bool> ended{false};
};

TEST(ExtAudit7Video, ASoundOnlyClipIsHandedOnAtItsOwnPace)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("extaudit7_sound_" + std::to_string(getpid()) + ".wav"))
                                 .string();
    {
        const std::vector<uint8_t> wav = ExtAudit7Wav(4);
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(wav.data(), 1, wav.size(), f);
        fclose(f);
    }
    std::string why;
    SysVideoReader* reader = SysVideo_OpenReader(path.c_str(), why);
    ASSERT_NE(reader, nullptr) << why;
    EXPECT_EQ(SysVideo_Width(reader), 0);
    ExtAudit7SoundCount count;
    const SysVideoSink sink{&count, [](void*, const uint8_t*, int32_t, int32_t) {},
                            [](void* user, const int16_t*, int32_t frames) {
                                static_cast<ExtAudit7SoundCount*>(user)->frames += frames;
                            },
                            [](void* user, SysVideoEvent event) {
                                if (event != SysVideoEvent::Started) static_cast<ExtAudit7SoundCount*>(user)->ended = true;
                            }};
    const auto opened = std::chrono::steady_clock::now();
    SysVideoPlayer* player = SysVideo_Play(reader, sink);
    for (int i = 0; i < 2000 && count.frames == 0 && !count.ended; ++i) std::this_thread::yield();
    for (int i = 0; i < 2000 && count.frames == 0 && !count.ended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read before the time is taken: what was handed on by then.
    const int64_t handed = count.frames;
    const bool ended = count.ended;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    SysVideo_Stop(player);
    std::filesystem::remove(path);
    ASSERT_GT(handed, 0);
    // Ahead of the clock by a moment at most, never the whole four seconds at once.
    EXPECT_LE(static_cast<double>(handed), (elapsed + 1.0) * SYSVIDEO_SAMPLE_RATE) << elapsed;
    EXPECT_FALSE(ended && elapsed < 3.0) << elapsed;
}

}  // namespace

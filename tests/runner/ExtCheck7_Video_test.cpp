// The video player on clips written here byte by byte: sound-only clips are
// handed on at their own pace, not all at once, and tell their position; a
// clip whose own clock begins later than 0 plays from its beginning at once.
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

#include "WavClip.h"
#include "sys/video/SysVideo.h"

namespace {

// An FLV file of sound alone: tags of 10 ms of 44.1 kHz 16-bit mono PCM,
// the first one stamped at firstMs.
std::vector<uint8_t> ExtCheck7Flv(uint32_t firstMs, int tags)
{
    std::vector<uint8_t> out = {'F', 'L', 'V', 1, 4, 0, 0, 0, 9, 0, 0, 0, 0};
    const uint32_t samples = 441, size = 1 + samples * 2;
    for (int t = 0; t < tags; ++t) {
        const uint32_t ms = firstMs + 10 * static_cast<uint32_t>(t);
        const uint8_t head[11] = {8,
                                  static_cast<uint8_t>(size >> 16),
                                  static_cast<uint8_t>(size >> 8),
                                  static_cast<uint8_t>(size),
                                  static_cast<uint8_t>(ms >> 16),
                                  static_cast<uint8_t>(ms >> 8),
                                  static_cast<uint8_t>(ms),
                                  static_cast<uint8_t>(ms >> 24),
                                  0,
                                  0,
                                  0};
        out.insert(out.end(), head, head + 11);
        out.push_back(0x3E);  // PCM, 44.1 kHz, 16-bit, mono
        for (uint32_t i = 0; i < samples; ++i) {
            const uint16_t v = (i / 20) % 2 ? 1000 : static_cast<uint16_t>(-1000);
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
        const uint32_t previous = 11 + size;
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(previous >> (8 * i)));
    }
    return out;
}

std::string ExtCheck7WriteClip(const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("extcheck7_" + std::to_string(getpid()) + name)).string();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return "";
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// The first sound of a clip stamped from 5 s on comes at the clip's time 0,
// not 5 s in (which playing would first wait for); a seek counts from there too.
TEST(ExtCheck7Video, TimesCountFromWhereTheClipsOwnClockBegins)
{
    const std::string path = ExtCheck7WriteClip(".flv", ExtCheck7Flv(5000, 60));
    ASSERT_FALSE(path.empty());
    std::string why;
    SysVideoReader* reader = SysVideo_OpenReader(path.c_str(), why);
    ASSERT_NE(reader, nullptr) << why;
    SysVideoOut out;
    EXPECT_EQ(SysVideo_Read(reader, false, out), SysVideoRead::Sound);
    EXPECT_EQ(out.ptsUs, 0);
    EXPECT_EQ(SysVideo_Read(reader, false, out), SysVideoRead::Sound);
    EXPECT_EQ(out.ptsUs, 10000);
    ASSERT_TRUE(SysVideo_Rewind(reader, 300000));
    EXPECT_EQ(SysVideo_Read(reader, false, out), SysVideoRead::Sound);
    EXPECT_GE(out.ptsUs, 0);
    EXPECT_LE(out.ptsUs, 300000);
    SysVideo_CloseReader(reader);
    std::filesystem::remove(path);
}

struct ExtCheck7SoundCount {
    std::atomic<int64_t> frames{0};
    std::atomic<bool> ended{false};
};

TEST(ExtCheck7Video, ASoundOnlyClipIsHandedOnAtItsOwnPaceAndTellsItsPosition)
{
    const std::string path = ExtCheck7WriteClip(".wav", WavClip_Square(4 * kWavClipRate));
    ASSERT_FALSE(path.empty());
    std::string why;
    SysVideoReader* reader = SysVideo_OpenReader(path.c_str(), why);
    ASSERT_NE(reader, nullptr) << why;
    EXPECT_EQ(SysVideo_Width(reader), 0);
    ExtCheck7SoundCount count;
    const SysVideoSink sink{&count, [](void*, const uint8_t*, int32_t, int32_t) {},
                            [](void* user, const int16_t*, int32_t frames) {
                                static_cast<ExtCheck7SoundCount*>(user)->frames += frames;
                            },
                            [](void* user, SysVideoEvent event) {
                                if (event != SysVideoEvent::Started) static_cast<ExtCheck7SoundCount*>(user)->ended = true;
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
    // Without pictures the position follows the sound.
    for (int i = 0; i < 2000 && SysVideo_PositionUs(player) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int64_t position = SysVideo_PositionUs(player);
    SysVideo_Stop(player);
    std::filesystem::remove(path);
    ASSERT_GT(handed, 0);
    // Ahead of the clock by a moment at most, never the whole four seconds at once.
    EXPECT_LE(static_cast<double>(handed), (elapsed + 1.0) * SYSVIDEO_SAMPLE_RATE) << elapsed;
    EXPECT_FALSE(ended && elapsed < 3.0) << elapsed;
    EXPECT_GT(position, 0);
}

// A clip that gives nothing, played looping, ends: rewinding it gives nothing
// again, and the player once went round for ever with no start to tell of it.
TEST(ExtCheck7Video, AnEmptyClipPlayedLoopingEnds)
{
    const std::string path = ExtCheck7WriteClip("_empty.wav", WavClip_Square(0));
    ASSERT_FALSE(path.empty());
    std::string why;
    SysVideoReader* reader = SysVideo_OpenReader(path.c_str(), why);
    ASSERT_NE(reader, nullptr) << why;
    ExtCheck7SoundCount count;
    const SysVideoSink sink{&count, [](void*, const uint8_t*, int32_t, int32_t) {},
                            [](void*, const int16_t*, int32_t) {},
                            [](void* user, SysVideoEvent event) {
                                if (event != SysVideoEvent::Started) static_cast<ExtCheck7SoundCount*>(user)->ended = true;
                            }};
    SysVideoPlayer* player = SysVideo_Play(reader, sink, true);
    for (int i = 0; i < 5000 && !count.ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool ended = count.ended;
    SysVideo_Stop(player);
    std::filesystem::remove(path);
    EXPECT_TRUE(ended);
}

}  // namespace

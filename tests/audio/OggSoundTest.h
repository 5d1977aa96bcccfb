// A running audio core with Ogg sounds made by the test: the channel slots
// run on the main thread (stepped by the virtual clock) unless a test turns
// polling off.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "OggFixture.h"
#include "SoundTest.h"
#include "audio/Audio_Ogg.h"
#include "platform/LoadSave.h"

namespace audiotest {

constexpr int32_t KIND_STREAMED = 100;
constexpr int32_t KIND_COMPRESSED = 102;
constexpr int32_t KIND_DECODED_AT_LOAD = 103;

struct OggSoundTest : SoundTest {
    std::vector<std::string> files;

    void SetUp() override
    {
        SoundTest::SetUp();
        OggPlayer_SetMainThreadPolling(true);
    }
    void TearDown() override
    {
        SoundTest::TearDown();
        OggPlayer_SetMainThreadPolling(false);
        for (const std::string& f : files) unlink(f.c_str());
    }
    // A sound of the kind over the Ogg bytes (streamed: from a file of them).
    int32_t AddOgg(const char* fileName, const std::vector<uint8_t>& ogg, int32_t kind)
    {
        EXPECT_FALSE(ogg.empty());
        std::vector<uint8_t> stored(4);
        const uint32_t n = static_cast<uint32_t>(ogg.size());
        memcpy(stored.data(), &n, 4);
        stored.insert(stored.end(), ogg.begin(), ogg.end());
        data.push_back(std::make_unique<std::vector<uint8_t>>(std::move(stored)));
        std::string path;
        if (kind == KIND_STREAMED) {
            path = WriteTempFile(ogg, ".ogg");
            files.push_back(path);
        }
        SoundDesc d;
        d.fileName = fileName;
        d.kind = kind;
        d.path = kind == KIND_STREAMED ? path.c_str() : nullptr;
        Audio_AddSound(&d);
        g_AudioSoundAssets.back()->storedData = data.back()->data();
        return static_cast<int32_t>(g_AudioSoundAssets.size()) - 1;
    }
    double Position(int32_t id) { return Number("audio_sound_get_track_position", {N(id)}); }
    // Frames until the sound's playback-ended event; -1 when none came.
    int32_t FramesUntilEnd(int32_t limit)
    {
        for (int32_t frame = 1; frame <= limit; ++frame) {
            Frame();
            for (const auto& e : SeenEvents())
                if (e.sub == 80) return frame;
        }
        return -1;
    }
};

// An Ogg sound test whose save area is a folder of its own, where streams
// made by name find the files SaveFile puts there.
struct SavedOggTest : OggSoundTest {
    std::string folder;

    void SetUp() override
    {
        OggSoundTest::SetUp();
        char name[] = "/tmp/ostrel_oggsaveXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        LoadSave_SetSaveFolder((folder + "/").c_str());
    }
    void TearDown() override
    {
        OggSoundTest::TearDown();
        LoadSave_SetSaveFolder(nullptr);
        rmdir(folder.c_str());
    }
    void SaveFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        files.push_back(path);
    }
};

}  // namespace audiotest

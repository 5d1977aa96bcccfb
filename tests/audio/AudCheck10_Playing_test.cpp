// Sounds that play while game code hands their built-ins values it should
// not: buffer sounds given pitches, gains and track positions that are not
// numbers or far out of range, and a stream made by name from a file cut
// short. The mix is rendered and read back: it stays finite, and what can be
// heard is heard.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"

namespace {

using audiotest::EncodeOgg;
using audiotest::SinePcm;

struct AudCheck10Playing : audiotest::Hearing<audiotest::OggSoundTest> {
    std::vector<int16_t> pcm = std::vector<int16_t>(48000, 8192);
    int32_t buffer = -1;
    std::string folder;

    void SetUp() override
    {
        OggSoundTest::SetUp();
        EnterArea(BUILTIN_AREA_BUFFERS);
        buffer = Buffer_CreateFromMemory(reinterpret_cast<uint8_t*>(pcm.data()),
                                         static_cast<int32_t>(pcm.size() * sizeof(int16_t)), false, buffer_fixed, 1);
        char name[] = "/tmp/ostrel_aud10XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        LoadSave_SetSaveFolder((folder + "/").c_str());
    }
    void TearDown() override
    {
        OggSoundTest::TearDown();
        Buffer_FreeAll();
        LoadSave_SetSaveFolder(nullptr);
        rmdir(folder.c_str());
    }
    void Save(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        files.push_back(path);
    }
    // Mixed samples from frame `from` on that are not finite or beyond full scale.
    size_t Aud10_OutOfRange(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        size_t n = 0;
        for (size_t i = 2 * from; i < tap.samples.size(); ++i)
            n += !(std::fabs(tap.samples[i]) <= 1.0f);
        return n;
    }
    size_t Aud10_Ended() const
    {
        size_t n = 0;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents()) n += e.sub == 80;
        return n;
    }
};

// Each value reaches a voice of a one-second buffer sound that plays: the
// queries answer numbers in range, and the mix stays finite and in range.
// A voice still playing after its pitch and gain go back to 1 is heard at its
// plain level again.
TEST_F(AudCheck10Playing, HostileSettingsOnAPlayingBufferSoundKeepTheMixFinite)
{
    StartHearing();
    const double sound =
        Number("audio_create_buffer_sound", {N(buffer), N(buffer_s16), N(48000), N(0), N(96000), N(0)});
    ASSERT_GE(sound, AUDIO_BUFFER_SOUND_BASE);
    const char* setters[] = {"audio_sound_pitch", "audio_sound_gain", "audio_sound_set_track_position"};
    for (const char* setter : setters) {
        for (const double value : {std::nan(""), double(INFINITY), -double(INFINITY), 1e30, -1.0}) {
            SCOPED_TRACE(testing::Message() << setter << " " << value);
            const int32_t voice = PlaySound(static_cast<int32_t>(sound));
            ASSERT_GE(voice, AUDIO_VOICE_BASE);
            Frame();
            const size_t from = tap.Frames();
            std::vector<RValue> args = {N(voice), N(value)};
            if (setter == setters[1]) args.push_back(N(0));
            Call(setter, std::move(args));
            Frame();
            Frame();
            EXPECT_GT(tap.Frames(), from);
            EXPECT_EQ(Aud10_OutOfRange(from), 0u);
            const double pitch = Number("audio_sound_get_pitch", {N(voice)});
            EXPECT_TRUE(pitch >= 0.0039 - 1e-6 && pitch <= 256) << pitch;
            EXPECT_GE(Number("audio_sound_get_gain", {N(voice)}), 0);
            const double position = Number("audio_sound_get_track_position", {N(voice)});
            EXPECT_TRUE(position >= 0 && position <= 1) << position;
            if (Number("audio_is_playing", {N(voice)}) == 1) {
                Number("audio_sound_pitch", {N(voice), N(1)});
                Number("audio_sound_gain", {N(voice), N(1), N(0)});
                // The first block after the change ramps to the new gain.
                for (int32_t frame = 0; frame < 4; ++frame) Frame();
                EXPECT_NEAR(tap.Level(0), audiotest::kPlainVoiceLevel, 1e-3);
            }
            Number("audio_stop_sound", {N(voice)});
            Frame();
        }
    }
    EXPECT_TRUE(Number("audio_free_buffer_sound", {N(sound)}));
    EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0);
}

// A stream file cut short plays the pages it holds whole, at its length, and
// ends once; a track position that is not a number on its voice starts it
// again from the beginning.
TEST_F(AudCheck10Playing, AStreamCutShortPlaysWhatItHoldsAndEndsOnce)
{
    const std::vector<uint8_t> ogg = EncodeOgg(SinePcm(44100 * 3, 1, 44100), 1, 44100);
    ASSERT_FALSE(ogg.empty());
    Save("cut.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(ogg.size() - 100)));
    StartHearing();
    const double stream = Number("audio_create_stream", {testval::Str("cut.ogg")});
    ASSERT_GE(stream, AUDIO_STREAM_BASE);
    const double length = Number("audio_sound_length", {N(stream)});
    // The last page is cut: the whole pages before it hold less than the three seconds.
    EXPECT_GT(length, 2.0);
    EXPECT_LT(length, 3.0);
    const int32_t voice = PlaySound(static_cast<int32_t>(stream));
    ASSERT_GE(voice, AUDIO_VOICE_BASE);
    const size_t from = tap.Frames();
    EXPECT_GT(FramesUntilEnd(300), 0);
    EXPECT_NEAR(static_cast<double>(tap.SoundingSince(from)), length * 48000, 0.02 * 48000);
    EXPECT_EQ(Aud10_OutOfRange(from), 0u);
    EXPECT_EQ(Aud10_Ended(), 1u);
    EXPECT_EQ(audiotest::SeenEvents().back().wasStopped, 0);

    audiotest::SeenEvents().clear();
    const int32_t again = PlaySound(static_cast<int32_t>(stream));
    for (int32_t frame = 0; frame < 30; ++frame) Frame();
    Number("audio_sound_set_track_position", {N(again), N(std::nan(""))});
    Frame();
    Frame();
    const double position = Number("audio_sound_get_track_position", {N(again)});
    EXPECT_TRUE(position >= 0 && position < 0.2) << position;
    EXPECT_EQ(Number("audio_destroy_stream", {N(stream)}), 1);
    Frame();
    EXPECT_EQ(Aud10_Ended(), 1u);
    EXPECT_EQ(Number("audio_destroy_stream", {N(stream)}), -1);
}

}  // namespace

// Arguments a script may compute by mistake, heard through the mix: a buffer
// index that is no number names no buffer for a buffer sound or a play
// queue, and a start offset that is no number plays from the start without
// an error put down to the play.
#include <cmath>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

namespace Ck44Snd {

struct Ck44SndArguments : audiotest::Hearing<audiotest::OggSoundTest> {
    std::vector<std::vector<uint8_t>> pieces;

    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::Hearing<audiotest::OggSoundTest>::TearDown();
        Buffer_FreeAll();
    }
    // A fixed script buffer of 16-bit mono frames at one level.
    int32_t Ck44Snd_Piece(int16_t level, size_t frames)
    {
        pieces.push_back(audiotest::Le16(std::vector<int16_t>(frames, level)));
        return Buffer_CreateFromMemory(pieces.back().data(), static_cast<int32_t>(pieces.back().size()), false,
                                       buffer_fixed, 1);
    }
    void Ck44Snd_Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Frame();
    }
};

// Buffer 0 exists; each call is given NaN where its buffer goes. Each is
// refused as naming no buffer, buffer 0 is left unheld, and nothing sounds.
TEST_F(Ck44SndArguments, ABufferIndexThatIsNoNumberNamesNoBuffer)
{
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    const int32_t first = Ck44Snd_Piece(8192, 4800);
    ASSERT_EQ(first, 0);
    const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
    ASSERT_GE(queue, AUDIO_QUEUE_BASE);
    struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } rows[] = {
        {"audio_create_buffer_sound", {NAN, buffer_s16, 48000, 0, 9600, 0}, "audio_create_buffer_sound: invalid buffer id"},
        {"audio_queue_sound", {queue, NAN, 0, 9600}, "audio_queue_sound: invalid buffer id"},
    };
    g_ErrorSuppress = true;  // each refusal is a script error
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        g_ErrorFlag = false;
        std::vector<RValue> args;
        for (const double a : r.args) args.push_back(N(a));
        EXPECT_EQ(Number(r.name, std::move(args)), -1);
        EXPECT_TRUE(g_ErrorFlag);
        EXPECT_EQ(Buffer_Get(first)->m_pendingOperations, 0);
    }
    g_ErrorSuppress = false;
    ASSERT_GE(Number("audio_play_sound", {N(queue), N(1), N(0)}), AUDIO_VOICE_BASE);
    EXPECT_EQ(Number("audio_exists", {N(AUDIO_BUFFER_SOUND_BASE)}), 0);
    Ck44Snd_Frames(3);
    EXPECT_EQ(tap.SoundingSince(0), 0u);
    // The same buffer given by its index plays.
    const double sound = Number("audio_create_buffer_sound", {N(first), N(buffer_s16), N(48000), N(0), N(9600), N(0)});
    ASSERT_EQ(sound, AUDIO_BUFFER_SOUND_BASE);
    ASSERT_GE(PlaySound(static_cast<int32_t>(sound)), AUDIO_VOICE_BASE);
    Ck44Snd_Frames(2);
    EXPECT_NEAR(tap.Level(0) / audiotest::kPlainVoiceLevel, 1, 1e-3);
}

// audio_play_sound given an offset of NaN plays from the start, in memory and
// decoded while playing, with no library error on the console.
TEST_F(Ck44SndArguments, AStartOffsetThatIsNoNumberPlaysFromTheStart)
{
    const int32_t wave = AddWave("ck44snd_wave.wav", 48000);
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(44100, 1, 44100), 1, 44100);
    const int32_t compressed = AddOgg("ck44snd_compressed.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    for (const int32_t snd : {wave, compressed}) {
        SCOPED_TRACE(snd == wave ? "wave" : "compressed");
        const int32_t v = PlaySound(snd, 1, {N(1), N(NAN)});
        ASSERT_GE(v, AUDIO_VOICE_BASE);
        Ck44Snd_Frames(3);
        EXPECT_EQ(Number("audio_is_playing", {N(v)}), 1);
        // Three frames in, near the start.
        EXPECT_LT(Position(v), 0.1);
        if (snd == wave) {
            EXPECT_NEAR(tap.Level(0) / audiotest::kPlainVoiceLevel, 1, 1e-3);
        }
        Call("audio_stop_sound", {N(v)});
        Ck44Snd_Frames(5);
    }
    EXPECT_EQ(Release().find("OpenAL error"), std::string::npos) << Release();
}

}  // namespace Ck44Snd

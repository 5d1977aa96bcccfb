// Ogg Vorbis sounds on the silent device and the virtual clock: whole
// decoding at load, the channel slots that decode compressed and streamed
// sounds while they play (loop points, seeks, pauses before the first block),
// streams, the channel threads running on threads of their own, and fed on
// the virtual clock's time under a whole game's silent output.
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "OggSoundTest.h"
#include "audio/AL_Device.h"

namespace {

using audiotest::EncodeOgg;
using audiotest::SeenEvents;
using audiotest::SinePcm;

using audiotest::KIND_COMPRESSED;
using audiotest::KIND_DECODED_AT_LOAD;
using audiotest::KIND_STREAMED;
using OggSounds = audiotest::OggSoundTest;

TEST_F(OggSounds, DecodedAtLoadIntoOneBufferOfTwoBytesASample)
{
    const int32_t mono = AddOgg("snd_mono.ogg", EncodeOgg(SinePcm(44100, 1, 44100), 1, 44100), KIND_DECODED_AT_LOAD);
    const int32_t stereo =
        AddOgg("snd_stereo.ogg", EncodeOgg(SinePcm(22050, 2, 44100), 2, 44100), KIND_DECODED_AT_LOAD);
    const int32_t three = AddOgg("snd_three.ogg", EncodeOgg(SinePcm(4410, 3, 44100), 3, 44100), KIND_DECODED_AT_LOAD);
    Start();
    struct {
        int32_t sound;
        int32_t size, channels;
    } rows[] = {{mono, 88200, 1}, {stereo, 88200, 2}};
    for (const auto& r : rows) {
        const int32_t buffer = g_AudioSoundAssets[static_cast<size_t>(r.sound)]->alBuffer;
        ASSERT_GT(buffer, 0);
        int32_t size = 0, channels = 0, bits = 0;
        alGetBufferi(static_cast<uint32_t>(buffer), AL_SIZE, &size);
        alGetBufferi(static_cast<uint32_t>(buffer), AL_CHANNELS, &channels);
        alGetBufferi(static_cast<uint32_t>(buffer), AL_BITS, &bits);
        EXPECT_EQ(size, r.size);
        EXPECT_EQ(channels, r.channels);
        EXPECT_EQ(bits, 16);
    }
    EXPECT_NEAR(Number("audio_sound_length", {N(mono)}), 1.0, 1e-6);
    EXPECT_NE(Release().find("Decoding ogg snd_mono.ogg ...\n"), std::string::npos);
    // More than two channels cannot be held by one buffer: refused, nothing plays.
    EXPECT_EQ(g_AudioSoundAssets[static_cast<size_t>(three)]->alBuffer, 0);
    EXPECT_NE(Release().find("cannot decode ogg snd_three.ogg (3 channels"), std::string::npos);
    EXPECT_EQ(PlaySound(three), -1);
    EXPECT_GT(PlaySound(mono), 0);
}

// The account counts what each sound holds: a WAV and Ogg decoded at load by
// their samples in the buffer, Ogg music by the encoded bytes it plays from.
TEST_F(OggSounds, TheAccountCountsDecodedSamplesAndEncodedMusic)
{
    AddWave("snd_wave.wav", 1000);
    AddOgg("snd_whole.ogg", EncodeOgg(SinePcm(4410, 1, 44100), 1, 44100), KIND_DECODED_AT_LOAD);
    const std::vector<uint8_t> music = EncodeOgg(SinePcm(8820, 2, 44100), 2, 44100);
    AddOgg("snd_music.ogg", music, KIND_COMPRESSED);
    Audio_AddSound(nullptr);  // an empty slot holds nothing
    Start();
    const AudioSoundAccount a = Audio_SoundAccount();
    EXPECT_EQ(a.sounds, 3);
    EXPECT_EQ(a.decoded, 2);
    EXPECT_EQ(a.decodedBytes, 1000u * 2 + 4410u * 2);
    EXPECT_EQ(a.decodedWhilePlaying, 1);
    EXPECT_EQ(a.encodedBytes, music.size());
}

TEST_F(OggSounds, DamagedDataIsRefusedWithTheDecodersCode)
{
    std::vector<uint8_t> ogg = EncodeOgg(SinePcm(4410, 1, 44100), 1, 44100);
    for (size_t i = 0; i < ogg.size(); ++i) ogg[i] = static_cast<uint8_t>(i * 7);
    const int32_t decoded = AddOgg("snd_bad.ogg", ogg, KIND_DECODED_AT_LOAD);
    const int32_t compressed = AddOgg("snd_bad2.ogg", ogg, KIND_COMPRESSED);
    Start();
    EXPECT_EQ(g_AudioSoundAssets[static_cast<size_t>(decoded)]->alBuffer, 0);
    EXPECT_NE(Release().find("opening ogg stream for snd_bad.ogg\n"), std::string::npos);
    EXPECT_EQ(PlaySound(decoded), -1);
    // A compressed sound fails on its channel: the voice ends and the thread's message follows.
    const int32_t voice = PlaySound(compressed);
    ASSERT_GT(voice, 0);
    Frame();
    Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
    EXPECT_NE(Release().find("Error (thread index 0): ov_open_callbacks returned"), std::string::npos);
}

TEST_F(OggSounds, EachKindPlaysAndEndsInTime)
{
    // 0.5 s at 44.1 kHz; the end comes once the last block has played.
    const std::vector<uint8_t> ogg = EncodeOgg(SinePcm(22050, 1, 44100), 1, 44100);
    for (int32_t kind : {KIND_STREAMED, KIND_COMPRESSED, KIND_DECODED_AT_LOAD}) {
        SCOPED_TRACE(kind);
        Audio_FreeSounds();
        SeenEvents().clear();
        const int32_t snd = AddOgg("snd_half.ogg", ogg, kind);
        Start();
        Frame(0);
        const int32_t voice = PlaySound(snd);
        ASSERT_GT(voice, 0);
        Frame();
        Frame();
        EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
        const int32_t ended = FramesUntilEnd(60);
        EXPECT_GE(ended, 29);
        EXPECT_LE(ended, 34);
        Frame();
        EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
        EXPECT_NEAR(Number("audio_sound_length", {N(snd)}), 0.5, 1e-6);
        Audio_Shutdown();
    }
}

TEST_F(OggSounds, ALoopBetweenItsPointsReportsPositionsInsideIt)
{
    // Stereo, 3 s: the loop of 1.0-2.0 s turns inside one 4,096-frame block.
    const int32_t snd = AddOgg("snd_loop.ogg", EncodeOgg(SinePcm(3 * 44100, 2, 44100), 2, 44100), KIND_COMPRESSED);
    Start();
    Call("audio_sound_loop_end", {N(snd), N(2.0)});
    Call("audio_sound_loop_start", {N(snd), N(1.0)});
    EXPECT_EQ(Number("audio_sound_get_loop_start", {N(snd)}), 1.0);
    EXPECT_EQ(Number("audio_sound_get_loop_end", {N(snd)}), 2.0);
    Frame(0);
    const int32_t voice = static_cast<int32_t>(Number("audio_play_sound", {N(snd), N(1), N(1)}));
    ASSERT_GT(voice, 0);
    EXPECT_TRUE(Number("audio_sound_get_loop", {N(voice)}));
    Frame();  // the channel starts on this frame's pass
    for (int32_t frame = 1; frame <= 200; ++frame) {
        Frame();
        const double t = frame * 0.016666667;
        const double expected = t < 2.0 ? t : 1.0 + std::fmod(t - 2.0, 1.0);
        const double position = Position(voice);
        if (std::fabs(expected - std::round(expected)) < 0.05) continue;  // near a turn
        EXPECT_NEAR(position, expected, 0.04) << "frame " << frame;
    }
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
    // Without the loop flag the sound plays on to its end.
    Call("audio_sound_loop", {N(voice), N(0)});
    EXPECT_GT(FramesUntilEnd(200), 0);
}

TEST_F(OggSounds, PausesHoldThroughSeeksAndTheFirstBlock)
{
    const int32_t snd = AddOgg("snd_long.ogg", EncodeOgg(SinePcm(3 * 44100, 1, 44100), 1, 44100), KIND_COMPRESSED);
    Start();
    Frame(0);
    // Paused before the channel queued anything: it starts paused.
    const int32_t early = PlaySound(snd);
    Call("audio_pause_sound", {N(early)});
    for (int32_t i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Number("audio_is_paused", {N(early)}), 1);
    EXPECT_NEAR(Position(early), 0.0, 1e-9);
    Call("audio_resume_sound", {N(early)});
    for (int32_t i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(Position(early), 0.5, 0.04);

    // A seek while paused restarts at the target and stays paused.
    Call("audio_pause_sound", {N(early)});
    Call("audio_sound_set_track_position", {N(early), N(2.0)});
    for (int32_t i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Number("audio_is_paused", {N(early)}), 1);
    EXPECT_NEAR(Position(early), 2.0, 1e-3);
    Call("audio_resume_sound", {N(early)});
    for (int32_t i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(Position(early), 2.5, 0.04);
}

// A destroyed stream stops its voices at once; a seek asked for on such a
// voice before the channel's next pass must not undo that stop.
TEST_F(OggSounds, AStopHoldsWhenASeekFollowsItBeforeThePass)
{
    const std::string path = audiotest::WriteTempFile(EncodeOgg(SinePcm(3 * 44100, 1, 44100), 1, 44100), ".ogg");
    files.push_back(path);
    Start();
    Frame(0);
    const int32_t stream = Audio_CreateStream(path.c_str());
    const int32_t voice = PlaySound(stream);
    ASSERT_GT(voice, 0);
    for (int32_t i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(Number("audio_is_playing", {N(voice)}), 1);
    EXPECT_EQ(Number("audio_destroy_stream", {N(stream)}), 1);
    Call("audio_sound_set_track_position", {N(voice), N(1.0)});
    for (int32_t i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 0);
    for (const CAudioVoice* v : g_AudioVoices)
        if (v->voiceId == static_cast<uint32_t>(voice)) {
            EXPECT_FALSE(v->active);
        }
    // The channel let the stream go, so its slot is free again.
    EXPECT_EQ(Audio_CreateStream(path.c_str()), stream);
}

TEST_F(OggSounds, StreamsPlayFromTheirFileAndGoWhenDestroyed)
{
    const std::string path = audiotest::WriteTempFile(EncodeOgg(SinePcm(44100, 1, 44100), 1, 44100), ".ogg");
    files.push_back(path);
    Start();
    Frame(0);
    const int32_t stream = Audio_CreateStream(path.c_str());
    EXPECT_EQ(stream, AUDIO_STREAM_BASE);
    EXPECT_EQ(Number("audio_get_type", {N(stream)}), 1);
    const int32_t voice = PlaySound(stream);
    ASSERT_GT(voice, 0);
    for (int32_t i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(voice)}), 1);
    EXPECT_EQ(Number("audio_destroy_stream", {N(stream)}), 1);
    EXPECT_EQ(Number("audio_exists", {N(stream)}), 0);
    EXPECT_EQ(Number("audio_destroy_stream", {N(stream)}), -1);
    // The slot is reused once the channel has let the stream go.
    Frame();
    Frame();
    EXPECT_EQ(Audio_CreateStream(path.c_str()), AUDIO_STREAM_BASE);
    RValue refused = Call("audio_destroy_stream", {N(5)});
    EXPECT_EQ(refused.kind & KIND_MASK, static_cast<uint32_t>(VALUE_INT32));
    EXPECT_EQ(RValue_ToReal(&refused), -1);
    EXPECT_NE(Release().find("audio_destroy_stream : Invalid stream id: 5\n"), std::string::npos);
    // A stream whose file is gone reports it from its channel.
    const int32_t missing = Audio_CreateStream("/tmp/ostrel-no-such-file.ogg");
    const int32_t lost = PlaySound(missing);
    ASSERT_GT(lost, 0);
    Frame();
    Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(lost)}), 0);
    EXPECT_NE(Release().find("Could not open Ogg file /tmp/ostrel-no-such-file.ogg\n"), std::string::npos);
}

// Shut down while it plays on an emitter, an Ogg-driven voice is still
// waiting for its channel to stop when the emitters go.
TEST_F(OggSounds, ShutDownWhileATunePlaysOnAnEmitter)
{
    const int32_t tune = AddOgg("snd_tune.ogg", EncodeOgg(SinePcm(44100, 1, 44100), 1, 44100), KIND_COMPRESSED);
    Start();
    Frame(0);
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(tune), N(1), N(1)}), 0);
    Frame();
    Audio_Shutdown();
    EXPECT_TRUE(g_AudioVoices.empty());
    EXPECT_TRUE(g_AudioEmitters.empty());
}

// A voice that plays an Ogg-driven sound, stolen for another request, keeps
// to that request: the emitter it played on lets it go, and moves it no more.
TEST_F(OggSounds, AVoiceStolenFromAnEmitterLeavesIt)
{
    const int32_t tune = AddOgg("snd_tune.ogg", EncodeOgg(SinePcm(44100, 1, 44100), 1, 44100), KIND_COMPRESSED);
    Start();
    Frame(0);
    Call("audio_channel_num", {N(4)});
    const int32_t emitter = static_cast<int32_t>(Number("audio_emitter_create", {}));
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_GT(Number("audio_play_sound_on", {N(emitter), N(tune), N(1), N(1)}), 0);
    Frame();
    const int32_t plain = PlaySound(tune, 5);
    ASSERT_GT(plain, 0);
    ASSERT_EQ(g_AudioVoices[0]->voiceId, static_cast<uint32_t>(plain));
    for (const CAudioVoice* listed : g_AudioEmitters[static_cast<size_t>(emitter)]->voices)
        EXPECT_NE(listed, g_AudioVoices[0]);
    Call("audio_emitter_position", {N(emitter), N(1000), N(0), N(0)});
    Frame();
    EXPECT_EQ(SlotSource(0)->position[0], 0.0f);
    // A new pool deletes every voice; the emitter holds none of them.
    Call("audio_channel_num", {N(8)});
    Frame();
    EXPECT_GT(Number("audio_play_sound_on", {N(emitter), N(tune), N(1), N(1)}), 0);
    Frame();
}

// The blocks the silent device mixed, one RMS each.
struct OggBlockLevels {
    std::mutex lock;
    std::vector<double> rms;
    static void Block(void* user, const void* data, uint32_t frames, uint32_t, uint32_t)
    {
        auto* levels = static_cast<OggBlockLevels*>(user);
        const float* f = static_cast<const float*>(data);
        double squares = 0;
        for (uint32_t i = 0; i < frames * 2; ++i) squares += static_cast<double>(f[i]) * f[i];
        std::lock_guard<std::mutex> hold(levels->lock);
        levels->rms.push_back(std::sqrt(squares / (frames * 2)));
    }
};

// A whole game on a virtual clock consumes sound on that clock's time alone,
// however fast the machine runs it: a looping tune decoded while it plays is
// fed on the same time (its channel passes at the audio tick), so it never
// runs dry between two refills paced by the system's clock.
TEST_F(OggSounds, OnAClockOfSilentOutputATuneIsFedOnThatClocksTime)
{
    OggPlayer_SetMainThreadPolling(false);  // as a game runs
    clock.silentOutput = true;
    OggBlockLevels levels;
    g_SilentDeviceTap = {AL_FORMAT_STEREO_FLOAT32, OggBlockLevels::Block, &levels};
    const int32_t snd = AddOgg("snd_tune.ogg", EncodeOgg(SinePcm(44100, 1, 44100), 1, 44100), KIND_COMPRESSED);
    Start();
    g_SilentDeviceTap = ALSilentDeviceTap();
    Frame(0);
    ASSERT_GT(static_cast<int32_t>(Number("audio_play_sound", {N(snd), N(1), N(1)})), 0);
    for (int32_t frame = 0; frame < 300; ++frame) Frame();  // five seconds, as fast as it goes
    Audio_Shutdown();
    std::lock_guard<std::mutex> hold(levels.lock);
    ASSERT_GE(levels.rms.size(), 140u);
    for (size_t b = 3; b < levels.rms.size(); ++b) ASSERT_GT(levels.rms[b], 0.1) << "block " << b << " of the tune";
}

TEST_F(OggSounds, ChannelThreadsOfTheirOwnPlayASoundToItsEnd)
{
    OggPlayer_SetMainThreadPolling(false);
    const int32_t snd = AddOgg("snd_short.ogg", EncodeOgg(SinePcm(11025, 1, 44100), 1, 44100), KIND_COMPRESSED);
    Start();
    Frame(0);
    const int32_t voice = PlaySound(snd);
    ASSERT_GT(voice, 0);
    bool ended = false;
    for (int32_t i = 0; i < 1000 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frame(4000000);
        for (const auto& e : SeenEvents()) ended = ended || (e.sub == 80 && e.soundId == voice);
    }
    EXPECT_TRUE(ended);
    // The thread's next pass lets the voice go.
    bool playing = true;
    for (int32_t i = 0; i < 500 && playing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frame(4000000);
        playing = Number("audio_is_playing", {N(voice)}) != 0;
    }
    EXPECT_FALSE(playing);
}

}  // namespace

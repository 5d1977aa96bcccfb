// Calls on an Ogg-driven voice that land while its channel thread's pass is
// under way (made here from inside the pass, as it starts a block): looping
// turned on as the channel finds the end of the stream or as the pass takes
// up the voice's play, a pause and a track position query as the pass takes
// up the play of a voice taken from another Ogg sound. Each holds as it does
// when the call comes a moment earlier or later.
#include <functional>

#include "MixTap.h"
#include "OggSoundTest.h"
#include "audio/Audio_Ogg.h"

namespace Ck46AudioOggEnd {

// Runs once, from inside a channel pass, as the n-th block of one sound starts.
struct Ck46AudioOggEndStep {
    const CSound* sound = nullptr;
    int32_t blocksLeft = 0;
    std::function<void()> action;
};
Ck46AudioOggEndStep* s_ck46AudioOggEndStep = nullptr;

void Ck46AudioOggEndHook(const CSound* sound)
{
    Ck46AudioOggEndStep* step = s_ck46AudioOggEndStep;
    if (!step || sound != step->sound || !step->action || --step->blocksLeft > 0) return;
    const std::function<void()> action = std::move(step->action);
    step->action = nullptr;
    action();
}

struct Ck46AudioOggEndRace : audiotest::Hearing<audiotest::SavedOggTest> {
    Ck46AudioOggEndStep step;

    void TearDown() override
    {
        g_pOggBlockDecodeHook = nullptr;
        s_ck46AudioOggEndStep = nullptr;
        audiotest::Hearing<audiotest::SavedOggTest>::TearDown();
    }
    void WhenBlockStarts(const CSound* sound, int32_t n, std::function<void()> action)
    {
        step.sound = sound;
        step.blocksLeft = n;
        step.action = std::move(action);
        s_ck46AudioOggEndStep = &step;
        g_pOggBlockDecodeHook = Ck46AudioOggEndHook;
    }
    int32_t Ended(int32_t voice)
    {
        int32_t n = 0;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
            if (e.sub == 80 && e.soundId == voice) ++n;
        return n;
    }
    size_t HeardOver(int32_t frames)
    {
        const size_t from = tap.Frames();
        for (int32_t i = 0; i < frames; ++i) Frame();
        return tap.SoundingSince(from);
    }
};

TEST_F(Ck46AudioOggEndRace, LoopingTurnedOnAsTheStreamEndsLoopsOn)
{
    // One second of mono at 48 kHz: blocks of 8192 frames, so the sixth block
    // holds the last frames and the seventh finds the end of the stream.
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(48000, 1, 48000), 1, 48000);
    ASSERT_FALSE(ogg.empty());
    SaveFile("ending.ogg", ogg);
    const int32_t compressed = AddOgg("snd_ending.ogg", ogg, audiotest::KIND_COMPRESSED);
    StartHearing();
    const int32_t stream = static_cast<int32_t>(Number("audio_create_stream", {testval::Str("ending.ogg")}));
    ASSERT_GE(stream, AUDIO_STREAM_BASE);
    for (const int32_t sound : {compressed, stream}) {
        // The block the call lands in: the one that finds the end, and the
        // one before it (which the loop already covered).
        for (const int32_t block : {7, 6}) {
            audiotest::SeenEvents().clear();
            const int32_t v = PlaySound(sound);
            ASSERT_GE(v, AUDIO_VOICE_BASE);
            WhenBlockStarts(Audio_GetSound(sound), block, [this, v] { Call("audio_sound_loop", {N(v), N(1)}); });
            HeardOver(80);
            ASSERT_EQ(step.action, nullptr) << sound << " " << block;
            EXPECT_EQ(Number("audio_sound_get_loop", {N(v)}), 1) << sound << " " << block;
            // Looped, it sounds on through the next second and a half.
            EXPECT_GT(HeardOver(90), 70000u) << sound << " " << block;
            EXPECT_EQ(Number("audio_is_playing", {N(v)}), 1) << sound << " " << block;
            EXPECT_EQ(Ended(v), 0) << sound << " " << block;
            Call("audio_stop_sound", {N(v)});
            HeardOver(5);
            EXPECT_EQ(Ended(v), 1) << sound << " " << block;
            EXPECT_EQ(Number("audio_is_playing", {N(v)}), 0) << sound << " " << block;
        }
    }
}

// The loop flag given to a voice whose play its channel thread has taken up
// but not yet reached (the pass is busy with another channel of the thread):
// the voice loops, instead of the play's flag of a moment before winning.
TEST_F(Ck46AudioOggEndRace, LoopingTurnedOnAsThePassTakesThePlayHolds)
{
    const std::vector<uint8_t> tune = audiotest::EncodeOgg(audiotest::SinePcm(48000 * 8, 2, 48000), 2, 48000);
    const std::vector<uint8_t> blip = audiotest::EncodeOgg(audiotest::SinePcm(24000, 1, 48000), 1, 48000);
    const int32_t first = AddOgg("snd_tune.ogg", tune, audiotest::KIND_COMPRESSED);
    const int32_t second = AddOgg("snd_blip.ogg", blip, audiotest::KIND_COMPRESSED);
    const int32_t hum = AddWave("snd_hum.wav", 48000);
    StartHearing();
    // Voices 0 and 4 are served by one channel thread, voice 0 first.
    Call("audio_channel_num", {N(8)});
    ASSERT_GE(PlaySound(first), AUDIO_VOICE_BASE);
    for (int32_t i = 0; i < 3; ++i) ASSERT_GE(PlaySound(hum, 1, {N(1)}), AUDIO_VOICE_BASE);
    for (int32_t i = 0; i < 5; ++i) Frame();
    const int32_t v = PlaySound(second);
    ASSERT_GE(v, AUDIO_VOICE_BASE);
    ASSERT_EQ(g_AudioVoices.size(), 5u);
    ASSERT_EQ(g_AudioVoices[4]->voiceId, static_cast<uint32_t>(v));
    WhenBlockStarts(Audio_GetSound(first), 1, [this, v] { Call("audio_sound_loop", {N(v), N(1)}); });
    // Long enough for the first voice's source to finish a block, so that
    // the pass which takes the new play refills voice 0 first.
    Frame(100000000);
    ASSERT_EQ(step.action, nullptr);
    EXPECT_EQ(Number("audio_sound_get_loop", {N(v)}), 1);
    // Half a second of sound, looped: it plays on through the next second and a half.
    for (int32_t i = 0; i < 90; ++i) Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(v)}), 1);
    EXPECT_EQ(Ended(v), 0);
    Call("audio_stop_sound", {N(v)});
    HeardOver(5);
    EXPECT_EQ(Ended(v), 1);
}

// Eight voices, all taken; voices 0 and 4 (one channel thread's two slots,
// voice 0 first) play Ogg sounds, voice 4 at the lowest priority. A new Ogg
// sound takes voice 4 while its old sound still plays there; `during` runs as
// the channel's next pass has taken up the new play and refills voice 0.
struct Ck46AudioOggTaken : Ck46AudioOggEndRace {
    int32_t PlayOnATakenVoice(const std::function<void(int32_t voice)>& during)
    {
        const std::vector<uint8_t> tune = audiotest::EncodeOgg(audiotest::SinePcm(48000 * 8, 2, 48000), 2, 48000);
        const int32_t first = AddOgg("snd_tune.ogg", tune, audiotest::KIND_COMPRESSED);
        const int32_t old = AddOgg("snd_old.ogg", tune, audiotest::KIND_COMPRESSED);
        const int32_t fresh = AddOgg("snd_new.ogg", tune, audiotest::KIND_COMPRESSED);
        const int32_t hum = AddWave("snd_hum.wav", 48000);
        StartHearing();
        Call("audio_channel_num", {N(8)});
        EXPECT_GE(PlaySound(first, 5), AUDIO_VOICE_BASE);
        for (int32_t i = 0; i < 3; ++i) EXPECT_GE(PlaySound(hum, 5, {N(1)}), AUDIO_VOICE_BASE);
        EXPECT_GE(PlaySound(old, 1), AUDIO_VOICE_BASE);
        for (int32_t i = 0; i < 3; ++i) EXPECT_GE(PlaySound(hum, 5, {N(1)}), AUDIO_VOICE_BASE);
        EXPECT_EQ(g_AudioVoices.size(), 8u);
        for (int32_t i = 0; i < 5; ++i) Frame();
        const int32_t v = PlaySound(fresh, 2);
        EXPECT_GE(v, AUDIO_VOICE_BASE);
        EXPECT_EQ(g_AudioVoices[4]->voiceId, static_cast<uint32_t>(v));
        WhenBlockStarts(Audio_GetSound(first), 1, [v, during] { during(v); });
        // Long enough for voice 0's source to finish a block.
        Frame(100000000);
        EXPECT_EQ(step.action, nullptr);
        return v;
    }
};

// Paused then, the new sound starts paused, as a pause before the pass or
// after the start holds it.
TEST_F(Ck46AudioOggTaken, APauseAsThePassTakesUpThePlayHolds)
{
    const int32_t v = PlayOnATakenVoice([this](int32_t voice) { Call("audio_pause_sound", {N(voice)}); });
    for (int32_t i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Number("audio_is_paused", {N(v)}), 1);
    EXPECT_LT(Position(v), 0.1);
    Call("audio_resume_sound", {N(v)});
    for (int32_t i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Number("audio_is_paused", {N(v)}), 0);
    EXPECT_GT(Position(v), 0.3);
}

// Its track position then is that of the new sound, which has not begun,
// not the old sound's.
TEST_F(Ck46AudioOggTaken, TheTrackPositionAsThePassTakesUpThePlayIsTheNewSounds)
{
    double seen = -1;
    const int32_t v = PlayOnATakenVoice([this, &seen](int32_t voice) { seen = Position(voice); });
    EXPECT_EQ(seen, 0.0);
    EXPECT_LT(Position(v), 0.1);
    for (int32_t i = 0; i < 30; ++i) Frame();
    EXPECT_GT(Position(v), 0.3);
}

}  // namespace Ck46AudioOggEnd

// An Ogg voice given to a new sound while its channel's pass is carrying out
// the stop asked for before: the voice plays the new sound and stays the
// game's, rather than being let go as the old sound's stop ends.
#include <functional>

#include "OggSoundTest.h"
#include "audio/Audio_Ogg.h"

namespace {

// Run once, from inside a channel pass, as it starts a block of one sound.
struct Check29OggStealStep {
    const CSound* sound = nullptr;
    std::function<void()> action;
};
Check29OggStealStep* s_check29OggStealStep = nullptr;

void Check29OggStealHook(const CSound* sound)
{
    Check29OggStealStep* step = s_check29OggStealStep;
    if (!step || sound != step->sound || !step->action) return;
    const std::function<void()> action = std::move(step->action);
    step->action = nullptr;
    action();
}

struct Check29OggSteal : audiotest::OggSoundTest {
    Check29OggStealStep step;

    void TearDown() override
    {
        g_pOggBlockDecodeHook = nullptr;
        s_check29OggStealStep = nullptr;
        audiotest::OggSoundTest::TearDown();
    }
    // The action runs when a channel next starts a block of the sound: what
    // the game does while a channel thread is in the middle of a pass.
    void WhenABlockOfStarts(const CSound* sound, std::function<void()> action)
    {
        step.sound = sound;
        step.action = std::move(action);
        s_check29OggStealStep = &step;
        g_pOggBlockDecodeHook = Check29OggStealHook;
    }
    bool Ended(int32_t voice)
    {
        for (const auto& e : audiotest::SeenEvents())
            if (e.sub == 80 && e.soundId == voice) return true;
        return false;
    }
};

// Eight voices, all taken; the first and the fifth (one channel thread's two
// slots) play Ogg sounds. The fifth is stopped; in the pass that stops its
// channel, after the pass took the stop and before it reached that channel,
// a new sound takes the stopped voice (the one of lowest priority, faded). The new
// sound plays on that voice, which the game still finds and which does not
// end.
TEST_F(Check29OggSteal, AVoiceTakenWhileItsChannelCarriesOutTheStopPlaysTheNewSound)
{
    const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(48000 * 8, 2, 48000), 2, 48000);
    const int32_t tune = AddOgg("snd_tune.ogg", ogg, audiotest::KIND_COMPRESSED);
    const int32_t old = AddOgg("snd_old.ogg", ogg, audiotest::KIND_COMPRESSED);
    const int32_t fresh = AddOgg("snd_new.ogg", ogg, audiotest::KIND_COMPRESSED);
    const int32_t hum = AddWave("snd_hum.wav", 48000);
    Start();
    Frame(0);
    Call("audio_channel_num", {N(8)});
    ASSERT_GE(PlaySound(tune, 5), AUDIO_VOICE_BASE);
    for (int32_t i = 0; i < 3; ++i) ASSERT_GE(PlaySound(hum, 5, {N(1)}), AUDIO_VOICE_BASE);
    const int32_t stopped = PlaySound(old, 1);
    ASSERT_GE(stopped, AUDIO_VOICE_BASE);
    for (int32_t i = 0; i < 3; ++i) ASSERT_GE(PlaySound(hum, 5, {N(1)}), AUDIO_VOICE_BASE);
    ASSERT_EQ(g_AudioVoices.size(), 8u);
    for (int32_t i = 0; i < 5; ++i) Frame();

    // The stop fades the voice over two ticks, then asks its channel to stop.
    Call("audio_stop_sound", {N(stopped)});
    Frame();
    Frame();
    ASSERT_TRUE(g_AudioVoices[4]->stopRequested);
    int32_t taken = -1;
    WhenABlockOfStarts(g_AudioSoundAssets[static_cast<size_t>(tune)],
                       [this, fresh, &taken] { taken = PlaySound(fresh, 2); });
    // Long enough for the first voice's source to finish a block, so the
    // pass that takes the stop refills it first.
    Frame(100000000);
    ASSERT_GE(taken, AUDIO_VOICE_BASE);
    ASSERT_EQ(g_AudioVoices[4]->voiceId, static_cast<uint32_t>(taken));
    for (int32_t i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(Number("audio_is_playing", {N(taken)}));
    EXPECT_FALSE(Ended(taken));
    EXPECT_TRUE(g_AudioVoices[4]->active);
    EXPECT_EQ(g_AudioVoices[4]->soundId, static_cast<uint32_t>(fresh));
    // The game can stop it: the voice lets go of its channel.
    Call("audio_stop_sound", {N(taken)});
    for (int32_t i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(g_AudioVoices[4]->active);
    EXPECT_FALSE(OggPlayer_ChannelPlays(g_AudioVoices[4]));
}

}  // namespace

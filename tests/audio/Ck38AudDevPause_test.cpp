// Pausing a voice decoded while it plays, heard through the silent device, at
// the moment its source has run dry: the channel's pass has not refilled it
// yet (its thread came late), and plays it again with the new blocks.
#include "MixTap.h"
#include "OggSoundTest.h"

namespace Ck38AudDev {

constexpr size_t kDeviceBlock = 1600;  // the silent device's frames per block

struct DryPause : audiotest::Hearing<audiotest::OggSoundTest> {
    int32_t sound = -1;

    void SetUp() override
    {
        audiotest::OggSoundTest::SetUp();
        const std::vector<uint8_t> ogg = audiotest::EncodeOgg(audiotest::SinePcm(44100 * 4, 1, 44100), 1, 44100);
        sound = AddOgg("snd_tune.ogg", ogg, audiotest::KIND_COMPRESSED);
        StartHearing();
    }
    // A voice whose source played both its blocks with no pass between.
    int32_t DryVoice()
    {
        const int32_t voice = PlaySound(sound);
        Frame();
        Frame();
        clock.Advance(1000000000);
        EXPECT_EQ(SlotSource(0)->state, AL_STOPPED);
        return voice;
    }
    // Frames heard (not silent) over `frames` ticks, and all mixed then.
    std::pair<size_t, size_t> Heard(int32_t frames)
    {
        const size_t from = tap.Frames();
        for (int32_t i = 0; i < frames; ++i) Frame();
        return {tap.SoundingSince(from), tap.Frames() - from};
    }
};

// By voice, by sound and all at once: the voice stays silent and paused
// until it is resumed, then plays on. The pass used to play the dry source
// again and the pause was lost: the tune went on under the game's pause.
TEST_F(DryPause, APauseWhileTheSourceRanDryHoldsUntilTheResume)
{
    struct Case {
        const char* pause;
        const char* resume;
        bool byVoice;
    } cases[] = {
        {"audio_pause_sound", "audio_resume_sound", true},
        {"audio_pause_sound", "audio_resume_sound", false},
        {"audio_pause_all", "audio_resume_all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pause) + (c.byVoice ? " by voice" : ""));
        const int32_t voice = DryVoice();
        const bool all = std::string(c.pause) == "audio_pause_all";
        Call(c.pause, all ? std::vector<RValue>{} : std::vector<RValue>{N(c.byVoice ? voice : sound)});
        const auto [pausedHeard, pausedMixed] = Heard(20);
        EXPECT_GT(pausedMixed, 10000u);
        EXPECT_EQ(pausedHeard, 0u);
        EXPECT_EQ(Number("audio_is_paused", {N(voice)}), 1);
        Call(c.resume, all ? std::vector<RValue>{} : std::vector<RValue>{N(c.byVoice ? voice : sound)});
        const auto [heard, mixed] = Heard(20);
        EXPECT_EQ(heard, mixed);
        EXPECT_EQ(Number("audio_is_paused", {N(voice)}), 0);
        Call("audio_stop_sound", {N(voice)});
        for (int32_t i = 0; i < 4; ++i) Frame();
    }
}

// A resume before that pass leaves nothing held: the source plays again with
// the new blocks (after the device's block mixed before the pass), and a
// later dry run of the source plays on too.
TEST_F(DryPause, AResumeBeforeThePassLetsTheSourcePlayAgain)
{
    const int32_t voice = DryVoice();
    Call("audio_pause_sound", {N(voice)});
    Call("audio_resume_sound", {N(voice)});
    const auto [heard, mixed] = Heard(20);
    EXPECT_GE(heard + kDeviceBlock, mixed);
    clock.Advance(1000000000);
    const auto [again, mixedAgain] = Heard(20);
    EXPECT_GE(again + kDeviceBlock, mixedAgain);
    EXPECT_EQ(Number("audio_is_paused", {N(voice)}), 0);
}

}  // namespace Ck38AudDev

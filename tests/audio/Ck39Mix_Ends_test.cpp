// Playback-ended events through the running core: voices stopped and played
// again in one frame, many voices ending in one block, the channel count
// changed under playing voices, and everything stopped from game code.
#include <map>

#include "MixTap.h"
#include "SoundTest.h"

namespace Ck39Mix_Ends {

struct Ck39MixEnds : audiotest::Hearing<audiotest::SoundTest> {
    // The ended events seen so far, by voice id: how many, and the last one's flag.
    std::map<int32_t, std::pair<int, double>> Ck39Mix_Ended() const
    {
        std::map<int32_t, std::pair<int, double>> out;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents()) {
            if (e.sub != 80) continue;
            auto& entry = out[static_cast<int32_t>(e.soundId)];
            ++entry.first;
            entry.second = e.wasStopped;
        }
        return out;
    }
    void Ck39Mix_Frames(int n)
    {
        for (int i = 0; i < n; ++i) Frame();
    }
};

TEST_F(Ck39MixEnds, AVoiceStoppedAndPlayedAgainInOneFrameEndsOnceEach)
{
    const int32_t snd = AddWave("ck39mix_short.wav", 4800);  // 0.1 s
    StartHearing();
    const int32_t first = PlaySound(snd);
    Ck39Mix_Frames(2);
    Call("audio_stop_sound", {N(first)});
    const int32_t second = PlaySound(snd);
    ASSERT_NE(first, second);
    Ck39Mix_Frames(30);
    const auto ended = Ck39Mix_Ended();
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended.at(first).first, 1);
    EXPECT_EQ(ended.at(first).second, 1);
    EXPECT_EQ(ended.at(second).first, 1);
    EXPECT_EQ(ended.at(second).second, 0);
}

TEST_F(Ck39MixEnds, ManyVoicesEndingInOneBlockEachEndOnce)
{
    const int32_t snd = AddWave("ck39mix_short.wav", 2400);
    StartHearing();
    std::vector<int32_t> voices;
    for (int i = 0; i < 100; ++i) voices.push_back(PlaySound(snd));
    Ck39Mix_Frames(20);
    const auto ended = Ck39Mix_Ended();
    EXPECT_EQ(ended.size(), voices.size());
    for (int32_t v : voices) {
        ASSERT_EQ(ended.count(v), 1u) << v;
        EXPECT_EQ(ended.at(v).first, 1);
        EXPECT_EQ(ended.at(v).second, 0);
    }
}

TEST_F(Ck39MixEnds, StopAllThenPlayInTheSameFrameEndsTheOldOnlyAsStopped)
{
    const int32_t snd = AddWave("ck39mix_long.wav", 48000 * 2);
    StartHearing();
    std::vector<int32_t> old;
    for (int i = 0; i < 5; ++i) old.push_back(PlaySound(snd));
    Ck39Mix_Frames(2);
    Call("audio_stop_all", {});
    const int32_t fresh = PlaySound(snd);
    Ck39Mix_Frames(10);
    const auto ended = Ck39Mix_Ended();
    for (int32_t v : old) {
        ASSERT_EQ(ended.count(v), 1u);
        EXPECT_EQ(ended.at(v).first, 1);
        EXPECT_EQ(ended.at(v).second, 1);
    }
    EXPECT_EQ(ended.count(fresh), 0u);
    EXPECT_EQ(Number("audio_is_playing", {N(fresh)}), 1);
    EXPECT_GT(tap.SoundingSince(tap.Frames() - 800), 700u);
}

TEST_F(Ck39MixEnds, ChangingTheChannelCountEndsEveryPlayingVoiceOnceAsStopped)
{
    const int32_t snd = AddWave("ck39mix_long.wav", 48000 * 2);
    StartHearing();
    std::vector<int32_t> voices;
    for (int i = 0; i < 6; ++i) voices.push_back(PlaySound(snd));
    Ck39Mix_Frames(2);
    Call("audio_stop_sound", {N(voices[0])});
    Call("audio_channel_num", {N(16)});
    Ck39Mix_Frames(10);
    const auto ended = Ck39Mix_Ended();
    EXPECT_EQ(ended.size(), voices.size());
    for (int32_t v : voices) {
        ASSERT_EQ(ended.count(v), 1u);
        EXPECT_EQ(ended.at(v).first, 1);
        EXPECT_EQ(ended.at(v).second, 1);
    }
}


// Audio shut down while voices fade (the game replaced) and started again:
// the old voices leave no ended events in the new game, whose voices get new
// ids, play and end as usual.
TEST_F(Ck39MixEnds, ShutDownMidFadeLeavesNothingForTheNextGame)
{
    const int32_t snd = AddWave("ck39mix_short.wav", 4800);
    StartHearing();
    std::vector<int32_t> old;
    for (int i = 0; i < 4; ++i) old.push_back(PlaySound(snd));
    Frame();
    Call("audio_stop_all", {});
    Call("audio_stop_sound", {N(old[0])});
    Audio_Shutdown();
    audiotest::SeenEvents().clear();
    // The next game reads its sounds anew.
    const int32_t again = AddWave("ck39mix_short.wav", 4800);
    Start();
    Frame(0);
    const int32_t fresh = PlaySound(again);
    EXPECT_GT(fresh, old.back());
    Frame();
    EXPECT_EQ(Number("audio_is_playing", {N(fresh)}), 1);
    for (int i = 0; i < 20; ++i) Frame();
    const auto ended = Ck39Mix_Ended();
    ASSERT_EQ(ended.size(), 1u);
    ASSERT_EQ(ended.count(fresh), 1u);
    EXPECT_EQ(ended.at(fresh).first, 1);
    EXPECT_EQ(ended.at(fresh).second, 0);
}

}  // namespace Ck39Mix_Ends

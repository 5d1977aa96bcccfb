// audio_channel_num next to the limit of sources: the count is rounded up as
// always, and the rounded count is what the limit holds, so no count just
// under the limit gives more sources (or more voices at once) than it.
#include <string>

#include "SoundTest.h"
#include "audio/Audio_Core.h"
#include "audio/Audio_State.h"

namespace Ck46ListenChannelLimit {

struct Ck46ListenChannelLimit : audiotest::SoundTest {};

TEST_F(Ck46ListenChannelLimit, ACountJustUnderTheLimitIsNotRoundedPastIt)
{
    Start();
    const struct {
        double asked;
        int32_t sources;
        bool capped;
    } cases[] = {
        {1020, 1020, false}, {1021, 1022, false}, {1022, 1024, false}, {1023, 1024, true},
        {1024, 1024, false}, {1025, 1024, true},  {1027, 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        Call("audio_channel_num", {N(16)});
        capture->release.Clear();
        Call("audio_channel_num", {N(c.asked)});
        EXPECT_EQ(g_AudioSourceCount, c.sources);
        EXPECT_EQ(Audio_DebugSourceCount(), c.sources);
        EXPECT_EQ(audiotest::CountOf(Release(), "is above the limit of 1024\n"), c.capped ? 1 : 0) << Release();
        EXPECT_EQ(audiotest::CountOf(Release(), "Audio setting channel count to " + std::to_string(c.sources) + "\n"),
                  1)
            << Release();
    }
}

// With the pool asked for just under the limit, voices of one priority fill
// it to the limit and no further: the next play finds no voice.
TEST_F(Ck46ListenChannelLimit, NoMoreVoicesPlayAtOnceThanTheLimit)
{
    const int32_t snd = AddWave("ck46listen_tone.wav", 4800);
    Start();
    Call("audio_channel_num", {N(AUDIO_MAX_SOURCES - 1)});
    int32_t playing = 0;
    for (int32_t i = 0; i < AUDIO_MAX_SOURCES + 4; ++i) {
        const int32_t voice = PlaySound(snd);
        playing += voice >= AUDIO_VOICE_BASE && Number("audio_is_playing", {N(voice)}) == 1;
    }
    EXPECT_EQ(playing, AUDIO_MAX_SOURCES);
}

}  // namespace Ck46ListenChannelLimit

// A sound shorter than one block, mixed to its end by the render thread
// while the game thread is still inside the play that started it: its end
// is reported for it, once, and the next voice on its source is reported as
// itself.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "SoundTest.h"

namespace Ck46SoundEndRace {

// The release console, which holds the game thread at the line a play
// prints after starting its source, while the audio clock moves on by
// `advance`: the render thread mixes those blocks in between.
struct HoldingConsole : tagIConsole {
    AudioVirtualClock* clock = nullptr;
    const char* holdAt = nullptr;
    int64_t advance = 0;
    int32_t held = 0;
    void Output(const char* format, ...) override
    {
        char text[512];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (holdAt && strstr(text, holdAt) && held++ == 0) clock->Advance(advance);
    }
};

struct Ck46SoundEndRace : audiotest::SoundTest {};

TEST_F(Ck46SoundEndRace, ASoundThatEndsBeforeItsPlayReturnsIsReportedAsItself)
{
    const int32_t shortSound = AddWave("ck46_click.wav", 100);  // ~2 ms, well under a block
    const int32_t longer = AddWave("ck46_tone.wav", 4800);
    Start();
    Frame(0);
    HoldingConsole console;
    console.clock = &clock;
    // A position that is not a number plays at the origin, which the play
    // reports right after starting its source: the game thread is held there.
    console.holdAt = "the sound plays at the origin";
    console.advance = 50000000;  // 50 ms: at least one whole block
    tagIConsole* saved = g_pReleaseConsole;
    g_pReleaseConsole = &console;
    const double first = Number("audio_play_sound_at",
                                {N(shortSound), N(std::nan("")), N(0), N(0), N(1), N(100), N(1), N(0), N(1)});
    g_pReleaseConsole = saved;
    ASSERT_EQ(console.held, 1);
    ASSERT_GE(first, AUDIO_VOICE_BASE);
    Frame();
    const double second = PlaySound(longer);
    ASSERT_GE(second, AUDIO_VOICE_BASE);
    for (int32_t i = 0; i < 10; ++i) Frame();

    std::vector<audiotest::SeenEvent> ended;
    for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
        if (e.sub == 80) ended.push_back(e);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].soundId, first);
    EXPECT_EQ(ended[0].assetId, shortSound);
    EXPECT_EQ(ended[0].wasStopped, 0);
    EXPECT_EQ(ended[1].soundId, second);
    EXPECT_EQ(ended[1].assetId, longer);
    EXPECT_EQ(ended[1].wasStopped, 0);
}

}  // namespace Ck46SoundEndRace

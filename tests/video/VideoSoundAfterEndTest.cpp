// The sound of a video opened after the last one ended, with the audio core
// running and its mix read back.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../audio/MixTap.h"
#include "../audio/SoundTest.h"
#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "VideoClip.h"
#include "core/Code_Variable.h"
#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

namespace {

uint8_t SoundAfterEnd_Grey(int, int, int, int) { return 128; }

struct Check20Video_SoundAfterEnd : audiotest::Hearing<audiotest::SoundTest> {
    VideoClipFolder clips;
    std::chrono::steady_clock::time_point last;

    void SetUp() override
    {
        audiotest::Hearing<audiotest::SoundTest>::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        EnterArea(BUILTIN_AREA_ZABRO);
        ASSERT_TRUE(clips.Open("/tmp/ostrel_videosound_XXXXXX"));
    }
    void TearDown() override
    {
        clips.Close();
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
    }
    // One game frame: the video's work, the audio of the time that really
    // passed, then the wait for the next frame (where the video may end).
    void Step()
    {
        const auto now = std::chrono::steady_clock::now();
        Video_Update();
        Frame(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count());
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

}  // namespace

// A pause asked in the frame a video reaches its end (it is closing, not yet
// closed) does not carry over to the next video, whose sound is heard.
TEST_F(Check20Video_SoundAfterEnd, APauseAsTheLastVideoEndsLeavesTheNextOneHeard)
{
    ASSERT_TRUE(VideoClip_Encode(clips.dir + "/clip.nut", 16, 16, 8, AV_CODEC_ID_RAWVIDEO, SoundAfterEnd_Grey));
    StartHearing();
    last = std::chrono::steady_clock::now();
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        Call("video_open", {testval::Str("clip.nut")});
        for (int i = 0; i < 1000; ++i) {
            if (Video_State() == VIDEO_CLOSE_REQUESTED) {
                caught = true;
                break;
            }
            if (Video_State() == VIDEO_FINISHED) break;
            Step();
        }
        if (caught) Call("video_pause", {});
        for (int i = 0; i < 1000 && Video_State() != VIDEO_FINISHED; ++i) Step();
        ASSERT_EQ(Video_State(), VIDEO_FINISHED);
    }
    ASSERT_TRUE(caught);

    Call("video_open", {testval::Str("clip.nut")});
    const size_t from = tap.Frames();
    bool heard = false;
    for (int i = 0; i < 1000 && !heard && Video_State() != VIDEO_FINISHED; ++i) {
        Step();
        heard = tap.SoundingSince(from) > 0;
    }
    EXPECT_TRUE(heard);
}

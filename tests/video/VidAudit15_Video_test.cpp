// The video's sound as the player hears it, with the audio core running and
// its mix read back: heard while the video plays, silent while it is paused
// and once it is closed.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../audio/MixTap.h"
#include "../audio/SoundTest.h"
#include "VideoClip.h"
#include "core/Code_Variable.h"
#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

namespace {

uint8_t VidAudit15_Grey(int, int, int, int) { return 128; }

struct VidAudit15Hearing : audiotest::Hearing<audiotest::SoundTest> {
    std::string dir;
    std::chrono::steady_clock::time_point last;

    void SetUp() override
    {
        audiotest::Hearing<audiotest::SoundTest>::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        EnterArea(BUILTIN_AREA_ZABRO);
        char pattern[] = "/tmp/ostrel_vidaudit15_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::filesystem::canonical(pattern).string();
        LoadSave_SetBundleFolder(dir.c_str());
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        LoadSave_SetBundleFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
    }
    // One game frame: the video's work, then the audio of the time that
    // really passed (the video plays by the real clock).
    void VidAudit15_Frame()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = std::chrono::steady_clock::now();
        Video_Update();
        Frame(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count());
        last = now;
    }
    // Frames until the mix sounds from `from` on (at most 5 s).
    bool VidAudit15_SoundsFrom(size_t from)
    {
        for (int i = 0; i < 500; ++i) {
            VidAudit15_Frame();
            if (tap.SoundingSince(from) > 0) return true;
        }
        return false;
    }
    // What sounds over the next 250 ms.
    size_t VidAudit15_SoundingOver250ms()
    {
        const size_t from = tap.Frames();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        while (std::chrono::steady_clock::now() < until) VidAudit15_Frame();
        return tap.SoundingSince(from);
    }
};

TEST_F(VidAudit15Hearing, TheSoundIsHeardStopsWithAPauseAndEndsWithAClose)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 16, 16, 100, AV_CODEC_ID_RAWVIDEO, VidAudit15_Grey));
    StartHearing();
    last = std::chrono::steady_clock::now();
    Call("video_open", {testval::Str("clip.nut")});
    ASSERT_TRUE(VidAudit15_SoundsFrom(tap.Frames()));

    Call("video_pause", {});
    EXPECT_EQ(VidAudit15_SoundingOver250ms(), 0u);
    Call("video_resume", {});
    EXPECT_TRUE(VidAudit15_SoundsFrom(tap.Frames()));

    Call("video_close", {});
    EXPECT_EQ(VidAudit15_SoundingOver250ms(), 0u);
    EXPECT_EQ(Video_State(), VIDEO_FINISHED);
}

}  // namespace

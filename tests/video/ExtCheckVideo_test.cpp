// The video built-ins given numbers no clip has: video_seek_to past the end
// of the number range, NaN and far before the start (the seek lands inside
// the clip), and video_set_volume outside 0 to 1 (the volume stays).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "VideoClip.h"
#include "core/Code_Variable.h"
#include "library/Async_Queue.h"
#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

namespace {

using ds_test::V;

uint8_t ExtVideoGrey(int, int, int, int) { return 128; }

class ExtVideoSeekTest : public RenderTest {
protected:
    ConsoleCapture capture;
    std::string dir;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        char pattern[] = "/tmp/ostrel_extvideo_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::filesystem::canonical(pattern).string();
        LoadSave_SetBundleFolder(dir.c_str());
        Async_ClearRequests();
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        Async_ClearRequests();
        LoadSave_SetBundleFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
    // Runs the frame's video work until the test holds (or 10 s).
    template <typename Done>
    static bool ExtVideoUntil(Done done)
    {
        for (int i = 0; i < 2000; ++i) {
            Video_Update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(ExtVideoSeekTest, PositionsOutsideTheClipLandInsideIt)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 16, 16, 4, AV_CODEC_ID_RAWVIDEO, ExtVideoGrey));
    for (double ms : {1e300, 1e13, static_cast<double>(NAN), -1e300}) {
        ds_test::Call("video_open", {V("clip.nut")});
        ASSERT_TRUE(ExtVideoUntil([] { return Video_State() == VIDEO_PLAYING; })) << ms;
        const double duration = ds_test::Call("video_get_duration").Num();
        ds_test::Call("video_seek_to", {V(ms)});
        EXPECT_TRUE(ExtVideoUntil([] { return Video_State() == VIDEO_FINISHED; })) << ms;
        const double position = ds_test::Call("video_get_position").Num();
        EXPECT_GE(position, 0) << ms;
        EXPECT_LE(position, duration) << ms;
    }
    EXPECT_EQ(std::string(capture.error.Text()).find("Error seeking video"), std::string::npos)
        << capture.error.Text();
}

TEST_F(ExtVideoSeekTest, AVolumeTheStreamCannotTakeLeavesTheVolumeAsItIs)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/clip.nut", 16, 16, 4, AV_CODEC_ID_RAWVIDEO, ExtVideoGrey));
    ds_test::Call("video_open", {V("clip.nut")});
    ASSERT_TRUE(ExtVideoUntil([] { return Video_State() == VIDEO_PLAYING; }));
    ds_test::Call("video_set_volume", {V(0.25)});
    EXPECT_EQ(ds_test::Call("video_get_volume").Num(), 0.25);
    for (double volume : {static_cast<double>(NAN), -0.5, -1.0, 3.0}) {
        ds_test::Call("video_set_volume", {V(volume)});
        EXPECT_EQ(ds_test::Call("video_get_volume").Num(), 0.25) << volume;
    }
    ds_test::Call("video_close");
    EXPECT_TRUE(ExtVideoUntil([] { return Video_State() == VIDEO_FINISHED; }));
}

}  // namespace

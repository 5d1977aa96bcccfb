// Where video_open finds the clip it is given: a file of the game's folder,
// else one the game keeps in its save area (by name or by full path), an
// address whatever the case of its scheme; a path outside both folders is
// refused and the console says why.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "LoopbackListen.h"
#include "VideoClipFiles.h"
#include "render/Graphics_Surface.h"

namespace {

using ds_test::Call;
using ds_test::V;

class Check25Tex_VideoSources : public VideoClipFilesTest {
protected:
    Check25Tex_VideoSources() : VideoClipFilesTest("/tmp/ostrel_videosources_XXXXXX", {.game = true, .save = true}) {}

    // Opens the name and plays until the video starts or is gone; the width of
    // the surface video_draw gave once it started, -1 when it did not start.
    int32_t StartedWidth(const std::string& name)
    {
        Video_Reset();
        g_videoEvents.clear();
        capture.error.Clear();
        Call("video_open", {V(name.c_str())});
        for (int i = 0; i < 2000 && Video_State() >= 0; ++i) {
            Video_Update();
            Http_ProcessResponses();
            if (Saw("video_start")) {
                const V drawn = Call("video_draw");
                const int32_t surface = int32_t(drawn.v.pRefArray->items[1].val);
                return Surface_Exists(surface) ? Surface_GetWidth(surface) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
};

TEST_F(Check25Tex_VideoSources, AClipInTheSaveAreaPlaysByNameAndByFullPath)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/save/kept.nut", 48, 16, 6, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    EXPECT_EQ(StartedWidth("kept.nut"), 48) << Errors();
    EXPECT_EQ(StartedWidth(dir + "/save/kept.nut"), 48) << Errors();

    // A name in both folders is the game's own file.
    ASSERT_TRUE(VideoClip_Encode(dir + "/game/kept.nut", 32, 16, 6, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    EXPECT_EQ(StartedWidth("kept.nut"), 32) << Errors();
}

TEST_F(Check25Tex_VideoSources, APathOutsideBothFoldersIsRefusedWithTheReason)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/outside.nut", 48, 16, 6, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    for (const std::string& name : {dir + "/outside.nut", std::string("../outside.nut"), std::string("")}) {
        EXPECT_EQ(StartedWidth(name), -1) << name;
        EXPECT_EQ(Video_State(), -1) << name;
        EXPECT_NE(Errors().find("Video player being freed\n"), std::string::npos) << name;
        EXPECT_NE(Errors().find("video_open: "), std::string::npos) << name << ": " << Errors();
    }
    // A missing clip of the game's folder is said to be missing.
    EXPECT_EQ(StartedWidth("missing.nut"), -1);
    EXPECT_NE(Errors().find("video_open: "), std::string::npos) << Errors();
}

TEST_F(Check25Tex_VideoSources, AnAddressIsAnAddressWhateverTheCaseOfItsScheme)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/served.nut", 40, 16, 6, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    std::ifstream in(dir + "/served.nut", std::ios::binary);
    const std::string clip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoopbackConnections server(8, [&](int c) {
        VideoClipFiles_ReadRequest(c);
        VideoClipFiles_Answer(c, "video/x-nut", clip);
    });
    const std::string where = "://127.0.0.1:" + std::to_string(server.Port()) + "/served.nut";
    for (const char* scheme : {"http", "HTTP", "Http"})
        EXPECT_EQ(StartedWidth(scheme + where), 40) << scheme << ": " << Errors();
    // The reader lets go of its connection before the server waits for it to.
    Video_Reset();
}

}  // namespace

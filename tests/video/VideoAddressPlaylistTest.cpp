// A clip opened by its address that is a playlist: its parts come from the
// network, never from a local file the server names (which would be read
// past the file sandbox).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "LoopbackListen.h"
#include "VideoClipFiles.h"

namespace {

using ds_test::Call;
using ds_test::V;

class Check25Os_VideoPlaylist : public VideoClipFilesTest {
protected:
    // The game's folder is another one: the part lies outside it.
    Check25Os_VideoPlaylist() : VideoClipFilesTest("/tmp/ostrel_videoplaylist_XXXXXX", {.game = true}) {}

    std::string segment;  // the part's bytes, as the server sends them

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(VideoClipFilesTest::SetUp());
        ASSERT_TRUE(VideoClipFiles_EncodeSegment(dir + "/part.ts"));
        std::ifstream in(dir + "/part.ts", std::ios::binary);
        segment.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Serves "/list.m3u8" (a playlist of the one part `part`) and "/part.ts",
    // opens the list with video_open and gives whether it started.
    bool PlaysList(const std::string& part)
    {
        std::string list;
        LoopbackConnections server(4, [&](int c) {
            if (VideoClipFiles_ReadRequest(c).find("GET /part.ts") != std::string::npos)
                VideoClipFiles_Answer(c, "video/mp2t", segment);
            else
                VideoClipFiles_Answer(c, "application/vnd.apple.mpegurl", list);
        });
        const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
        list = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:0.4,\n" +
               (part == "network" ? base + "/part.ts" : part) + "\n#EXT-X-ENDLIST\n";
        g_videoEvents.clear();
        capture.error.Clear();
        const std::string url = base + "/list.m3u8";
        Call("video_open", {V(url.c_str())});
        const bool started = Until([&] { return Saw("video_start") || Call("video_get_status").Num() == 0; }) &&
                             Saw("video_start");
        Video_Reset();
        return started;
    }
};

TEST_F(Check25Os_VideoPlaylist, PartsComeFromTheNetworkOnly)
{
    EXPECT_TRUE(PlaysList("network"));
    EXPECT_FALSE(PlaysList("file://" + dir + "/part.ts"));
    EXPECT_NE(std::string(capture.error.Text()).find("Video player being freed"), std::string::npos);
}

}  // namespace

// The video built-ins at their edges: names that are no clip (a folder, an
// empty or text file, a cut header, a value that is no text), calls in an
// order a game may make them, and the surface video_draw hands back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "VideoClipFiles.h"

namespace Ck46VideoEdges {

using ds_test::Call;
using ds_test::V;

class Ck46VideoEdges : public VideoClipFilesTest {
protected:
    Ck46VideoEdges() : VideoClipFilesTest("/tmp/ostrel_ck46edges_XXXXXX", {.game = true, .save = true}) {}

    void Ck46Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(dir + "/game/" + name, std::ios::binary);
        out << bytes;
    }
    std::string Ck46Read(const std::string& name)
    {
        std::ifstream in(dir + "/game/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(Ck46VideoEdges, NamesThatAreNoClipAreRefusedWithALine)
{
    std::filesystem::create_directory(dir + "/game/folder");
    Ck46Write("empty.mp4", "");
    Ck46Write("text.mp4", "this is no video at all\n");
    ASSERT_TRUE(VideoClip_Encode(dir + "/game/whole.nut", 32, 16, 6, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    const std::string whole = Ck46Read("whole.nut");
    Ck46Write("cut.nut", whole.substr(0, 20));
    for (const char* name : {"folder", "folder/", ".", "empty.mp4", "text.mp4", "cut.nut", "../", "/"}) {
        Video_Reset();
        capture.error.Clear();
        Call("video_open", {V(name)});
        EXPECT_EQ(Video_State(), -1) << name;
        EXPECT_NE(Errors().find("Video player being freed\n"), std::string::npos) << name << ": " << Errors();
        const V drawn = Call("video_draw");
        EXPECT_EQ(Element(drawn, 0), -1) << name;
    }
}

// What the video events' handler does beside recording them.
void (*g_ck46OnEvent)(const std::string& type) = nullptr;

void Ck46Dispatch(CRoom* room, int32_t kind, int32_t sub)
{
    const size_t before = g_videoEvents.size();
    VideoClipFiles_RecordEvent(room, kind, sub);
    if (g_videoEvents.size() > before && g_ck46OnEvent) g_ck46OnEvent(g_videoEvents.back());
}

TEST_F(Ck46VideoEdges, ACloseInItsOwnStartEventEndsTheVideoOnce)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/game/clip.nut", 32, 16, 50, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    g_pSequenceDispatchObjectEvent = Ck46Dispatch;
    g_ck46OnEvent = [](const std::string& type) {
        if (type == "video_start") Call("video_close");
    };
    Call("video_open", {V("clip.nut")});
    EXPECT_TRUE(Until([] { return Saw("video_end"); })) << Errors();
    g_ck46OnEvent = nullptr;
    Until([] { return false; }, 40);
    EXPECT_EQ(Count("video_start"), 1);
    EXPECT_EQ(Count("video_end"), 1);
    EXPECT_EQ(Element(Call("video_draw"), 0), -1);
}

TEST_F(Ck46VideoEdges, AnOpenInTheEndEventPlaysTheNextClip)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/game/clip.nut", 32, 16, 4, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    g_pSequenceDispatchObjectEvent = Ck46Dispatch;
    g_ck46OnEvent = [](const std::string& type) {
        if (type == "video_end" && Count("video_end") < 3) Call("video_open", {V("clip.nut")});
    };
    Call("video_open", {V("clip.nut")});
    EXPECT_TRUE(Until([] { return Count("video_end") == 3; })) << Errors();
    g_ck46OnEvent = nullptr;
    EXPECT_EQ(Count("video_start"), 3);
    EXPECT_EQ(Errors().find("Please close"), std::string::npos) << Errors();
}

// Values a script may pass where a number or a name goes: the playing video
// plays on through them, and a number for a name is a file that is not there.
TEST_F(Ck46VideoEdges, ArgumentsOfTheWrongKindLeaveTheVideoPlaying)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/game/clip.nut", 32, 16, 50, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    Call("video_open", {V("clip.nut")});
    ASSERT_TRUE(Until([] { return Saw("video_start"); }));
    for (const char* name : {"video_seek_to", "video_set_volume", "video_enable_loop"}) {
        // A text where a number goes may be a script error; either way nothing else changes.
        try {
            Call(name, {V("abc")});
        } catch (...) {
        }
        for (const double number : {std::numeric_limits<double>::quiet_NaN(), -1e300, 4294967296.0 + 5})
            Call(name, {V(number)});
    }
    Until([] { return false; }, 5);
    EXPECT_EQ(Call("video_get_status").v.val, 2) << Errors();
    EXPECT_EQ(Element(Call("video_draw"), 0), 0);
    Call("video_close");
    EXPECT_TRUE(Until([] { return Saw("video_end"); })) << Errors();
    capture.error.Clear();
    Call("video_open", {V(5.0)});
    EXPECT_EQ(Video_State(), -1);
    EXPECT_NE(Errors().find("Video player being freed\n"), std::string::npos) << Errors();
    EXPECT_EQ(Element(Call("video_draw"), 0), -1);
}

TEST_F(Ck46VideoEdges, PausedCloseThenResumedClose)
{
    ASSERT_TRUE(VideoClip_Encode(dir + "/game/clip.nut", 32, 16, 50, AV_CODEC_ID_RAWVIDEO, VideoClipFiles_Grey));
    Call("video_open", {V("clip.nut")});
    ASSERT_TRUE(Until([] { return Saw("video_start"); }));
    Call("video_pause");
    Call("video_pause");
    Call("video_close");
    Until([] { return false; }, 20);
    EXPECT_EQ(Call("video_get_status").v.val, 3);
    Call("video_resume");
    Call("video_resume");
    Until([] { return false; }, 5);
    EXPECT_EQ(Call("video_get_status").v.val, 2);
    Call("video_close");
    EXPECT_TRUE(Until([] { return Saw("video_end"); }));
    EXPECT_EQ(Call("video_get_status").v.val, 0);
    Call("video_resume");
    Call("video_pause");
    EXPECT_EQ(Call("video_get_status").v.val, 0);
    EXPECT_EQ(Count("video_start"), 2);
}


// Pictures whose rows are no whole number of the converter's 16-pixel blocks
// (and one that is) reach the surface whole, every pixel the clip's grey; the
// conversion writes nothing past the picture (a memory fault in sanitizer
// builds, heap damage in others).
TEST_F(Ck46VideoEdges, PicturesOfAnyWidthAreDrawnWhole)
{
    const struct {
        int width, height;
    } sizes[] = {{20, 2}, {36, 6}, {50, 4}, {64, 2}, {4, 4}};
    for (const auto& size : sizes) {
        const std::string name = "grey" + std::to_string(size.width) + ".nut";
        ASSERT_TRUE(VideoClipFiles_EncodeFlat(dir + "/game/" + name, "nut", AV_CODEC_ID_RAWVIDEO, size.width,
                                              size.height, AV_PIX_FMT_YUV420P, 128));
        ASSERT_TRUE(PlayAnew(name.c_str())) << name << ": " << Errors();
        const V drawn = Call("video_draw");
        const int32_t surface = int32_t(Element(drawn, 1));
        ASSERT_EQ(Surface_GetWidth(surface), size.width) << name;
        const std::vector<uint8_t> pixels = Pixels(surface, 0, 0, size.width, size.height);
        ASSERT_EQ(pixels.size(), size_t(size.width) * size.height * 4) << name;
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const bool grey = std::abs(pixels[i] - 130) <= 3 && std::abs(pixels[i + 1] - 130) <= 3 &&
                              std::abs(pixels[i + 2] - 130) <= 3 && pixels[i + 3] == 255;
            wrong += grey ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0) << name << ": pixels not the clip's grey";
        Video_Reset();
    }
    // Pictures of few pixels at a high rate, the frames run and the events delivered meanwhile.
    std::string clip = "YUV4MPEG2 W4 H4 F1000:1 Ip A1:1 C420jpeg\n";
    for (const char luma : {char(200), char(120), char(40)})
        clip += "FRAME\n" + std::string(16, luma) + std::string(4, char(90)) + std::string(4, char(170));
    Ck46Write("quick.y4m", clip);
    for (int round = 0; round < 3; ++round) {
        g_videoEvents.clear();
        Call("video_open", {V("quick.y4m")});
        EXPECT_TRUE(Until([] {
            Call("video_draw");
            return Saw("video_end");
        })) << Errors();
    }
}


// A lost device takes every surface with it (their pixels live only on the
// device), the video's too: the next video_draw makes another, of the
// video's size, holding the picture.
TEST_F(Ck46VideoEdges, AfterALostDeviceTheNextDrawMakesTheSurfaceAgain)
{
    ASSERT_TRUE(VideoClipFiles_EncodeFlat(dir + "/game/grey.nut", "nut", AV_CODEC_ID_RAWVIDEO, 40, 8,
                                          AV_PIX_FMT_YUV420P, 128));
    ASSERT_TRUE(PlayAnew("grey.nut")) << Errors();
    const int32_t before = int32_t(Element(Call("video_draw"), 1));
    ASSERT_TRUE(Surface_Exists(before));
    Surface_FreeAll();
    EXPECT_FALSE(Surface_Exists(before));
    const V drawn = Call("video_draw");
    EXPECT_EQ(Element(drawn, 0), 0);
    const int32_t after = int32_t(Element(drawn, 1));
    ASSERT_TRUE(Surface_Exists(after));
    EXPECT_EQ(Surface_GetWidth(after), 40);
    EXPECT_EQ(Surface_GetHeight(after), 8);
    const std::vector<uint8_t> pixels = Pixels(after, 39, 7, 1, 1);
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_NEAR(pixels[0], 130, 3);
    EXPECT_EQ(pixels[3], 255);
}

}  // namespace Ck46VideoEdges

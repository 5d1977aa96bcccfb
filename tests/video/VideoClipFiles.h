// The video player's tests on clip files of their own: a fresh folder made
// the game's (with a save area where the test asks), the player's async
// events recorded by type, the frame loop that runs the video's work, the
// drawn pixels and the loudest sound queued read back, and the clips several
// tests share: pictures of one luma (a transport-stream part a playlist may
// name among them) and pictures with a tone to seek past.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "VideoClip.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"
#include "runner/Run_Video.h"

// The "type" of each video event posted since the list was last cleared.
inline std::vector<std::string> g_videoEvents;

// In place of the object events' dispatch: records the video events.
inline void VideoClipFiles_RecordEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_SOCIAL) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (!m) return;
    ds_test::V key("type");
    if (DsMapEntry* e = m->Find(&key.v)) g_videoEvents.push_back(RValue_GetText(&e->value));
}

// A grey picture, for VideoClip_Encode.
inline uint8_t VideoClipFiles_Grey(int, int, int, int) { return 128; }

// What a test sets on a clip's picture encoder beyond its size and format
// (null: nothing).
using VideoClipFilesSetup = std::function<void(AVCodecContext*)>;

// Ten pictures of w x h in the pixel format, 25 a second, of one luma with
// neutral colour, in the muxer's format.
inline bool VideoClipFiles_EncodeFlat(const std::string& path, const char* muxer, AVCodecID codec, int w, int h,
                                      AVPixelFormat format, uint8_t luma, const VideoClipFilesSetup& setup = nullptr)
{
    VideoClipWriter clip(path, muxer);
    if (!clip.AddPictures(codec, w, h, format, {1, 25})) return false;
    if (setup) setup(clip.vc);
    if (!clip.Start()) return false;
    for (int i = 0; i < 10; ++i) {
        AVFrame* f = clip.Picture();
        if (!f) return false;
        VideoClip_FillPlanes(f, {luma, 128, 128});
        clip.SendPicture(i);
    }
    return clip.Finish();
}

// Ten MPEG-2 pictures of 32 x 16 of one luma, neutral colour, in an MPEG
// transport stream: a part a playlist may name.
inline bool VideoClipFiles_EncodeSegment(const std::string& path, uint8_t luma = 128)
{
    return VideoClipFiles_EncodeFlat(path, "mpegts", AV_CODEC_ID_MPEG2VIDEO, 32, 16, AV_PIX_FMT_YUV420P, luma,
                                     [](AVCodecContext* c) { c->bit_rate = 400000; });
}

// The pictures of VideoClipFiles_EncodeToneClip: 4 s at 25 a second.
constexpr int kVideoClipFilesToneFrames = 100;

// kVideoClipFilesToneFrames pictures of size x size, 25 a second, whose luma
// is 16 + lumaStep * picture (neutral colour), the encoder's only key picture
// the first, with 16-bit stereo sound at 48 kHz: a 440 Hz tone in pictures 25
// to 61 (1 s to 2.5 s), silence elsewhere. For seeks past, or to before, the
// tone on a clip whose pictures can be started from only at its start.
inline bool VideoClipFiles_EncodeToneClip(const std::string& path, const char* muxer, AVCodecID codec, int size,
                                          int lumaStep, const VideoClipFilesSetup& setup = nullptr)
{
    VideoClipWriter clip(path, muxer);
    if (!clip.AddPictures(codec, size, size, AV_PIX_FMT_YUV420P, {1, 25}) ||
        !clip.AddSound(AV_CODEC_ID_PCM_S16LE, 48000))
        return false;
    clip.vc->gop_size = kVideoClipFilesToneFrames;
    if (setup) setup(clip.vc);
    if (!clip.Start()) return false;
    constexpr int kSamples = 48000 / 25;
    for (int i = 0; i < kVideoClipFilesToneFrames; ++i) {
        AVFrame* f = clip.Picture();
        if (!f) return false;
        VideoClip_FillPlanes(f, {uint8_t(16 + lumaStep * i), 128, 128});
        clip.SendPicture(i);
        int16_t* s = clip.Sound(kSamples);
        if (!s) return false;
        if (i >= 25 && i < 62) VideoClip_Tone(s, int64_t(i) * kSamples, kSamples);
        else memset(s, 0, size_t(kSamples) * 4);
        clip.SendSound(int64_t(i) * kSamples);
    }
    return clip.Finish();
}

// The request a test server's connection c brings (up to 4 KiB of it).
inline std::string VideoClipFiles_ReadRequest(int c)
{
    char request[4096];
    const ssize_t n = recv(c, request, sizeof request - 1, 0);
    return std::string(request, size_t(n > 0 ? n : 0));
}

// Answers connection c with body as a 200 of the given content type, then
// waits for the reader to let go of the connection and closes it.
inline void VideoClipFiles_Answer(int c, const char* type, const std::string& body)
{
    const std::string answer = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + type + "\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
    shutdown(c, SHUT_WR);
    char rest[64];
    while (recv(c, rest, sizeof rest, 0) > 0) {
    }
    close(c);
}

// Runs the video's work for forMs and gives the loudest sound it queued in
// that time (-1 when it queued none).
inline int32_t VideoClipFiles_LoudestQueued(int forMs)
{
    int32_t loudest = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(forMs);
    while (std::chrono::steady_clock::now() < until) {
        Video_Update();
        loudest = std::max(loudest, Video_LastQueuedPeak());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return loudest;
}

// What the test's folder dir holds for the game.
struct VideoClipFolders {
    bool game = false;     // the game's folder is dir/game (else dir itself)
    bool save = false;     // dir/save is the save area
    bool working = false;  // the working directory is the game's folder, as the runner sets it
};

class VideoClipFilesTest : public RenderTest {
protected:
    // A folder of the test's own made the game's, nothing more.
    VideoClipFilesTest() : VideoClipFilesTest("/tmp/ostrel_videoclip_XXXXXX", {}) {}
    // pattern: the folder's mkdtemp pattern ("/tmp/ostrel_x_XXXXXX").
    VideoClipFilesTest(const char* pattern, VideoClipFolders folders) : pattern(pattern), folders(folders) {}

    ConsoleCapture capture;
    std::string dir;
    // The frame's part that runs the video's work.
    void (*frameStep)() = Video_Update;

    void SetUp() override
    {
        RenderTest::SetUp();
        previousDispatch = g_pSequenceDispatchObjectEvent;
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        std::string name = pattern;
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir = std::filesystem::canonical(name).string();
        if (folders.game) std::filesystem::create_directory(dir + "/game");
        if (folders.save) std::filesystem::create_directory(dir + "/save");
        LoadSave_SetBundleFolder((folders.game ? dir + "/game" : dir).c_str());
        if (folders.working) LoadSave_SetWorkingDirectory((dir + "/game/").c_str());
        if (folders.save) LoadSave_SetSaveFolder((dir + "/save").c_str());
        g_pSequenceDispatchObjectEvent = VideoClipFiles_RecordEvent;
        g_videoEvents.clear();
        Async_ClearRequests();
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = previousDispatch;
        LoadSave_SetBundleFolder(nullptr);
        if (folders.working) LoadSave_SetWorkingDirectory(nullptr);
        if (folders.save) LoadSave_SetSaveFolder(nullptr);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
    // Runs the frame's video work and the event queue until the test holds
    // (or `steps` frames, 10 s at the default).
    template <typename Done>
    bool Until(Done done, int steps = 2000)
    {
        for (int i = 0; i < steps; ++i) {
            frameStep();
            Http_ProcessResponses();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static int Count(const char* type) { return int(std::count(g_videoEvents.begin(), g_videoEvents.end(), type)); }
    static bool Saw(const char* type) { return Count(type) > 0; }
    static double Element(const ds_test::V& array, int32_t i)
    {
        if (array.Kind() != VALUE_ARRAY || i >= array.v.pRefArray->length) return -99;
        return array.v.pRefArray->items[i].val;
    }
    std::string Errors() { return capture.error.Text(); }
    // Opens the file with the player reset and the events cleared, and runs
    // frames until its position moves on from 0.
    bool PlayAnew(const char* file)
    {
        Video_Reset();
        g_videoEvents.clear();
        ds_test::Call("video_open", {ds_test::V(file)});
        return Until([] { return Video_PositionMs() > 0; });
    }
    // The RGBA bytes of w x h pixels of the surface from (x, y) (none when it
    // gives none).
    static std::vector<uint8_t> Pixels(int32_t surface, int x, int y, int w, int h)
    {
        uint8_t* read = Surface_ReadPixels(surface, x, y, w, h);
        if (!read) return {};
        std::vector<uint8_t> pixels(read, read + size_t(w) * size_t(h) * 4);
        MEM_FREE(read);
        return pixels;
    }

private:
    const char* pattern;
    VideoClipFolders folders;
    void (*previousDispatch)(CRoom*, int32_t, int32_t) = nullptr;
};

// The video player's tests on clip files of their own: a fresh folder made
// the game's (with a save area where the test asks), the player's async
// events recorded by type, the frame loop that runs the video's work, and a
// transport-stream part a playlist may name.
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

// Ten MPEG-2 pictures of 32 x 16 of one luma, neutral colour, in an MPEG
// transport stream: a part a playlist may name.
inline bool VideoClipFiles_EncodeSegment(const std::string& path, uint8_t luma = 128)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mpegts", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVCodecContext* vc = codec ? avcodec_alloc_context3(codec) : nullptr;
    bool ok = vc != nullptr;
    if (ok) {
        vc->width = 32;
        vc->height = 16;
        vc->pix_fmt = AV_PIX_FMT_YUV420P;
        vc->time_base = {1, 25};
        vc->bit_rate = 400000;
        ok = avcodec_open2(vc, codec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, vc) >= 0;
        vs->time_base = vc->time_base;
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    for (int i = 0; ok && i < 10; ++i) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = 32;
        f->height = 16;
        av_frame_get_buffer(f, 0);
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < (plane ? 8 : 16); ++y)
                memset(f->data[plane] + y * f->linesize[plane], plane ? 128 : luma, plane ? 16 : 32);
        f->pts = i;
        VideoClip_Send(out, vc, vs, p, f);
    }
    if (ok) {
        VideoClip_Send(out, vc, vs, p, nullptr);
        av_write_trailer(out);
    }
    avcodec_free_context(&vc);
    VideoClip_Free(out, f, p);
    return ok;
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

// What the test's folder dir holds for the game.
struct VideoClipFolders {
    bool game = false;     // the game's folder is dir/game (else dir itself)
    bool save = false;     // dir/save is the save area
    bool working = false;  // the working directory is the game's folder, as the runner sets it
};

class VideoClipFilesTest : public RenderTest {
protected:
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

private:
    const char* pattern;
    VideoClipFolders folders;
    void (*previousDispatch)(CRoom*, int32_t, int32_t) = nullptr;
};

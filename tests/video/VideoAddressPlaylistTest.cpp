// A clip opened by its address that is a playlist: its parts come from the
// network, never from a local file the server names (which would be read
// past the file sandbox).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LoopbackListen.h"
#include "VideoClip.h"
#include "core/Code_Variable.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

namespace {

using ds_test::Call;
using ds_test::V;

std::vector<std::string> g_playlistEvents;

void Playlist_RecordEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != 70) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (!m) return;
    V key("type");
    if (DsMapEntry* e = m->Find(&key.v)) g_playlistEvents.push_back(RValue_GetText(&e->value));
}

// Ten grey MPEG-2 pictures of 32 x 16 in an MPEG transport stream: a part a
// playlist may name.
bool Playlist_EncodeSegment(const std::string& path)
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
                memset(f->data[plane] + y * f->linesize[plane], 128, plane ? 16 : 32);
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

class Audit25Os_VideoPlaylist : public RenderTest {
protected:
    ConsoleCapture capture;
    std::string dir;
    std::string segment;  // the part's bytes, as the server sends them
    void (*previousDispatch)(CRoom*, int32_t, int32_t) = nullptr;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        char pattern[] = "/tmp/ostrel_videoplaylist_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::filesystem::canonical(pattern).string();
        // The game's folder is another one: the part lies outside it.
        std::filesystem::create_directory(dir + "/game");
        LoadSave_SetBundleFolder((dir + "/game").c_str());
        ASSERT_TRUE(Playlist_EncodeSegment(dir + "/part.ts"));
        std::ifstream in(dir + "/part.ts", std::ios::binary);
        segment.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        previousDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = Playlist_RecordEvent;
        g_playlistEvents.clear();
        Async_ClearRequests();
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = previousDispatch;
        LoadSave_SetBundleFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
    template <typename Done>
    bool Until(Done done)
    {
        for (int i = 0; i < 2000; ++i) {
            Video_Update();
            Http_ProcessResponses();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool Saw(const char* type)
    {
        return std::find(g_playlistEvents.begin(), g_playlistEvents.end(), type) != g_playlistEvents.end();
    }
    // Serves "/list.m3u8" (a playlist of the one part `part`) and "/part.ts",
    // opens the list with video_open and gives whether it started.
    bool PlaysList(const std::string& part)
    {
        std::string list;
        LoopbackConnections server(4, [&](int c) {
            char request[4096];
            const ssize_t n = recv(c, request, sizeof request - 1, 0);
            request[n > 0 ? n : 0] = '\0';
            const bool wantsPart = strstr(request, "GET /part.ts") != nullptr;
            const std::string& body = wantsPart ? segment : list;
            const std::string answer = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") +
                                       (wantsPart ? "video/mp2t" : "application/vnd.apple.mpegurl") +
                                       "\r\nContent-Length: " + std::to_string(body.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body;
            send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            shutdown(c, SHUT_WR);
            char rest[64];
            while (recv(c, rest, sizeof rest, 0) > 0) {
            }
            close(c);
        });
        const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
        list = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:0.4,\n" +
               (part == "network" ? base + "/part.ts" : part) + "\n#EXT-X-ENDLIST\n";
        g_playlistEvents.clear();
        capture.error.Clear();
        const std::string url = base + "/list.m3u8";
        Call("video_open", {V(url.c_str())});
        const bool started = Until([&] { return Saw("video_start") || Call("video_get_status").Num() == 0; }) &&
                             Saw("video_start");
        Video_Reset();
        return started;
    }
};

TEST_F(Audit25Os_VideoPlaylist, PartsComeFromTheNetworkOnly)
{
    EXPECT_TRUE(PlaysList("network"));
    EXPECT_FALSE(PlaysList("file://" + dir + "/part.ts"));
    EXPECT_NE(std::string(capture.error.Text()).find("Video player being freed"), std::string::npos);
}

}  // namespace

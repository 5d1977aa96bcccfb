// The video player on a clip served over HTTP from loopback by a server that
// stops sending midway and keeps the connection open: video_close (and
// the player's reset before a new run) ends it at once instead of waiting for
// bytes that never come.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../library/DsTestUtil.h"
#include "LoopbackListen.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "library/Async_Queue.h"
#include "runner/Run_Video.h"

namespace {

using RunCheck9VideoV = ds_test::V;

// What the server sends of the clip: the probe's 2,048 bytes and a little
// more, some 150 ms of sound.
constexpr size_t kRunCheck9SentBytes = 3000;

// A NUT clip of sound alone: `packets` packets of 10 ms of 16-bit mono
// sound at 8 kHz. Opening it reads its header and the first packet only.
std::vector<uint8_t> RunCheck9SoundClip(int packets)
{
    std::vector<uint8_t> bytes;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", nullptr) < 0) return bytes;
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecParameters* p = stream->codecpar;
    p->codec_type = AVMEDIA_TYPE_AUDIO;
    p->codec_id = AV_CODEC_ID_PCM_S16LE;
    p->sample_rate = 8000;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&p->ch_layout, &mono);
    p->bits_per_coded_sample = 16;
    p->block_align = 2;
    stream->time_base = {1, 8000};
    bool ok = avio_open_dyn_buf(&out->pb) >= 0 && avformat_write_header(out, nullptr) >= 0;
    for (int k = 0; ok && k < packets; ++k) {
        AVPacket* packet = av_packet_alloc();
        ok = packet && av_new_packet(packet, 160) >= 0;
        if (ok) {
            for (int i = 0; i < 160; i += 2) {
                const int16_t v = (i / 40) % 2 ? 1000 : -1000;
                memcpy(packet->data + i, &v, 2);
            }
            packet->pts = packet->dts = k * 80;
            packet->duration = 80;
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
        av_packet_free(&packet);
    }
    if (ok) ok = av_write_trailer(out) >= 0;
    if (out->pb) {
        uint8_t* data = nullptr;
        const int size = avio_close_dyn_buf(out->pb, &data);
        if (ok && size > 0) bytes.assign(data, data + size);
        av_free(data);
        out->pb = nullptr;
    }
    avformat_free_context(out);
    return bytes;
}

// Serves one request: the head of a minute-long clip, then nothing, with the
// connection held open until the test lets go or 10 s have passed.
class RunCheck9StallingServer {
public:
    RunCheck9StallingServer()
    {
        listener_ = Loopback_Listen(1, &port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RunCheck9StallingServer()
    {
        letGo_ = true;
        thread_.join();
        close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/clip.nut"; }
    // The server gave up waiting before the player let go of the connection.
    bool HungUpFirst() const { return hungUpFirst_; }
    void LetGo() { letGo_ = true; }

private:
    void Serve()
    {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 10000) != 1) return;
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        char request[4096];
        if (recv(client, request, sizeof request, 0) > 0) {
            const std::vector<uint8_t> clip = RunCheck9SoundClip(6000);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                     std::to_string(clip.size()) + "\r\n\r\n";
            send(client, head.data(), head.size(), MSG_NOSIGNAL);
            send(client, clip.data(), std::min<size_t>(clip.size(), kRunCheck9SentBytes), MSG_NOSIGNAL);
        }
        for (int i = 0; i < 1000 && !letGo_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        hungUpFirst_ = !letGo_;
        close(client);
    }
    int listener_ = -1, port_ = 0;
    std::thread thread_;
    std::atomic<bool> letGo_{false}, hungUpFirst_{false};
};

class RunCheck9Video : public testing::Test {
protected:
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        Async_ClearRequests();
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        Async_ClearRequests();
    }
    // The frame's video work until the test holds (at most 10 s).
    template <typename Done>
    static bool Until(Done done)
    {
        for (int i = 0; i < 2000; ++i) {
            Video_Update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Plays until the first sound is through and the player waits for the rest.
    static void PlayUntilTheStreamStalls(const RunCheck9StallingServer& server)
    {
        ds_test::Call("video_open", {RunCheck9VideoV(server.Url().c_str())});
        ASSERT_TRUE(Until([] { return Video_State() == VIDEO_PLAYING && Video_LastQueuedPeak() > 0; }));
        // A few more frames: the player's next read is under way.
        for (int i = 0; i < 10; ++i) {
            Video_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

}  // namespace

TEST_F(RunCheck9Video, AClipWhoseServerStallsClosesAtOnce)
{
    {
        RunCheck9StallingServer server;
        ASSERT_NO_FATAL_FAILURE(PlayUntilTheStreamStalls(server));
        ds_test::Call("video_close");
        Video_Update();  // closes the player
        EXPECT_FALSE(server.HungUpFirst());
        EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);
        server.LetGo();
    }
    {
        // The player is reset (a new run) while it waits.
        RunCheck9StallingServer server;
        ASSERT_NO_FATAL_FAILURE(PlayUntilTheStreamStalls(server));
        Video_Reset();
        EXPECT_FALSE(server.HungUpFirst());
        server.LetGo();
    }
}

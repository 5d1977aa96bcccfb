// A test clip encoded with libavcodec: pictures of a given luma pattern and a
// tone, for the video player's tests and benchmarks.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

// Sends frame (null: the end of the stream) to the encoder c and writes the
// packets it gives to out, in the time base of stream s.
inline void VideoClip_Send(AVFormatContext* out, AVCodecContext* c, AVStream* s, AVPacket* p, AVFrame* frame)
{
    avcodec_send_frame(c, frame);
    while (avcodec_receive_packet(c, p) >= 0) {
        av_packet_rescale_ts(p, c->time_base, s->time_base);
        p->stream_index = s->index;
        av_interleaved_write_frame(out, p);
    }
}

// Frees an encode's frame, packet and output (its file closed).
inline void VideoClip_Free(AVFormatContext* out, AVFrame* f, AVPacket* p)
{
    av_packet_free(&p);
    av_frame_free(&f);
    avio_closep(&out->pb);
    avformat_free_context(out);
}

// Encodes `frames` pictures of w x h at 25 a second (luma(frame, frames, x, y)
// gives each pixel's Y, the colour is neutral) with a 440 Hz tone of 16-bit
// stereo sound at 48 kHz, in NUT.
inline bool VideoClip_Encode(const std::string& path, int w, int h, int frames, AVCodecID codecId,
                             uint8_t (*luma)(int frame, int frames, int x, int y))
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0) return false;
    const AVCodec* vcodec = avcodec_find_encoder(codecId);
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    AVStream* vs = avformat_new_stream(out, nullptr);
    AVStream* as = avformat_new_stream(out, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(vcodec);
    vc->width = w;
    vc->height = h;
    vc->pix_fmt = AV_PIX_FMT_YUV420P;
    vc->time_base = {1, 25};
    vc->bit_rate = 4000000;
    AVCodecContext* ac = avcodec_alloc_context3(acodec);
    ac->sample_rate = 48000;
    ac->sample_fmt = AV_SAMPLE_FMT_S16;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&ac->ch_layout, &stereo);
    ac->time_base = {1, 48000};
    bool ok = avcodec_open2(vc, vcodec, nullptr) >= 0 && avcodec_open2(ac, acodec, nullptr) >= 0 &&
              avcodec_parameters_from_context(vs->codecpar, vc) >= 0 &&
              avcodec_parameters_from_context(as->codecpar, ac) >= 0;
    vs->time_base = vc->time_base;
    as->time_base = ac->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    auto send = [&](AVCodecContext* c, AVStream* s, AVFrame* frame) { VideoClip_Send(out, c, s, p, frame); };
    const int samplesPerFrame = 48000 / 25;
    for (int i = 0; ok && i < frames; ++i) {
        av_frame_unref(f);
        f->format = AV_PIX_FMT_YUV420P;
        f->width = w;
        f->height = h;
        av_frame_get_buffer(f, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = luma(i, frames, x, y);
        for (int y = 0; y < h / 2; ++y) {
            memset(f->data[1] + y * f->linesize[1], 128, size_t(w / 2));
            memset(f->data[2] + y * f->linesize[2], 128, size_t(w / 2));
        }
        f->pts = i;
        send(vc, vs, f);
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_S16;
        f->nb_samples = samplesPerFrame;
        av_channel_layout_copy(&f->ch_layout, &stereo);
        f->sample_rate = 48000;
        av_frame_get_buffer(f, 0);
        auto* s = reinterpret_cast<int16_t*>(f->data[0]);
        for (int n = 0; n < samplesPerFrame; ++n) {
            const double t = double(i * samplesPerFrame + n) / 48000.0;
            s[2 * n] = s[2 * n + 1] = int16_t(8000 * std::sin(2 * M_PI * 440 * t));
        }
        f->pts = int64_t(i) * samplesPerFrame;
        send(ac, as, f);
    }
    send(vc, vs, nullptr);
    send(ac, as, nullptr);
    if (ok) av_write_trailer(out);
    avcodec_free_context(&vc);
    avcodec_free_context(&ac);
    VideoClip_Free(out, f, p);
    return ok;
}

// A folder of a test's own made the game's bundle folder, for the clips it
// writes, with the video player reset as it is taken and let go.
struct VideoClipFolder {
    std::string dir;
    // pattern: a mkdtemp pattern ("/tmp/ostrel_x_XXXXXX"); false when none was made.
    bool Open(const char* pattern)
    {
        std::string name = pattern;
        if (!mkdtemp(name.data())) return false;
        dir = std::filesystem::canonical(name).string();
        LoadSave_SetBundleFolder(dir.c_str());
        Video_Reset();
        return true;
    }
    void Close()
    {
        Video_Reset();
        LoadSave_SetBundleFolder(nullptr);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        dir.clear();
    }
};

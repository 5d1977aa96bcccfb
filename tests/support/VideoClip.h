// A test clip encoded with libavcodec: pictures of a given luma pattern and a
// tone, for the video player's tests and benchmarks.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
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

// One clip being written: its output in a muxer's format, a picture stream
// and a sound stream (either may be left out, the streams stand in the order
// they are added) and the frame and packet the encode reuses. Add the
// streams, set what else their encoders want on vc and ac, Start, send the
// frames, Finish; what is left is freed with the writer.
struct VideoClipWriter {
    AVFormatContext* out = nullptr;
    AVStream* vs = nullptr;
    AVCodecContext* vc = nullptr;
    AVStream* as = nullptr;
    AVCodecContext* ac = nullptr;
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    // Each picture packet's duration in ticks of vc's time base (0: the encoder's).
    int64_t pictureDuration = 0;

    // format: the muxer ("nut", "mov", ...).
    VideoClipWriter(const std::string& path, const char* format) : path(path)
    {
        if (avformat_alloc_output_context2(&out, nullptr, format, path.c_str()) < 0) out = nullptr;
    }
    ~VideoClipWriter()
    {
        avcodec_free_context(&vc);
        avcodec_free_context(&ac);
        if (out) {
            VideoClip_Free(out, f, p);
        } else {
            av_packet_free(&p);
            av_frame_free(&f);
        }
    }
    VideoClipWriter(const VideoClipWriter&) = delete;
    VideoClipWriter& operator=(const VideoClipWriter&) = delete;

    // Pictures of w x h in the pixel format, a frame each tick of timeBase.
    bool AddPictures(AVCodecID codecId, int w, int h, AVPixelFormat format, AVRational timeBase)
    {
        if (!out || vc) return false;
        vs = avformat_new_stream(out, nullptr);
        vc = avcodec_alloc_context3(avcodec_find_encoder(codecId));
        if (!vs || !vc) return false;
        vc->width = w;
        vc->height = h;
        vc->pix_fmt = format;
        vc->time_base = timeBase;
        return true;
    }
    // 16-bit stereo sound at the rate.
    bool AddSound(AVCodecID codecId, int rate)
    {
        if (!out || ac) return false;
        as = avformat_new_stream(out, nullptr);
        ac = avcodec_alloc_context3(avcodec_find_encoder(codecId));
        if (!as || !ac) return false;
        ac->sample_rate = rate;
        ac->sample_fmt = AV_SAMPLE_FMT_S16;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&ac->ch_layout, &stereo);
        ac->time_base = {1, rate};
        return true;
    }
    // Opens the encoders (in the streams' order) and the file, and writes the header.
    bool Start()
    {
        if (!out || !f || !p) return false;
        for (unsigned k = 0; k < out->nb_streams; ++k) {
            AVStream* s = out->streams[k];
            AVCodecContext* c = s == vs ? vc : ac;
            if (avcodec_open2(c, c->codec, nullptr) < 0 || avcodec_parameters_from_context(s->codecpar, c) < 0)
                return false;
            s->time_base = c->time_base;
        }
        return avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    // The frame made ready for a picture of the stream's size and format (null when no buffer was had).
    AVFrame* Picture()
    {
        av_frame_unref(f);
        f->format = vc->pix_fmt;
        f->width = vc->width;
        f->height = vc->height;
        f->color_range = vc->color_range;
        return av_frame_get_buffer(f, 0) >= 0 ? f : nullptr;
    }
    // The frame made ready for `samples` of sound; its samples (null when no buffer was had).
    int16_t* Sound(int samples)
    {
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_S16;
        f->nb_samples = samples;
        av_channel_layout_copy(&f->ch_layout, &ac->ch_layout);
        f->sample_rate = ac->sample_rate;
        return av_frame_get_buffer(f, 0) >= 0 ? reinterpret_cast<int16_t*>(f->data[0]) : nullptr;
    }
    // Encodes the frame Picture made, shown at tick pts of the stream's time base.
    void SendPicture(int64_t pts)
    {
        f->pts = pts;
        SendTo(vc, vs, f);
    }
    // Encodes the frame Sound made, starting at sample pts.
    void SendSound(int64_t pts)
    {
        f->pts = pts;
        SendTo(ac, as, f);
    }
    // Encodes silence in frames of `samples` from sample 0 until a frame
    // reaches sample `total`.
    bool SendSilence(int64_t total, int samples)
    {
        for (int64_t at = 0; at < total; at += samples) {
            int16_t* s = Sound(samples);
            if (!s) return false;
            memset(s, 0, size_t(samples) * 4);
            SendSound(at);
        }
        return true;
    }
    // Ends the picture stream (Finish does it too).
    void EndPictures() { SendTo(vc, vs, nullptr); }
    // Ends the streams and writes the trailer.
    bool Finish()
    {
        EndPictures();
        SendTo(ac, as, nullptr);
        return av_write_trailer(out) >= 0;
    }

private:
    std::string path;

    void SendTo(AVCodecContext* c, AVStream* s, AVFrame* frame)
    {
        if (!c) return;
        avcodec_send_frame(c, frame);
        while (avcodec_receive_packet(c, p) >= 0) {
            if (c == vc && pictureDuration) p->duration = pictureDuration;
            av_packet_rescale_ts(p, c->time_base, s->time_base);
            p->stream_index = s->index;
            av_interleaved_write_frame(out, p);
        }
    }
};

// Fills a picture's planes, each with its level (the chroma planes at their
// rows), for pictures of one colour.
inline void VideoClip_FillPlanes(AVFrame* f, std::initializer_list<uint8_t> levels)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    int plane = 0;
    for (uint8_t level : levels) {
        const int rows = plane == 1 || plane == 2 ? AV_CEIL_RSHIFT(f->height, desc->log2_chroma_h) : f->height;
        memset(f->data[plane], level, size_t(f->linesize[plane]) * size_t(rows));
        ++plane;
    }
}

// A 440 Hz tone at 8000 in both channels of `samples` samples at 48 kHz, the
// first of them sample `first` of the clip.
inline void VideoClip_Tone(int16_t* s, int64_t first, int samples)
{
    for (int n = 0; n < samples; ++n) {
        const double t = double(first + n) / 48000.0;
        s[2 * n] = s[2 * n + 1] = int16_t(8000 * std::sin(2 * M_PI * 440 * t));
    }
}

// Encodes `frames` pictures of w x h at 25 a second (luma(frame, frames, x, y)
// gives each pixel's Y, the colour is neutral) with a 440 Hz tone of 16-bit
// stereo sound at 48 kHz, in NUT.
inline bool VideoClip_Encode(const std::string& path, int w, int h, int frames, AVCodecID codecId,
                             uint8_t (*luma)(int frame, int frames, int x, int y))
{
    VideoClipWriter clip(path, "nut");
    if (!clip.AddPictures(codecId, w, h, AV_PIX_FMT_YUV420P, {1, 25}) || !clip.AddSound(AV_CODEC_ID_PCM_S16LE, 48000))
        return false;
    clip.vc->bit_rate = 4000000;
    if (!clip.Start()) return false;
    const int samplesPerFrame = 48000 / 25;
    for (int i = 0; i < frames; ++i) {
        AVFrame* f = clip.Picture();
        if (!f) return false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) f->data[0][y * f->linesize[0] + x] = luma(i, frames, x, y);
        for (int y = 0; y < h / 2; ++y) {
            memset(f->data[1] + y * f->linesize[1], 128, size_t(w / 2));
            memset(f->data[2] + y * f->linesize[2], 128, size_t(w / 2));
        }
        clip.SendPicture(i);
        int16_t* s = clip.Sound(samplesPerFrame);
        if (!s) return false;
        VideoClip_Tone(s, int64_t(i) * samplesPerFrame, samplesPerFrame);
        clip.SendSound(int64_t(i) * samplesPerFrame);
    }
    return clip.Finish();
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

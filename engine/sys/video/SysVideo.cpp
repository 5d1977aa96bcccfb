#include "sys/video/SysVideo.h"

#include "sys/SysHost.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// FFmpeg is loaded at the first video use, not linked: the few entry points
// the player calls, looked up in the libraries of the major versions these
// headers describe.
#define VIDEO_ENTRIES(VIDEO_ENTRY) \
    VIDEO_ENTRY(util, av_channel_layout_compare) \
    VIDEO_ENTRY(util, av_channel_layout_copy) \
    VIDEO_ENTRY(util, av_channel_layout_uninit) \
    VIDEO_ENTRY(util, av_dict_free) \
    VIDEO_ENTRY(util, av_dict_set) \
    VIDEO_ENTRY(format, av_demuxer_iterate) \
    VIDEO_ENTRY(format, av_find_best_stream) \
    VIDEO_ENTRY(util, av_frame_alloc) \
    VIDEO_ENTRY(util, av_frame_free) \
    VIDEO_ENTRY(util, av_log_set_level) \
    VIDEO_ENTRY(util, av_pix_fmt_desc_get) \
    VIDEO_ENTRY(codec, av_packet_alloc) \
    VIDEO_ENTRY(codec, av_packet_free) \
    VIDEO_ENTRY(codec, av_packet_unref) \
    VIDEO_ENTRY(format, av_read_frame) \
    VIDEO_ENTRY(util, av_rescale_q) \
    VIDEO_ENTRY(format, av_seek_frame) \
    VIDEO_ENTRY(util, av_strerror) \
    VIDEO_ENTRY(codec, avcodec_alloc_context3) \
    VIDEO_ENTRY(codec, avcodec_find_decoder) \
    VIDEO_ENTRY(codec, avcodec_flush_buffers) \
    VIDEO_ENTRY(codec, avcodec_free_context) \
    VIDEO_ENTRY(codec, avcodec_open2) \
    VIDEO_ENTRY(codec, avcodec_parameters_to_context) \
    VIDEO_ENTRY(codec, avcodec_receive_frame) \
    VIDEO_ENTRY(codec, avcodec_send_packet) \
    VIDEO_ENTRY(format, avformat_alloc_context) \
    VIDEO_ENTRY(format, avformat_close_input) \
    VIDEO_ENTRY(format, avformat_find_stream_info) \
    VIDEO_ENTRY(format, avformat_open_input) \
    VIDEO_ENTRY(format, avio_find_protocol_name) \
    VIDEO_ENTRY(resample, swr_alloc_set_opts2) \
    VIDEO_ENTRY(resample, swr_convert) \
    VIDEO_ENTRY(resample, swr_free) \
    VIDEO_ENTRY(resample, swr_get_out_samples) \
    VIDEO_ENTRY(resample, swr_init) \
    VIDEO_ENTRY(scale, sws_scale) \
    VIDEO_ENTRY(scale, sws_getCachedContext) \
    VIDEO_ENTRY(scale, sws_getCoefficients) \
    VIDEO_ENTRY(scale, sws_setColorspaceDetails) \
    VIDEO_ENTRY(scale, sws_freeContext)

namespace {

struct VideoLibraries {
#define VIDEO_DECLARE(library, name) decltype(&::name) name = nullptr;
    VIDEO_ENTRIES(VIDEO_DECLARE)
#undef VIDEO_DECLARE
} g_av;

#define VIDEO_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)
const char* const kVideoLibraryNames[SYSVIDEO_LIBRARY_COUNT] = {
    VIDEO_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),   VIDEO_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    VIDEO_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), VIDEO_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    VIDEO_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
#undef VIDEO_SONAME

std::mutex s_videoLoadLock;
bool s_videoLoaded = false;

}  // namespace

struct SysVideoReader {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1, audioStream = -1;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scale = nullptr;
    SwrContext* resample = nullptr;
    // The sound the resampler was made for: a stream may change it part-way.
    AVChannelLayout resampleLayout = {};
    int resampleFormat = -1, resampleRate = 0;
    std::vector<uint8_t> rgba;
    // The converter's output, in rows of whole blocks (see VideoConvert).
    std::vector<uint8_t> scaled;
    std::vector<int16_t> samples;
    // Where the clip's own clock begins (a stream may start at any time, a
    // transport stream seldom at 0): its times are counted from there.
    int64_t startUs = 0;
    bool draining = false;
    bool videoDone = false, audioDone = false;
    // Set by the player's stop: a read that waits on a stream stops waiting.
    std::atomic<bool> abort{false};
    // While the reader opens (on the game's thread): when it gives up waiting.
    std::chrono::steady_clock::time_point openDeadline{};
    bool opening = false;
    // The clip's own name, opened as the caller chose; every further open
    // (a part its list names) is checked.
    std::string url;
    bool address = false;
    bool clipOpened = false;
};

namespace {

bool VideoIsAddress(const char* url) { return strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0; }

// The longest the open of an address may wait for the stream's head: it runs
// on the game's thread, which a server that takes the connection and never
// answers would otherwise hold for as long as it likes.
constexpr auto kVideoOpenLongest = std::chrono::seconds(10);

// The protocols FFmpeg may use for a clip opened by its address, and for one
// opened from a file (whose playlist may name either: its local files are
// checked as they are opened).
constexpr const char* kVideoAddressProtocols = "http,https,tcp,tls";
constexpr const char* kVideoFileProtocols = "file,http,https,tcp,tls";

// The demuxers a clip is not read with: they open the parts they name past
// the io_open check below (DASH past the protocol list too), so nothing would
// hold a list of them to the sandbox or an address's manifest to the network.
constexpr const char* kVideoUncheckedFromAddress[] = {"dash", "imf"};
constexpr const char* kVideoUncheckedFromFile[] = {"concat", "dash", "imf"};

// Every demuxer of the loaded library but the unchecked ones, as FFmpeg's
// format_whitelist takes them (it holds for the nested readers too).
template <size_t N>
std::string VideoFormatList(const char* const (&unchecked)[N])
{
    std::string list;
    void* at = nullptr;
    while (const AVInputFormat* format = g_av.av_demuxer_iterate(&at)) {
        if (std::any_of(std::begin(unchecked), std::end(unchecked),
                        [format](const char* name) { return strcmp(format->name, name) == 0; }))
            continue;
        if (!list.empty()) list += ',';
        list += format->name;
    }
    return list;
}

const std::string& VideoFormatsFor(bool address)
{
    static const std::string s_fromAddress = VideoFormatList(kVideoUncheckedFromAddress);
    static const std::string s_fromFile = VideoFormatList(kVideoUncheckedFromFile);
    return address ? s_fromAddress : s_fromFile;
}

std::atomic<SysVideoLocalCheck> s_videoLocalCheck{nullptr};
// The library's own io_open (the same for every context it makes), which a
// checked open hands on to.
using VideoOpenCall = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
std::atomic<VideoOpenCall> s_videoDefaultOpen{nullptr};

// Whether the protocol is one of those a clip from an address may use.
bool VideoIsNetworkProtocol(const char* protocol)
{
    const size_t n = strlen(protocol);
    for (const char* at = kVideoAddressProtocols; *at;) {
        const char* end = strchr(at, ',');
        const size_t length = end ? size_t(end - at) : strlen(at);
        if (length == n && strncmp(at, protocol, n) == 0) return true;
        if (!end) break;
        at = end + 1;
    }
    return false;
}

// Every open the library makes for a clip: the clip itself as given; a local
// file it names only where the runner's check lets it through (and never for
// a clip from an address); an address as for a clip opened by its address.
// A refused open fails with a console line, and with it the clip or the part.
int VideoCheckedOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options)
{
    const VideoOpenCall open = s_videoDefaultOpen.load();
    auto* r = static_cast<SysVideoReader*>(s->opaque);
    if (!open || !url) return AVERROR(EPERM);
    if (r && r->format == s && !r->clipOpened && r->url == url) {
        const int err = open(s, pb, url, flags, options);
        r->clipOpened = err >= 0;
        return err;
    }
    const char* protocol = g_av.avio_find_protocol_name(url);
    if (protocol && strcmp(protocol, "file") == 0) {
        const char* path = strncmp(url, "file:", 5) == 0 ? url + 5 : url;
        if (r && r->address) {
            SysHost_Error("video: the stream names the local file '%.256s', which a stream from an address may not "
                          "read: not opened\n", url);
            return AVERROR(EPERM);
        }
        const SysVideoLocalCheck check = s_videoLocalCheck.load();
        if (!check || !check(path)) {
            SysHost_Error("video: the clip names '%.256s', which lies outside the game's folder and its save area: "
                          "not opened\n", url);
            return AVERROR(EPERM);
        }
    } else if (!protocol || !VideoIsNetworkProtocol(protocol)) {
        SysHost_Error("video: the clip names '%.256s', which is neither a file nor an http, https, tcp or tls "
                      "address: not opened\n", url);
        return AVERROR(EPERM);
    }
    return open(s, pb, url, flags, options);
}

// The library asks this while it waits for a stream's bytes; non-zero ends the wait.
int VideoInterrupted(void* reader)
{
    const auto* r = static_cast<const SysVideoReader*>(reader);
    if (r->abort.load()) return 1;
    return r->opening && std::chrono::steady_clock::now() >= r->openDeadline ? 1 : 0;
}

AVCodecContext* VideoOpenCodec(AVStream* stream)
{
    const AVCodec* codec = g_av.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = g_av.avcodec_alloc_context3(codec);
    if (!context || g_av.avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        g_av.avcodec_open2(context, codec, nullptr) < 0) {
        g_av.avcodec_free_context(&context);
        return nullptr;
    }
    context->pkt_timebase = stream->time_base;
    return context;
}

// A damaged stream's time may be anything (a time past the range comes back
// as the most negative value): held within the clock's reach.
int64_t VideoHeldUs(int64_t us)
{
    return us < -SYSVIDEO_LONGEST_TIME_US ? -SYSVIDEO_LONGEST_TIME_US : us > SYSVIDEO_LONGEST_TIME_US ? SYSVIDEO_LONGEST_TIME_US : us;
}

int64_t VideoPtsUs(const SysVideoReader* r, int stream, const AVFrame* f)
{
    const int64_t pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return 0;
    const int64_t us = g_av.av_rescale_q(pts, r->format->streams[stream]->time_base, AVRational{1, 1000000});
    return VideoHeldUs(VideoHeldUs(us) - r->startUs);
}

constexpr uint8_t kVideoOpaque = 255;

// libswscale writes RGBA rows in whole blocks of 16 pixels: where a row is no
// whole number of blocks it writes past the row's end (past the last row's,
// into memory after the buffer) and, with the rows packed closer than whole
// blocks, leaves pixels of the picture unwritten.
constexpr size_t kVideoScaleBlockBytes = 64;

// How long the picture is shown, from its packet's duration (0 when the
// stream does not say).
int64_t VideoPictureDurationUs(const SysVideoReader* r, const AVFrame* f)
{
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 0, 100)
    const int64_t duration = f->duration;
#else
    const int64_t duration = f->pkt_duration;
#endif
    if (duration <= 0) return 0;
    return VideoHeldUs(
        g_av.av_rescale_q(duration, r->format->streams[r->videoStream]->time_base, AVRational{1, 1000000}));
}

// Whether the picture's levels span 0 to 255 rather than 16 to 235: marked so,
// or in one of the JPEG pixel formats, which are full range by definition.
bool VideoIsFullRange(const AVFrame* f)
{
    switch (f->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return f->color_range == AVCOL_RANGE_JPEG;
    }
}

bool VideoConvert(SysVideoReader* r, SysVideoOut& out)
{
    const AVFrame* f = r->frame;
    r->scale = g_av.sws_getCachedContext(r->scale, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                    f->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!r->scale) return false;
    // Standard BT.601 colours, full range out; in, the usual video range
    // unless the picture says it spans the full range (JPEG pictures, many
    // camera clips), which would otherwise be spread past black and white.
    const int* coefficients = g_av.sws_getCoefficients(SWS_CS_ITU601);
    g_av.sws_setColorspaceDetails(r->scale, coefficients, VideoIsFullRange(f) ? 1 : 0, coefficients, 1, 0, 1 << 16,
                                  1 << 16);
    // Converted into rows of whole blocks, with a block's room after the
    // last, then packed row after row when the rows are not whole blocks.
    const size_t row = static_cast<size_t>(f->width) * 4;
    const size_t stride = (row + kVideoScaleBlockBytes - 1) / kVideoScaleBlockBytes * kVideoScaleBlockBytes;
    r->scaled.resize(stride * static_cast<size_t>(f->height) + kVideoScaleBlockBytes);
    uint8_t* planes[1] = {r->scaled.data()};
    const int strides[1] = {static_cast<int>(stride)};
    g_av.sws_scale(r->scale, f->data, f->linesize, 0, f->height, planes, strides);
    uint8_t* picture = r->scaled.data();
    if (stride != row) {
        r->rgba.resize(row * static_cast<size_t>(f->height));
        for (int y = 0; y < f->height; ++y) memcpy(r->rgba.data() + row * y, r->scaled.data() + stride * y, row);
        picture = r->rgba.data();
    }
    // The system's pipeline hands over pictures without alpha: a stream that
    // stores one (an alpha plane, a palette of transparent colours) is shown
    // opaque too, not with the game showing through it.
    const AVPixFmtDescriptor* source = g_av.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    if (!source || (source->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)) != 0)
        for (size_t i = 3; i < row * static_cast<size_t>(f->height); i += 4) picture[i] = kVideoOpaque;
    out.rgba = picture;
    return true;
}

bool VideoResample(SysVideoReader* r, SysVideoOut& out)
{
    AVFrame* f = r->frame;
    // A resampler reads as many planes as the layout it was made for: one made
    // for more channels than a frame has would read past its planes.
    if (r->resample && (f->format != r->resampleFormat || f->sample_rate != r->resampleRate ||
                        g_av.av_channel_layout_compare(&f->ch_layout, &r->resampleLayout) != 0))
        g_av.swr_free(&r->resample);
    if (!r->resample) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (g_av.swr_alloc_set_opts2(&r->resample, &stereo, AV_SAMPLE_FMT_S16, SYSVIDEO_SAMPLE_RATE, &f->ch_layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
            g_av.swr_init(r->resample) < 0 || g_av.av_channel_layout_copy(&r->resampleLayout, &f->ch_layout) < 0) {
            g_av.swr_free(&r->resample);
            return false;
        }
        r->resampleFormat = f->format;
        r->resampleRate = f->sample_rate;
    }
    const int capacity = g_av.swr_get_out_samples(r->resample, f->nb_samples);
    if (capacity < 0) return false;
    r->samples.resize(static_cast<size_t>(capacity) * 2);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(r->samples.data())};
    const int got = g_av.swr_convert(r->resample, planes, capacity, const_cast<const uint8_t**>(f->extended_data),
                                f->nb_samples);
    if (got < 0) return false;
    out.samples = r->samples.data();
    out.frames = got;
    return true;
}

// Takes a frame from one of the decoders when it has one ready.
int VideoReceive(SysVideoReader* r, bool convert, SysVideoOut& out)
{
    for (int which = 0; which < 2; ++which) {
        AVCodecContext* c = which == 0 ? r->video : r->audio;
        bool& done = which == 0 ? r->videoDone : r->audioDone;
        if (!c || done) continue;
        const int got = g_av.avcodec_receive_frame(c, r->frame);
        if (got == AVERROR_EOF) {
            done = true;
            continue;
        }
        if (got == AVERROR(EAGAIN)) continue;
        if (got < 0) return -1;
        out = SysVideoOut();
        if (which == 0) {
            out.width = r->frame->width;
            out.height = r->frame->height;
            out.ptsUs = VideoPtsUs(r, r->videoStream, r->frame);
            out.durationUs = VideoPictureDurationUs(r, r->frame);
            if (convert && !VideoConvert(r, out)) return -1;
            return 1;
        }
        out.ptsUs = VideoPtsUs(r, r->audioStream, r->frame);
        if (!VideoResample(r, out)) return -1;
        return 2;
    }
    return 0;
}

}  // namespace

void SysVideo_SetLocalCheck(SysVideoLocalCheck check) { s_videoLocalCheck.store(check); }

bool SysVideo_LoadLibraries(const char* const names[SYSVIDEO_LIBRARY_COUNT], std::string& why)
{
    const std::lock_guard<std::mutex> lock(s_videoLoadLock);
    if (s_videoLoaded) return true;
    if (!names) names = kVideoLibraryNames;
    // Kept loaded for the life of the process (nothing is unloaded while a
    // decoder thread may still run).
    void* handles[SYSVIDEO_LIBRARY_COUNT] = {};
    for (int i = 0; i < SYSVIDEO_LIBRARY_COUNT; ++i) {
        handles[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* error = dlerror();
            why = std::string("the video library ") + names[i] + " could not be loaded (" + (error ? error : "?") + ")";
            return false;
        }
    }
    void* const util = handles[0];
    void* const resample = handles[1];
    void* const scale = handles[2];
    void* const codec = handles[3];
    void* const format = handles[4];
    VideoLibraries table;
    const char* missing = nullptr;
#define VIDEO_BIND(library, name)                                              \
    table.name = reinterpret_cast<decltype(table.name)>(dlsym(library, #name)); \
    if (!table.name && !missing) missing = #name;
    VIDEO_ENTRIES(VIDEO_BIND)
#undef VIDEO_BIND
    if (missing) {
        why = std::string("the video libraries lack ") + missing;
        return false;
    }
    g_av = table;
    s_videoLoaded = true;
    return true;
}

SysVideoReader* SysVideo_OpenReader(const char* url, std::string& why)
{
    if (!url || !*url) {
        why = "no file";
        return nullptr;
    }
    if (!SysVideo_LoadLibraries(nullptr, why)) return nullptr;
    // The library's own log lines stay out of the consoles: a failure is
    // reported once, by the caller.
    g_av.av_log_set_level(AV_LOG_QUIET);
    auto* r = new SysVideoReader();
    r->format = g_av.avformat_alloc_context();
    if (!r->format) {
        why = "out of memory";
        SysVideo_CloseReader(r);
        return nullptr;
    }
    r->format->interrupt_callback = {VideoInterrupted, r};
    const bool address = VideoIsAddress(url);
    AVDictionary* options = nullptr;
    // What a stream from an address names (a playlist's parts) is fetched
    // from the network only: a server must not choose a local file to be read
    // past the file sandbox.
    g_av.av_dict_set(&options, "protocol_whitelist", address ? kVideoAddressProtocols : kVideoFileProtocols, 0);
    g_av.av_dict_set(&options, "format_whitelist", VideoFormatsFor(address).c_str(), 0);
    std::string path = url;
    if (!address && path.find(':') != std::string::npos) path = "file:" + path;
    // Every further open goes through the check; what a list from a file
    // names may come from the game's folder, its save area or the network.
    s_videoDefaultOpen.store(r->format->io_open);
    r->format->io_open = VideoCheckedOpen;
    r->format->opaque = r;
    r->url = path;
    r->address = address;
    // Only an address waits on someone else: a file of the game is read at its own pace.
    r->opening = VideoIsAddress(url);
    r->openDeadline = std::chrono::steady_clock::now() + kVideoOpenLongest;
    int err = g_av.avformat_open_input(&r->format, path.c_str(), nullptr, &options);
    g_av.av_dict_free(&options);
    if (err >= 0) err = g_av.avformat_find_stream_info(r->format, nullptr);
    const bool timedOut = r->opening && std::chrono::steady_clock::now() >= r->openDeadline;
    r->opening = false;
    if (err < 0) {
        char text[128];
        g_av.av_strerror(err, text, sizeof text);
        why = err == AVERROR_EXIT && timedOut ? "the server did not give the stream's head within " +
                                                    std::to_string(kVideoOpenLongest.count()) + " s"
                                              : text;
        // Refused by the format list once the clip itself was read.
        if (err == AVERROR(EINVAL) && r->clipOpened)
            why += address ? " (a DASH manifest is not played: its parts would not be held to the network)"
                           : " (a concat list or DASH manifest is not played from a file: its parts would not be "
                             "checked)";
        SysVideo_CloseReader(r);
        return nullptr;
    }
    r->videoStream = g_av.av_find_best_stream(r->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A cover picture (a sound file's album art) is no video: the file's
    // other picture stream plays, or with none the sound alone, which then
    // tells the position.
    if (r->videoStream >= 0 && (r->format->streams[r->videoStream]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
        r->videoStream = -1;
        for (unsigned i = 0; i < r->format->nb_streams && r->videoStream < 0; ++i) {
            const AVStream* stream = r->format->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
                r->videoStream = static_cast<int>(i);
        }
    }
    r->audioStream = g_av.av_find_best_stream(r->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (r->videoStream >= 0) r->video = VideoOpenCodec(r->format->streams[r->videoStream]);
    if (r->audioStream >= 0) r->audio = VideoOpenCodec(r->format->streams[r->audioStream]);
    if (!r->video && !r->audio) {
        why = "no stream that can be decoded";
        SysVideo_CloseReader(r);
        return nullptr;
    }
    if (r->format->start_time != AV_NOPTS_VALUE) r->startUs = VideoHeldUs(r->format->start_time);
    r->packet = g_av.av_packet_alloc();
    r->frame = g_av.av_frame_alloc();
    return r;
}

void SysVideo_CloseReader(SysVideoReader* r)
{
    if (!r) return;
    g_av.sws_freeContext(r->scale);
    g_av.swr_free(&r->resample);
    g_av.av_channel_layout_uninit(&r->resampleLayout);
    g_av.av_frame_free(&r->frame);
    g_av.av_packet_free(&r->packet);
    g_av.avcodec_free_context(&r->video);
    g_av.avcodec_free_context(&r->audio);
    g_av.avformat_close_input(&r->format);
    delete r;
}

int32_t SysVideo_Width(const SysVideoReader* r) { return r && r->video ? r->video->width : 0; }
int32_t SysVideo_Height(const SysVideoReader* r) { return r && r->video ? r->video->height : 0; }

int64_t SysVideo_DurationUs(const SysVideoReader* r)
{
    return r && r->format->duration != AV_NOPTS_VALUE ? r->format->duration : 0;
}

SysVideoRead SysVideo_Read(SysVideoReader* r, bool convert, SysVideoOut& out)
{
    for (;;) {
        const int got = VideoReceive(r, convert, out);
        if (got < 0) return SysVideoRead::Error;
        if (got == 1) return SysVideoRead::Picture;
        if (got == 2) return SysVideoRead::Sound;
        if ((!r->video || r->videoDone) && (!r->audio || r->audioDone)) return SysVideoRead::End;
        if (r->draining) continue;
        const int read = g_av.av_read_frame(r->format, r->packet);
        if (read == AVERROR_EOF) {
            r->draining = true;
            if (r->video) g_av.avcodec_send_packet(r->video, nullptr);
            if (r->audio) g_av.avcodec_send_packet(r->audio, nullptr);
            continue;
        }
        if (read < 0) return SysVideoRead::Error;
        AVCodecContext* c = r->packet->stream_index == r->videoStream   ? r->video
                            : r->packet->stream_index == r->audioStream ? r->audio
                                                                        : nullptr;
        const int sent = c ? g_av.avcodec_send_packet(c, r->packet) : 0;
        g_av.av_packet_unref(r->packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) return SysVideoRead::Error;
    }
}

namespace {

// 0, or the library's (negative) code when the source refuses the seek.
int VideoSeekReader(SysVideoReader* r, int64_t us)
{
    const int err = g_av.av_seek_frame(r->format, -1, us + r->startUs, AVSEEK_FLAG_BACKWARD);
    if (err < 0) return err;
    if (r->video) g_av.avcodec_flush_buffers(r->video);
    if (r->audio) g_av.avcodec_flush_buffers(r->audio);
    r->draining = r->videoDone = r->audioDone = false;
    return 0;
}

}  // namespace

bool SysVideo_Rewind(SysVideoReader* r, int64_t us) { return VideoSeekReader(r, us) == 0; }

bool SysVideo_CanSeek(const SysVideoReader* r)
{
    if (!r || !r->format) return false;
    const AVIOContext* pb = r->format->pb;
    return pb == nullptr || (pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
}

// ---- the player ----

struct SysVideoPlayer {
    SysVideoReader* reader;
    SysVideoSink sink;
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false, paused = false, looping = false;
    bool canSeek = false;  // fixed at the start: the reader is the thread's afterwards
    int64_t seekUs = -1;
    // The seek was asked while paused: the resume that follows tells of the
    // start, the seek itself does not.
    bool seekWhilePaused = false;
    std::atomic<int64_t> positionUs{0};
};

namespace {

using VideoClock = std::chrono::steady_clock;

// Sound is handed on this far ahead of its time, so that the audio queue,
// fed once a frame, never runs dry. Beside pictures it may run further ahead:
// a file keeps a stretch of sound next to the pictures of an earlier time
// (its interleave), and those pictures must not wait behind that sound.
constexpr int64_t kVideoSoundLeadUs = 250000;
constexpr int64_t kVideoSoundLeadBesidePicturesUs = 4000000;

// Waits until the clip's time `us` (from `start`), woken early by a stop,
// pause or seek; false when woken so.
bool VideoWaitFor(SysVideoPlayer* p, VideoClock::time_point start, int64_t us)
{
    std::unique_lock<std::mutex> hold(p->lock);
    return !p->wake.wait_until(hold, start + std::chrono::microseconds(us),
                               [p] { return p->stop || p->paused || p->seekUs >= 0; });
}

// Waits until the clip's time `us` (from `start`) to hand on what was read,
// holding it through a pause (the clock stops meanwhile, so it is not shown
// or heard before its time); false when a stop or seek came first, and what
// was read is dropped.
bool VideoWaitUntilDue(SysVideoPlayer* p, VideoClock::time_point& start, int64_t us)
{
    std::unique_lock<std::mutex> hold(p->lock);
    for (;;) {
        p->wake.wait_until(hold, start + std::chrono::microseconds(us),
                           [p] { return p->stop || p->paused || p->seekUs >= 0; });
        if (p->stop || p->seekUs >= 0) return false;
        if (!p->paused) return true;
        const VideoClock::time_point pausedAt = VideoClock::now();
        p->wake.wait(hold, [p] { return p->stop || !p->paused; });
        start += VideoClock::now() - pausedAt;
    }
}

// The position of a clip with pictures moves only on between seeks and loops,
// which set it where they start.
void VideoAdvancePosition(SysVideoPlayer* p, int64_t us)
{
    if (us > p->positionUs.load()) p->positionUs = us;
}

// How often the position follows the clock while a clip with sound waits
// for a picture or its end.
constexpr int64_t kVideoPositionStepUs = 100000;

int64_t VideoClockUs(VideoClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(VideoClock::now() - start).count();
}

// VideoWaitUntilDue (due: true) or VideoWaitFor (false) until the clip's
// time `us`; in a clip with sound beside its pictures, which may stand still
// for long (one picture over a song, a picture track that ended early), the
// position follows the clock meanwhile.
bool VideoWaitMoving(SysVideoPlayer* p, VideoClock::time_point& start, int64_t us, bool due)
{
    const bool moving = p->reader->video && p->reader->audio;
    for (;;) {
        const int64_t step = moving ? std::min(us, VideoClockUs(start) + kVideoPositionStepUs) : us;
        if (!(due ? VideoWaitUntilDue(p, start, step) : VideoWaitFor(p, start, step))) return false;
        if (step >= us) return true;
        VideoAdvancePosition(p, std::min(us, VideoClockUs(start)));
    }
}

// Cuts the sound before `soughtUs` (-1: none) from what was read; false
// when nothing is left.
bool VideoSkipSoundBefore(SysVideoOut& out, int64_t soughtUs)
{
    if (soughtUs < 0 || out.ptsUs >= soughtUs) return true;
    const int64_t skip = (soughtUs - out.ptsUs) * SYSVIDEO_SAMPLE_RATE / 1000000;
    if (skip >= out.frames) return false;
    out.samples += skip * 2;
    out.frames -= static_cast<int32_t>(skip);
    out.ptsUs = soughtUs;
    return true;
}

void VideoRun(SysVideoPlayer* p)
{
    VideoClock::time_point start = VideoClock::now();
    bool announced = false;
    // A seek done while playing starts the clip again from there: Started is
    // told once more before the next picture or sound (apart from announced,
    // which says the clip has given something since it began).
    bool announceAgain = false;
    int64_t soundEndUs = 0;  // where the sound handed on so far ends
    int64_t pictureEndUs = 0;  // where the pictures shown so far end
    // The time last sought, for the pictures and for the sound until each
    // reaches it: decoding starts at the key picture before it, and what lies
    // before it is read past, not shown or heard (-1: none).
    int64_t soughtPictureUs = -1, soughtSoundUs = -1;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(p->lock);
            if (p->paused) {
                const VideoClock::time_point pausedAt = VideoClock::now();
                p->wake.wait(hold, [p] { return p->stop || !p->paused; });
                start += VideoClock::now() - pausedAt;
            }
            if (p->stop) return;
            if (p->seekUs >= 0) {
                // A refused seek leaves the clock alone: playing goes on where it was.
                if (const int err = VideoSeekReader(p->reader, p->seekUs); err < 0) {
                    SysHost_Error("Error seeking video 0x%x\n", static_cast<unsigned>(err));
                } else {
                    start = VideoClock::now() - std::chrono::microseconds(p->seekUs);
                    soundEndUs = pictureEndUs = 0;
                    soughtPictureUs = soughtSoundUs = p->seekUs;
                    p->positionUs = p->seekUs;
                    if (!p->seekWhilePaused) announceAgain = true;
                }
                p->seekUs = -1;
            }
        }
        SysVideoOut out;
        const SysVideoRead got = SysVideo_Read(p->reader, true, out);
        if (got == SysVideoRead::Error) {
            p->sink.event(p->sink.user, SysVideoEvent::Failed);
            return;
        }
        if (got == SysVideoRead::End) {
            // The clip ends when its last sound has played and its last
            // picture has been shown for its time, not when they were read; a
            // pause or seek meanwhile is taken first.
            if (!VideoWaitMoving(p, start, std::max(soundEndUs, pictureEndUs), false)) {
                std::lock_guard<std::mutex> hold(p->lock);
                if (p->stop) return;
                continue;
            }
            if (!p->reader->video) p->positionUs = soundEndUs;
            bool loop;
            {
                std::lock_guard<std::mutex> hold(p->lock);
                loop = p->looping;
            }
            // A clip that gave nothing since it began would loop for ever
            // without a picture, a sound or a start to tell of it: it ends.
            if (!loop || !announced || !SysVideo_Rewind(p->reader, 0)) {
                p->sink.event(p->sink.user, SysVideoEvent::Ended);
                return;
            }
            start = VideoClock::now();
            announced = false;
            soundEndUs = pictureEndUs = 0;
            soughtPictureUs = soughtSoundUs = -1;
            p->positionUs = 0;
            continue;
        }
        if (!announced || announceAgain) {
            announced = true;
            announceAgain = false;
            p->sink.event(p->sink.user, SysVideoEvent::Started);
        }
        if (got == SysVideoRead::Sound) {
            if (!VideoSkipSoundBefore(out, soughtSoundUs)) continue;
            soughtSoundUs = -1;
            // At its own pace: a clip of sound alone (or one whose sound runs
            // ahead of its pictures) is not decoded into memory all at once.
            const int64_t lead = p->reader->video ? kVideoSoundLeadBesidePicturesUs : kVideoSoundLeadUs;
            if (!VideoWaitUntilDue(p, start, out.ptsUs - lead)) continue;
            soundEndUs = std::max(soundEndUs, out.ptsUs + int64_t{out.frames} * 1000000 / SYSVIDEO_SAMPLE_RATE);
            // Without pictures the sound tells the position: where the clock is now.
            if (!p->reader->video) p->positionUs = std::max<int64_t>(0, out.ptsUs - kVideoSoundLeadUs);
            // Beside pictures it keeps the position moving where they stand
            // still (one picture over a song, a picture track that ended early).
            else VideoAdvancePosition(p, VideoClockUs(start));
            p->sink.sound(p->sink.user, out.samples, out.frames);
            continue;
        }
        // A picture that ends before the time sought is not shown (one of
        // unknown length: one that starts before it).
        if (soughtPictureUs >= 0 && out.ptsUs + std::max<int64_t>(out.durationUs, 1) <= soughtPictureUs) continue;
        soughtPictureUs = -1;
        // A picture waits for its time (a stop or seek is taken at the top).
        if (!VideoWaitMoving(p, start, out.ptsUs, true)) continue;
        VideoAdvancePosition(p, out.ptsUs);
        pictureEndUs = std::max(pictureEndUs, VideoHeldUs(out.ptsUs + out.durationUs));
        p->sink.picture(p->sink.user, out.rgba, out.width, out.height);
    }
}

}  // namespace

SysVideoPlayer* SysVideo_Play(SysVideoReader* reader, const SysVideoSink& sink, bool looping)
{
    auto* p = new SysVideoPlayer{reader, sink, {}, {}, {}};
    p->looping = looping;
    p->canSeek = SysVideo_CanSeek(reader);
    p->thread = std::thread(VideoRun, p);
    return p;
}

void SysVideo_Pause(SysVideoPlayer* p, bool paused)
{
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->paused = paused;
    }
    p->wake.notify_all();
}

void SysVideo_SetLooping(SysVideoPlayer* p, bool looping)
{
    std::lock_guard<std::mutex> hold(p->lock);
    p->looping = looping;
}

void SysVideo_Seek(SysVideoPlayer* p, int64_t us)
{
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->seekUs = us < 0 ? 0 : us;
        p->seekWhilePaused = p->paused;
    }
    p->wake.notify_all();
}

bool SysVideo_PlayerCanSeek(const SysVideoPlayer* p) { return p && p->canSeek; }

int64_t SysVideo_PositionUs(const SysVideoPlayer* p) { return p ? p->positionUs.load() : 0; }

void SysVideo_Stop(SysVideoPlayer* p)
{
    if (!p) return;
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->stop = true;
    }
    // The thread may be waiting for a stream that sends nothing more (a
    // server that stalls): the read gives up, or the join would wait for good.
    p->reader->abort = true;
    p->wake.notify_all();
    if (p->thread.joinable()) p->thread.join();
    SysVideo_CloseReader(p->reader);
    delete p;
}

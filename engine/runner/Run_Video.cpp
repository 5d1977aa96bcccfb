#include "runner/Run_Video.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <strings.h>

#include "audio/Audio_Interface.h"
#include "audio/Audio_PlayQueue.h"
#include "audio/Audio_Settings.h"
#include "audio/Audio_State.h"
#include "audio/Audio_Voice.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/Mutex.h"
#include "platform/Timing.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"
#include "sys/video/SysVideo.h"

namespace {

constexpr int32_t kVideoEventKind = 70;
constexpr int32_t kSurfaceRGBA8 = 6;
// The priority of the voice that plays the video's sound (that of a play
// queue's own voice).
constexpr double kVideoSoundPriority = 10;
// The tag of the first stretch of sound queued (counting down; -1 names no
// script buffer, and no tag names one).
constexpr int32_t kVideoFirstSoundTag = -2;

// A stretch of sound on the audio queue. Its buffer reads the samples in
// place until it has played, so they are kept until then; the tag, carried by
// the buffer as its script buffer, tells when it is gone.
struct VideoSoundChunk {
    int32_t tag;
    std::vector<int16_t> samples;
};

// A stretch of sound as the decoding thread handed it on: when (on the
// engine's monotonic clock, in microseconds) and how many frames.
struct VideoSoundArrival {
    int64_t atUs;
    int32_t frames;
};

// The video's sound keeps to the video's clock, not to the game's frames:
// sound held back while the frames stood still (a long step, a window
// dragged) would be heard that much late for the rest of the video. Sound
// queued later than it would have been heard had it been queued as it came
// is cut from its start when it is later than this and than one frame of the
// game's pace; the cut leaves it one frame late.
constexpr int64_t kVideoSoundLateUs = 100000;

struct VideoPlayerState {
    bool exists = false;
    SysVideoPlayer* player = nullptr;
    std::atomic<int32_t> state{VIDEO_CREATED};
    int64_t durationUs = 0;
    int32_t width = 1280, height = 720;
    bool looping = false;
    // Under "VIDEOMutex": the player has said it started since the last open.
    bool started = false;
    double appliedVolume = -1, requestedVolume = 1;
    int32_t queue = -1;
    int32_t lastPeak = -1;
    std::deque<VideoSoundChunk> queued;
    int32_t nextTag = kVideoFirstSoundTag;
    // The game closed the video: what it still hands on until it stops is not heard.
    bool closeAsked = false;
    // The decoding thread stopped on a damaged or unreadable stretch of the
    // clip: said on the console by the update that closes the video.
    std::atomic<bool> failed{false};
    // video_draw said once that the pictures are too large for a surface.
    bool tooLargeReported = false;
    // Under "VIDEOMutex": the last picture and the sound not yet queued.
    Mutex* lock = nullptr;
    std::vector<uint8_t> frame;
    int32_t frameWidth = 0, frameHeight = 0;  // 0 before the first picture
    std::vector<int16_t> sound;
    std::vector<VideoSoundArrival> soundArrivals;
    // Where the sound queued ends, on that clock: as heard, and as it
    // would have been heard queued as it came (0: nothing queued since the
    // queue was made). A pause moves both on by its length.
    int64_t soundHeardEndUs = 0, soundDueEndUs = 0;
    // The last update, the time between the two before it (the game's frame
    // pace; 0 while unknown) and when the video was paused (0: it is not).
    int64_t lastUpdateUs = 0, paceUs = 0, pausedAtUs = 0;
    // video_draw's surface and the picture it uploads, kept from frame to frame.
    int32_t surface = -1;
    int32_t surfaceWidth = 0, surfaceHeight = 0;
    std::vector<uint8_t> upload;
} s_video;

Mutex* VideoLock()
{
    // The decoding thread may be the first to ask: both threads must agree on one lock.
    return Mutex_GetLazy(&s_video.lock, "VIDEOMutex");
}

void VideoPost(const char* type)
{
    Async_PostEvent(DsMap_CreateWithPairs(1, "type", 0.0, type), kVideoEventKind);
}

// ---- the decoding thread's side ----

void VideoOnPicture(void*, const uint8_t* rgba, int32_t width, int32_t height)
{
    MutexGuard hold(VideoLock());
    // The buffer is sized to the picture.
    s_video.frame.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    s_video.frameWidth = width;
    s_video.frameHeight = height;
}

int64_t VideoSoundUs(int64_t frames) { return frames * 1000000 / SYSVIDEO_SAMPLE_RATE; }

void VideoOnSound(void*, const int16_t* samples, int32_t frames)
{
    const int64_t now = Timing_Time();
    MutexGuard hold(VideoLock());
    s_video.sound.insert(s_video.sound.end(), samples, samples + static_cast<size_t>(frames) * 2);
    s_video.soundArrivals.push_back({now, frames});
}

void VideoOnEvent(void*, SysVideoEvent event)
{
    if (event == SysVideoEvent::Started) {
        bool playing = false;
        {
            // Video_Open holds it until the player is set up; pause and
            // resume take it too.
            MutexGuard hold(VideoLock());
            s_video.started = true;
            // A loop's restart does not undo a close the game asked for
            // meanwhile, nor a pause (the resume says it plays again).
            int32_t state = s_video.state.load();
            while (state != VIDEO_PAUSED && state < VIDEO_CLOSE_REQUESTED &&
                   !s_video.state.compare_exchange_weak(state, VIDEO_PLAYING)) {
            }
            playing = state != VIDEO_PAUSED && state < VIDEO_CLOSE_REQUESTED;
        }
        // Posted once the lock is let go: the queue's step holds its own
        // locks through every asynchronous event, whose code may call a
        // video built-in that takes this one.
        if (playing) VideoPost("video_start");
    } else {
        if (event == SysVideoEvent::Failed) s_video.failed = true;
        s_video.state.exchange(VIDEO_CLOSE_REQUESTED);
    }
}

void VideoStopThread()
{
    SysVideo_Stop(s_video.player);
    s_video.player = nullptr;
    MutexGuard hold(VideoLock());
    s_video.frame.clear();
    s_video.frameWidth = s_video.frameHeight = 0;
    s_video.sound.clear();
    s_video.soundArrivals.clear();
}

// Lets go of the stretches whose buffers the audio queue has freed (played,
// or dropped with the queue).
void VideoReleasePlayedSound()
{
    if (s_video.queued.empty()) return;
    std::vector<int32_t> held;
    for (const CSound* buffer : g_AudioBufferSounds)
        if (buffer && buffer->queuePart) held.push_back(static_cast<int32_t>(buffer->bufferIndex));
    std::sort(held.begin(), held.end());
    std::erase_if(s_video.queued, [&held](const VideoSoundChunk& chunk) {
        return !std::binary_search(held.begin(), held.end(), chunk.tag);
    });
}

// A video may still play when the process ends (the game ended during it):
// its thread stops before the player's state it writes to goes.
void VideoStopAtExit()
{
    if (s_video.player) VideoStopThread();
}

// The video's sound pauses and resumes with the video alone, as the system's
// player kept it apart from the game's sounds: a pause or resume of every
// sound (audio_pause_all, audio_resume_all) is undone at the next update, or
// the sound would fall behind the pictures that play on, or be heard while
// the video is paused.
void VideoHoldSoundPause()
{
    if (s_video.queue < 0 || Audio_IsOff()) return;
    const bool paused = s_video.state.load() == VIDEO_PAUSED;
    if (!paused && Audio_IsPaused(s_video.queue)) Audio_ResumeSound(s_video.queue);
    else if (paused && !Audio_IsPaused(s_video.queue) && Audio_IsPlayingSound(s_video.queue))
        Audio_PauseSound(s_video.queue);
}

// The sound's times, at a resume, moved on by the pause's length: the queue
// stood with the video, and so would the sound had it been queued as it came.
// Under "VIDEOMutex".
void VideoShiftSoundTimes()
{
    if (s_video.pausedAtUs == 0) return;
    const int64_t paused = Timing_Time() - s_video.pausedAtUs;
    s_video.pausedAtUs = 0;
    if (s_video.soundHeardEndUs > 0) s_video.soundHeardEndUs += paused;
    if (s_video.soundDueEndUs > 0) s_video.soundDueEndUs += paused;
    for (VideoSoundArrival& arrival : s_video.soundArrivals) arrival.atUs += paused;
}

// Cuts from the start of the sound about to be queued what the frames that
// stood still made late (see kVideoSoundLateUs), and notes where the queued
// sound ends then.
void VideoCutLateSound(std::vector<int16_t>& pending, const std::vector<VideoSoundArrival>& arrivals, int64_t now)
{
    int64_t due = s_video.soundDueEndUs;
    for (const VideoSoundArrival& arrival : arrivals) due = std::max(due, arrival.atUs) + VideoSoundUs(arrival.frames);
    const int64_t frames = static_cast<int64_t>(pending.size() / 2);
    // A paused video's queue stands: its sound is heard from the resume on.
    const bool paused = s_video.state.load() == VIDEO_PAUSED;
    int64_t heard = (paused ? s_video.soundHeardEndUs : std::max(s_video.soundHeardEndUs, now)) + VideoSoundUs(frames);
    const int64_t late = heard - due;
    const int64_t pace = s_video.paceUs;
    if (!paused && late > std::max(kVideoSoundLateUs, pace)) {
        const int64_t cut = std::min(frames, (late - pace) * SYSVIDEO_SAMPLE_RATE / 1000000);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(cut * 2));
        heard -= VideoSoundUs(cut);
    }
    s_video.soundDueEndUs = due;
    s_video.soundHeardEndUs = heard;
}

// The volume the sound is heard at: 1 until one is applied.
double VideoVolumeHeard() { return std::clamp(s_video.appliedVolume < 0 ? 1.0 : s_video.appliedVolume, 0.0, 1.0); }

// The volume is the gain of the sound's queue, not scaled into the samples
// as they are queued: the sound queued ahead of its time is heard at a new
// volume at once.
void VideoApplyVolume()
{
    if (s_video.queue >= 0) Audio_SetSoundGain(s_video.queue, static_cast<float>(VideoVolumeHeard()), 0);
}

void VideoQueueSound(int64_t now)
{
    VideoReleasePlayedSound();
    std::vector<int16_t> pending;
    std::vector<VideoSoundArrival> arrivals;
    {
        MutexGuard hold(VideoLock());
        pending.swap(s_video.sound);
        arrivals.swap(s_video.soundArrivals);
    }
    if (pending.empty() || s_video.closeAsked) return;
    VideoCutLateSound(pending, arrivals, now);
    if (pending.empty()) return;
    // The loudest sample as heard: the volume is the queue's gain (see VideoApplyVolume).
    int32_t loudest = 0;
    for (const int16_t sample : pending) loudest = std::max(loudest, std::abs(static_cast<int32_t>(sample)));
    s_video.lastPeak = static_cast<int32_t>(std::lround(loudest * VideoVolumeHeard()));
    // Without audio ("-noaudio") there is no voice to hear it on.
    if (Audio_IsOff()) return;
    if (s_video.queue < 0) {
        s_video.queue = Audio_CreatePlayQueue(2, SYSVIDEO_SAMPLE_RATE, 1, false);
        VideoApplyVolume();
    }
    if (s_video.queue < 0) return;
    const int32_t tag = s_video.nextTag;
    s_video.nextTag = tag > INT32_MIN ? tag - 1 : kVideoFirstSoundTag;
    VideoSoundChunk& chunk = s_video.queued.emplace_back(VideoSoundChunk{tag, std::move(pending)});
    Audio_QueueBufferSound(s_video.queue, reinterpret_cast<const uint8_t*>(chunk.samples.data()), tag, 0,
                           static_cast<int32_t>(chunk.samples.size() * sizeof(int16_t)));
    // A queue sounds only once played: at the first sound, and again when it
    // ran dry (its voice stops) or was stopped; a paused video's waits.
    if (s_video.state.load() == VIDEO_PAUSED || Audio_IsPlayingSound(s_video.queue)) return;
    AudioPlayParams play;
    AudioPlayParams_Init(&play);
    play.sound = s_video.queue;
    play.priority = kVideoSoundPriority;
    Audio_PlaySoundWithParams(play);
}

// The sound handed on and queued so far is dropped (a close, a seek): the
// queue goes with what it holds, the next sound makes it anew.
void VideoDropSound()
{
    {
        MutexGuard hold(VideoLock());
        s_video.sound.clear();
        s_video.soundArrivals.clear();
    }
    if (s_video.queue >= 0) Audio_FreePlayQueue(s_video.queue);
    s_video.queue = -1;
    s_video.soundHeardEndUs = s_video.soundDueEndUs = 0;
    VideoReleasePlayedSound();
}

// The surface of the video's size holds its pictures only: it takes no depth
// buffer, whatever the game's setting (which is kept as it was).
int32_t VideoCreateSurface(int32_t width, int32_t height)
{
    const bool depth = Surface_GetDepthBuffers();
    Surface_SetDepthBuffers(false);
    const int32_t id = Surface_Create(width, height, -1, kSurfaceRGBA8);
    Surface_SetDepthBuffers(depth);
    return id;
}

void VideoFreeSurface()
{
    if (s_video.surface >= 0 && Surface_Exists(s_video.surface)) Surface_Free(s_video.surface, true);
    s_video.surface = -1;
    s_video.surfaceWidth = s_video.surfaceHeight = 0;
    std::vector<uint8_t>().swap(s_video.upload);
}

// The length of the name's http or https scheme with its "://" (letters of
// any case, as an address's scheme is), 0 when it has none.
size_t VideoAddressScheme(const char* name)
{
    for (const char* scheme : {"https://", "http://"}) {
        const size_t n = strlen(scheme);
        if (strncasecmp(name, scheme, n) == 0) return n;
    }
    return 0;
}

// What the reader opens for the game's name: an address with its scheme in
// lower case; a file of the game's folder; else one the game keeps in its save
// area (written there, named by its name or its full path); else the name
// mapped into the game's folder, whose reader says it is missing. A name
// outside both folders is refused, with the reason in why.
std::string VideoSource(const char* name, std::string& why)
{
    if (!name || !*name) {
        why = "no file name given";
        return std::string();
    }
    if (const size_t scheme = VideoAddressScheme(name)) {
        std::string address = name;
        for (size_t i = 0; i < scheme; ++i) address[i] = char(tolower(static_cast<unsigned char>(address[i])));
        return address;
    }
    char mapped[LOADSAVE_PATH_MAX];
    if (LoadSave_BundleFileExists(name) && LoadSave_BundlePath(mapped, sizeof mapped, name) == 0 && mapped[0])
        return mapped;
    if (LoadSave_SaveFileExists(name) && LoadSave_SavePath(mapped, sizeof mapped, name) == 0 && mapped[0])
        return mapped;
    if (LoadSave_BundlePath(mapped, sizeof mapped, name) == 0 && mapped[0]) return mapped;
    why = std::string("'") + name + "' is neither in the game's folder nor in its save area";
    return std::string();
}

// Whether a clip from a file may read a further local file (a part its list
// names), as the file sandbox would let it be read: inside the game's folder
// or the save area once ".." parts and links are followed, or where the
// sandbox lets the path through (its switch off, a name the user chose). The
// game's folder counts only for a path already inside it, not for one the
// sandbox would map into it.
bool VideoLocalPartAllowed(const char* path)
{
    if (LoadSave_InSaveArea(path)) return true;
    char mapped[LOADSAVE_PATH_MAX];
    return LoadSave_BundlePath(mapped, sizeof mapped, path) == 0 && mapped[0] &&
           LoadSave_AbsolutePath(path) == mapped;
}

}  // namespace

void Video_Open(const char* name)
{
    if (s_video.exists && s_video.state.load() != VIDEO_FINISHED) {
        ErrorConsole_Output("Please close video player before attempting to play a new one\n");
        return;
    }
    if (s_video.player) VideoStopThread();
    // The last video's sound queue goes with it: one paused as that video
    // ended would hold this video's sound back for good.
    VideoDropSound();
    // A new player starts from the defaults; a finished one is reused as it
    // is, so a loop switched on before this open holds for this video.
    if (!s_video.exists) {
        s_video.looping = false;
        s_video.width = 1280;
        s_video.height = 720;
    }
    s_video.exists = true;
    s_video.lastUpdateUs = s_video.paceUs = s_video.pausedAtUs = 0;
    s_video.closeAsked = false;
    s_video.failed = false;
    s_video.tooLargeReported = false;
    s_video.state.exchange(VIDEO_CREATED);
    s_video.appliedVolume = -1;
    s_video.requestedVolume = 1;
    std::string why;
    SysVideo_SetLocalCheck(VideoLocalPartAllowed);
    const std::string path = VideoSource(name, why);
    SysVideoReader* reader = path.empty() ? nullptr : SysVideo_OpenReader(path.c_str(), why);
    if (!reader) {
        if (!why.empty()) ErrorConsole_Output("video_open: %s\n", why.c_str());
        ErrorConsole_Output("Video player being freed\n");
        s_video.exists = false;
        return;
    }
    if (SysVideo_Width(reader) > 0 && SysVideo_Height(reader) > 0) {
        s_video.width = SysVideo_Width(reader);
        s_video.height = SysVideo_Height(reader);
    }
    s_video.durationUs = SysVideo_DurationUs(reader);
    static const bool s_stopsAtExit = std::atexit(VideoStopAtExit) == 0;
    (void)s_stopsAtExit;
    MutexGuard hold(VideoLock());
    s_video.started = false;
    s_video.state.exchange(VIDEO_STARTING);
    // Looping from the first read: even a clip shorter than any wait ends
    // knowing whether to loop.
    s_video.player = SysVideo_Play(reader, {nullptr, VideoOnPicture, VideoOnSound, VideoOnEvent}, s_video.looping);
}

void Video_Close()
{
    if (!s_video.exists || s_video.state.load() != VIDEO_PLAYING) return;
    s_video.state.exchange(VIDEO_CLOSE_REQUESTED);
    s_video.closeAsked = true;
    VideoDropSound();
}

int32_t Video_DrawSurface()
{
    if (!s_video.exists || s_video.state.load() == VIDEO_FINISHED) {
        VideoFreeSurface();
        return -1;
    }
    // A stream may change its picture size midway (clips joined end to end):
    // the pictures that come tell the size, the stream's own until then.
    {
        MutexGuard hold(VideoLock());
        if (s_video.frameWidth > 0 && s_video.frameHeight > 0) {
            s_video.width = s_video.frameWidth;
            s_video.height = s_video.frameHeight;
        }
    }
    // Pictures wider or taller than any texture have no surface to go in (one
    // made would be refused at every draw): none is made, and that is said once.
    const int32_t largest = g_Render.textures.sizeLimit;
    if (s_video.width > largest || s_video.height > largest) {
        if (!s_video.tooLargeReported)
            ErrorConsole_Output("video_draw: the video's pictures (%d x %d) are larger than a surface can be (%d)\n",
                                s_video.width, s_video.height, largest);
        s_video.tooLargeReported = true;
        VideoFreeSurface();
        return -1;
    }
    if (s_video.surface < 0 || !Surface_Exists(s_video.surface)) {
        s_video.surface = Surface_Create(1, 1, -1, kSurfaceRGBA8);
        s_video.surfaceWidth = s_video.surfaceHeight = 1;
    }
    // The game may have resized the surface: the picture is uploaded over the
    // whole texture, so the size that counts is the surface's own.
    if (s_video.surface >= 0) {
        s_video.surfaceWidth = Surface_GetWidth(s_video.surface);
        s_video.surfaceHeight = Surface_GetHeight(s_video.surface);
    }
    if (s_video.width > 0 && s_video.height > 0 &&
        (s_video.width != s_video.surfaceWidth || s_video.height != s_video.surfaceHeight)) {
        VideoFreeSurface();
        s_video.surface = VideoCreateSurface(s_video.width, s_video.height);
        s_video.surfaceWidth = s_video.width;
        s_video.surfaceHeight = s_video.height;
    }
    if (s_video.surface < 0) return -1;
    // The last picture row by row, black where it does not reach (none yet,
    // or one of another size that came since the size was taken).
    std::vector<uint8_t>& pixels = s_video.upload;
    const size_t rowBytes = static_cast<size_t>(s_video.surfaceWidth) * 4;
    pixels.resize(rowBytes * static_cast<size_t>(s_video.surfaceHeight));
    {
        MutexGuard hold(VideoLock());
        const size_t frameRow = static_cast<size_t>(s_video.frameWidth) * 4;
        const size_t rows = static_cast<size_t>(std::max(0, std::min(s_video.surfaceHeight, s_video.frameHeight)));
        size_t drawn = 0;  // bytes from the start that hold the picture
        if (frameRow == rowBytes) {
            drawn = rowBytes * rows;
            if (drawn > 0) memcpy(pixels.data(), s_video.frame.data(), drawn);
        } else {
            std::fill(pixels.begin(), pixels.end(), uint8_t{0});
            for (size_t y = 0; y < rows; ++y)
                memcpy(pixels.data() + rowBytes * y, s_video.frame.data() + frameRow * y, std::min(rowBytes, frameRow));
            drawn = pixels.size();
        }
        std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(drawn), pixels.end(), uint8_t{0});
    }
    // A surface's texture is a render target without a CPU copy: the picture
    // goes into its GPU object (and its multisampled buffer when anti-aliasing
    // is on, where later draws into the surface land).
    if (GRTexture* texture = GR_Texture_GetNative(Surface_GetTextureId(s_video.surface)))
        GR_Texture_WritePixels(pixels.data(), texture, 0, 0, s_video.surfaceWidth, s_video.surfaceHeight);
    return s_video.surface;
}

void Video_SetVolume(double volume)
{
    // The stream takes 0 to 1: anything else, NaN too, leaves the volume as
    // it is (a negative one would read as "none set yet", full volume).
    if (!(volume >= 0 && volume <= 1)) return;
    if (volume == s_video.appliedVolume) return;
    s_video.requestedVolume = volume;
    if (!s_video.player) return;
    s_video.appliedVolume = volume;
    VideoApplyVolume();
}

void Video_Pause()
{
    if (!s_video.player) return;
    SysVideo_Pause(s_video.player, true);
    if (s_video.pausedAtUs == 0) s_video.pausedAtUs = Timing_Time();
    // The sound queued ahead stops with the pictures.
    if (s_video.queue >= 0) Audio_PauseSound(s_video.queue);
    // One still starting is paused as well: its start must not mark it playing.
    MutexGuard hold(VideoLock());
    int32_t state = s_video.state.load();
    while ((state == VIDEO_STARTING || state == VIDEO_PLAYING) &&
           !s_video.state.compare_exchange_weak(state, VIDEO_PAUSED)) {
    }
}

void Video_Resume()
{
    if (!s_video.player) return;
    SysVideo_Pause(s_video.player, false);
    if (s_video.queue >= 0) Audio_ResumeSound(s_video.queue);
    // Paused before it said it started: that start is still to come, and says so itself.
    MutexGuard hold(VideoLock());
    VideoShiftSoundTimes();
    int32_t state = VIDEO_PAUSED;
    if (s_video.state.compare_exchange_strong(state, s_video.started ? VIDEO_PLAYING : VIDEO_STARTING) &&
        s_video.started)
        VideoPost("video_start");
}

void Video_SetLooping(bool looping)
{
    if (!s_video.exists) return;
    s_video.looping = looping;
    if (s_video.player) SysVideo_SetLooping(s_video.player, s_video.looping);
}

void Video_SeekTo(double ms)
{
    if (!s_video.player) return;
    // The position is the game's number: held inside the clip (NaN and
    // anything before it at its start, anything past it at its end) and
    // within what the play clock counts in nanoseconds.
    double us = ms * 1000.0;
    if (!(us > 0)) us = 0;
    if (s_video.durationUs > 0 && us > static_cast<double>(s_video.durationUs))
        us = static_cast<double>(s_video.durationUs);
    if (us > static_cast<double>(SYSVIDEO_LONGEST_TIME_US)) us = static_cast<double>(SYSVIDEO_LONGEST_TIME_US);
    SysVideo_Seek(s_video.player, static_cast<int64_t>(us));
    // The sound of the old position is not heard after the seek.
    VideoDropSound();
    // A seek starts the video from there: a paused one plays on (and says so).
    if (s_video.state.load() == VIDEO_PAUSED) Video_Resume();
}

bool Video_Exists() { return s_video.exists; }

bool Video_HasDecoder() { return s_video.player != nullptr; }

bool Video_CanSeek() { return s_video.player && SysVideo_PlayerCanSeek(s_video.player); }

int64_t Video_DurationMs() { return s_video.exists ? s_video.durationUs / 1000 : 0; }

int64_t Video_PositionMs() { return s_video.player ? SysVideo_PositionUs(s_video.player) / 1000 : 0; }

bool Video_IsLooping() { return s_video.exists && s_video.looping; }

double Video_Volume() { return s_video.player && s_video.appliedVolume >= 0 ? s_video.appliedVolume : 1.0; }

void Video_Update()
{
    if (!s_video.exists) return;
    if (s_video.player && s_video.requestedVolume != s_video.appliedVolume) {
        s_video.appliedVolume = s_video.requestedVolume;
        VideoApplyVolume();
    }
    VideoHoldSoundPause();
    const int64_t now = Timing_Time();
    VideoQueueSound(now);
    s_video.paceUs = s_video.lastUpdateUs > 0 ? now - s_video.lastUpdateUs : 0;
    s_video.lastUpdateUs = now;
    if (s_video.state.load() == VIDEO_CLOSE_REQUESTED) {
        s_video.state.exchange(VIDEO_CLOSING);
        VideoStopThread();
        if (s_video.failed.exchange(false))
            ErrorConsole_Output("video: the clip could not be read on (damaged or cut short); it ends\n");
        s_video.state.exchange(VIDEO_CLOSED);
    }
    if (s_video.state.load() == VIDEO_CLOSED) {
        s_video.state.exchange(VIDEO_FINISHED);
        VideoPost("video_end");
    }
}

int32_t Video_State() { return s_video.exists ? s_video.state.load() : -1; }

int32_t Video_LastQueuedPeak() { return s_video.lastPeak; }

void Video_Reset()
{
    if (s_video.player) VideoStopThread();
    if (s_video.queue >= 0) Audio_FreePlayQueue(s_video.queue);
    s_video.queue = -1;
    VideoReleasePlayedSound();
    s_video.exists = false;
    s_video.state.exchange(VIDEO_CREATED);
    s_video.lastPeak = -1;
    // The surface is the player's own: a restarted game never names it, and
    // surfaces outlive a restart.
    VideoFreeSurface();
}

// Video files and streams decoded with FFmpeg, in place of the desktop
// system's media framework (media session, source resolver, sample grabber and
// audio renderer): a reader that gives the next picture as opaque RGBA
// (frame-sized, BT.601 through libswscale) or the next sound as 16-bit stereo
// at 48 kHz, and a player that runs a reader on a thread of its own, handing
// pictures and sound on at their presentation times.
#pragma once

#include <cstdint>
#include <string>

struct SysVideoReader;
struct SysVideoPlayer;

constexpr int32_t SYSVIDEO_SAMPLE_RATE = 48000;

// The FFmpeg libraries (util, resample, scale, codec, format) are loaded at
// the first use, by the sonames of the versions built against, or by `names`
// when given (null: those); false with the reason when one cannot be loaded
// or lacks an entry point. Once loaded they stay.
constexpr int SYSVIDEO_LIBRARY_COUNT = 5;
bool SysVideo_LoadLibraries(const char* const names[SYSVIDEO_LIBRARY_COUNT], std::string& why);

// Whether a clip from a file may read the local file at `path` (as FFmpeg
// opens it: absolute, or from the current folder), a part its list names.
// Called on the opening thread and the player's. Without one set, none may.
using SysVideoLocalCheck = bool (*)(const char* path);
void SysVideo_SetLocalCheck(SysVideoLocalCheck check);

// A file path, or an http/https address (only file, http, https, tcp and tls
// are let through to FFmpeg, and for an address not file: a playlist it
// serves cannot name a local file). Every further open FFmpeg makes for the
// clip (a playlist's parts) is checked: a local file only from a clip of a
// file and where the local check lets it through, else an http, https, tcp or
// tls address; a refused one fails with a console line. Lists whose parts
// FFmpeg opens past that check are refused (DASH manifests, and from a file
// concat lists). Null with the reason in `why`, also when an address has not
// given the stream's head within 10 s (the open runs on the caller's thread).
SysVideoReader* SysVideo_OpenReader(const char* url, std::string& why);
void SysVideo_CloseReader(SysVideoReader* reader);
int32_t SysVideo_Width(const SysVideoReader* reader);   // 0 without a video stream (a cover picture is none)
int32_t SysVideo_Height(const SysVideoReader* reader);
int64_t SysVideo_DurationUs(const SysVideoReader* reader);  // 0 when unknown

enum class SysVideoRead { Picture, Sound, End, Error };
struct SysVideoOut {
    const uint8_t* rgba = nullptr;  // Picture: width x height x 4, valid until the next read
    int32_t width = 0, height = 0;
    const int16_t* samples = nullptr;  // Sound: interleaved stereo
    int32_t frames = 0;
    int64_t ptsUs = 0;  // from the clip's own start
    int64_t durationUs = 0;  // Picture: how long it is shown (0: the stream does not say)
};
// The next picture or sound. Without `convert` a picture is decoded only
// (rgba stays null).
SysVideoRead SysVideo_Read(SysVideoReader* reader, bool convert, SysVideoOut& out);
bool SysVideo_Rewind(SysVideoReader* reader, int64_t us);
// Whether the source can be sought: a file or a server that takes ranges,
// not a pipe or a live stream.
bool SysVideo_CanSeek(const SysVideoReader* reader);

// What the player's thread reports.
enum class SysVideoEvent { Started, Ended, Failed };
struct SysVideoSink {
    void* user;
    void (*picture)(void* user, const uint8_t* rgba, int32_t width, int32_t height);
    void (*sound)(void* user, const int16_t* samples, int32_t frames);
    void (*event)(void* user, SysVideoEvent event);
};

// Takes the reader; starts playing at once. Started is reported before the
// first picture, again at each loop and after each seek asked while playing
// (one asked while paused starts with the resume); Ended once the last
// picture has been shown for its time and the last sound has played (not
// when looping: the loop starts again then); Failed on a decoding error (the
// thread stops). Sound is handed on a little ahead of its time.
// `looping` holds from the first read on (SysVideo_SetLooping changes it later);
// a clip that gives nothing ends even when looping.
SysVideoPlayer* SysVideo_Play(SysVideoReader* reader, const SysVideoSink& sink, bool looping = false);
// While paused the clip's clock stands: what was read next waits for its
// time after the resume.
void SysVideo_Pause(SysVideoPlayer* player, bool paused);
void SysVideo_SetLooping(SysVideoPlayer* player, bool looping);
// The furthest a time may lie from a clip's start, in microseconds: a year,
// far inside what the play clock counts in nanoseconds. Times read from a
// stream and seek positions are held within it.
constexpr int64_t SYSVIDEO_LONGEST_TIME_US = int64_t{365} * 24 * 3600 * 1000000;

// Moves to the time on the player's thread (the pictures and sound between
// the key picture decoding starts from and the time are read past, neither
// shown nor heard); a seek the source refuses writes "Error seeking video
// 0x%x" with the library's code and playing goes on where it was.
void SysVideo_Seek(SysVideoPlayer* player, int64_t us);
bool SysVideo_PlayerCanSeek(const SysVideoPlayer* player);
// The time of the picture last shown, or in a clip with sound the clock's
// time when that is later (pictures far apart, or ended before the sound); in
// a clip without pictures, of the sound. A seek or a loop sets it where it starts.
int64_t SysVideo_PositionUs(const SysVideoPlayer* player);
// Stops the thread and frees the player with its reader, also while the
// thread waits on a stream that sends nothing more.
void SysVideo_Stop(SysVideoPlayer* player);

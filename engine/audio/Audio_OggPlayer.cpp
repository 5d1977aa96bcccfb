// The Ogg player: four channel threads, each serving every fourth voice slot.
// A pass every 16 ms carries out the requests the main thread left for each
// channel (play, stop, seek, loop changes), refills the channel's two 16 KB
// blocks from the decoder as the source finishes them, loops between the
// loop points inside the decoded stream, and records where in the stream
// each queued block starts (the position maps the track position is read
// from). The main thread writes requests and reads the playing flag and the
// maps under the thread's lock; messages made on a thread are printed by the
// main thread. When a thread cannot start, every pass runs on the main thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AL.h"
#include "audio/Audio_Clock.h"
#include "audio/Audio_Core.h"
#include "audio/Audio_Emitter.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_OggOpen.h"
#include "audio/Audio_PlaybackEnd.h"
#include "audio/Audio_Sound.h"
#include "audio/Audio_SyncGroup.h"
#include "platform/Console.h"

std::atomic<OggBlockDecodeHook> g_pOggBlockDecodeHook{nullptr};

namespace {

constexpr int32_t OGG_BLOCK_BYTES = 16384;
constexpr int64_t OGG_PASS_NS = 16000000;

enum OggRequest : uint8_t { OGG_REQ_PLAY = 1, OGG_REQ_LOOP = 2, OGG_REQ_PAUSED = 4, OGG_REQ_STOP = 8, OGG_REQ_SEEK = 16 };
enum OggState : int32_t { OGG_IDLE, OGG_OPENING, OGG_OPENED, OGG_PLAYING, OGG_LOOPING, OGG_DRAINING };

// {frame offset in the block, stream position there}.
struct OggMapPair {
    int32_t frame;
    int64_t position;
};
using OggPositionMap = std::vector<OggMapPair>;

struct SOggChannel {
    OggVorbis_File file{};
    const vorbis_info* info = nullptr;  // null while closed
    uint8_t* blockMemory = nullptr;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    CSound* sound = nullptr;
    CAudioVoice* voice = nullptr;
    OggMemoryReader reader;
    // The main thread switches a playing channel's looping under the lock;
    // the pass reads the state between its locked steps as well.
    std::atomic<int32_t> state{OGG_IDLE};
    bool loop = false;
    int32_t startOffsetMs = 0;
    int64_t streamPosition = 0, streamTotal = 0, loopStart = 0, loopEnd = 0;
    std::deque<OggPositionMap> maps;
    bool playing = false;
    uint8_t request = 0;
    // The requests this pass took over (written and read by the channel
    // thread only): kept here so that a pass allocates nothing.
    uint8_t passRequest = 0;
    CSound* requestedSound = nullptr;
    CAudioVoice* requestedVoice = nullptr;
    uint32_t listenerMask = 1;
    int32_t seekMs = 0;
    float seekSeconds = 0;
    // The voice's loop points in seconds, as the main thread last gave them
    // (the play, or a change since); applied when a stream starts.
    double loopStartSeconds = 0, loopEndSeconds = 0;
    // A pause asked for while the source had run dry: the pass that plays
    // the source again pauses it at once.
    bool holdPaused = false;
    // A play the pass has taken up and not started yet (the source may still
    // play the sound the channel had), and whether it starts paused: a pause
    // or a resume meanwhile changes that instead of the source.
    bool playTaken = false, startPaused = false;
    // The AL buffers (bit per buffer) not queued on the source: given nothing
    // to hold once the stream was decoded to its end. Filled and queued again
    // when looping is turned on before the last blocks have played.
    uint8_t idleBuffers = 0;
};

struct SOggThread {
    int32_t index = -1;
    int64_t lastPoll = 0;
    std::string errors;
    std::atomic<int32_t> stop{0};
    bool started = false;
    std::vector<SOggChannel> channels;
    std::recursive_mutex lock;
    std::thread thread;
};

struct COggAudio {
    std::vector<SOggThread*> threads;
    int32_t voiceCapacity = 0;
};

COggAudio s_ogg;
std::atomic<bool> s_oggPolling{false};

void OggThread_Error(SOggThread* t, const char* format, ...) __attribute__((format(printf, 2, 3)));
void OggThread_Error(SOggThread* t, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    if (t->errors.size() + strlen(text) < 2048) t->errors += text;
}

// --- loop points (the thread's lock held) ---

// Seconds to a sample number at the rate, toward minus infinity; one beyond
// 64 bits is as far as they reach (past the end of any stream), not a number 0.
int64_t OggChannel_Samples(long rate, double seconds)
{
    const double a = std::floor(static_cast<double>(rate) * seconds);
    if (!(a == a)) return 0;
    if (a >= 9.2e18) return INT64_MAX;
    if (a <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(a);
}

void OggChannel_SetLoopEnd(SOggChannel& c, double seconds)
{
    c.loopEndSeconds = seconds;
    if (!c.info || c.info->rate <= 0) return;
    const int64_t a = OggChannel_Samples(c.info->rate, seconds);
    if (a == 0) c.loopEnd = c.streamTotal;
    else c.loopEnd = std::min(c.streamTotal, std::max(a, std::min(c.streamTotal, c.loopStart + 1)));
}

void OggChannel_SetLoopStart(SOggChannel& c, double seconds)
{
    c.loopStartSeconds = seconds;
    if (!c.info || c.info->rate <= 0) return;
    const int64_t a = OggChannel_Samples(c.info->rate, seconds);
    const int64_t e = c.loopEnd > 0 ? c.loopEnd : c.streamTotal;
    const int64_t limit = e > 1 ? e - 1 : 0;
    c.loopStart = std::min(limit, std::max<int64_t>(0, a));
}

int64_t OggChannel_EffectiveLoopEnd(const SOggChannel& c) { return c.loopEnd > 0 ? c.loopEnd : c.streamTotal; }

// --- decoding into blocks ---

// Fills block `which` and its AL buffer; the bytes filled.
int32_t OggChannel_FillBlock(SOggThread* t, SOggChannel& c, int32_t which, bool looping)
{
    int64_t s, e, loopEnd;
    {
        std::lock_guard<std::recursive_mutex> guard(t->lock);
        s = c.loopStart;
        e = OggChannel_EffectiveLoopEnd(c);
        loopEnd = c.loopEnd;
    }
    if (const OggBlockDecodeHook hook = g_pOggBlockDecodeHook.load()) hook(c.sound);
    const int32_t b = c.info->channels * 2;
    uint8_t* block = c.blockMemory + which * OGG_BLOCK_BYTES;
    int64_t pos = c.streamPosition;
    OggPositionMap map{{0, pos}};
    int32_t filled = 0;
    bool jumpedDry = false;  // the last jump back has read nothing yet
    // A stream whose last page tells no length has a total of 0, and the
    // decoder's sample seeks keep their place on it: its loop is the whole
    // stream, from its first byte.
    const bool unmeasured = c.streamTotal <= 0;
    // Back to the loop start, noted in the block's map; false when the seek failed.
    auto jumpBack = [&] {
        const int result = unmeasured ? ov_raw_seek(&c.file, 0) : ov_pcm_seek(&c.file, s);
        if (result != 0) {
            OggThread_Error(t, "ov_pcm_seek returned %d -> %s\n", result, Ogg_ErrorText(result));
            return false;
        }
        pos = ov_pcm_tell(&c.file);
        map.push_back({filled / b, pos});
        return true;
    };
    while (filled < OGG_BLOCK_BYTES) {
        const bool before = pos < e;
        const bool inside = s <= pos && pos < loopEnd;
        int32_t want = OGG_BLOCK_BYTES - filled;
        if (inside && looping)
            want = static_cast<int32_t>(std::min<int64_t>(OGG_BLOCK_BYTES / b - filled / b, e - pos) * b);
        if (want <= 0) {
            // At the loop end exactly: jump back before reading on.
            if (!jumpBack()) break;
            continue;
        }
        int bitstream = 0;
        const long got = ov_read(&c.file, reinterpret_cast<char*>(block + filled), want, &bitstream);
        if (got < 0) {
            OggThread_Error(t, "ov_read returned %d -> %s\n", static_cast<int32_t>(got),
                            Ogg_ErrorText(static_cast<int32_t>(got)));
            filled = 0;
            map.clear();
            break;
        }
        if (got == 0) {
            // A looping channel at the end of the stream goes back to its loop
            // start, also from past its loop end (a seek there, or a loop end
            // moved before the position), as a looping voice in memory does.
            // Not when the jump itself gave nothing to read.
            const bool pastLoop = pos >= loopEnd && s < e;
            if (!looping || !(inside || pastLoop || unmeasured) || jumpedDry || !jumpBack()) break;
            jumpedDry = true;
            continue;
        }
        jumpedDry = false;
        pos = ov_pcm_tell(&c.file);
        filled += static_cast<int32_t>(got);
        if (pos >= e && before && looping && !jumpBack()) break;
    }
    if (filled > 0) {
        std::lock_guard<std::recursive_mutex> guard(t->lock);
        alBufferData(c.buffers[which], c.info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block, filled,
                     static_cast<uint32_t>(c.info->rate));
        c.streamPosition = ov_pcm_tell(&c.file);
        c.maps.push_back(std::move(map));
    }
    return filled;
}

// Which of the channel's two buffers an AL buffer name is.
int32_t OggChannel_BufferIndex(const SOggChannel& c, uint32_t buffer) { return buffer == c.buffers[1] ? 1 : 0; }

void OggChannel_UnqueueAll(SOggThread* t, SOggChannel& c)
{
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    int32_t queued = 0;
    alGetSourcei(c.source, AL_BUFFERS_QUEUED, &queued);
    for (; queued > 0; --queued) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(c.source, 1, &buffer);
    }
    alSourcei(c.source, AL_BUFFER, 0);
    c.maps.clear();
}

void OggChannel_Stop(SOggThread* t, SOggChannel& c)
{
    if (c.state == OGG_IDLE) return;
    alSourceStop(c.source);
    OggChannel_UnqueueAll(t, c);
    if (c.state >= OGG_OPENED) ov_clear(&c.file);
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    c.info = nullptr;
    c.state = OGG_IDLE;
    c.holdPaused = false;
}

// The channel has let go of its sound, and the core frees its voice; not
// when a play was asked for since the pass took its requests (the voice given
// to another sound meanwhile), which the next pass carries out. The thread's
// lock held.
void OggChannel_EndPlaying(SOggChannel& c)
{
    c.playing = (c.request & OGG_REQ_PLAY) != 0;
    c.playTaken = false;
}

void OggChannel_StopAndRelease(SOggThread* t, SOggChannel& c)
{
    OggChannel_Stop(t, c);
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    OggChannel_EndPlaying(c);
}

// Plays the channel's source, paused at once when asked (a play asked for
// paused) or when a pause came while it was not playing. The thread's lock
// held: a pause on the main thread reads the source's state and holds the
// pause under it.
void OggChannel_PlaySource(SOggChannel& c, bool paused)
{
    alSourcePlayMask(c.listenerMask);
    alSourcePlay(c.source);
    if (paused || c.holdPaused || (c.playTaken && c.startPaused)) alSourcePause(c.source);
    c.holdPaused = false;
    c.playTaken = false;
}

// Fills both blocks from the current decoder position and plays them.
bool OggChannel_QueueAndPlay(SOggThread* t, SOggChannel& c, bool looping, bool paused)
{
    if (OggChannel_FillBlock(t, c, 0, looping) <= 0) return false;
    const int32_t second = OggChannel_FillBlock(t, c, 1, looping);
    alSourceQueueBuffers(c.source, second > 0 ? 2 : 1, c.buffers);
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    c.idleBuffers = second > 0 ? 0 : 2;
    OggChannel_PlaySource(c, paused);
    return true;
}

// Seconds of a start offset or a seek as whole milliseconds; one too large for
// 32 bits is as far as they reach, which lies past the end of any sound.
int32_t OggChannel_Milliseconds(float seconds)
{
    const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
    if (!(ms > 0)) return 0;
    return ms < static_cast<double>(INT32_MAX) ? static_cast<int32_t>(ms) : INT32_MAX;
}

// Moves the decoder to a time; at or past the stream's end it goes to the
// last sample, so that nothing is left to read (the decoder's raw and time
// seeks do not reach the end).
void OggChannel_SeekMs(SOggChannel& c, int32_t ms)
{
    if (ms < ov_time_total(&c.file, -1)) ov_time_seek(&c.file, ms);
    else ov_pcm_seek(&c.file, ov_pcm_total(&c.file, -1));
}

void OggChannel_Start(SOggThread* t, SOggChannel& c)
{
    {
        std::lock_guard<std::recursive_mutex> guard(t->lock);
        c.state = c.loop ? OGG_LOOPING : OGG_PLAYING;
        c.info = ov_info(&c.file, -1);
    }
    alSourcei(c.source, AL_BUFFER, 0);
    if (uint32_t error = alGetError()) OggThread_Error(t, "AL Error %x detaching buffer", error);
    alSourcei(c.source, AL_LOOPING, 0);
    if (uint32_t error = alGetError()) OggThread_Error(t, "AL Error %x set looping to false", error);
    if (c.startOffsetMs > 0) OggChannel_SeekMs(c, c.startOffsetMs);
    {
        std::lock_guard<std::recursive_mutex> guard(t->lock);
        c.streamPosition = ov_pcm_tell(&c.file);
        c.streamTotal = ov_pcm_total(&c.file, -1);
        c.loopStart = 0;
        c.loopEnd = 0;
        OggChannel_SetLoopEnd(c, c.loopEndSeconds);
        OggChannel_SetLoopStart(c, c.loopStartSeconds);
    }
    const int32_t channels = c.info ? c.info->channels : 0;
    if (channels < 1 || channels > 2) {
        // The layer plays mono and stereo blocks only.
        OggThread_Error(t, "Cannot play %s: %d channels (only mono and stereo Ogg data can be played)\n",
                        c.sound->name.c_str(), channels);
        OggChannel_StopAndRelease(t, c);
        return;
    }
    if (!OggChannel_QueueAndPlay(t, c, c.state == OGG_LOOPING, false)) OggChannel_StopAndRelease(t, c);
}

// A fill made `looping` or not gave nothing more: the channel drains, unless
// looping was turned on while the fill ran (the buffer is filled again from
// the loop start).
void OggChannel_Drain(SOggThread* t, SOggChannel& c, bool looping)
{
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    if (looping || c.state != OGG_LOOPING) c.state = OGG_DRAINING;
}

void OggChannel_Service(SOggThread* t, SOggChannel& c)
{
    int32_t processed = 0;
    alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        uint32_t buffer = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(t->lock);
            alSourceUnqueueBuffers(c.source, 1, &buffer);
            if (!c.maps.empty()) c.maps.pop_front();
        }
        const int32_t which = OggChannel_BufferIndex(c, buffer);
        const int32_t state = c.state;
        if (state != OGG_DRAINING && OggChannel_FillBlock(t, c, which, state == OGG_LOOPING) > 0) {
            alSourceQueueBuffers(c.source, 1, &buffer);
            continue;
        }
        c.idleBuffers |= static_cast<uint8_t>(1 << which);
        if (state != OGG_DRAINING) OggChannel_Drain(t, c, state == OGG_LOOPING);
    }
    // Looping turned on while draining: the buffers let go are filled from
    // the loop start and queued behind what still plays.
    for (int32_t which = 0; which < 2; ++which) {
        const int32_t state = c.state;
        if (state == OGG_DRAINING) break;
        if (!(c.idleBuffers & (1 << which))) continue;
        if (OggChannel_FillBlock(t, c, which, state == OGG_LOOPING) <= 0) {
            OggChannel_Drain(t, c, state == OGG_LOOPING);
            break;
        }
        alSourceQueueBuffers(c.source, 1, &c.buffers[which]);
        c.idleBuffers &= static_cast<uint8_t>(~(1 << which));
    }
    // The state is read and the source played again under the lock, which a
    // pause on the main thread takes to read the state and hold the pause.
    std::unique_lock<std::recursive_mutex> guard(t->lock);
    int32_t state = 0;
    alGetSourcei(c.source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) return;
    if (c.state == OGG_DRAINING) {
        guard.unlock();
        OggChannel_StopAndRelease(t, c);
        return;
    }
    // The source ran dry before new blocks arrived.
    OggChannel_PlaySource(c, false);
}

void OggChannel_Open(SOggThread* t, SOggChannel& c)
{
    c.state = OGG_OPENING;
    int32_t result;
    if (c.sound->streamed) {
        bool opened = false;
        result = Ogg_OpenFile(&c.file, c.sound->path.c_str(), &opened);
        if (!opened) OggThread_Error(t, "Could not open Ogg file %s\n", c.sound->path.c_str());
        else if (result != 0) OggThread_Error(t, "ov_open returned %d -> %s\n", result, Ogg_ErrorText(result));
    } else {
        c.reader.bytes = c.sound->oggBytes;
        c.reader.count = c.sound->oggByteCount;
        result = Ogg_OpenMemory(&c.file, &c.reader);
        if (result != 0) OggThread_Error(t, "ov_open_callbacks returned %d -> %s\n", result, Ogg_ErrorText(result));
    }
    c.state = result == 0 ? OGG_OPENED : OGG_IDLE;
}

// One pass over the thread's channels; true when the thread must end.
bool OggThread_Pass(SOggThread* t)
{
    bool stop;
    {
        std::lock_guard<std::recursive_mutex> guard(t->lock);
        stop = t->stop.load() != 0;
        for (size_t k = 0; k < t->channels.size(); ++k) {
            SOggChannel& c = t->channels[k];
            c.passRequest = c.request;
            // The loop flag and the pause of a play are taken here, so that a
            // loop change or a pause coming before the pass has started the
            // sound holds.
            if (c.request & OGG_REQ_PLAY) {
                c.loop = (c.request & OGG_REQ_LOOP) != 0;
                c.playTaken = true;
                c.startPaused = (c.request & OGG_REQ_PAUSED) != 0;
            }
            c.sound = c.requestedSound;
            c.voice = c.requestedVoice;
            c.seekMs = OggChannel_Milliseconds(c.seekSeconds);
            c.request = 0;
        }
    }
    if (stop) {
        for (SOggChannel& c : t->channels) OggChannel_StopAndRelease(t, c);
        return true;
    }
    for (size_t k = 0; k < t->channels.size(); ++k) {
        SOggChannel& c = t->channels[k];
        const uint8_t d = c.passRequest;
        if (c.state == OGG_OPENING) continue;
        if (c.state == OGG_OPENED) {
            OggChannel_Start(t, c);
            continue;
        }
        if (d != 0) {
            // A stop holds even when a seek was asked for after it.
            const bool stopping = (d & OGG_REQ_STOP) && !(d & OGG_REQ_PLAY);
            if ((d & OGG_REQ_PLAY) || stopping) OggChannel_Stop(t, c);
            if (stopping) {
                std::lock_guard<std::recursive_mutex> guard(t->lock);
                OggChannel_EndPlaying(c);
                continue;
            }
        } else if (c.state == OGG_IDLE) {
            continue;
        }
        if (d & OGG_REQ_PLAY) {
            c.startOffsetMs = (d & OGG_REQ_SEEK) ? c.seekMs : 0;
            if (c.sound) OggChannel_Open(t, c);
            if (c.state == OGG_OPENED) {
                OggChannel_Start(t, c);
            } else {
                std::lock_guard<std::recursive_mutex> guard(t->lock);
                c.state = OGG_IDLE;
                OggChannel_EndPlaying(c);
            }
        } else if ((d & OGG_REQ_SEEK) && c.state != OGG_IDLE) {
            int32_t before = 0;
            alGetSourcei(c.source, AL_SOURCE_STATE, &before);
            alSourceStop(c.source);
            OggChannel_UnqueueAll(t, c);
            OggChannel_SeekMs(c, c.seekMs);
            c.streamPosition = ov_pcm_tell(&c.file);
            {
                std::lock_guard<std::recursive_mutex> guard(t->lock);
                if (c.state == OGG_DRAINING) c.state = c.loop ? OGG_LOOPING : OGG_PLAYING;
            }
            if (!OggChannel_QueueAndPlay(t, c, c.state == OGG_LOOPING, before == AL_PAUSED)) {
                OggChannel_StopAndRelease(t, c);
                continue;
            }
            // An offset is a float parameter of the layer; as an integer it is refused.
            alSourcef(c.source, AL_SAMPLE_OFFSET, 0.0f);
        }
        if (c.state != OGG_IDLE) OggChannel_Service(t, c);
    }
    return false;
}

void OggThread_Body(SOggThread* t)
{
    try {
        for (;;) {
            const auto t0 = std::chrono::steady_clock::now();
            if (OggThread_Pass(t)) return;
            std::this_thread::sleep_until(t0 + std::chrono::nanoseconds(OGG_PASS_NS));
        }
    } catch (...) {
        OggThread_Error(t, "Ogg channel thread stopped by an unexpected error\n");
    }
}

bool OggThread_Init(SOggThread* t, int32_t index, int32_t n, int32_t count)
{
    if (count < 1 || index + n * (count - 1) >= static_cast<int32_t>(g_AudioSources.size())) return false;
    t->index = index;
    t->channels = std::vector<SOggChannel>(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        SOggChannel& c = t->channels[static_cast<size_t>(k)];
        c.source = Audio_SourceOfSlot(index + n * k);
        Audio_CheckError("SOggChannel before alGenBuffers");
        alGenBuffers(2, c.buffers);
        Audio_CheckError("SOggChannel alGenBuffers");
        c.blockMemory = new uint8_t[2 * OGG_BLOCK_BYTES];
    }
    t->stop.store(0);
    t->started = true;
    t->lastPoll = Audio_NowNs();
    if (OggPlayer_MainThreadPolling()) return true;
    try {
        t->thread = std::thread(OggThread_Body, t);
    } catch (...) {
        ReleaseConsole_Output("Error: Ogg thread was not created, swapping to main thread polling\n");
        s_oggPolling.store(true);
    }
    return true;
}

void OggThread_Shutdown(SOggThread* t)
{
    if (!t->started) return;
    t->stop.store(1);
    if (t->thread.joinable()) t->thread.join();
    else OggThread_Pass(t);
    for (SOggChannel& c : t->channels) {
        alDeleteBuffers(2, c.buffers);
        delete[] c.blockMemory;
    }
    t->channels.clear();
    t->started = false;
}

// Prints the thread's messages; in main-thread polling runs a pass when due.
void OggThread_Report(SOggThread* t)
{
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    if (!t->errors.empty()) {
        ReleaseConsole_Output("Error (thread index %d): ", t->index);
        ReleaseConsole_Output("%s", t->errors.c_str());
        t->errors.clear();
    }
    if (!OggPlayer_MainThreadPolling() || t->thread.joinable()) return;
    const int64_t now = Audio_NowNs();
    if (now - t->lastPoll <= OGG_PASS_NS - 1) return;
    t->lastPoll = now;
    OggThread_Pass(t);
}

// The voice's thread (started when needed) and channel; null when none covers it.
SOggChannel* OggPlayer_Channel(const CAudioVoice* v, SOggThread** thread)
{
    if (!v || v->sourceIndex < 0 || s_ogg.threads.empty()) return nullptr;
    const int32_t n = static_cast<int32_t>(s_ogg.threads.size());
    const int32_t index = v->sourceIndex % n, k = v->sourceIndex / n;
    SOggThread* t = s_ogg.threads[static_cast<size_t>(index)];
    if (!t->started && !OggThread_Init(t, index, n, s_ogg.voiceCapacity / n)) return nullptr;
    if (k >= static_cast<int32_t>(t->channels.size())) return nullptr;
    *thread = t;
    return &t->channels[static_cast<size_t>(k)];
}

// A started thread's channel of the voice, without starting anything.
SOggChannel* OggPlayer_StartedChannel(const CAudioVoice* v, SOggThread** thread)
{
    if (!v || v->sourceIndex < 0 || s_ogg.threads.empty()) return nullptr;
    const int32_t n = static_cast<int32_t>(s_ogg.threads.size());
    SOggThread* t = s_ogg.threads[static_cast<size_t>(v->sourceIndex % n)];
    const size_t k = static_cast<size_t>(v->sourceIndex / n);
    if (!t->started || k >= t->channels.size()) return nullptr;
    *thread = t;
    return &t->channels[k];
}

void OggPlayer_SetPaused(CAudioVoice* voice, bool paused)
{
    SOggThread* t = nullptr;
    SOggChannel* c = OggPlayer_Channel(voice, &t);
    if (!c) return;
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    // A play the channel has not taken yet starts paused or not as asked. The
    // source may still play the sound the channel had (a voice taken from one
    // that played): pausing that would not hold the new sound.
    if (c->request & OGG_REQ_PLAY) {
        if (paused) c->request |= OGG_REQ_PAUSED;
        else c->request &= static_cast<uint8_t>(~OGG_REQ_PAUSED);
        return;
    }
    if (c->playTaken) {
        c->startPaused = paused;
        return;
    }
    int32_t state = 0;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    if (paused && state == AL_PLAYING) {
        alSourcePause(c->source);
    } else if (!paused && state == AL_PAUSED) {
        alSourcePlayMask(voice->listenerMask);
        alSourcePlay(c->source);
    } else if (state != AL_PLAYING && state != AL_PAUSED && c->playing) {
        // The channel plays the sound but its source does not play yet (the
        // pass is starting it) or any more (it ran dry and waits for the next
        // pass): the pass that plays it pauses it, where the pause would be lost.
        c->holdPaused = paused;
    }
}

}  // namespace

void OggPlayer_SetMainThreadPolling(bool on) { s_oggPolling.store(on); }
bool OggPlayer_MainThreadPolling()
{
    // Sound consumed on a virtual clock's time alone is fed on it too: a
    // thread pacing itself by the system's clock would fall behind a clock
    // that runs faster, and the stream would run dry.
    return s_oggPolling.load() || AudioClock_Get()->SilentOutput();
}

void OggPlayer_Init(int32_t threads, int32_t voices)
{
    OggPlayer_Shutdown();
    if (threads < 1) return;
    s_ogg.voiceCapacity = voices - voices % threads;
    for (int32_t i = 0; i < threads; ++i) s_ogg.threads.push_back(new SOggThread());
}

void OggPlayer_Shutdown()
{
    SyncGroup_DestroyAll();
    for (SOggThread* t : s_ogg.threads) {
        OggThread_Shutdown(t);
        delete t;
    }
    s_ogg.threads.clear();
    s_ogg.voiceCapacity = 0;
}

int32_t OggPlayer_SyncTrackSlots()
{
    return s_ogg.threads.empty() ? 0 : s_ogg.voiceCapacity / static_cast<int32_t>(s_ogg.threads.size());
}

bool OggPlayer_CoversVoice(int32_t sourceIndex)
{
    return !s_ogg.threads.empty() && sourceIndex >= 0 && sourceIndex < s_ogg.voiceCapacity;
}

int32_t OggPlayer_PlaySound(CSound* sound, CAudioVoice* voice)
{
    if (sound->streamed && sound->path.empty()) {
        ReleaseConsole_Output("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->name.c_str());
        return -1;
    }
    SOggThread* t = nullptr;
    SOggChannel* c = OggPlayer_Channel(voice, &t);
    // A voice beyond the channel threads' coverage cannot play.
    if (!c) return -1;
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    c->listenerMask = voice->listenerMask;
    const float offset = voice->GetStartOffset();
    c->request = OGG_REQ_PLAY;
    if (offset > 0) {
        c->request |= OGG_REQ_SEEK;
        c->seekSeconds = offset;
    }
    if (voice->loop) c->request |= OGG_REQ_LOOP;
    c->requestedSound = sound;
    c->requestedVoice = voice;
    c->loopStartSeconds = voice->loopStart;
    c->loopEndSeconds = voice->loopEnd;
    c->playing = true;
    alBufferName(c->buffers[0], sound->name.c_str());
    alBufferName(c->buffers[1], sound->name.c_str());
    return voice->sourceIndex / static_cast<int32_t>(s_ogg.threads.size());
}

// Pause (or resume): the source when it plays (or is paused); before the
// channel has started it, the start-paused bit of a pending play request.
void OggPlayer_Pause(CAudioVoice* voice) { OggPlayer_SetPaused(voice, true); }
void OggPlayer_Resume(CAudioVoice* voice) { OggPlayer_SetPaused(voice, false); }

void OggPlayer_Stop(CAudioVoice* voice)
{
    SOggThread* t = nullptr;
    SOggChannel* c = OggPlayer_Channel(voice, &t);
    if (!c) return;
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    c->request = OGG_REQ_STOP;
}

void OggPlayer_Seek(CAudioVoice* voice, double seconds)
{
    SOggThread* t = nullptr;
    SOggChannel* c = OggPlayer_Channel(voice, &t);
    if (!c) return;
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    c->request |= OGG_REQ_SEEK;
    c->seekSeconds = static_cast<float>(seconds);
}

void OggPlayer_SetLoop(CAudioVoice* voice, bool loop)
{
    SOggThread* t = nullptr;
    SOggChannel* c = OggPlayer_Channel(voice, &t);
    if (!c) return;
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    c->loop = loop;
    // A play the channel has not taken yet sets the loop flag from its request.
    if (c->request & OGG_REQ_PLAY) {
        if (loop) c->request |= OGG_REQ_LOOP;
        else c->request &= static_cast<uint8_t>(~OGG_REQ_LOOP);
    }
    // A channel that has decoded to the end (draining) loops on as well while
    // its source still plays: its pass fills the buffers it let go.
    int32_t source = 0;
    if (loop && c->state == OGG_DRAINING) alGetSourcei(c->source, AL_SOURCE_STATE, &source);
    const bool revive = source == AL_PLAYING || source == AL_PAUSED;
    if (c->state == OGG_PLAYING || c->state == OGG_LOOPING || revive) c->state = loop ? OGG_LOOPING : OGG_PLAYING;
}

void OggPlayer_SetLoopPoints(CAudioVoice* voice, double loopStart, double loopEnd)
{
    SOggThread* t = nullptr;
    SOggChannel* c = OggPlayer_Channel(voice, &t);
    if (!c) return;
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    OggChannel_SetLoopEnd(*c, loopEnd);
    OggChannel_SetLoopStart(*c, loopStart);
}

void OggPlayer_SetListenerMask(CAudioVoice* voice, uint32_t mask)
{
    SOggThread* t = nullptr;
    SOggChannel* c = OggPlayer_StartedChannel(voice, &t);
    if (!c) return;
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    c->listenerMask = mask;
}

double OggPlayer_Position(const CAudioVoice* voice)
{
    if (voice->stopRequested) return 0;
    CSound* sound = Audio_GetSound(static_cast<int32_t>(voice->soundId));
    if (!sound) return 0;
    if (sound->sampleRate <= 0) Audio_ReadOggInfo(sound);
    SOggThread* t = nullptr;
    SOggChannel* c = OggPlayer_StartedChannel(voice, &t);
    if (!c || sound->sampleRate <= 0) return 0;
    std::deque<OggPositionMap> maps;
    int32_t offset = 0, processed = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(t->lock);
        // Until the channel starts the play, its maps are those of the sound
        // it had (a voice taken from one that played): the new one has not begun.
        if ((c->request & OGG_REQ_PLAY) || c->playTaken) return 0;
        maps = c->maps;
        alGetSourcei(c->source, AL_SAMPLE_OFFSET, &offset);
        alGetSourcei(c->source, AL_BUFFERS_PROCESSED, &processed);
    }
    if (maps.empty()) return 0;
    const OggPositionMap& map = processed < static_cast<int32_t>(maps.size()) ? maps[static_cast<size_t>(processed)]
                                                                                : maps.back();
    OggMapPair pair{0, 0};
    for (const OggMapPair& p : map)
        if (p.frame <= offset) pair = p;
    return static_cast<double>(pair.position + offset - pair.frame) / sound->sampleRate;
}

bool OggPlayer_ChannelPlays(const CAudioVoice* voice)
{
    SOggThread* t = nullptr;
    const SOggChannel* c = OggPlayer_StartedChannel(voice, &t);
    if (!c) return false;
    std::lock_guard<std::recursive_mutex> guard(t->lock);
    return c->playing;
}

bool OggPlayer_UsesSound(const CSound* sound)
{
    if (!sound) return false;
    for (SOggThread* t : s_ogg.threads) {
        if (!t->started) continue;
        std::lock_guard<std::recursive_mutex> guard(t->lock);
        // The current sound is the one a pass may be decoding while the
        // voice has already been given to the requested one.
        for (const SOggChannel& c : t->channels)
            if (c.playing && (c.sound == sound || c.requestedSound == sound)) return true;
    }
    return false;
}

void OggPlayer_Update()
{
    SyncGroup_Update();
    for (SOggThread* t : s_ogg.threads) {
        if (!t->started) continue;
        OggThread_Report(t);
        for (size_t k = 0; k < t->channels.size(); ++k) {
            const size_t voice = static_cast<size_t>(t->index) + s_ogg.threads.size() * k;
            if (voice >= g_AudioVoices.size()) break;
            CAudioVoice* v = g_AudioVoices[voice];
            if (!v->active || !v->oggDriven) continue;
            bool playing;
            {
                std::lock_guard<std::recursive_mutex> guard(t->lock);
                playing = t->channels[k].playing;
            }
            if (playing) continue;
            // A channel that never got its source playing (an open that failed,
            // nothing left to read) ends without the mixer seeing it: its play
            // ends here. One the mixer or a stop has reported ends only once.
            const uint32_t source = Audio_SourceOfSlot(v->sourceIndex);
            g_PlaybackEndTracker.SourcesEnded(&source, 1);
            Audio_FreeVoice(v);
        }
    }
    // Deleted streams go once no channel plays them and no sync group holds
    // them as a track.
    for (size_t i = g_AudioStreams.size(); i-- > 0;) {
        CSound* s = g_AudioStreams[i];
        if (!s || !s->deleted) continue;
        if (SyncGroup_UsesSound(s) || OggPlayer_UsesSound(s)) continue;
        delete s;
        g_AudioStreams[i] = nullptr;
    }
}

void OggPlayer_Poll()
{
    if (!OggPlayer_MainThreadPolling()) return;
    for (SOggThread* t : s_ogg.threads)
        if (t->started) OggThread_Report(t);
}

int32_t Audio_CreateStream(const char* path)
{
    size_t slot = 0;
    while (slot < g_AudioStreams.size() && g_AudioStreams[slot]) ++slot;
    if (slot >= AUDIO_TABLE_SLOTS) {
        ReleaseConsole_Output("audio_create_stream: no more than %d streams can exist at once\n",
                              static_cast<int32_t>(AUDIO_TABLE_SLOTS));
        return -1;
    }
    if (slot == g_AudioStreams.size()) g_AudioStreams.push_back(nullptr);
    auto* s = new CSound();
    s->alBuffer = 0;
    s->channels = 1;
    s->length = 0;
    s->streamed = true;
    s->compressed = true;
    s->name = path;
    s->path = path;
    g_AudioStreams[slot] = s;
    return AUDIO_STREAM_BASE + static_cast<int32_t>(slot);
}

int32_t Audio_DestroyStream(int32_t id)
{
    if (id < AUDIO_STREAM_BASE || id >= AUDIO_VOICE_BASE) {
        ReleaseConsole_Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    const size_t slot = static_cast<size_t>(id - AUDIO_STREAM_BASE);
    if (slot >= g_AudioStreams.size()) {
        ReleaseConsole_Output("invalid vector subscript\n");
        return -1;
    }
    CSound* s = g_AudioStreams[slot];
    if (!s || s->deleted) return -1;
    for (CAudioVoice* v : g_AudioVoices)
        if (v->active && v->soundId == static_cast<uint32_t>(id)) Audio_StopVoice(v, true);
    s->deleted = true;
    return 1;
}

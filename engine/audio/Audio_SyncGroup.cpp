// Sync groups. The main thread writes a group's command word, adds tracks and
// reads its status, position and format under the group's lock; the group's
// thread takes the command every 16 ms, opens the tracks afresh on each start,
// mixes one block per processed buffer of the group's source and restarts the
// source when it ran dry. Messages made on the thread are printed by the main
// thread. In main-thread polling (the Ogg player's fallback, also used by
// tests on the virtual clock) the passes run from the tick instead.
#include "audio/Audio_SyncGroup.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AL.h"
#include "audio/Audio_Clock.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_OggOpen.h"
#include "audio/Audio_Voice.h"
#include "platform/Console.h"

namespace {

constexpr int32_t SYNC_BLOCK_BYTES = 16384;
constexpr int32_t SYNC_BLOCK_SAMPLES = SYNC_BLOCK_BYTES / 2;
constexpr int64_t SYNC_PASS_NS = 16000000;
constexpr size_t SYNC_ERROR_ROOM = 2048;
// The listener mask of every track, which the group's source plays for.
constexpr uint32_t SYNC_LISTENER_MASK = 1;

enum SyncStatus : int32_t { SYNC_STOPPED = 0, SYNC_PLAYING = 1, SYNC_PAUSED = 2 };
enum SyncCommand : int32_t { SYNC_CMD_NONE = 0, SYNC_CMD_STOP = 1, SYNC_CMD_START = 2, SYNC_CMD_PAUSE = 3,
                             SYNC_CMD_RESUME = 4 };
enum SyncTrackState : int32_t { SYNC_TRACK_IDLE = 0, SYNC_TRACK_PLAYING = 3, SYNC_TRACK_LOOPING = 4,
                                SYNC_TRACK_DRAINING = 5 };

struct SyncTrack {
    OggVorbis_File file{};
    OggMemoryReader reader;
    const vorbis_info* info = nullptr;
    int32_t state = SYNC_TRACK_IDLE;
    bool playing = false;
    CSound* sound = nullptr;           // the thread's copy
    CSound* requestedSound = nullptr;  // set by the main thread
    uint32_t listenerMask = SYNC_LISTENER_MASK;
    float gain = 1.0f;       // the sound's gain as the main thread last saw it
    float gainLast = 1.0f;   // the gain the last mixed block ended at
    float seekSeconds = 0;
    int64_t position = 0;    // samples mixed so far
    int64_t total = 0;       // the stream's length in samples
    int16_t block[SYNC_BLOCK_SAMPLES] = {};
};

class CAudioSyncGroup {
public:
    explicit CAudioSyncGroup(bool loopTracks) : loop(loopTracks) {}

    std::string errors;
    bool abort = false, stopRequest = false, setUp = false;
    std::vector<SyncTrack> tracks;
    int32_t slots = 0, inUse = 0, index = -1;
    int32_t passInUse = 0;  // the thread's copy of inUse, taken each pass
    int64_t position = 0;
    // Blocks queued on the source since the start: what it has played is
    // counted in whole blocks, the silence after the tracks' ends too.
    int64_t blocksQueued = 0;
    int32_t restarts = 0;
    int32_t rate = 0;
    uint32_t format = 0;
    std::mutex lock;
    std::thread thread;
    int32_t status = SYNC_STOPPED, command = SYNC_CMD_NONE;
    // The thread has taken a start and opens the tracks: their audio groups'
    // data is in use before any track counts as playing.
    bool starting = false;
    bool loop;
    int16_t mix[2][SYNC_BLOCK_SAMPLES] = {};
    int32_t currentMix = 0;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    bool dryNoted = false;
    int64_t lastPoll = 0;

    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

void CAudioSyncGroup::Error(const char* text, ...)
{
    char line[256];
    va_list args;
    va_start(args, text);
    vsnprintf(line, sizeof line, text, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(lock);
    if (errors.size() + strlen(line) < SYNC_ERROR_ROOM) errors += line;
}

std::vector<CAudioSyncGroup*> s_syncGroups;
int32_t s_syncDebugIndex = -1;
std::string s_syncDebugNames[64];

CAudioSyncGroup* SyncGroup_Get(int32_t group)
{
    if (group < 0 || group >= static_cast<int32_t>(s_syncGroups.size())) return nullptr;
    return s_syncGroups[static_cast<size_t>(group)];
}

int32_t SyncGroup_FormatChannels(uint32_t format)
{
    return format == AL_FORMAT_MONO16 ? 1 : format == AL_FORMAT_STEREO16 ? 2 : 0;
}

// --- the thread's side ---

void SyncTrack_Close(CAudioSyncGroup* g, SyncTrack& t)
{
    if (t.state != SYNC_TRACK_IDLE) ov_clear(&t.file);
    t.info = nullptr;
    t.state = SYNC_TRACK_IDLE;
    std::lock_guard<std::mutex> guard(g->lock);
    t.playing = false;
}

// Decodes one block of the track and adds it into the current mix block; the
// bytes decoded (0 at the end or on an error).
int32_t SyncGroup_MixTrack(CAudioSyncGroup* g, SyncTrack& t, bool loop)
{
    if (!t.info) return 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(t.block);
    int32_t filled = 0;
    int32_t emptyReads = 0;
    while (filled < SYNC_BLOCK_BYTES) {
        int bitstream = 0;
        const long got = ov_read(&t.file, reinterpret_cast<char*>(bytes + filled), SYNC_BLOCK_BYTES - filled,
                                 &bitstream);
        if (got < 0) {
            g->Error("ov_read returned %d -> %s\n", static_cast<int32_t>(got), Ogg_ErrorText(static_cast<int32_t>(got)));
            return 0;
        }
        if (got > 0) {
            filled += static_cast<int32_t>(got);
            emptyReads = 0;
            continue;
        }
        // The end of the stream: back to the start when looping (an empty
        // stream, or one that gives nothing after the seek, ends the block).
        // A stream whose last page tells no length (a total of 0) goes back by
        // byte: the decoder's sample seeks keep their place on it.
        if (!loop || ++emptyReads > 1) break;
        const int result =
            t.total > 0 ? ov_pcm_seek(&t.file, ov_pcm_tell(&t.file) % t.total) : ov_raw_seek(&t.file, 0);
        if (result != 0) {
            g->Error("ov_pcm_seek returned %d -> %s\n", result, Ogg_ErrorText(result));
            break;
        }
    }
    if (filled <= 0) return 0;
    float target;
    {
        std::lock_guard<std::mutex> guard(g->lock);
        target = t.gain;
    }
    SyncGroup_MixSamples(g->mix[g->currentMix], t.block, filled / 2, t.gainLast, target);
    t.gainLast = target;
    const int32_t frameBytes = std::max(1, t.info->channels) * 2;
    std::lock_guard<std::mutex> guard(g->lock);
    t.position += filled / frameBytes;
    if (loop && t.total > 0) t.position %= t.total;
    return filled;
}

void SyncGroup_UpdatePosition(CAudioSyncGroup* g)
{
    std::lock_guard<std::mutex> guard(g->lock);
    int64_t longest = 0, furthest = 0;
    for (int32_t i = 0; i < g->inUse; ++i) {
        longest = std::max(longest, g->tracks[static_cast<size_t>(i)].total);
        furthest = std::max(furthest, g->tracks[static_cast<size_t>(i)].position);
    }
    g->position = std::min(longest, furthest);
}

void SyncGroup_MixTracks(CAudioSyncGroup* g)
{
    for (int32_t i = 0; i < g->passInUse; ++i) {
        SyncTrack& t = g->tracks[static_cast<size_t>(i)];
        bool playing;
        {
            std::lock_guard<std::mutex> guard(g->lock);
            playing = t.playing;
        }
        if (!playing || t.state == SYNC_TRACK_IDLE) continue;
        if (ov_pcm_tell(&t.file) != t.position && t.total >= t.position) ov_pcm_seek(&t.file, t.position);
        if (SyncGroup_MixTrack(g, t, g->loop) <= 0) t.state = SYNC_TRACK_DRAINING;
        if (t.state == SYNC_TRACK_DRAINING) SyncTrack_Close(g, t);
    }
    SyncGroup_UpdatePosition(g);
}

bool SyncTrack_Open(CAudioSyncGroup* g, SyncTrack& t)
{
    int32_t result;
    if (t.sound->streamed) {
        bool opened = false;
        result = Ogg_OpenFile(&t.file, t.sound->path.c_str(), &opened);
    } else {
        t.reader.bytes = t.sound->oggBytes;
        t.reader.count = t.sound->oggByteCount;
        result = t.reader.bytes ? Ogg_OpenMemory(&t.file, &t.reader) : -1;
    }
    if (result != 0) {
        g->Error("failed to open stream file!");
        return false;
    }
    t.info = ov_info(&t.file, -1);
    if (!t.info || t.info->channels < 1 || t.info->channels > 2) {
        ov_clear(&t.file);
        t.info = nullptr;
        g->Error("failed to open stream file!");
        return false;
    }
    return true;
}

bool SyncGroup_OpenTracks(CAudioSyncGroup* g, int32_t count, int32_t startMs)
{
    for (int32_t i = 0; i < count; ++i) {
        SyncTrack& t = g->tracks[static_cast<size_t>(i)];
        if (!t.sound) continue;
        {
            std::lock_guard<std::mutex> guard(g->lock);
            t.gainLast = t.gain;
        }
        if (!SyncTrack_Open(g, t)) return false;
        t.state = g->loop ? SYNC_TRACK_LOOPING : SYNC_TRACK_PLAYING;
        {
            std::lock_guard<std::mutex> guard(g->lock);
            t.playing = true;
            t.total = ov_pcm_total(&t.file, -1);
        }
        if (startMs > 0) ov_time_seek(&t.file, startMs);
        if (SyncGroup_MixTrack(g, t, g->loop) < 1) SyncTrack_Close(g, t);
    }
    const SyncTrack& first = g->tracks[0];
    std::lock_guard<std::mutex> guard(g->lock);
    if (first.info) {
        g->format = first.info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        g->rate = static_cast<int32_t>(first.info->rate);
    }
    return true;
}

void SyncGroup_StopTracks(CAudioSyncGroup* g)
{
    for (SyncTrack& t : g->tracks)
        if (t.state != SYNC_TRACK_IDLE) SyncTrack_Close(g, t);
}

void SyncGroup_UnqueueAll(CAudioSyncGroup* g)
{
    int32_t queued = 0;
    alGetSourcei(g->source, AL_BUFFERS_QUEUED, &queued);
    for (; queued > 0; --queued) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(g->source, 1, &buffer);
    }
}

void SyncGroup_ResetPositions(CAudioSyncGroup* g)
{
    std::lock_guard<std::mutex> guard(g->lock);
    for (SyncTrack& t : g->tracks) t.position = 0;
    g->position = 0;
    g->blocksQueued = 0;
}

// Where the group's source stands in its queue: the blocks not yet played
// and the frames into the first of them. The layer answers one value per
// call, and between the calls the mixer may finish a block (the offset starts
// again at 0 as one more is played) and the sync thread unqueue one (queued
// and played both drop): the offset taken from one block and the counts from
// another put the position a block out. So the counts are read around the
// offset until they stand still. Called under the group's lock, which keeps
// blocks from being queued meanwhile.
struct SyncQueuePlace {
    int32_t pending = 0;
    int32_t offset = 0;
};

SyncQueuePlace SyncGroup_QueuePlace(uint32_t source)
{
    constexpr int32_t kReadTries = 8;  // a block lasts far longer than a few reads
    int32_t queued = 0, processed = 0, offset = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (int32_t attempt = 0; attempt < kReadTries; ++attempt) {
        alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
        int32_t queuedAfter = 0, processedAfter = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queuedAfter);
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processedAfter);
        if (queuedAfter == queued && processedAfter == processed) break;
        queued = queuedAfter;
        processed = processedAfter;
    }
    return {queued - processed, offset};
}

// Queues blocks on the group's source and counts them, in one step for the
// track position, which reads the count and the source under the lock.
void SyncGroup_QueueBlocks(CAudioSyncGroup* g, int32_t count, const uint32_t* buffers)
{
    std::lock_guard<std::mutex> guard(g->lock);
    alSourceQueueBuffers(g->source, count, buffers);
    g->blocksQueued += count;
}

void SyncGroup_SetStatus(CAudioSyncGroup* g, int32_t status)
{
    std::lock_guard<std::mutex> guard(g->lock);
    g->status = status;
}

// Plays the group's source for its tracks' listener: the mask a play takes is
// the context's, which the last play of any voice set.
void SyncGroup_PlaySource(CAudioSyncGroup* g)
{
    alSourcePlayMask(SYNC_LISTENER_MASK);
    alSourcePlay(g->source);
}

void SyncGroup_BufferBlock(CAudioSyncGroup* g, uint32_t buffer, int32_t block)
{
    alBufferData(buffer, g->format, g->mix[block], SYNC_BLOCK_BYTES, static_cast<uint32_t>(g->rate));
}

void SyncGroup_Start(CAudioSyncGroup* g)
{
    // A source that ran dry before the pass that would have emptied it still
    // holds its played blocks: queued behind them, the new first two blocks
    // would count as played and be dropped unheard. The start queues on an
    // empty source.
    alSourceStop(g->source);
    SyncGroup_UnqueueAll(g);
    // A source that ran dry while the tracks still played leaves them open:
    // opened again on top, their decoders (and a streamed track's file)
    // would be lost for good.
    SyncGroup_StopTracks(g);
    memset(g->mix, 0, sizeof g->mix);
    {
        std::lock_guard<std::mutex> guard(g->lock);
        for (int32_t i = 0; i < g->passInUse; ++i) {
            SyncTrack& t = g->tracks[static_cast<size_t>(i)];
            if (t.requestedSound) t.sound = t.requestedSound;
        }
    }
    SyncGroup_ResetPositions(g);
    g->currentMix = 0;
    if (!SyncGroup_OpenTracks(g, g->passInUse, 0)) {
        std::lock_guard<std::mutex> guard(g->lock);
        g->abort = true;
        return;
    }
    SyncGroup_UpdatePosition(g);
    if (g->rate <= 0 || SyncGroup_FormatChannels(g->format) == 0) {
        SyncGroup_StopTracks(g);
        return;
    }
    SyncGroup_BufferBlock(g, g->buffers[0], 0);
    g->currentMix = 1;
    SyncGroup_MixTracks(g);
    SyncGroup_BufferBlock(g, g->buffers[1], 1);
    SyncGroup_QueueBlocks(g, 2, g->buffers);
    alSourcef(g->source, AL_GAIN, 1.0f);
    SyncGroup_PlaySource(g);
    g->currentMix = 0;
    g->dryNoted = false;
    SyncGroup_SetStatus(g, SYNC_PLAYING);
}

void SyncGroup_Refill(CAudioSyncGroup* g, int32_t sourceState)
{
    bool live = false;
    for (int32_t i = 0; i < g->passInUse; ++i) {
        const int32_t s = g->tracks[static_cast<size_t>(i)].state;
        if (s >= 1 && s <= SYNC_TRACK_LOOPING) live = true;
    }
    int32_t processed = 0;
    alGetSourcei(g->source, AL_BUFFERS_PROCESSED, &processed);
    if (!live) {
        for (; processed > 0; --processed) {
            uint32_t buffer = 0;
            alSourceUnqueueBuffers(g->source, 1, &buffer);
        }
        int32_t queued = 0;
        alGetSourcei(g->source, AL_BUFFERS_QUEUED, &queued);
        if (queued == 0) SyncGroup_SetStatus(g, SYNC_STOPPED);
        return;
    }
    for (; processed > 0; --processed) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(g->source, 1, &buffer);
        memset(g->mix[g->currentMix], 0, sizeof g->mix[0]);
        SyncGroup_MixTracks(g);
        SyncGroup_BufferBlock(g, buffer, g->currentMix);
        SyncGroup_QueueBlocks(g, 1, &buffer);
        g->currentMix ^= 1;
    }
    if (sourceState != AL_PLAYING) {
        // The source ran dry before the new blocks came: counted from the
        // second time after a start.
        if (g->dryNoted) ++g->restarts;
        g->dryNoted = true;
        SyncGroup_PlaySource(g);
    }
}

// One pass; true when the thread must end.
bool SyncGroup_Pass(CAudioSyncGroup* g)
{
    bool leave;
    int32_t command, statusBefore;
    {
        std::lock_guard<std::mutex> guard(g->lock);
        leave = g->abort || g->stopRequest;
        statusBefore = g->status;
        command = g->command;
        g->command = SYNC_CMD_NONE;
        g->starting = !leave && command == SYNC_CMD_START;
        g->passInUse = g->inUse;
        for (SyncTrack& t : g->tracks) t.sound = t.requestedSound;
    }
    int32_t state = 0;
    alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    if (leave) return true;
    switch (command) {
    case SYNC_CMD_START:
        // Paused with a source that had run dry, the group is paused all the same.
        if ((state == static_cast<int32_t>(AL_INITIAL) || state == static_cast<int32_t>(AL_STOPPED)) &&
            statusBefore != SYNC_PAUSED)
            SyncGroup_Start(g);
        break;
    case SYNC_CMD_STOP:
        alSourceStop(g->source);
        SyncGroup_UnqueueAll(g);
        SyncGroup_StopTracks(g);
        SyncGroup_ResetPositions(g);
        SyncGroup_SetStatus(g, SYNC_STOPPED);
        break;
    case SYNC_CMD_PAUSE:
        if (state == static_cast<int32_t>(AL_PLAYING)) {
            alSourcePause(g->source);
            SyncGroup_SetStatus(g, SYNC_PAUSED);
        } else if (state == static_cast<int32_t>(AL_STOPPED) && statusBefore == SYNC_PLAYING) {
            // The source ran dry before this pass could refill it: it has
            // nothing to pause, but the group holds until the resume, which
            // the refill below then plays on.
            SyncGroup_SetStatus(g, SYNC_PAUSED);
        }
        break;
    case SYNC_CMD_RESUME:
        if (state == static_cast<int32_t>(AL_PAUSED)) {
            SyncGroup_PlaySource(g);
            SyncGroup_SetStatus(g, SYNC_PLAYING);
        } else if (state == static_cast<int32_t>(AL_STOPPED) && statusBefore == SYNC_PAUSED) {
            SyncGroup_SetStatus(g, SYNC_PLAYING);
        }
        break;
    default: break;
    }
    int32_t status;
    {
        std::lock_guard<std::mutex> guard(g->lock);
        g->starting = false;
        status = g->status;
    }
    if (status == SYNC_PLAYING && command != SYNC_CMD_START) {
        alGetSourcei(g->source, AL_SOURCE_STATE, &state);
        SyncGroup_Refill(g, state);
    } else if (status != SYNC_PLAYING) {
        g->dryNoted = false;
    }
    return false;
}

void SyncGroup_Leave(CAudioSyncGroup* g)
{
    int32_t state = 0;
    alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    if (state == static_cast<int32_t>(AL_PLAYING) || state == static_cast<int32_t>(AL_PAUSED)) alSourceStop(g->source);
    SyncGroup_UnqueueAll(g);
    SyncGroup_StopTracks(g);
}

void SyncGroup_ThreadBody(CAudioSyncGroup* g)
{
    try {
        for (;;) {
            const auto t0 = std::chrono::steady_clock::now();
            if (SyncGroup_Pass(g)) break;
            std::this_thread::sleep_until(t0 + std::chrono::nanoseconds(SYNC_PASS_NS));
        }
        SyncGroup_Leave(g);
    } catch (...) {
        g->Error("Ogg sync thread stopped by an unexpected error\n");
    }
}

// --- the main thread's side ---

void SyncGroup_PrintErrors(CAudioSyncGroup* g)
{
    std::lock_guard<std::mutex> guard(g->lock);
    if (g->errors.empty()) return;
    ReleaseConsole_Output("Error (thread index %d): ", g->index);
    ReleaseConsole_Output("%s", g->errors.c_str());
    g->errors.clear();
}

void SyncGroup_Teardown(CAudioSyncGroup* g)
{
    alDeleteBuffers(2, g->buffers);
    alDeleteSources(1, &g->source);
    for (SyncTrack& t : g->tracks)
        if (t.state != SYNC_TRACK_IDLE) ov_clear(&t.file);
    g->tracks.clear();
}

void SyncGroup_Destroy(CAudioSyncGroup* g)
{
    if (!g->setUp) return;
    {
        std::lock_guard<std::mutex> guard(g->lock);
        g->stopRequest = true;
    }
    if (g->thread.joinable()) g->thread.join();
    else SyncGroup_Leave(g);
    SyncGroup_PrintErrors(g);
    SyncGroup_Teardown(g);
    g->setUp = false;
}

bool SyncGroup_Setup(CAudioSyncGroup* g, int32_t index, int32_t slots)
{
    g->index = index;
    g->slots = std::max(0, slots);
    g->tracks = std::vector<SyncTrack>(static_cast<size_t>(std::max(1, g->slots)));
    alGenSources(1, &g->source);
    alSourcef(g->source, AL_GAIN, 0.0f);
    alSourcei(g->source, AL_DISTANCE_MODEL, static_cast<int32_t>(AL_NONE));
    alSourcei(g->source, AL_SOURCE_NONSPATIAL, 1);
    // A source handed out again keeps what its last user set: a voice's
    // loop flag would hold the group in its first block, a voice's pitch
    // and bus would change its speed and route.
    alSourcei(g->source, AL_LOOPING, 0);
    alSourcef(g->source, AL_PITCH, 1.0f);
    alSourceBus(g->source, nullptr);
    alGenBuffers(2, g->buffers);
    g->currentMix = 0;
    g->lastPoll = Audio_NowNs();
    if (!OggPlayer_MainThreadPolling()) {
        try {
            g->thread = std::thread(SyncGroup_ThreadBody, g);
        } catch (...) {
            ReleaseConsole_Output("Error: Ogg sync thread was not created\n");
            SyncGroup_Teardown(g);
            return false;
        }
    }
    g->setUp = true;
    return true;
}

template <typename F>
void SyncGroup_Locked(int32_t group, F f)
{
    CAudioSyncGroup* g = SyncGroup_Get(group);
    if (!g) return;
    std::lock_guard<std::mutex> guard(g->lock);
    f(g);
}

int32_t SyncGroup_Status(int32_t group)
{
    int32_t status = -1;
    SyncGroup_Locked(group, [&](CAudioSyncGroup* g) { status = g->status; });
    return status;
}

// The name-list entry of a track's sound (its file name when it has none).
const char* SyncGroup_SoundName(const CSound* sound)
{
    for (size_t i = 0; i < g_AudioSoundAssets.size(); ++i)
        if (g_AudioSoundAssets[i] == sound)
            if (const char* name = Audio_SoundName(static_cast<int32_t>(i))) return name;
    return sound->name.c_str();
}

// Whether a track's audio group is not loaded, reported; the group's lock is
// held. Unloading a group stops the sync groups that play it: a start, pause
// or resume after that would take the place of the stop and keep its data in
// use, so the unload would never end (and a start would decode data about to
// be freed).
bool SyncGroup_RefusesCommand(const CAudioSyncGroup* g)
{
    for (int32_t k = 0; k < g->inUse; ++k) {
        const CSound* s = g->tracks[static_cast<size_t>(k)].requestedSound;
        if (s && !Audio_GroupIsLoaded(static_cast<int32_t>(s->audioGroup))) {
            ReleaseConsole_Output("%s: Audio Group %d is not loaded\n", SyncGroup_SoundName(s),
                                  static_cast<int32_t>(s->audioGroup));
            return true;
        }
    }
    return false;
}

}  // namespace

void SyncGroup_MixSamples(int16_t* out, const int16_t* track, int32_t n, float g0, float g1)
{
    if (n <= 0) return;
    // A track's gain is its sound's, which the data file may give as not a
    // number, infinite or below 0: taken as a voice takes it (silence, the
    // largest float, silence). Across the fade infinity minus infinity, or 0
    // times infinity, would be no number, and a sum that is no number has no
    // 16-bit value: the tracks already summed there were lost with it.
    g0 = g0 >= 0 ? std::min(g0, FLT_MAX) : 0.0f;
    g1 = g1 >= 0 ? std::min(g1, FLT_MAX) : 0.0f;
    const float span = g1 - g0, count = static_cast<float>(n);
    for (int32_t i = 0; i < n; ++i) {
        const float gain = static_cast<float>(i) / count * span + g0;
        const float sum = std::trunc(gain * static_cast<float>(track[i]) + static_cast<float>(out[i]));
        out[i] = static_cast<int16_t>(std::clamp(sum, -32767.0f, 32767.0f));
    }
}

int32_t Audio_SyncGroupCreate(bool loop)
{
    auto* g = new CAudioSyncGroup(loop);
    size_t slot = 0;
    while (slot < s_syncGroups.size() && s_syncGroups[slot]) ++slot;
    if (slot == s_syncGroups.size()) s_syncGroups.push_back(nullptr);
    s_syncGroups[slot] = g;
    if (!SyncGroup_Setup(g, static_cast<int32_t>(slot), OggPlayer_SyncTrackSlots())) {
        s_syncGroups[slot] = nullptr;
        delete g;
        return -1;
    }
    Audio_CheckError("ZBAL_SyncGroupCreate");
    return static_cast<int32_t>(slot);
}

void Audio_SyncGroupDestroy(int32_t group)
{
    CAudioSyncGroup* g = SyncGroup_Get(group);
    if (!g) return;
    SyncGroup_Destroy(g);
    delete g;
    s_syncGroups[static_cast<size_t>(group)] = nullptr;
}

int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId)
{
    CSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        ReleaseConsole_Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->OggDriven()) {
        ReleaseConsole_Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    const char* name = Audio_SoundName(soundId);
    if (!name) name = sound->name.c_str();
    if (!Audio_GroupIsLoaded(static_cast<int32_t>(sound->audioGroup))) {
        ReleaseConsole_Output("%s: Audio Group %d is not loaded\n", name, static_cast<int32_t>(sound->audioGroup));
        return -1;
    }
    CAudioSyncGroup* g = SyncGroup_Get(group);
    int32_t groupRate = -1, groupChannels = -1;
    if (g) {
        std::lock_guard<std::mutex> guard(g->lock);
        groupRate = g->rate;
        groupChannels = SyncGroup_FormatChannels(g->format);
    }
    if (sound->sampleRate == 0) Audio_ReadOggInfo(sound);
    if (groupRate > 0 && groupRate != sound->sampleRate) {
        ReleaseConsole_Output("Error: Cannot mix assets of differing sample rates in a sync group.\nNote: Sync group "
                              "%d uses assets with a sample rate of %dHz, but asset %s has a sample rate of %dHz\n",
                              group, groupRate, name, sound->sampleRate);
        return -1;
    }
    if (groupChannels > 0 && groupChannels != sound->channels) {
        ReleaseConsole_Output("Error: Cannot mix assets of differing channel formats in a sync group.\nNote: Sync "
                              "group %d uses assets with %d channel(s), but asset %s has %d channel(s)\n",
                              group, groupChannels, name, sound->channels);
        return -1;
    }
    // A missing group refuses the track.
    if (!g) return -1;
    // A sound whose Ogg header cannot be read (no data, or data that is no
    // Ogg Vorbis), taken as a group's first track, would fix its rate at 0
    // and its format at mono: the real tracks after it would be refused, and
    // the start, failing to open it, would destroy the group with them. The
    // tracks are mixed as mono or stereo blocks only.
    if (sound->sampleRate <= 0) {
        ReleaseConsole_Output("Error: cannot read the Ogg data of asset %s for a sync group\n", name);
        return -1;
    }
    if (sound->channels < 1 || sound->channels > 2) {
        ReleaseConsole_Output("Error: asset %s has %d channel(s); a sync group plays mono and stereo assets only\n",
                              name, sound->channels);
        return -1;
    }
    std::lock_guard<std::mutex> guard(g->lock);
    const int32_t track = g->inUse;
    if (track >= g->slots) {
        // A full group refuses the track.
        ReleaseConsole_Output("Warning: Audio sync groups cannot contain more than %d tracks.\n", g->slots);
        return -1;
    }
    ++g->inUse;
    if (g->rate == 0) g->rate = sound->sampleRate;
    if (g->format == 0) g->format = sound->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    SyncTrack& t = g->tracks[static_cast<size_t>(track)];
    t.listenerMask = SYNC_LISTENER_MASK;
    t.seekSeconds = 0;
    t.requestedSound = sound;
    t.gain = sound->gain.Get();
    return track;
}

void Audio_SyncGroupStart(int32_t group)
{
    SyncGroup_Locked(group, [](CAudioSyncGroup* g) {
        if (g->inUse > 0 && !SyncGroup_RefusesCommand(g)) g->command = SYNC_CMD_START;
    });
}

void Audio_SyncGroupStop(int32_t group)
{
    SyncGroup_Locked(group, [](CAudioSyncGroup* g) { g->command = SYNC_CMD_STOP; });
}

void Audio_SyncGroupPause(int32_t group)
{
    SyncGroup_Locked(group, [](CAudioSyncGroup* g) {
        if (!SyncGroup_RefusesCommand(g)) g->command = SYNC_CMD_PAUSE;
    });
}

void Audio_SyncGroupResume(int32_t group)
{
    SyncGroup_Locked(group, [](CAudioSyncGroup* g) {
        if (!SyncGroup_RefusesCommand(g)) g->command = SYNC_CMD_RESUME;
    });
}

bool Audio_SyncGroupIsPlaying(int32_t group)
{
    const int32_t status = SyncGroup_Status(group);
    return status == SYNC_PLAYING || status == SYNC_PAUSED;
}

bool Audio_SyncGroupIsPaused(int32_t group) { return SyncGroup_Status(group) == SYNC_PAUSED; }

double Audio_SyncGroupTrackPos(int32_t group)
{
    CAudioSyncGroup* g = SyncGroup_Get(group);
    if (!g) return -1;
    int32_t rate, channels;
    int64_t blocks;
    std::vector<int64_t> totals;
    SyncQueuePlace place;
    {
        std::lock_guard<std::mutex> guard(g->lock);
        rate = g->rate;
        channels = SyncGroup_FormatChannels(g->format);
        blocks = g->blocksQueued;
        for (int32_t i = 0; i < g->inUse; ++i) totals.push_back(g->tracks[static_cast<size_t>(i)].total);
        if (rate <= 0 || channels == 0) return -1;
        place = SyncGroup_QueuePlace(g->source);
    }
    const int32_t pending = place.pending, offset = place.offset;
    const int64_t blockFrames = SYNC_BLOCK_SAMPLES / channels;
    // The samples heard since the start, counted in the blocks played (every
    // block is full, silence after the tracks' ends too). The mixed position
    // runs ahead of it by the blocks still queued, and in a looping group its
    // tracks wrap at their own lengths at other blocks than the heard ones:
    // counted back from it, the position jumped ahead and back when the
    // longest track wrapped first. Each track's heard place is taken from the
    // heard samples instead, and the furthest of them is the position.
    const int64_t heard = std::max<int64_t>(0, (blocks - std::max(pending, 0)) * blockFrames + offset);
    int64_t p = -1;
    for (int64_t total : totals)
        if (total > 0) p = std::max(p, g->loop ? heard % total : std::min(heard, total));
    if (p < 0) p = heard;
    return static_cast<double>(p) / rate;
}

int32_t Audio_SyncGroupCount()
{
    int32_t n = 0;
    for (CAudioSyncGroup* g : s_syncGroups)
        if (g) ++n;
    return n;
}

uint32_t Audio_SyncGroupSource(int32_t group)
{
    CAudioSyncGroup* g = SyncGroup_Get(group);
    return g ? g->source : 0;
}

void SyncGroup_Update()
{
    const bool polling = OggPlayer_MainThreadPolling();
    for (size_t i = 0; i < s_syncGroups.size(); ++i) {
        CAudioSyncGroup* g = s_syncGroups[i];
        if (!g) continue;
        bool aborted;
        {
            std::lock_guard<std::mutex> guard(g->lock);
            for (int32_t k = 0; k < g->inUse; ++k) {
                SyncTrack& t = g->tracks[static_cast<size_t>(k)];
                if (t.requestedSound) t.gain = t.requestedSound->gain.Get();
            }
        }
        if (polling && !g->thread.joinable()) {
            const int64_t now = Audio_NowNs();
            if (now - g->lastPoll > SYNC_PASS_NS - 1) {
                g->lastPoll = now;
                SyncGroup_Pass(g);
            }
        }
        SyncGroup_PrintErrors(g);
        {
            std::lock_guard<std::mutex> guard(g->lock);
            aborted = g->abort;
        }
        if (aborted) Audio_SyncGroupDestroy(static_cast<int32_t>(i));
    }
}

namespace {

// Whether the group has a track of the audio group (with `open`: one whose
// decoder is open, or may be: a start is opening them). The group's lock is held.
bool SyncGroup_HasAudioGroup(const CAudioSyncGroup* g, int32_t audioGroup, bool open)
{
    for (int32_t k = 0; k < g->inUse; ++k) {
        const SyncTrack& t = g->tracks[static_cast<size_t>(k)];
        if (t.requestedSound && static_cast<int32_t>(t.requestedSound->audioGroup) == audioGroup &&
            (!open || t.playing || g->starting))
            return true;
    }
    return false;
}

}  // namespace

bool SyncGroup_UsesAudioGroup(int32_t audioGroup)
{
    for (CAudioSyncGroup* g : s_syncGroups) {
        if (!g) continue;
        std::lock_guard<std::mutex> guard(g->lock);
        if (SyncGroup_HasAudioGroup(g, audioGroup, true)) return true;
    }
    return false;
}

bool SyncGroup_UsesSound(const CSound* sound)
{
    for (CAudioSyncGroup* g : s_syncGroups) {
        if (!g) continue;
        std::lock_guard<std::mutex> guard(g->lock);
        for (int32_t k = 0; k < g->inUse; ++k) {
            const SyncTrack& t = g->tracks[static_cast<size_t>(k)];
            if (t.requestedSound == sound || t.sound == sound) return true;
        }
    }
    return false;
}

void SyncGroup_StopAudioGroup(int32_t audioGroup)
{
    for (CAudioSyncGroup* g : s_syncGroups) {
        if (!g) continue;
        std::lock_guard<std::mutex> guard(g->lock);
        if (SyncGroup_HasAudioGroup(g, audioGroup, false)) g->command = SYNC_CMD_STOP;
    }
}

void SyncGroup_DestroyAll()
{
    for (size_t i = 0; i < s_syncGroups.size(); ++i) Audio_SyncGroupDestroy(static_cast<int32_t>(i));
    s_syncGroups.clear();
}

void Audio_SetSyncGroupDebugIndex(int32_t group) { s_syncDebugIndex = group; }
int32_t Audio_SyncGroupDebugIndex() { return s_syncDebugIndex; }

int32_t Audio_SyncGroupDebugTrackCount()
{
    CAudioSyncGroup* g = SyncGroup_Get(s_syncDebugIndex);
    if (!g) return 0;
    std::lock_guard<std::mutex> guard(g->lock);
    return g->inUse;
}

bool Audio_SyncGroupDebugInfo(AudioSyncDebug* out, AudioSyncDebugTrack* tracks, int32_t trackRoom)
{
    *out = AudioSyncDebug{};
    out->groupCount = Audio_SyncGroupCount();
    out->index = s_syncDebugIndex;
    CAudioSyncGroup* g = SyncGroup_Get(s_syncDebugIndex);
    if (!g) return false;
    int32_t state = 0, offset = 0;
    alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    alGetSourcei(g->source, AL_BUFFERS_QUEUED, &out->buffersQueued);
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    out->sourceState = state == static_cast<int32_t>(AL_PLAYING)  ? 1
                       : state == static_cast<int32_t>(AL_PAUSED)  ? 2
                       : state == static_cast<int32_t>(AL_STOPPED) ? 3
                                                                   : 0;
    const bool started = out->sourceState != 0;
    std::lock_guard<std::mutex> guard(g->lock);
    out->position = g->position;
    out->restarts = g->restarts;
    out->trackCount = g->inUse;
    const CSound* first = g->inUse > 0 ? g->tracks[0].requestedSound : nullptr;
    if (out->buffersQueued > 0 && first)
        out->fraction = static_cast<float>(offset) * static_cast<float>(first->channels) * 2.0f / SYNC_BLOCK_BYTES;
    const int32_t n = std::min({g->inUse, trackRoom, static_cast<int32_t>(std::size(s_syncDebugNames))});
    for (int32_t i = 0; i < n; ++i) {
        const SyncTrack& t = g->tracks[static_cast<size_t>(i)];
        const CSound* s = t.requestedSound;
        s_syncDebugNames[i] = s ? s->name : "NULL";
        tracks[i] = AudioSyncDebugTrack{i,
                                        s_syncDebugNames[i].c_str(),
                                        s ? s->channels : 1,
                                        s ? s->sampleRate : 44100,
                                        started ? t.total * (s ? s->channels : 1) * 2 : 0,
                                        t.position,
                                        s && s->gain.Get() == 0.0f};
    }
    return true;
}

// The hooks the audio groups leave for this module.
static const bool s_groupSyncHooksInstalled = [] {
    g_AudioGroupSyncHooks.usesGroup = SyncGroup_UsesAudioGroup;
    g_AudioGroupSyncHooks.stopGroup = SyncGroup_StopAudioGroup;
    return true;
}();

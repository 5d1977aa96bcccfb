// The playback-end tracker. Sounds end on the render thread, when the mixer
// finds a source out of data; the game learns of it on the main thread. The
// core registers each voice it starts on a source, the mixer reports the
// sources it stopped, and once per frame the audio tick pairs each report with
// the oldest voice still pending on that source, in start order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

struct PlaybackEndRecord {
    int32_t voiceId;
    int32_t soundId;
    bool stopped;  // the program stopped the voice rather than the sound running out
};

class PlaybackEndTracker {
public:
    // Main thread: a voice started on the source.
    void VoiceStarted(uint32_t source, int32_t voiceId, int32_t soundId);
    // Main thread: the program stopped the voice playing on the source.
    void VoiceStopped(uint32_t source);
    // Render thread, after a block: these sources ran out of data.
    void SourcesEnded(const uint32_t* sources, size_t count);
    // Audio tick: every reported end becomes an output record. A report of
    // the mixer whose voice `stillPlays` (by voice id) is dropped: a stream's
    // source that ran dry before its next block came is played again, and
    // its voice ends later.
    void Collect(bool (*stillPlays)(int32_t voiceId) = nullptr);
    // The source pool is rebuilt: every voice still pending ends as stopped.
    void Flush();
    // The output records, oldest first; taking them empties the output.
    size_t OutputCount();
    std::vector<PlaybackEndRecord> TakeOutput();
    // Everything forgotten (shut-down).
    void Clear();

private:
    // Reports of the source waiting in ended, and the records pending on it.
    bool HasUnreportedVoice(uint32_t source);

    std::mutex m_lock;
    std::map<uint32_t, std::deque<PlaybackEndRecord>> m_pending;
    struct Ended {
        uint32_t source;
        bool byMixer;  // the source ran out of data (else the program stopped it)
    };
    std::deque<Ended> m_ended;
    std::deque<PlaybackEndRecord> m_output;
};

extern PlaybackEndTracker g_PlaybackEndTracker;

/*
 * Pairs ended sources with the voices started on them, under one mutex. A start adds a pending
 * record for its source; a stop or a mixer report queues an end; Collect matches ends to pending
 * records and moves them to the output, which TakeOutput hands over and empties.
 */
#include "audio/Audio_PlaybackEnd.h"

#include <algorithm>

PlaybackEndTracker g_PlaybackEndTracker;

using Lock = std::lock_guard<std::mutex>;

// The caller must hold m_lock, which is not recursive. With two voices pending and one end queued,
// 1 < 2 lets one more end in, and the next is refused.
bool PlaybackEndTracker::HasUnreportedVoice(uint32_t source)
{
    // A source is never named in ended more often than it has pending voices:
    // a voice the program stopped and the mixer then also reports ends once.
    const size_t pending = m_pending[source].size();
    const size_t reported = static_cast<size_t>(
        std::count_if(m_ended.begin(), m_ended.end(), [source](const Ended& e) { return e.source == source; }));
    return reported < pending;
}

void PlaybackEndTracker::VoiceStarted(uint32_t source, int32_t voiceId, int32_t soundId)
{
    Lock lock(m_lock);
    m_pending[source].push_back({voiceId, soundId, false});
}

void PlaybackEndTracker::VoiceStopped(uint32_t source)
{
    Lock lock(m_lock);
    if (!HasUnreportedVoice(source)) return;
    // The stop concerns the newest record; an older one still waiting for Collect keeps its own
    // flag.
    m_pending[source].back().stopped = true;
    m_ended.push_back({source, false});
}

void PlaybackEndTracker::SourcesEnded(const uint32_t* sources, size_t count)
{
    Lock lock(m_lock);
    for (size_t i = 0; i < count; ++i)
        if (HasUnreportedVoice(sources[i])) m_ended.push_back({sources[i], true});
}

void PlaybackEndTracker::Collect(bool (*stillPlays)(int32_t voiceId))
{
    Lock lock(m_lock);
    while (!m_ended.empty()) {
        const Ended ended = m_ended.front();
        m_ended.pop_front();
        std::deque<PlaybackEndRecord>& records = m_pending[ended.source];
        if (records.empty()) continue;
        // The dropped report leaves its record pending, so a later end is accepted again.
        // stillPlays runs under m_lock and must not call the tracker.
        if (ended.byMixer && stillPlays && stillPlays(records.front().voiceId)) continue;
        m_output.push_back(records.front());
        records.pop_front();
    }
}

void PlaybackEndTracker::Flush()
{
    Lock lock(m_lock);
    for (auto& [source, records] : m_pending) {
        for (PlaybackEndRecord r : records) {
            r.stopped = true;
            m_output.push_back(r);
        }
    }
    m_pending.clear();
    // An end left here would be paired with the next voice started on that source.
    m_ended.clear();
}

size_t PlaybackEndTracker::OutputCount()
{
    Lock lock(m_lock);
    return m_output.size();
}

std::vector<PlaybackEndRecord> PlaybackEndTracker::TakeOutput()
{
    Lock lock(m_lock);
    std::vector<PlaybackEndRecord> out(m_output.begin(), m_output.end());
    m_output.clear();
    return out;
}

void PlaybackEndTracker::Clear()
{
    Lock lock(m_lock);
    m_pending.clear();
    m_ended.clear();
    m_output.clear();
}

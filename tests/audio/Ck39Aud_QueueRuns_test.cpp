// Seeded runs of the buffer-sound and play-queue built-ins in any order, with
// regions that do not fit the format, ids that are stale or of another kind,
// plays at any priority on few voices, stops, pauses, gains, pitches, loop
// points, track positions and channel counts between frames. Whatever the
// order, every region a queue took is given back once, as one event naming
// its queue and its script buffer, and once everything is freed no script
// buffer is held any more; the mix stays finite and bounded.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "core/Error.h"
#include "library/Buffer_Manager.h"

namespace Ck39AudQueueRuns {

using audiotest::SeenEvent;
using audiotest::SeenEvents;

// Each seed plays one random run against a small model kept in the test: maps of what was made and
// queued are filled only when a built-in reports success, then compared with the events once
// everything is freed. The pieces member owns the sample bytes behind the script buffers; growing
// the outer list moves the inner vectors, so the pointers handed out stay valid.
struct Ck39AudQueueRuns : audiotest::Hearing<audiotest::SoundTest>, testing::WithParamInterface<unsigned> {
    std::vector<std::vector<uint8_t>> pieces;
    // The script buffers go last, after the base has taken the sound side down, and pieces
    // outlives both because members are destroyed after TearDown returns.
    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
        Buffer_FreeAll();
    }
    int32_t PieceOf(int16_t level, size_t frames)
    {
        pieces.push_back(audiotest::Le16(std::vector<int16_t>(frames, level)));
        return Buffer_CreateFromMemory(pieces.back().data(), static_cast<int32_t>(pieces.back().size()), false,
                                       buffer_fixed, 1);
    }
    // The count serves as a start index for Loudest. Both take the same non-recursive lock, so
    // neither may be called while it is held.
    size_t Mixed()
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        return tap.samples.size();
    }
    // The largest sample size mixed since `from`; infinity for one that is no number.
    float Loudest(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        float m = 0;
        for (size_t i = from; i < tap.samples.size(); ++i) {
            // This needs its own test: std::max(m, NaN) compares false and returns m, so a NaN in
            // the mix would otherwise go unnoticed.
            if (!std::isfinite(tap.samples[i])) return INFINITY;
            m = std::max(m, std::fabs(tap.samples[i]));
        }
        return m;
    }
};

TEST_P(Ck39AudQueueRuns, EveryQueuedRegionIsGivenBackOnce)
{
    const int32_t snd = AddWave("snd_long.wav", 48000);
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    std::mt19937 rng(GetParam());
    // Gives 0 to n - 1. n must be above 0, which is why anyId looks for an empty list before it
    // picks from one.
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    Call("audio_channel_num", {N(4)});
    Frame();
    std::vector<int32_t> buffers = {PieceOf(1000, 4800), PieceOf(2000, 4800), PieceOf(3000, 4801)};
    std::map<int32_t, int32_t> bufferSounds;  // id -> buffer
    std::set<int32_t> queues;  // live queue ids
    // Entries stay when a queue is freed, since its regions must still come back as events.
    std::map<int32_t, int32_t> queuedOn;  // buffer -> parts queued
    std::map<int32_t, int32_t> queuedIn;  // queue id -> parts queued
    // Nothing is ever removed from voices or ids, so later steps also use ones that have ended or
    // been freed.
    std::vector<double> voices;
    std::vector<double> ids;
    size_t heard = 0;
    g_ErrorSuppress = true;
    for (int32_t step = 0; step < 400; ++step) {
        const int32_t op = pick(14);
        // Mixes kinds on purpose: a voice, an id made earlier, the plain sound, or one of the
        // first three queue or buffer-sound ids, live or not. A pick from an empty list falls
        // through to the last return.
        auto anyId = [&]() -> double {
            const int32_t k = pick(5);
            if (k == 0 && !voices.empty()) return voices[static_cast<size_t>(pick(static_cast<int32_t>(voices.size())))];
            if (k == 1 && !ids.empty()) return ids[static_cast<size_t>(pick(static_cast<int32_t>(ids.size())))];
            if (k == 2) return snd;
            if (k == 3) return AUDIO_QUEUE_BASE + pick(3);
            return AUDIO_BUFFER_SOUND_BASE + pick(3);
        };
        const int32_t b = buffers[static_cast<size_t>(pick(3))];
        const int32_t format = pick(2) ? buffer_s16 : buffer_u8;
        if (op == 0) {
            // The offset is 0 to 7 and the length 2 to 4001, each odd one time in four. The end is
            // at most 4008, well inside the smallest buffer of 9600 bytes, so a region can be
            // misaligned for its format but never too long.
            const double off = pick(4) * 2 + pick(2) * pick(2), len = 2 + pick(2000) * 2 + pick(2) * pick(2);
            const double id = Number("audio_create_buffer_sound", {N(b), N(format), N(8000 + pick(40001)), N(off), N(len), N(pick(3))});
            if (id != -1) {
                bufferSounds[static_cast<int32_t>(id)] = b;
                ids.push_back(id);
            }
        } else if (op == 1) {
            const double id = anyId();
            const bool freed = Number("audio_free_buffer_sound", {N(id)}) != 0;
            // Looked up before the erase below. An id of any other kind, or one already freed, is
            // not in the map, so the built-in must refuse it.
            const bool known = bufferSounds.count(static_cast<int32_t>(id)) != 0;
            EXPECT_EQ(freed, known) << step << " " << id;
            if (freed) bufferSounds.erase(static_cast<int32_t>(id));
        } else if (op == 2) {
            const int32_t ch = pick(3);
            const double q = Number("audio_create_play_queue", {N(format), N(8000 + pick(40001)), N(ch)});
            if (q != -1) {
                queues.insert(static_cast<int32_t>(q));
                ids.push_back(q);
            }
        } else if (op == 3 || op == 4) {
            const double q = anyId();
            const double off = pick(4) * 2 + pick(2) * pick(2), len = 2 + pick(2000) * 2 + pick(2) * pick(2);
            const double v = Number("audio_queue_sound", {N(q), N(b), N(off), N(len)});
            if (v != -1) {
                // A region may be taken only by a queue that is live in the model; a stale id or
                // one of another kind has to give -1.
                EXPECT_TRUE(queues.count(static_cast<int32_t>(q))) << step;
                ++queuedOn[b];
                ++queuedIn[static_cast<int32_t>(q)];
                voices.push_back(v);
            }
        } else if (op == 5) {
            const double q = anyId();
            const bool freed = Number("audio_free_play_queue", {N(q)}) != 0;
            EXPECT_EQ(freed, queues.count(static_cast<int32_t>(q)) != 0) << step;
            queues.erase(static_cast<int32_t>(q));
        } else if (op == 6 || op == 7) {
            const double v = Number("audio_play_sound", {N(anyId()), N(pick(20)), N(pick(4) == 0)});
            if (v > 0) voices.push_back(v);
        } else if (op == 8) {
            const char* names[] = {"audio_stop_sound", "audio_pause_sound", "audio_resume_sound"};
            Call(names[pick(3)], {N(anyId())});
        } else if (op == 9) {
            const double values[] = {-1, 0, 0.5, 2, 1e30, std::nan(""), INFINITY};
            // The third value is -100, 0 or 100, so a negative time is tried as well.
            Call(pick(2) ? "audio_sound_gain" : "audio_sound_pitch", {N(anyId()), N(values[pick(7)]), N(pick(3) * 100 - 100)});
        } else if (op == 10) {
            const double values[] = {-1, 0, 0.01, 0.05, 1e30, std::nan("")};
            const char* names[] = {"audio_sound_set_track_position", "audio_sound_loop_start", "audio_sound_loop_end"};
            Call(names[pick(3)], {N(anyId()), N(values[pick(6)])});
            Call("audio_sound_loop", {N(anyId()), N(pick(2))});
        } else if (op == 11) {
            Number("audio_sound_length", {N(anyId())});
            Number("audio_sound_get_track_position", {N(anyId())});
            Number("audio_is_playing", {N(anyId())});
        } else if (op == 12) {
            if (pick(8) == 0) Call("audio_channel_num", {N(4 + pick(3) * 4)});
            else if (pick(4) == 0) Call("audio_stop_all", {});
        } else {
            // Runs one to four frames, as the count goes down from pick(4) to 0 inclusive.
            for (int32_t f = pick(4); f >= 0; --f) Frame();
        }
        // Read before the scan, so samples that arrive in between are scanned again next time
        // rather than skipped.
        const size_t mixed = Mixed();
        ASSERT_LE(Loudest(heard), 1.0f) << step;
        heard = mixed;
    }
    for (const int32_t q : queues) EXPECT_TRUE(Number("audio_free_play_queue", {N(q)}));
    for (auto& s : std::map<int32_t, int32_t>(bufferSounds)) EXPECT_TRUE(Number("audio_free_buffer_sound", {N(s.first)}));
    g_ErrorSuppress = false;
    // The last regions can only be counted once the frees have been followed through, so frames
    // run before the events are read.
    for (int32_t f = 0; f < 3; ++f) Frame();
    EXPECT_TRUE(g_AudioBufferSounds.empty() || std::all_of(g_AudioBufferSounds.begin(), g_AudioBufferSounds.end(), [](CSound* s) { return !s; }));
    for (int32_t buffer : buffers) EXPECT_EQ(Buffer_Get(buffer)->m_pendingOperations, 0) << buffer;
    std::map<int32_t, int32_t> seenOn, seenIn;
    for (const SeenEvent& e : SeenEvents())
        if (e.sub == 74) {
            ++seenOn[static_cast<int32_t>(e.bufferId)];
            ++seenIn[static_cast<int32_t>(e.queueId)];
        }
    // The run did queue and mix.
    EXPECT_GE(queuedOn.size(), 2u);
    EXPECT_GT(Mixed(), 0u);
    // Equal maps prove the count per buffer: a lost region leaves seenOn lower, one given back
    // twice makes it higher, and a wrong buffer shifts a count between keys. The next check does
    // the same per queue.
    EXPECT_EQ(seenOn, queuedOn);
    EXPECT_EQ(seenIn, queuedIn);
}

// The end of Range is not included, so the seeds are 1 to 8.
INSTANTIATE_TEST_SUITE_P(Seeds, Ck39AudQueueRuns, testing::Range(1u, 9u));

}  // namespace Ck39AudQueueRuns

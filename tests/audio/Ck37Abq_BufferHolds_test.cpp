// Buffer sounds and play queues driven by long seeded runs of the built-ins a
// game calls (made, queued, played, paused, stopped, freed, the voice count
// changed under them, frames between): nothing reads a freed region, and once
// every sound and queue is freed each script buffer is held by nothing.
#include "MixTap.h"
#include "SoundTest.h"
#include "audio/Audio_PlayQueue.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

namespace Ck37Abq {

struct Ck37AbqHolds : audiotest::Hearing<audiotest::SoundTest>, testing::WithParamInterface<uint32_t> {
    // The bytes behind each script buffer stay here for the fixture's life. Growing the outer
    // vector moves the inner ones without relocating their bytes, so the pointers given to
    // Buffer_CreateFromMemory stay valid.
    std::vector<std::vector<uint8_t>> pieces;
    uint32_t seed = 1;

    // The script buffers are freed last, so whatever a failed run leaves behind still has them
    // while the base class tears down.
    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
        Buffer_FreeAll();
    }
    int32_t Piece(size_t frames)
    {
        pieces.push_back(audiotest::Le16(std::vector<int16_t>(frames, 4000)));
        return Buffer_CreateFromMemory(pieces.back().data(), static_cast<int32_t>(pieces.back().size()), false,
                                       buffer_fixed, 1);
    }
    // Steps a linear congruential generator and returns 0 to n - 1; n must not be 0. The shift
    // drops the low bits, which repeat soonest. From seed 1 the state becomes 1103527590, shifted
    // 4310654, so Pick(12) gives 2.
    uint32_t Pick(uint32_t n)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    }
    // Removes what it returns, so an id is freed only once. The list must not be empty, or Pick
    // would divide by 0.
    template <typename T>
    T Take(std::vector<T>& from)
    {
        const size_t i = Pick(static_cast<uint32_t>(from.size()));
        const T value = from[i];
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
        return value;
    }
    template <typename T>
    T Any(const std::vector<T>& from)
    {
        return from[Pick(static_cast<uint32_t>(from.size()))];
    }
    double Format() { return Pick(2) ? buffer_s16 : buffer_u8; }
};

INSTANTIATE_TEST_SUITE_P(Seeds, Ck37AbqHolds, testing::Values(1u, 7u, 12345u, 99991u, 424242u, 31337u));

TEST_P(Ck37AbqHolds, EveryBufferIsFreeOnceItsSoundsAndQueuesAreFreed)
{
    seed = GetParam();
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    std::vector<int32_t> buffers;
    // 2400, 4800, 7200 and 9600 frames of 16 bits: the smallest buffer has 4800 bytes.
    for (size_t i = 1; i <= 4; ++i) buffers.push_back(Piece(2400 * i));
    std::vector<double> sounds, queues, voices;
    for (int32_t step = 0; step < 2500; ++step) {
        // Refusals (odd regions, part frames) are the game's own faults; each
        // is reported and changes nothing.
        ReportedScriptError([&] {
            // Only 11 reaches the default, so about twelve calls fall between two mixed frames;
            // queueing has two cases and comes up twice as often.
            switch (Pick(12)) {
            case 0: {
                // Braced arguments are evaluated left to right, so the picks are drawn in written
                // order. Offsets are even, 0 to 14, and lengths 2 to 8 or 402 to 408.
                const double id = Number("audio_create_buffer_sound",
                                         {N(Any(buffers)), N(Format()), N(8000 + Pick(40001)), N(Pick(8) * 2),
                                          N(2 + Pick(4) * 2 + Pick(2) * 400), N(Pick(3))});
                // Refused ids are dropped, since each later free is expected to return 1.
                if (id >= 0) sounds.push_back(id);
                break;
            }
            case 1:
                if (!sounds.empty()) {
                    EXPECT_EQ(Number("audio_free_buffer_sound", {N(Take(sounds))}), 1);
                }
                break;
            case 2: {
                const double q = Number("audio_create_play_queue", {N(Format()), N(8000 + Pick(40001)), N(Pick(3))});
                if (q >= 0) queues.push_back(q);
                break;
            }
            case 3:
                if (!queues.empty()) {
                    EXPECT_EQ(Number("audio_free_play_queue", {N(Take(queues))}), 1);
                }
                break;
            case 4:
            case 5:
                // Regions start at 0 to 12 and are 4, 804, 1604 or 2404 bytes long, ending by
                // 2416, inside even the smallest buffer.
                if (!queues.empty())
                    Number("audio_queue_sound",
                           {N(Any(queues)), N(Any(buffers)), N(Pick(4) * 4), N(4 + Pick(4) * 800)});
                break;
            case 6:
                // The result is kept unchecked and never removed, so later stops and pauses also
                // meet voices that have ended or were refused.
                if (!queues.empty())
                    voices.push_back(Number("audio_play_sound", {N(Any(queues)), N(Pick(5)), N(Pick(2))}));
                break;
            case 7:
                if (!sounds.empty())
                    voices.push_back(Number("audio_play_sound", {N(Any(sounds)), N(Pick(5)), N(Pick(2))}));
                break;
            case 8:
                if (!voices.empty()) Call("audio_stop_sound", {N(Any(voices))});
                break;
            case 9:
                if (!voices.empty()) Call(Pick(2) ? "audio_pause_sound" : "audio_resume_sound", {N(Any(voices))});
                break;
            case 10:
                // Kept rare, about 10 full stops and 20 changes of voice count in 2500 steps, so
                // that sounds and queues have time to pile up.
                if (Pick(20) == 0) Call("audio_stop_all", {});
                else if (Pick(10) == 0) Call("audio_channel_num", {N(4 + Pick(8))});
                break;
            default: Frame(); break;
            }
        });
    }
    // Take has removed the ids already freed, so these are the survivors, some perhaps still
    // playing.
    for (double q : queues) EXPECT_EQ(Number("audio_free_play_queue", {N(q)}), 1);
    for (double s : sounds) EXPECT_EQ(Number("audio_free_buffer_sound", {N(s)}), 1);
    Frame();
    EXPECT_EQ(audiotest::CountOf(capture->debug.Text(), "ref count"), 0);
    for (int32_t b : buffers) {
        // Deleting is the probe for a leftover hold: it must raise no script error, and the id
        // must then find no buffer.
        EXPECT_EQ(ReportedScriptError([&] { Call("buffer_delete", {N(b)}); }), "") << b;
        EXPECT_EQ(Buffer_Get(b), nullptr) << b;
    }
}

}  // namespace Ck37Abq

// Play queues heard through the mix: a queue that ran dry and is given more,
// a queue stopped and played again, and the source queue under them.
#include <algorithm>
#include <string>

#include "MixTap.h"
#include "SoundTest.h"
#include "audio/AL_Records.h"
#include "audio/Audio_PlayQueue.h"
#include "library/Buffer_Manager.h"

namespace {

struct AudQueue8Source : audiotest::Hearing<audiotest::SoundTest> {
    // 0.05 s of 16-bit mono per buffer; each buffer its own level, so that the
    // mix tells which one sounds.
    std::vector<std::vector<uint8_t>> pieces;

    void TearDown() override
    {
        Audio_ClearQueueEvents();
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
        Buffer_FreeAll();
    }
    int32_t PieceAt(int16_t level)
    {
        pieces.push_back(audiotest::Le16(std::vector<int16_t>(2400, level)));
        return Buffer_CreateFromMemory(pieces.back().data(), static_cast<int32_t>(pieces.back().size()), false,
                                       buffer_fixed, 1);
    }
    double QueueWhole(double queue, int32_t buffer)
    {
        return Number("audio_queue_sound", {N(queue), N(buffer), N(0), N(4800)});
    }
    std::vector<double> Announced(double queue, double shutdown)
    {
        std::vector<double> out;
        for (const audiotest::SeenEvent& e : audiotest::SeenEvents())
            if (e.queueId == queue && e.queueShutdown == shutdown) out.push_back(e.bufferId);
        return out;
    }
    // The largest left sample heard from frame `from` on.
    float PeakSince(size_t from)
    {
        std::lock_guard<std::mutex> hold(tap.lock);
        float peak = 0;
        for (size_t i = from; i < tap.samples.size() / 2; ++i) peak = std::max(peak, tap.samples[2 * i]);
        return peak;
    }
};

// The device plays the queue's only buffer out and, before the tick sees the
// source stop, the game queues one more. Played again, plainly or on an
// emitter (whose idle voice lets go of its source's buffer), before or after
// the tick gives the first buffer back, the queue sounds that buffer to its
// end (the first not again) and then gives it back like the first.
TEST_F(AudQueue8Source, ABufferQueuedAsTheQueueRunsDryPlaysWhenTheQueueIsPlayedAgain)
{
    StartHearing();
    EnterArea(BUILTIN_AREA_BUFFERS);
    const double emitter = Number("audio_emitter_create", {});
    for (const bool onEmitter : {false, true}) {
        for (const bool tickFirst : {true, false}) {
            SCOPED_TRACE(std::string(onEmitter ? "on an emitter, " : "plainly, ") +
                         (tickFirst ? "played after the tick" : "played in the same step"));
            const auto play = [&](double queue) {
                return onEmitter ? Number("audio_play_sound_on", {N(emitter), N(queue), N(0), N(1)})
                                 : PlaySound(static_cast<int32_t>(queue));
            };
            const int32_t first = PieceAt(4096), late = PieceAt(12288);
            const double queue = Number("audio_create_play_queue", {N(buffer_s16), N(48000), N(0)});
            ASSERT_GT(QueueWhole(queue, first), 0);
            ASSERT_GT(play(queue), 0);
            Frame();
            clock.Advance(100000000);  // the first buffer plays out; no tick yet
            ASSERT_GT(QueueWhole(queue, late), 0);
            if (tickFirst) {
                Frame(0);
                EXPECT_EQ(Announced(queue, 0), std::vector<double>{static_cast<double>(first)});
            }
            const size_t before = tap.Frames();
            ASSERT_GT(play(queue), 0);
            clock.Advance(100000000);  // the device plays it before any tick
            for (int32_t frame = 0; frame < 2; ++frame) Frame(0);
            // 2400 frames at the late buffer's level: three eighths of full
            // scale at cos(pi/4) per channel.
            EXPECT_NEAR(PeakSince(before), 0.375 * 0.70710678, 0.01);
            EXPECT_NEAR(static_cast<double>(tap.SoundingSince(before)), 2400.0, 2.0);
            EXPECT_EQ(Announced(queue, 0),
                      (std::vector<double>{static_cast<double>(first), static_cast<double>(late)}));
            EXPECT_EQ(Buffer_Get(late)->m_pendingOperations, 0);
            EXPECT_EQ(Number("audio_free_play_queue", {N(queue)}), 1);
            EXPECT_EQ(Announced(queue, 1), std::vector<double>{});
            audiotest::SeenEvents().clear();
        }
    }
}

// The source queue itself: unqueueing the buffer that is current hands the
// source on to the next one queued, from its start; a buffer queued on a
// source that played its queue out becomes current rather than a played one;
// and a source left with no current buffer plays the first one queued.
TEST_F(AudQueue8Source, TheSourceMovesOnWhenItsCurrentBufferIsUnqueued)
{
    StartHearing();
    std::vector<int16_t> pcm(64, 1000);
    uint32_t buffers[3] = {};
    alGenBuffers(3, buffers);
    for (const uint32_t b : buffers) alBufferData(b, AL_FORMAT_MONO16, pcm.data(), 128, 48000);
    uint32_t source = 0;
    alGenSources(1, &source);
    ALCcontext* c = alcGetCurrentContext();
    ALsource* s = nullptr;
    for (ALsource* o = c->sourcesHead; o; o = o->next)
        if (o->id == source) s = o;
    ASSERT_NE(s, nullptr);
    {
        std::lock_guard<std::mutex> hold(c->lock);
        ASSERT_EQ(s->state, static_cast<uint32_t>(AL_INITIAL));  // the device leaves it alone
    }

    // Stopped midway into the first: every buffer counts as processed.
    alSourceQueueBuffers(source, 2, buffers);
    alSourcef(source, AL_SAMPLE_OFFSET, 20);
    alSourceStop(source);
    uint32_t out = 0;
    alSourceUnqueueBuffers(source, 1, &out);
    EXPECT_EQ(out, buffers[0]);
    {
        std::lock_guard<std::mutex> hold(c->lock);
        ASSERT_NE(s->currentBuffer, nullptr);
        EXPECT_EQ(s->currentBuffer->id, buffers[1]);
        EXPECT_EQ(s->playPosition, 0u);
        EXPECT_EQ(s->buffersQueued, 1u);
        EXPECT_EQ(s->buffersProcessed, 1u);
    }
    alSourceUnqueueBuffers(source, 1, &out);
    EXPECT_EQ(out, buffers[1]);
    {
        std::lock_guard<std::mutex> hold(c->lock);
        EXPECT_EQ(s->currentBuffer, nullptr);
        EXPECT_EQ(s->buffersQueued, 0u);
    }

    // A source that ran dry: the mixer counted its one buffer processed and
    // left it with none current. A buffer queued then is the one to play.
    alSourceQueueBuffers(source, 1, &buffers[0]);
    {
        std::lock_guard<std::mutex> hold(c->lock);
        s->currentBuffer = nullptr;
        s->buffersProcessed = 1;
        s->state = AL_STOPPED;
    }
    alSourceQueueBuffers(source, 1, &buffers[2]);
    {
        std::lock_guard<std::mutex> hold(c->lock);
        ASSERT_NE(s->currentBuffer, nullptr);
        EXPECT_EQ(s->currentBuffer->id, buffers[2]);
    }
    alSourceUnqueueBuffers(source, 1, &out);
    EXPECT_EQ(out, buffers[0]);
    {
        std::lock_guard<std::mutex> hold(c->lock);
        ASSERT_NE(s->currentBuffer, nullptr);
        EXPECT_EQ(s->currentBuffer->id, buffers[2]);
        EXPECT_EQ(s->buffersProcessed, 0u);
    }

    // Its buffer taken (AL_BUFFER 0) with a buffer still queued, the source
    // plays that one when played.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    {
        std::lock_guard<std::mutex> hold(c->lock);
        EXPECT_EQ(s->currentBuffer, nullptr);
    }
    alSourcePlay(source);
    {
        std::lock_guard<std::mutex> hold(c->lock);
        ASSERT_NE(s->currentBuffer, nullptr);
        EXPECT_EQ(s->currentBuffer->id, buffers[2]);
        s->state = AL_STOPPED;  // before the device mixes it
    }
    alDeleteSources(1, &source);
    alDeleteBuffers(3, buffers);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace

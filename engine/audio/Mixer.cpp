#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "audio/AL_Device.h"
#include "audio/AL_Records.h"
#include "audio/Audio_Bus.h"
#include "audio/Audio_Clock.h"
#include "audio/Audio_PlaybackEnd.h"
#include "audio/Mixer_Limiter.h"
#include "platform/Console.h"

std::atomic<int64_t> Mixer_LastMixTime{0};
MixerBlockLogRecord Mixer_BlockLog;

namespace {

constexpr uint32_t FRACTION_BITS = 14;
constexpr uint32_t FRACTION_MASK = (1u << FRACTION_BITS) - 1;
constexpr float FRACTION_ONE = 16384.0f;
// A step this large already skips 65536 frames per output frame.
constexpr float STEP_LIMIT = 1073741824.0f;

struct Unsigned8 {
    static constexpr uint32_t bytes = 1;
    static float Read(const uint8_t* p) { return (static_cast<float>(*p) - 128.0f) * 0.0078125f; }
};
struct Signed16 {
    static constexpr uint32_t bytes = 2;
    static float Read(const uint8_t* p)
    {
        int16_t v;
        memcpy(&v, p, 2);
        return static_cast<float>(v) * 0.000030517578f;
    }
};
struct Float32 {
    static constexpr uint32_t bytes = 4;
    static float Read(const uint8_t* p)
    {
        float v;
        memcpy(&v, p, 4);
        return v;
    }
};

uint32_t LoopLength(const ALbuffer* b) { return b->loopEnd > b->loopStart ? b->loopEnd - b->loopStart : 0; }

// Whether the source wraps at this buffer's loop end (a zero-length loop never does).
bool Loops(const ALsource* s, const ALbuffer* b) { return s->looping && LoopLength(b) > 0; }

// Whether b is queued on s. A buffer queued on another source can be made
// current here (a play queue's part played as a sound of its own): its queue
// links are that source's, and lead nowhere for this one.
bool QueuedOn(const ALsource* s, const ALbuffer* b)
{
    for (const ALbuffer* q = s->queueFirst; q; q = q->queueNext)
        if (q == b) return true;
    return false;
}

// Whether a looping source goes back to its loop start at the end of b's data
// instead of stopping there: a static buffer it plays from past the loop end
// (a track position set there, or a loop end moved before the position).
bool WrapsAtEnd(const ALsource* s, const ALbuffer* b) { return Loops(s, b) && !QueuedOn(s, b); }

// A buffer's loop as a source plays it: whether it wraps at the loop end, and
// whether at the end of the data (see WrapsAtEnd).
struct LoopOf {
    bool loops;
    bool wrapsAtEnd;
    uint32_t start, end;
};

LoopOf LoopNow(const ALsource* s, const ALbuffer* b) { return {Loops(s, b), WrapsAtEnd(s, b), b->loopStart, b->loopEnd}; }

// The loop a block was mixed with, on the buffer current then.
LoopOf BlockLoop(const ALsource* s, const ALmixedBlock& block)
{
    const bool loops = block.looping && block.loopEnd > block.loopStart;
    return {loops, loops && !QueuedOn(s, block.buffer), block.loopStart, block.loopEnd};
}

// Where a position at or past the end of b's data lands in the loop.
uint32_t WrappedFromEnd(const ALbuffer* b, uint64_t p)
{
    return static_cast<uint32_t>((p - b->frameCount) % LoopLength(b) + b->loopStart);
}

// The buffer after b in the source's queue, when it can be read as b is.
const ALbuffer* NextReadable(const ALsource* s, const ALbuffer* b)
{
    const ALbuffer* n = b->queueNext;
    if (!n || n->format != b->format || n->frameCount == 0 || !n->data || !QueuedOn(s, b)) return nullptr;
    return n;
}

template <int C, typename Sample>
int32_t Resample(float* out, int32_t n, const ALbuffer* buffer, const ALsource* s, const ALCdevice_struct* device)
{
    const uint32_t step = static_cast<uint32_t>(Mixer_Step(s, buffer, device));
    const ALbuffer* b = buffer;
    uint32_t p = s->playPosition;
    uint32_t f = s->positionFraction & FRACTION_MASK;
    // A position at or past the data (a track position set by hand) starts
    // in the queue's next buffer, or produces nothing.
    if (!b->data) return 0;
    while (p >= b->frameCount) {
        if (WrapsAtEnd(s, b)) {
            p = WrappedFromEnd(b, p);
            break;
        }
        const ALbuffer* next = NextReadable(s, b);
        if (!next) return 0;
        p -= b->frameCount;
        b = next;
    }
    constexpr uint32_t frameBytes = C * Sample::bytes;
    auto emit = [&](int32_t i, const ALbuffer* qb, uint32_t q) {
        const float t = static_cast<float>(f) / FRACTION_ONE;
        const uint8_t* x = b->data + static_cast<size_t>(p) * frameBytes;
        const uint8_t* z = qb->data + static_cast<size_t>(q) * frameBytes;
        for (int ch = 0; ch < C; ++ch)
            out[i * C + ch] = Sample::Read(x + ch * Sample::bytes) * (1.0f - t) + Sample::Read(z + ch * Sample::bytes) * t;
    };
    int32_t i = 0;
    while (i < n) {
        // A run of frames whose partner is the next frame of the same buffer
        // and after which no wrap or buffer change can be due: no checks.
        const uint32_t end = Loops(s, b) && p < b->loopEnd ? b->loopEnd : b->frameCount;
        if (p + 2 < end) {
            int64_t run = n - i;
            if (step > 0) {
                const uint64_t room = (static_cast<uint64_t>(end - 1 - p) << FRACTION_BITS) - f;
                run = std::min<int64_t>(run, static_cast<int64_t>((room + step - 1) / step) - 1);
            }
            for (; run > 0; --run, ++i) {
                emit(i, b, p + 1);
                f += step;
                p += f >> FRACTION_BITS;
                f &= FRACTION_MASK;
            }
            if (i >= n) break;
        }
        // One frame by the full rules. Its partner: the next frame, the loop
        // start before the loop end, the next queued buffer's first frame at
        // the end of the data, or the frame itself when nothing follows.
        const ALbuffer* qb = b;
        uint32_t q = p + 1;
        if (Loops(s, b) && p < b->loopEnd && p + 1 >= b->loopEnd) {
            q = b->loopStart;
        } else if (p + 1 >= b->frameCount && WrapsAtEnd(s, b)) {
            q = b->loopStart;
        } else if (p + 1 >= b->frameCount) {
            const ALbuffer* next = NextReadable(s, b);
            qb = next ? next : b;
            q = next ? 0 : p;
        }
        emit(i, qb, q);
        f += step;
        const uint32_t before = p;
        p += f >> FRACTION_BITS;
        f &= FRACTION_MASK;
        if (Loops(s, b) && before < b->loopEnd && p >= b->loopEnd) {
            p = (p - b->loopEnd) % LoopLength(b) + b->loopStart;
        } else if (p >= b->frameCount && WrapsAtEnd(s, b)) {
            p = WrappedFromEnd(b, p);
        } else {
            while (p >= b->frameCount) {
                // The frame just written is not counted when nothing follows.
                const ALbuffer* next = NextReadable(s, b);
                if (!next) return i;
                p -= b->frameCount;
                b = next;
            }
        }
        ++i;
    }
    return n;
}

// Effect tails (reverb, delay, filters) decay into denormal floats, which cost
// many times a normal operation on x86. For one block the thread flushes them
// to zero (FTZ) and reads them as zero (DAZ), so an idle tail costs no more
// than silence; the thread's previous mode comes back after the block.
class FlushDenormals {
public:
#if defined(__x86_64__) || defined(__i386__)
    FlushDenormals() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | kFlushToZero | kDenormalsAreZero); }
    ~FlushDenormals() { _mm_setcsr(m_saved); }

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned m_saved;
#endif
};

}  // namespace

int32_t Mixer_ResampleMono8(float* o, int32_t n, const ALbuffer* b, const ALsource* s, const ALCdevice_struct* d)
{
    return Resample<1, Unsigned8>(o, n, b, s, d);
}
int32_t Mixer_ResampleMono16(float* o, int32_t n, const ALbuffer* b, const ALsource* s, const ALCdevice_struct* d)
{
    return Resample<1, Signed16>(o, n, b, s, d);
}
int32_t Mixer_ResampleMonoFloat(float* o, int32_t n, const ALbuffer* b, const ALsource* s, const ALCdevice_struct* d)
{
    return Resample<1, Float32>(o, n, b, s, d);
}
int32_t Mixer_ResampleStereo8(float* o, int32_t n, const ALbuffer* b, const ALsource* s, const ALCdevice_struct* d)
{
    return Resample<2, Unsigned8>(o, n, b, s, d);
}
int32_t Mixer_ResampleStereo16(float* o, int32_t n, const ALbuffer* b, const ALsource* s, const ALCdevice_struct* d)
{
    return Resample<2, Signed16>(o, n, b, s, d);
}
int32_t Mixer_ResampleStereoFloat(float* o, int32_t n, const ALbuffer* b, const ALsource* s,
                                  const ALCdevice_struct* d)
{
    return Resample<2, Float32>(o, n, b, s, d);
}

const MixerResampler Mixer_ResampleTable[3][5] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, Mixer_ResampleMono8, Mixer_ResampleMono16, nullptr, Mixer_ResampleMonoFloat},
    {nullptr, Mixer_ResampleStereo8, Mixer_ResampleStereo16, nullptr, Mixer_ResampleStereoFloat},
};

int32_t Mixer_Step(const ALsource* s, const ALbuffer* b, const ALCdevice_struct* device)
{
    if (!device->frequency) return 0;
    // A source not mixed yet has no ratio in use: it moves at its own pitch.
    const float ratio = s->dopplerRatio > 0 ? s->dopplerRatio : 1.0f;
    const float step = ratio * s->pitch * static_cast<float>(b->frequency) /
                       static_cast<float>(device->frequency) * FRACTION_ONE;
    if (!(step > 0)) return 0;
    return step >= STEP_LIMIT ? static_cast<int32_t>(STEP_LIMIT) : static_cast<int32_t>(step);
}

float Mixer_ChannelGain(const ALCdevice_struct* device, int32_t srcChannels, int32_t dstChannels, int32_t j, int32_t k)
{
    if (srcChannels == 1) return 1.0f;
    if (srcChannels != 2 || k < 0 || k > 8) return 0.0f;
    const int32_t s = device->speakerMap[k];
    const bool left = j == 0;
    const int32_t front = left ? AL_SPEAKER_FRONT_LEFT : AL_SPEAKER_FRONT_RIGHT;
    const int32_t back = left ? AL_SPEAKER_BACK_LEFT : AL_SPEAKER_BACK_RIGHT;
    const int32_t side = left ? AL_SPEAKER_SIDE_LEFT : AL_SPEAKER_SIDE_RIGHT;
    switch (dstChannels) {
    case 1: return 0.707f;
    case 2: return s == front ? 1.0f : 0.0f;
    case 4: return s == front || s == back ? 1.0f : 0.0f;
    case 6:
        if (s == front || s == back) return 1.0f;
        return s == AL_SPEAKER_FRONT_CENTRE ? 0.707f : 0.0f;
    case 7:
        if (s == front || s == back) return 1.0f;
        return s == AL_SPEAKER_FRONT_CENTRE || s == AL_SPEAKER_BACK_CENTRE ? 0.707f : 0.0f;
    case 8:
        if (s == front || s == back) return 1.0f;
        if (s == AL_SPEAKER_FRONT_CENTRE) return 0.707f;
        return s == side ? 0.5f : 0.0f;
    default: return 0.0f;
    }
}

void Mixer_AccumulateRamped(const ALCdevice_struct* device, int32_t srcChannels, const float* src,
                            int32_t dstChannels, float* dst, const float* previousGains, const float* targetGains,
                            int32_t rampFrames, int32_t dstOffset, int32_t frames)
{
    const float inverse = rampFrames > 0 ? 1.0f / static_cast<float>(rampFrames) : 0.0f;
    for (int32_t j = 0; j < srcChannels; ++j) {
        for (int32_t k = 0; k < dstChannels && k < 9; ++k) {
            const float w = Mixer_ChannelGain(device, srcChannels, dstChannels, j, k);
            float g = w * previousGains[k];
            const float target = w * targetGains[k];
            const float step = (target - g) * inverse;
            int32_t r = 0;
            if (std::fabs(step) > 1.1920929e-7f) {
                r = rampFrames < frames ? rampFrames : frames;
                for (int32_t t = 0; t < r; ++t) {
                    dst[(dstOffset + t) * dstChannels + k] += g * src[t * srcChannels + j];
                    g += step;
                }
                if (r == rampFrames) g = target;
            }
            if (std::fabs(g) > 0.001f) {
                for (int32_t t = r; t < frames; ++t) dst[(dstOffset + t) * dstChannels + k] += g * src[t * srcChannels + j];
            }
        }
    }
}

void Mixer_LogBlock(const void* output, int32_t frames, int32_t channels, int32_t bytesPerSample)
{
    MixerBlockLogRecord& log = Mixer_BlockLog;
    if (log.restart) {
        log.count = 0;
        log.restart = false;
    }
    if (log.count >= MIXER_LOG_BLOCKS) return;
    MixerBlock& block = log.blocks[log.count++];
    const bool known = bytesPerSample == 2 || bytesPerSample == 4;
    int64_t samples = output && frames > 0 && channels > 0 ? static_cast<int64_t>(frames) * channels : 0;
    const int32_t width = known ? bytesPerSample : 4;
    if (samples * width > MIXER_LOG_BLOCK_BYTES) {
        samples = MIXER_LOG_BLOCK_BYTES / width;
        samples -= samples % channels;  // whole frames
    }
    block.samples = static_cast<int32_t>(samples);
    block.channels = channels;
    block.bytesPerSample = bytesPerSample;
    if (known && samples > 0) memcpy(block.data, output, static_cast<size_t>(samples * bytesPerSample));
}

void Mixer_CopyBlockLog(MixerBlockLogRecord& out)
{
    std::lock_guard<std::mutex> lock(MixerMutex);
    out.count = Mixer_BlockLog.count;
    out.restart = Mixer_BlockLog.restart;
    for (int32_t i = 0; i < out.count; ++i) {
        const MixerBlock& from = Mixer_BlockLog.blocks[i];
        MixerBlock& to = out.blocks[i];
        to.samples = from.samples;
        to.channels = from.channels;
        to.bytesPerSample = from.bytesPerSample;
        if (from.bytesPerSample == 2 || from.bytesPerSample == 4)
            memcpy(to.data, from.data, static_cast<size_t>(from.samples) * static_cast<size_t>(from.bytesPerSample));
    }
}

void Mixer_MixBlock(ALCdevice_struct* device, void* output, int32_t frames, bool pan)
{
    ALCcontext* c = alcGetCurrentContext();
    CAudioBusManager* manager = g_pAudioBusManager;
    if (!c || !manager || !manager->MainBus() || frames <= 0) return;
    std::lock_guard<std::mutex> mixerLock(MixerMutex);
    std::lock_guard<std::mutex> contextLock(c->lock);
    const FlushDenormals flush;

    // 3. The sources this device plays now.
    thread_local std::vector<ALsource*> collected;
    collected.clear();
    int32_t largestChannels = 0;
    for (ALsource* s = c->sourcesHead; s; s = s->next) {
        if (s->state != AL_PLAYING || !s->currentBuffer) continue;
        if ((s->listenerMask & device->listenerMask) == 0) {
            // Not heard here, yet advanced by the whole block: a start delay
            // left from the block it started in would advance it by only
            // that many frames in every block.
            s->startDelay = 0;
            // Taken up unheard: the advance moves it on by the whole block,
            // whatever mask the game thread gives it before then.
            s->block = {};
            s->block.collected = true;
            s->positionSet = false;
            continue;
        }
        collected.push_back(s);
        const int32_t ch = static_cast<int32_t>(alFormatChannels(s->currentBuffer->format));
        if (ch > largestChannels) largestChannels = ch;
    }

    // 4. Buffers for the block.
    const int32_t C = static_cast<int32_t>(device->channels);
    const int32_t B = static_cast<int32_t>(alFormatBytes(device->format));
    manager->PrepareBuffers(largestChannels, C, frames);
    float* scratch = manager->MixBuffer().Data();
    const int64_t lastMix = Mixer_LastMixTime.load();

    // 5. Each source into its bus.
    for (ALsource* s : collected) {
        if (!s->bus) s->bus = manager->MainBus();
        float* dst = s->bus->Buffer().Data();
        int32_t n = frames;
        // A source played after the previous block ended starts part-way in.
        s->startDelay = 0;
        if (s->playPosition == 0 && lastMix >= 1) {
            const int64_t m = static_cast<int64_t>(static_cast<double>(s->playTimeStamp - lastMix) / 1e9 *
                                                   static_cast<double>(device->frequency));
            if (m >= 1 && m < frames) {
                dst += m * C;
                n = frames - static_cast<int32_t>(m);
                s->startDelay = n;
            }
        }
        bool started = false;
        if (s->justStarted) {
            s->currentGain = s->targetGain;
            AL_ComputeSourceGains(s, c, device, s->currentGain, pan, &s->mixerState);
            s->justStarted = false;
            started = true;
        }
        ALgains target;
        AL_ComputeSourceGains(s, c, device, s->targetGain, pan, &target);
        // Set before the resampler lookup, so that a source no resampler can
        // read still advances at its Doppler-shifted pitch and ends.
        s->dopplerRatio = target.doppler;
        s->block = {Mixer_Step(s, s->currentBuffer, device), s->currentBuffer, s->looping,
                    s->currentBuffer->loopStart, s->currentBuffer->loopEnd, true};
        s->positionSet = false;

        const ALbuffer* buffer = s->currentBuffer;
        const uint32_t srcChannels = alFormatChannels(buffer->format);
        const uint32_t srcBytes = alFormatBytes(buffer->format);
        MixerResampler resample = srcChannels < 3 && srcBytes < 5 ? Mixer_ResampleTable[srcChannels][srcBytes] : nullptr;
        if (!resample) {
            ReleaseConsole_Output("no mixing function for %d source channels %d source bytes\n",
                                  static_cast<int32_t>(srcChannels), static_cast<int32_t>(srcBytes));
            continue;
        }
        const int32_t produced = resample(scratch, n, buffer, s, device);
        const float* previous = pan ? s->mixerState.gain : target.gain;
        Mixer_AccumulateRamped(device, static_cast<int32_t>(srcChannels), scratch, C, dst, previous, target.gain,
                               started ? 0 : n, 0, produced < n ? produced : n);
        s->mixerState = target;
        s->currentGain = s->targetGain;
    }

    // 6. The buses into the cleared mix buffer; the sum kept under full
    // scale; 7. into the device's format.
    AudioBuffer& mix = manager->MixBuffer();
    mix.Resize(C, frames);
    manager->MixBuses(mix.Data(), C, frames);
    Mixer_LimitBlock(device->limiter, mix.Data(), C, frames, device->frequency);
    const float* sum = mix.Data();
    const int64_t samples = static_cast<int64_t>(C) * frames;
    if (B == 2) {
        int16_t* out = static_cast<int16_t*>(output);
        for (int64_t i = 0; i < samples; ++i) {
            const float x = sum[i] * 32768.0f;
            out[i] = static_cast<int16_t>(x > 32767.0f ? 32767.0f : (x < -32768.0f ? -32768.0f : x));
        }
    } else if (B == 4) {
        memcpy(output, sum, static_cast<size_t>(samples) * sizeof(float));
    }

    // 8. The block log; 9. the block's end time.
    Mixer_LogBlock(output, frames, C, B);
    Mixer_LastMixTime.store(Audio_NowNs());
}

void Mixer_AdvanceSources(ALCdevice_struct* device, int32_t frames)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    thread_local std::vector<uint32_t> stopped;
    stopped.clear();
    // Whether the block just rendered went through the sources (see MixBlock's first step).
    const bool mixed = g_pAudioBusManager && g_pAudioBusManager->MainBus() && frames > 0;
    {
        std::lock_guard<std::mutex> contextLock(c->lock);
        for (ALsource* s = c->sourcesHead; s; s = s->next) {
            // The step the block just mixed rendered the source at; none when
            // it was not in the block.
            const ALmixedBlock block = mixed ? s->block : ALmixedBlock{};
            s->block = {};
            // Paused (or paused and played again) after it was mixed: the block
            // was heard, and it moves on by it so that a resume does not repeat it.
            const bool inBlock = block.step >= 0;
            if ((s->state != AL_PLAYING && !(s->state == AL_PAUSED && inBlock)) || !s->currentBuffer) continue;
            // Played after the block was mixed (the game thread between the
            // two steps): it was not in the block, and starts with the next.
            if (mixed && s->justStarted && !block.collected) continue;
            // Likewise a track position set after the mix: the next block plays from it.
            const bool positionSet = s->positionSet;
            s->positionSet = false;
            if (mixed && positionSet) continue;
            // The block moves the source on at the step it was rendered at, not
            // at a pitch set since; the new pitch holds from the next block.
            const int32_t step = inBlock ? block.step : Mixer_Step(s, s->currentBuffer, device);
            const uint64_t a = s->startDelay > 0 ? static_cast<uint64_t>(s->startDelay)
                                                 : static_cast<uint64_t>(frames > 0 ? frames : 0);
            // 64-bit: a high pitch over a long block does not wrap around.
            const uint64_t t = a * static_cast<uint64_t>(step) + (s->positionFraction & FRACTION_MASK);
            const uint64_t advance = t >> FRACTION_BITS;
            s->positionFraction = static_cast<uint32_t>(t & FRACTION_MASK);
            uint64_t position = s->playPosition + advance;
            uint64_t before = s->playPosition;  // where this buffer's advance began
            bool ended = false;
            while (s->currentBuffer) {
                const ALbuffer* b = s->currentBuffer;
                // The block's buffer wraps by the loop it was rendered with.
                const LoopOf loop = inBlock && b == block.buffer ? BlockLoop(s, block) : LoopNow(s, b);
                if (loop.loops && position >= loop.end && before < loop.end) {
                    position = (position - loop.end) % (loop.end - loop.start) + loop.start;
                    continue;
                }
                if (position < b->frameCount) break;
                if (loop.wrapsAtEnd) {
                    position = (position - b->frameCount) % (loop.end - loop.start) + loop.start;
                    break;
                }
                if (QueuedOn(s, b)) {
                    position -= b->frameCount;
                    s->currentBuffer = b->queueNext;
                    ++s->buffersProcessed;
                    before = UINT64_MAX;
                    if (!s->currentBuffer) ended = true;
                } else {
                    ended = true;
                }
                if (ended) break;
            }
            if (ended) {
                s->state = AL_STOPPED;
                position = 0;
                s->positionFraction = 0;
                stopped.push_back(s->id);
            }
            s->playPosition = static_cast<uint32_t>(position);
        }
    }
    {
        std::lock_guard<std::mutex> mixerLock(MixerMutex);
        Mixer_BlockLog.restart = true;
    }
    if (!stopped.empty()) g_PlaybackEndTracker.SourcesEnded(stopped.data(), stopped.size());
}

// The audio library's object layer: the context, the error word, the listener,
// sources and buffers. Every entry point takes the current context's lock once
// and never calls another entry point while holding it, so callers may hold
// their own locks (the mixer's, a stream's) when they call in.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "audio/AL.h"
#include "audio/AL_Records.h"

namespace {

std::atomic<uint32_t> s_error{AL_NO_ERROR};
std::atomic<ALCcontext*> s_current{nullptr};
std::atomic<int64_t> s_tickTime{0};

using Lock = std::lock_guard<std::mutex>;

ALsource* FindSource(ALCcontext* c, uint32_t id)
{
    for (ALsource* s = c->sourcesHead; s; s = s->next)
        if (s->id == id) return s;
    return nullptr;
}

ALbuffer* FindBuffer(ALCcontext* c, uint32_t id)
{
    if (id == 0) return nullptr;
    for (ALbuffer* b = c->buffersHead; b; b = b->next)
        if (b->id == id) return b;
    return nullptr;
}

bool AL_InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // NaN fails
bool AtLeast(float v, float lo) { return v >= lo; }

// Positions, velocities and orientations enter the gain and panning arithmetic:
// one that is not finite would turn the source's gains, and the whole mix, into NaN.
bool AllFinite(const float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Toward zero, saturating (the maximum distance defaults to FLT_MAX).
int32_t SaturateInt(double v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Seconds to a frame number, truncated toward zero and taken as an unsigned
// 32-bit value (a negative time wraps to a large frame number).
uint32_t SecondsToFrame(double seconds, uint32_t frequency)
{
    double f = seconds * static_cast<double>(frequency);
    if (!(f == f)) return 0;
    if (f >= 9.2e18) return UINT32_MAX;
    if (f <= -9.2e18) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(f)));
}

void SetLoopEnd(ALbuffer* b, uint32_t a)
{
    const uint64_t fc = b->frameCount;
    const uint64_t want = a == 0 ? fc : a;
    const uint64_t floor = std::min<uint64_t>(fc, uint64_t{b->loopStart} + 1);
    b->loopEnd = static_cast<uint32_t>(std::min(fc, std::max(want, floor)));
}

void SetLoopStart(ALbuffer* b, uint32_t a)
{
    const uint32_t e = b->loopEnd != 0 ? b->loopEnd : b->frameCount;
    const uint32_t limit = e > 1 ? e - 1 : 0;
    b->loopStart = a < limit ? a : limit;
}

// The records' doubly linked lists, through the link members named.
template <auto Next, auto Prev, typename T>
void ListAppend(T*& head, T*& tail, T* node)
{
    node->*Next = nullptr;
    node->*Prev = tail;
    if (tail) tail->*Next = node;
    else head = node;
    tail = node;
}

template <auto Next, auto Prev, typename T>
void ListUnlink(T*& head, T*& tail, T* node)
{
    if (node->*Prev) node->*Prev->*Next = node->*Next;
    else head = node->*Next;
    if (node->*Next) node->*Next->*Prev = node->*Prev;
    else tail = node->*Prev;
    node->*Next = node->*Prev = nullptr;
}

// Runs f(context, i) for i below n under the context's lock (the id calls).
template <typename F>
void ForEachId(int32_t n, const uint32_t* ids, F&& f)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c || n <= 0 || !ids) return;
    Lock lock(c->lock);
    for (int32_t i = 0; i < n; ++i) f(c, i);
}

// The gen calls over a kind's live list (Head, Tail) and identifier counter:
// each of the n records is reuse(context)'s, or a new one with the next
// identifier; it joins the live list and its identifier is returned.
template <typename T, T* ALCcontext::*Head, T* ALCcontext::*Tail, uint32_t ALCcontext::*NextId, typename Reuse>
void GenIds(int32_t n, uint32_t* ids, Reuse reuse)
{
    ForEachId(n, ids, [&](ALCcontext* c, int32_t i) {
        T* r = reuse(c);
        if (!r) {
            r = new T();
            r->id = (c->*NextId)++;
        }
        ListAppend<&T::next, &T::prev>(c->*Head, c->*Tail, r);
        ids[i] = r->id;
    });
}

// The delete calls: each record Find finds leaves the live list, then
// release(context, record) disposes of it; unknown identifiers are passed over.
template <typename T, T* ALCcontext::*Head, T* ALCcontext::*Tail, T* (*Find)(ALCcontext*, uint32_t), typename Release>
void DeleteIds(int32_t n, const uint32_t* ids, Release release)
{
    ForEachId(n, ids, [&](ALCcontext* c, int32_t i) {
        T* r = Find(c, ids[i]);
        if (!r) return;
        ListUnlink<&T::next, &T::prev>(c->*Head, c->*Tail, r);
        release(c, r);
    });
}

void Unqueue(ALsource* s, ALbuffer* b)
{
    ListUnlink<&ALbuffer::queueNext, &ALbuffer::queuePrev>(s->queueFirst, s->queueLast, b);
}

// Runs f(context, source) under the context's lock when the source exists.
template <typename F>
void OnSource(uint32_t id, F&& f)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    Lock lock(c->lock);
    if (ALsource* s = FindSource(c, id)) f(c, s);
}

// The same for a buffer (identifier 0 names none).
template <typename F>
void OnBuffer(uint32_t id, F&& f)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    Lock lock(c->lock);
    if (ALbuffer* b = FindBuffer(c, id)) f(c, b);
}

bool IsQueuedOn(const ALsource* s, const ALbuffer* b)
{
    for (const ALbuffer* q = s->queueFirst; q; q = q->queueNext)
        if (q == b) return true;
    return false;
}

// The queued buffer that the processed count has not reached yet; null when
// every one counts as processed.
ALbuffer* FirstUnprocessed(const ALsource* s)
{
    ALbuffer* b = s->queueFirst;
    for (uint32_t i = 0; b && i < s->buffersProcessed; ++i) b = b->queueNext;
    return b;
}

// A buffer about to be freed is let go by every source still holding it, so
// that no source (live or waiting on the free list) keeps a dangling pointer.
void DetachBuffer(ALsource* list, ALbuffer* b)
{
    for (ALsource* s = list; s; s = s->next) {
        if (IsQueuedOn(s, b)) {
            Unqueue(s, b);
            if (s->buffersQueued) --s->buffersQueued;
            if (s->buffersProcessed > s->buffersQueued) s->buffersProcessed = s->buffersQueued;
        }
        if (s->currentBuffer == b) {
            s->currentBuffer = nullptr;
            s->playPosition = 0;
            s->positionFraction = 0;
            s->block.step = -1;  // its last block was of the buffer going now
            if (s->state == AL_PLAYING || s->state == AL_PAUSED) s->state = AL_STOPPED;
        }
    }
}

void FreeBuffer(ALbuffer* b)
{
    if (b->flags & ALBUFFER_OWNS_DATA) Audio_FreeAligned(const_cast<uint8_t*>(b->data));
    free(b->label);
    delete b;
}

}  // namespace

uint32_t alFormatChannels(uint32_t format)
{
    switch (format) {
    case AL_FORMAT_MONO8: case AL_FORMAT_MONO16: case AL_FORMAT_MONO_FLOAT32: case AL_FORMAT_MONO_DOUBLE_EXT:
        return 1;
    case AL_FORMAT_STEREO8: case AL_FORMAT_STEREO16: case AL_FORMAT_STEREO_FLOAT32:
    case AL_FORMAT_STEREO_DOUBLE_EXT:
        return 2;
    case AL_FORMAT_QUAD8: case AL_FORMAT_QUAD16: case AL_FORMAT_QUAD32: case AL_FORMAT_QUAD8_LOKI:
    case AL_FORMAT_QUAD16_LOKI:
        return 4;
    case AL_FORMAT_51CHN8: case AL_FORMAT_51CHN16: case AL_FORMAT_51CHN32: return 6;
    case AL_FORMAT_61CHN8: case AL_FORMAT_61CHN16: case AL_FORMAT_61CHN32: return 7;
    case AL_FORMAT_71CHN8: case AL_FORMAT_71CHN16: case AL_FORMAT_71CHN32: return 8;
    default: return 0;
    }
}

uint32_t alFormatBytes(uint32_t format)
{
    switch (format) {
    case AL_FORMAT_MONO8: case AL_FORMAT_STEREO8: case AL_FORMAT_QUAD8: case AL_FORMAT_51CHN8:
    case AL_FORMAT_61CHN8: case AL_FORMAT_71CHN8: case AL_FORMAT_QUAD8_LOKI:
        return 1;
    case AL_FORMAT_MONO16: case AL_FORMAT_STEREO16: case AL_FORMAT_QUAD16: case AL_FORMAT_51CHN16:
    case AL_FORMAT_61CHN16: case AL_FORMAT_71CHN16: case AL_FORMAT_QUAD16_LOKI:
        return 2;
    case AL_FORMAT_QUAD32: case AL_FORMAT_51CHN32: case AL_FORMAT_61CHN32: case AL_FORMAT_71CHN32:
    case AL_FORMAT_MONO_FLOAT32: case AL_FORMAT_STEREO_FLOAT32:
        return 4;
    case AL_FORMAT_MONO_DOUBLE_EXT: case AL_FORMAT_STEREO_DOUBLE_EXT: return 8;
    default: return 0;
    }
}

// --- context and errors ---

ALCcontext* alcCreateContext(ALCdevice_struct* device)
{
    ALCcontext* c = new (std::nothrow) ALCcontext();
    if (c) c->device = device;
    return c;
}

void alcDestroyContext(ALCcontext* c)
{
    if (!c) return;
    ALCcontext* expected = c;
    s_current.compare_exchange_strong(expected, nullptr);
    // The records left in it go with it: sources (live and recycled) and any
    // buffer its owner did not delete.
    for (ALsource* list : {c->sourcesHead, c->freeSources}) {
        while (list) {
            ALsource* next = list->next;
            delete list;
            list = next;
        }
    }
    for (ALbuffer* b = c->buffersHead; b;) {
        ALbuffer* next = b->next;
        FreeBuffer(b);
        b = next;
    }
    delete c;
}

bool alcMakeContextCurrent(ALCcontext* c)
{
    s_current.store(c, std::memory_order_release);
    return true;
}

ALCcontext* alcGetCurrentContext() { return s_current.load(std::memory_order_acquire); }
ALCdevice_struct* alcGetContextsDevice(ALCcontext* c) { return c ? c->device : nullptr; }

uint32_t alGetError() { return s_error.exchange(AL_NO_ERROR, std::memory_order_acq_rel); }
void alSetError(uint32_t code) { s_error.store(code, std::memory_order_release); }

void alDistanceModel(uint32_t model)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    if (model != AL_NONE && (model < AL_INVERSE_DISTANCE || model > AL_EXPONENT_DISTANCE_FADE)) {
        alSetError(AL_INVALID_VALUE);
        return;
    }
    Lock lock(c->lock);
    c->distanceModel = model;
}

// The mask of the next play, per thread: the sync-group and stream threads
// set theirs and play while the game thread does the same for its voices,
// and one's mask must not reach another's play.
thread_local uint32_t t_alPlayMask = 1;

void alSourcePlayMask(uint32_t mask)
{
    if (alcGetCurrentContext()) t_alPlayMask = mask;
}

void alSetTickTime(int64_t ns) { s_tickTime.store(ns, std::memory_order_relaxed); }
int64_t alGetTickTime() { return s_tickTime.load(std::memory_order_relaxed); }

// --- listener ---

void alListener3f(uint32_t param, float x, float y, float z)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    Lock lock(c->lock);
    float* v = param == AL_POSITION ? c->listenerPosition : param == AL_VELOCITY ? c->listenerVelocity : nullptr;
    if (!v) {
        alSetError(AL_INVALID_ENUM);
        return;
    }
    const float given[3] = {x, y, z};
    if (!AllFinite(given, 3)) {
        alSetError(AL_INVALID_VALUE);
        return;
    }
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void alListenerf(uint32_t param, float value)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    Lock lock(c->lock);
    if (param != AL_GAIN) alSetError(AL_INVALID_ENUM);
    else if (!AtLeast(value, 0)) alSetError(AL_INVALID_VALUE);
    else c->listenerGain = value;
}

void alListenerfv(uint32_t param, const float* values)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    if (!values) {
        alSetError(AL_INVALID_VALUE);
        return;
    }
    Lock lock(c->lock);
    const int32_t count = param == AL_ORIENTATION ? 6 : param == AL_POSITION || param == AL_VELOCITY ? 3 : 0;
    if (!AllFinite(values, count)) {
        alSetError(AL_INVALID_VALUE);
        return;
    }
    switch (param) {
    case AL_POSITION: memcpy(c->listenerPosition, values, sizeof c->listenerPosition); break;
    case AL_VELOCITY: memcpy(c->listenerVelocity, values, sizeof c->listenerVelocity); break;
    case AL_GAIN:
        if (AtLeast(values[0], 0)) c->listenerGain = values[0];
        else alSetError(AL_INVALID_VALUE);
        break;
    case AL_ORIENTATION:
        memcpy(c->listenerAt, values, sizeof c->listenerAt);
        memcpy(c->listenerUp, values + 3, sizeof c->listenerUp);
        break;
    default: alSetError(AL_INVALID_ENUM); break;
    }
}

// --- sources ---

void alGenSources(int32_t n, uint32_t* ids)
{
    GenIds<ALsource, &ALCcontext::sourcesHead, &ALCcontext::sourcesTail, &ALCcontext::nextSourceId>(
        n, ids, [](ALCcontext* c) {
            // A recycled source keeps its identifier and settings.
            ALsource* s = c->freeSources;
            if (s) c->freeSources = s->next;
            return s;
        });
}

void alDeleteSources(int32_t n, const uint32_t* ids)
{
    // A deleted source waits on the free list for the next gen.
    const auto recycle = [](ALCcontext* c, ALsource* s) {
        s->next = c->freeSources;
        c->freeSources = s;
    };
    DeleteIds<ALsource, &ALCcontext::sourcesHead, &ALCcontext::sourcesTail, FindSource>(n, ids, recycle);
}

void alSourcePlay(uint32_t id)
{
    OnSource(id, [](ALCcontext*, ALsource* s) {
        // A source whose buffer was taken (AL_BUFFER 0) while buffers stay
        // queued plays the first of them not yet played.
        if (!s->currentBuffer) {
            s->currentBuffer = FirstUnprocessed(s);
            s->playPosition = 0;
            s->positionFraction = 0;
        }
        s->state = AL_PLAYING;
        s->listenerMask = t_alPlayMask;
        s->playTimeStamp = alGetTickTime();
        s->justStarted = true;
        s->startDelay = 0;
        // The Doppler ratio of what the source played before is not this
        // play's: a source no device hears would keep advancing by it.
        s->dopplerRatio = 0;
    });
}

void alSourcePause(uint32_t id)
{
    OnSource(id, [](ALCcontext*, ALsource* s) { s->state = AL_PAUSED; });
}

void alSourceStop(uint32_t id)
{
    OnSource(id, [](ALCcontext*, ALsource* s) {
        s->buffersProcessed = s->buffersQueued;
        s->state = AL_STOPPED;
        s->block = {};  // a play from here is not a resume within the block
    });
}

void alSourceQueueBuffers(uint32_t id, int32_t n, const uint32_t* buffers)
{
    if (n <= 0 || !buffers) return;
    OnSource(id, [&](ALCcontext* c, ALsource* s) {
        for (int32_t i = 0; i < n; ++i) {
            ALbuffer* b = FindBuffer(c, buffers[i]);
            // A buffer is in at most one queue; queueing it again would tie
            // the queue into a loop.
            if (!b || b->queuePrev || b->queueNext || IsQueuedOn(s, b)) continue;
            bool elsewhere = false;
            for (ALsource* o = c->sourcesHead; o && !elsewhere; o = o->next) elsewhere = o->queueFirst == b;
            if (elsewhere) continue;
            ListAppend<&ALbuffer::queueNext, &ALbuffer::queuePrev>(s->queueFirst, s->queueLast, b);
            ++s->buffersQueued;
        }
        // A source without a current buffer takes the first one not yet
        // played: after running dry, the queue head has played already.
        if (!s->currentBuffer) {
            s->currentBuffer = FirstUnprocessed(s);
            s->playPosition = 0;
            s->positionFraction = 0;
        }
    });
}

void alSourceUnqueueBuffers(uint32_t id, int32_t n, uint32_t* out)
{
    OnSource(id, [&](ALCcontext*, ALsource* s) {
        if (n > 0 && (!out || s->buffersProcessed < static_cast<uint32_t>(n))) {
            alSetError(AL_INVALID_VALUE);
            return;
        }
        for (int32_t i = 0; i < n && s->queueFirst; ++i) {
            ALbuffer* b = s->queueFirst;
            out[i] = b->id;
            // The source moves on to the next buffer queued, from its start.
            if (s->currentBuffer == b) {
                s->currentBuffer = b->queueNext;
                s->playPosition = 0;
                s->positionFraction = 0;
            }
            Unqueue(s, b);
            --s->buffersQueued;
            --s->buffersProcessed;
        }
    });
}

namespace {

void SetSourceFloat(ALsource* s, uint32_t param, float value)
{
    float* field = nullptr;
    bool ok = true;
    switch (param) {
    case AL_CONE_INNER_ANGLE: ok = AL_InRange(value, 0, 360); field = &s->coneInnerAngle; break;
    case AL_CONE_OUTER_ANGLE: ok = AL_InRange(value, 0, 360); field = &s->coneOuterAngle; break;
    case AL_PITCH:
        ok = AtLeast(value, 0);
        if (ok) s->pitch = value < 0.001f ? 0.001f : value;
        break;
    case AL_GAIN: ok = AtLeast(value, 0); field = &s->targetGain; break;
    case AL_MIN_GAIN: ok = AL_InRange(value, 0, 1); field = &s->minGain; break;
    case AL_MAX_GAIN: ok = AL_InRange(value, 0, 1); field = &s->maxGain; break;
    case AL_REFERENCE_DISTANCE: ok = AtLeast(value, 0); field = &s->referenceDistance; break;
    case AL_ROLLOFF_FACTOR: ok = AtLeast(value, 0); field = &s->rolloffFactor; break;
    case AL_CONE_OUTER_GAIN: ok = AL_InRange(value, 0, 1); field = &s->coneOuterGain; break;
    case AL_MAX_DISTANCE: ok = AtLeast(value, 0); field = &s->maxDistance; break;
    case AL_DOPPLER_FACTOR: ok = AL_InRange(value, 0, 1); field = &s->dopplerFactor; break;
    case AL_SEC_OFFSET:
    case AL_SAMPLE_OFFSET:
        ok = AtLeast(value, 0);
        if (ok && s->currentBuffer) {
            const ALbuffer* b = s->currentBuffer;
            double frames = param == AL_SEC_OFFSET ? static_cast<double>(value) * b->frequency : value;
            s->playPosition = frames >= b->frameCount ? b->frameCount : static_cast<uint32_t>(frames);
            s->positionFraction = 0;
            s->positionSet = true;
        }
        break;
    case AL_BYTE_OFFSET: ok = AtLeast(value, 0); break;
    default: alSetError(AL_INVALID_ENUM); return;
    }
    if (!ok) alSetError(AL_INVALID_VALUE);
    else if (field) *field = value;
}

void SetSourceInt(ALCcontext* c, ALsource* s, uint32_t param, int32_t value)
{
    switch (param) {
    case AL_SOURCE_RELATIVE:
    case AL_LOOPING:
        if (value != 0 && value != 1) alSetError(AL_INVALID_VALUE);
        else (param == AL_LOOPING ? s->looping : s->headRelative) = value == 1;
        break;
    case AL_BUFFER: {
        if (s->state != AL_STOPPED && s->state != AL_INITIAL) {
            alSetError(AL_INVALID_VALUE);
            break;
        }
        ALbuffer* b = FindBuffer(c, static_cast<uint32_t>(value));
        s->currentBuffer = b;
        s->playPosition = 0;
        s->positionFraction = 0;
        if (!b) s->buffersProcessed = 0;
        break;
    }
    case AL_DISTANCE_MODEL: s->distanceModel = static_cast<uint32_t>(value); break;
    case AL_SOURCE_NONSPATIAL: s->nonSpatial = value != 0; break;
    default: alSetError(AL_INVALID_ENUM); break;
    }
}

}  // namespace

void alSourcef(uint32_t id, uint32_t param, float value)
{
    OnSource(id, [&](ALCcontext*, ALsource* s) { SetSourceFloat(s, param, value); });
}

void alSource3f(uint32_t id, uint32_t param, float x, float y, float z)
{
    OnSource(id, [&](ALCcontext*, ALsource* s) {
        float* v = param == AL_POSITION    ? s->position
                   : param == AL_DIRECTION ? s->direction
                   : param == AL_VELOCITY  ? s->velocity
                                           : nullptr;
        if (!v) {
            alSetError(AL_INVALID_ENUM);
            return;
        }
        const float given[3] = {x, y, z};
        if (!AllFinite(given, 3)) {
            alSetError(AL_INVALID_VALUE);
            return;
        }
        v[0] = x;
        v[1] = y;
        v[2] = z;
    });
}

void alSourcei(uint32_t id, uint32_t param, int32_t value)
{
    OnSource(id, [&](ALCcontext* c, ALsource* s) { SetSourceInt(c, s, param, value); });
}

void alSourced(uint32_t id, uint32_t param, double seconds)
{
    OnSource(id, [&](ALCcontext*, ALsource* s) {
        if (param != AL_SOURCE_LOOP_START && param != AL_SOURCE_LOOP_END) {
            alSetError(AL_INVALID_ENUM);
            return;
        }
        ALbuffer* b = s->currentBuffer;
        if (!b) return;
        const uint32_t a = SecondsToFrame(seconds, b->frequency);
        if (param == AL_SOURCE_LOOP_END) SetLoopEnd(b, a);
        else SetLoopStart(b, a);
    });
}

void alSourceListenerMask(uint32_t id, uint32_t mask)
{
    OnSource(id, [&](ALCcontext*, ALsource* s) { s->listenerMask = mask; });
}

void alSourceBus(uint32_t id, CAudioBus* bus)
{
    OnSource(id, [&](ALCcontext*, ALsource* s) { s->bus = bus; });
}

namespace {

// The getters' shared part: the value as a double, or an error code.
uint32_t GetSourceValue(uint32_t id, uint32_t param, bool integer, double* out)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return AL_NO_ERROR;
    Lock lock(c->lock);
    ALsource* s = FindSource(c, id);
    if (!s) return AL_INVALID_NAME;
    const bool live = s->state == AL_PLAYING || s->state == AL_PAUSED;
    switch (param) {
    case AL_CONE_INNER_ANGLE: *out = s->coneInnerAngle; return AL_NO_ERROR;
    case AL_CONE_OUTER_ANGLE: *out = s->coneOuterAngle; return AL_NO_ERROR;
    case AL_REFERENCE_DISTANCE: *out = s->referenceDistance; return AL_NO_ERROR;
    case AL_ROLLOFF_FACTOR: *out = s->rolloffFactor; return AL_NO_ERROR;
    case AL_MAX_DISTANCE: *out = s->maxDistance; return AL_NO_ERROR;
    case AL_DOPPLER_FACTOR: *out = s->dopplerFactor; return AL_NO_ERROR;
    case AL_SEC_OFFSET: {
        const ALbuffer* b = s->currentBuffer;
        double v = live && b && b->frequency ? static_cast<double>(s->playPosition) / b->frequency : 0.0;
        *out = static_cast<float>(v);
        return AL_NO_ERROR;
    }
    case AL_SAMPLE_OFFSET: *out = live ? s->playPosition : 0; return AL_NO_ERROR;
    case AL_BYTE_OFFSET: *out = 0; return AL_NO_ERROR;
    default: break;
    }
    if (!integer) {
        switch (param) {
        case AL_PITCH: *out = s->pitch; return AL_NO_ERROR;
        case AL_GAIN: *out = s->currentGain; return AL_NO_ERROR;
        case AL_MIN_GAIN: *out = s->minGain; return AL_NO_ERROR;
        case AL_MAX_GAIN: *out = s->maxGain; return AL_NO_ERROR;
        case AL_CONE_OUTER_GAIN: *out = s->coneOuterGain; return AL_NO_ERROR;
        default: return AL_INVALID_ENUM;
        }
    }
    switch (param) {
    case AL_SOURCE_RELATIVE: *out = s->headRelative; return AL_NO_ERROR;
    case AL_LOOPING: *out = s->looping; return AL_NO_ERROR;
    case AL_BUFFER: *out = s->currentBuffer ? 1 : 0; return AL_NO_ERROR;
    case AL_SOURCE_STATE: *out = s->state; return AL_NO_ERROR;
    case AL_BUFFERS_QUEUED: *out = s->buffersQueued; return AL_NO_ERROR;
    case AL_BUFFERS_PROCESSED: *out = s->buffersProcessed; return AL_NO_ERROR;
    case AL_SOURCE_TYPE: *out = s->sourceType; return AL_NO_ERROR;
    case AL_DISTANCE_MODEL: *out = s->distanceModel; return AL_NO_ERROR;
    default: return AL_INVALID_ENUM;
    }
}

// The getters: a parameter's value as a float or as an int32 (saturated);
// a null out is an invalid value.
template <typename T>
void GetSourceAs(uint32_t id, uint32_t param, T* out)
{
    constexpr bool integer = std::is_integral_v<T>;
    if (!out) {
        alSetError(AL_INVALID_VALUE);
        return;
    }
    double v = 0;
    const uint32_t error = GetSourceValue(id, param, integer, &v);
    if (error) alSetError(error);
    else if constexpr (integer) *out = SaturateInt(v);
    else *out = static_cast<T>(v);
}

}  // namespace

void alGetSourcef(uint32_t id, uint32_t param, float* out) { GetSourceAs(id, param, out); }

void alGetSourcei(uint32_t id, uint32_t param, int32_t* out) { GetSourceAs(id, param, out); }

// --- buffers ---

void alGenBuffers(int32_t n, uint32_t* ids)
{
    GenIds<ALbuffer, &ALCcontext::buffersHead, &ALCcontext::buffersTail, &ALCcontext::nextBufferId>(
        n, ids, [](ALCcontext*) -> ALbuffer* { return nullptr; });
}

void alDeleteBuffers(int32_t n, const uint32_t* ids)
{
    DeleteIds<ALbuffer, &ALCcontext::buffersHead, &ALCcontext::buffersTail, FindBuffer>(
        n, ids, [](ALCcontext* c, ALbuffer* b) {
            DetachBuffer(c->sourcesHead, b);
            DetachBuffer(c->freeSources, b);
            FreeBuffer(b);
        });
}

void alBufferData(uint32_t id, uint32_t format, const void* data, int32_t size, uint32_t frequency)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    Lock lock(c->lock);
    ALbuffer* b = FindBuffer(c, id);
    // A rate of 0 would never move a source on: the sound would hold its
    // first frame and never end.
    if (!b || size <= 0 || !data || frequency == 0) {
        alSetError(AL_INVALID_VALUE);
        return;
    }
    switch (format) {
    case AL_FORMAT_MONO8: case AL_FORMAT_MONO16: case AL_FORMAT_STEREO8: case AL_FORMAT_STEREO16:
    case AL_FORMAT_MONO_FLOAT32: case AL_FORMAT_STEREO_FLOAT32: case AL_FORMAT_MONO_DOUBLE_EXT:
    case AL_FORMAT_STEREO_DOUBLE_EXT:
        break;
    default: alSetError(AL_INVALID_ENUM); return;
    }
    const uint32_t frame = alFormatChannels(format) * alFormatBytes(format);
    if (static_cast<uint32_t>(size) % frame != 0) {
        alSetError(AL_INVALID_VALUE);
        return;
    }
    b->data = static_cast<const uint8_t*>(data);
    b->size = static_cast<uint32_t>(size);
    b->format = format;
    b->frequency = frequency;
    b->frameCount = b->size / frame;
    b->loopStart = 0;
    b->loopEnd = b->frameCount;
}

void alGetBufferi(uint32_t id, uint32_t param, int32_t* out)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    if (!out) {
        alSetError(AL_INVALID_VALUE);
        return;
    }
    Lock lock(c->lock);
    const ALbuffer* b = FindBuffer(c, id);
    if (!b) {
        alSetError(AL_INVALID_NAME);
        return;
    }
    switch (param) {
    case AL_FREQUENCY: *out = static_cast<int32_t>(b->frequency); break;
    case AL_BITS: *out = static_cast<int32_t>(8 * alFormatBytes(b->format)); break;
    case AL_CHANNELS: *out = static_cast<int32_t>(alFormatChannels(b->format)); break;
    case AL_SIZE: *out = static_cast<int32_t>(b->size); break;
    default: alSetError(AL_INVALID_ENUM); break;
    }
}

bool alIsBuffer(uint32_t id)
{
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return false;
    Lock lock(c->lock);
    return FindBuffer(c, id) != nullptr;
}

void alBufferName(uint32_t id, const char* text)
{
    OnBuffer(id, [&](ALCcontext*, ALbuffer* b) {
        free(b->label);
        b->label = text ? strdup(text) : nullptr;
    });
}

void alBufferOwnsData(uint32_t id)
{
    OnBuffer(id, [](ALCcontext*, ALbuffer* b) { b->flags |= ALBUFFER_OWNS_DATA; });
}

void* Audio_AllocAligned(size_t bytes)
{
    const size_t rounded = (bytes + 15) & ~static_cast<size_t>(15);
    return aligned_alloc(16, rounded ? rounded : 16);
}

void Audio_FreeAligned(void* block) { free(block); }

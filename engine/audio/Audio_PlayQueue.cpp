#include "audio/Audio_PlayQueue.h"

#include <algorithm>

#include "audio/AL.h"
#include "audio/Audio_BufferSound.h"
#include "audio/Audio_Sound.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "platform/Console.h"

namespace {

std::vector<AudioQueueEvent> s_playQueueEvents;

constexpr float PLAY_QUEUE_PRIORITY = 10.0f;

CSound* PlayQueue_Get(int32_t queueId)
{
    const int64_t slot = static_cast<int64_t>(queueId) - AUDIO_QUEUE_BASE;
    if (slot < 0 || slot >= static_cast<int64_t>(g_AudioPlayQueues.size())) return nullptr;
    return g_AudioPlayQueues[static_cast<size_t>(slot)];
}

// The queue's voice while it still plays the queue: once the queue has let go
// of it (its buffers played), the voice may have been handed to another sound.
CAudioVoice* PlayQueue_Voice(const CSound* q, int32_t queueId)
{
    CAudioVoice* v = q->queueVoice;
    return v && v->soundId == static_cast<uint32_t>(queueId) ? v : nullptr;
}

// Unqueues the source's processed buffers one by one, freeing the buffer sound
// over each and recording an event for it when the voice plays a queue.
void PlayQueue_Release(CAudioVoice* v, int32_t queueId, bool shutdown, bool events)
{
    const uint32_t src = Audio_SourceOfSlot(v->sourceIndex);
    if (src == 0) return;
    int32_t processed = 0;
    alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(src, 1, &buffer);
        int32_t bufferIndex = -1;
        for (size_t i = 0; i < g_AudioBufferSounds.size(); ++i) {
            const CSound* s = g_AudioBufferSounds[i];
            if (!s || s->alBuffer != static_cast<int32_t>(buffer)) continue;
            bufferIndex = Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + static_cast<int32_t>(i));
            break;
        }
        if (v->PlaysQueue() && events)
            s_playQueueEvents.push_back({queueId, bufferIndex, static_cast<uint8_t>(shutdown ? 1 : 0)});
    }
}

// The checks a script buffer passes before a region of it is queued; null
// when it fails them (each fault reported).
IBuffer* PlayQueue_CheckBuffer(int32_t buffer, int32_t offset, int32_t length)
{
    IBuffer* b = Buffer_Get(buffer);
    if (!b) {
        Error_Report("audio_queue_sound: invalid buffer id: %d\n", buffer);
        return nullptr;
    }
    if (b->m_type == buffer_grow) {
        Error_Report("audio_queue_sound: unsupported buffer type (buffer_grow)\n");
        return nullptr;
    }
    if (b->UsedSize() == 0) {
        Error_Report("audio_queue_sound: buffer with index %d is empty\n", buffer);
        return nullptr;
    }
    if (offset < 0) {
        Error_Report("audio_queue_sound: offset cannot be a negative value\n");
        return nullptr;
    }
    // In 64 bits: offset + length must not wrap past the used size.
    if (static_cast<int64_t>(offset) + length > b->UsedSize()) {
        Error_Report("audio_queue_sound: not enough data in buffer to queue sound with offset %d and length %d", offset,
                     length);
        return nullptr;
    }
    if (length <= 0) {
        Error_Report("audio_queue_sound: length must be greater than zero");
        return nullptr;
    }
    return b;
}

}  // namespace

int32_t Audio_CreatePlayQueue(int32_t bytesPerSample, int32_t rate, int32_t channelCode, bool events)
{
    size_t slot = 0;
    while (slot < g_AudioPlayQueues.size() && g_AudioPlayQueues[slot]) ++slot;
    if (slot >= AUDIO_TABLE_SLOTS) {
        ReleaseConsole_Output("audio_create_play_queue: no more than %d play queues can exist at once\n",
                              static_cast<int32_t>(AUDIO_TABLE_SLOTS));
        return -1;
    }
    if (slot == g_AudioPlayQueues.size()) g_AudioPlayQueues.push_back(nullptr);
    auto* q = new CSound();
    q->alBuffer = -1;
    q->channels = 1;
    q->length = 0;
    q->sampleRate = rate;
    q->queueBytesPerSample = static_cast<uint32_t>(bytesPerSample);
    q->queueChannelCode = static_cast<uint32_t>(channelCode);
    q->isQueue = true;
    q->queueEvents = events;
    g_AudioPlayQueues[slot] = q;
    const int32_t id = AUDIO_QUEUE_BASE + static_cast<int32_t>(slot);
    ReleaseConsole_Output("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueBufferSound(int32_t queueId, const uint8_t* bytes, int32_t bufferIndex, int32_t offset,
                               int32_t length)
{
    CSound* q = PlayQueue_Get(queueId);
    if (!q) {
        ReleaseConsole_Output("audio_queue_buffer_sound: Invalid queue id: %d\n", queueId);
        return -1;
    }
    const int32_t soundId =
        Audio_CreateBufferSound(bytes, bufferIndex, static_cast<int32_t>(q->queueBytesPerSample), q->sampleRate,
                                offset, length, static_cast<int32_t>(q->queueChannelCode));
    CSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        ReleaseConsole_Output("audio_queue_buffer_sound: Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    sound->queuePart = true;
    CAudioVoice* v = PlayQueue_Voice(q, queueId);
    if (!v || v->fadeCounter != 0) {
        AudioPlayDesc desc;
        desc.Init(queueId, -1, PLAY_QUEUE_PRIORITY, false);
        v = Audio_AllocVoice(queueId, PLAY_QUEUE_PRIORITY);
        if (!v) {
            ReleaseConsole_Output("audio_queue_buffer_sound: Failed to find free voice\n");
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        Audio_SetupVoice(v, desc);
        // Not started here, so nothing else marks what it plays: the voice may
        // last have played an Ogg-driven sound, whose stops go to its channel.
        v->oggDriven = false;
        q->queueVoice = v;
    }
    const uint32_t src = Audio_SourceOfSlot(v->sourceIndex);
    const uint32_t buffer = static_cast<uint32_t>(sound->alBuffer);
    alSourceQueueBuffers(src, 1, &buffer);
    Audio_CheckError("audio_queue_buffer_sound (queueing buffer)");
    alSourcei(src, AL_LOOPING, 0);
    return static_cast<int32_t>(v->voiceId);
}

bool Audio_FreePlayQueue(int32_t queueId)
{
    CSound* q = PlayQueue_Get(queueId);
    if (!q) return false;
    // Every voice that plays the queue: its own, and one still fading out after
    // a stop while the queue took a new voice for its next buffer. Each is set
    // up anew when it takes the queue, so in order of voice id they hold the
    // queue's buffers in the order they were queued, whatever their slots.
    std::vector<CAudioVoice*> voices;
    for (CAudioVoice* v : g_AudioVoices)
        if (v->soundId == static_cast<uint32_t>(queueId)) voices.push_back(v);
    std::sort(voices.begin(), voices.end(),
              [](const CAudioVoice* a, const CAudioVoice* b) { return a->voiceId < b->voiceId; });
    for (CAudioVoice* v : voices) {
        // Stopped, every buffer still queued counts as processed.
        alSourceStop(Audio_SourceOfSlot(v->sourceIndex));
        PlayQueue_Release(v, queueId, true, q->queueEvents);
        Audio_StopVoice(v, true);
    }
    delete q;
    g_AudioPlayQueues[static_cast<size_t>(queueId - AUDIO_QUEUE_BASE)] = nullptr;
    return true;
}

void Audio_CollectQueueBuffers(CAudioVoice* v, int32_t queueId, bool shutdown)
{
    if (!v) return;
    const CSound* s = Audio_GetSound(static_cast<int32_t>(v->soundId));
    PlayQueue_Release(v, queueId, shutdown, s && s->queueEvents);
}

void Audio_CollectAllQueues()
{
    for (size_t slot = 0; slot < g_AudioPlayQueues.size(); ++slot) {
        if (!g_AudioPlayQueues[slot]) continue;
        const uint32_t id = static_cast<uint32_t>(AUDIO_QUEUE_BASE) + static_cast<uint32_t>(slot);
        // Every voice that names the queue: one that played it before (stopped,
        // then replaced) may come first in the table, and has nothing to give.
        for (CAudioVoice* v : g_AudioVoices)
            if (v->soundId == id && v->fadeCounter == 0) Audio_CollectQueueBuffers(v, static_cast<int32_t>(id), false);
    }
}

std::vector<AudioQueueEvent> Audio_TakeQueueEvents()
{
    std::vector<AudioQueueEvent> out;
    out.swap(s_playQueueEvents);
    return out;
}

void Audio_ClearQueueEvents() { s_playQueueEvents.clear(); }

int32_t Audio_CreatePlayQueueChecked(int32_t format, int32_t rate, int32_t channels)
{
    const char* fault = nullptr;
    if (static_cast<uint32_t>(channels) >= 3)
        fault = "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d";
    else if (static_cast<uint32_t>(rate) - 8000u > 40000u)
        fault = "audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n";
    else if (format != buffer_u8 && format != buffer_s16)
        fault = "audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)";
    if (fault) {
        Error_Report("%s", fault);
        return -1;
    }
    return Audio_CreatePlayQueue(format == buffer_u8 ? 1 : 2, rate, channels, true);
}

int32_t Audio_QueueSoundChecked(int32_t queueId, int32_t buffer, int32_t offset, int32_t length)
{
    IBuffer* b = PlayQueue_CheckBuffer(buffer, offset, length);
    if (!b) return -1;
    const int32_t result = Audio_QueueBufferSound(queueId, b->Data(), buffer, offset, length);
    if (result != -1) ++b->m_pendingOperations;
    return result;
}

bool Audio_FreePlayQueueChecked(int32_t queueId)
{
    const bool freed = Audio_FreePlayQueue(queueId);
    Audio_PostQueueEvents();
    return freed;
}

void Audio_PostQueueEvents()
{
    for (const AudioQueueEvent& e : Audio_TakeQueueEvents()) {
        Audio_ReleaseScriptBuffer(e.bufferIndex);
        const int32_t map = DsMap_CreateWithPairs(3, "queue_id", static_cast<double>(e.queueId), nullptr, "buffer_id",
                                                  static_cast<double>(e.bufferIndex), nullptr, "queue_shutdown",
                                                  static_cast<double>(e.shutdown), nullptr);
        Async_PostEvent(map, ASYNC_AUDIO_PLAYBACK);
    }
}

// The hook the voices leave for this module.
static const bool s_queueCollectHookInstalled = [] {
    g_pAudioCollectQueueBuffers = Audio_CollectQueueBuffers;
    return true;
}();

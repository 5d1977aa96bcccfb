// Play queues: a sound without data of its own on whose voice regions of
// script buffers are queued one after another, each as a buffer sound that is
// freed again once it has played. Finished buffers become queue events that
// the interface turns into asynchronous events for the scripts.
#pragma once

#include <cstdint>
#include <vector>

class CAudioVoice;

struct AudioQueueEvent {
    int32_t queueId;
    int32_t bufferIndex;  // -1 when the released buffer belonged to no buffer sound
    uint8_t shutdown;     // 1 when the queue or its voice was being freed
};

// The core: a queue of 1- or 2-byte samples at a rate (channel code 0 mono,
// 1 stereo, 2 three-D); its id.
int32_t Audio_CreatePlayQueue(int32_t bytesPerSample, int32_t rate, int32_t channelCode, bool events);
// Queues length bytes at bytes + offset; the queue voice's id or -1.
int32_t Audio_QueueBufferSound(int32_t queueId, const uint8_t* bytes, int32_t bufferIndex, int32_t offset,
                               int32_t length);
// Stops the queue, releasing every buffer it holds; false when the id names none.
bool Audio_FreePlayQueue(int32_t queueId);
// Unqueues and frees the voice's processed buffers, recording their events.
void Audio_CollectQueueBuffers(CAudioVoice* voice, int32_t queueId, bool shutdown);
// The tick's pass over every queue's live voice.
void Audio_CollectAllQueues();
// The waiting queue events in order; the list is emptied.
std::vector<AudioQueueEvent> Audio_TakeQueueEvents();
void Audio_ClearQueueEvents();

// The built-ins' forms: arguments checked, each fault reported.
int32_t Audio_CreatePlayQueueChecked(int32_t format, int32_t rate, int32_t channels);
int32_t Audio_QueueSoundChecked(int32_t queueId, int32_t buffer, int32_t offset, int32_t length);
// Frees the queue, then posts its events at once.
bool Audio_FreePlayQueueChecked(int32_t queueId);
// Drops each released buffer's hold and posts one event per buffer.
void Audio_PostQueueEvents();

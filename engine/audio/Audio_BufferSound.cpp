/*
 * Turns a region of a script buffer into a sound that voices can play, and takes it down again.
 * The checked create tests the script's arguments, calls the unchecked core and, once a sound
 * exists, raises the script buffer's m_pendingOperations; the checked free runs the same path
 * backwards. Records sit in g_AudioBufferSounds, and an id is the slot index plus
 * AUDIO_BUFFER_SOUND_BASE. The samples are read in place, so the count may drop only after the
 * voices are stopped and the AL buffer is deleted.
 */
#include "audio/Audio_BufferSound.h"

#include "audio/AL.h"
#include "audio/Audio_Voice.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"

namespace {

constexpr int32_t BUFFER_SOUND_STEREO = 1;

// The record is destroyed and its slot emptied.
void BufferSound_Destroy(size_t slot)
{
    // The slot must hold a record, since it is read unchecked. A create that got no AL buffer ends
    // here too, hence the test before deleting one.
    CSound* s = g_AudioBufferSounds[slot];
    if (s->alBuffer > 0 && alIsBuffer(static_cast<uint32_t>(s->alBuffer))) {
        const uint32_t buffer = static_cast<uint32_t>(s->alBuffer);
        alDeleteBuffers(1, &buffer);
    }
    delete s;
    // Emptied rather than erased: erasing would shift the later slots and so change the ids of
    // their sounds.
    g_AudioBufferSounds[slot] = nullptr;
}

}  // namespace

int32_t Audio_CreateBufferSound(const uint8_t* bytes, int32_t bufferIndex, int32_t sampleBytes, int32_t rate,
                           int32_t offset, int32_t length, int32_t channelCode)
{
    // The first empty slot is reused: with 0 and 1 taken and 2 empty, the result is 2. With no gap
    // it ends at size(), and the table grows by one.
    size_t slot = 0;
    while (slot < g_AudioBufferSounds.size() && g_AudioBufferSounds[slot]) ++slot;
    if (slot >= AUDIO_TABLE_SLOTS) {
        ReleaseConsole_Output("audio_create_buffer_sound: no more than %d buffer sounds can exist at once\n",
                              static_cast<int32_t>(AUDIO_TABLE_SLOTS));
        return -1;
    }
    if (slot == g_AudioBufferSounds.size()) g_AudioBufferSounds.push_back(nullptr);
    auto* s = new CSound();
    // The record enters the table before any AL call, so each failure below can undo everything
    // through BufferSound_Destroy(slot).
    g_AudioBufferSounds[slot] = s;
    // Each step is judged by its own result: the error word is every
    // thread's (a group's loader may have left its refusal there), so an
    // error in it need not be this call's. It is reported when a step failed.
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    if (buffer == 0) {
        Audio_CheckError("Audio_CreateBufferSound(1)");
        BufferSound_Destroy(slot);
        return -1;
    }
    s->alBuffer = static_cast<int32_t>(buffer);
    // Only code 1 is stereo; the other two codes the checked create lets through, 0 and 2, both
    // give a mono buffer.
    const bool stereo = channelCode == BUFFER_SOUND_STEREO;
    const uint32_t format = sampleBytes == 1 ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                                             : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    alBufferData(buffer, format, bytes + offset, length, static_cast<uint32_t>(rate));
    if (!alBufferHolds(buffer, length)) {
        Audio_CheckError("Audio_CreateBufferSound(2)");
        BufferSound_Destroy(slot);
        ReleaseConsole_Output("audio_create_buffer_sound: can't create buffer from this data - please check the parameters");
        return -1;
    }
    s->channels = stereo ? 2 : 1;
    // Seconds are frames over rate: 88200 bytes of 16-bit stereo are 88200 / (2 * 2) = 22050
    // frames, which at 44100 Hz last 0.5 s. The rate must not be zero here.
    s->length = static_cast<float>(length / (sampleBytes * s->channels)) / static_cast<float>(rate);
    s->bufferIndex = static_cast<uint32_t>(bufferIndex);
    return AUDIO_BUFFER_SOUND_BASE + static_cast<int32_t>(slot);
}

int32_t Audio_FreeBufferSound(int32_t id)
{
    // Widened to 64 bits first, so a hugely negative id cannot overflow in the subtraction and
    // just fails the range test.
    const int64_t slot = static_cast<int64_t>(id) - AUDIO_BUFFER_SOUND_BASE;
    if (slot < 0 || slot >= static_cast<int64_t>(g_AudioBufferSounds.size()) ||
        !g_AudioBufferSounds[static_cast<size_t>(slot)])
        return -1;
    for (CAudioVoice* v : g_AudioVoices) {
        if (v->soundId != static_cast<uint32_t>(id)) continue;
        Audio_StopVoice(v, true);
        // An ended voice's source still holds the buffer.
        if (!v->active) alSourcei(Audio_SourceOfSlot(v->sourceIndex), AL_BUFFER, 0);
    }
    // Read before the destroy, which deletes the record that holds it.
    const int32_t bufferIndex = static_cast<int32_t>(g_AudioBufferSounds[static_cast<size_t>(slot)]->bufferIndex);
    BufferSound_Destroy(static_cast<size_t>(slot));
    return bufferIndex;
}

void Audio_ReleaseScriptBuffer(int32_t bufferIndex)
{
    // A buffer that no longer exists is passed over. A count already at 0 would go to -1, so it is
    // reported and set back to 0.
    IBuffer* b = Buffer_Get(bufferIndex);
    if (b && --b->m_pendingOperations < 0) {
        DebugConsole_Output("Decrementing buffer ref count to less than zero\n");
        b->m_pendingOperations = 0;
    }
}

int32_t Audio_CreateBufferSoundChecked(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                       int32_t channels)
{
    IBuffer* b = Buffer_Get(buffer);
    const char* fault = nullptr;
    if (!b) {
        Error_Report("audio_create_buffer_sound: invalid buffer id: %d\n", buffer);
        return -1;
    }
    // The first fault found wins. The rate test covers both ends at once: 48000 - 8000 = 40000
    // passes, while 7999 wraps to a huge unsigned value and fails. The channel test catches
    // negatives in the same way.
    if (b->m_type == buffer_grow) fault = "audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n";
    else if (b->UsedSize() == 0) {
        Error_Report("audio_create_buffer_sound: buffer with index %d is empty\n", buffer);
        return -1;
    } else if (format != buffer_u8 && format != buffer_s16)
        fault = "audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n";
    else if (static_cast<uint32_t>(rate) - 8000u > 40000u)
        fault = "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n";
    else if (offset < 0) fault = "audio_create_buffer_sound: offset cannot be a negative value\n";
    // In 64 bits: offset + length must not wrap past the used size.
    else if (static_cast<int64_t>(offset) + length > b->UsedSize()) {
        Error_Report("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                     offset, length);
        return -1;
    } else if (static_cast<uint32_t>(channels) >= 3)
        fault = "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d";
    else if (length <= 0) fault = "audio_create_buffer_sound: length must be greater than zero";
    if (fault) {
        Error_Report("%s", fault);
        return -1;
    }
    const int32_t id =
        Audio_CreateBufferSound(b->Data(), buffer, format == buffer_u8 ? 1 : 2, rate, offset, length, channels);
    // The hold is taken only for a sound that was made, so a refused create leaves the count as it
    // was. Audio_FreeBufferSoundChecked gives it back.
    if (id != -1) ++b->m_pendingOperations;
    return id;
}

bool Audio_FreeBufferSoundChecked(int32_t id)
{
    // A part of a play queue (a stale or guessed id): freeing it would stop
    // the queue's voice on it and keep the parts after it held for good.
    const CSound* s = Audio_GetSound(id);
    if (s && s->queuePart) {
        ReleaseConsole_Output("audio_free_buffer_sound: buffer sound %d belongs to a play queue\n", id);
        return false;
    }
    const int32_t bufferIndex = Audio_FreeBufferSound(id);
    // A negative result means no hold is dropped: when the id named no sound, there was none to
    // give back.
    if (bufferIndex < 0) return false;
    Audio_ReleaseScriptBuffer(bufferIndex);
    return true;
}

// The audio library's two buffer utilities: a buffer over PCM samples, and a
// buffer over the samples of a RIFF/WAVE image in memory. Neither copies the
// samples; the caller keeps them alive for the buffer's lifetime.
#include <cstring>

#include "audio/AL.h"

namespace {

uint32_t Wave_ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Wave_ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool alBufferHolds(uint32_t id, int32_t size)
{
    if (size <= 0 || !alIsBuffer(id)) return false;
    int32_t held = 0;
    alGetBufferi(id, AL_SIZE, &held);
    return held == size;
}

uint32_t alutCreateBufferFromPCM(const void* data, int32_t size, int32_t channels, int32_t bits, float frequency)
{
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return 0;
    uint32_t id = 0;
    alGenBuffers(1, &id);
    if (id == 0) return 0;
    const uint32_t format = channels == 1 ? (bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                          : (bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
    const uint32_t hz = frequency >= 1.0f && frequency < 4294967040.0f ? static_cast<uint32_t>(frequency) : 0;
    alBufferData(id, format, data, size, hz);
    // The buffer itself tells whether it took the samples: the error word is
    // every thread's (a group loads beside the game), so it may hold another
    // thread's error, and is left to its owners. A refusal leaves its own.
    if (!alBufferHolds(id, size)) {
        alDeleteBuffers(1, &id);
        return 0;
    }
    return id;
}

uint32_t alutCreateBufferFromFileImage(const void* image, int32_t length)
{
    if (!image || length < 12) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(image);
    const uint64_t size = static_cast<uint64_t>(length);
    if (memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) return 0;

    bool haveFormat = false;
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* header = p + at;
        const uint64_t chunkLength = Wave_ReadU32(header + 4);
        const uint64_t body = at + 8;
        if (chunkLength > size || chunkLength > size - body) return 0;
        if (memcmp(header, "fmt ", 4) == 0) {
            if (chunkLength < 16) return 0;
            const uint16_t audioFormat = Wave_ReadU16(p + body);
            channels = Wave_ReadU16(p + body + 2);
            rate = Wave_ReadU32(p + body + 4);
            bits = Wave_ReadU16(p + body + 14);
            if (audioFormat != 1) return 0;  // integer PCM only
            haveFormat = true;
        } else if (memcmp(header, "data", 4) == 0) {
            if (!haveFormat) return 0;
            return alutCreateBufferFromPCM(p + body, static_cast<int32_t>(chunkLength), channels, bits,
                                           static_cast<float>(rate));
        }
        // Odd-length chunks are followed by one pad byte.
        at = body + chunkLength + (chunkLength & 1);
    }
    return 0;
}

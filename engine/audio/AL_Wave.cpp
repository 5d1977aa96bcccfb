// The audio library's two buffer utilities: a buffer over PCM samples, and a
// buffer over the samples of a RIFF/WAVE image in memory. Neither copies the
// samples; the caller keeps them alive for the buffer's lifetime.
#include <cstring>

#include "audio/AL.h"

namespace {

uint32_t Wave_ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Wave_ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// 8- or 16-bit samples, mono or stereo: the only ones a buffer is made of.
bool Wave_PcmShape(int32_t channels, int32_t bits)
{
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16);
}

// The whole hertz a fill is given for a rate; 0 for one no buffer can hold.
uint32_t Wave_Hertz(float frequency)
{
    return frequency >= 1.0f && frequency < 4294967040.0f ? static_cast<uint32_t>(frequency) : 0;
}

// Whether a fill takes size bytes of that shape: some samples, in whole frames.
bool Wave_FillTakes(int32_t size, int32_t channels, int32_t bits, uint32_t hz)
{
    return size > 0 && hz != 0 && size % (channels * (bits / 8)) == 0;
}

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
    if (!Wave_PcmShape(channels, bits)) return 0;
    uint32_t id = 0;
    alGenBuffers(1, &id);
    if (id == 0) return 0;
    const uint32_t format = channels == 1 ? (bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                          : (bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
    alBufferData(id, format, data, size, Wave_Hertz(frequency));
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
            const auto bytes = static_cast<int32_t>(chunkLength);
            const float frequency = static_cast<float>(rate);
            // Samples the fill would refuse are refused here: the fill would
            // leave its error in the word every thread shares (a group loads
            // beside the game), and the next step to check it would take the
            // blame. The sound says why it has no buffer itself.
            if (!Wave_PcmShape(channels, bits) || !Wave_FillTakes(bytes, channels, bits, Wave_Hertz(frequency)))
                return 0;
            return alutCreateBufferFromPCM(p + body, bytes, channels, bits, frequency);
        }
        // Odd-length chunks are followed by one pad byte.
        at = body + chunkLength + (chunkLength & 1);
    }
    return 0;
}

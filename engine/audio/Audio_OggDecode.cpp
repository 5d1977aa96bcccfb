// Whole decoding of Ogg Vorbis sounds, the header reader and the decoder's
// error texts, over Tremor's vorbisfile interface.
#include <cstdio>
#include <cstring>

#include "audio/AL.h"
#include "audio/Audio_Core.h"
#include "audio/Audio_Ogg.h"
#include "audio/Audio_OggCheck.h"
#include "audio/Audio_OggOpen.h"
#include "audio/Audio_Sound.h"

namespace {

// The minimum is taken in 64 bits, so a large size times count cannot wrap. The position stays at
// or below count, so left is not negative. With 10 bytes left and 4096 wanted, 10 are copied; the
// next call copies nothing and returns 0, which the decoder takes as the end of the data.
size_t OggMem_Read(void* destination, size_t size, size_t count, void* source)
{
    auto* r = static_cast<OggMemoryReader*>(source);
    const uint64_t left = r->count - r->position;
    const uint64_t wanted = static_cast<uint64_t>(size) * count;
    const size_t n = static_cast<size_t>(wanted < left ? wanted : left);
    if (n) memcpy(destination, r->bytes + r->position, n);
    r->position += static_cast<uint32_t>(n);
    return n;
}

// The target is worked out in 64 bits, so adding an offset to the 32-bit position does not wrap. A
// target equal to count is accepted, and the next read then returns 0.
int OggMem_Seek(void* source, ogg_int64_t offset, int origin)
{
    auto* r = static_cast<OggMemoryReader*>(source);
    int64_t at;
    if (origin == SEEK_SET) at = offset;
    else if (origin == SEEK_CUR) at = static_cast<int64_t>(r->position) + offset;
    else if (origin == SEEK_END) at = static_cast<int64_t>(r->count) - offset;
    else return -1;
    // Beyond the end, or before the start (as an unsigned number): clamped to the end.
    if (static_cast<uint64_t>(at) > r->count) {
        r->position = r->count;
        return -1;
    }
    r->position = static_cast<uint32_t>(at);
    return 0;
}

// Nothing to release: the reader only borrows the bytes, and ov_clear calls this when the decoder
// is done.
int OggMem_Close(void*) { return 0; }

long OggMem_Tell(void* source) { return static_cast<long>(static_cast<OggMemoryReader*>(source)->position); }

// Opens the sound on a decoder of its own: its file when streamed, its Ogg
// bytes otherwise. The decoder's result.
int32_t OggDecode_OpenSound(const CSound* sound, OggVorbis_File* file, OggMemoryReader* reader)
{
    // The opened flag is dropped here, since the caller looks only at the result.
    if (sound->streamed) {
        bool opened = false;
        return Ogg_OpenFile(file, sound->path.c_str(), &opened);
    }
    // The bytes are borrowed, not copied, so the sound's data must stay in place until ov_clear.
    reader->bytes = sound->oggBytes;
    reader->count = sound->oggByteCount;
    return Ogg_OpenMemory(file, reader);
}

}  // namespace

// The decoder keeps the reader's address as its data source, so the reader must outlive the open
// file, not just this call.
int32_t Ogg_OpenMemory(OggVorbis_File* file, OggMemoryReader* reader)
{
    // A channel's reader is used again for its next sound and may still stand where the last one
    // ended.
    reader->position = 0;
    // Refused before the decoder takes it: it would divide by zero decoding it.
    if (!OggCheck_CodebooksUsable(reader->bytes, reader->count)) return OV_EBADHEADER;
    const ov_callbacks callbacks = {OggMem_Read, OggMem_Seek, OggMem_Close, OggMem_Tell};
    return ov_open_callbacks(reader, file, nullptr, 0, callbacks);
}

// The flag is written before any return, so a caller can tell a file that is not there from one
// the decoder refused.
int32_t Ogg_OpenFile(OggVorbis_File* file, const char* path, bool* opened)
{
    FILE* f = fopen(path, "rb");
    *opened = f != nullptr;
    if (!f) return OV_EREAD;
    if (!OggCheck_FileCodebooksUsable(f)) {
        // The decoder has not taken the file yet, so it is closed here.
        fclose(f);
        return OV_EBADHEADER;
    }
    const int32_t result = ov_open(f, file, nullptr, 0);
    // On success the decoder owns the file and closes it in ov_clear.
    if (result != 0) fclose(f);
    return result;
}

// The texts are string literals, so the caller frees nothing. Codes without a case, 0 among them,
// get the default text.
const char* Ogg_ErrorText(int32_t code)
{
    switch (code) {
    case -1: return "The call returned a 'false' status.";
    case -3:
        return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
               "recapture, or a corrupt page)";
    case -128: return "A read from media returned an error.";
    case -129: return "Internal logic fault; indicates a bug or heap/stack corruption.";
    case -130: return "The bitstream makes use of a feature not implemented in this library version.";
    case -131: return "Invalid argument value.";
    case -132: return "Bitstream/page/packet is not Vorbis data.";
    case -133: return "Invalid Vorbis bitstream header.";
    case -134: return "Vorbis version mismatch.";
    case -135: return "Packet data submitted to vorbis_synthesis is not audio data.";
    case -136: return "Invalid packet submitted to vorbis_synthesis.";
    case -137: return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.";
    case -138: return "Bitstream is not seekable.";
    default: return "Unknown return/error code.";
    }
}

uint32_t DecompressOgg(CSound* sound)
{
    // A sound without data ends here with no message.
    if (!sound || !sound->oggBytes || sound->oggByteCount == 0) return 0;
    const char* name = sound->name.c_str();
    Audio_Print("Decoding ogg %s ...\n", name);
    OggMemoryReader reader;
    reader.bytes = sound->oggBytes;
    reader.count = sound->oggByteCount;
    OggVorbis_File file;
    const int32_t error = Ogg_OpenMemory(&file, &reader);
    if (error != 0) {
        Audio_Print("Error %d opening ogg stream for %s\n", error, name);
        return 0;
    }
    // The info belongs to the open decoder and must not be used after ov_clear.
    const vorbis_info* info = ov_info(&file, -1);
    const int32_t channels = info ? info->channels : 0;
    const int64_t total = ov_pcm_total(&file, -1);
    // Two bytes per sample of each channel; the layer takes mono and stereo only.
    if (channels < 1 || channels > 2 || total < 0 || total > INT32_MAX / 4) {
        Audio_Print("Error: cannot decode ogg %s (%d channels, %lld samples)\n", name, channels,
                              static_cast<long long>(total));
        ov_clear(&file);
        return 0;
    }
    // For example, 44100 stereo samples take 44100 * 2 * 2 = 176400 bytes.
    const int64_t size = total * channels * 2;
    // An empty sound still asks for one byte, so that null can only mean a failed allocation.
    auto* pcm = static_cast<char*>(Audio_AllocAligned(static_cast<size_t>(size > 0 ? size : 1)));
    if (!pcm) {
        Audio_Print("ERROR: failed to allocate buffer of %lld bytes for sound %s\n",
                              static_cast<long long>(size), name);
        ov_clear(&file);
        return 0;
    }
    int64_t n = 0;
    while (n < size) {
        const int32_t left = static_cast<int32_t>(size - n);
        int bitstream = 0;
        // One call may give far less than asked for, so the loop goes on until the block is full,
        // the data ends or an error comes.
        const long c = ov_read(&file, pcm + n, left, &bitstream);
        if (c < 1) {
            if (c < 0) Audio_Print("ov_read error: %d\n", static_cast<int32_t>(c));
            break;
        }
        n += c;
    }
    // A short decode is reported but not refused: the n bytes that were decoded still go into the
    // buffer.
    if (n != size)
        Audio_Print("Ogg unexpected decompressed size: %d (expected: %lld)\n", static_cast<int32_t>(n),
                              static_cast<long long>(size));
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm, static_cast<int32_t>(n),
                 static_cast<uint32_t>(info->rate));
    // The buffer itself tells whether it took the PCM, which must then stay:
    // the error word may hold another thread's error meanwhile (a group
    // decodes beside the game).
    if (alBufferHolds(buffer, static_cast<int32_t>(n))) {
        // From here the buffer owns the PCM; in the other branch it is still this function's to
        // free.
        alBufferOwnsData(buffer);
    } else {
        Audio_CheckError("DecompressOgg: alBufferData");
        Audio_FreeAligned(pcm);
    }
    ov_clear(&file);
    return buffer;
}

// When the sound cannot be opened its fields stay as they were. OggPlayer_Position relies on this:
// it calls here while the sample rate is not above 0 and gives 0 if it still is not.
void Audio_ReadOggInfo(CSound* sound)
{
    if (!sound) return;
    if (sound->streamed && sound->path.empty()) {
        Audio_Print("Warning: No path found for asset '%s'\n", sound->name.c_str());
        return;
    }
    OggVorbis_File file;
    OggMemoryReader reader;
    if (OggDecode_OpenSound(sound, &file, &reader) != 0) return;
    const vorbis_info* info = ov_info(&file, -1);
    if (info) {
        const int64_t total = ov_pcm_total(&file, -1);
        sound->sampleRate = static_cast<int32_t>(info->rate);
        sound->channels = info->channels;
        // A negative total is an error code from the decoder and is stored as 0.
        sound->totalSamples = total > 0 ? total : 0;
        // For example, 66150 samples at 44100 per second give 1.5 seconds. An unknown total or
        // rate gives 0 and avoids a division by zero.
        sound->length = total > 0 && info->rate > 0 ? static_cast<float>(static_cast<double>(total) / info->rate) : 0;
    }
    // This also closes the file of a streamed sound.
    ov_clear(&file);
}

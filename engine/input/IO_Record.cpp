// The command line's input recorder and player.
#include "input/IO_Record.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "input/IO_State.h"
#include "platform/Console.h"
#include "platform/RegularFile.h"

namespace {

// What a playback reads at a time: 32 frames' blocks.
constexpr size_t kPlaybackBufferBytes = 32 * static_cast<size_t>(IO_FRAME_RECORD_BYTES);

// Where the block's last two fields, the mouse window x and y, end.
constexpr size_t kRecordMouseYEnd = IO_FRAME_RECORD_BYTES;
constexpr size_t kRecordMouseXEnd = kRecordMouseYEnd - 4;

FILE* s_recordFile = nullptr;
bool s_recordPlayback = false;
std::string s_recordName;
int64_t s_recordFrames = 0;

// The stored words are little-endian: on such a host a field's words are
// copied as they are (the keyboard string alone is 1,025 of them a frame).
constexpr bool kHostLittleEndian = std::endian::native == std::endian::little;

// One field of the block: its bytes in the frame state and how they are stored.
struct IORecordField {
    void* data;
    int32_t bytes;
    bool integers;  // 32-bit integers (stored little-endian), else raw bytes
};

template <typename F>
void IORecord_ForEachField(F&& f)
{
    IOFrameState& s = IO_Frame();
    const IORecordField fields[] = {
        {&s.lastChar, 4, true},
        {s.keyboardString, 4 * (IO_KEYBOARD_STRING_MAX + 1), true},
        {&s.lastKey, 4, true},
        {&s.currentKey, 4, true},
        {s.keyHeld, IO_KEY_COUNT, false},
        {s.keyReleased, IO_KEY_COUNT, false},
        {s.keyPressed, IO_KEY_COUNT, false},
        {s.lastButton, 4 * IO_DEVICE_COUNT, true},
        {s.currentButton, 4 * IO_DEVICE_COUNT, true},
        {s.mouseHeld, IO_MOUSE_SLOTS, false},
        {s.mouseReleased, IO_MOUSE_SLOTS, false},
        {s.mousePressed, IO_MOUSE_SLOTS, false},
        {s.wheelUp, IO_DEVICE_COUNT, false},
        {s.wheelDown, IO_DEVICE_COUNT, false},
        {&s.cursorX, 4, true},
        {&s.cursorY, 4, true},
        {&s.mouseX, 4, true},
        {&s.mouseY, 4, true},
    };
    int32_t offset = 0;
    for (const IORecordField& field : fields) {
        f(field, offset);
        offset += field.bytes;
    }
}

void IORecord_PutWord(uint8_t* out, uint32_t v)
{
    for (int32_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t IORecord_GetWord(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

void IOFrameRecord_Encode(uint8_t* out)
{
    IORecord_ForEachField([out](const IORecordField& f, int32_t offset) {
        // Flag bytes, and words already in the stored order, go as they are.
        if (!f.integers || kHostLittleEndian) {
            std::memcpy(out + offset, f.data, static_cast<size_t>(f.bytes));
            return;
        }
        const uint32_t* words = static_cast<const uint32_t*>(f.data);
        for (int32_t i = 0; i < f.bytes / 4; ++i) IORecord_PutWord(out + offset + 4 * i, words[i]);
    });
}

void IOFrameRecord_Decode(const uint8_t* in, int32_t count)
{
    IORecord_ForEachField([in, count](const IORecordField& f, int32_t offset) {
        if (offset + f.bytes > count) return;
        if (!f.integers) {
            // Held / pressed / released bytes are flags.
            // (The block and the state never overlap: said so, the loop is vectorised.)
            uint8_t* __restrict bytes = static_cast<uint8_t*>(f.data);
            const uint8_t* __restrict from = in + offset;
            for (int32_t i = 0; i < f.bytes; ++i) bytes[i] = from[i] != 0;
            return;
        }
        if constexpr (kHostLittleEndian) {
            std::memcpy(f.data, in + offset, static_cast<size_t>(f.bytes));
            return;
        }
        uint32_t* words = static_cast<uint32_t*>(f.data);
        for (int32_t i = 0; i < f.bytes / 4; ++i) words[i] = IORecord_GetWord(in + offset + 4 * i);
    });
    // The stored string is read as written; it stays terminated.
    IO_Frame().keyboardString[IO_KEYBOARD_STRING_MAX] = 0;
}

void IOFileRecord_Open(const char* recordFile, const char* playbackFile)
{
    IOFileRecord_Close();
    const bool playback = playbackFile && *playbackFile;
    const char* name = playback ? playbackFile : recordFile;
    if (!name || !*name) return;
    std::string reason;
    int64_t size = 0;
    int fd = RegularFile_Open(name, !playback, reason, &size);
    if (fd >= 0 && playback && size == 0) {
        // Nothing to play: the run would get no input at all.
        close(fd);
        fd = -1;
        reason = "empty";
    }
    if (fd >= 0) {
        s_recordFile = fdopen(fd, playback ? "rb" : "w+b");
        if (!s_recordFile) {
            reason = std::string("unusable (") + std::strerror(errno) + ")";
            close(fd);
        }
    }
    if (!s_recordFile) {
        ErrorConsole_Output(playback ? "Unable to open input playback file %s: %s; using live input\n"
                                     : "Unable to open input record file %s: %s; not recording\n",
                            name, reason.c_str());
        return;
    }
    // A file cut inside a block (a recording whose run died mid-write, a
    // copy broken off, a file of another kind) still plays its whole frames
    // and the fields of the cut one that are there; the console says so,
    // since from that frame on the input stands still.
    const int64_t cut = playback ? size % IO_FRAME_RECORD_BYTES : 0;
    if (cut != 0)
        ErrorConsole_Output("Input playback file %s ends part-way through frame %lld (%lld of its %d bytes)\n", name,
                            static_cast<long long>(size / IO_FRAME_RECORD_BYTES + 1), static_cast<long long>(cut),
                            IO_FRAME_RECORD_BYTES);
    // A recording goes out frame by frame (nothing is lost if the run dies);
    // a playback reads many frames' blocks at a time, not one read a frame.
    if (playback) setvbuf(s_recordFile, nullptr, _IOFBF, kPlaybackBufferBytes);
    else setvbuf(s_recordFile, nullptr, _IONBF, 0);
    s_recordPlayback = playback;
    s_recordFrames = 0;
    s_recordName = name;
}

void IOFileRecord_Close()
{
    if (s_recordFile) std::fclose(s_recordFile);
    s_recordFile = nullptr;
    s_recordPlayback = false;
    s_recordFrames = 0;
    s_recordName.clear();
}

bool IOFileRecord_IsPlayback() { return s_recordFile && s_recordPlayback; }
bool IOFileRecord_IsRecording() { return s_recordFile && !s_recordPlayback; }
int64_t IOFileRecord_FrameCount() { return s_recordFrames; }

void IOFileRecord_ReadFrame()
{
    if (!IOFileRecord_IsPlayback()) return;
    ++s_recordFrames;
    if (std::feof(s_recordFile)) return;
    uint8_t block[IO_FRAME_RECORD_BYTES];
    const size_t n = std::fread(block, 1, sizeof block, s_recordFile);
    if (n == 0) return;
    IOFrameRecord_Decode(block, static_cast<int32_t>(n));
    // The mouse's window position is device 0's, as the live step makes it
    // (the block keeps no device positions): the mouse reads as recorded.
    IOFrameState& s = IO_Frame();
    if (n >= kRecordMouseXEnd) s.deviceX[0] = s.mouseX;
    if (n >= kRecordMouseYEnd) s.deviceY[0] = s.mouseY;
}

void IOFileRecord_WriteFrame()
{
    if (!IOFileRecord_IsRecording()) return;
    ++s_recordFrames;
    uint8_t block[IO_FRAME_RECORD_BYTES];
    IOFrameRecord_Encode(block);
    const bool written = std::fwrite(block, 1, sizeof block, s_recordFile) == sizeof block;
    if (written && std::fflush(s_recordFile) == 0) return;
    // A full disk or a failing device: the recording ends here, said once.
    ErrorConsole_Output("Unable to write input record file %s after %lld frames: %s; recording stopped\n",
                        s_recordName.c_str(), static_cast<long long>(s_recordFrames - 1), std::strerror(errno));
    IOFileRecord_Close();
}

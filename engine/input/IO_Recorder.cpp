// The buffer recorder (see IO_Recorder.h).
#include "input/IO_Recorder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/IBuffer.h"
#include "input/IO_State.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "platform/Random.h"

namespace {

constexpr int32_t IORECORDER_ASYNC_SUBKIND = 75;
// tag, seed, index, 16 state words, reserved, frame count, flags
constexpr int32_t IORECORDER_HEADER_WORDS = 22;

struct IORecorderState {
    char* name = nullptr;
    int32_t reserved = 0;
    int32_t recordBuffer = -1;
    int32_t playBuffer = -1;
    // The buffers behind those indices and where the recorder left them: the
    // script reaches the table by index, and may free one and make its own.
    IBuffer* recordObject = nullptr;
    IBuffer* playObject = nullptr;
    int32_t recordEnd = 0;
    int32_t playEnd = 0;
    int32_t frameCount = 0;
    // The frames in the record buffer: a recording kept after a failed save
    // is saved with its own count, though a playback loaded since set the other.
    int32_t recordedFrames = 0;
    int32_t frameCountPosition = 0;
    int32_t playSize = 0;
    int32_t flags = 0;
    int32_t frameCounter = 0;
    bool playing = false;
    bool recording = false;
};
IORecorderState s_recorder;

void IORecorder_PutInt(IBuffer* b, int32_t v) { b->WriteData(&v, 1, 4); }

int32_t IORecorder_DeviceCount(int32_t flags)
{
    if (flags & IORECORDER_ALL_DEVICES) return IO_DEVICE_COUNT;
    return (flags & IORECORDER_MOUSE) ? 1 : 0;
}

// Walks one frame record's values in order: f(int32_t& value, bool flag).
template <typename F>
void IORecorder_ForEachValue(int32_t flags, F&& f)
{
    IOFrameState& s = IO_Frame();
    const int32_t devices = IORecorder_DeviceCount(flags);
    for (int32_t d = 0; d < devices; ++d) {
        f(s.deviceX[d], false);
        f(s.deviceY[d], false);
        f(s.lastButton[d], false);
        f(s.currentButton[d], false);
        for (int32_t b = 0; b < IO_BUTTON_COUNT; ++b) {
            const int32_t slot = d * IO_BUTTON_COUNT + b;
            f(s.mouseHeld[slot], true);
            f(s.mouseReleased[slot], true);
            f(s.mousePressed[slot], true);
        }
        f(s.wheelUp[d], true);
        f(s.wheelDown[d], true);
    }
    if (!(flags & IORECORDER_KEYBOARD)) return;
    f(s.lastKey, false);
    f(s.currentKey, false);
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
        f(s.keyHeld[k], true);
        f(s.keyReleased[k], true);
        f(s.keyPressed[k], true);
    }
    f(s.anyKeyOverride[0], true);
    f(s.anyKeyOverride[1], true);
    f(s.anyKeyOverride[2], true);
}

// The buffer at the index while it is the recorder's own, at the position
// the recorder left it; else null, and the index is forgotten, so a buffer
// the script made there after freeing the recorder's is neither written,
// read nor freed.
IBuffer* IORecorder_OwnBuffer(int32_t& index, IBuffer*& object, int32_t end)
{
    IBuffer* b = index >= 0 ? Buffer_Get(index) : nullptr;
    if (b != nullptr && b == object && b->Position() == end) return b;
    index = -1;
    object = nullptr;
    return nullptr;
}

IBuffer* IORecorder_RecordBuffer()
{
    return IORecorder_OwnBuffer(s_recorder.recordBuffer, s_recorder.recordObject, s_recorder.recordEnd);
}

IBuffer* IORecorder_PlayBuffer()
{
    return IORecorder_OwnBuffer(s_recorder.playBuffer, s_recorder.playObject, s_recorder.playEnd);
}

void IORecorder_FreeRecord()
{
    if (IORecorder_RecordBuffer()) Buffer_Free(s_recorder.recordBuffer);
    s_recorder.recordBuffer = -1;
    s_recorder.recordObject = nullptr;
}

void IORecorder_FreePlay()
{
    if (IORecorder_PlayBuffer()) Buffer_Free(s_recorder.playBuffer);
    s_recorder.playBuffer = -1;
    s_recorder.playObject = nullptr;
    s_recorder.playSize = 0;
}

void IORecorder_PostStopped()
{
    const int32_t map = DsMap_CreateWithPairs(0);
    if (map < 0) return;
    DsMap_AddStringLocked(map, "type", "ReplayPlaybackStopped");
    Async_PostEvent(map, IORECORDER_ASYNC_SUBKIND);
}

// The any-key flags come only from played frames, and nothing else clears
// them: once no frame is played they would go on raising the any-key events
// (and hiding the no-key ones) every step for the rest of the run.
void IORecorder_ClearPlayedAnyKey() { std::memset(IO_Frame().anyKeyOverride, 0, sizeof IO_Frame().anyKeyOverride); }

// The whole file from the bundle, else from the save area (memory manager block).
uint8_t* IORecorder_ReadFile(const char* file, int32_t* size)
{
    if (uint8_t* data = LoadSave_ReadBundleFile(file, size)) return data;
    return LoadSave_ReadSaveFile(file, size);
}

}  // namespace

// Each value a flag byte or an integer: both are one stored s32.
int32_t IORecorder_ValuesPerFrame(int32_t flags)
{
    return IORecorder_DeviceCount(flags) * IORECORDER_DEVICE_VALUES +
           ((flags & IORECORDER_KEYBOARD) ? IORECORDER_KEYBOARD_VALUES : 0);
}

bool IORecorder_StartRecording(int32_t flags)
{
    if (s_recorder.playing) {
        ErrorConsole_Output("Input already playing back, can't record\n");
        return false;
    }
    if (s_recorder.recording) {
        ErrorConsole_Output("Input already recording, can't record\n");
        return false;
    }
    if (s_recorder.recordBuffer >= 0) {
        ErrorConsole_Output("Record buffer already set, can't record\n");
        return false;
    }
    s_recorder.recordBuffer = Buffer_Create(1024, buffer_grow, 1);
    IBuffer* b = Buffer_Get(s_recorder.recordBuffer);
    if (b == nullptr) {
        s_recorder.recordBuffer = -1;
        return false;
    }
    s_recorder.recording = true;
    s_recorder.flags = flags;
    RandomState random;
    Random_GetState(&random);
    IORecorder_PutInt(b, IORECORDER_TAG);
    IORecorder_PutInt(b, random.seed);
    IORecorder_PutInt(b, random.index);
    for (uint32_t w : random.words) IORecorder_PutInt(b, static_cast<int32_t>(w));
    IORecorder_PutInt(b, s_recorder.reserved);
    s_recorder.frameCountPosition = b->Position();
    IORecorder_PutInt(b, 0);
    IORecorder_PutInt(b, flags);
    if (s_recorder.name) {
        b->WriteString(s_recorder.name);
    } else {
        const char missing[2] = {4, 0};
        b->WriteString(missing);
    }
    s_recorder.frameCount = s_recorder.frameCounter = s_recorder.recordedFrames = 0;
    s_recorder.recordObject = b;
    s_recorder.recordEnd = b->Position();
    return true;
}

void IORecorder_RecordFrame()
{
    if (!s_recorder.recording) {
        ErrorConsole_Output("Not recording, can't record frame\n");
        return;
    }
    IBuffer* b = IORecorder_RecordBuffer();
    if (b == nullptr) {
        ErrorConsole_Output("Unable to find RecordBuffer, can't record frame\n");
        return;
    }
    ++s_recorder.frameCount;
    ++s_recorder.frameCounter;
    ++s_recorder.recordedFrames;
    int32_t values[IO_DEVICE_COUNT * IORECORDER_DEVICE_VALUES + IORECORDER_KEYBOARD_VALUES];
    int32_t n = 0;
    IORecorder_ForEachValue(s_recorder.flags, [&values, &n](auto& value, bool flag) {
        values[n++] = flag ? (value != 0 ? 1 : 0) : static_cast<int32_t>(value);
    });
    // The buffer grows by doubling: growing to each frame's end would copy the
    // whole recording every frame.
    const int64_t end = static_cast<int64_t>(b->Position()) + 4 * n;
    if (end > b->Size()) b->Resize(static_cast<int32_t>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(end, 2LL * b->Size()))));
    b->WriteData(values, n, 4);
    s_recorder.recordEnd = b->Position();
}

bool IORecorder_SaveRecording(const char* file)
{
    s_recorder.recording = false;
    IBuffer* b = s_recorder.recordBuffer >= 0 ? Buffer_Get(s_recorder.recordBuffer) : nullptr;
    if (b == nullptr || b != s_recorder.recordObject) {
        // A buffer the script deleted is forgotten (and one it made in its
        // place left alone), so a new recording can start.
        ErrorConsole_Output("Unable to find RecordBuffer, can't save recording\n");
        s_recorder.recordBuffer = -1;
        s_recorder.recordObject = nullptr;
        return false;
    }
    // The script can reach the buffer by its index: one resized or moved
    // under the recording no longer holds it whole.
    if (static_cast<int64_t>(s_recorder.frameCountPosition) + 4 > b->Size() || b->Position() != s_recorder.recordEnd) {
        ErrorConsole_Output("RecordBuffer no longer holds the recording, can't save recording\n");
        s_recorder.recordBuffer = -1;
        s_recorder.recordObject = nullptr;
        return false;
    }
    std::memcpy(b->Data() + s_recorder.frameCountPosition, &s_recorder.recordedFrames, 4);
    int32_t length = 0;
    uint8_t* packed = b->Compress(0, b->UsedSize(), &length);
    if (packed == nullptr || length <= 0) {
        ErrorConsole_Output("Unable to Compress buffer\n");
        if (packed) MemoryManager::Free(packed);
        return false;
    }
    const bool written = LoadSave_WriteFileAtomic(file, packed, length);
    MemoryManager::Free(packed);
    if (!written) {
        // The recording stays in its buffer: saved again under another name
        // it is not lost (a new recording waits until then).
        ErrorConsole_Output("Unable to write input recording %s\n", file ? file : "");
        s_recorder.recordEnd = b->Position();
        return false;
    }
    IORecorder_FreeRecord();
    return true;
}

bool IORecorder_LoadPlayback(const char* file)
{
    // The recorder keeps one set of flags and one frame count, and the file
    // would restore the random generator: loaded under a recording it would
    // corrupt what that recording saves. Playing could not start anyway.
    if (s_recorder.recording) {
        ErrorConsole_Output("Input already recording, can't load playback %s\n", file ? file : "");
        return false;
    }
    int32_t size = 0;
    uint8_t* data = file && *file ? IORecorder_ReadFile(file, &size) : nullptr;
    if (data == nullptr) {
        ErrorConsole_Output("Unable to load file unable to playback input %s\n", file ? file : "");
        return false;
    }
    IBuffer packed(data, size, buffer_fixed, 1, false);
    packed.m_usedSize = size;
    int32_t unpackedSize = 0;
    uint8_t* unpacked = packed.Decompress(&unpackedSize);
    MemoryManager::Free(data);
    IORecorder_FreePlay();
    if (unpacked == nullptr) {
        ErrorConsole_Output("Unable to decompress input playback %s\n", file);
        return false;
    }
    const int32_t index = Buffer_CreateFromMemory(unpacked, unpackedSize, true, buffer_fixed, 1);
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) {
        MemoryManager::Free(unpacked);
        return false;
    }
    int32_t words[IORECORDER_HEADER_WORDS];
    if (unpackedSize < static_cast<int32_t>(sizeof words)) {
        ErrorConsole_Output("Input playback %s is too short\n", file);
        Buffer_Free(index);
        return false;
    }
    b->ReadData(words, IORECORDER_HEADER_WORDS, 4);
    if (words[0] != IORECORDER_TAG) {
        ErrorConsole_Output("Version mismatch in input playback %d to %d \n", words[0], IORECORDER_TAG);
        Buffer_Free(index);
        return false;
    }
    RandomState random;
    random.seed = words[1];
    random.index = words[2] & 15;
    for (int32_t i = 0; i < 16; ++i) random.words[i] = static_cast<uint32_t>(words[3 + i]);
    Random_SetState(&random);
    // words[19], the reserved word, is passed over: the recorder's stays 0.
    s_recorder.frameCount = words[20];
    s_recorder.flags = words[21];
    if (s_recorder.name) MemoryManager::Free(s_recorder.name);
    s_recorder.name = b->ReadString();
    s_recorder.playBuffer = index;
    s_recorder.playObject = b;
    s_recorder.playEnd = b->Position();
    s_recorder.playSize = unpackedSize;
    s_recorder.frameCounter = 0;
    ErrorConsole_Output("Found input playback of %d frames \n", s_recorder.frameCount);
    return true;
}

bool IORecorder_StartPlayback()
{
    if (s_recorder.playing) {
        ErrorConsole_Output("Input already playing back\n");
        return false;
    }
    if (s_recorder.recording) {
        ErrorConsole_Output("Input already recording, can't playback\n");
        return false;
    }
    s_recorder.playing = true;
    return true;
}

void IORecorder_PlaybackFrame()
{
    if (s_recorder.recording) {
        ErrorConsole_Output("Recording, can't playback frame\n");
        return;
    }
    IBuffer* b = IORecorder_PlayBuffer();
    if (b == nullptr) {
        ErrorConsole_Output("Unable to find PlayBuffer, can't playback frame\n");
        IORecorder_ClearPlayedAnyKey();
        return;
    }
    // Stop at the stored frame count or when a whole frame is no longer there.
    const int32_t frameBytes = IORecorder_ValuesPerFrame(s_recorder.flags) * 4;
    const bool ended = s_recorder.frameCounter >= s_recorder.frameCount ||
                       b->Position() + frameBytes > s_recorder.playSize || b->Position() >= s_recorder.playSize - 16;
    if (ended) {
        ErrorConsole_Output("Ending playback as we have reached the end of the buffer %d\n", s_recorder.playSize);
        s_recorder.playing = false;
        IORecorder_ClearPlayedAnyKey();
        IORecorder_PostStopped();
        return;
    }
    ++s_recorder.frameCounter;
    IORecorder_ForEachValue(s_recorder.flags, [b](auto& value, bool flag) {
        int32_t v = 0;
        b->ReadData(&v, 1, 4);
        value = static_cast<std::remove_reference_t<decltype(value)>>(flag ? (v != 0) : v);
    });
    s_recorder.playEnd = b->Position();
}

bool IORecorder_IsRecording() { return s_recorder.recording; }
bool IORecorder_IsPlaying() { return s_recorder.playing; }
int32_t IORecorder_FrameCount() { return s_recorder.frameCount; }

void IORecorder_Reset()
{
    IORecorder_FreePlay();
    IORecorder_FreeRecord();
    if (s_recorder.name) MemoryManager::Free(s_recorder.name);
    s_recorder = IORecorderState{};
}

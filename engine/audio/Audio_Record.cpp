/*
 * Captures microphone audio and hands it to the scripts as asynchronous events. A device number
 * picks a name from the cached list, starting a recording opens that device and yields a recorder
 * index, and the later calls take that index instead of the device number. Each frame the samples
 * waiting on each active recorder are copied into a new buffer and posted. Stopping closes the
 * device and empties its slot.
 */
#include "audio/Audio_Record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/AL.h"
#include "audio/AL_Capture.h"
#include "audio/Audio_Voice.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "platform/Console.h"

namespace {

constexpr int32_t RECORD_RATE = 16000;
// Counted in samples, not bytes: 32000 mono 16-bit samples take 64000 bytes. Audio not fetched
// within the two seconds this covers has no room left in the device.
constexpr int32_t RECORD_BUFFER_SAMPLES = 32000;
constexpr int32_t RECORD_DATA_FORMAT = 4;  // buffer_s16

struct CAudioRecorder {
    int32_t sampleRate = RECORD_RATE;
    uint32_t format = AL_FORMAT_MONO16;
    std::string deviceName;
    bool recording = false;
    ALCdevice_capture* device = nullptr;
};

std::vector<std::string> s_recordDevices;
bool s_recordHaveFirst = false;
std::string s_recordFirstName;
// Indexed by recorder number. A null entry is a free slot that a later recording may take.
std::vector<CAudioRecorder*> s_recorders;

CAudioRecorder* Record_Get(int32_t recorder)
{
    if (recorder < 0 || recorder >= static_cast<int32_t>(s_recorders.size())) return nullptr;
    return s_recorders[static_cast<size_t>(recorder)];
}

// The filter shared by stopping, counting and reading: an index out of range, a free slot or an
// idle recorder gives null, so those callers need no checks of their own.
CAudioRecorder* Record_GetRecording(int32_t recorder)
{
    CAudioRecorder* r = Record_Get(recorder);
    return r && r->recording && r->device ? r : nullptr;
}

}  // namespace

int32_t Audio_RefreshRecorders()
{
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    if (!list) list = "";
    // The list is a run of zero-terminated names, so this comparison stops at the end of the first
    // one.
    if (s_recordHaveFirst && s_recordFirstName == list) return static_cast<int32_t>(s_recordDevices.size());
    s_recordHaveFirst = true;
    s_recordFirstName = list;
    s_recordDevices.clear();
    // Each step skips a name and its terminator, and the empty string after the last name ends the
    // loop: "A\0B\0\0" gives two devices, an empty list none.
    for (const char* name = list; *name; name += strlen(name) + 1) s_recordDevices.emplace_back(name);
    return static_cast<int32_t>(s_recordDevices.size());
}

int32_t Audio_GetRecorderName(int32_t device, std::string* name)
{
    if (device < 0 || device >= static_cast<int32_t>(s_recordDevices.size())) {
        ReleaseConsole_Output("audio_get_recorder_info: device %d not available\n", device);
        return 1;
    }
    const std::string& entry = s_recordDevices[static_cast<size_t>(device)];
    if (entry.empty()) {
        ReleaseConsole_Output("audio_get_recorder_info: device %d no longer attached\n", device);
        return 1;
    }
    *name = entry;
    return 0;
}

int32_t Audio_StartRecording(int32_t device)
{
    if (device < 0 || device >= static_cast<int32_t>(s_recordDevices.size())) {
        ReleaseConsole_Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    const std::string name = s_recordDevices[static_cast<size_t>(device)];
    if (name.empty()) {
        ReleaseConsole_Output("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    // Recorders are matched by device name, since a rebuilt list can give the same device another
    // number.
    size_t slot = 0;
    while (slot < s_recorders.size() && !(s_recorders[slot] && s_recorders[slot]->deviceName == name)) ++slot;
    if (slot == s_recorders.size()) {
        // The lowest free slot is reused before the table grows: with slots 0 and 2 taken, a new
        // recorder gets index 1.
        slot = 0;
        while (slot < s_recorders.size() && s_recorders[slot]) ++slot;
        if (slot == s_recorders.size()) s_recorders.push_back(nullptr);
        auto* r = new CAudioRecorder();
        r->device = alcCaptureOpenDevice(name.c_str(), RECORD_RATE, AL_FORMAT_MONO16, RECORD_BUFFER_SAMPLES);
        Audio_CheckError("alcCaptureOpenDevice");
        if (!r->device) {
            delete r;
            ReleaseConsole_Output("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
            return -1;
        }
        r->deviceName = name;
        // The slot is filled only once the device is open; after a failed open it stays null and
        // counts as free.
        s_recorders[slot] = r;
    } else if (s_recorders[slot]->recording) {
        ReleaseConsole_Output("audio_start_recording: device %d already recording\n", device);
        return -1;
    }
    alcCaptureStart(s_recorders[slot]->device);
    Audio_CheckError("alcCaptureStart");
    s_recorders[slot]->recording = true;
    return static_cast<int32_t>(slot);
}

int32_t Audio_StopRecording(int32_t recorder)
{
    CAudioRecorder* r = Record_GetRecording(recorder);
    if (!r) {
        ReleaseConsole_Output("audio_stop_recording : recorder %d is not currently recording\n", recorder);
        return -1;
    }
    alcCaptureStop(r->device);
    alcCaptureCloseDevice(r->device);
    delete r;
    // The slot is cleared rather than erased, so the indexes of the other recorders stay valid.
    s_recorders[static_cast<size_t>(recorder)] = nullptr;
    return 0;
}

void Audio_StopAllRecorders()
{
    for (size_t i = 0; i < s_recorders.size(); ++i)
        if (Record_GetRecording(static_cast<int32_t>(i))) Audio_StopRecording(static_cast<int32_t>(i));
    for (CAudioRecorder* r : s_recorders) {
        if (r) alcCaptureCloseDevice(r->device);
        delete r;
    }
    s_recorders.clear();
    s_recordDevices.clear();
    // The name list is now empty, so the next refresh must rebuild it even if the first device is
    // unchanged; otherwise it would return a count of 0.
    s_recordHaveFirst = false;
}

int32_t Audio_RecorderSlotCount() { return static_cast<int32_t>(s_recorders.size()); }

int32_t Audio_RecorderAvailableBytes(int32_t recorder)
{
    CAudioRecorder* r = Record_GetRecording(recorder);
    if (!r) return 0;
    int32_t samples = 0;
    alcGetIntegerv(r->device, ALC_CAPTURE_SAMPLES, 1, &samples);
    // A mono 16-bit sample is two bytes: 800 waiting samples give 1600.
    return samples * 2;
}

int32_t Audio_RecorderRead(int32_t recorder, uint8_t* destination, int32_t bytes)
{
    CAudioRecorder* r = Record_GetRecording(recorder);
    // Fewer than two bytes cannot hold one sample. An odd size is rounded down below: 5 bytes ask
    // for 2 samples.
    if (!r || !destination || bytes < 2) return 0;
    // The device counts in samples: half the bytes, so the read ends inside
    // the destination.
    return static_cast<int32_t>(alcCaptureSamples(r->device, destination, bytes / 2));
}

int32_t Audio_GetRecorderInfoMap(int32_t device)
{
    std::string name;
    if (Audio_GetRecorderName(device, &name) != 0) return -1;
    // Each entry is a key, a number and a string, with a null string where the number is the
    // value. The leading 5 must match the number of entries.
    return DsMap_CreateWithPairs(5, "name", 0.0, name.c_str(), "index", static_cast<double>(device), nullptr,
                                 "data_format", static_cast<double>(RECORD_DATA_FORMAT), nullptr, "sample_rate",
                                 static_cast<double>(RECORD_RATE), nullptr, "channels", 0.0, nullptr);
}

void Audio_PostRecordingEvents()
{
    for (int32_t i = 0; i < Audio_RecorderSlotCount(); ++i) {
        const int32_t bytes = Audio_RecorderAvailableBytes(i);
        // Free slots and idle recorders also report 0 bytes, so they are skipped here and no empty
        // event is posted.
        if (bytes == 0) continue;
        const int32_t index = Buffer_Create(bytes, buffer_fast, 1);
        IBuffer* buffer = Buffer_Get(index);
        if (!buffer) continue;
        // The read is bounded by the count taken above, so samples that arrive in between wait for
        // the next frame.
        const int32_t read = Audio_RecorderRead(i, buffer->Data(), std::min(bytes, buffer->Size()));
        buffer->m_usedSize = std::min(read, buffer->Size());
        // channel_index carries the recorder index returned by the start call, which lets a script
        // tell several recordings apart; it is not the device number.
        const int32_t map = DsMap_CreateWithPairs(3, "buffer_id", static_cast<double>(index), nullptr, "channel_index",
                                                  static_cast<double>(i), nullptr, "data_len",
                                                  static_cast<double>(read), nullptr);
        Async_PostEventEx(map, index, ASYNC_AUDIO_RECORDING);
    }
}

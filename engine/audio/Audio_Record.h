// Recording: the list of capture-device names (its index is the device number
// of the recording built-ins), one recorder per device being recorded from
// (fixed at 16,000 Hz mono 16-bit, two seconds of buffer), and the per-frame
// hand-over of what each recorder captured. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// Rebuilds the name list when the first device's name changed; the count.
int32_t Audio_RefreshRecorders();
// 0 with the device's name, or 1 (reported).
int32_t Audio_GetRecorderName(int32_t device, std::string* name);
// The recorder's index, or -1 (reported).
int32_t Audio_StartRecording(int32_t device);
// 0, or -1 when the slot holds no recording recorder (reported).
int32_t Audio_StopRecording(int32_t recorder);
// Every recorder stopped (shut-down).
void Audio_StopAllRecorders();
// The size of the recorder table.
int32_t Audio_RecorderSlotCount();
// Bytes waiting on the recorder (0 for none or one that is not recording).
int32_t Audio_RecorderAvailableBytes(int32_t recorder);
// Reads up to bytes bytes (whole samples) into destination; the bytes read.
int32_t Audio_RecorderRead(int32_t recorder, uint8_t* destination, int32_t bytes);
// The interface's map for audio_get_recorder_info: -1 for no such device.
int32_t Audio_GetRecorderInfoMap(int32_t device);
// The interface's per-frame step: each recorder's waiting audio into a new
// buffer, posted as a recording event that frees the buffer after delivery.
void Audio_PostRecordingEvents();

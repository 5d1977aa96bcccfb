// The buffer recorder: selected parts of the frame state appended to an
// engine buffer each step, saved zlib-compressed with the random generator's
// state, and played back from such a file. Driven by the vtk_* built-ins.
#pragma once

#include <cstdint>

constexpr int32_t IORECORDER_TAG = 20817;
// Flags: bit 0 mouse of device 0, bit 1 all ten devices (wins over bit 0),
// bit 2 keyboard.
constexpr int32_t IORECORDER_MOUSE = 1;
constexpr int32_t IORECORDER_ALL_DEVICES = 2;
constexpr int32_t IORECORDER_KEYBOARD = 4;
constexpr int32_t IORECORDER_DEVICE_VALUES = 21;
constexpr int32_t IORECORDER_KEYBOARD_VALUES = 773;

// Values one frame record holds with these flags.
int32_t IORecorder_ValuesPerFrame(int32_t flags);

bool IORecorder_StartRecording(int32_t flags);
void IORecorder_RecordFrame();
bool IORecorder_SaveRecording(const char* file);
bool IORecorder_LoadPlayback(const char* file);
bool IORecorder_StartPlayback();
void IORecorder_PlaybackFrame();
bool IORecorder_IsRecording();
bool IORecorder_IsPlaying();
int32_t IORecorder_FrameCount();
// Frees both buffers and stops (tests, shut-down).
void IORecorder_Reset();

// The file recorder of the command line ("-record" / "-playback"): every
// step's frame state is written to, or read from, a file of fixed-size frame
// blocks (IO_FRAME_RECORD_BYTES each, integers little-endian, no padding).
#pragma once

#include <cstdint>

constexpr int32_t IO_FRAME_RECORD_BYTES = 5146;

// Writes the frame state as one block.
void IOFrameRecord_Encode(uint8_t* out);
// Reads the fields of a block that lie wholly inside the first `count` bytes
// into the frame state; the others keep their values.
void IOFrameRecord_Decode(const uint8_t* in, int32_t count);

// Playback wins over record. Both must be regular files (a FIFO or device
// is refused at once, not waited on). A playback file that cannot be opened
// or is empty is reported with the reason and live input is used; one cut
// inside a block is reported and played as far as it goes; a record
// file that cannot be opened is reported and nothing is recorded, and one
// that fails a write is reported and closed.
void IOFileRecord_Open(const char* recordFile, const char* playbackFile);
void IOFileRecord_Close();
bool IOFileRecord_IsPlayback();
bool IOFileRecord_IsRecording();
// Blocks read or written since the file was opened: the frame of the run,
// the same in a recording and in its playback.
int64_t IOFileRecord_FrameCount();
// One block into the frame state, its mouse window position device 0's as
// well; at the end of the file nothing changes.
void IOFileRecord_ReadFrame();
// The frame state as one block, flushed.
void IOFileRecord_WriteFrame();

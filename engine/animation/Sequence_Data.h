// Reading sequences and curves from the data file, and binding the event
// functions they name.
#pragma once

#include <cstdint>

struct WadChunk;
class CSequence;

// "SEQN": u32 (not read), i32 count, count record offsets (0: a sequence
// with default values). False, with a console line, for a damaged chunk.
bool Sequence_LoadChunk(const WadChunk& chunk);
// One sequence record at an absolute offset.
bool Sequence_Read(const WadChunk& chunk, CSequence& seq, uint32_t record);
// Binds the event functions and moment functions the loaded sequences name;
// runs once after a load (later calls do nothing).
bool Sequence_Prepare();

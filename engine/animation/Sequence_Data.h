// Reading sequences and curves from the data file, and binding the event
// functions they name.
#pragma once

#include <cstdint>
#include <memory>

struct WadChunk;
class CSequence;

// "SEQN": u32 (not read), i32 count, count record offsets (0: a sequence
// with default values). False, with a console line, for a damaged chunk.
bool Sequence_LoadChunk(const WadChunk& chunk);
// One sequence record at an absolute offset.
bool Sequence_Read(const WadChunk& chunk, CSequence& seq, uint32_t record);
// A sequence record of another chunk (`tag` names it in a console line) read
// into a sequence outside the table; null for a damaged record.
std::unique_ptr<CSequence> Sequence_ReadOutsideTable(uint32_t record, uint32_t tag);
// Binds the event functions and moment functions the loaded sequences name;
// runs once after a load (later calls do nothing).
bool Sequence_Prepare();

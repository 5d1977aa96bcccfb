// The language table of the "LANG" chunk: the entry names and, per language,
// its name, region and one text per entry (all inside the loaded file).
#pragma once

#include <cstdint>

struct WadChunk;

// "LANG": u32 (unused), u32 languages L, u32 entries E, E entry name strings,
// then per language {name string, region string, E text strings}.
bool Language_LoadChunk(const WadChunk& chunk);
void Language_Clear();

// 0 when loaded, -1 when the chunk has no languages or no entries.
int32_t Language_State();
int32_t Language_Count();
int32_t Language_EntryCount();
// Null outside the table.
const char* Language_EntryName(int32_t entry);
const char* Language_Name(int32_t language);
const char* Language_Region(int32_t language);
const char* Language_Text(int32_t language, int32_t entry);

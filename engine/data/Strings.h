// The string table "STRG": u32 count, then the offsets of string records
// {u32 byte length, UTF-8 text, 0}. The texts stay inside the loaded file.
#pragma once

#include <cstdint>
#include <vector>

#include "data/Wad.h"

extern std::vector<const char*> g_StringTable;

bool STRG_Load(const WadChunk& chunk);
// Entry i of the table, or null when out of range.
const char* Strings_Get(int32_t index);
void Strings_Clear();

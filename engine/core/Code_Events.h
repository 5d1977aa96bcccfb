// Object events and room or instance creation code name code entries by their
// index in the data file; this runs them through the code-entry table.
#pragma once

#include <cstdint>

class CCode;
class CInstance;

// Runs code entry codeIndex with self and other; false when it has no compiled
// row or failed.
bool Code_RunEntryByIndex(int32_t codeIndex, CInstance* self, CInstance* other);
// The game's code indices run by index: its compiled rows and, past them, the
// data file's bytecode entries.
int32_t Code_GameEntryCount();
// The entry Code_RunEntryByIndex runs for codeIndex, made (and not run) when
// it has not been yet; null when the game has no entry of that index.
CCode* Code_EntryOfIndex(int32_t codeIndex);
// Forgets the index-to-entry cache (with the code-entry table at shut-down).
void Code_ResetEventRunner();

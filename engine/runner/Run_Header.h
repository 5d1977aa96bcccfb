// The readers of the header chunk ("GEN8"; "GEN7" and "GENL" in the first
// pass) and the options chunk ("OPTN"), filling the records of data/Header.h.
#pragma once

#include <cstdint>

struct WadChunk;

// First pass ("GEN7", "GEN8", "GENL"). The first header of a pass also enters
// the built-in functions; Header_BeginFirstPass starts a pass.
void Header_BeginFirstPass();
bool Header_LoadFirstPass(const WadChunk& chunk);
// Whether this first pass has read a header.
bool Header_ReadThisPass();
// Second pass ("GEN8"): counters, window, room order and game speed.
bool Header_LoadSecondPass(const WadChunk& chunk);
// "OPTN". A new-layout chunk whose version is not 2 is ignored whole.
bool Options_Load(const WadChunk& chunk);
// The options reset at the start of the second pass; also turns showErrors back on.
void Option_InitAll();
// Hands the options that other modules keep as switches of their own (errors
// ending the game, the array copy-on-write rule, the file sandbox, the
// window's cursor and Alt+Enter settings) to those modules: the options
// chunk's values once it is read, the start values once the game is unloaded.
void Options_ApplySwitches();

// Where "GEN8" keeps the room order (count, then entries) for a bytecode version.
uint32_t Header_RoomOrderOffset(uint8_t bytecodeVersion);

// The global object (its member slots are the game's globals), the per-id
// global flags of the interpreter, and the globals' part of a saved game.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class IBuffer;

constexpr int32_t GLOBAL_FLAG_COUNT = 10000;

// Creates the global object (slot hint: the larger of the global and the
// instance-variable counts) unless it exists; returns it.
class ZBObjectBase* Variable_Global_CreateObject();
// Makes the global flags 10,000 zero bytes (after the game data is loaded).
void Variable_Global_Init();
// Frees the global flags (shut-down).
void Variable_Global_FreeFlags();
uint8_t Variable_Global_GetFlag(int32_t id);
int32_t Variable_Global_FlagCount();

bool Variable_Global_GetValue(int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite, bool grow);
void Variable_Global_SetElement(int32_t id, int32_t arrayIndex, RValue* value);

// Saved-game layout: s32 N, N values, s32 L, L flag words. Loading checks the
// whole block before it changes anything; a block from another game or a
// damaged one reports "Save game format has changed" and returns false.
void Variable_Global_Serialise(IBuffer* buffer);
bool Variable_Global_Deserialise(IBuffer* buffer);

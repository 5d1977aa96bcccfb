// Rollback input: the script's input definition (labels to key, mouse and pad
// constants), the packing of this machine's devices into a small bit field
// per player, and its unpacking into the struct rollback_get_input returns;
// mock definitions let a sync test read chosen labels from the live devices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/RValue.h"

struct RollbackInputEntry {
    std::string label;
    int32_t constant;
};

struct RollbackInputs {
    std::vector<RollbackInputEntry> definition;  // ascending constant
    int32_t bytes = 0;                           // per player
    std::vector<uint8_t> local;
    std::vector<std::vector<uint8_t>> current, previous;
    std::vector<uint8_t> synced, last;
    int32_t players = 0;
    std::vector<std::pair<int32_t, std::vector<RollbackInputEntry>>> mock;
};
extern RollbackInputs g_RollbackInputs;

// The bit width of a constant's entry (8 triggers, 9 axes, 32 room and 14
// window coordinates, 1 for buttons and keys).
int32_t Rollback_InputWidth(int32_t constant);
// A device value as packed, and a packed value as read back.
uint32_t Rollback_PackDeviceValue(int32_t constant, double value);
double Rollback_UnpackValue(int32_t constant, uint32_t packed);
// Stores the low width bits of value at bit position pos, most significant
// bit first; reads them back.
void Rollback_PutBits(uint8_t* field, int32_t pos, int32_t width, uint32_t value);
uint32_t Rollback_GetBits(const uint8_t* field, int32_t pos, int32_t width);

// From a struct of label: constant or label: [constants]. A definition over
// 30 bytes per player is refused and the previous one kept.
void Rollback_DefineInput(const RValue* definition);
void Rollback_DefineMockInput(int32_t player, const RValue* definition);
void Rollback_EnsureInputDefinition();
int32_t Rollback_InputBytes();
void Rollback_SetupInputs(int32_t players);
// Fills the local buffer from the devices; its bytes and length.
const uint8_t* Rollback_PackLocalInput(int32_t* length);
void Rollback_DistributeInputs();
void Rollback_ResetInputs();
// The input struct of a player into out (a new struct value).
void Rollback_InputStruct(int32_t player, bool applyMock, RValue* out);

// Text forms of the structures (the write and read built-ins) and the secure
// map files (their bodies in DsMap_Secure.cpp). This module attaches all of
// these rows.
#pragma once

#include <cstdint>

#include "core/RValue.h"

void F_DsStackWrite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsStackRead(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsQueueWrite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsQueueRead(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsListWrite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsListRead(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsMapWrite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsMapRead(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsMapSecureSave(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsMapSecureLoad(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsMapSecureSaveBuffer(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsMapSecureLoadBuffer(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsPriorityWrite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsPriorityRead(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsGridWrite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsGridRead(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Attaches the write, read and secure-map rows to their names.
void DsText_RegisterBuiltins();

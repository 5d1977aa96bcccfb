// Text forms of the structures: the write and read built-ins of every kind.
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
void F_DsPriorityWrite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsPriorityRead(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsGridWrite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsGridRead(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Attaches the write and read rows to their names.
void DsText_RegisterBuiltins();

// The text of any value (arrays and structs walked with a guard against
// cycles) and the binary form of a value in a buffer.
#pragma once

#include <cstdint>
#include <string>

#include "core/RValue.h"

class IBuffer;

// Appends the value's text at pos, growing the memory-manager block start
// (capacity bytes); the text stays NUL-terminated.
void RValue_FormatText(char*& pos, char*& start, int32_t& capacity, const RValue* value);
void FormatText_AppendString(char*& pos, char*& start, int32_t& capacity, const char* text);
// The value's text, built in a block of capacity bytes at first (grown as
// needed); the block is freed also when a struct's toString raises an error.
std::string RValue_Text(const RValue* value, int32_t capacity);

// Writes the value's binary form. An array that holds itself (through any
// chain of arrays) or lies deeper than the reader takes is written as
// undefined, with a line on the error console, and counted.
void RValue_WriteToBuffer(const RValue* value, IBuffer* buffer);
// How many arrays RValue_WriteToBuffer has written as undefined so far: a
// writer of a whole state compares it before and after to refuse the state.
uint64_t RValue_WriteRefusals();
// Reads a value written by RValue_WriteToBuffer into an uninitialised value.
// False (with a line on the error console) when the bytes are truncated or do
// not hold a value; the value is then left undefined (or holds what was read).
bool RValue_ReadFromBuffer(RValue* value, IBuffer* buffer);

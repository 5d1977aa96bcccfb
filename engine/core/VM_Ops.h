// The interpreter's operand reader and the string parsers shared by the
// conversion and comparison instructions.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "core/RValue.h"
#include "core/VM_Trunc.h"

// The longest text concatenation and repetition make, and the most text one
// dup copies: past it they raise an error (code from outside the build could
// otherwise ask for any amount of memory, or a length past what a string
// records).
constexpr size_t VM_TEXT_LIMIT = size_t{64} << 20;

// Reads the element of the given type at sp into out (no new reference) and
// returns the address past it; types it does not read leave out as it was.
uint8_t* VM_PopOperand(RValue* out, uint32_t type, uint8_t* sp);
// Pushes a 4-byte bool element holding the truth of v (inverted when invert
// is set) below top and releases v when owned; returns the new top.
uint8_t* VM_PushTruthOf(RValue* v, bool owned, uint8_t* top, bool invert);
// The text of a string element ("" for none).
inline const char* VM_StringText(const RefString* s) { return (s && s->text) ? s->text : ""; }
bool VM_StringToBool(const char* text, bool report, bool* failed);
double VM_StringToFloat(const char* text, bool report, bool* failed);
int64_t VM_StringToInt64(const char* text, bool report, bool* failed);
// A value as a number (the script language's conversion), truncated as VM_Trunc32;
// a 64-bit integer gives its low 32 bits.
int32_t VM_ValueToInt32(const RValue* v);

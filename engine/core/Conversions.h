// Conversions of a value to one machine type, the text parsers behind them,
// the general comparison of two values and the value hash.
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "platform/Hash.h"

// The comparison epsilon (1e-05 at start; a math built-in changes it).
extern double g_CompareEpsilon;

double RValue_ToReal(const RValue* v);
int32_t RValue_ToInt32(const RValue* v);
int64_t RValue_ToInt64(const RValue* v);
bool RValue_ToBool(const RValue* v);
int64_t RValue_ToPtr(const RValue* v);
uint32_t RValue_Hash(const RValue* v);

// -1 a is less, 0 equal, 1 greater or not equal, -2 incomparable.
int32_t RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool ordering);

// Text parsers: each writes the number and returns whether any character was consumed.
bool String_ToNumber(const char* text, double* out);
bool String_ToInt32(const char* text, int32_t* out);
bool String_ToInt64(const char* text, int64_t* out);
bool String_ToBool(const char* text, bool* out);

bool Real_IsInfOrNaN(double d);
// A real truncated to 64 bits as the built-ins' argument getters read it: NaN
// is 0, a number past either end of the range the nearest end.
inline int64_t Real_SaturateToInt64(double d)
{
    if (!(d == d)) return 0;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// Hash_Int (key * 0x9E3779B1 + 1) and Hash_IntEqual come with the hash maps.
inline bool Hash_PtrEqual(const void* a, const void* b) { return a == b; }

// The reflected CRC-32 walk used by the value hash (start 0xFFFFFFFF, no final complement).
uint32_t Crc32_Update(uint32_t crc, const void* data, int64_t length);

// The script language's primitive conversions (valueOf/toString) and its loose,
// strict and relational comparisons. Each conversion returns a status:
// 0 done, 1 failed (reported), 2 an exception is being unwound.
#pragma once

#include <cstdint>

#include "core/RValue.h"

enum : int32_t {
    JS_STATUS_DONE = 0,
    JS_STATUS_FAILED = 1,
    JS_STATUS_UNWINDING = 2,
};

// The script's white space: the ASCII spaces, no-break space, line separator and
// the wide code points the numeric conversions skip.
bool Char_IsWhiteSpace(uint32_t codePoint);
// One of the first n digits of base 16, in either case.
bool Char_IsHexDigit(uint32_t c, int32_t n);

int32_t JS_ToPrimitive(RValue* out, const RValue* value, uint32_t hint);
int32_t JS_DefaultValue(ZBObjectBase* object, RValue* out, uint32_t hint);
int32_t JS_ToNumber(RValue* out, const RValue* value, bool int64Flag);
int32_t JS_ToString(RValue* out, const RValue* value);
bool JS_ToBoolean(const RValue* value);
int32_t JS_ToInt32(RValue* out, const RValue* value);
int32_t JS_ToUint32(RValue* out, const RValue* value);
int32_t JS_LooseEquals(RValue* out, const RValue* a, const RValue* b);
bool JS_StrictEquals(const RValue* a, const RValue* b);
int32_t JS_LessThan(RValue* out, const RValue* x, const RValue* y, bool leftFirst);

// The shortest text that reads back as the same double ("NaN", "Infinity",
// "-Infinity", "0" for the special values). buffer holds at least 32 bytes.
const char* Number_ToShortestText(double d, char* buffer, int32_t size);

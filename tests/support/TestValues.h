// Plain values for tests that pass arguments to built-ins and operators.
#pragma once

#include "core/RValue.h"

namespace testval {

inline RValue Num(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

inline RValue I32(int32_t i)
{
    RValue v;
    RValue_InitInt32(&v, i);
    return v;
}

inline RValue I64(int64_t i)
{
    RValue v;
    RValue_InitInt64(&v, i);
    return v;
}

inline RValue Bool(int b)
{
    RValue v;
    RValue_InitBool(&v, b);
    return v;
}

// A new string value (the caller releases it).
inline RValue Str(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

// A pointer value holding any number (handles given to scripts).
inline RValue Ptr(int64_t bits)
{
    RValue v;
    RValue_InitUndefined(&v);
    v.kind = VALUE_PTR;
    v.v64 = bits;
    return v;
}

inline RValue Undef()
{
    RValue v;
    RValue_InitUndefined(&v);
    return v;
}

}  // namespace testval

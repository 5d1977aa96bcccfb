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

inline RValue Undef()
{
    RValue v;
    RValue_InitUndefined(&v);
    return v;
}

}  // namespace testval

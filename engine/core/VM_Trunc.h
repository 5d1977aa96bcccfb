// Truncation of numbers to the interpreter's 32-bit integers, shared by the
// operators and the fast paths.
#pragma once

#include <climits>
#include <cstdint>

// Towards zero; out-of-range and NaN give the most negative value.
inline int32_t VM_Trunc32(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// Truncation of numbers to the interpreter's 32 and 64-bit integers, shared by the
// operators, the fast paths and the built-ins that take a real as an integer.
#pragma once

#include <climits>
#include <cstdint>

// Towards zero; out-of-range and NaN give the most negative value.
inline int32_t VM_Trunc32(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// The same for 64-bit integers.
inline int64_t VM_Trunc64(double d)
{
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// Towards zero, held at the ends of the range instead (NaN gives 0): for
// rates and counts where the nearest integer is the sound answer.
inline int32_t VM_TruncHeld32(double d)
{
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return d == d ? static_cast<int32_t>(d) : 0;
}

// The same for 64-bit integers (the ends are held a little inside the range,
// where a double still converts): frame numbers, which are then wrapped into
// the frames, read as drawing and the mask tests both read them.
inline int64_t VM_TruncHeld64(double d)
{
    constexpr double kEnd = 9.0e18;
    if (d >= kEnd) return static_cast<int64_t>(kEnd);
    if (d <= -kEnd) return -static_cast<int64_t>(kEnd);
    return d == d ? static_cast<int64_t>(d) : 0;
}

// Two's-complement integer arithmetic of script values: wraps instead of
// overflowing, and INT_MIN / -1 and INT_MIN % -1 give INT_MIN and 0 instead of
// trapping. Callers check a zero divisor themselves.
#pragma once

#include <cstdint>

// Signed overflow is undefined in C++, so these do the arithmetic on unsigned values, where it
// wraps: 2147483647 + 1 gives -2147483648.
inline int32_t Int32_WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Int32_WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t Int32_WrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int64_t Int64_WrapAdd(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
inline int64_t Int64_WrapSub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
inline int64_t Int64_WrapMul(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }

inline int32_t Int32_Div(int32_t a, int32_t b)
{
    if (b == 0) return 0;
    // Dividing by -1 is a negation, done by wrapping subtraction because the divide instruction
    // can trap on INT32_MIN / -1.
    if (b == -1) return Int32_WrapSub(0, a);
    // Truncates towards zero, so -7 / 2 is -3.
    return a / b;
}
inline int32_t Int32_Mod(int32_t a, int32_t b)
{
    if (b == 0 || b == -1) return 0;
    // The remainder takes the sign of a: -7 % 3 is -1.
    return a % b;
}
inline int64_t Int64_Div(int64_t a, int64_t b)
{
    if (b == 0) return 0;
    if (b == -1) return Int64_WrapSub(0, a);
    return a / b;
}
inline int64_t Int64_Mod(int64_t a, int64_t b)
{
    // A remainder by -1 is 0 for each a, so that division is skipped.
    if (b == 0 || b == -1) return 0;
    return a % b;
}

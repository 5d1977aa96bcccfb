// Type tests, conversions, method values and weak references; and the call of
// a callable value that the higher-order built-ins share.
#pragma once

#include <cstdint>

#include "core/RValue.h"

// Calls a method value with argc contiguous arguments (not copied); the return
// value lands in result. A value that is not a method value does nothing. A
// script exception thrown by the callee passes through.
void Method_CallWithArgs(CInstance* self, CInstance* other, RValue* result, const RValue* method, int32_t argc,
                         RValue* args);

// The function index of a method value: 100000 + script number, the built-in
// row of its native function, or -1.
int32_t Method_GetFunctionIndex(const RValue* method);

// Releases a small array of values when it goes out of scope (also when a
// callback throws).
struct RValueArrayGuard {
    RValue* values;
    int32_t count;
    ~RValueArrayGuard()
    {
        for (int32_t i = 0; i < count; ++i) RValue_Release(&values[i]);
    }
};

// Attaches the bodies of the type, method and weak-reference built-ins (the "Math.." area) to their names.
void Type_RegisterBuiltins();

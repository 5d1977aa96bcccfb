// Puts a native method on a struct as a member, the way the tests give a
// struct its own "valueOf" or "toString" (or any other method) over a
// built-in function of theirs.
#pragma once

#include <cstdint>

#include "core/FunctionTypes.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

// Put through the property protocol, not throwing; argc is the function's
// declared argument count.
inline void TestStruct_PutNative(ZBObjectBase* object, const char* name, TBuiltinFunction fn, int32_t argc = 0)
{
    RValue method;
    method.pObj = JS_NewBuiltinFunction(fn, argc, false);
    method.flags = 0;
    method.kind = VALUE_STRUCT;
    JS_PutProperty(object, name, &method, false);
}

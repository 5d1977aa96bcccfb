// Puts a native method on a struct as a member, the way the tests give a
// struct its own "valueOf" or "toString" (or any other method) over a
// built-in function of theirs.
#pragma once

#include <cstdint>

#include "core/Error.h"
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

// A valueOf that throws 7 as the script's throw statement does.
inline void TestStruct_ThrowSeven(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue thrown;
    RValue_InitReal(&thrown, 7);
    throw ZBTXSException(&thrown);
}

// A new struct whose valueOf throws: converting it raises a script exception.
inline RValue TestStruct_ThrowingValue()
{
    RValue v;
    RValue_InitUndefined(&v);
    TestStruct_PutNative(RValue_SetNewStruct(&v), "valueOf", TestStruct_ThrowSeven);
    return v;
}

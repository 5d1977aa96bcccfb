// Signatures of the native functions that scripts reach: built-ins and the two
// forms of compiled game functions.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// A built-in: the result arrives undefined; args are read, not released.
using TBuiltinFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// A compiled script (also getters and setters of property objects).
using TCompiledScript = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
// A compiled object event.
using TCompiledEvent = void (*)(CInstance* self, CInstance* other);

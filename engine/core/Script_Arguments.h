// The running script's argument pointers and count: set by the script calls
// around every call (and restored afterwards), read by the argument variables.
#pragma once

#include <cstdint>

struct RValue;

inline RValue** g_ScriptArguments = nullptr;
inline int32_t g_ScriptArgumentCount = 0;

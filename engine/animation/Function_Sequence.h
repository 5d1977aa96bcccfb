// The sequence and animation-curve asset built-ins (sequence_*, animcurve_*).
#pragma once

#include <cstdint>

struct RValue;
class CSequence;

void SequenceAssets_RegisterBuiltins();

// What the sequence built-ins share: the starting result with the argument
// count check ("<name>() - wrong number of arguments"), and a sequence
// argument named by asset index or by name (null for none).
bool SequenceArg_Begin(RValue& result, double start, int32_t argc, int32_t want, const char* name);
CSequence* SequenceArg_Sequence(RValue* args, int32_t i);

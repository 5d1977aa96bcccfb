// The number built-ins ("Math.." area of the built-in table, with the array,
// type and string built-ins): rounding, elementary functions, plane geometry
// in single precision, the comparison epsilon and the random built-ins.
//
// The direct forms are what compiled scripts call instead of going through the
// table; each shares its algorithm with its built-in twin, so a script draws the
// same random numbers and gets the same geometry either way.
#pragma once

#include <cstdint>

#include "core/Conversions.h"
#include "core/RValue.h"

// The tolerance of value comparisons in the math and array built-ins: the
// core's comparison epsilon, which only math_set_epsilon changes.
extern double& g_MathEpsilon;
// Set by rollback sessions: random_set_seed and randomize then report.
extern bool g_RandomSeedReadOnly;
// Filled by the runner: the frame count of a run that must repeat (input
// recorded or played back, frames on a virtual clock), -1 otherwise. With a
// frame count randomize seeds from it instead of the clock.
extern int64_t (*g_pRandomizeFrameSeed)();

// Shared algorithms.
// Integer draw for a non-zero bound m: [0, m) for positive m, (m, 0] for negative m;
// always two generator outputs.
int64_t Math_IntegerDraw(int64_t m);
// Index drawn by choose among n >= 1 values (one generator output).
int32_t Math_ChooseIndex(int32_t n);
double Math_Round(double x);

// Direct forms for compiled scripts.
RValue* Math_Choose(RValue* result, int32_t n, RValue** args);
double Math_Cos(double x);
double Math_DegToRad(double x);
double Math_IRandom(int64_t n);
double Math_IRandomRange(int64_t a, int64_t b);
float Math_LengthDirX(float length, float direction);
float Math_LengthDirY(float length, float direction);
RValue* Math_Max(RValue* result, int32_t n, RValue** args);
RValue* Math_Min(RValue* result, int32_t n, RValue** args);
float Math_PointDirection(float x1, float y1, float x2, float y2);
double Math_RandomRange(double a, double b);
double Math_Sign(double x);

// The 64-bit integer compiled code hands the integer forms: RValue_ToInt64,
// except that a number past the 64-bit range saturates as the built-ins'
// getter does. RValue_ToInt64 gives the lowest integer at both ends, which
// made irandom(1e300) draw negative numbers in compiled code only.
inline int64_t Math_DirectInt64(const RValue* v)
{
    return KindOf(v) == VALUE_NUMBER ? Real_SaturateToInt64(v->val) : RValue_ToInt64(v);
}

// Back to a fresh process's values: the epsilon, the read-only seed flag and
// the generator (the seed 0 state), so that a game the same process runs next
// does not take over the tolerance or the random sequence of the one before.
void Math_ResetState();
// Attaches the bodies of the number built-ins (the "Math.." area) to their names.
void Math_RegisterBuiltins();

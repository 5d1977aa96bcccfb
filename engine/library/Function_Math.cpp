/*
 * Implements the numeric, geometric and random functions of the script language and attaches them
 * to their names. Each table handler reads its arguments through the ZBGet getters and writes one
 * result, while the Math_ functions offer direct forms of some of them on native values. Where
 * both exist they go through the same helpers, so a change to a helper reaches both routes. The
 * random functions share one generator, which makes the number and order of draws part of their
 * behaviour. Math_ResetState puts the epsilon, the seed and the read-only flag back to their
 * starting values.
 */
#include "library/Function_Math.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "platform/Random.h"
#include "platform/Timing.h"

// A reference, not a copy: setting the epsilon here changes g_CompareEpsilon itself, and so
// whatever else compares with it.
double& g_MathEpsilon = g_CompareEpsilon;
bool g_RandomSeedReadOnly = false;
// Optional source for the seed that randomize uses. Both a null pointer and a negative return
// value make randomize fall back to the clock.
int64_t (*g_pRandomizeFrameSeed)() = nullptr;

namespace {

constexpr double kMathPi = 3.141592653589793;
constexpr double kStartEpsilon = 0.00001;
constexpr float kPiF = 3.1415927f;  // 0x40490FDB
constexpr float k180F = 180.0f;
constexpr float kSnapF = 0.0001f;

// Gives every handler the one signature the table expects, so each body can use result, args and
// argc by name. It is undefined again at the end of the file.
#define BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)


// Copies a value into the result, taking its reference.
void CopyArgument(RValue& result, const RValue* v)
{
    // The copy is taken before the result is released, because the source may be the result itself
    // or share its last reference; releasing first could free what is about to be copied.
    RValue copy;
    RValue_CopyConstruct(&copy, v);
    RValue_Release(&result);
    result = copy;
}

// ---- Single-precision geometry (shared with the direct forms) -------------------

float PointDirectionF(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    // Vertical lines are answered exactly instead of through atan2f and its rounding. The y axis
    // points down, so a target below (dy > 0) is at 270 and one above at 90; two equal points give
    // 0.
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        if (dy < 0.0f) return 90.0f;
        return 0.0f;
    }
    // atan2f measures with y downwards, from -180 to 180, and the next line flips this to
    // counterclockwise degrees from 0 up to 360. For (dx, dy) = (1, -1) it gives -45, which
    // becomes 45; for (1, 1) it gives 45, which becomes 315.
    float a = atan2f(dy, dx) * k180F / kPiF;
    return a <= 0.0f ? -a : 360.0f - a;
}

// Integer part when the fraction is below the threshold: removes the noise of
// cos/sin at the right angles.
float SnapF(float p)
{
    // Truncation goes towards zero, so only noise just beyond a whole number is removed: 2.00005
    // becomes 2, but 1.99995 has a fraction of 0.99995 and stays.
    float whole = truncf(p);
    return fabsf(p - whole) < kSnapF ? whole : p;
}

float LengthDirXF(float length, float direction)
{
    float r = direction * kPiF / k180F;
    return SnapF(length * cosf(r));
}

float LengthDirYF(float length, float direction)
{
    float r = direction * kPiF / k180F;
    // The sign is turned because y grows downwards: a length of 10 at direction 90 gives -10,
    // which is up.
    return SnapF(-(length * sinf(r)));
}

// ---- Aggregates ---------------------------------------------------------------

// Index of the argument whose real is strictly the largest (sign 1) or smallest
// (sign -1), earliest on ties.
template <typename ToReal>
int32_t PickExtreme(int32_t n, int sign, ToReal toReal)
{
    // Element 0 is read without a test, so n must be at least 1; the callers handle empty lists
    // first. A NaN never wins a comparison: a later one is passed over, while one in first place
    // stays picked.
    int32_t best = 0;
    double bestValue = toReal(0);
    for (int32_t i = 1; i < n; ++i) {
        double v = toReal(i);
        if (sign > 0 ? v > bestValue : v < bestValue) {
            best = i;
            bestValue = v;
        }
    }
    return best;
}

// The argument kinds the number getter reads as they are.
bool IsPlainNumber(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: return true;
    default: return false;
    }
}

// The pick of max or min over values handed as pointers, read as the built-in
// reads its arguments: plain numbers directly; with any other kind (a text, a
// struct) every value goes through the built-in's own getter under its name,
// so a compiled call picks what the table call picks and reports what it
// reports. The general conversion took "-5" or " 5" as a number, which the
// getter refuses and counts as 0.
int32_t PickExtremeOfValues(int32_t n, RValue** args, int sign, const char* twin)
{
    bool plain = true;
    for (int32_t i = 0; i < n && plain; ++i) plain = IsPlainNumber(args[i]);
    if (plain) return PickExtreme(n, sign, [&](int32_t i) { return RValue_ToReal(args[i]); });
    // Borrowed bit for bit, as the table hands a built-in its arguments.
    std::vector<RValue> local((size_t)n);
    for (int32_t i = 0; i < n; ++i) local[(size_t)i] = *args[i];
    // Puts the current built-in back when the function is left by any route, so the caller's name
    // is not lost after the getters have run under the twin's name.
    struct Restore {
        BuiltinFunctionEntry* saved;
        ~Restore() { g_CurrentBuiltin = saved; }
    } restore{g_CurrentBuiltin};
    const int32_t row = Function_FindBuiltin(twin);
    if (row >= 0) g_CurrentBuiltin = &g_BuiltinFunctions[row];
    // The getters read the local copies, but the index returned applies equally to args, from
    // which the callers copy the picked value.
    return PickExtreme(n, sign, [&](int32_t i) { return ZBGetReal(local.data(), i); });
}

int CompareMedian(const void* a, const void* b)
{
    // The sign is worked out by comparison instead of casting the difference to int, since 0.3
    // would be cut to 0 and two different values would count as equal.
    double d = *static_cast<const double*>(a) - *static_cast<const double*>(b);
    if (d < 0) return -1;
    if (d > 0 || d != d) return 1;
    return 0;
}

// The raw counter that randomize adds to the run clock.
int64_t RawCounterBase()
{
    // Read once, on the first call, and kept for the life of the process. The value is in
    // microseconds: seconds times 1000000 plus nanoseconds divided by 1000.
    static int64_t s_raw = [] {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
    }();
    return s_raw;
}

bool CheckInverseTrig(double x, const char* name)
{
    // Values a little outside -1 to 1 are let through, as rounding in a script's own arithmetic
    // can produce them. NaN fails both comparisons and is reported.
    if (x >= -1.0 - g_MathEpsilon && x <= 1.0 + g_MathEpsilon) return true;
    Error_Report("Error in function %s().", name);
    return false;
}

// Goes with CheckInverseTrig: with an epsilon of 0.00001 an input of 1.000005 is accepted, and
// without this clamp asin or acos would turn it into NaN.
double ClampUnit(double x) { return x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x); }

}  // namespace

// ---- Shared algorithms -------------------------------------------------------------

double Math_Round(double x)
{
    // Infinity and NaN are handed back unchanged, since converting them to an integer below would
    // be undefined.
    if (std::isinf(x) || std::isnan(x)) return x;
    double r = std::nearbyint(x);  // default rounding mode: ties to even
    // The limits are those of int64: 2^63 and above, or anything below -2^63, gives 0, while -2^63
    // itself still fits. Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and the
    // trip through int64 turns a negative zero, as from -0.4, into plain 0.
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return 0.0;
    return (double)(int64_t)r;
}

// Draws a whole number from 0 up to but not including m, on the side of zero that m lies on: m = 6
// gives 0 to 5, m = -6 gives -5 to 0. Two generator outputs are used even when m is 0, so the
// bound never changes how far the sequence moves.
int64_t Math_IntegerDraw(int64_t m)
{
    // The first output is the low half and the second the high half. Swapping the two draws would
    // change the results obtained from a given seed.
    uint64_t lo = Random_Next();
    bool negative = m < 0;
    uint64_t hi = Random_Next();
    uint64_t v = ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
    if (m == 0) return 0;
    // Negating in unsigned arithmetic keeps INT64_MIN valid: its magnitude, 2^63, does not fit in
    // int64.
    uint64_t magnitude = negative ? 0 - (uint64_t)m : (uint64_t)m;
    uint64_t r = v % magnitude;
    return negative ? (int64_t)(0 - r) : (int64_t)r;
}

int32_t Math_ChooseIndex(int32_t n)
{
    // n must be at least 1, which both callers check. The draw passes through float, which is
    // inexact above 2^24: 16777219 becomes 16777220. With n = 16777220 that would be one past the
    // end, hence the limit to n - 1.
    uint32_t drawn = Random_Int(n);
    int32_t i = (int32_t)floorf((float)drawn);
    return i > n - 1 ? n - 1 : i;
}

// ---- Direct forms -------------------------------------------------------------

RValue* Math_Choose(RValue* result, int32_t n, RValue** args)
{
    // An empty list gives 0 and makes no draw, the same as the table form, so both leave the
    // generator at the same point.
    if (n <= 0) {
        RValue_SetReal(result, 0.0);
        return result;
    }
    CopyArgument(*result, args[Math_ChooseIndex(n)]);
    return result;
}

double Math_Cos(double x) { return std::cos(x); }
double Math_DegToRad(double x) { return x * kMathPi / 180.0; }

// The bound n itself can be drawn: n = 5 makes m = 6 and gives 0 to 5, n = -3 makes m = -4 and
// gives -3 to 0. With n = 0, m is 1 and the result is always 0, though the generator still
// advances.
double Math_IRandom(int64_t n)
{
    // The bound one past n, in integers: made in doubles it rounds from 2^53
    // on, and the draw then missed n or went past it.
    int64_t m = n >= 0 ? (n == INT64_MAX ? INT64_MAX : n + 1) : (n == INT64_MIN ? INT64_MIN : n - 1);
    return (double)Math_IntegerDraw(m);
}

double Math_IRandomRange(int64_t a, int64_t b)
{
    int64_t lowest = a < b ? a : b;
    // The distance is taken in unsigned arithmetic because it can exceed int64: from INT64_MIN to
    // INT64_MAX it is 2^64 - 1.
    uint64_t span = a < b ? (uint64_t)b - (uint64_t)a : (uint64_t)a - (uint64_t)b;
    // The count of possible results, both ends included. For 3 and 7 the span is 4 and m is 5, so
    // r runs from 0 to 4 and the result from 3 to 7. Over the full int64 range the sum wraps to 0,
    // which stands for 2^64 below and must not reach the modulo.
    uint64_t m = span + 1;
    uint64_t r;
    if (m == 0 || m > (uint64_t)INT64_MAX) {
        // A span of 2^63 or more: a 63-bit draw would never reach the top
        // of the range, so the same two outputs form a full 64-bit draw.
        uint64_t lo = Random_Next();
        uint64_t hi = Random_Next();
        uint64_t v = (hi << 32) | lo;
        r = m == 0 ? v : v % m;
    } else {
        r = (uint64_t)Math_IntegerDraw((int64_t)m);
    }
    // Added unsigned so that no signed overflow can occur on the way; the wrapped sum lands back
    // in range, as -5 plus 7 gives 2. The final double is exact only up to 2^53 in magnitude.
    return (double)(int64_t)((uint64_t)lowest + r);
}

float Math_LengthDirX(float length, float direction) { return LengthDirXF(length, direction); }
float Math_LengthDirY(float length, float direction) { return LengthDirYF(length, direction); }

RValue* Math_Max(RValue* result, int32_t n, RValue** args)
{
    if (n <= 0) {
        RValue_SetReal(result, 0.0);
        return result;
    }
    // The picked argument is copied as a value and not as the number it was compared by, so an
    // int64 stays an int64.
    CopyArgument(*result, args[PickExtremeOfValues(n, args, 1, "max")]);
    return result;
}

RValue* Math_Min(RValue* result, int32_t n, RValue** args)
{
    if (n <= 0) {
        RValue_SetReal(result, 0.0);
        return result;
    }
    CopyArgument(*result, args[PickExtremeOfValues(n, args, -1, "min")]);
    return result;
}

float Math_PointDirection(float x1, float y1, float x2, float y2) { return PointDirectionF(x1, y1, x2, y2); }

double Math_RandomRange(double a, double b)
{
    // Exactly one draw is made whatever the bounds are. They may come in either order: for 10 and
    // 4, a draw of 0.5 gives 0.5 * 6 + 4 = 7.
    double r = Random_Real(1.0);
    const double low = b > a ? a : b, high = b > a ? b : a;
    const double span = high - low;
    // Finite bounds whose distance exceeds the largest double: the span is taken in
    // halves so the result stays between them instead of becoming infinite.
    if (std::isinf(span) && std::isfinite(low) && std::isfinite(high)) {
        // Each bound is halved before subtracting, so the difference cannot overflow. For -1.7e308
        // and 1.7e308 the half is 1.7e308; a draw of 0.5 then adds 0.85e308 twice to the low bound
        // and gives 0. Adding the two parts one after the other keeps the steps finite as well.
        const double half = high * 0.5 - low * 0.5;
        return (low + r * half) + r * half;
    }
    return r * span + low;
}

double Math_Sign(double x)
{
    // x != x holds only for NaN, which is therefore counted with the negative numbers.
    if (x < 0.0 || x != x) return -1.0;
    if (x == 0.0) return 0.0;
    return 1.0;
}

// ---- Built-ins: elementary functions ---------------------------------------------

BUILTIN(F_Abs) { RValue_SetReal(&result, std::fabs(ZBGetReal(args, 0))); }
BUILTIN(F_Round) { RValue_SetReal(&result, Math_Round(ZBGetReal(args, 0))); }
BUILTIN(F_Floor) { RValue_SetReal(&result, std::floor(ZBGetReal(args, 0))); }
BUILTIN(F_Ceil) { RValue_SetReal(&result, std::ceil(ZBGetReal(args, 0))); }
BUILTIN(F_Sign) { RValue_SetReal(&result, Math_Sign(ZBGetReal(args, 0))); }

BUILTIN(F_Frac)
{
    double x = ZBGetReal(args, 0);
    // Truncating keeps the sign of the input: -1.25 gives -0.25, where floor would give 0.75.
    RValue_SetReal(&result, x - std::trunc(x));
}

BUILTIN(F_Sqrt)
{
    double x = ZBGetReal(args, 0);
    // NaN needs its own test because the comparison with 0 below is false for it. Both refused
    // inputs report an error and give 0.
    if (x != x) {
        Error_Report("Cannot apply sqrt to NaN");
        RValue_SetReal(&result, 0.0);
        return;
    }
    if (x < 0.0) {
        Error_Report("Cannot apply sqrt to negative number.");
        RValue_SetReal(&result, 0.0);
        return;
    }
    RValue_SetReal(&result, std::sqrt(x));
}

BUILTIN(F_Sqr)
{
    double x = ZBGetReal(args, 0);
    RValue_SetReal(&result, x * x);
}

BUILTIN(F_Exp) { RValue_SetReal(&result, std::exp(ZBGetReal(args, 0))); }
// There is no range check as in sqrt: 0 gives negative infinity and a negative number gives NaN.
BUILTIN(F_Ln) { RValue_SetReal(&result, std::log(ZBGetReal(args, 0))); }
// Taken as a quotient of natural logarithms, so an exact power of two may come out a rounding step
// away from a whole number.
BUILTIN(F_Log2) { RValue_SetReal(&result, std::log(ZBGetReal(args, 0)) / std::log(2.0)); }
BUILTIN(F_Log10) { RValue_SetReal(&result, std::log10(ZBGetReal(args, 0))); }

BUILTIN(F_Logn)
{
    // The base comes first and the value second: logn(2, 8) is 3.
    double n = ZBGetReal(args, 0);
    double x = ZBGetReal(args, 1);
    RValue_SetReal(&result, std::log(x) / std::log(n));
}

BUILTIN(F_Power)
{
    const auto [x, n] = ZBGetReals<2>(args, 0);
    RValue_SetReal(&result, std::pow(x, n));
}
BUILTIN(F_Sin) { RValue_SetReal(&result, std::sin(ZBGetReal(args, 0))); }
BUILTIN(F_Cos) { RValue_SetReal(&result, Math_Cos(ZBGetReal(args, 0))); }
BUILTIN(F_Tan) { RValue_SetReal(&result, std::tan(ZBGetReal(args, 0))); }

BUILTIN(F_Arcsin)
{
    // The argument passes through single precision before the double asin, so 0.1 is evaluated as
    // about 0.1000000015; arccos keeps the full double.
    double x = (double)ZBGetFloat(args, 0);
    RValue_SetReal(&result, CheckInverseTrig(x, "arcsin") ? std::asin(ClampUnit(x)) : 0.0);
}

BUILTIN(F_Arccos)
{
    double x = ZBGetReal(args, 0);
    RValue_SetReal(&result, CheckInverseTrig(x, "arccos") ? std::acos(ClampUnit(x)) : 0.0);
}

BUILTIN(F_Arctan) { RValue_SetReal(&result, std::atan(ZBGetReal(args, 0))); }

BUILTIN(F_Arctan2)
{
    // The vertical part comes first, as in the C function; swapped arguments would mirror the
    // angle.
    double y = ZBGetReal(args, 0);
    double x = ZBGetReal(args, 1);
    RValue_SetReal(&result, std::atan2(y, x));
}

// Unlike the lengthdir functions, the degree forms do not snap their results, so dsin(180) is a
// tiny number of about 1.2e-16 and not 0.
BUILTIN(F_Dsin) { RValue_SetReal(&result, std::sin(ZBGetReal(args, 0) * kMathPi / 180.0)); }
BUILTIN(F_Dcos) { RValue_SetReal(&result, std::cos(ZBGetReal(args, 0) * kMathPi / 180.0)); }
BUILTIN(F_Dtan) { RValue_SetReal(&result, std::tan(ZBGetReal(args, 0) * kMathPi / 180.0)); }

BUILTIN(F_Darcsin)
{
    double x = ZBGetReal(args, 0);
    RValue_SetReal(&result, CheckInverseTrig(x, "arcsin") ? std::asin(ClampUnit(x)) * 180.0 / kMathPi : 0.0);
}

BUILTIN(F_Darccos)
{
    double x = ZBGetReal(args, 0);
    RValue_SetReal(&result, CheckInverseTrig(x, "arccos") ? std::acos(ClampUnit(x)) * 180.0 / kMathPi : 0.0);
}

BUILTIN(F_Darctan) { RValue_SetReal(&result, std::atan(ZBGetReal(args, 0)) * 180.0 / kMathPi); }

BUILTIN(F_Darctan2)
{
    double y = ZBGetReal(args, 0);
    double x = ZBGetReal(args, 1);
    RValue_SetReal(&result, std::atan2(y, x) * 180.0 / kMathPi);
}

BUILTIN(F_DegToRad) { RValue_SetReal(&result, Math_DegToRad(ZBGetReal(args, 0))); }
BUILTIN(F_RadToDeg) { RValue_SetReal(&result, ZBGetReal(args, 0) * 180.0 / kMathPi); }

BUILTIN(F_Clamp)
{
    double v = ZBGetReal(args, 0);
    double low = ZBGetReal(args, 1);
    double high = ZBGetReal(args, 2);
    if (v < low) v = low;
    // The upper bound is applied last and wins when the bounds are crossed: clamp(5, 10, 3) first
    // becomes 10 and then 3. A NaN value passes both tests unchanged.
    if (v > high) v = high;
    RValue_SetReal(&result, v);
}

BUILTIN(F_Lerp)
{
    double a = ZBGetReal(args, 0);
    double b = ZBGetReal(args, 1);
    double t = ZBGetReal(args, 2);
    // t is not limited to 0 to 1, so values outside it extrapolate: lerp(0, 10, 1.5) gives 15.
    RValue_SetReal(&result, t * (b - a) + a);
}

// ---- Aggregates ------------------------------------------------------------------

BUILTIN(F_Max)
{
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    CopyArgument(result, &args[PickExtreme(argc, 1, [&](int32_t i) { return ZBGetReal(args, i); })]);
}

BUILTIN(F_Min)
{
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    CopyArgument(result, &args[PickExtreme(argc, -1, [&](int32_t i) { return ZBGetReal(args, i); })]);
}

BUILTIN(F_Mean)
{
    // Besides settling the empty call, this keeps the division below from working on 0 / 0.
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < argc; ++i) sum += ZBGetReal(args, i);
    RValue_SetReal(&result, sum / argc);
}

BUILTIN(F_Median)
{
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    // Up to 64 values are sorted in this stack array; longer lists take scratch memory. If that
    // cannot be had, the function returns without touching the result.
    double local[64];
    double* values = argc <= 64 ? local : static_cast<double*>(Scratch_Alloc(argc * (int32_t)sizeof(double)));
    if (values == nullptr) return;
    for (int32_t i = 0; i < argc; ++i) values[i] = ZBGetReal(args, i);
    qsort(values, (size_t)argc, sizeof(double), CompareMedian);
    // With an even count this is the upper of the two middle values, not their average: 1, 2, 3, 4
    // gives index 2 and so 3.
    RValue_SetReal(&result, values[argc / 2]);
}

BUILTIN(F_Choose)
{
    if (argc <= 0) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    CopyArgument(result, &args[Math_ChooseIndex(argc)]);
}

// ---- Geometry --------------------------------------------------------------------

BUILTIN(F_PointDirection)
{
    float x1 = ZBGetFloat(args, 0), y1 = ZBGetFloat(args, 1), x2 = ZBGetFloat(args, 2), y2 = ZBGetFloat(args, 3);
    RValue_SetReal(&result, (double)PointDirectionF(x1, y1, x2, y2));
}

BUILTIN(F_PointDistance)
{
    float x1 = ZBGetFloat(args, 0), y1 = ZBGetFloat(args, 1), x2 = ZBGetFloat(args, 2), y2 = ZBGetFloat(args, 3);
    // Coordinates and differences are single precision, so whole units are no longer told apart
    // above 2^24; only the finished distance is widened to double.
    float dx = x2 - x1, dy = y2 - y1;
    RValue_SetReal(&result, (double)sqrtf(dx * dx + dy * dy));
}

BUILTIN(F_PointDistance3D)
{
    float x1 = ZBGetFloat(args, 0), y1 = ZBGetFloat(args, 1), z1 = ZBGetFloat(args, 2);
    float x2 = ZBGetFloat(args, 3), y2 = ZBGetFloat(args, 4), z2 = ZBGetFloat(args, 5);
    float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    RValue_SetReal(&result, (double)sqrtf(dx * dx + dy * dy + dz * dz));
}

BUILTIN(F_LengthDirX)
{
    float length = ZBGetFloat(args, 0), direction = ZBGetFloat(args, 1);
    RValue_SetReal(&result, (double)LengthDirXF(length, direction));
}

BUILTIN(F_LengthDirY)
{
    float length = ZBGetFloat(args, 0), direction = ZBGetFloat(args, 1);
    RValue_SetReal(&result, (double)LengthDirYF(length, direction));
}

BUILTIN(F_AngleDifference)
{
    float a = ZBGetFloat(args, 0), b = ZBGetFloat(args, 1);
    // The signed turn from b to a, from -180 up to but not including 180. The inner fmodf leaves a
    // value between -360 and 360, and adding 540 makes it positive so that the outer one yields 0
    // to 360. For a = 10 and b = 350: -340, then 200, then 20. An exact half turn comes out as
    // -180.
    RValue_SetReal(&result, (double)(fmodf(fmodf(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f));
}

BUILTIN(F_DotProduct)
{
    double x1 = ZBGetReal(args, 0), y1 = ZBGetReal(args, 1), x2 = ZBGetReal(args, 2), y2 = ZBGetReal(args, 3);
    RValue_SetReal(&result, x1 * x2 + y1 * y2);
}

BUILTIN(F_DotProduct3D)
{
    double x1 = ZBGetReal(args, 0), y1 = ZBGetReal(args, 1), z1 = ZBGetReal(args, 2);
    double x2 = ZBGetReal(args, 3), y2 = ZBGetReal(args, 4), z2 = ZBGetReal(args, 5);
    RValue_SetReal(&result, x1 * x2 + y1 * y2 + z1 * z2);
}

BUILTIN(F_DotProductNormalised)
{
    float x1 = ZBGetFloat(args, 0), y1 = ZBGetFloat(args, 1), x2 = ZBGetFloat(args, 2), y2 = ZBGetFloat(args, 3);
    float dot = x1 * x2 + y1 * y2;
    // Dividing by both lengths leaves the cosine of the angle between the vectors: for (3, 4) with
    // itself the dot product is 25, the lengths are 5 and 5, and the result is 1. This is worked
    // in float, while the plain dot product uses doubles.
    float lengths = sqrtf(x1 * x1 + y1 * y1) * sqrtf(x2 * x2 + y2 * y2);
    RValue_SetReal(&result, (double)(dot / lengths));
}

BUILTIN(F_DotProduct3DNormalised)
{
    float x1 = ZBGetFloat(args, 0), y1 = ZBGetFloat(args, 1), z1 = ZBGetFloat(args, 2);
    float x2 = ZBGetFloat(args, 3), y2 = ZBGetFloat(args, 4), z2 = ZBGetFloat(args, 5);
    float dot = x1 * x2 + y1 * y2 + z1 * z2;
    float lengths = sqrtf(x1 * x1 + y1 * y1 + z1 * z1) * sqrtf(x2 * x2 + y2 * y2 + z2 * z2);
    RValue_SetReal(&result, (double)(dot / lengths));
}

// ---- Epsilon ---------------------------------------------------------------------

BUILTIN(F_MathGetEpsilon) { RValue_SetReal(&result, g_MathEpsilon); }

BUILTIN(F_MathSetEpsilon)
{
    double e = ZBGetReal(args, 0);
    // Values outside 0 to 1, 1 itself and NaN are ignored without a report, and the old epsilon
    // stays. A request for 0 is stored as 1e-11, so the tolerance never becomes exactly zero by
    // this route.
    if (e >= 0.0 && e < 1.0) g_MathEpsilon = e == 0.0 ? 0.00000000001 : e;
}

// ---- Random numbers ------------------------------------------------------------------

BUILTIN(F_Random) { RValue_SetReal(&result, ZBGetReal(args, 0) * Random_Real(1.0)); }

BUILTIN(F_RandomRange)
{
    double a = ZBGetReal(args, 0);
    double b = ZBGetReal(args, 1);
    RValue_SetReal(&result, Math_RandomRange(a, b));
}

BUILTIN(F_IRandom) { RValue_SetReal(&result, Math_IRandom(ZBGetInt64(args, 0))); }

BUILTIN(F_IRandomRange)
{
    int64_t a = ZBGetInt64(args, 0);
    int64_t b = ZBGetInt64(args, 1);
    RValue_SetReal(&result, Math_IRandomRange(a, b));
}

BUILTIN(F_RandomSetSeed)
{
    uint32_t seed = ZBGetUint32(args, 0);
    if (g_RandomSeedReadOnly) Error_Report("The random number seed is set to be read-only");
    Random_SetSeed(seed);
    RValue_SetReal(&result, 0.0);
}

BUILTIN(F_RandomGetSeed) { RValue_SetReal(&result, (double)Random_GetSeed()); }

BUILTIN(F_Randomize)
{
    if (g_RandomSeedReadOnly) Error_Report("The random number seed is set to be read-only");
    // -1 marks the absence of a frame seed, so a missing hook and a hook that returns a negative
    // number both lead to the clock. Frame 0 is a valid seed source.
    const int64_t frame = g_pRandomizeFrameSeed ? g_pRandomizeFrameSeed() : -1;
    uint64_t t = frame >= 0 ? (uint64_t)frame : (uint64_t)(Timing_Time() + RawCounterBase());
    uint32_t high = (uint32_t)(uint64_t)((int64_t)t >> 32);
    // Folds the 64-bit time into 32 bits so that its quickly changing low bits also reach the top
    // of the seed. For t = 0x12345 the parts are 0x00012345, 0x1 and 0x23450000, which combine to
    // 0x23442344.
    uint32_t seed = (high + (uint32_t)t) ^ (uint32_t)((t >> 16) & 0xFFFF) ^ (uint32_t)(t << 16);
    Random_SetSeed(seed);
    // Every 32-bit seed fits a double exactly, so a script can keep this number and pass it to
    // random_set_seed to repeat the same sequence.
    RValue_SetReal(&result, (double)seed);
}

void Math_ResetState()
{
    // Written through the reference, so the general comparisons return to the starting tolerance
    // too. The frame seed hook is not reset here and stays as it was set.
    g_MathEpsilon = kStartEpsilon;
    g_RandomSeedReadOnly = false;
    Random_SetSeed(0);  // the start-up state: the words of seed 0, and seed 0
}

void Math_RegisterBuiltins()
{
    // The rows with -1 belong to the handlers that read argc and deal with an empty call
    // themselves. The others index args directly without looking at argc, so a row's count has to
    // match what its handler reads. Spelling variants such as randomize and randomise share one
    // handler.
    static const BuiltinFunctionRow kRows[] = {
        {"random", F_Random, 1},
        {"random_range", F_RandomRange, 2},
        {"irandom", F_IRandom, 1},
        {"irandom_range", F_IRandomRange, 2},
        {"random_set_seed", F_RandomSetSeed, 1},
        {"random_get_seed", F_RandomGetSeed, 0},
        {"randomize", F_Randomize, 0},
        {"randomise", F_Randomize, 0},
        {"abs", F_Abs, 1},
        {"round", F_Round, 1},
        {"floor", F_Floor, 1},
        {"ceil", F_Ceil, 1},
        {"sign", F_Sign, 1},
        {"frac", F_Frac, 1},
        {"sqrt", F_Sqrt, 1},
        {"sqr", F_Sqr, 1},
        {"exp", F_Exp, 1},
        {"ln", F_Ln, 1},
        {"log2", F_Log2, 1},
        {"log10", F_Log10, 1},
        {"sin", F_Sin, 1},
        {"cos", F_Cos, 1},
        {"tan", F_Tan, 1},
        {"arcsin", F_Arcsin, 1},
        {"arccos", F_Arccos, 1},
        {"arctan", F_Arctan, 1},
        {"arctan2", F_Arctan2, 2},
        {"dsin", F_Dsin, 1},
        {"dcos", F_Dcos, 1},
        {"dtan", F_Dtan, 1},
        {"darcsin", F_Darcsin, 1},
        {"darccos", F_Darccos, 1},
        {"darctan", F_Darctan, 1},
        {"darctan2", F_Darctan2, 2},
        {"degtorad", F_DegToRad, 1},
        {"radtodeg", F_RadToDeg, 1},
        {"power", F_Power, 2},
        {"logn", F_Logn, 2},
        {"min", F_Min, -1},
        {"max", F_Max, -1},
        {"mean", F_Mean, -1},
        {"median", F_Median, -1},
        {"choose", F_Choose, -1},
        {"clamp", F_Clamp, 3},
        {"lerp", F_Lerp, 3},
        {"point_distance", F_PointDistance, 4},
        {"point_direction", F_PointDirection, 4},
        {"lengthdir_x", F_LengthDirX, 2},
        {"lengthdir_y", F_LengthDirY, 2},
        {"point_distance_3d", F_PointDistance3D, 6},
        {"dot_product", F_DotProduct, 4},
        {"dot_product_normalised", F_DotProductNormalised, 4},
        {"dot_product_normalized", F_DotProductNormalised, 4},
        {"dot_product_3d", F_DotProduct3D, 6},
        {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
        {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6},
        {"math_set_epsilon", F_MathSetEpsilon, 1},
        {"math_get_epsilon", F_MathGetEpsilon, 0},
        {"angle_difference", F_AngleDifference, 2},
    };
    Function_Attach(kRows);
}

#undef BUILTIN

// Assignment arithmetic and integer comparisons that the compiled scripts call.
#include <climits>
#include <cstring>

#include "core/Conversions.h"
#include "core/Error.h"
#include "core/IntMath.h"
#include "core/RValue.h"
#include "platform/MemoryManager.h"

// Kinds other than a number go through RValue_ToReal, which may run game code for a struct, so a
// caller must copy what it needs from its left operand before calling this.
static inline double ReadReal(const RValue* v)
{
    return KindOf(v) == VALUE_NUMBER ? v->val : RValue_ToReal(v);
}

// The result comes in by value and the old content is released before the fields are overwritten,
// since the release still needs the old kind and payload. v must therefore hold a valid value on
// entry.
static void MakeNumber(RValue* v, double d)
{
    RValue_Release(v);
    v->val = d;
    v->kind = VALUE_NUMBER;
}

static void MakeInt64(RValue* v, int64_t i)
{
    RValue_Release(v);
    v->v64 = i;
    v->kind = VALUE_INT64;
}

static void MakeInt32(RValue* v, int32_t i)
{
    RValue_Release(v);
    v->v32 = i;
    v->kind = VALUE_INT32;
}

// A number or bool result, keeping that kind.
static void MakeReal(RValue* v, uint32_t kind, double d)
{
    RValue_Release(v);
    v->val = d;
    v->kind = kind;
}

// The right operand's conversion may run game code (a struct's valueOf) that
// assigns the left operand's variable: the operators read the left value
// before it and store the result with the Make* forms, which release
// whatever the variable holds by then.

void RValue_ReportBadOperands(const char* op, const RValue* lhs, const RValue* rhs)
{
    // The texts go also when making one raises (a struct's toString).
    struct Texts {
        // The destructor also runs on the normal path, after the explicit Free calls below, so
        // Free must accept a buffer that is already freed.
        TextBuffer l, r;
        ~Texts()
        {
            l.Free();
            r.Free();
        }
    } texts;
    texts.l.AppendValue(lhs);
    texts.r.AppendValue(rhs);
    // Copy the texts out so nothing is left to free when the report throws.
    char lt[256], rt[256];
    // Each text is cut to 255 characters plus the terminator, and a missing text prints as empty.
    snprintf(lt, sizeof lt, "%s", texts.l.text ? texts.l.text : "");
    snprintf(rt, sizeof rt, "%s", texts.r.text ? texts.r.text : "");
    texts.l.Free();
    texts.r.Free();
    Error_Report("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, lt, static_cast<int>(KindOf(lhs)), rt,
                 static_cast<int>(KindOf(rhs)));
}

// The kind of the left operand picks the case, and the right operand is converted to suit it. An
// int32 5 plus a number 2.5 becomes the number 7.5, while a number on the left stays a number. lhs
// is returned on every path, and it keeps its value when an error is reported and the report
// returns.
RValue* RValue_Add(RValue* lhs, const RValue* rhs)
{
    switch (KindOf(lhs)) {
    case VALUE_NUMBER:
    case VALUE_BOOL: {
        // Kind and value are both copied first, because ReadReal may run code that changes lhs. A
        // bool on the left stays a bool kind even when the sum is neither 0 nor 1.
        const uint32_t kind = KindOf(lhs);
        const double a = lhs->val;
        MakeReal(lhs, kind, a + ReadReal(rhs));
        break;
    }
    case VALUE_STRING:
        if (KindOf(rhs) == VALUE_STRING) {
            const char* a = RValue_GetText(lhs);
            const char* b = RValue_GetText(rhs);
            // Two long texts can together be longer than a string holds (its
            // length is an int32): reported, the left operand kept.
            const uint64_t total = uint64_t(a ? strlen(a) : 0) + uint64_t(b ? strlen(b) : 0);
            if (total > static_cast<uint64_t>(STRING_MOST_BYTES)) {
                Error_Report("+= : a text of %llu bytes is more than a string can hold",
                             static_cast<unsigned long long>(total));
                break;
            }
            char* joined = String_Concat(a ? a : "", b ? b : "");
            // Without the memory the left operand keeps its text.
            if (joined == nullptr) {
                Error_Report("+= : no memory for a text of %llu bytes", static_cast<unsigned long long>(total));
                break;
            }
            // The old text is released only after the join, because a was taken from lhs, and so
            // was b when a variable is added to itself.
            RValue_Release(lhs);
            RValue_InitStringOwned(lhs, joined);
        } else {
            Error_Report("unable to add a number to string");
        }
        break;
    case VALUE_INT32:
        if (KindOf(rhs) == VALUE_NUMBER) {
            // The fields can be overwritten without a release: an int32 owns nothing, and reading
            // a number operand runs no game code.
            lhs->val = static_cast<double>(lhs->v32) + rhs->val;
            lhs->kind = VALUE_NUMBER;
        } else if (KindOf(rhs) == VALUE_INT64) {
            // The int32 is widened before the addition, so 2147483647 plus an int64 1 gives
            // 2147483648 instead of wrapping.
            lhs->v64 = Int64_WrapAdd(static_cast<int64_t>(lhs->v32), rhs->v64);
            lhs->kind = VALUE_INT64;
        } else {
            // The left value is saved before the conversion of rhs. The sum stays an int32 and
            // wraps, so 2147483647 plus 1 gives -2147483648.
            const int32_t a = lhs->v32;
            MakeInt32(lhs, Int32_WrapAdd(a, RValue_ToInt32(rhs)));
        }
        break;
    case VALUE_INT64:
        if (KindOf(rhs) == VALUE_NUMBER) {
            // A double holds whole numbers exactly only up to 2 to the power 53, so an int64 of
            // 9007199254740993 enters this sum as 9007199254740992.
            lhs->val = static_cast<double>(lhs->v64) + rhs->val;
            lhs->kind = VALUE_NUMBER;
        } else {
            const int64_t a = lhs->v64;
            MakeInt64(lhs, Int64_WrapAdd(a, RValue_ToInt64(rhs)));
        }
        break;
    default:
        RValue_ReportBadOperands("+=", lhs, rhs);
        break;
    }
    return lhs;
}

// Adds a native operand, which needs no conversion and so cannot run game code; that is why the
// fields are changed in place without a release. d holds the operand in both modes, while i is
// read only when fromInt is set. An int32 7 plus the integer 3 stays an int32 10, but plus the
// real 3.0 it becomes the number 10.
static RValue* AddNumberOperand(RValue* lhs, double d, bool fromInt, int32_t i)
{
    switch (KindOf(lhs)) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        lhs->val += d;
        break;
    case VALUE_STRING:
        Error_Report("unable to add a number to string");
        break;
    case VALUE_INT32:
        if (fromInt) {
            lhs->v32 = Int32_WrapAdd(lhs->v32, i);
        } else {
            lhs->val = static_cast<double>(lhs->v32) + d;
            lhs->kind = VALUE_NUMBER;
        }
        break;
    case VALUE_INT64:
        if (fromInt) {
            lhs->v64 = Int64_WrapAdd(lhs->v64, static_cast<int64_t>(i));
        } else {
            lhs->val = static_cast<double>(lhs->v64) + d;
            lhs->kind = VALUE_NUMBER;
        }
        break;
    default: {
        // The report takes two values, so the operand is wrapped in a temporary number; an integer
        // operand is therefore shown as a number too.
        RValue rhs;
        RValue_InitReal(&rhs, d);
        RValue_ReportBadOperands("+=", lhs, &rhs);
        break;
    }
    }
    return lhs;
}

// The integer is passed in both forms: number and bool operands use the double, and integer
// operands use i, which keeps a large int64 exact.
RValue* RValue_AddInt(RValue* lhs, int32_t i)
{
    return AddNumberOperand(lhs, static_cast<double>(i), true, i);
}

RValue* RValue_AddReal(RValue* lhs, double d)
{
    return AddNumberOperand(lhs, d, false, 0);
}

// Follows the kind rules of RValue_Add except for text: a string on the left is converted to a
// number here, where addition would join it or report an error.
RValue* RValue_Sub(RValue* lhs, const RValue* rhs)
{
    switch (KindOf(lhs)) {
    case VALUE_NUMBER:
    case VALUE_BOOL: {
        const uint32_t kind = KindOf(lhs);
        const double a = lhs->val;
        MakeReal(lhs, kind, a - ReadReal(rhs));
        break;
    }
    case VALUE_STRING: {
        // Both operands are converted before MakeNumber releases the left text, so subtracting a
        // variable from itself still reads valid text twice.
        double a = RValue_ToReal(lhs);
        double b = RValue_ToReal(rhs);
        MakeNumber(lhs, a - b);
        break;
    }
    case VALUE_INT32:
        if (KindOf(rhs) == VALUE_NUMBER) {
            lhs->val = static_cast<double>(lhs->v32) - rhs->val;
            lhs->kind = VALUE_NUMBER;
        } else if (KindOf(rhs) == VALUE_INT64) {
            // Widening first keeps the difference in 64 bits: -2147483648 minus an int64 1 gives
            // -2147483649.
            lhs->v64 = Int64_WrapSub(static_cast<int64_t>(lhs->v32), rhs->v64);
            lhs->kind = VALUE_INT64;
        } else {
            const int32_t a = lhs->v32;
            MakeInt32(lhs, Int32_WrapSub(a, RValue_ToInt32(rhs)));
        }
        break;
    case VALUE_INT64:
        if (KindOf(rhs) == VALUE_NUMBER) {
            lhs->val = static_cast<double>(lhs->v64) - rhs->val;
            lhs->kind = VALUE_NUMBER;
        } else {
            const int64_t a = lhs->v64;
            MakeInt64(lhs, Int64_WrapSub(a, RValue_ToInt64(rhs)));
        }
        break;
    default:
        RValue_ReportBadOperands("-=", lhs, rhs);
        break;
    }
    return lhs;
}

// A numeric left operand with a text on the right repeats the text, so 3 times "ab" gives
// "ababab". The reverse order is not a repeat: a string on the left ends in the bad-operands
// report.
RValue* RValue_Mul(RValue* lhs, const RValue* rhs)
{
    uint32_t lk = KindOf(lhs), rk = KindOf(rhs);
    if (rk == VALUE_STRING && (lk == VALUE_NUMBER || lk == VALUE_INT32 || lk == VALUE_INT64 || lk == VALUE_BOOL)) {
        // The count is the left operand as an int32; zero or a negative count gives an empty
        // string.
        int32_t n = RValue_ToInt32(lhs);
        const char* piece = RValue_GetText(rhs);
        size_t len = piece ? strlen(piece) : 0;
        size_t total = (n > 0) ? len * static_cast<size_t>(n) : 0;
        // A longer text than a string holds cannot be made (the left
        // operand stays as it is when the report returns).
        if (total > static_cast<size_t>(STRING_MOST_BYTES)) {
            Error_Report("*= : %d copies of a %zu-byte text are more than a string can hold", n, len);
            return lhs;
        }
        // The new text is built in its own block, with one byte more for the terminator, before
        // lhs is touched, so a failed allocation leaves lhs as it was.
        char* text = static_cast<char*>(MEM_ALLOC(total + 1));
        if (text == nullptr) {
            Error_Report("*= : no memory for a text of %zu bytes", total);
            return lhs;
        }
        // Copy i starts at len times i, so with a 2-byte text the third copy starts at byte 4. The
        // test on len also keeps a null piece away from memcpy.
        for (int32_t i = 0; i < n && len > 0; ++i) memcpy(text + len * static_cast<size_t>(i), piece, len);
        text[total] = 0;
        RValue_Release(lhs);
        RValue_InitStringOwned(lhs, text);
        return lhs;
    }
    switch (lk) {
    case VALUE_NUMBER:
    case VALUE_BOOL: {
        const double a = lhs->val;
        MakeReal(lhs, lk, a * ReadReal(rhs));
        break;
    }
    case VALUE_INT32:
        if (rk == VALUE_INT32) {
            // Two int32 values multiply in 32 bits and wrap: 65536 times 65536 gives 0, while the
            // int64 case below gives 4294967296 for the same numbers.
            lhs->v32 = Int32_WrapMul(lhs->v32, rhs->v32);
        } else if (rk == VALUE_INT64) {
            lhs->v64 = Int64_WrapMul(static_cast<int64_t>(lhs->v32), rhs->v64);
            lhs->kind = VALUE_INT64;
        } else {
            // Any other right operand makes the result a number, so an int32 3 times 0.5 is 1.5.
            const double a = static_cast<double>(lhs->v32);
            MakeNumber(lhs, a * RValue_ToReal(rhs));
        }
        break;
    case VALUE_INT64:
        if (rk == VALUE_INT32) {
            lhs->v64 = Int64_WrapMul(lhs->v64, static_cast<int64_t>(rhs->v32));
        } else if (rk == VALUE_INT64) {
            lhs->v64 = Int64_WrapMul(lhs->v64, rhs->v64);
        } else {
            const double a = static_cast<double>(lhs->v64);
            MakeNumber(lhs, a * RValue_ToReal(rhs));
        }
        break;
    default:
        RValue_ReportBadOperands("*=", lhs, rhs);
        break;
    }
    return lhs;
}

// Integers divide as integers and give an integer, while a real on either side gives a real
// division: an int32 7 by the number 2 is 3.5. Only the integer paths test for a zero divisor,
// because integer division by zero is undefined in C++, whereas doubles follow the floating-point
// rules.
RValue* RValue_Div(RValue* lhs, const RValue* rhs)
{
    uint32_t lk = KindOf(lhs), rk = KindOf(rhs);
    switch (lk) {
    case VALUE_NUMBER:
    case VALUE_BOOL: {
        // A pointer divisor is refused before ReadReal gets to convert it, and lhs keeps its
        // value.
        if (rk == VALUE_PTR) {
            RValue_ReportBadOperands("/=", lhs, rhs);
            break;
        }
        const double a = lhs->val;
        MakeReal(lhs, lk, a / ReadReal(rhs));
        break;
    }
    case VALUE_STRING: {
        double a = RValue_ToReal(lhs);
        double b = RValue_ToReal(rhs);
        MakeNumber(lhs, a / b);
        break;
    }
    case VALUE_INT32:
        if (rk == VALUE_INT32) {
            if (rhs->v32 == 0) {
                // When the report returns, the left operand is left as it was.
                Error_Report("divide by zero");
                break;
            }
            lhs->v32 = Int32_Div(lhs->v32, rhs->v32);
        } else if (rk == VALUE_INT64) {
            if (rhs->v64 == 0) {
                Error_Report("divide by zero");
                break;
            }
            // An int64 divisor turns the result into an int64, even when the quotient would fit an
            // int32.
            MakeInt64(lhs, Int64_Div(static_cast<int64_t>(lhs->v32), rhs->v64));
        } else {
            const double a = static_cast<double>(lhs->v32);
            MakeNumber(lhs, a / RValue_ToReal(rhs));
        }
        break;
    case VALUE_INT64:
        if (rk == VALUE_PTR) {
            RValue_ReportBadOperands("/=", lhs, rhs);
        } else if (rk == VALUE_INT32 || rk == VALUE_INT64) {
            // The divisor is widened to 64 bits so that one zero test and one division serve both
            // integer kinds.
            int64_t d = (rk == VALUE_INT32) ? static_cast<int64_t>(rhs->v32) : rhs->v64;
            if (d == 0) {
                Error_Report("divide by zero");
                break;
            }
            lhs->v64 = Int64_Div(lhs->v64, d);
        } else {
            const double a = static_cast<double>(lhs->v64);
            MakeNumber(lhs, a / RValue_ToReal(rhs));
        }
        break;
    default:
        RValue_ReportBadOperands("/=", lhs, rhs);
        break;
    }
    return lhs;
}

// Adds one in place. Integers keep their kind and wrap, a text is converted to a number first, and
// a bool becomes a number, so true gives 2; RValue_Add would keep the bool kind.
RValue* RValue_Increment(RValue* lhs)
{
    switch (KindOf(lhs)) {
    case VALUE_STRING: {
        double a = RValue_ToReal(lhs);
        MakeNumber(lhs, a + 1.0);
        break;
    }
    case VALUE_INT32:
        lhs->v32 = Int32_WrapAdd(lhs->v32, 1);
        break;
    case VALUE_INT64:
        lhs->v64 = Int64_WrapAdd(lhs->v64, 1);
        break;
    case VALUE_BOOL:
        lhs->val += 1.0;
        lhs->kind = VALUE_NUMBER;
        break;
    case VALUE_NUMBER:
        lhs->val += 1.0;
        break;
    default:
        // There is only one operand, so it is reported as both sides.
        RValue_ReportBadOperands("++", lhs, lhs);
        break;
    }
    return lhs;
}

// out is constructed, not assigned: whatever it held is not released, so pass storage that owns
// nothing. It must also not be the same value as b, which is read after out is written. If the
// addition reports an error and returns, out holds the copy of a.
RValue* RValue_Plus(RValue* out, const RValue* a, const RValue* b)
{
    RValue_CopyConstruct(out, a);
    return RValue_Add(out, b);
}

RValue* RValue_PlusInt(RValue* out, const RValue* a, int32_t i)
{
    RValue_CopyConstruct(out, a);
    return RValue_AddInt(out, i);
}

// The integer is wrapped as a real before the subtraction, so an int32 left operand gives a number
// here, while RValue_PlusInt keeps it an int32.
RValue* RValue_MinusInt(RValue* out, const RValue* a, int32_t i)
{
    RValue_CopyConstruct(out, a);
    RValue n;
    RValue_InitRealFromInt(&n, i);
    return RValue_Sub(out, &n);
}

// ---------------------------------------------------------------------------
// Comparisons

static int32_t CompareInt(const RValue* a, int32_t i, bool ordering)
{
    // The integer is compared as a real under the shared epsilon. With ordering set, the callers
    // read -1, 0 and 1 as less, equal and greater, and test for those exact codes so that any
    // other result makes every ordering test false.
    RValue n;
    RValue_InitRealFromInt(&n, i);
    return RValue_Compare(a, &n, g_CompareEpsilon, ordering);
}

bool RValue_Equals(const RValue* a, const RValue* b)
{
    return RValue_Compare(a, b, g_CompareEpsilon, false) == 0;
}

bool RValue_EqualsInt(const RValue* a, int32_t i)
{
    return CompareInt(a, i, false) == 0;
}

// Tests against the fixed real -0.2 through the same epsilon as the other comparisons, so a value
// need not match it bit for bit.
bool RValue_EqualsConstant(const RValue* a)
{
    RValue n;
    RValue_InitReal(&n, -0.2);
    return RValue_Compare(a, &n, g_CompareEpsilon, false) == 0;
}

// Every result other than 0 counts as unequal, which makes this the exact opposite of
// RValue_EqualsInt.
bool RValue_NotEqualsInt(const RValue* a, int32_t i)
{
    return CompareInt(a, i, false) != 0;
}

bool RValue_LessInt(const RValue* a, int32_t i)
{
    return CompareInt(a, i, true) == -1;
}

bool RValue_LessEqualInt(const RValue* a, int32_t i)
{
    int32_t r = CompareInt(a, i, true);
    return r == -1 || r == 0;
}

bool RValue_GreaterInt(const RValue* a, int32_t i)
{
    return CompareInt(a, i, true) == 1;
}

// Two tests for exact codes are used instead of negating a less-than, since a result outside -1, 0
// and 1 must not count as greater or equal.
bool RValue_GreaterEqual(const RValue* a, const RValue* b)
{
    int32_t r = RValue_Compare(a, b, g_CompareEpsilon, true);
    return r == 0 || r == 1;
}

bool RValue_GreaterEqualInt(const RValue* a, int32_t i)
{
    int32_t r = CompareInt(a, i, true);
    return r == 0 || r == 1;
}

int32_t RValue_ToInt32Wrapper(const RValue* v)
{
    return RValue_ToInt32(v);
}

bool RValue_ToBoolWrapper(const RValue* v)
{
    return RValue_ToBool(v);
}

// Does the same as ReadReal but is visible to other files; SaveReader::Next uses it to turn each
// buffer value it reads into a double.
double RValue_AsReal(const RValue* v)
{
    return KindOf(v) == VALUE_NUMBER ? v->val : RValue_ToReal(v);
}

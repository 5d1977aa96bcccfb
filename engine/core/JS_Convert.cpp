#include "core/JS_Convert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <double-conversion/double-to-string.h>

#include "core/Conversions.h"
#include "core/Error.h"
#include "core/MachineStack.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"

static bool IsPrimitiveKind(uint32_t k)
{
    return k == VALUE_NUMBER || k == VALUE_STRING || k == VALUE_UNDEFINED || k == VALUE_INT32 || k == VALUE_INT64 ||
           k == VALUE_NULL || k == VALUE_BOOL || k == VALUE_REF;
}

static double QuietNaN()
{
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

static void SetNumber(RValue* out, double d)
{
    RValue_Release(out);
    RValue_InitReal(out, d);
}

// ---------------------------------------------------------------------------
// Number text

const char* Number_ToShortestText(double d, char* buffer, int32_t size)
{
    if (std::isnan(d)) {
        snprintf(buffer, static_cast<size_t>(size), "NaN");
        return buffer;
    }
    if (std::isinf(d)) {
        snprintf(buffer, static_cast<size_t>(size), d < 0 ? "-Infinity" : "Infinity");
        return buffer;
    }
    if (d == 0.0) {
        snprintf(buffer, static_cast<size_t>(size), "0");
        return buffer;
    }
    // Shortest round-tripping digits, then laid out as the engine always has:
    // exponent form when the point is 4 or more places left of the digits or
    // more than 5 places right of the last digit; the exponent has at least two
    // digits and no plus sign.
    char digits[32];
    bool sign = false;
    int length = 0, point = 0;
    double_conversion::DoubleToStringConverter::DoubleToAscii(
        d, double_conversion::DoubleToStringConverter::SHORTEST, 0, digits, sizeof digits, &sign, &length, &point);
    char out[64];
    char* b = out;
    if (sign) *b++ = '-';
    if (point <= -4 || point > length + 5) {
        *b++ = digits[0];
        if (length > 1) {
            *b++ = '.';
            memcpy(b, digits + 1, static_cast<size_t>(length - 1));
            b += length - 1;
        }
        *b++ = 'e';
        int e = point - 1;
        if (e < 0) {
            *b++ = '-';
            e = -e;
        }
        b += snprintf(b, 8, "%02d", e);
    } else if (point <= 0) {
        *b++ = '0';
        *b++ = '.';
        for (int i = point; i < 0; ++i) *b++ = '0';
        memcpy(b, digits, static_cast<size_t>(length));
        b += length;
    } else {
        for (int i = 0; i < length; ++i) {
            *b++ = digits[i];
            if (i + 1 == point && i + 1 < length) *b++ = '.';
        }
        for (int i = length; i < point; ++i) *b++ = '0';
    }
    *b = 0;
    snprintf(buffer, static_cast<size_t>(size), "%s", out);
    return buffer;
}

// ---------------------------------------------------------------------------
// To primitive

// Tries one member name for JS_DefaultValue: 0 found a primitive, 1 failed, 2 unwinding.
static int32_t TryMember(ZBObjectBase* object, RValue* out, const char* name)
{
    // A member that converts its own struct again (a valueOf calling real()
    // on it) is reported before the conversions run out of machine stack.
    if (!MachineStack_HasRoom()) {
        Error_Report("Stack overflow detected - %s", name);
        return JS_STATUS_FAILED;
    }
    RValue member;
    JS_GetPropertyHook(object, &member, name);
    if (KindOf(&member) == VALUE_UNSET && object->m_prototype) {
        RValue_Release(&member);
        JS_GetProperty(object->m_prototype, &member, name);
    }
    // An accessor pair gives its getter's result (its slots hold accessor
    // values, as @@NewProperty@@ makes them).
    if (KindOf(&member) == VALUE_STRUCT && member.pObj && member.pObj->m_kind == OBJECT_KIND_ACCESSOR_PAIR) {
        RValue got;
        RValue_InitUndefined(&got);
        JS_CallAccessorGetter(object, &got, &member);
        RValue_Release(&member);
        member = got;
    }
    uint32_t k = KindOf(&member);
    if (k == VALUE_STRUCT && member.pObj && member.pObj->m_kind == OBJECT_KIND_METHOD) {
        RValue result;
        RValue_InitUndefined(&result);
        int32_t status = JS_CallMethod(object, object, &result, member.pObj, 0, nullptr);
        RValue_Release(&member);
        if (status == JS_STATUS_UNWINDING) {
            RValue_Release(&result);
            return JS_STATUS_UNWINDING;
        }
        if (IsPrimitiveKind(KindOf(&result))) {
            RValue_Release(out);
            *out = result;
            return JS_STATUS_DONE;
        }
        RValue_Release(&result);
        return JS_STATUS_FAILED;
    }
    if (!IsPrimitiveKind(k) && k != VALUE_UNSET && k != VALUE_STRUCT)
        Error_Report("unhandled type for JS_IsCallable %d", static_cast<int>(k));
    RValue_Release(&member);
    return JS_STATUS_FAILED;
}

int32_t JS_DefaultValue(ZBObjectBase* object, RValue* out, uint32_t hint)
{
    bool isDate = object->m_className && strcmp(object->m_className, "Date") == 0;
    bool stringOrder = hint == VALUE_STRING || (hint != VALUE_NUMBER && hint != VALUE_INT32 && hint != VALUE_INT64 && isDate);
    if (!stringOrder) {
        int32_t s = TryMember(object, out, "valueOf");
        if (s == JS_STATUS_UNWINDING || s == JS_STATUS_DONE) return s;
        SetNumber(out, QuietNaN());
        return JS_STATUS_DONE;
    }
    int32_t s = TryMember(object, out, "toString");
    if (s != JS_STATUS_FAILED) return s;
    s = TryMember(object, out, "valueOf");
    return s;
}

int32_t JS_ToPrimitive(RValue* out, const RValue* value, uint32_t hint)
{
    uint32_t k = KindOf(value);
    if (IsPrimitiveKind(k)) {
        if (out != value) {
            RValue copy;
            RValue_CopyConstruct(&copy, value);
            RValue_Release(out);
            *out = copy;
        }
        return JS_STATUS_DONE;
    }
    if (k == VALUE_STRUCT && value->pObj) return JS_DefaultValue(value->pObj, out, hint);
    // The text keeps the name the conversion goes by in the design (engine/README.md).
    Error_Report("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(k));
    return JS_STATUS_FAILED;
}

// ---------------------------------------------------------------------------
// To number

// Decodes one UTF-8 code point at p (1 to 4 bytes by the lead byte), never past end.
static uint32_t DecodeUtf8(const unsigned char* p, const unsigned char* end, int* size)
{
    unsigned char c = p[0];
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (p + n > end) n = 1;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    *size = n;
    return cp;
}

static const unsigned char* SkipWhiteSpace(const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        int n = 1;
        uint32_t cp = DecodeUtf8(p, end, &n);
        if (!Char_IsWhiteSpace(cp)) break;
        p += n;
    }
    return p;
}

static void StringToNumber(RValue* out, const char* text, bool int64Flag)
{
    if (text == nullptr) text = "";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + strlen(text);
    p = SkipWhiteSpace(p, end);
    if (p == end) {
        SetNumber(out, 0.0);
        return;
    }
    const char* s = reinterpret_cast<const char*>(p);
    const char* after = nullptr;
    double result = 0.0;
    bool asInt64 = false;
    int64_t integer = 0;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        const char* q = s + 2;
        uint64_t n = 0;
        while (Char_IsHexDigit(static_cast<unsigned char>(*q), 16)) {
            char c = *q++;
            int digit = (c >= '0' && c <= '9') ? c - '0' : (c | 0x20) - 'a' + 10;
            n = (n << 4) | static_cast<uint64_t>(digit);
        }
        if (q == s + 2) {
            SetNumber(out, QuietNaN());
            return;
        }
        integer = static_cast<int64_t>(n);
        asInt64 = int64Flag || integer < INT32_MIN || integer > INT32_MAX;
        result = static_cast<double>(integer);
        after = q;
    } else if (strncmp(s, "+Infinity", 9) == 0) {
        result = INFINITY;
        after = s + 9;
    } else if (strncmp(s, "-Infinity", 9) == 0) {
        result = -INFINITY;
        after = s + 9;
    } else if (strncmp(s, "Infinity", 8) == 0) {
        result = INFINITY;
        after = s + 8;
    } else if (s[0] == '+' || s[0] == '-' || s[0] == '.' || (s[0] >= '0' && s[0] <= '9')) {
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        char* e = nullptr;
        result = strtod_l(s, &e, c);
        if (e != s) after = e;
    }
    if (after == nullptr || SkipWhiteSpace(reinterpret_cast<const unsigned char*>(after), end) != end) {
        SetNumber(out, QuietNaN());
        return;
    }
    RValue_Release(out);
    if (asInt64) RValue_InitInt64(out, integer);
    else RValue_InitReal(out, result);
}

int32_t JS_ToNumber(RValue* out, const RValue* value, bool int64Flag)
{
    switch (KindOf(value)) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        SetNumber(out, value->val);
        return JS_STATUS_DONE;
    case VALUE_INT32:
    case VALUE_REF:
        SetNumber(out, static_cast<double>(value->v32));
        return JS_STATUS_DONE;
    case VALUE_INT64:
        if (int64Flag) {
            int64_t i = value->v64;
            RValue_Release(out);
            RValue_InitInt64(out, i);
        } else {
            SetNumber(out, static_cast<double>(value->v64));
        }
        return JS_STATUS_DONE;
    case VALUE_NULL:
    case VALUE_UNDEFINED:
        SetNumber(out, 0.0);
        return JS_STATUS_DONE;
    case VALUE_STRING: {
        // The text may belong to out itself: keep a reference while parsing.
        RValue keep;
        RValue_CopyConstruct(&keep, value);
        StringToNumber(out, RValue_GetText(&keep), int64Flag);
        RValue_Release(&keep);
        return JS_STATUS_DONE;
    }
    case VALUE_STRUCT: {
        // An instance is its id (what its "id" variable reads), not the
        // primitive form a struct would take.
        if (value->pObj && ZBObject_IsInstance(value->pObj)) {
            const int32_t row = Variable_BuiltIn_Find("id");
            if (row >= 0 && row < g_BuiltinVariableCount && g_BuiltinVariables[row].getter) {
                RValue id;
                RValue_InitUndefined(&id);
                g_BuiltinVariables[row].getter(reinterpret_cast<CInstance*>(value->pObj), NO_ARRAY_INDEX, &id);
                const int32_t s = KindOf(&id) == VALUE_STRUCT ? JS_STATUS_FAILED : JS_ToNumber(out, &id, int64Flag);
                RValue_Release(&id);
                return s;
            }
        }
        RValue prim;
        RValue_InitUndefined(&prim);
        int32_t s = JS_ToPrimitive(&prim, value, VALUE_NUMBER);
        if (s != JS_STATUS_DONE) {
            RValue_Release(&prim);
            return s;
        }
        s = (KindOf(&prim) == VALUE_STRUCT) ? JS_STATUS_FAILED : JS_ToNumber(out, &prim, int64Flag);
        RValue_Release(&prim);
        return s;
    }
    default:
        return JS_STATUS_DONE;
    }
}

// ---------------------------------------------------------------------------
// To string, bool, integers

int32_t JS_ToString(RValue* out, const RValue* value)
{
    char buf[256];
    RValue_Release(out);
    RValue_InitUnset(out);
    switch (KindOf(value)) {
    case VALUE_NUMBER:
        RValue_InitString(out, Number_ToShortestText(value->val, buf, sizeof buf));
        return JS_STATUS_DONE;
    case VALUE_INT32:
    case VALUE_REF:
        RValue_InitString(out, Number_ToShortestText(static_cast<double>(value->v32), buf, sizeof buf));
        return JS_STATUS_DONE;
    case VALUE_INT64:
        RValue_InitString(out, Number_ToShortestText(static_cast<double>(value->v64), buf, sizeof buf));
        return JS_STATUS_DONE;
    case VALUE_STRING:
        RValue_CopyConstruct(out, value);
        return JS_STATUS_DONE;
    case VALUE_UNDEFINED:
        RValue_InitString(out, "undefined");
        return JS_STATUS_DONE;
    case VALUE_NULL:
        RValue_InitString(out, "null");
        return JS_STATUS_DONE;
    case VALUE_BOOL:
        RValue_InitString(out, value->val == 0.0 ? "false" : "true");
        return JS_STATUS_DONE;
    case VALUE_STRUCT: {
        RValue prim;
        RValue_InitUndefined(&prim);
        int32_t s = JS_ToPrimitive(&prim, value, VALUE_STRING);
        if (s == JS_STATUS_DONE) s = (KindOf(&prim) == VALUE_STRUCT) ? JS_STATUS_FAILED : JS_ToString(out, &prim);
        RValue_Release(&prim);
        return s;
    }
    default:
        RValue_InitString(out, "[[unknown]]");
        return JS_STATUS_DONE;
    }
}

bool JS_ToBoolean(const RValue* value)
{
    switch (KindOf(value)) {
    case VALUE_NUMBER:
        return !(value->val == 0.0 || std::isnan(value->val));
    case VALUE_INT32:
    case VALUE_REF:
        return value->v32 != 0;
    case VALUE_INT64:
        return value->v64 != 0;
    case VALUE_STRING: {
        const char* t = RValue_GetText(value);
        return t != nullptr && t[0] != 0;
    }
    case VALUE_BOOL:
        return value->val != 0.0;
    case VALUE_STRUCT:
        return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return false;
    default:
        Error_Report("unhandled type (%d) for JS_ToBoolean", static_cast<int>(KindOf(value)));
        return false;
    }
}

// The number of a converted value (an int64 result as its integer).
static double NumberOf(const RValue* v)
{
    return KindOf(v) == VALUE_INT64 ? static_cast<double>(v->v64) : v->val;
}

static int32_t ToInteger32(RValue* out, const RValue* value, bool isUnsigned)
{
    RValue n;
    RValue_InitUndefined(&n);
    int32_t s = JS_ToNumber(&n, value, false);
    if (s != JS_STATUS_DONE) {
        RValue_Release(&n);
        return s;
    }
    double d = NumberOf(&n);
    RValue_Release(&n);
    double r = 0.0;
    if (!(std::isnan(d) || std::isinf(d) || d == 0.0)) {
        double whole = isUnsigned ? std::trunc(d) : std::copysign(std::floor(std::fabs(d)), d);
        // Reduce modulo 2^32 exactly (values beyond 64 bits included).
        double m = std::fmod(whole, 4294967296.0);
        if (m < 0) m += 4294967296.0;
        if (!isUnsigned && m >= 2147483648.0) m -= 4294967296.0;
        r = m;
    }
    SetNumber(out, r);
    return JS_STATUS_DONE;
}

int32_t JS_ToInt32(RValue* out, const RValue* value)
{
    return ToInteger32(out, value, false);
}

int32_t JS_ToUint32(RValue* out, const RValue* value)
{
    return ToInteger32(out, value, true);
}

// ---------------------------------------------------------------------------
// Comparisons

static bool SameKindLooseEquals(const RValue* a, const RValue* b)
{
    switch (KindOf(a)) {
    case VALUE_NUMBER:
        return !std::isnan(a->val) && !std::isnan(b->val) && a->val == b->val;
    case VALUE_STRING: {
        const char* x = RValue_GetText(a);
        const char* y = RValue_GetText(b);
        return strcmp(x ? x : "", y ? y : "") == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_STRUCT:
        return a->pObj == b->pObj;
    case VALUE_BOOL:
        return a->val == b->val;
    default:
        return false;
    }
}

int32_t JS_LooseEquals(RValue* out, const RValue* a0, const RValue* b0)
{
    RValue a, b;
    RValue_CopyConstruct(&a, a0);
    RValue_CopyConstruct(&b, b0);
    // The copies are released also when a conversion's report leaves.
    const RValue_ReleasePair held{&a, &b};
    int32_t status = JS_STATUS_DONE;
    bool result = false;
    // Each step converts one side; at most a few rounds before the kinds agree.
    for (int32_t round = 0; round < 8; ++round) {
        uint32_t ka = KindOf(&a), kb = KindOf(&b);
        if (ka == kb) {
            result = SameKindLooseEquals(&a, &b);
            break;
        }
        if ((ka == VALUE_NUMBER && kb == VALUE_STRING) || kb == VALUE_BOOL) {
            RValue t;
            RValue_InitUndefined(&t);
            status = JS_ToNumber(&t, &b, false);
            if (status == JS_STATUS_FAILED) Error_Report("Failed to convert right-hand-side of == to a number.");
            RValue_Release(&b);
            b = t;
        } else if ((ka == VALUE_STRING && kb == VALUE_NUMBER) || ka == VALUE_BOOL) {
            RValue t;
            RValue_InitUndefined(&t);
            status = JS_ToNumber(&t, &a, false);
            if (status == JS_STATUS_FAILED) Error_Report("Failed to convert left-hand-side of == to a number.");
            RValue_Release(&a);
            a = t;
        } else if ((ka == VALUE_UNDEFINED && kb == VALUE_NULL) || (ka == VALUE_NULL && kb == VALUE_UNDEFINED)) {
            result = true;
            break;
        } else if ((ka == VALUE_NUMBER || ka == VALUE_STRING) && kb == VALUE_STRUCT) {
            RValue t;
            RValue_InitUndefined(&t);
            status = JS_ToPrimitive(&t, &b, VALUE_NUMBER);
            if (status == JS_STATUS_FAILED) Error_Report("Failed to convert right-hand-side of == to a primitive.");
            RValue_Release(&b);
            b = t;
        } else if (ka == VALUE_STRUCT && (kb == VALUE_NUMBER || kb == VALUE_STRING)) {
            RValue t;
            RValue_InitUndefined(&t);
            status = JS_ToPrimitive(&t, &a, VALUE_NUMBER);
            if (status == JS_STATUS_FAILED) status = JS_ToPrimitive(&t, &a, VALUE_NUMBER);
            if (status == JS_STATUS_FAILED) Error_Report("Failed to convert left-hand-side of == to a primitive.");
            RValue_Release(&a);
            a = t;
        } else {
            result = false;
            break;
        }
        if (status != JS_STATUS_DONE) break;
    }
    if (status != JS_STATUS_DONE) return status;
    RValue_Release(out);
    RValue_InitBool(out, result ? 1 : 0);
    return JS_STATUS_DONE;
}

static bool IsNumericKind(uint32_t k)
{
    return k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF;
}

// The number a value of a numeric kind holds, read by this module's own
// conversion: Conversions calls this module for structs, so it is not
// included here.
static double NumericValue(const RValue* v)
{
    RValue n;
    RValue_InitUndefined(&n);
    JS_ToNumber(&n, v, false);
    return NumberOf(&n);
}

bool JS_StrictEquals(const RValue* a, const RValue* b)
{
    uint32_t ka = KindOf(a), kb = KindOf(b);
    if (ka != kb && !(IsNumericKind(ka) && IsNumericKind(kb))) return false;
    switch (ka) {
    case VALUE_NUMBER: {
        double y = NumericValue(b);
        if (std::isnan(a->val) || std::isnan(y)) return false;
        return a->val == y;
    }
    case VALUE_BOOL:
        return NumericValue(b) == a->val;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_STRING: {
        const char* x = RValue_GetText(a);
        const char* y = RValue_GetText(b);
        return strcmp(x ? x : "", y ? y : "") == 0;
    }
    case VALUE_STRUCT:
        return a->pObj == b->pObj;
    default:
        return false;
    }
}

// 1 when x orders before y by code points, 0 otherwise.
static int32_t StringLess(const char* x, const char* y)
{
    size_t lx = strlen(x), ly = strlen(y);
    if (lx >= ly && strncmp(x, y, ly) == 0) return 0;  // y is a prefix of x
    if (ly >= lx && strncmp(x, y, lx) == 0) return 1;  // x is a prefix of y
    const unsigned char* p = reinterpret_cast<const unsigned char*>(x);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(y);
    const unsigned char* pe = p + lx;
    const unsigned char* qe = q + ly;
    while (p < pe && q < qe) {
        int np = 1, nq = 1;
        uint32_t cp = DecodeUtf8(p, pe, &np);
        uint32_t cq = DecodeUtf8(q, qe, &nq);
        if (cp != cq) return cp < cq ? 1 : 0;
        p += np;
        q += nq;
    }
    Error_Report("I don't think we should get here...");
    return 1;
}

int32_t JS_LessThan(RValue* out, const RValue* x, const RValue* y, bool leftFirst)
{
    RValue_Release(out);
    RValue_InitReal(out, 0.0);
    RValue px, py;
    RValue_InitUndefined(&px);
    RValue_InitUndefined(&py);
    // The primitives are released also when the second conversion's report
    // leaves (the first may hold a text by then).
    const RValue_ReleasePair held{&px, &py};
    int32_t s1, s2;
    if (leftFirst) {
        s1 = JS_ToPrimitive(&px, x, VALUE_NUMBER);
        s2 = s1 == JS_STATUS_UNWINDING ? s1 : JS_ToPrimitive(&py, y, VALUE_NUMBER);
    } else {
        s2 = JS_ToPrimitive(&py, y, VALUE_NUMBER);
        s1 = s2 == JS_STATUS_UNWINDING ? s2 : JS_ToPrimitive(&px, x, VALUE_NUMBER);
    }
    int32_t status = JS_STATUS_DONE;
    if (s1 == JS_STATUS_UNWINDING || s2 == JS_STATUS_UNWINDING) {
        status = JS_STATUS_UNWINDING;
    } else if (s1 == JS_STATUS_FAILED || s2 == JS_STATUS_FAILED) {
        Error_Report("Comparison failed to convert left argument to primitive value.");
        return JS_STATUS_FAILED;
    } else if (KindOf(&px) == VALUE_STRING && KindOf(&py) == VALUE_STRING) {
        const char* a = RValue_GetText(&px);
        const char* b = RValue_GetText(&py);
        out->val = StringLess(a ? a : "", b ? b : "");
    } else {
        RValue nx, ny;
        RValue_InitUndefined(&nx);
        RValue_InitUndefined(&ny);
        const RValue_ReleasePair numbers{&nx, &ny};
        status = JS_ToNumber(&nx, &px, false);
        if (status == JS_STATUS_DONE) status = JS_ToNumber(&ny, &py, false);
        if (status == JS_STATUS_DONE) {
            double a = NumberOf(&nx), b = NumberOf(&ny);
            if (std::isnan(a) || std::isnan(b)) {
                RValue_InitUndefined(out);
            } else {
                double r;
                if (a == b) r = 0;
                else if (a == INFINITY) r = 0;
                else if (b == INFINITY) r = 1;
                else if (b == -INFINITY) r = 0;
                else if (a == -INFINITY) r = 1;
                else r = a < b ? 1 : 0;
                out->val = r;
            }
        }
    }
    return status;
}

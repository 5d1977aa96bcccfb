/*
 * Converts script values between kinds by JavaScript-like rules and builds equality and ordering
 * on those conversions. A struct first becomes a primitive by calling its valueOf or toString, and
 * the number, string and comparison routines then work on that primitive, so script code can run
 * in the middle of them. Routines that can run script hand back a JS_STATUS code: done, failed, or
 * unwinding, which has to be passed up without further conversions. Results go into an RValue the
 * caller has already initialised, since its old content is released before the new one goes in.
 */
#include "core/JS_Convert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <double-conversion/double-to-string.h>

#include "core/Error.h"
#include "core/MachineStack.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"

// Code points above 160 whose general category is Mc, Zs, Zl, Zp, Cc, Cf, Cs or Co
// (Unicode 14 character database).
static const uint32_t s_wideWhiteSpace[][2] = {
    {0xAD, 0xAD}, {0x600, 0x605}, {0x61C, 0x61C}, {0x6DD, 0x6DD}, {0x70F, 0x70F}, {0x890, 0x891},
    {0x8E2, 0x8E2}, {0x903, 0x903}, {0x93B, 0x93B}, {0x93E, 0x940}, {0x949, 0x94C}, {0x94E, 0x94F},
    {0x982, 0x983}, {0x9BE, 0x9C0}, {0x9C7, 0x9C8}, {0x9CB, 0x9CC}, {0x9D7, 0x9D7}, {0xA03, 0xA03},
    {0xA3E, 0xA40}, {0xA83, 0xA83}, {0xABE, 0xAC0}, {0xAC9, 0xAC9}, {0xACB, 0xACC}, {0xB02, 0xB03},
    {0xB3E, 0xB3E}, {0xB40, 0xB40}, {0xB47, 0xB48}, {0xB4B, 0xB4C}, {0xB57, 0xB57}, {0xBBE, 0xBBF},
    {0xBC1, 0xBC2}, {0xBC6, 0xBC8}, {0xBCA, 0xBCC}, {0xBD7, 0xBD7}, {0xC01, 0xC03}, {0xC41, 0xC44},
    {0xC82, 0xC83}, {0xCBE, 0xCBE}, {0xCC0, 0xCC4}, {0xCC7, 0xCC8}, {0xCCA, 0xCCB}, {0xCD5, 0xCD6},
    {0xD02, 0xD03}, {0xD3E, 0xD40}, {0xD46, 0xD48}, {0xD4A, 0xD4C}, {0xD57, 0xD57}, {0xD82, 0xD83},
    {0xDCF, 0xDD1}, {0xDD8, 0xDDF}, {0xDF2, 0xDF3}, {0xF3E, 0xF3F}, {0xF7F, 0xF7F}, {0x102B, 0x102C},
    {0x1031, 0x1031}, {0x1038, 0x1038}, {0x103B, 0x103C}, {0x1056, 0x1057}, {0x1062, 0x1064}, {0x1067, 0x106D},
    {0x1083, 0x1084}, {0x1087, 0x108C}, {0x108F, 0x108F}, {0x109A, 0x109C}, {0x1680, 0x1680}, {0x1715, 0x1715},
    {0x1734, 0x1734}, {0x17B6, 0x17B6}, {0x17BE, 0x17C5}, {0x17C7, 0x17C8}, {0x180E, 0x180E}, {0x1923, 0x1926},
    {0x1929, 0x192B}, {0x1930, 0x1931}, {0x1933, 0x1938}, {0x1A19, 0x1A1A}, {0x1A55, 0x1A55}, {0x1A57, 0x1A57},
    {0x1A61, 0x1A61}, {0x1A63, 0x1A64}, {0x1A6D, 0x1A72}, {0x1B04, 0x1B04}, {0x1B35, 0x1B35}, {0x1B3B, 0x1B3B},
    {0x1B3D, 0x1B41}, {0x1B43, 0x1B44}, {0x1B82, 0x1B82}, {0x1BA1, 0x1BA1}, {0x1BA6, 0x1BA7}, {0x1BAA, 0x1BAA},
    {0x1BE7, 0x1BE7}, {0x1BEA, 0x1BEC}, {0x1BEE, 0x1BEE}, {0x1BF2, 0x1BF3}, {0x1C24, 0x1C2B}, {0x1C34, 0x1C35},
    {0x1CE1, 0x1CE1}, {0x1CF7, 0x1CF7}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064}, {0x2066, 0x206F},
    {0x3000, 0x3000}, {0x302E, 0x302F}, {0xA823, 0xA824}, {0xA827, 0xA827}, {0xA880, 0xA881}, {0xA8B4, 0xA8C3},
    {0xA952, 0xA953}, {0xA983, 0xA983}, {0xA9B4, 0xA9B5}, {0xA9BA, 0xA9BB}, {0xA9BE, 0xA9C0}, {0xAA2F, 0xAA30},
    {0xAA33, 0xAA34}, {0xAA4D, 0xAA4D}, {0xAA7B, 0xAA7B}, {0xAA7D, 0xAA7D}, {0xAAEB, 0xAAEB}, {0xAAEE, 0xAAEF},
    {0xAAF5, 0xAAF5}, {0xABE3, 0xABE4}, {0xABE6, 0xABE7}, {0xABE9, 0xABEA}, {0xABEC, 0xABEC}, {0xD800, 0xF8FF},
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x11000, 0x11000}, {0x11002, 0x11002}, {0x11082, 0x11082}, {0x110B0, 0x110B2},
    {0x110B7, 0x110B8}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x1112C, 0x1112C}, {0x11145, 0x11146}, {0x11182, 0x11182},
    {0x111B3, 0x111B5}, {0x111BF, 0x111C0}, {0x111CE, 0x111CE}, {0x1122C, 0x1122E}, {0x11232, 0x11233}, {0x11235, 0x11235},
    {0x112E0, 0x112E2}, {0x11302, 0x11303}, {0x1133E, 0x1133F}, {0x11341, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134D},
    {0x11357, 0x11357}, {0x11362, 0x11363}, {0x11435, 0x11437}, {0x11440, 0x11441}, {0x11445, 0x11445}, {0x114B0, 0x114B2},
    {0x114B9, 0x114B9}, {0x114BB, 0x114BE}, {0x114C1, 0x114C1}, {0x115AF, 0x115B1}, {0x115B8, 0x115BB}, {0x115BE, 0x115BE},
    {0x11630, 0x11632}, {0x1163B, 0x1163C}, {0x1163E, 0x1163E}, {0x116AC, 0x116AC}, {0x116AE, 0x116AF}, {0x116B6, 0x116B6},
    {0x11720, 0x11721}, {0x11726, 0x11726}, {0x1182C, 0x1182E}, {0x11838, 0x11838}, {0x11930, 0x11935}, {0x11937, 0x11938},
    {0x1193D, 0x1193D}, {0x11940, 0x11940}, {0x11942, 0x11942}, {0x119D1, 0x119D3}, {0x119DC, 0x119DF}, {0x119E4, 0x119E4},
    {0x11A39, 0x11A39}, {0x11A57, 0x11A58}, {0x11A97, 0x11A97}, {0x11C2F, 0x11C2F}, {0x11C3E, 0x11C3E}, {0x11CA9, 0x11CA9},
    {0x11CB1, 0x11CB1}, {0x11CB4, 0x11CB4}, {0x11D8A, 0x11D8E}, {0x11D93, 0x11D94}, {0x11D96, 0x11D96}, {0x11EF5, 0x11EF6},
    {0x13430, 0x13438}, {0x16F51, 0x16F87}, {0x16FF0, 0x16FF1}, {0x1BCA0, 0x1BCA3}, {0x1D165, 0x1D166}, {0x1D16D, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
};

// True when c is a digit of base n in either letter case; a base above 16 is clamped so the scan
// stays inside the tables. The zero byte never matches, so it ends a digit loop over a terminated
// text.
bool Char_IsHexDigit(uint32_t c, int32_t n)
{
    static const char lower[] = "0123456789abcdef";
    static const char upper[] = "0123456789ABCDEF";
    if (n > 16) n = 16;
    for (int32_t i = 0; i < n; ++i)
        if (c == static_cast<uint32_t>(lower[i]) || c == static_cast<uint32_t>(upper[i])) return true;
    return false;
}

// Wider than the usual notion of white space: besides spaces and line breaks it accepts the
// combining marks, format characters and private-use code points in the table. A leading U+FEFF,
// for instance, is skipped before a number.
bool Char_IsWhiteSpace(uint32_t c)
{
    if (c == 32 || (c >= 9 && c <= 13) || c == 160 || c == 8232) return true;
    if (c <= 160 || c > 0x10FFFF) return false;
    size_t lo = 0, hi = sizeof s_wideWhiteSpace / sizeof s_wideWhiteSpace[0];
    // Binary search over the half-open range lo to hi. It depends on the table's ranges being in
    // ascending order without overlap, so a new range has to go in at its sorted place.
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (c < s_wideWhiteSpace[mid][0]) hi = mid;
        else if (c > s_wideWhiteSpace[mid][1]) lo = mid + 1;
        else return true;
    }
    return false;
}

static bool IsPrimitiveKind(uint32_t k)
{
    return k == VALUE_NUMBER || k == VALUE_STRING || k == VALUE_UNDEFINED || k == VALUE_INT32 || k == VALUE_INT64 ||
           k == VALUE_NULL || k == VALUE_BOOL || k == VALUE_REF;
}

static double QuietNaN()
{
    // One fixed NaN, exponent and mantissa bits all set and sign clear, so conversions that give
    // up store the same bit pattern. memcpy moves the bits without breaking the aliasing rules.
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
    // Negative zero compares equal to 0.0 as well, so it prints without a sign.
    if (d == 0.0) {
        snprintf(buffer, static_cast<size_t>(size), "0");
        return buffer;
    }
    // Shortest round-tripping digits, then laid out as the engine always has:
    // exponent form when the point is 4 or more places left of the digits or
    // more than 5 places right of the last digit; the exponent has at least two
    // digits and no plus sign.
    char digits[32];
    // The value is 0.digits times 10 to the power point: 1.5 gives digits 15 with point 1, and
    // 0.0001 gives digit 1 with point -3. The digits carry neither sign nor decimal point; both
    // are added below.
    bool sign = false;
    int length = 0, point = 0;
    double_conversion::DoubleToStringConverter::DoubleToAscii(
        d, double_conversion::DoubleToStringConverter::SHORTEST, 0, digits, sizeof digits, &sign, &length, &point);
    char out[64];
    char* b = out;
    if (sign) *b++ = '-';
    // 0.00001 has digit 1 and point -4, so it becomes 1e-05, while 0.0001 with point -3 stays
    // plain. On the large side 1000000 has point 7, more than 1 + 5, and becomes 1e06, but 1200000
    // has two digits with point 7 and stays plain.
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
        // The shortest digits drop the trailing zeros of whole numbers: 1200 comes as 12 with
        // point 4 and gets two zeros back here.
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
    // Only an unset result sends the lookup on to the prototype. A member found on the object
    // wins, even one that turns out not to be callable.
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
        // Unwinding has to go straight up: treated as a failure, it would let JS_DefaultValue call
        // the second member while script is being left.
        if (status == JS_STATUS_UNWINDING) {
            RValue_Release(&result);
            return JS_STATUS_UNWINDING;
        }
        // A method that returns a struct counts as failed, so the caller can fall back on the
        // other member. On success out takes over result, which is therefore not released.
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

// Picks the order in which valueOf and toString are tried. A string hint starts with toString, the
// three number hints with valueOf, and any other hint with valueOf unless the class name is Date.
int32_t JS_DefaultValue(ZBObjectBase* object, RValue* out, uint32_t hint)
{
    bool isDate = object->m_className && strcmp(object->m_className, "Date") == 0;
    bool stringOrder = hint == VALUE_STRING || (hint != VALUE_NUMBER && hint != VALUE_INT32 && hint != VALUE_INT64 && isDate);
    if (!stringOrder) {
        int32_t s = TryMember(object, out, "valueOf");
        if (s == JS_STATUS_UNWINDING || s == JS_STATUS_DONE) return s;
        // In number order toString is not tried: a struct without a usable valueOf becomes NaN and
        // the conversion still counts as done. Only the string order can report failure.
        SetNumber(out, QuietNaN());
        return JS_STATUS_DONE;
    }
    int32_t s = TryMember(object, out, "toString");
    if (s != JS_STATUS_FAILED) return s;
    s = TryMember(object, out, "valueOf");
    return s;
}

// Primitives are copied unchanged and the hint is ignored for them; it matters for structs, where
// it sets the order of the member calls. Unset values and structs with a null object are reported
// and fail.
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
    // The lead byte's top bits give the length: 110 means two bytes, 1110 three, 11110 four. Other
    // bytes, a stray continuation byte included, are taken alone with their own value, so a caller
    // moves forward each time.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (p + n > end) n = 1;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    // Each following byte adds six bits: E2 80 A8 gives 2, then 0x80, then 0x2028, the line
    // separator.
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

// Parses the whole text or gives NaN: white space around the number is allowed, other leftovers
// are not, so 12 followed by a space is 12 and 12px is NaN. Empty, blank or null text is 0.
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
            // Setting bit 0x20 lowers the letter, so F and f both give 15.
            int digit = (c >= '0' && c <= '9') ? c - '0' : (c | 0x20) - 'a' + 10;
            n = (n << 4) | static_cast<uint64_t>(digit);
        }
        if (q == s + 2) {
            SetNumber(out, QuietNaN());
            return;
        }
        integer = static_cast<int64_t>(n);
        // 0x7FFFFFFF fits an int32 and becomes a real, while 0x80000000 is 2147483648 and becomes
        // an int64 even when int64Flag is false.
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
        // The C locale keeps the dot as decimal separator whatever locale the process runs in. It
        // is created on first use and kept for later calls.
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        char* e = nullptr;
        result = strtod_l(s, &e, c);
        // e stays at s when nothing could be read, as for a lone sign or dot; after is then still
        // null and the text ends up as NaN.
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

// For the kinds listed the result is a real, except where an int64 survives: from an int64 value
// when int64Flag is set, or from hex text. out may be the same RValue as value, since the cases
// read what they need before releasing out.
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
        // The recursion goes one level deep, because a struct is refused first. A valueOf that
        // returns the text 0x10 gives 16 this way.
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
    // out is emptied before value is read, so the two must be different RValues. It stays unset
    // when a struct cannot be converted.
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
        // The string hint makes toString go first, with valueOf as the fallback; a number from
        // either then goes through this function again to become text.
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

// No script runs here: a struct is true whatever its valueOf would return. Text is judged by being
// non-empty, not by its content, so the strings 0 and false are both true.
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
    // Hex text such as 0x80000000 yields an int64 even from a call with int64Flag false, so
    // reading val alone would not be enough. v must be a result of JS_ToNumber.
    return KindOf(v) == VALUE_INT64 ? static_cast<double>(v->v64) : v->val;
}

// Wraps to 32 bits rather than clamping. NaN, infinities and zero give 0, and the result is stored
// as a real, not as an int32 value. out is written only when the conversion succeeds.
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
        // fmod keeps the sign of its operand, so negatives are shifted up first: -1 becomes
        // 4294967295, which the unsigned form keeps. The signed form then moves the upper half
        // down: 4294967295 goes back to -1, and 3000000000 becomes -1294967296.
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
    // Both sides must have the same kind, as only a's is looked at. Structs are equal only when
    // they are the same object, and a null text equals an empty one.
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

// Converts one side per round until the kinds agree, then compares. It works on copies, so the
// conversions do not replace the operands, and out is written only on success.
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
        // A bool on the right turns into a number whatever stands on the left. For the text 5
        // against true, this gives 1, the next round turns the text into 5, and the third compares
        // 5 with 1 and gives false.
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
            // null and undefined equal each other without conversion. Against 0 neither is equal,
            // since that pair falls through to the last branch.
            result = true;
            break;
        } else if ((ka == VALUE_NUMBER || ka == VALUE_STRING) && kb == VALUE_STRUCT) {
            RValue t;
            RValue_InitUndefined(&t);
            // With the number hint, a struct without a usable valueOf turns into NaN here, which
            // then equals nothing.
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
        // Stops before another round could call script again after a failed or unwinding
        // conversion.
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

// Converts neither text nor structs, so no script runs. Different kinds can match only when both
// are numeric: a real 1 on the left equals an int32 1 or a true on the right, but not the text 1.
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
    // Equal texts stop here too and give 0, so a text does not order before itself.
    if (lx >= ly && strncmp(x, y, ly) == 0) return 0;  // y is a prefix of x
    if (ly >= lx && strncmp(x, y, lx) == 0) return 1;  // x is a prefix of y
    const unsigned char* p = reinterpret_cast<const unsigned char*>(x);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(y);
    const unsigned char* pe = p + lx;
    const unsigned char* qe = q + ly;
    // Neither text is a prefix of the other now, so in well-formed UTF-8 some code point within
    // the shorter length decides: the text 10 orders before 9 because 0x31 is below 0x39.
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

// Leaves 1, 0 or, when a side is NaN, undefined in out, so a caller that negates the result has to
// check for undefined first. leftFirst sets which operand's valueOf runs first: computing a > b as
// b < a with leftFirst false still converts a first.
int32_t JS_LessThan(RValue* out, const RValue* x, const RValue* y, bool leftFirst)
{
    // out is overwritten before the operands are read, so it must be neither x nor y.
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
        // While the first conversion is unwinding the second must not start, because it could call
        // script again.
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
        // Two texts compare as text, so 10 is less than 9 here; with a number on either side both
        // become numbers and it is not.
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
                // Equality comes first, so two infinities of the same sign give 0 before the
                // one-sided infinity tests are reached.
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

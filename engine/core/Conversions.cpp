/*
 * Turns a tagged RValue into one machine type, compares two values and hashes one. Each conversion
 * switches on the value's kind: texts go through the parsers here, and a struct is first reduced
 * by JS_ToNumber and its result converted once more. Kinds without a conversion are passed to
 * Error_Report, which throws or shows the error but merely sets a flag and returns while
 * g_ErrorSuppress is set, so the 0 or false after it is a real result that callers can receive.
 * Text is parsed in the C locale.
 */
#include "core/Conversions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <strings.h>

#include "core/Array.h"
#include "core/Error.h"
#include "core/JS_Convert.h"

// RValue_Compare does not read this itself; its caller passes the epsilon in.
double g_CompareEpsilon = 1e-05;

// The conversion of the machine's truncating instruction: NaN and values
// outside the range give the lowest integer.
static int32_t TruncToInt32(double d)
{
    // The negated test also catches NaN, which fails both comparisons. The lower limit is one
    // below INT32_MIN because -2147483648.5 still truncates into range. The cast is undefined in
    // C++ for values that do not fit, so it must stay behind this test.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

static int64_t TruncToInt64(double d)
{
    // Here the lower limit itself is included: doubles of this size have no fraction part. The
    // upper one is 2^63, as INT64_MAX has no exact double.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

static locale_t CLocale()
{
    // Created on first use and kept for the life of the process. With it the decimal point stays
    // '.' whatever setlocale was given.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// ---------------------------------------------------------------------------
// Text parsers

bool String_ToNumber(const char* text, double* out)
{
    *out = 0.0;
    // The result is already 0 here, so a failed parse leaves 0 behind.
    if (text == nullptr) return false;
    // At least one binary digit must follow the prefix: "0b101" gives 5, while "0b2" goes on to
    // strtod_l, which reads just the "0" and succeeds with 0. Past 64 digits the leading ones are
    // shifted out, and 64 ones give -1 through the signed cast.
    if (text[0] == '0' && text[1] == 'b' && (text[2] == '0' || text[2] == '1')) {
        uint64_t n = 0;
        const char* p = text + 2;
        while (*p == '0' || *p == '1') n = (n << 1) | static_cast<uint64_t>(*p++ - '0');
        *out = static_cast<double>(static_cast<int64_t>(n));
        return true;
    }
    char* end = nullptr;
    // Leading blanks are skipped and trailing characters ignored, so "12abc" gives 12.
    double d = strtod_l(text, &end, CLocale());
    if (end != text) {
        *out = d;
        return true;
    }
    // The text form of a reference: "ref 25" gives 25, and "ref " without a number after it fails.
    if (strncmp(text, "ref ", 4) == 0) {
        const char* rest = text + 4;
        d = strtod_l(rest, &end, CLocale());
        *out = (end != rest) ? d : 0.0;
        return end != rest;
    }
    return false;
}

// Reads leading digits and stops at the first other character, so "1e3" gives 1 where
// String_ToNumber gives 1000. Here "0b2" fails, as no digit of base 2 follows the prefix. A number
// too large for 64 bits becomes the nearest end of the range, as strtoll does.
static bool ParseInteger(const char* text, int64_t* out)
{
    *out = 0;
    if (text == nullptr) return false;
    const char* start = text;
    int base = 10;
    if (text[0] == '0' && text[1] == 'b') {
        start = text + 2;
        base = 2;
    }
    char* end = nullptr;
    long long n = strtoll_l(start, &end, base, CLocale());
    if (end == start) return false;
    *out = n;
    return true;
}

bool String_ToInt64(const char* text, int64_t* out)
{
    return ParseInteger(text, out);
}

bool String_ToInt32(const char* text, int32_t* out)
{
    int64_t n = 0;
    bool ok = ParseInteger(text, &n);
    // Clamps instead of cutting bits off: "3000000000" gives 2147483647. After a failed parse n is
    // 0.
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    *out = static_cast<int32_t>(n);
    return ok;
}

// The return value tells whether the text was understood, not what it means: "false" returns true
// with *out false. Numbers are tried first, and one has to be above 0.5 to count as true, so "0.5"
// is false and "1" is true.
bool String_ToBool(const char* text, bool* out)
{
    *out = false;
    double d = 0.0;
    if (String_ToNumber(text, &d)) {
        *out = d > 0.5;
        return true;
    }
    // A null text also fails in String_ToNumber and has to be stopped before strcasecmp reads it.
    if (text == nullptr) return false;
    if (strcasecmp(text, "true") == 0) {
        *out = true;
        return true;
    }
    if (strcasecmp(text, "false") == 0) return true;
    return false;
}

bool Real_IsInfOrNaN(double d)
{
    // An exponent field of all ones marks both infinities and every NaN.
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    return ((bits >> 52) & 0x7FF) == 0x7FF;
}

// ---------------------------------------------------------------------------
// CRC-32 table (reflected polynomial 0xEDB88320), built at start-up.

struct Crc32Table {
    // Entry i is what byte i becomes after eight single-bit steps, which lets Crc32_Update take a
    // whole byte at a time.
    uint32_t entries[256];
    Crc32Table()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            entries[i] = c;
        }
    }
};
// Filled by a constructor at start-up, so static initialisers of other source files cannot count
// on its contents.
static const Crc32Table s_crcTable;

// crc is the running state: passing the last result back in continues the walk over the next
// block. A length of 0 or less returns it unchanged.
uint32_t Crc32_Update(uint32_t crc, const void* data, int64_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (int64_t i = 0; i < length; ++i) crc = s_crcTable.entries[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// ---------------------------------------------------------------------------
// Conversions

// A struct converts through the script's to-number conversion (valueOf,
// then toString) into out, then again; false when that did not complete.
static bool StructToNumber(const RValue* v, RValue* out)
{
    // Gives out a valid value before the conversion writes to it.
    RValue_InitUndefined(out);
    return JS_ToNumber(out, v, false) == JS_STATUS_DONE;
}

double RValue_ToReal(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        return v->val;
    case VALUE_STRING: {
        const char* text = RValue_GetText(v);
        // A value without text is 0 and is not reported, unlike a text that does not parse.
        if (text == nullptr) return 0.0;
        double d = 0.0;
        if (!String_ToNumber(text, &d)) {
            Error_Report("unable to convert string \"%s\" to number", text);
            return 0.0;
        }
        return d;
    }
    case VALUE_STRUCT: {
        RValue n;
        if (!StructToNumber(v, &n)) return 0.0;
        // A result that is still a struct counts as 0, which keeps the recursion to one further
        // level. The release comes after the read because n may hold a string.
        double d = (KindOf(&n) == VALUE_STRUCT) ? 0.0 : RValue_ToReal(&n);
        RValue_Release(&n);
        return d;
    }
    case VALUE_INT32:
    case VALUE_REF:
        return static_cast<double>(v->v32);
    case VALUE_INT64:
        return static_cast<double>(v->v64);
    case VALUE_UNSET:
        Error_Report("REAL argument is unset");
        return 0.0;
    default:
        Error_Report("REAL argument incorrect type %s", RValue_KindName(v));
        return 0.0;
    }
}

// Reals are truncated toward zero, -2.9 to -2, and NaN or a real out of range gives INT32_MIN.
// Texts follow String_ToInt32 instead, so the real 3000000000 gives INT32_MIN but the same number
// as text gives INT32_MAX.
int32_t RValue_ToInt32(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        return TruncToInt32(v->val);
    case VALUE_STRING: {
        const char* text = RValue_GetText(v);
        if (text == nullptr) return 0;
        int32_t n = 0;
        if (!String_ToInt32(text, &n)) {
            Error_Report("unable to convert string \"%s\" to integer", text);
            return 0;
        }
        return n;
    }
    // Wider values are cut to 32 bits without a report: on a little-endian machine the int64
    // 4294967297 gives 1.
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return v->v32;
    case VALUE_ARRAY:
        Error_Report("I32 argument is array");
        return 0;
    case VALUE_UNDEFINED:
        Error_Report("I32 argument is undefined");
        return 0;
    case VALUE_STRUCT: {
        RValue n;
        if (!StructToNumber(v, &n)) return 0;
        int32_t r = (KindOf(&n) == VALUE_STRUCT) ? 0 : RValue_ToInt32(&n);
        RValue_Release(&n);
        return r;
    }
    case VALUE_UNSET:
        Error_Report("I32 argument is unset");
        return 0;
    default:
        Error_Report("I32 argument incorrect type %d", static_cast<int>(KindOf(v)));
        return 0;
    }
}

int64_t RValue_ToInt64(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_NUMBER:
    case VALUE_BOOL: {
        double d = v->val;
        // NaN and the infinities are settled before the truncation, which would turn all three
        // into INT64_MIN. Finite reals out of range still end there: 1e19 gives INT64_MIN.
        if (std::isnan(d)) return 0;
        if (d == INFINITY) return INT64_MAX;
        if (d == -INFINITY) return INT64_MIN;
        return TruncToInt64(d);
    }
    case VALUE_STRING: {
        const char* text = RValue_GetText(v);
        if (text == nullptr) return 0;
        int64_t n = 0;
        if (!String_ToInt64(text, &n)) {
            Error_Report("unable to convert string \"%s\" to int64", text);
            return 0;
        }
        return n;
    }
    case VALUE_PTR:
    case VALUE_INT64:
        return v->v64;
    case VALUE_INT32:
    case VALUE_REF:
        return static_cast<int64_t>(v->v32);
    case VALUE_ARRAY:
        Error_Report("INT64 argument is array");
        return 0;
    case VALUE_UNDEFINED:
        Error_Report("I64 argument is undefined");
        return 0;
    case VALUE_STRUCT: {
        RValue n;
        if (!StructToNumber(v, &n)) return 0;
        int64_t r = (KindOf(&n) == VALUE_STRUCT) ? 0 : RValue_ToInt64(&n);
        RValue_Release(&n);
        return r;
    }
    case VALUE_UNSET:
        Error_Report("I64 argument is unset");
        return 0;
    default:
        Error_Report("I64 argument incorrect type %d", static_cast<int>(KindOf(v)));
        return 0;
    }
}

// Numbers must exceed 0.5 and integers 0, so negative values are false. A struct is judged by its
// pointer alone, without running its script conversion, and undefined is false without a report,
// where the numeric conversions report it.
bool RValue_ToBool(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        return v->val > 0.5;
    case VALUE_STRING: {
        const char* text = RValue_GetText(v);
        if (text == nullptr) return false;
        bool b = false;
        if (!String_ToBool(text, &b)) {
            Error_Report("unable to convert string \"%s\" to bool", text);
            return false;
        }
        return b;
    }
    case VALUE_PTR:
    case VALUE_STRUCT:
        return v->ptr != nullptr;
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32 > 0;
    case VALUE_INT64:
        return v->v64 > 0;
    case VALUE_UNDEFINED:
        return false;
    case VALUE_ARRAY:
        Error_Report("bool argument is array");
        return false;
    case VALUE_UNSET:
        Error_Report("bool argument is unset");
        return false;
    default:
        Error_Report("bool argument incorrect type %d", static_cast<int>(KindOf(v)));
        return false;
    }
}

int64_t RValue_ToPtr(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        return TruncToInt64(v->val);
    case VALUE_STRING: {
        const char* text = RValue_GetText(v);
        if (text == nullptr) return 0;
        // The text is read as hexadecimal, with or without "0x": "ff" gives 255. A text with no
        // such digits gives 0 and is not reported.
        return static_cast<int64_t>(strtoull_l(text, nullptr, 16, CLocale()));
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_STRUCT:
    case VALUE_INT64:
        return v->v64;
    case VALUE_INT32:
    case VALUE_REF:
        return static_cast<int64_t>(v->v32);
    case VALUE_UNDEFINED:
        Error_Report("PTR argument is undefined");
        return 0;
    case VALUE_UNSET:
        Error_Report("PTR argument is unset");
        return 0;
    default:
        Error_Report("PTR argument incorrect type %d", static_cast<int>(KindOf(v)));
        return 0;
    }
}

// Equal hashes do not mean equal values: the numbers 1.2 and 1.9 both hash to 1, so a lookup has
// to compare the values as well.
uint32_t RValue_Hash(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_NUMBER:
        return static_cast<uint32_t>(TruncToInt32(v->val));
    case VALUE_STRING: {
        if (v->pRefString == nullptr) return 0;
        const char* text = v->pRefString->text;
        if (text == nullptr) return 0xFFFFFFFFu;
        return Crc32_Update(0xFFFFFFFFu, text, static_cast<int64_t>(strlen(text)));
    }
    case VALUE_ARRAY:
        // Hashes the address of the item storage, not the contents, so the hash changes if that
        // storage moves.
        return v->pRefArray ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->pRefArray->items)) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_UNSET:
        Error_Report("HASH argument is unset");
        return static_cast<uint32_t>(v->bits);
    default:
        return static_cast<uint32_t>(v->bits);
    }
}

// ---------------------------------------------------------------------------
// Comparison

static int32_t CompareInt64(int64_t a, int64_t b)
{
    // Compares rather than subtracts, as the difference of two int64 can overflow.
    return a == b ? 0 : (a < b ? -1 : 1);
}

static int32_t CompareDelta(double d, double epsilon)
{
    // The epsilon is inclusive: with 1e-05, 1.000001 equals 1. A NaN difference fails both tests
    // and comes out as 1.
    if (std::fabs(d) <= epsilon) return 0;
    return d < 0 ? -1 : 1;
}

static int32_t CompareFloat(float d, double epsilon)
{
    // The difference stays in single precision as the caller formed it, and is widened only for
    // the test against epsilon.
    if (std::fabs(static_cast<double>(d)) <= epsilon) return 0;
    return d < 0 ? -1 : 1;
}

static const char* TextOf(const RValue* v)
{
    // Gives the parsers and strcmp a text to read even when the value has none.
    const char* t = RValue_GetText(v);
    return t ? t : "";
}

// The integer side of a mixed comparison: int32 and ref widen their low 32 bits.
static int64_t IntegerOf(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_INT32:
    case VALUE_REF:
        return static_cast<int64_t>(v->v32);
    case VALUE_NUMBER:
    case VALUE_BOOL:
        return TruncToInt64(v->val);
    default:
        return v->v64;
    }
}

// The pairs of kinds are tested in turn and the first match returns, so a later test may rely on
// the earlier ones having taken their pairs. The order of the tests is therefore part of the
// result. ordering decides only whether an unusable text or array is reported; the answer is 1
// either way, whichever side it is on.
int32_t RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool ordering)
{
    const uint32_t ka = KindOf(a), kb = KindOf(b);
    auto is = [](uint32_t k, std::initializer_list<uint32_t> set) {
        for (uint32_t s : set)
            if (k == s) return true;
        return false;
    };
    const bool aNB = (ka == VALUE_NUMBER || ka == VALUE_BOOL), bNB = (kb == VALUE_NUMBER || kb == VALUE_BOOL);

    // Numbers and bools in double precision.
    if (aNB && bNB) {
        double d = a->val - b->val;
        // Two infinities of the same sign differ by NaN and count as equal. With a NaN operand the
        // difference becomes twice epsilon, 2e-05 for 1e-05, and so lands outside the tolerance as
        // 1.
        if (std::isnan(d)) d = (std::isinf(a->val) && std::isinf(b->val)) ? 0.0 : 2.0 * epsilon;
        return CompareDelta(d, epsilon);
    }
    // A number against an int32 or reference in single precision.
    if ((ka == VALUE_NUMBER && is(kb, {VALUE_INT32, VALUE_REF})) || (kb == VALUE_NUMBER && is(ka, {VALUE_INT32, VALUE_REF}))) {
        // A float holds 24 significant bits, so the int32 16777217 equals the number 16777216
        // here.
        float fa = (ka == VALUE_NUMBER) ? static_cast<float>(a->val) : static_cast<float>(a->v32);
        float fb = (kb == VALUE_NUMBER) ? static_cast<float>(b->val) : static_cast<float>(b->v32);
        return CompareFloat(fa - fb, epsilon);
    }
    // A number against an int64 in double precision.
    if ((ka == VALUE_NUMBER && kb == VALUE_INT64) || (ka == VALUE_INT64 && kb == VALUE_NUMBER)) {
        // An int64 beyond 2^53 is rounded on the way to double, so 9007199254740993 equals the
        // number 9007199254740992.
        double da = (ka == VALUE_NUMBER) ? a->val : static_cast<double>(a->v64);
        double db = (kb == VALUE_NUMBER) ? b->val : static_cast<double>(b->v64);
        return CompareDelta(da - db, epsilon);
    }
    // A number against a text.
    if ((ka == VALUE_NUMBER && kb == VALUE_STRING) || (ka == VALUE_STRING && kb == VALUE_NUMBER)) {
        const RValue* s = (ka == VALUE_STRING) ? a : b;
        double parsed = 0.0;
        if (!String_ToNumber(TextOf(s), &parsed)) {
            if (ordering) Error_Report("unable to convert string \"%s\" to float", TextOf(s));
            return 1;
        }
        // Each operand keeps its side, so the sign of the result still speaks of a against b.
        double da = (ka == VALUE_STRING) ? parsed : a->val;
        double db = (kb == VALUE_STRING) ? parsed : b->val;
        double d = da - db;
        // Equal infinities again count as equal, while any other NaN difference gives 1 in
        // CompareDelta.
        if (std::isnan(d) && std::isinf(da) && std::isinf(db)) d = 0.0;
        return CompareDelta(d, epsilon);
    }
    const bool aInt = is(ka, {VALUE_INT32, VALUE_INT64, VALUE_REF});
    const bool bInt = is(kb, {VALUE_INT32, VALUE_INT64, VALUE_REF});
    // Integers (I-R and R-I are not compared here).
    if (aInt && bInt && !((ka == VALUE_INT32 && kb == VALUE_REF) || (ka == VALUE_REF && kb == VALUE_INT32))) {
        // Two references compare all 64 bits; against an int64 a reference gives only its low 32.
        // An int32 and a reference pass through every test below and end as 1 at the last return.
        if (ka == VALUE_REF && kb == VALUE_REF) return CompareInt64(a->v64, b->v64);
        return CompareInt64(IntegerOf(a), IntegerOf(b));
    }
    // A text against an integer.
    if ((ka == VALUE_STRING && bInt) || (aInt && kb == VALUE_STRING)) {
        const RValue* s = (ka == VALUE_STRING) ? a : b;
        int64_t parsed = 0;
        // The text is read as an integer: "5.9" equals the int32 5, though it differs from the
        // number 5 above.
        if (!String_ToInt64(TextOf(s), &parsed)) {
            if (ordering) Error_Report("unable to convert string \"%s\" to int64", TextOf(s));
            return 1;
        }
        int64_t ia = (ka == VALUE_STRING) ? parsed : IntegerOf(a);
        int64_t ib = (kb == VALUE_STRING) ? parsed : IntegerOf(b);
        return CompareInt64(ia, ib);
    }
    // A text against a bool.
    if ((ka == VALUE_STRING && kb == VALUE_BOOL) || (ka == VALUE_BOOL && kb == VALUE_STRING)) {
        const RValue* s = (ka == VALUE_STRING) ? a : b;
        bool parsed = false;
        if (!String_ToBool(TextOf(s), &parsed)) {
            if (ordering) Error_Report("unable to convert string \"%s\" to bool", TextOf(s));
            return 1;
        }
        // Both sides become integers, so "true", "1" and "0.7" all equal a bool of 1.
        int64_t ia = (ka == VALUE_STRING) ? (parsed ? 1 : 0) : TruncToInt64(a->val);
        int64_t ib = (kb == VALUE_STRING) ? (parsed ? 1 : 0) : TruncToInt64(b->val);
        return CompareInt64(ia, ib);
    }
    // A bool against an integer.
    if ((ka == VALUE_BOOL && bInt) || (aInt && kb == VALUE_BOOL)) return CompareInt64(IntegerOf(a), IntegerOf(b));
    if (ka == VALUE_STRING && kb == VALUE_STRING) {
        // strcmp promises only a sign, so it is reduced to -1, 0 or 1. The order is by bytes.
        int c = strcmp(TextOf(a), TextOf(b));
        return c == 0 ? 0 : (c < 0 ? -1 : 1);
    }
    // Arrays are equal by identity, not by contents, and two null arrays are not equal. Against
    // undefined, a null array is equal.
    if (ka == VALUE_ARRAY && kb == VALUE_ARRAY) return (a->pRefArray != nullptr && a->pRefArray == b->pRefArray) ? 0 : 1;
    if (ka == VALUE_ARRAY && kb == VALUE_UNDEFINED) return a->pRefArray ? 1 : 0;
    if (ka == VALUE_UNDEFINED && kb == VALUE_ARRAY) return b->pRefArray ? 1 : 0;
    if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED) return 0;

    const bool aScalar = is(ka, {VALUE_NUMBER, VALUE_STRUCT, VALUE_INT32, VALUE_INT64, VALUE_BOOL, VALUE_REF});
    const bool bScalar = is(kb, {VALUE_NUMBER, VALUE_STRUCT, VALUE_INT32, VALUE_INT64, VALUE_BOOL, VALUE_REF});
    // The one place that gives -2, so callers that test the sign must allow for it. A text against
    // undefined is not among the scalars and ends as 1 below.
    if ((aScalar && kb == VALUE_UNDEFINED) || (ka == VALUE_UNDEFINED && bScalar)) return -2;
    if ((ka == VALUE_ARRAY && bScalar) || (aScalar && kb == VALUE_ARRAY)) {
        if (ordering) Error_Report("Illegal array use");
        return 1;
    }
    if ((ka == VALUE_PTR && kb == VALUE_PTR) || (ka == VALUE_STRUCT && kb == VALUE_STRUCT)) {
        if (a->ptr == b->ptr) return 0;
        return reinterpret_cast<uintptr_t>(a->ptr) < reinterpret_cast<uintptr_t>(b->ptr) ? 1 : -1;
    }
    const bool aUnsetPeer = aScalar || ka == VALUE_ARRAY || ka == VALUE_UNSET;
    const bool bUnsetPeer = bScalar || kb == VALUE_ARRAY || kb == VALUE_UNSET;
    if ((ka == VALUE_UNSET && bUnsetPeer) || (aUnsetPeer && kb == VALUE_UNSET)) {
        // Reported whatever ordering says. If the report returns, the pair counts as equal.
        Error_Report("Cannot compare unset variables");
        return 0;
    }
    // What is left has no common ground, such as a number and a struct: -1 with the number first,
    // 1 with the struct first.
    return ka == VALUE_NUMBER ? -1 : 1;
}

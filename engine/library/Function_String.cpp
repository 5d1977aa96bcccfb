#include "library/Function_String.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <vector>
#include <wctype.h>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/ValueText.h"
#include "library/Function_Array.h"
#include "library/Function_Type.h"
#include "library/Utf8.h"
#include "platform/MemoryManager.h"

#define BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

namespace {

void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }
// The result's own text made once, at its size, from up to two pieces: a
// copy, a deletion or a trim of a long text takes its length in memory, not
// twice that for a built copy handed to the string.
void SetText(RValue& result, const char* text, size_t n, const char* more = nullptr, size_t moreBytes = 0)
{
    const size_t bytes = n + moreBytes;
    char* out = static_cast<char*>(MEM_ALLOC(bytes + 1));
    if (out == nullptr) {
        RValue_SetString(&result, "");
        Error_Report("%s: no memory for a result of %zu bytes", g_CurrentBuiltin ? g_CurrentBuiltin->name : "string",
                     bytes);
        return;
    }
    memcpy(out, text, n);
    if (moreBytes > 0) memcpy(out + n, more, moreBytes);
    out[bytes] = '\0';
    RValue_Release(&result);
    RValue_InitStringOwned(&result, out);
}

// ---- Placeholders ------------------------------------------------------------------

// "{0}", "{1}", ... one entry per argument index; grows, never shrinks.
std::vector<std::array<char, 16>>& PlaceholderTable(int32_t n)
{
    static std::vector<std::array<char, 16>> s_table;
    while ((int32_t)s_table.size() < n) {
        std::array<char, 16> entry{};
        snprintf(entry.data(), entry.size(), "{%d}", (int)s_table.size());
        s_table.push_back(entry);
    }
    return s_table;
}

// ---- Searching -----------------------------------------------------------------------

bool MatchAt(const char* p, const char* end, const char* sub, size_t subLength)
{
    return (size_t)(end - p) >= subLength && memcmp(p, sub, subLength) == 0;
}

// ---- Building by pieces ----------------------------------------------------------------
// The formatting and the replacing walk their input once to measure the
// result and once to make it: a result longer than a string can hold is
// refused before any of it is built.

// Hands the pieces of the formatted text to emit: the text between the
// placeholders {0} .. {n-1} and, for each placeholder, its text.
template <typename Emit>
void WalkFormat(const char* format, const char* const* texts, int32_t n, Emit emit)
{
    auto& table = PlaceholderTable(n);
    const char* pending = format;
    const char* p = format;
    while (*p) {
        bool matched = false;
        for (int32_t i = 0; i < n; ++i) {
            const char* ph = table[(size_t)i].data();
            size_t len = strlen(ph);
            if (strncmp(p, ph, len) != 0) continue;
            emit(pending, (size_t)(p - pending));
            const char* text = texts[i] ? texts[i] : "";
            emit(text, strlen(text));
            p += len;
            pending = p;
            matched = true;
            break;
        }
        if (!matched) p = UTF8_Next(p);
        while (*p && *p != '{') ++p;
    }
    emit(pending, strlen(pending));
}

// Hands the pieces of the replaced text to emit: matches never overlap and
// start only where a character starts; an empty sub leaves the text whole.
template <typename Emit>
void WalkReplace(const char* text, const char* sub, const char* replacement, bool all, Emit emit)
{
    const size_t subLength = strlen(sub), replacementLength = strlen(replacement);
    const char* end = text + strlen(text);
    const char* pending = text;
    const char* p = text;
    while (subLength > 0 && *p) {
        if (*p == *sub && MatchAt(p, end, sub, subLength)) {
            emit(pending, (size_t)(p - pending));
            emit(replacement, replacementLength);
            p += subLength;
            pending = p;
            if (!all) break;
            continue;
        }
        p = UTF8_Next(p);
    }
    emit(pending, (size_t)(end - pending));
}

// Hands the pieces of string_hash_to_newline's text to emit: "#" becomes CR
// LF, an escaped "\\#" a plain "#".
template <typename Emit>
void WalkHashes(const char* text, Emit emit)
{
    const char* pending = text;
    const char* p = text;
    for (; *p; ++p) {
        if (*p == '\\' && p[1] == '#') {
            emit(pending, (size_t)(p - pending));
            pending = ++p;  // the "#" stays, its backslash goes
        } else if (*p == '#') {
            emit(pending, (size_t)(p - pending));
            emit("\r\n", 2);
            pending = p + 1;
        }
    }
    emit(pending, (size_t)(p - pending));
}

// A string's length is an int32: a longer text cannot be made.
constexpr uint64_t kStringMostBytes = STRING_MOST_BYTES;

// Reports a result of bytes (or of at least that many) that no string can
// hold, for the running built-in; the result is then the empty text.
bool RefuseTooLong(RValue& result, const char* name, uint64_t bytes, bool atLeast = false)
{
    if (bytes <= kStringMostBytes) return false;
    RValue_SetString(&result, "");
    Error_Report("%s: a result of %s%llu bytes is more than a string can hold", name, atLeast ? "at least " : "",
                 (unsigned long long)bytes);
    return true;
}

// The count of string_repeat, truncated and held rather than wrapped as an
// int32 would wrap it, whatever its kind (a number, an int64, a text of
// digits): 3e9 copies are too many (reported), not a negative count that gave
// the empty text without a word, and 2^32 + 1 copies are not one copy.
int64_t RepeatCount(RValue* args, int32_t i)
{
    constexpr int64_t kPastAnyLength = 4294967296;  // more copies than a string holds bytes
    int32_t count = 0;
    double whole = 0;
    if (ZBGetInt32InRange(args, i, &count, &whole)) return count;
    if (!(whole > 0)) return 0;  // NaN and the far negatives: none
    return whole >= (double)kPastAnyLength ? kPastAnyLength : (int64_t)whole;
}

// Position (from 1) of the first match at or after the character start p,
// which is character number `index`; 0 when none.
int32_t FindForward(const char* p, int32_t index, const char* end, const char* sub, size_t subLength)
{
    for (;;) {
        if ((size_t)(end - p) < subLength) return 0;
        if (memcmp(p, sub, subLength) == 0) return index;
        if (*p == 0) return 0;
        p = UTF8_Next(p);
        ++index;
    }
}

// Position (from 1) of the last match that begins at one of the first `most`
// character starts; with withEnd the end of the text counts as one more
// start (position length + 1). 0 when none. The walk goes forward and keeps
// the last hit: a backward search would need every character start kept.
int64_t FindLast(const char* text, const char* end, const char* sub, size_t subLength, int32_t most, bool withEnd)
{
    int64_t found = 0;
    for (int64_t index = 1; index <= most; ++index) {
        if (*text == 0 && !withEnd) break;
        if ((subLength == 0 || *text == *sub) && MatchAt(text, end, sub, subLength)) found = index;
        if (*text == 0) break;
        text = UTF8_Next(text);
    }
    return found;
}

// The number of characters of a text, by the walkers' rule.
int32_t CharCount(const char* text)
{
    int32_t count = 0;
    for (const char* p = text; *p; p = UTF8_Next(p)) ++count;
    return count;
}

// ---- Case mapping ---------------------------------------------------------------------

// The user's character classification, used without touching the process
// locale; a locale without Unicode tables falls back to C.UTF-8.
locale_t CaseLocale()
{
    static locale_t s_locale = [] {
        locale_t loc = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
        if (loc != (locale_t)0 && towlower_l(0xC9, loc) == 0xC9) {
            freelocale(loc);
            loc = (locale_t)0;
        }
        if (loc == (locale_t)0) loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
        return loc;
    }();
    return s_locale;
}

// Hands the pieces of the case-mapped text to emit.
template <typename Emit>
void WalkCase(const char* text, bool lower, Emit emit)
{
    locale_t loc = CaseLocale();
    const char* p = text;
    while (*p) {
        const char* from = p;
        const uint32_t decoded = UTF8_DecodeChar(&p);
        uint32_t cp = decoded;
        if (cp <= 0xFFFF && loc != (locale_t)0) {
            wint_t w = (wint_t)cp;
            if (lower && iswupper_l(w, loc)) cp = (uint32_t)towlower_l(w, loc);
            else if (!lower && iswlower_l(w, loc)) cp = (uint32_t)towupper_l(w, loc);
        } else if (cp <= 0x7F) {
            if (lower && cp >= 'A' && cp <= 'Z') cp += 32;
            else if (!lower && cp >= 'a' && cp <= 'z') cp -= 32;
        }
        // A character without another case keeps its own bytes: an overlong
        // sequence that decodes to 0 would otherwise end the text there. So
        // does one the end of the text cuts short: its missing bytes read as
        // zeros and would make up a letter the text does not hold.
        const bool cutShort = p - from < UTF8_CharBytes(static_cast<uint8_t>(*from));
        if (cp == decoded || cutShort) {
            emit(from, (size_t)(p - from));
            continue;
        }
        char buf[4];
        char* w = buf;
        UTF8_EncodeChar(&w, cp);
        emit(buf, (size_t)(w - buf));
    }
}

// A mapped character takes at most four bytes, so at most four times its
// own: only a text past a quarter of a string's length can map to more than
// a string holds, and only such a text is measured first.
constexpr size_t kCaseMostGrowth = 4;

// The case-mapped text, or false (reported, the result the empty text) when
// it is longer than a string can hold.
bool MapCase(RValue& result, const char* text, bool lower, const char* name)
{
    const size_t length = strlen(text);
    if (length > kStringMostBytes / kCaseMostGrowth) {
        uint64_t bytes = 0;
        WalkCase(text, lower, [&](const char*, size_t piece) { bytes += piece; });
        if (RefuseTooLong(result, name, bytes)) return false;
    }
    std::string out;
    out.reserve(length);
    WalkCase(text, lower, [&](const char* piece, size_t bytes) { out.append(piece, bytes); });
    SetText(result, out);
    return true;
}

// Keeps the characters whose first byte is an ASCII letter and/or digit.
std::string KeepClass(const char* text, bool letters, bool digits)
{
    std::string out;
    for (const char* p = text; *p;) {
        const char* next = UTF8_Next(p);
        unsigned char c = (unsigned char)*p;
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool digit = c >= '0' && c <= '9';
        if ((letters && alpha) || (digits && digit)) out.append(p, (size_t)(next - p));
        p = next;
    }
    return out;
}

// ---- Trimming ------------------------------------------------------------------------

const char* SkipLeadingWhitespace(const char* p)
{
    while (*p && UTF8_IsWhitespace(p)) p = UTF8_Next(p);
    return p;
}

// End of the last character that is not whitespace (from start).
const char* EndOfContent(const char* start)
{
    const char* end = start;
    for (const char* p = start; *p;) {
        const char* next = UTF8_Next(p);
        if (!UTF8_IsWhitespace(p)) end = next;
        p = next;
    }
    return end;
}

const char* TrimStartByList(const char* p, const char* end, const std::vector<const char*>& list)
{
    for (;;) {
        bool matched = false;
        for (const char* entry : list) {
            size_t n = strlen(entry);
            if (n == 0 || !MatchAt(p, end, entry, n)) continue;
            p += n;
            matched = true;
            break;
        }
        if (!matched) return p;
    }
}

const char* TrimEndByList(const char* start, const char* end, const std::vector<const char*>& list)
{
    for (;;) {
        bool matched = false;
        for (const char* entry : list) {
            size_t n = strlen(entry);
            if (n == 0 || (size_t)(end - start) < n || memcmp(end - n, entry, n) != 0) continue;
            end -= n;
            matched = true;
            break;
        }
        if (!matched) return end;
    }
}

enum TrimMode { TRIM_BOTH, TRIM_START, TRIM_END };

void Trim(RValue& result, int32_t argc, RValue* args, TrimMode mode)
{
    static const char* const names[] = {"string_trim", "string_trim_start", "string_trim_end"};
    static const char* const countMessages[] = {
        "string_trim :: function expects either 1 or 2 arguments",
        "string_trim_start:: function expects either 1 or 2 arguments",
        "string_trim_end :: function expects either 1 or 2 arguments",
    };
    if (argc != 1 && argc != 2) {
        Error_Report("%s", countMessages[mode]);
        return;
    }
    const char* text = ZBGetString(args, 0);
    const char* start = text;
    const char* end = text + strlen(text);
    if (argc == 1) {
        if (mode != TRIM_END) start = SkipLeadingWhitespace(start);
        if (mode != TRIM_START) end = EndOfContent(start);
    } else {
        RefArray* a = ZBGetArray(args, 1, false);
        bool allStrings = a != nullptr;
        std::vector<const char*> list;
        for (int32_t i = 0; allStrings && i < a->length; ++i) {
            if ((a->items[i].kind & KIND_MASK) != VALUE_STRING) allStrings = false;
            else list.push_back(RValue_GetText(&a->items[i]) ? RValue_GetText(&a->items[i]) : "");
        }
        if (!allStrings) {
            Error_Report("%s :: argument1 should be an array of strings", names[mode]);
            return;
        }
        if (mode != TRIM_END) start = TrimStartByList(start, end, list);
        if (mode != TRIM_START) end = TrimEndByList(start, end, list);
    }
    SetText(result, start, (size_t)(end - start));
}

// ---- Splitting ------------------------------------------------------------------------

struct SplitOptions {
    bool removeEmpty = false;
    double maxSplits = 2147483647.0;
};

SplitOptions ReadSplitOptions(int32_t argc, RValue* args)
{
    SplitOptions o;
    if (argc > 2) o.removeEmpty = ZBGetBool(args, 2);
    if (argc > 3) o.maxSplits = ZBGetReal(args, 3);
    return o;
}

// The one-element array holding the first argument's value.
void StoreWholeValue(RValue& result, RValue* value)
{
    Array_NewResult(result);
    Array_SetValueDirect(&result, value, nullptr, 0);
}

// Hands the segments of string_split's text to emit, from and to each.
template <typename Emit>
void WalkSplit(const char* text, const char* delimiter, const SplitOptions& o, Emit emit)
{
    const size_t dl = strlen(delimiter);
    const char* end = text + strlen(text);
    const char* segment = text;
    double splits = 0;
    const char* p = text;
    while (*p && (size_t)(end - p) >= dl) {
        if (memcmp(p, delimiter, dl) == 0) {
            if (p != segment || !o.removeEmpty) emit(segment, p);
            p += dl;
            segment = p;
            if (++splits >= o.maxSplits) break;
            continue;
        }
        p = UTF8_Next(p);
    }
    if (end != segment || !o.removeEmpty) emit(segment, end);
}

// The same for string_split_ext: at each character start the first
// delimiter, in list order, that fits and matches.
template <typename Emit>
void WalkSplitExt(const char* text, const std::vector<std::string>& delimiters, const SplitOptions& o, Emit emit)
{
    const char* end = text + strlen(text);
    const char* segment = text;
    double splits = 0;
    const char* p = text;
    while (*p) {
        bool anyFits = false;
        size_t matched = 0;
        for (const std::string& d : delimiters) {
            size_t dl = d.size();
            if (dl == 0 || (size_t)(end - p) < dl) continue;
            anyFits = true;
            if (memcmp(p, d.data(), dl) == 0) {
                matched = dl;
                break;
            }
        }
        if (!anyFits) break;
        if (matched == 0) {
            p = UTF8_Next(p);
            continue;
        }
        if (p != segment || !o.removeEmpty) emit(segment, p);
        p += matched;
        segment = p;
        if (++splits >= o.maxSplits) break;
    }
    if (end != segment || !o.removeEmpty) emit(segment, end);
}

// Makes result an array of the segments a walk hands out. They are counted
// first: more than an array holds are refused (reported, the result an empty
// array) before any is kept, and the others go straight into the array's
// strings, not through a copy of each.
template <typename Walk>
void StoreSegments(RValue& result, Walk walk)
{
    uint64_t count = 0;
    walk([&](const char*, const char*) { ++count; });
    RefArray* a = Array_NewResult(result);
    if (!Array_Resize(a, (int32_t)std::min<uint64_t>(count, (uint64_t)ARRAY_MAX_LENGTH + 1))) return;
    int32_t i = 0;
    walk([&](const char* from, const char* to) { SetText(a->items[i++], from, (size_t)(to - from)); });
}

// The text of element i of an array. Any other element than a string is
// turned into text from a held copy: a struct's toString may move or rewrite
// the array's storage, and the text of a nested array reads that array's
// value again after each of its elements.
std::string ElementText(const RefArray* a, int32_t i)
{
    if (KindOf(&a->items[i]) == VALUE_STRING) return ZBGetString(a->items, i);
    RValue held;
    RValue_CopyConstruct(&held, &a->items[i]);
    RValueArrayGuard guard{&held, 1};
    return ZBGetString(&held, 0);
}

// ---- Joining -----------------------------------------------------------------------------

// The bytes of the delimiters and of the string elements of a join: the
// least its result can be (the other elements' texts are made as they come).
// Counting stops once past what a string can hold.
uint64_t JoinLeastLength(const RefArray* a, const ArrayRange& r, size_t delimiterLength)
{
    uint64_t bytes = r.count > 1 ? uint64_t(r.count - 1) * delimiterLength : 0;
    for (int32_t k = 0, i = r.start; k < r.count && bytes <= kStringMostBytes; ++k, i += r.step) {
        const char* text = KindOf(&a->items[i]) == VALUE_STRING ? RValue_GetText(&a->items[i]) : nullptr;
        if (text) bytes += strlen(text);
    }
    return bytes;
}

// The same for the arguments from first on.
uint64_t JoinArgsLeastLength(int32_t argc, RValue* args, int32_t first, size_t delimiterLength)
{
    uint64_t bytes = argc - first > 1 ? uint64_t(argc - first - 1) * delimiterLength : 0;
    for (int32_t i = first; i < argc && bytes <= kStringMostBytes; ++i) {
        const char* text = KindOf(&args[i]) == VALUE_STRING ? RValue_GetText(&args[i]) : nullptr;
        if (text) bytes += strlen(text);
    }
    return bytes;
}

// Joins the texts of the arguments from first on, the delimiter (if any)
// between them; refused like a join of array elements.
void JoinArgs(RValue& result, int32_t argc, RValue* args, int32_t first, const char* delimiter, const char* name)
{
    const size_t delimiterLength = delimiter ? strlen(delimiter) : 0;
    if (RefuseTooLong(result, name, JoinArgsLeastLength(argc, args, first, delimiterLength), true)) return;
    std::string out;
    for (int32_t i = first; i < argc; ++i) {
        const char* text = ZBGetString(args, i);
        const size_t joined = i > first ? delimiterLength : 0;
        if (RefuseTooLong(result, name, uint64_t(out.size()) + joined + strlen(text), true)) return;
        if (joined > 0) out += delimiter;
        out += text;
    }
    SetText(result, out);
}

void JoinRange(RValue& result, RefArray* a, const char* delimiter, int32_t argc, RValue* args, int32_t first,
               const char* name)
{
    ArrayRange r = Array_RangeFromArgs(a, argc, args, first);
    const size_t delimiterLength = delimiter ? strlen(delimiter) : 0;
    // A join past what a string can hold is refused before it is built when
    // its delimiters and strings alone are too long, else when an element's
    // text makes it so.
    if (RefuseTooLong(result, name, JoinLeastLength(a, r, delimiterLength), true)) return;
    std::string out;
    for (int32_t k = 0, i = r.start; k < r.count; ++k, i += r.step) {
        // An element's toString may have shortened the array: stop at its end.
        if (i >= a->length) break;
        const std::string text = ElementText(a, i);
        const size_t joined = k > 0 ? delimiterLength : 0;
        if (RefuseTooLong(result, name, uint64_t(out.size()) + joined + text.size(), true)) return;
        if (joined > 0) out += delimiter;
        out += text;
    }
    SetText(result, out);
}

}  // namespace

// ---- Shared routines -------------------------------------------------------------------

std::string String_FormatArgs(const char* format, const char* const* texts, int32_t n)
{
    if (format == nullptr) return std::string();
    if (n <= 0) return std::string(format);
    std::string out;
    out.reserve(strlen(format));
    WalkFormat(format, texts, n, [&](const char* piece, size_t bytes) { out.append(piece, bytes); });
    return out;
}

uint64_t String_FormatLength(const char* format, const char* const* texts, int32_t n)
{
    if (format == nullptr) return 0;
    if (n <= 0) return strlen(format);
    uint64_t bytes = 0;
    WalkFormat(format, texts, n, [&](const char*, size_t piece) { bytes += piece; });
    return bytes;
}

std::string String_ReplaceText(const char* text, const char* sub, const char* replacement, bool all)
{
    std::string out;
    out.reserve(strlen(text));
    WalkReplace(text, sub, replacement, all, [&](const char* piece, size_t bytes) { out.append(piece, bytes); });
    return out;
}

uint64_t String_ReplacedLength(const char* text, const char* sub, const char* replacement, bool all)
{
    uint64_t bytes = 0;
    WalkReplace(text, sub, replacement, all, [&](const char*, size_t piece) { bytes += piece; });
    return bytes;
}

std::string String_ValueText(const RValue* value) { return RValue_Text(value, 256); }

// ---- Built-ins: values as text -------------------------------------------------------------

BUILTIN(F_String)
{
    if (argc < 1) return;
    if (argc > 1 && (args[0].kind & KIND_MASK) == VALUE_STRING) {
        std::vector<const char*> texts;
        for (int32_t i = 1; i < argc; ++i) texts.push_back(ZBGetString(args, i));
        const char* format = ZBGetString(args, 0);
        if (RefuseTooLong(result, "string", String_FormatLength(format, texts.data(), (int32_t)texts.size()))) return;
        SetText(result, String_FormatArgs(format, texts.data(), (int32_t)texts.size()));
        return;
    }
    SetText(result, String_ValueText(&args[0]));
}

BUILTIN(F_StringExt)
{
    if ((args[0].kind & KIND_MASK) != VALUE_STRING) {
        Error_Report("string_ext :: argument 0 is not a string");
        return;
    }
    if ((args[1].kind & KIND_MASK) != VALUE_ARRAY || args[1].pRefArray == nullptr) {
        Error_Report("string_ext :: argument 1 is not an array");
        return;
    }
    RefArray* a = args[1].pRefArray;
    // Copies: a later element's toString may change the array and free the
    // strings of the earlier ones.
    std::vector<std::string> copies;
    for (int32_t i = 0; i < a->length; ++i) copies.push_back(ElementText(a, i));
    std::vector<const char*> texts;
    for (const std::string& t : copies) texts.push_back(t.c_str());
    const char* format = ZBGetString(args, 0);
    if (RefuseTooLong(result, "string_ext", String_FormatLength(format, texts.data(), (int32_t)texts.size()))) return;
    SetText(result, String_FormatArgs(format, texts.data(), (int32_t)texts.size()));
}

// string_format's limits: past them nothing more shows in its 255 characters
// (a number's text is at most 309 digits, a sign and the point).
constexpr int32_t kFormatMostTotal = 1024, kFormatMostDecimals = 256;

BUILTIN(F_StringFormat)
{
    if ((args[0].kind & KIND_MASK) == VALUE_STRING) {
        RValue_CopyConstruct(&result, &args[0]);
        return;
    }
    double value = ZBGetReal(args, 0);
    int32_t total = ZBGetInt32Held(args, 1);
    int32_t decimals = ZBGetInt32Held(args, 2);
    // The text is capped at the buffer: a total or decimals past what can show
    // in it (up to the integers' top, whose sum would wrap) are held where
    // the visible text stays the same, so that the formatter does not pad or
    // expand gigabytes it then drops.
    total = std::max(total, 0);
    decimals = std::max(decimals, 0);
    const int64_t wholeWidth = decimals > 0 ? int64_t(total) + decimals + 1 : total;
    // A number's padding is its total less its integer digits whatever its
    // decimals, so both are held separately; an infinity or NaN prints its
    // name alone, padded to the whole width its decimals widen too.
    total = std::min(total, kFormatMostTotal);
    decimals = std::min(decimals, kFormatMostDecimals);
    const int32_t width = std::isfinite(value) ? (decimals > 0 ? total + decimals + 1 : total)
                                               : (int32_t)std::min<int64_t>(wholeWidth, kFormatMostTotal);
    char buf[256];
    snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
    RValue_SetString(&result, buf);
}

// ---- Lengths and positions --------------------------------------------------------------------

BUILTIN(F_StringLength) { RValue_SetReal(&result, UTF8_Length(ZBGetString(args, 0))); }
BUILTIN(F_StringByteLength) { RValue_SetReal(&result, (double)strlen(ZBGetString(args, 0))); }

BUILTIN(F_StringPos)
{
    const char* sub = ZBGetString(args, 0);
    const char* text = ZBGetString(args, 1);
    RValue_SetReal(&result, FindForward(text, 1, text + strlen(text), sub, strlen(sub)));
}

BUILTIN(F_StringPosExt)
{
    const char* sub = ZBGetString(args, 0);
    const char* text = ZBGetString(args, 1);
    int32_t start = ZBGetInt32Held(args, 2);
    size_t subLength = strlen(sub), textLength = strlen(text);
    RValue_SetReal(&result, 0.0);
    if (start < 0 || subLength > textLength) return;
    int32_t walked = 0;
    const char* p = UTF8_Skip(text, start > 1 ? start - 1 : 0, &walked);
    RValue_SetReal(&result, FindForward(p, walked + 1, text + textLength, sub, subLength));
}

BUILTIN(F_StringLastPos)
{
    const char* sub = ZBGetString(args, 0);
    const char* text = ZBGetString(args, 1);
    size_t subLength = strlen(sub), textLength = strlen(text);
    RValue_SetReal(&result, 0.0);
    if (subLength > textLength || textLength == 0) return;
    // An empty sub is found at every character: the last is the count.
    RValue_SetReal(&result, (double)FindLast(text, text + textLength, sub, subLength, INT32_MAX, false));
}

BUILTIN(F_StringLastPosExt)
{
    const char* sub = ZBGetString(args, 0);
    const char* text = ZBGetString(args, 1);
    int32_t start = ZBGetInt32Held(args, 2);
    size_t subLength = strlen(sub), textLength = strlen(text);
    RValue_SetReal(&result, 0.0);
    if (start <= 0 || subLength > textLength) return;
    RValue_SetReal(&result, (double)FindLast(text, text + textLength, sub, subLength, start, true));
}

BUILTIN(F_StringCount)
{
    const char* sub = ZBGetString(args, 0);
    const char* text = ZBGetString(args, 1);
    size_t subLength = strlen(sub);
    const char* end = text + strlen(text);
    int32_t count = 0;
    for (const char* p = text; *p; p = UTF8_Next(p))
        if (MatchAt(p, end, sub, subLength)) ++count;
    RValue_SetReal(&result, count);
}

BUILTIN(F_StringCopy)
{
    const char* text = ZBGetString(args, 0);
    int32_t pos = ZBGetInt32Held(args, 1);
    int32_t count = ZBGetInt32Held(args, 2);
    int32_t want = pos > 1 ? pos - 1 : 0, walked = 0;
    const char* from = UTF8_Skip(text, want, &walked);
    if (walked < want) {
        RValue_SetString(&result, "");
        return;
    }
    const char* to = UTF8_Skip(from, count > 0 ? count : 0, nullptr);
    SetText(result, from, (size_t)(to - from));
}

BUILTIN(F_StringCharAt)
{
    const char* text = ZBGetString(args, 0);
    int32_t pos = ZBGetInt32Held(args, 1);
    int32_t want = pos > 1 ? pos - 1 : 0, walked = 0;
    const char* at = UTF8_Skip(text, want, &walked);
    if (walked < want) {
        RValue_SetString(&result, "");
        return;
    }
    SetText(result, at, (size_t)(UTF8_Next(at) - at));
}

BUILTIN(F_StringOrdAt)
{
    const char* text = ZBGetString(args, 0);
    int32_t pos = ZBGetInt32Held(args, 1);
    int32_t want = pos > 1 ? pos - 1 : 0, walked = 0;
    const char* at = UTF8_Skip(text, want, &walked);
    RValue_SetReal(&result, walked < want ? -1.0 : (double)UTF8_PeekChar(at));
}

BUILTIN(F_StringByteAt)
{
    const char* text = ZBGetString(args, 0);
    int32_t pos = ZBGetInt32Held(args, 1);
    int32_t length = (int32_t)strlen(text);
    int32_t i = pos > 1 ? pos - 1 : 0;
    if (i > length - 1) i = length - 1;
    // An empty text has no byte: 0.
    RValue_SetReal(&result, i < 0 ? 0.0 : (double)(unsigned char)text[i]);
}

BUILTIN(F_StringSetByteAt)
{
    std::string text = ZBGetString(args, 0);
    int32_t pos = ZBGetInt32Held(args, 1);
    int32_t byte = ZBGetInt32(args, 2);
    if (pos < 1 || pos > (int32_t)text.size()) {
        Error_Report("string_set_byte_at : index beyond end of string");
    } else {
        text[(size_t)pos - 1] = (char)(byte & 0xFF);
    }
    RValue_SetString(&result, text.c_str());
}

// ---- Editing ------------------------------------------------------------------------------

BUILTIN(F_StringDelete)
{
    const char* text = ZBGetString(args, 0);
    int32_t pos = ZBGetInt32Held(args, 1);
    int32_t count = ZBGetInt32Held(args, 2);
    if (pos < 1 || count <= 0) {
        RValue_SetString(&result, text);
        return;
    }
    int32_t walked = 0;
    const char* from = UTF8_Skip(text, pos - 1, &walked);
    if (walked < pos - 1) {
        RValue_SetString(&result, text);
        return;
    }
    const char* to = UTF8_Skip(from, count, nullptr);
    SetText(result, text, (size_t)(from - text), to, strlen(to));
}

BUILTIN(F_StringInsert)
{
    const char* sub = ZBGetString(args, 0);
    const char* text = ZBGetString(args, 1);
    int32_t pos = ZBGetInt32Held(args, 2);
    const char* at = UTF8_Skip(text, pos > 1 ? pos - 1 : 0, nullptr);
    const size_t textLength = strlen(text), subLength = strlen(sub);
    if (RefuseTooLong(result, "string_insert", uint64_t(textLength) + subLength)) return;
    std::string out;
    out.reserve(textLength + subLength);
    out.append(text, (size_t)(at - text));
    out += sub;
    out += at;
    SetText(result, out);
}

BUILTIN(F_StringReplace)
{
    const char* text = ZBGetString(args, 0);
    const char* sub = ZBGetString(args, 1);
    const char* replacement = ZBGetString(args, 2);
    if (RefuseTooLong(result, "string_replace", String_ReplacedLength(text, sub, replacement, false))) return;
    SetText(result, String_ReplaceText(text, sub, replacement, false));
}

BUILTIN(F_StringReplaceAll)
{
    const char* text = ZBGetString(args, 0);
    const char* sub = ZBGetString(args, 1);
    const char* replacement = ZBGetString(args, 2);
    if (RefuseTooLong(result, "string_replace_all", String_ReplacedLength(text, sub, replacement, true))) return;
    SetText(result, String_ReplaceText(text, sub, replacement, true));
}

BUILTIN(F_StringRepeat)
{
    const char* text = ZBGetString(args, 0);
    const int64_t count = RepeatCount(args, 1);
    // An empty text repeated any number of times is empty: no loop for it.
    if (count <= 0 || *text == '\0') {
        RValue_SetString(&result, "");
        return;
    }
    const size_t length = strlen(text);
    // A string's length is an int32: a longer result cannot be made.
    const uint64_t bytes = uint64_t(length) * uint64_t(count);
    if (bytes > uint64_t(INT32_MAX)) {
        RValue_SetString(&result, "");
        return Error_Report("string_repeat: %lld copies of a %zu-byte text are more than a string can hold",
                            (long long)count, length);
    }
    // The result's own text, made once at its size: a long repeat takes its
    // length in memory, not twice that for a copy, and is filled by copying
    // what is already there (log2(count) copies, not count appends).
    char* out = static_cast<char*>(MEM_ALLOC(bytes + 1));
    if (out == nullptr) {
        RValue_SetString(&result, "");
        return Error_Report("string_repeat: no memory for a result of %llu bytes", (unsigned long long)bytes);
    }
    memcpy(out, text, length);
    for (uint64_t filled = length; filled < bytes;) {
        const uint64_t piece = std::min(filled, bytes - filled);
        memcpy(out + filled, out, piece);
        filled += piece;
    }
    out[bytes] = '\0';
    RValue_Release(&result);
    RValue_InitStringOwned(&result, out);
}

BUILTIN(F_StringLower) { MapCase(result, ZBGetString(args, 0), true, "string_lower"); }
BUILTIN(F_StringUpper) { MapCase(result, ZBGetString(args, 0), false, "string_upper"); }
BUILTIN(F_StringLetters) { SetText(result, KeepClass(ZBGetString(args, 0), true, false)); }
BUILTIN(F_StringDigits) { SetText(result, KeepClass(ZBGetString(args, 0), false, true)); }
BUILTIN(F_StringLettersDigits) { SetText(result, KeepClass(ZBGetString(args, 0), true, true)); }

BUILTIN(F_StringHashToNewline)
{
    const char* text = ZBGetString(args, 0);
    // Each "#" takes two bytes: only a text past half a string's length can
    // give more than a string holds, and only such a text is measured first.
    const size_t length = strlen(text);
    if (length > kStringMostBytes / 2) {
        uint64_t bytes = 0;
        WalkHashes(text, [&](const char*, size_t piece) { bytes += piece; });
        if (RefuseTooLong(result, "string_hash_to_newline", bytes)) return;
    }
    std::string out;
    out.reserve(length);
    WalkHashes(text, [&](const char* piece, size_t n) { out.append(piece, n); });
    SetText(result, out);
}

BUILTIN(F_StringStartsWith)
{
    const char* text = ZBGetString(args, 0);
    const char* prefix = ZBGetString(args, 1);
    size_t n = strlen(prefix);
    RValue_SetBool(&result, strlen(text) >= n && memcmp(text, prefix, n) == 0);
}

BUILTIN(F_StringEndsWith)
{
    const char* text = ZBGetString(args, 0);
    const char* suffix = ZBGetString(args, 1);
    size_t n = strlen(suffix), length = strlen(text);
    RValue_SetBool(&result, length >= n && memcmp(text + length - n, suffix, n) == 0);
}

BUILTIN(F_StringTrim) { Trim(result, argc, args, TRIM_BOTH); }
BUILTIN(F_StringTrimStart) { Trim(result, argc, args, TRIM_START); }
BUILTIN(F_StringTrimEnd) { Trim(result, argc, args, TRIM_END); }

// ---- Splitting and joining -----------------------------------------------------------------------

BUILTIN(F_StringSplit)
{
    if (argc < 2) {
        Error_Report("string_split :: takes at least 2 arguments");
        return;
    }
    const char* text = ZBGetString(args, 0);
    const char* delimiter = ZBGetString(args, 1);
    SplitOptions o = ReadSplitOptions(argc, args);
    size_t dl = strlen(delimiter);
    // A NaN count is no count at or below 0: it never stops the scan.
    if (o.maxSplits <= 0 || dl == 0) {
        StoreWholeValue(result, &args[0]);
        return;
    }
    StoreSegments(result, [&](auto emit) { WalkSplit(text, delimiter, o, emit); });
}

BUILTIN(F_StringSplitExt)
{
    if (argc < 2) {
        Error_Report("string_split_ext :: takes at least 2 arguments");
        return;
    }
    const char* text = ZBGetString(args, 0);
    if ((args[1].kind & KIND_MASK) != VALUE_ARRAY || args[1].pRefArray == nullptr) {
        Error_Report("string_split_ext :: argument 1 is not an array");
        Array_NewResult(result);
        return;
    }
    SplitOptions o = ReadSplitOptions(argc, args);
    if (o.maxSplits <= 0) {
        StoreWholeValue(result, &args[0]);
        return;
    }
    RefArray* list = args[1].pRefArray;
    // Copies: a later delimiter's toString may change the array and free the
    // strings of the earlier ones.
    std::vector<std::string> delimiters;
    for (int32_t i = 0; i < list->length; ++i) delimiters.push_back(ElementText(list, i));
    StoreSegments(result, [&](auto emit) { WalkSplitExt(text, delimiters, o, emit); });
}

BUILTIN(F_StringJoin)
{
    if (argc < 2) {
        RValue_SetString(&result, "");
        return;
    }
    JoinArgs(result, argc, args, 1, ZBGetString(args, 0), "string_join");
}

BUILTIN(F_StringJoinExt)
{
    if (argc < 2) {
        RValue_SetString(&result, "");
        return;
    }
    const char* delimiter = ZBGetString(args, 0);
    if ((args[1].kind & KIND_MASK) != VALUE_ARRAY || args[1].pRefArray == nullptr) {
        Error_Report("string_build_ext :: argument 1 is not an array");
        RValue_SetString(&result, "");
        return;
    }
    JoinRange(result, args[1].pRefArray, delimiter, argc, args, 2, "string_join_ext");
}

BUILTIN(F_StringConcat)
{
    if (argc < 1) {
        Error_Report("string_concat :: needs at least 1 argument to operate on");
        return;
    }
    JoinArgs(result, argc, args, 0, nullptr, "string_concat");
}

BUILTIN(F_StringConcatExt)
{
    if (argc < 1 || (args[0].kind & KIND_MASK) != VALUE_ARRAY || args[0].pRefArray == nullptr) {
        Error_Report("string_build_ext :: argument 0 is not an array");
        RValue_SetString(&result, "");
        return;
    }
    JoinRange(result, args[0].pRefArray, nullptr, argc, args, 1, "string_concat_ext");
}

BUILTIN(F_StringForeach)
{
    if (argc < 2) {
        Error_Report("string_foreach :: takes at least 2 arguments");
        return;
    }
    const char* text = ZBGetString(args, 0);
    RValue* method = ZBGetMethod(args, 1, self, other);
    if (method == nullptr) return;
    // The text may live in scratch memory: keep a copy for the callbacks.
    std::string copy(text);
    const int32_t c = CharCount(copy.c_str());
    double position = argc > 2 ? ZBGetReal(args, 2) : 1.0;
    double length = argc > 3 ? ZBGetReal(args, 3) : (double)c;
    double zeroBased = position > 0 ? position - 1 : position;
    ArrayRange r = Array_Range(c, zeroBased, length);
    if (r.count <= 0) return;
    const char* const base = copy.c_str();
    auto visit = [&](const char* from, const char* to, int32_t index) {
        RValue values[3];  // the character, its position, the discarded result
        RValue_InitString(&values[0], std::string(from, (size_t)(to - from)).c_str());
        RValue_InitReal(&values[1], (double)(index + 1));
        RValue_InitUndefined(&values[2]);
        RValueArrayGuard guard{values, 3};
        Method_CallWithArgs(self, other, &values[2], method, 2, values);
    };
    if (r.step > 0) {
        const char* p = UTF8_Skip(base, r.start, nullptr);
        for (int32_t k = 0; k < r.count; ++k) {
            const char* next = UTF8_Next(p);
            visit(p, next, r.start + k);
            p = next;
        }
        return;
    }
    // Backward: the walk goes forward to the lowest visited character and
    // keeps the starts of the visited ones only (and where the last ends),
    // not a start for every character of a long text.
    const int32_t lowest = r.start - r.count + 1;
    std::vector<uint32_t> starts;
    starts.reserve((size_t)r.count + 1);
    const char* p = UTF8_Skip(base, lowest, nullptr);
    for (int32_t k = 0; k <= r.count; ++k, p = UTF8_Next(p)) starts.push_back((uint32_t)(p - base));
    for (int32_t k = r.count - 1; k >= 0; --k)
        visit(base + starts[(size_t)k], base + starts[(size_t)k + 1], lowest + k);
}

void String_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"string", F_String, -1},
        {"string_format", F_StringFormat, 3},
        {"string_ext", F_StringExt, 2},
        {"string_length", F_StringLength, 1},
        {"string_byte_length", F_StringByteLength, 1},
        {"string_pos", F_StringPos, 2},
        {"string_pos_ext", F_StringPosExt, 3},
        {"string_last_pos", F_StringLastPos, 2},
        {"string_last_pos_ext", F_StringLastPosExt, 3},
        {"string_count", F_StringCount, 2},
        {"string_copy", F_StringCopy, 3},
        {"string_char_at", F_StringCharAt, 2},
        {"string_ord_at", F_StringOrdAt, 2},
        {"string_byte_at", F_StringByteAt, 2},
        {"string_set_byte_at", F_StringSetByteAt, 3},
        {"string_delete", F_StringDelete, 3},
        {"string_insert", F_StringInsert, 3},
        {"string_replace", F_StringReplace, 3},
        {"string_replace_all", F_StringReplaceAll, 3},
        {"string_repeat", F_StringRepeat, 2},
        {"string_lower", F_StringLower, 1},
        {"string_upper", F_StringUpper, 1},
        {"string_letters", F_StringLetters, 1},
        {"string_digits", F_StringDigits, 1},
        {"string_lettersdigits", F_StringLettersDigits, 1},
        {"string_hash_to_newline", F_StringHashToNewline, 1},
        {"string_starts_with", F_StringStartsWith, 2},
        {"string_ends_with", F_StringEndsWith, 2},
        // The trims take one or two arguments and word a wrong count themselves.
        {"string_trim", F_StringTrim, 1, true},
        {"string_trim_start", F_StringTrimStart, 1, true},
        {"string_trim_end", F_StringTrimEnd, 1, true},
        {"string_split", F_StringSplit, -1},
        {"string_split_ext", F_StringSplitExt, -1},
        {"string_join", F_StringJoin, -1},
        {"string_join_ext", F_StringJoinExt, -1},
        {"string_concat", F_StringConcat, -1},
        {"string_concat_ext", F_StringConcatExt, -1},
        {"string_foreach", F_StringForeach, -1},
    };
    Function_Attach(kRows);
}

#undef BUILTIN

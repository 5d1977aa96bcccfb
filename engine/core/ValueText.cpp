#include "core/ValueText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Array.h"
#include "core/Error.h"
#include "core/MachineStack.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

// Formatting state: the nesting of RValue_FormatText calls and of containers
// (the arrays and structs being formatted are Struct's visited set).
static int32_t s_depth = 0;

// A value's text and its terminator stay within STRING_MOST_BYTES (the
// buffer's capacity is an int32 too).
static void ReportTooLong(int64_t bytes)
{
    Error_Report("A value's text of at least %lld bytes is more than a string can hold", static_cast<long long>(bytes));
}

// Room for n more bytes and the terminator; false, reported, when the text
// would pass what a string can hold (nothing more is then appended).
static bool Reserve(char*& pos, char*& start, int32_t& capacity, size_t n)
{
    int64_t used = start ? pos - start : 0;
    int64_t need = used + static_cast<int64_t>(n) + 1;
    if (start != nullptr && capacity >= need) return true;
    if (need > STRING_MOST_BYTES) {
        ReportTooLong(need - 1);
        return false;
    }
    int64_t grown = static_cast<int64_t>(capacity) * 2;
    if (grown < need) grown = need;
    if (grown > STRING_MOST_BYTES) grown = STRING_MOST_BYTES;
    char* block = static_cast<char*>(MEM_REALLOC(start, static_cast<size_t>(grown)));
    if (start == nullptr) block[0] = 0;
    start = block;
    capacity = static_cast<int32_t>(grown);
    pos = start + used;
    return true;
}

static void Append(char*& pos, char*& start, int32_t& capacity, const char* text, size_t n)
{
    if (!Reserve(pos, start, capacity, n)) return;
    memcpy(pos, text, n);
    pos += n;
    *pos = 0;
}

void FormatText_AppendString(char*& pos, char*& start, int32_t& capacity, const char* text)
{
    if (text == nullptr) text = "";
    Append(pos, start, capacity, text, strlen(text));
}

// Keeps the depth counters right when a report throws out of the walk.
struct DepthGuard {
    int32_t& counter;
    explicit DepthGuard(int32_t& c) : counter(c) { ++counter; }
    ~DepthGuard() { --counter; }
};


static void AppendNumber(char*& pos, char*& start, int32_t& capacity, double d)
{
    if (std::isnan(d)) {
        FormatText_AppendString(pos, start, capacity, "NaN");
        return;
    }
    if (std::isinf(d)) {
        FormatText_AppendString(pos, start, capacity, d < 0 ? "-inf" : "inf");
        return;
    }
    char buf[400];
    std::to_chars_result r;
    // A number that survives the trip through a 64-bit integer prints as one.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<double>(static_cast<int64_t>(d)) == d)
        r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d));
    else
        r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 2);
    Append(pos, start, capacity, buf, static_cast<size_t>(r.ptr - buf));
}

static void AppendQuoted(char*& pos, char*& start, int32_t& capacity, const char* text)
{
    FormatText_AppendString(pos, start, capacity, "\"");
    FormatText_AppendString(pos, start, capacity, text);
    FormatText_AppendString(pos, start, capacity, "\"");
}

// The "toString" member of a struct as a read of it gives (out stays
// undefined when there is none): the first slot along the prototype chain
// that holds a value, read as a variable is, so that a native accessor's
// getter runs on the struct.
static void ReadToString(ZBObjectBase* object, RValue* out)
{
    int32_t id = Code_Variable_Find("toString");
    if (id < 0) return;
    for (ZBObjectBase* o = object; o; o = o->m_prototype) {
        RValue* r = o->OwnSlot(id);
        if (r && (r->kind & KIND_MASK) != VALUE_UNSET) {
            Array_GetElement(out, r, reinterpret_cast<CInstance*>(object), NO_ARRAY_INDEX, false, false);
            return;
        }
    }
}

// Whether a toString member is the shared default text of structs.
static bool IsDefaultStructText(const RValue* member)
{
    const ZBObjectBase* o = member->pObj;
    return o && o->m_kind == OBJECT_KIND_METHOD && static_cast<const CScriptRef*>(o)->m_builtin == F_Struct_ToString;
}

static void FormatStruct(char*& pos, char*& start, int32_t& capacity, ZBObjectBase* object)
{
    // A struct nested without end (a long chain of members) is reported
    // before the walk runs out of machine stack.
    if (!MachineStack_HasRoom()) return Error_Report("Stack overflow detected - struct text");
    DepthGuard container(ToString_ContainerDepth());
    if (ToString_IsVisited(object)) {
        AppendQuoted(pos, start, capacity, "Warning: recursive struct found");
        return;
    }
    int32_t place = ToString_PushVisited(object);
    RValue member, result;
    RValue_InitUndefined(&member);
    RValue_InitUndefined(&result);
    // Everything after the push is inside the try: reading the member (a
    // getter), asking whether it is callable (a report) and the call may all
    // raise, and the struct must leave the visited set however they end.
    try {
        {
            // A getter that gives the member is game code, as the call is.
            ToString_GameCodeScope gameCode;
            ReadToString(object, &member);
        }
        if (JS_IsCallable(&member)) {
            // The shared default text lists the members inside this struct's
            // text; any other toString is game code, whose own texts are not
            // inside a container: string("a") there gives 'a', not '"a"'.
            if (IsDefaultStructText(&member)) {
                JS_CallMethod(object, object, &result, member.pObj, 0, nullptr);
            } else {
                ToString_GameCodeScope gameCode;
                JS_CallMethod(object, object, &result, member.pObj, 0, nullptr);
            }
        }
    } catch (...) {
        RValue_Release(&result);
        RValue_Release(&member);
        ToString_PopVisited(place, object);
        throw;
    }
    if ((result.kind & KIND_MASK) == VALUE_STRING) FormatText_AppendString(pos, start, capacity, RValue_GetText(&result));
    RValue_Release(&result);
    RValue_Release(&member);
    ToString_PopVisited(place, object);
}

// The least bytes an array's text takes: its brackets, its commas and its
// string elements in quotes (the other elements' texts are made as they come).
// Counting stops once past what a string can hold.
static int64_t ArrayTextLeast(const RefArray* a)
{
    int64_t bytes = 4 + (a->length > 1 ? a->length - 1 : 0);
    for (int32_t i = 0; i < a->length && bytes <= STRING_MOST_BYTES; ++i) {
        const char* text = (a->items[i].kind & KIND_MASK) == VALUE_STRING ? RValue_GetText(&a->items[i]) : nullptr;
        if (text) bytes += static_cast<int64_t>(strlen(text)) + 2;
    }
    return bytes;
}

static void FormatArray(char*& pos, char*& start, int32_t& capacity, const RValue* value)
{
    if (!MachineStack_HasRoom()) return Error_Report("Stack overflow detected - array text");
    DepthGuard container(ToString_ContainerDepth());
    RefArray* a = value->pRefArray;
    if (a == nullptr || ToString_IsVisited(a)) {
        AppendQuoted(pos, start, capacity, "Warning: recursive array found");
        return;
    }
    // An array holding one long text many times is refused before its text
    // is built.
    const int64_t least = (start ? pos - start : 0) + ArrayTextLeast(a);
    if (least > STRING_MOST_BYTES) return ReportTooLong(least);
    int32_t place = ToString_PushVisited(a);
    FormatText_AppendString(pos, start, capacity, "[ ");
    RValue element;
    RValue_InitUndefined(&element);
    try {
        for (int32_t i = 0; i < a->length; ++i) {
            if (i > 0) FormatText_AppendString(pos, start, capacity, ",");
            Array_GetElement(&element, const_cast<RValue*>(value), nullptr, i, false, false);
            RValue_FormatText(pos, start, capacity, &element);
        }
    } catch (...) {
        RValue_Release(&element);
        ToString_PopVisited(place, a);
        throw;
    }
    RValue_Release(&element);
    FormatText_AppendString(pos, start, capacity, " ]");
    ToString_PopVisited(place, a);
}

void RValue_FormatText(char*& pos, char*& start, int32_t& capacity, const RValue* value)
{
    if (s_depth == 0) ToString_ClearVisited();
    DepthGuard depth(s_depth);
    // Keep the buffer terminated even when nothing is appended.
    Reserve(pos, start, capacity, 0);
    char buf[64];
    switch (value->kind & KIND_MASK) {
    case VALUE_NUMBER:
        AppendNumber(pos, start, capacity, value->val);
        break;
    case VALUE_STRING: {
        const char* text = RValue_GetText(value);
        if (text == nullptr) break;
        if (ToString_ContainerDepth() > 0) AppendQuoted(pos, start, capacity, text);
        else FormatText_AppendString(pos, start, capacity, text);
        break;
    }
    case VALUE_ARRAY:
        FormatArray(pos, start, capacity, value);
        break;
    case VALUE_PTR:
        if (value->ptr) {
            snprintf(buf, sizeof buf, "%p", value->ptr);
            FormatText_AppendString(pos, start, capacity, buf);
        } else {
            FormatText_AppendString(pos, start, capacity, "null");
        }
        break;
    case VALUE_UNDEFINED:
        FormatText_AppendString(pos, start, capacity, "undefined");
        break;
    case VALUE_STRUCT:
        if (value->pObj == nullptr) FormatText_AppendString(pos, start, capacity, "null");
        else FormatStruct(pos, start, capacity, value->pObj);
        break;
    case VALUE_INT32: {
        auto r = std::to_chars(buf, buf + sizeof buf, value->v32);
        Append(pos, start, capacity, buf, static_cast<size_t>(r.ptr - buf));
        break;
    }
    case VALUE_INT64: {
        auto r = std::to_chars(buf, buf + sizeof buf, value->v64);
        Append(pos, start, capacity, buf, static_cast<size_t>(r.ptr - buf));
        break;
    }
    case VALUE_BOOL:
        FormatText_AppendString(pos, start, capacity, value->val != 0.0 ? "1" : "0");
        break;
    case VALUE_REF:
        snprintf(buf, sizeof buf, "ref %s %d", RefType_Name(static_cast<uint32_t>(value->bits >> 32)), value->v32);
        FormatText_AppendString(pos, start, capacity, buf);
        break;
    case VALUE_UNSET:
        Error_Report("STRING argument is unset");
        break;
    default:
        break;
    }
}

std::string RValue_Text(const RValue* value, int32_t capacity)
{
    char* start = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
    start[0] = 0;
    char* pos = start;
    try {
        RValue_FormatText(pos, start, capacity, value);
    } catch (...) {
        MEM_FREE(start);
        throw;
    }
    std::string text(start, static_cast<size_t>(pos - start));
    MEM_FREE(start);
    return text;
}

// ---------------------------------------------------------------------------
// TextBuffer

char* TextBuffer::Reserve(int32_t n)
{
    if (capacity - length - 1 < n) {
        int64_t grown = capacity == 0 ? static_cast<int64_t>(n) * 3 / 2 : static_cast<int64_t>(capacity) * 3 / 2;
        int64_t wanted = (static_cast<int64_t>(length) + n) * 3 / 2;
        if (grown < wanted) grown = wanted;
        // Always room for the n bytes and a terminator.
        if (grown < static_cast<int64_t>(length) + n + 1) grown = static_cast<int64_t>(length) + n + 1;
        char* block = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(grown)));
        if (text) memcpy(block, text, static_cast<size_t>(length));
        block[length] = 0;
        MEM_FREE(text);
        text = block;
        capacity = static_cast<int32_t>(grown);
    }
    return text + length;
}

void TextBuffer::AppendValue(const RValue* value)
{
    const std::string t = RValue_Text(value, 256);
    const int32_t n = static_cast<int32_t>(t.size());
    char* at = Reserve(n + 1);
    memcpy(at, t.c_str(), static_cast<size_t>(n) + 1);
    length += n;
}

void TextBuffer::Free()
{
    MEM_FREE(text);
    text = nullptr;
    capacity = 0;
    length = 0;
}

// The binary form of a value (saved games keep globals and instance variables
// in it): the kind word, then the payload by kind; arrays recurse.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Array.h"
#include "core/Conversions.h"
#include "core/IBuffer.h"
#include "core/ValueText.h"
#include "platform/Console.h"

// Deeper nesting than this in a buffer is treated as corrupt data.
static const int32_t kMaxReadDepth = 4096;
// Elements an array read back first makes room for; the block doubles after.
static const int32_t kFirstArrayBlock = 16;

static void WriteNumber(IBuffer* b, int32_t type, double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    b->Write(type, &v);
}

static void WriteInt64(IBuffer* b, int32_t type, int64_t i)
{
    RValue v;
    RValue_InitInt64(&v, i);
    b->Write(type, &v);
}

namespace {

thread_local uint64_t s_writeRefusals = 0;

// The arrays that hold the one being written, outermost first.
using ArrayPath = std::vector<const RefArray*>;

void WriteValue(const RValue* value, IBuffer* buffer, ArrayPath& path)
{
    uint32_t kind = value->kind & KIND_MASK;
    const RefArray* array = kind == VALUE_ARRAY ? value->pRefArray : nullptr;
    if (array && (path.size() >= static_cast<size_t>(kMaxReadDepth) ||
                  std::find(path.begin(), path.end(), array) != path.end())) {
        // Its form would never end (or not be read back): undefined instead.
        ++s_writeRefusals;
        kind = VALUE_UNDEFINED;
        array = nullptr;
    }
    WriteInt64(buffer, buffer_u32, kind);
    switch (kind) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        WriteNumber(buffer, buffer_f64, value->val);
        break;
    case VALUE_INT32:
        WriteInt64(buffer, buffer_s32, value->v32);
        break;
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        WriteInt64(buffer, buffer_u64, value->v64);
        break;
    case VALUE_STRING: {
        // A null record or text is written as an empty text: the reader always
        // reads one, so writing nothing would shift everything after it.
        const char* text = RValue_GetText(value);
        RValue s;
        RValue_SetConstString(&s, text ? text : "");
        buffer->Write(buffer_string, &s);
        RValue_Release(&s);
        break;
    }
    case VALUE_ARRAY: {
        // An array without a record writes a count of 0, as the reader expects one.
        const int32_t n = array ? array->length : 0;
        WriteInt64(buffer, buffer_s32, n);
        if (n == 0) break;
        path.push_back(array);
        for (int32_t i = 0; i < n; ++i) WriteValue(&array->items[i], buffer, path);
        path.pop_back();
        break;
    }
    default:
        break;
    }
}

}  // namespace

uint64_t RValue_WriteRefusals() { return s_writeRefusals; }

void RValue_WriteToBuffer(const RValue* value, IBuffer* buffer)
{
    ArrayPath path;
    const uint64_t before = s_writeRefusals;
    WriteValue(value, buffer, path);
    if (s_writeRefusals != before)
        ErrorConsole_Output(
            "Value written to buffer: an array that holds itself or is nested more than %d deep, written as "
            "undefined\n",
            kMaxReadDepth);
}

int32_t IBuffer::ReadInt32()
{
    RValue v;
    RValue_InitUndefined(&v);
    Read(buffer_s32, &v);
    int32_t r = (v.kind & KIND_MASK) == VALUE_INT32 ? v.v32 : RValue_ToInt32(&v);
    RValue_Release(&v);
    return r;
}

static bool IsKnownKind(uint32_t kind)
{
    return kind <= VALUE_REF || kind == VALUE_UNSET;
}

// Reads one item of the given type; false when the buffer ran out.
static bool ReadItem(IBuffer* b, int32_t type, RValue* out)
{
    RValue_InitUndefined(out);
    return b->Read(type, out) == 0;
}

static bool ReadValue(RValue* value, IBuffer* buffer, int32_t depth)
{
    RValue item;
    if (!ReadItem(buffer, buffer_s32, &item) || (item.kind & KIND_MASK) != VALUE_INT32 ||
        !IsKnownKind(static_cast<uint32_t>(item.v32))) {
        RValue_Release(&item);
        ErrorConsole_Output("Value read from buffer failed: missing or unknown kind\n");
        RValue_InitUndefined(value);
        return false;
    }
    value->kind = static_cast<uint32_t>(item.v32);
    value->bits = 0;
    switch (value->kind) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        if (!ReadItem(buffer, buffer_f64, &item)) break;
        value->val = item.val;
        return true;
    case VALUE_INT32:
        if (!ReadItem(buffer, buffer_s32, &item)) break;
        value->v32 = item.v32;
        return true;
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        if (!ReadItem(buffer, buffer_u64, &item)) break;
        value->v64 = item.v64;
        // A pointer read back never owns what it points at.
        value->flags &= ~RVALUE_FLAG_OWNED;
        return true;
    case VALUE_STRING:
        if (!ReadItem(buffer, buffer_string, &item)) {
            RValue_Release(&item);
            break;
        }
        value->pRefString = nullptr;
        RValue_SetString(value, RValue_GetText(&item));
        RValue_Release(&item);
        return true;
    case VALUE_ARRAY: {
        RefArray* a = Array_Create();
        value->pRefArray = a;
        if (!ReadItem(buffer, buffer_s32, &item)) break;
        int32_t count = item.v32;
        // Every element takes at least its 4-byte kind word.
        int64_t room = (static_cast<int64_t>(buffer->Size()) - buffer->Position()) / 4;
        if (count < 0 || count > room) {
            ErrorConsole_Output("Value read from buffer failed: array count %d does not fit\n", count);
            return false;
        }
        if (depth >= kMaxReadDepth) {
            ErrorConsole_Output("Value read from buffer failed: arrays nested too deeply\n");
            return false;
        }
        // The block grows with the elements read: a count that fits the bytes
        // after it, nested, would otherwise have each level ask for the rest
        // of the buffer at once (a damaged save asking for gigabytes).
        for (int32_t i = 0; i < count; ++i) {
            if (i == a->length) {
                const int32_t grown = static_cast<int32_t>(
                    std::min<int64_t>(count, std::max<int64_t>(kFirstArrayBlock, static_cast<int64_t>(i) * 2)));
                if (grown > ARRAY_MAX_LENGTH || !Array_Resize(a, grown)) {
                    ErrorConsole_Output("Value read from buffer failed: no room for an array of %d elements\n", count);
                    return false;
                }
            }
            if (!ReadValue(&a->items[i], buffer, depth + 1)) return false;
        }
        return true;
    }
    default:
        return true;
    }
    ErrorConsole_Output("Value read from buffer failed: data ends inside a %s\n", RValue_KindNameOf(value->kind));
    return false;
}

bool RValue_ReadFromBuffer(RValue* value, IBuffer* buffer)
{
    return ReadValue(value, buffer, 0);
}

// Arrays: growable vectors of values owned by the collector, shared between
// scopes until one of them writes (copy-on-write).
#pragma once

#include <cstdint>

#include "core/RValue.h"

class GCArrayThing;

struct RefArray {
    GCArrayThing* thing;
    RValue* items;
    ZBObjectBase* owner;
    int32_t refcount;
    int32_t flags;
    int32_t length;
};

constexpr int32_t ARRAY_FLAG_IMMUTABLE = 1;
// The highest index an element can have: the length is an int32.
constexpr int32_t ARRAY_MAX_INDEX = INT32_MAX - 1;
// The longest array: 2 GiB of values, the largest block the engine gives one
// structure (the data structures keep to the same). A longer one is refused
// before anything is allocated.
constexpr int32_t ARRAY_MAX_LENGTH = int32_t(1) << 27;

struct ArrayErrorStateRecord {
    bool set;
    int32_t index;
    int32_t length;
};

extern bool g_ArrayCopyOnWrite;
extern ZBObjectBase* g_CurrentArrayOwner;
extern GCArrayThing* g_LastWrittenArray;
extern ArrayErrorStateRecord g_ArrayErrorState;

// The core record's per-pass reset: no index error, last written array or
// current owner is carried over from a game that ended.
void Array_ResetState();

RefArray* Array_Create();
// Null for a null source, and when the memory for the elements cannot be had
// (reported; the source is left as it was).
RefArray* Array_Copy(RefArray* source, ZBObjectBase* owner, int32_t start, int32_t count);
// out becomes a copy of v, releasing what it held (nothing when they are the same value).
void Array_CopyOut(RValue* out, const RValue* v);
bool Array_GetElement(RValue* out, RValue* value, CInstance* self, int32_t index, bool forWrite, bool grow);
RValue* Array_GetElementForWrite(RValue* value, int32_t index);
RValue* Array_BeginElementWrite(RValue* value, int32_t index);
void Array_SetValue(RValue* value, const RValue* source, CInstance* self, int32_t index);
void Array_SetValueDirect(RValue* value, const RValue* source, CInstance* self, int32_t index);
void Array_StoreElement(RValue* slot, const RValue* source, CInstance* self, int32_t index);
RValue* RValue_ArrayElement(RValue* value, int32_t index);
RValue* Array_ElementIfInRange(RValue* value, int32_t index);

inline RValue* Array_ItemPtr(RefArray* a, int32_t i) { return a->items + i; }
inline int32_t Array_Length(const RefArray* a) { return a ? a->length : 0; }
// Resizes the items block to n elements (new ones are the number 0); false,
// with the array as it was, when the block cannot be allocated or n is past
// ARRAY_MAX_LENGTH (reported).
bool Array_Resize(RefArray* a, int32_t n);
// Makes v an array value holding a new record.
RefArray* RValue_InitArray(RValue* v);

/*
 * Makes, copies, releases and names script values, and keeps the counted string records they point
 * at. A copied string shares its record through an extra reference, and the last RefString_Release
 * frees the record, with its text unless that is a literal, under the string lock. Arrays and
 * structs carry no count here: copying one reports it to the collector through a write barrier.
 * The Init functions write over a value without releasing it, so they suit fresh memory, while the
 * Set functions, RValue_SetConstString apart, release the old contents.
 */
#include "core/RValue.h"

#include <cstring>
#include <new>

#include "core/Array.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/ZBObjectBase.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"

static Mutex* s_stringLock = nullptr;

void MemoryManagerMutex_Init()
{
    Mutex_GetLazy(&s_stringLock, "MemoryManagerMutex");
}

void MemoryManagerMutex_Lock()
{
    Mutex_LockLazy(&s_stringLock, "MemoryManagerMutex");
}

void MemoryManagerMutex_Unlock()
{
    if (s_stringLock) s_stringLock->Unlock();
}

// ---------------------------------------------------------------------------
// Strings

static const char s_emptyText[1] = {0};

const char* String_GetEmpty()
{
    return s_emptyText;
}

// A null side counts as absent, and the result is then a duplicate of the other side. Otherwise
// the result is one new block, or null when the allocation gives none.
char* String_Concat(const char* a, const char* b)
{
    if (a == nullptr) return String_Duplicate(b);
    if (b == nullptr) return String_Duplicate(a);
    size_t la = strlen(a), lb = strlen(b);
    char* out = static_cast<char*>(MEM_ALLOC(la + lb + 1));
    if (out == nullptr) return nullptr;
    memcpy(out, a, la);
    memcpy(out + la, b, lb + 1);
    return out;
}

// Counts bytes up to the terminator but never beyond max, so text without one still gets an
// answer: "abc" gives 3 with max 8, and 2 with max 2.
int32_t String_BoundedLength(const char* text, int32_t max)
{
    if (text == nullptr || max <= 0) return 0;
    const void* nul = memchr(text, 0, static_cast<size_t>(max));
    return nul ? static_cast<int32_t>(static_cast<const char*>(nul) - text) : max;
}

void RefString_Init(RefString* s, const char* text)
{
    if (text == nullptr) {
        s->text = nullptr;
        s->length = 0;
    } else {
        size_t n = strlen(text);
        s->text = static_cast<char*>(MEM_ALLOC(n + 1));
        if (s->text == nullptr) {
            // Off the main thread a refusal (reported by the manager) gives
            // null: the string is left empty.
            s->length = 0;
        } else {
            memcpy(s->text, text, n + 1);
            // Bit 31 must stay clear: it would mark the text as a literal, and RefString_FreeText
            // would then never free it.
            s->length = static_cast<int32_t>(n & 0x7FFFFFFF);
        }
    }
    s->count.store(1, std::memory_order_relaxed);
}

static RefString* RefString_Alloc()
{
    void* block = MEM_ALLOC(sizeof(RefString));
    return new (block) RefString();
}

RefString* RefString_New(const char* text)
{
    // The constructor leaves text null and RefString_Init stores it only once MEM_ALLOC has
    // returned, so if that throws, the destructor below finds no text to free.
    RefString* s = RefString_Alloc();
    try {
        RefString_Init(s, text);
    } catch (...) {
        // The text refused, reported by a script exception: the record goes too.
        s->~RefString();
        MEM_FREE(s);
        throw;
    }
    return s;
}

// Frees the text unless the record is a literal.
static void RefString_FreeText(RefString* s)
{
    if (s->text && (s->length & REFSTRING_LITERAL) == 0) MEM_FREE(s->text);
    // RefString_Release frees the text and then runs the destructor, which comes here again; the
    // null pointer makes that second pass do nothing.
    s->text = nullptr;
    s->length = 0;
}

RefString::~RefString()
{
    RefString_FreeText(this);
}

void RefString_Release(RefString* s)
{
    if (s == nullptr) return;
    MemoryManagerMutex_Lock();
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    int32_t was = s->count.fetch_sub(1, std::memory_order_acq_rel);
    if (was == 1) {
        RefString_FreeText(s);
        s->~RefString();
        MEM_FREE(s);
    }
    MemoryManagerMutex_Unlock();
}

// The pointer is borrowed from the record, so it is good only while a reference to that record is
// held.
const char* RValue_GetText(const RValue* v)
{
    if ((v->kind & KIND_MASK) != VALUE_STRING || v->pRefString == nullptr) return nullptr;
    return v->pRefString->text;
}

// ---------------------------------------------------------------------------
// Release and copy

void RValue_Free(RValue* v)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_STRING:
        if (v->pRefString) RefString_Release(v->pRefString);
        v->pRefString = nullptr;
        break;
    // The mask in RValue_Release leaves pointers out, so an owned pointee is deleted only by a
    // direct call to RValue_Free.
    case VALUE_PTR:
        if ((v->flags & RVALUE_FLAG_OWNED) && v->ptr) {
            delete static_cast<RValueOwnedObject*>(v->ptr);
            // The pointee is gone: the value no longer owns (or points at) it.
            v->ptr = nullptr;
            v->flags &= ~RVALUE_FLAG_OWNED;
        }
        break;
    // Arrays and structs pass that mask too but end here, with nothing to count down.
    default:
        break;
    }
}

void RValue_CopyPayload(uint64_t* dstPayload, const RValue* src)
{
    switch (src->kind & KIND_MASK) {
    case VALUE_STRING:
        if (src->pRefString) RefString_AddRef(src->pRefString);
        *dstPayload = src->bits;
        break;
    case VALUE_ARRAY:
        *dstPayload = src->bits;
        if (src->pRefArray) GC_WriteBarrier(GC_CurrentContainer(), reinterpret_cast<ZBObjectBase*>(src->pRefArray->thing));
        break;
    case VALUE_STRUCT:
        *dstPayload = src->bits;
        if (src->pObj) GC_WriteBarrier(GC_CurrentContainer(), src->pObj);
        break;
    // The payload is left unwritten for other kinds; RValue_CopyConstruct copies their bits
    // itself.
    default:
        break;
    }
}

void RValue_CopyConstructZeroed(RValue* dst, const RValue* src)
{
    memset(static_cast<void*>(dst), 0, sizeof(RValue));
    RValue_CopyConstruct(dst, src);
}

void RValue_Assign(RValue* dst, const RValue* src)
{
    if (dst == src) return;
    RValue saved;
    memcpy(static_cast<void*>(&saved), src, sizeof(RValue));
    // Take the new reference first, so releasing dst cannot free what src holds.
    RValue copy;
    RValue_CopyConstruct(&copy, &saved);
    RValue_Release(dst);
    // The reference moves into dst with these bytes. RValue has no destructor, so copy does not
    // give it up as well.
    memcpy(static_cast<void*>(dst), &copy, sizeof(RValue));
}

// Leaves out the self-assignment test yet survives that case: a string at count 1 goes to 2 in the
// copy, back to 1 at the release, and the same record is written back.
void RValue_AssignUnchecked(RValue* dst, const RValue* src)
{
    RValue copy;
    RValue_CopyConstruct(&copy, src);
    RValue_Release(dst);
    memcpy(static_cast<void*>(dst), &copy, sizeof(RValue));
}

// ---------------------------------------------------------------------------
// Making values

void RValue_InitReal(RValue* v, double d)
{
    v->val = d;
    v->flags = 0;
    v->kind = VALUE_NUMBER;
}

void RValue_SetReal(RValue* v, double d)
{
    RValue_Release(v);
    RValue_InitReal(v, d);
}

void RValue_InitRealFromInt(RValue* v, int32_t i)
{
    RValue_InitReal(v, static_cast<double>(i));
}

void RValue_SetRealFromInt(RValue* v, int32_t i)
{
    RValue_Release(v);
    RValue_InitRealFromInt(v, i);
}

void RValue_InitBool(RValue* v, int32_t b)
{
    // Keeps the low byte as it is: 2 is stored as 2.0, and 256 as 0.0.
    v->val = static_cast<double>(static_cast<uint8_t>(b));
    v->flags = 0;
    v->kind = VALUE_BOOL;
}

void RValue_SetBool(RValue* v, int32_t b)
{
    RValue_Release(v);
    // Unlike RValue_InitBool, stores just 1.0 or 0.0, again from the low byte: 2 gives 1.0, 256
    // gives 0.0.
    v->val = (b & 0xFF) ? 1.0 : 0.0;
    v->flags = 0;
    v->kind = VALUE_BOOL;
}

void RValue_InitInt32(RValue* v, int32_t i)
{
    // v32 fills only four of the payload's eight bytes; the rest must not keep old data, since
    // copies take all of bits.
    v->bits = 0;
    v->v32 = i;
    v->flags = 0;
    v->kind = VALUE_INT32;
}

void RValue_InitInt64(RValue* v, int64_t i)
{
    v->v64 = i;
    v->flags = 0;
    v->kind = VALUE_INT64;
}

void RValue_InitPtr(RValue* v, void* p)
{
    v->ptr = p;
    v->flags = 0;
    v->kind = VALUE_PTR;
}

void RValue_InitRef(RValue* v, uint32_t type, int32_t index)
{
    // The index passes through uint32_t so that a negative one is not sign-extended over the type:
    // -1 fills only the low half.
    v->bits = (static_cast<uint64_t>(type) << 32) | static_cast<uint32_t>(index);
    v->flags = 0;
    v->kind = VALUE_REF;
}

// The constant's top byte is the asset type and its low 24 bits the index: 0x03000005 becomes type
// REFTYPE_ROOM, index 5.
void RValue_InitAssetRef(RValue* v, uint32_t assetConstant)
{
    RValue_InitRef(v, REFTYPE_ASSET + (assetConstant >> 24), static_cast<int32_t>(assetConstant & 0xFFFFFF));
}

void RValue_InitString(RValue* v, const char* text)
{
    v->pRefString = RefString_New(text);
    v->flags = 0;
    v->kind = VALUE_STRING;
}

// The text must come from MEM_ALLOC, because the last release hands it to MEM_FREE.
void RValue_InitStringOwned(RValue* v, char* text)
{
    RefString* s = RefString_Alloc();
    s->text = text;
    s->length = text ? static_cast<int32_t>(strlen(text) & 0x7FFFFFFF) : 0;
    s->count.store(1, std::memory_order_relaxed);
    v->pRefString = s;
    v->flags = 0;
    v->kind = VALUE_STRING;
}

void RValue_SetString(RValue* v, const char* text)
{
    // The text may be v's own: the new string is made before the old one goes.
    RValue fresh;
    RValue_InitString(&fresh, text);
    RValue_Release(v);
    *v = fresh;
}

// Does not release what v held: RValueConstString calls it on a member that holds nothing yet. The
// text is not copied, so it must outlive the record.
void RValue_SetConstString(RValue* v, const char* text)
{
    RefString* s = RefString_Alloc();
    s->text = const_cast<char*>(text);
    s->length = text ? (static_cast<int32_t>(strlen(text) & 0x7FFFFFFF) | REFSTRING_LITERAL) : 0;
    s->count.store(1, std::memory_order_relaxed);
    v->pRefString = s;
    v->flags = 0;
    v->kind = VALUE_STRING;
}

void RValue_SetStringRecordCopy(RValue* v, RefString* record)
{
    // Share the record with a reference of our own: a plain field copy would let
    // this value free a text that the record's owner still holds.
    if (record) RefString_AddRef(record);
    // Comes after the new reference, so a v that already holds this record cannot free it here.
    RValue_Release(v);
    v->pRefString = record;
    v->flags = 0;
    v->kind = VALUE_STRING;
}

// Releases the values and frees the pointer list, but not the RValue slots themselves. Each slot
// becomes undefined, so one listed twice is released once, and a second call finds items null and
// returns.
void RValueArgs_Free(RValueArgs* args)
{
    if (args == nullptr || args->items == nullptr) return;
    for (int32_t i = 0; i < args->count; ++i) {
        RValue* v = args->items[i];
        if (v == nullptr) continue;
        RValue_Release(v);
        RValue_InitUndefined(v);
    }
    MEM_FREE(args->items);
    args->items = nullptr;
    args->count = 0;
}

// ---------------------------------------------------------------------------
// Names

static const char* const s_kindNames[] = {
    "number", "string", "array", "ptr", "vec3", "undefined", "struct", "int32",
    "vec4", "vec44", "int64", "accessor", "null", "bool", "iterator", "ref",
};

const char* RValue_KindNameOf(uint32_t kind)
{
    kind &= KIND_MASK;
    // The table is indexed by RValueKind, so its order must follow the enum. VALUE_UNSET lies past
    // its end and gives "unknown".
    if (kind < sizeof s_kindNames / sizeof s_kindNames[0]) return s_kindNames[kind];
    return "unknown";
}

const char* RValue_KindName(const RValue* v)
{
    uint32_t kind = v->kind & KIND_MASK;
    // A method is held as a struct value; only the object's m_kind tells the two apart.
    if (kind == VALUE_STRUCT && v->pObj && v->pObj->m_kind == OBJECT_KIND_METHOD) return "method";
    return RValue_KindNameOf(kind);
}

uint32_t RValue_GetKind(const RValue* v)
{
    return v->kind & KIND_MASK;
}

const char* RefType_Name(uint32_t type)
{
    static const char* const assets[] = {
        "object", "sprite", "sound", "room", "background", "path", "script",
        "font", "timeline", "tiles", "shader", "sequence", "animcurve", "particle system resource",
    };
    // Asset types run on from 0x1000000 in table order, so 0x1000003 picks entry 3, "room". The
    // types in the switch have single-bit low parts, not a run, and need a case each.
    if (type >= 0x1000000 && type < 0x1000000 + sizeof assets / sizeof assets[0]) return assets[type - 0x1000000];
    switch (type) {
    case 0x2000001: return "ds_list";
    case 0x2000002: return "ds_map";
    case 0x2000004: return "ds_grid";
    case 0x2000008: return "ds_queue";
    case 0x2000010: return "ds_stack";
    case 0x2000020: return "ds_priority";
    case 0x4000001: return "instance";
    case 0x4000002: return "dbgref";
    case 0x4000004: return "particle system instance";
    case 0x4000008: return "particle emitter";
    case 0x4000010: return "particle type";
    default: return "unknown";
    }
}

#include "core/Array.h"

#include <cstring>

#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Thread_Id.h"

bool g_ArrayCopyOnWrite = true;
ZBObjectBase* g_CurrentArrayOwner = nullptr;
GCArrayThing* g_LastWrittenArray = nullptr;
ArrayErrorStateRecord g_ArrayErrorState = {false, 0, 0};

void Array_ResetState()
{
    g_ArrayErrorState = {false, 0, 0};
    g_LastWrittenArray = nullptr;
    g_CurrentArrayOwner = nullptr;
}

static ZBObjectBase* ContainerOrGlobal()
{
    ZBObjectBase* c = GC_CurrentContainer();
    return c ? c : g_pGlobalObject;
}

static ZBObjectBase* VariableOwnerOrGlobal()
{
    return g_pCurrentVariableOwner ? g_pCurrentVariableOwner : g_pGlobalObject;
}

static void SetArrayError(int32_t index, int32_t length)
{
    g_ArrayErrorState.set = true;
    g_ArrayErrorState.index = index;
    g_ArrayErrorState.length = length;
}

// A struct value whose object is a property object (getter/setter pair).
static ZBObjectBase* PropertyOf(const RValue* v)
{
    if (KindOf(v) != VALUE_STRUCT || v->pObj == nullptr) return nullptr;
    return v->pObj->m_kind == OBJECT_KIND_PROPERTY ? v->pObj : nullptr;
}

// Only the members the property object was made with (see Property_Member).
static void* PropertyMember(ZBObjectBase* prop, int32_t id) { return Property_Member(prop, id); }

static void StoreArrayPayload(RValue* value, RefArray* record)
{
    value->pRefArray = record;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
}

RefArray* Array_Create()
{
    GCArrayThing* thing = new GCArrayThing();
    RefArray* a = thing->m_array;
    if (g_ArrayCopyOnWrite) {
        a->refcount = 1;
        a->owner = nullptr;
    }
    return a;
}

RefArray* RValue_InitArray(RValue* v)
{
    RefArray* a = Array_Create();
    StoreArrayPayload(v, a);
    return a;
}

bool Array_Resize(RefArray* a, int32_t n)
{
    if (n <= 0) {
        MEM_FREE(a->items);
        a->items = nullptr;
        a->length = 0;
        return true;
    }
    if (n > ARRAY_MAX_LENGTH) {
        // As a failed allocation is reported: the script error on the main
        // thread, a console line on the others.
        if (Thread_IsMainThread()) Error_Report("Array size %d is too large (at most %d elements)", n, ARRAY_MAX_LENGTH);
        else ErrorConsole_Output("Array size %d is too large (at most %d elements)\n", n, ARRAY_MAX_LENGTH);
        return false;
    }
    auto* items = static_cast<RValue*>(MEM_REALLOC(a->items, sizeof(RValue) * static_cast<size_t>(n)));
    if (items == nullptr) return false;  // the memory manager has reported it; the array stays
    a->items = items;
    if (n > a->length)
        memset(static_cast<void*>(a->items + a->length), 0, sizeof(RValue) * static_cast<size_t>(n - a->length));
    a->length = n;
    return true;
}

RefArray* Array_Copy(RefArray* source, ZBObjectBase* owner, int32_t start, int32_t count)
{
    if (source == nullptr) return nullptr;
    if (count == INT32_MAX) count = source->length;
    if (count < 0) count = 0;
    RefArray* a = Array_Create();
    a->owner = owner;
    if (count > 0) {
        // Refused memory has been reported; the new record is left to the collector.
        auto* items = static_cast<RValue*>(MEM_ALLOC(sizeof(RValue) * static_cast<size_t>(count)));
        if (items == nullptr) return nullptr;
        a->items = items;
        a->length = count;
        GC_PushContainer(a->thing);
        for (int32_t i = 0; i < count; ++i) RValue_CopyConstruct(&a->items[i], &source->items[start + i]);
        GC_PopContainers(1);
    }
    if (g_ArrayCopyOnWrite) source->refcount--;
    return a;
}

// Gives the value its own copy when another scope shares the record; false,
// the value as it was, when the memory for the copy cannot be had.
static bool CopyForWriter(RValue* value)
{
    RefArray* src = value->pRefArray;
    if (!g_ArrayCopyOnWrite || src->owner == g_CurrentArrayOwner || src->refcount == 1) return true;
    RefArray* a = Array_Copy(src, g_CurrentArrayOwner, 0, INT32_MAX);
    if (a == nullptr) return false;
    value->pRefArray = a;
    GC_WriteBarrier(ContainerOrGlobal(), a->thing);
    return true;
}

// Replaces the value with a new empty array owned by the current array owner.
static RefArray* MakeNewArray(RValue* value, ZBObjectBase* container)
{
    RValue_Release(value);
    RefArray* a = RValue_InitArray(value);
    a->owner = g_CurrentArrayOwner;
    GC_WriteBarrier(container, a->thing);
    return a;
}

RValue* Array_GetElementForWrite(RValue* value, int32_t index)
{
    if (KindOf(value) != VALUE_ARRAY || value->pRefArray == nullptr) {
        MakeNewArray(value, ContainerOrGlobal());
    } else if (!CopyForWriter(value)) {
        return nullptr;  // no copy of its own: no slot
    }
    RefArray* a = value->pRefArray;
    if (a->flags & ARRAY_FLAG_IMMUTABLE) Error_Report("Unable to write to immutable array");
    if (index < 0 || index > ARRAY_MAX_INDEX) return nullptr;
    if (index >= a->length && !Array_Resize(a, index + 1)) return nullptr;  // no room: no slot
    return &a->items[index];
}

RValue* Array_BeginElementWrite(RValue* value, int32_t index)
{
    RValue* slot = Array_GetElementForWrite(value, index);
    GC_PushContainer(value->pRefArray->thing);
    return slot;
}

void Array_StoreElement(RValue* slot, const RValue* source, CInstance* self, int32_t index)
{
    if (ZBObjectBase* prop = PropertyOf(slot)) {
        auto* target = static_cast<ZBObjectBase*>(PropertyMember(prop, 0));
        auto setter = reinterpret_cast<TCompiledScript>(PropertyMember(prop, 2));
        if (setter == nullptr) {
            Error_Report("Unable to set property");
            return;
        }
        if (target == nullptr) target = reinterpret_cast<ZBObjectBase*>(self);
        if (target == nullptr) {
            Error_Report("Dynamically bound property called with NULL self");
            return;
        }
        // Released however the setter ends: a setter that refuses the value
        // raises a script error through here.
        struct SetterValues {
            RValue result, copy;
            ~SetterValues()
            {
                RValue_Release(&copy);
                RValue_Release(&result);
            }
        } held;
        RValue idx;
        RValue_InitUndefined(&held.result);
        RValue_CopyConstruct(&held.copy, source);
        RValue_InitInt64(&idx, index);
        RValue* args[2] = {&held.copy, &idx};
        auto* t = reinterpret_cast<CInstance*>(target);
        setter(t, t, &held.result, 1, args);
        return;
    }
    if (slot == source) return;
    RValue copy;
    RValue_CopyConstruct(&copy, source);
    RValue_Release(slot);
    memcpy(static_cast<void*>(slot), &copy, sizeof(RValue));
}

// Steps shared by the general and the direct store once the record is known.
static void StoreIntoRecord(RefArray* a, const RValue* source, CInstance* self, int32_t index)
{
    if (a->flags & ARRAY_FLAG_IMMUTABLE) Error_Report("Unable to write to immutable array");
    if (index > ARRAY_MAX_INDEX) {
        SetArrayError(index, a->length);
        return;
    }
    if (index >= a->length) {
        // The source may be an element of this array: find it again after the move.
        RValue* oldItems = a->items;
        int32_t oldLength = a->length;
        if (!Array_Resize(a, index + 1)) return;  // no room: nothing stored
        if (oldItems && source >= oldItems && source < oldItems + oldLength) source = a->items + (source - oldItems);
    }
    if (index < 0) {
        SetArrayError(index, a->length);
        return;
    }
    // Popped also when an accessor's setter raises a script error.
    GCContainerScope container(a->thing);
    Array_StoreElement(&a->items[index], source, self, index);
}

void Array_SetValue(RValue* value, const RValue* source, CInstance* self, int32_t index)
{
    bool isArray = KindOf(value) == VALUE_ARRAY;
    if ((!isArray && index == NO_ARRAY_INDEX) || PropertyOf(value)) {
        Array_StoreElement(value, source, self, index);
        return;
    }
    if (isArray && index == NO_ARRAY_INDEX) {
        if (KindOf(source) == VALUE_ARRAY && source->pRefArray && source->pRefArray->owner == nullptr)
            source->pRefArray->owner = g_CurrentArrayOwner;
        if (value == source) return;
        RValue copy;
        RValue_CopyConstruct(&copy, source);
        RValue_Release(value);
        memcpy(static_cast<void*>(value), &copy, sizeof(RValue));
        return;
    }
    if (isArray && value->pRefArray != nullptr) {
        if (!CopyForWriter(value)) return;  // no copy of its own: nothing stored
    } else {
        MakeNewArray(value, GC_CurrentContainer());
    }
    RefArray* a = value->pRefArray;
    if (a->owner == nullptr) a->owner = g_CurrentArrayOwner;
    StoreIntoRecord(a, source, self, index);
}

void Array_SetValueDirect(RValue* value, const RValue* source, CInstance* self, int32_t index)
{
    if (KindOf(value) != VALUE_ARRAY || value->pRefArray == nullptr) return;
    StoreIntoRecord(value->pRefArray, source, self, index);
}

// Runs a property object's getter for a read; false when nothing was called.
static void CallGetter(ZBObjectBase* prop, RValue* out, CInstance* self, int32_t index)
{
    auto* target = static_cast<ZBObjectBase*>(PropertyMember(prop, 0));
    if (target == nullptr) target = reinterpret_cast<ZBObjectBase*>(self);
    if (target == nullptr) {
        Error_Report("Dynamically bound property called with NULL self");
        return;
    }
    auto getter = reinterpret_cast<TCompiledScript>(PropertyMember(prop, 1));
    if (getter == nullptr) {
        Error_Report("Unable to get property");
        return;
    }
    if (target->m_kind == OBJECT_KIND_PROTOTYPE) return;
    RValue_Release(out);
    RValue_InitUndefined(out);
    RValue idx;
    RValue_InitInt64(&idx, index);
    RValue* args[1] = {&idx};
    auto* t = reinterpret_cast<CInstance*>(target);
    getter(t, t, out, 1, args);
    uint32_t k = KindOf(out);
    if (k == VALUE_ARRAY && out->pRefArray) GC_WriteBarrier(GC_CurrentContainer(), out->pRefArray->thing);
    else if ((k == VALUE_STRUCT || k == VALUE_ACCESSOR) && out->pObj) GC_WriteBarrier(GC_CurrentContainer(), out->pObj);
}

void Array_CopyOut(RValue* out, const RValue* v)
{
    if (out == v) return;
    // The copy is made before out lets go of what it held (that may be what
    // keeps v alive), and straight into out: a temporary built field by field
    // and then moved whole is a 16-byte load that cannot take its data from
    // the smaller stores still on their way, and waits for them.
    if (!RValue_NeedsRelease(out)) {
        RValue_CopyConstruct(out, v);
        return;
    }
    RValue held;
    held.bits = out->bits;
    held.flags = out->flags;
    held.kind = out->kind;
    RValue_CopyConstruct(out, v);
    RValue_Release(&held);
}

bool Array_GetElement(RValue* out, RValue* value, CInstance* self, int32_t index, bool forWrite, bool grow)
{
    bool isArray = KindOf(value) == VALUE_ARRAY;
    if (!isArray && index != NO_ARRAY_INDEX) {
        if (forWrite) {
            MakeNewArray(value, VariableOwnerOrGlobal());
            isArray = true;
        } else if (!PropertyOf(value)) {
            Error_Report("trying to index a variable which is not an array");
            Array_CopyOut(out, value);
            return true;
        }
    }
    if (isArray && index != NO_ARRAY_INDEX) {
        RefArray* a = value->pRefArray;
        if (a && a->owner == nullptr) a->owner = g_CurrentArrayOwner;
        if (index >= 0 && a) {
            // The writer's own copy first, then it grows: the other holders
            // of a shared array keep its length.
            if (forWrite && grow && g_ArrayCopyOnWrite && g_CurrentArrayOwner != a->owner) {
                a = Array_Copy(a, g_CurrentArrayOwner, 0, INT32_MAX);
                if (a == nullptr) {  // no copy of its own (reported): no element
                    RValue_Release(out);
                    RValue_InitReal(out, 0.0);
                    return false;
                }
                value->pRefArray = a;
                GC_WriteBarrier(VariableOwnerOrGlobal(), a->thing);
            }
            if (forWrite && grow && index >= a->length && index <= ARRAY_MAX_INDEX) {
                if (a->flags & ARRAY_FLAG_IMMUTABLE) Error_Report("Unable to write to immutable array");
                Array_Resize(a, index + 1);
            }
            if (index < a->length) {
                RValue* element = &a->items[index];
                if (!forWrite) {
                    if (ZBObjectBase* prop = PropertyOf(element)) CallGetter(prop, out, self, index);
                    else Array_CopyOut(out, element);
                    g_LastWrittenArray = nullptr;
                } else {
                    // Replacing the element is a write to this array; only
                    // reaching an inner array leaves it as it is.
                    if (KindOf(element) != VALUE_ARRAY) {
                        if (a->flags & ARRAY_FLAG_IMMUTABLE) Error_Report("Unable to write to immutable array");
                        MakeNewArray(element, a->thing);
                    }
                    RValue_Release(out);
                    RValue_InitPtr(out, element);
                    g_LastWrittenArray = a->thing;
                }
                return true;
            }
        }
        SetArrayError(index, a ? a->length : 0);
        RValue_Release(out);
        RValue_InitReal(out, 0.0);
        return false;
    }
    if (isArray) {
        if (value->pRefArray && value->pRefArray->owner == nullptr) value->pRefArray->owner = g_CurrentArrayOwner;
        Array_CopyOut(out, value);
        return true;
    }
    if (ZBObjectBase* prop = PropertyOf(value)) {
        CallGetter(prop, out, self, index);
        return true;
    }
    Array_CopyOut(out, value);
    return true;
}

RValue* RValue_ArrayElement(RValue* value, int32_t index)
{
    if (KindOf(value) != VALUE_ARRAY) {
        Error_Report("trying to index variable that is not an array");
        return value;
    }
    RefArray* a = value->pRefArray;
    int32_t length = a ? a->length : 0;
    if (a == nullptr || index < 0 || index >= length) {
        Error_Report("index out of bounds request %d maximum size is %d", index, length);
        return nullptr;
    }
    return &a->items[index];
}

RValue* Array_ElementIfInRange(RValue* value, int32_t index)
{
    if (KindOf(value) == VALUE_UNSET) {
        Error_Report("ARRAY argument is unset");
        return nullptr;
    }
    if (KindOf(value) != VALUE_ARRAY || value->pRefArray == nullptr) return nullptr;
    RefArray* a = value->pRefArray;
    if (index < 0 || index >= a->length) return nullptr;
    return &a->items[index];
}

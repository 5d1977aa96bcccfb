// With-statements in bytecode: pushenv selects the instances (or the struct)
// and leaves the statement's record on the evaluation stack; popenv moves to
// the next one and jumps back to the body, or restores self and other.
#include <cstring>

#include "core/Conversions.h"
#include "core/Error.h"
#include "core/VM_Exec.h"
#include "core/VM_Handlers.h"
#include "core/VM_Ops.h"
#include "core/VM_Stack.h"
#include "core/VM_Verify.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"
#include "platform/MemoryManager.h"

namespace {

using VMWord = uint64_t;

VMWord VMWith_Get(const uint8_t* p, int32_t i)
{
    VMWord w;
    memcpy(&w, p + 8 * i, 8);
    return w;
}

uint8_t* VMWith_Push(uint8_t* sp, VMWord w)
{
    sp -= 8;
    memcpy(sp, &w, 8);
    return sp;
}

VMWord VMWith_Ptr(const void* p) { return static_cast<VMWord>(reinterpret_cast<uintptr_t>(p)); }
template <typename T>
T* VMWith_As(VMWord w)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(w));
}

// The instances a target collects, in visiting order of collection.
struct VMWithCollect {
    ZBObjectBase** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

bool VMWith_Visit(ZBObjectBase* o, void* ctx)
{
    auto* c = static_cast<VMWithCollect*>(ctx);
    if (c->count + 2 > c->capacity) {
        int32_t cap = c->capacity ? c->capacity * 2 : 16;
        auto* grown = static_cast<ZBObjectBase**>(
            MemoryManager::Alloc(sizeof(ZBObjectBase*) * static_cast<uint64_t>(cap), "VM_With", __LINE__, true));
        if (c->count) memcpy(grown, c->items, sizeof(ZBObjectBase*) * static_cast<size_t>(c->count + 1));
        MemoryManager::Free(c->items);
        c->items = grown;
        c->capacity = cap;
    }
    c->items[++c->count] = o;  // entry 0 stays null
    return true;
}

// An instance of the pending lists: one already collected moves to the end
// (each instance is visited once), any other is added there.
bool VMWith_VisitPending(ZBObjectBase* o, void* ctx)
{
    auto* c = static_cast<VMWithCollect*>(ctx);
    for (int32_t i = 1; i <= c->count; ++i) {
        if (c->items[i] != o) continue;
        memmove(&c->items[i], &c->items[i + 1], sizeof(ZBObjectBase*) * static_cast<size_t>(c->count - i));
        c->items[c->count] = o;
        return true;
    }
    return VMWith_Visit(o, ctx);
}

// Pushes the record for the selected objects and makes the first one self.
uint8_t* VMWith_Record(uint8_t* sp, uint32_t word, VMState* st, VMWithCollect* c, VMWord savedSelf,
                       VMWord savedOther)
{
    sp = VMWith_Push(sp, savedSelf);
    sp = VMWith_Push(sp, savedOther);
    if (c->count == 0) {
        sp = VMWith_Push(sp, 0);
        VM_Jump(word, st);
    } else if (c->count == 1) {
        sp = VMWith_Push(sp, 0);
        st->frame->self = reinterpret_cast<CInstance*>(c->items[1]);
    } else if (c->count == 2) {
        sp = VMWith_Push(sp, 0);
        sp = VMWith_Push(sp, VMWith_Ptr(c->items[2]));
        st->frame->self = reinterpret_cast<CInstance*>(c->items[1]);
    } else {
        // Visited from the last back to the first: the last is self now.
        sp = VMWith_Push(sp, VMWith_Ptr(c->items));
        sp = VMWith_Push(sp, static_cast<VMWord>(c->count));
        sp = VMWith_Push(sp, static_cast<VMWord>(-1));
        st->frame->self = reinterpret_cast<CInstance*>(c->items[c->count]);
        c->items = nullptr;  // the record owns it
    }
    MemoryManager::Free(c->items);
    return sp;
}

}  // namespace

VM_HANDLER(DoPushEnv)
{
    (void)next;
    VMWord savedSelf = VMWith_Ptr(state->frame->self), savedOther = VMWith_Ptr(state->frame->other);
    if (word & 0x800000u) {
        const RValue v = VM_LoadValue(sp);
        if (KindOf(&v) != VALUE_STRUCT) {
            VM_Error(state, "FOo");
            return sp;
        }
        ZBObjectBase* o = v.pObj;
        memcpy(sp, &savedOther, 8);
        memcpy(sp + 8, &savedSelf, 8);
        sp = VMWith_Push(sp, 0);
        state->frame->other = state->frame->self;
        // A struct value that names no object (a saved struct read back
        // empty) selects nothing, as in compiled code: the body would run on
        // no self.
        if (o == nullptr) {
            VM_Jump(word, state);
            return sp;
        }
        state->frame->self = reinterpret_cast<CInstance*>(o);
        return sp;
    }
    int32_t target = VM_ReadInt32(sp);
    sp += 4;
    ZBObjectBase* single = nullptr;
    bool none = false;
    // -9 takes the value under it only where the verifier knew the target
    // for that constant (nothing was proved to lie there otherwise: such a
    // target selects nothing).
    if (target == -9 && !(VM_CurrentCheckFlags(state) & VM_CHECK_KNOWN_SCOPE)) {
        none = true;
    } else if (target == -9) {
        RValue v = VM_LoadValue(sp);  // taken: released here
        VM_StoreUndefined(sp);
        uint32_t k = KindOf(&v);
        if (k == VALUE_UNDEFINED) {
            none = true;
        } else if (k == VALUE_STRUCT) {
            single = v.pObj;
            none = single == nullptr;
        } else if (k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) {
            target = VM_ValueToInt32(&v);
        } else if (k == VALUE_REF || k == VALUE_STRING) {
            // Numeric as well, converted as compiled code's with converts them
            // (an instance reference names its id; a text that is no
            // integer reports after the text is released).
            struct Taken {
                RValue* v;
                ~Taken()
                {
                    RValue_Release(v);
                    RValue_InitUndefined(v);
                }
            } taken{&v};
            target = RValue_ToInt32(&v);
        } else {
            // Anything else (a pointer too, even one naming a live object) is
            // no target, as in compiled code; should the report return, the
            // body runs on nothing.
            RValue_Release(&v);
            RValue_InitUndefined(&v);
            Error_Report("invalid with reference");
            none = true;
        }
        RValue_Release(&v);
        sp += 16;
    }
    VMWithCollect c;
    if (!none && single == nullptr) {
        switch (target) {
        case -7: VM_Error(state, "Cannot use local in with statement"); return sp;
        case -5: VM_Error(state, "Cannot use global in with statement"); return sp;
        case -6:
        case -1: single = reinterpret_cast<ZBObjectBase*>(state->frame->self); break;
        case -2: single = reinterpret_cast<ZBObjectBase*>(state->frame->other); break;
        case -4: none = true; break;
        default:
            // An instance id selects its instance only while it is neither
            // destroyed, deactivated nor pending destroy, as the lists do.
            if ((target == -3 || target >= 0) && g_VariableInstanceHooks.forEach) {
                const bool object = target >= 0 && target < 100000;
                g_VariableInstanceHooks.forEach(target, object ? uint32_t{TARGET_LIST_OBJECT} : 0u, VMWith_Visit, &c);
                if (object)
                    g_VariableInstanceHooks.forEach(
                        target, TARGET_LIST_PENDING_CHANGE | TARGET_LIST_PENDING_ACTIVATION | TARGET_LIST_PENDING_EVERY,
                        VMWith_VisitPending, &c);
            }
            break;
        }
    }
    if (single) VMWith_Visit(single, &c);
    state->frame->other = state->frame->self;
    return VMWith_Record(sp, word, state, &c, savedSelf, savedOther);
}

VM_HANDLER(DoPopEnv)
{
    (void)next;
    VMWord top = VMWith_Get(sp, 0);
    if (((word >> 16) & 0xFF) == 0xF0) {
        // Leaving early: drop the record whatever it holds.
        int32_t skip = 0;
        if (static_cast<int64_t>(top) == -1) {
            MemoryManager::Free(VMWith_As<void>(VMWith_Get(sp, 2)));
            skip = 3;
        } else {
            while (VMWith_Get(sp, skip) != 0) skip++;
            skip++;
        }
        state->frame->other = VMWith_As<CInstance>(VMWith_Get(sp, skip));
        state->frame->self = VMWith_As<CInstance>(VMWith_Get(sp, skip + 1));
        return sp + 8 * (skip + 2);
    }
    if (static_cast<int64_t>(top) == -1) {
        int64_t cursor = static_cast<int64_t>(VMWith_Get(sp, 1)) - 1;
        auto** items = VMWith_As<ZBObjectBase*>(VMWith_Get(sp, 2));
        if (cursor > 0 && items[cursor]) {
            VMWord c = static_cast<VMWord>(cursor);
            memcpy(sp + 8, &c, 8);
            state->frame->self = reinterpret_cast<CInstance*>(items[cursor]);
            VM_Jump(word, state);
            return sp;
        }
        MemoryManager::Free(items);
        state->frame->other = VMWith_As<CInstance>(VMWith_Get(sp, 3));
        state->frame->self = VMWith_As<CInstance>(VMWith_Get(sp, 4));
        return sp + 40;
    }
    if (top != 0) {
        state->frame->self = VMWith_As<CInstance>(top);
        VM_Jump(word, state);
        return sp + 8;
    }
    state->frame->other = VMWith_As<CInstance>(VMWith_Get(sp, 1));
    state->frame->self = VMWith_As<CInstance>(VMWith_Get(sp, 2));
    return sp + 24;
}

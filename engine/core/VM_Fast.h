// The interpreter's fast paths: the common forms of variable pushes and pops,
// arithmetic on reals and numeric comparisons, done without the general
// machinery. Each gives the new stack pointer, or null when the general
// handler must run. The handlers try them first and the fast loop runs them
// inline; they compute exactly what the general paths compute for these forms.
// They take the running code's locals and arguments rather than the state, so
// that this header stays out of the interpreter's include cycle.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Array.h"
#include "core/Conversions.h"
#include "core/RValue.h"
#include "core/VM_Stack.h"
#include "core/VM_Trunc.h"
#include "core/VM_Word.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"

// A variable reference with the scope in the immediate, no index and no write intent.
inline bool VM_FastPlainRef(uint32_t word, const uint8_t* next, int32_t* id)
{
    if ((word & VM_OPERAND_FLAG) == 0) return false;
    uint32_t r;
    memcpy(&r, next, 4);
    if ((r & 0xF0000000u) != 0xA0000000u) return false;
    *id = static_cast<int32_t>(r & 0x7FFFFFFu);
    return true;
}

// Kinds a slot holds without references: stored and replaced by plain copies.
inline bool VM_FastPlainKind(uint32_t kind)
{
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
           kind == VALUE_UNDEFINED;
}

// Member records of the running locals found by the fast loop, two by the
// low bit of the id. Valid while only fast paths run: they neither add nor
// remove members, and every general handler (which may, or may change the
// running locals) empties it. An id is kept only with the record found for
// it, and an emptied place holds an id no local has.
struct VMSlotCache {
    int32_t ids[2] = {-1, -1};
    RValue* slots[2] = {nullptr, nullptr};
    // (Both ids in one store: a constant of all ones is an immediate.)
    void Clear()
    {
        const uint64_t none = ~uint64_t{0};
        memcpy(ids, &none, sizeof none);
    }
};

// VM_LocalSlot past the cache: looked up, and kept when found.
[[gnu::noinline]] inline RValue* VM_LocalSlotMiss(ZBObjectBase* locals, int32_t id, VMSlotCache* cache)
{
    RValue* v = locals->m_slotIndex.Find(id);
    if (v) {
        cache->ids[id & 1] = id;
        cache->slots[id & 1] = v;
    }
    return v;
}

// The member record of local id (a local's id, from VM_SCOPE_INSTANCE_BASE
// on), null when the locals have none.
inline RValue* VM_LocalSlot(ZBObjectBase* locals, int32_t id, VMSlotCache* cache)
{
    if (cache == nullptr) return locals->m_slotIndex.Find(id);
    if (cache->ids[id & 1] == id) [[likely]] {
        RValue* v = cache->slots[id & 1];
        if (v == nullptr) __builtin_unreachable();  // kept only with its record (the fast loop tests none)
        return v;
    }
    return VM_LocalSlotMiss(locals, id, cache);
}

// push.v of a set local member by its named id, or of an argument in range.
inline uint8_t* VM_PushFast(uint32_t word, uint8_t* sp, const uint8_t* next, ZBObjectBase* locals,
                            const RValue* arguments, int32_t argumentCount, VMSlotCache* cache = nullptr)
{
    int32_t id;
    if (!VM_FastPlainRef(word, next, &id)) return nullptr;
    const RValue* from = nullptr;
    int32_t scope = VM_Immediate(word);
    if (scope == -7 && locals && id >= VM_SCOPE_INSTANCE_BASE) {
        from = VM_LocalSlot(locals, id, cache);
        if (from && KindOf(from) == VALUE_UNSET) from = nullptr;
    } else if (scope == -15) {
        int32_t n = id - BuiltinGlobalsStart - 2;
        if (n >= 0 && n < argumentCount) from = &arguments[n];
    }
    if (from == nullptr) return nullptr;
    sp -= 16;
    VM_StoreCopy(sp, from);
    return sp;
}

// push.v of an element of an argument (scope -15, "argumentN" with the index on
// the stack): an array's element in range that holds a plain value.
inline uint8_t* VM_PushArgumentElementFast(uint32_t word, uint8_t* sp, const uint8_t* next,
                                           const RValue* arguments, int32_t argumentCount)
{
    if ((word & VM_OPERAND_FLAG) == 0 || VM_Immediate(word) != -15) return nullptr;
    uint32_t r;
    memcpy(&r, next, 4);
    if ((r & 0xF0000000u) != 0x20000000u) return nullptr;
    int32_t n = static_cast<int32_t>(r & 0x7FFFFFFu) - BuiltinGlobalsStart - 2;
    if (n < 0 || n >= argumentCount || KindOf(&arguments[n]) != VALUE_ARRAY) return nullptr;
    RefArray* a = arguments[n].pRefArray;
    int32_t index = VM_ReadInt32(sp);
    if (a == nullptr || index < 0 || index >= a->length) return nullptr;
    const RValue* element = &a->items[index];
    if (!VM_FastPlainKind(KindOf(element))) return nullptr;
    if (a->owner == nullptr) a->owner = g_CurrentArrayOwner;  // as the general read does
    g_LastWrittenArray = nullptr;
    sp = sp + 4 - 16;
    memcpy(static_cast<void*>(sp), element, 16);
    return sp;
}

// pop.v of a plain value into an existing local member that holds a plain value.
inline uint8_t* VM_PopFast(uint32_t word, uint8_t* sp, const uint8_t* next, ZBObjectBase* locals,
                           VMSlotCache* cache = nullptr)
{
    int32_t id;
    if (VM_Type1(word) != VMT_VAR || VM_Immediate(word) != -7 || locals == nullptr ||
        !VM_FastPlainRef(word, next, &id) || id < VM_SCOPE_INSTANCE_BASE)
        return nullptr;
    RValue* slot = VM_LocalSlot(locals, id, cache);
    if (slot == nullptr || !VM_FastPlainKind(KindOf(slot))) return nullptr;
    switch (VM_Type2(word)) {
    case VMT_VAR: {
        uint32_t kind;
        memcpy(&kind, sp + 12, 4);
        if (!VM_FastPlainKind(kind & KIND_MASK)) return nullptr;
        memcpy(&slot->bits, sp, 8);
        slot->kind = kind;
        return sp + 16;
    }
    case VMT_DOUBLE:
        memcpy(&slot->val, sp, 8);
        slot->kind = VALUE_NUMBER;
        return sp + 8;
    case VMT_INT: {
        int32_t i = VM_ReadInt32(sp);
        slot->val = i;
        slot->kind = VALUE_NUMBER;
        return sp + 4;
    }
    default: return nullptr;
    }
}

// Copies the 16-byte element at from to to as two 8-byte halves: elements are
// stored in halves, and a load of the whole would wait for both stores to
// reach memory instead of taking their data on the way.
inline void VM_CopyElement(uint8_t* to, const uint8_t* from)
{
    uint64_t lo, hi;
    memcpy(&lo, from, 8);
    memcpy(&hi, from + 8, 8);
    __asm__("" : "+r"(lo), "+r"(hi));  // two loads, not one of 16 bytes
    memcpy(to, &lo, 8);
    memcpy(to + 8, &hi, 8);
}

// A copy of a value that holds no reference (see VM_FastPlainKind) as an
// element at to, as RValue_CopyConstruct makes it, stored in halves.
inline void VM_CopyPlainValue(uint8_t* to, const RValue* from)
{
    const uint64_t hi = static_cast<uint64_t>(from->kind) << 32 | (from->flags & ~RVALUE_FLAG_OWNED);
    memcpy(to, &from->bits, 8);
    memcpy(to + 8, &hi, 8);
}

// Pushes a number value below top; returns the new top.
inline uint8_t* VM_PushNumberValue(uint8_t* top, double r)
{
    RValue v;
    v.val = r;
    v.flags = 0;
    v.kind = VALUE_NUMBER;
    top -= 16;
    memcpy(top, &v, 16);
    return top;
}

// A number element: a double, an int32 (real false), or a variable holding a number.
inline bool VM_FastNumber(uint32_t type, const uint8_t* p, double* d, bool* real)
{
    switch (type) {
    case VMT_DOUBLE: memcpy(d, p, 8); *real = true; return true;
    case VMT_INT: *d = VM_ReadInt32(p); *real = false; return true;
    case VMT_VAR: {
        uint32_t kind;
        memcpy(&kind, p + 12, 4);
        if (kind != VALUE_NUMBER) return false;
        memcpy(d, p, 8);
        *real = true;
        return true;
    }
    default: return false;
    }
}

// Typed add (op 0), sub (1) and mul (2) with a real on either side and a real
// or an int32 on the other (two int32 wrap: not here): a number value when
// either side is a variable, else a double.
inline uint8_t* VM_ArithFast(uint32_t word, uint8_t* sp, int32_t op)
{
    uint32_t rt = VM_Type1(word), lt = VM_Type2(word);
    double x, y;
    bool lreal, rreal;
    if (!VM_FastNumber(rt, sp, &y, &rreal)) return nullptr;
    uint8_t* left = sp + g_VMStackSize[rt];
    if (!VM_FastNumber(lt, left, &x, &lreal) || !(lreal || rreal)) return nullptr;
    double r = op == 0 ? x + y : op == 1 ? x - y : x * y;
    uint8_t* top = left + g_VMStackSize[lt];
    if (lt == VMT_VAR || rt == VMT_VAR) {
        top = VM_PushNumberValue(top, r);
    } else {
        top -= 8;
        memcpy(top, &r, 8);
    }
    return top;
}

// Comparison kinds 1-6 of two numbers, within the comparison epsilon.
inline int32_t VM_CompareNumbers(int32_t k, double l, double r)
{
    double e = g_CompareEpsilon;
    double d = l - r;
    if (std::isnan(d)) {
        if (std::isinf(l) && std::isinf(r)) d = 0.0;
        else if (std::isnan(l) && std::isnan(r)) d = 2 * e;
        else return 0;
    }
    switch (k) {
    case 1: return d < -e;
    case 2: return d <= e;
    case 3: return d >= -e && d <= e;
    case 4: return d < -e || d > e;
    case 5: return d >= -e;
    default: return d > e;
    }
}

// VM_CompareNumbers with the kind's mask, without branching on the kind.
inline int32_t VM_CompareByMask(uint32_t mask, int32_t k, double l, double r)
{
    double e = g_CompareEpsilon;
    double d = l - r;
    if (std::isunordered(d, e)) [[unlikely]]
        return VM_CompareNumbers(k, l, r);
    const uint32_t outcome = d < -e ? 2u : d > e ? 4u : 1u;  // as VM_GroupBranchTaken
    return (mask & outcome) != 0 ? 1 : 0;
}

// Whether a compare-branch group's branch is taken for x.
inline bool VM_GroupBranchTaken(const VMGroup* g, double x)
{
    double e = g_CompareEpsilon;
    double d = x - g->constant;
    if (std::isunordered(d, e)) [[unlikely]] {
        const bool holds = VM_CompareNumbers(g->op, x, g->constant) != 0;
        return g->taken == VM_CompareMask(g->op) ? holds : !holds;  // bt, else bf
    }
    // The outcome's bit of the mask (equal 1, less 2, greater 4), by branches:
    // a loop's comparison mostly comes out the same way.
    const uint32_t outcome = d < -e ? 2u : d > e ? 4u : 1u;
    return (g->taken & outcome) != 0;
}

// set with kinds 1-6 on two number elements (they hold no references).
inline uint8_t* VM_CompareFast(uint32_t word, uint8_t* sp)
{
    int32_t k = static_cast<int32_t>(VM_Mode(word));
    if (k < 1 || k > 6) return nullptr;
    uint32_t rt = VM_Type1(word), lt = VM_Type2(word);
    double l, r;
    bool real;
    if (!VM_FastNumber(rt, sp, &r, &real)) return nullptr;
    uint8_t* left = sp + g_VMStackSize[rt];
    if (!VM_FastNumber(lt, left, &l, &real)) return nullptr;
    int32_t result = VM_CompareByMask(VM_CompareMask(static_cast<uint32_t>(k)), k, l, r);
    uint8_t* top = left + g_VMStackSize[lt] - 4;
    memcpy(top, &result, 4);
    return top;
}

// The variable x of a group (a local or an argument) when it holds a number,
// else null. (The group's words are those its record was read from: the fast
// loop runs groups only while no breakpoint is patched into the code.)
inline RValue* VM_GroupVariable(const VMGroup* g, ZBObjectBase* locals, RValue* arguments, int32_t argumentCount,
                                VMSlotCache* cache)
{
    RValue* v;
    if (g->argument) {
        if (static_cast<uint32_t>(g->variable) >= static_cast<uint32_t>(argumentCount)) return nullptr;
        v = &arguments[g->variable];
    } else {
        if (locals == nullptr) [[unlikely]] return nullptr;
        v = VM_LocalSlot(locals, g->variable, cache);
        if (v == nullptr) return nullptr;
    }
    return KindOf(v) == VALUE_NUMBER ? v : nullptr;
}

// push.v of a group's set local, or of an argument in range, as VM_PushFast.
inline uint8_t* VM_GroupPush(const VMGroup* g, uint8_t* sp, ZBObjectBase* locals, const RValue* arguments,
                             int32_t argumentCount, VMSlotCache* cache)
{
    const RValue* from = nullptr;
    if (!g->argument) {
        if (locals == nullptr) [[unlikely]] return nullptr;
        from = VM_LocalSlot(locals, g->variable, cache);
        if (from == nullptr || KindOf(from) == VALUE_UNSET) [[unlikely]] return nullptr;
    } else if (static_cast<uint32_t>(g->variable) < static_cast<uint32_t>(argumentCount)) {
        from = &arguments[g->variable];
    } else {
        return nullptr;
    }
    sp -= 16;
    VM_StoreCopy(sp, from);
    return sp;
}

// add, sub or mul (by opcode) on two numbers.
inline double VM_GroupArith(uint32_t opcode, double x, double y)
{
    return opcode == 0x0C ? x + y : opcode == 0x0D ? x - y : x * y;
}

// VM_FUSED_MASK: pushes trunc(x) & c (an int32) and gives the new stack
// pointer; null when x is not a number.
inline uint8_t* VM_GroupMask(const VMGroup* g, uint8_t* sp, ZBObjectBase* locals, RValue* arguments,
                             int32_t argumentCount, VMSlotCache* cache)
{
    RValue* x = VM_GroupVariable(g, locals, arguments, argumentCount, cache);
    if (x == nullptr) [[unlikely]] return nullptr;
    int32_t r = VM_Trunc32(x->val) & g->operand;
    sp -= 4;
    memcpy(sp, &r, 4);
    return sp;
}

// VM_FUSED_ELEMENT_ADD, with the element's index on top of the stack and a
// variable below it: the local the group stores into gets that value plus an
// argument array's element (both numbers, the local holding a plain value);
// gives the new stack pointer, or null for single steps.
inline uint8_t* VM_GroupElementAdd(const VMGroup* g, uint8_t* sp, ZBObjectBase* locals, const RValue* arguments,
                                   int32_t argumentCount, VMSlotCache* cache)
{
    int32_t n = g->variable;
    if (n < 0 || n >= argumentCount || KindOf(&arguments[n]) != VALUE_ARRAY || locals == nullptr) [[unlikely]] return nullptr;
    RefArray* a = arguments[n].pRefArray;
    int32_t index = VM_ReadInt32(sp);
    if (a == nullptr || index < 0 || index >= a->length) [[unlikely]] return nullptr;
    const RValue* element = &a->items[index];
    uint32_t leftKind;
    memcpy(&leftKind, sp + 4 + 12, 4);
    if (KindOf(element) != VALUE_NUMBER || leftKind != VALUE_NUMBER) [[unlikely]] return nullptr;
    RValue* slot = VM_LocalSlot(locals, g->operand, cache);
    if (slot == nullptr || !VM_FastPlainKind(KindOf(slot))) [[unlikely]] return nullptr;
    if (a->owner == nullptr) a->owner = g_CurrentArrayOwner;  // as the element's read does
    g_LastWrittenArray = nullptr;
    double left;
    memcpy(&left, sp + 4, 8);
    slot->val = left + element->val;
    slot->kind = VALUE_NUMBER;
    return sp + 4 + 16;
}

// Whole values on the evaluation stack at any alignment. Elements lie back to
// back, so a value above a 4-byte element starts 4 bytes off an 8-byte
// boundary: handlers read and write values through copies, never through an
// RValue pointer into the stack.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/RValue.h"
#include "core/VM_Word.h"

inline RValue VM_LoadValue(const uint8_t* p)
{
    RValue v;
    memcpy(static_cast<void*>(&v), p, sizeof(RValue));
    return v;
}

inline void VM_StoreValue(uint8_t* p, const RValue& v) { memcpy(p, static_cast<const void*>(&v), sizeof(RValue)); }

// The kind of the value element at p, without its flag bits.
inline uint32_t VM_KindAt(const uint8_t* p)
{
    uint32_t kind;
    memcpy(&kind, p + 12, 4);
    return kind & KIND_MASK;
}

// Drops the reference the value element at p holds (the element keeps what
// the release leaves in it).
inline void VM_ReleaseAt(uint8_t* p)
{
    RValue v = VM_LoadValue(p);
    if (!RValue_NeedsRelease(&v)) return;
    RValue_Release(&v);
    VM_StoreValue(p, v);
}

// An undefined value element at p.
inline void VM_StoreUndefined(uint8_t* p)
{
    RValue v;
    v.bits = 0;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    VM_StoreValue(p, v);
}

// Clears the place of a value or string element a handler took off the stack
// (its reference is the handler's to release now); other types hold none.
inline void VM_ClearTaken(uint32_t type, uint8_t* p)
{
    if (type == VMT_VAR) {
        VM_StoreUndefined(p);
    } else if (type == VMT_STRING) {
        RefString* none = nullptr;
        memcpy(p, &none, sizeof(none));
    }
}

// A counted copy of from (a value anywhere) as the element at to, as
// RValue_CopyConstruct makes it, stored in two halves (a value built whole
// and then copied would wait for its parts to reach memory).
inline void VM_StoreCopy(uint8_t* to, const RValue* from)
{
    const uint32_t kind = from->kind;
    const uint32_t flags = from->flags & ~RVALUE_FLAG_OWNED;  // a copy never owns the pointee
    uint64_t bits;
    if (RValue_NeedsRelease(from)) RValue_CopyPayload(&bits, from);
    else bits = from->bits;
    const uint64_t high = static_cast<uint64_t>(kind) << 32 | flags;
    memcpy(to, &bits, 8);
    memcpy(to + 8, &high, 8);
}

// The plain-value read by id that the object and the global reads share: a
// named member whose value is neither an array nor a property is copied out
// as it is, with no call of the array-element path (which would copy it the
// same way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/RValue.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"

// The kinds a read copies bit for bit: no reference to take, and neither an
// array nor a struct (a struct may be a property).
constexpr uint32_t VARIABLE_BIT_COPY_KINDS = 0xFFFFu & ~KIND_RELEASE_MASK;

// Named ids (never a built-in row nor a direct slot: those are the small ids)
// are found through the member index of the object and its prototypes.

// When copying the record's bits into out is the whole read (a value with no
// reference to take, into an out value that holds nothing to release), makes
// the copy, as RValue_CopyConstruct makes it, and answers true. A number, the
// usual value, is told apart by one comparison; the flags and kind words are
// read and written as one. A number copied onto itself stays as it was (the
// owned flag it loses means nothing to a number); any other record that is
// out itself is left to the general read, which keeps an owned pointer owned.
inline bool Variable_TryCopyBits(RValue* out, const RValue* record)
{
    if (RValue_NeedsRelease(out)) return false;
    // The kind is taken from the flags-and-kind word the copy needs anyway:
    // one load fewer on a path that is bound by its loads.
    uint64_t word;
    memcpy(&word, &record->flags, sizeof word);
    static_assert(offsetof(RValue, kind) == offsetof(RValue, flags) + sizeof(uint32_t));
    const auto kind = static_cast<uint32_t>(word >> 32);
    if (kind != VALUE_NUMBER) [[unlikely]] {
        if (record == out || kind >= 16 || ((VARIABLE_BIT_COPY_KINDS >> kind) & 1) == 0) return false;
    }
    uint64_t bits = record->bits;
    word &= ~static_cast<uint64_t>(RVALUE_FLAG_OWNED);
    // Two 8-byte stores, not one of 16 put together from them in a vector
    // register: fewer steps, and the next read of out takes its kind word
    // straight from the store.
    __asm__("" : "+r"(bits), "+r"(word));
    out->bits = bits;
    memcpy(&out->flags, &word, sizeof word);
    return true;
}

// True for a value the element path copies as it is: anything but an array
// and a property (a struct whose object is a getter/setter pair).
inline bool Variable_IsPlainValue(const RValue* v)
{
    const uint32_t k = KindOf(v);
    if (k == VALUE_ARRAY) return false;
    return k != VALUE_STRUCT || v->pObj == nullptr || v->pObj->m_kind != OBJECT_KIND_PROPERTY;
}

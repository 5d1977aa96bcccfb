// The array built-ins that read and edit arrays (access, creation, copies,
// insertion and removal, sorting, shuffling, reversing) and the rules all array
// built-ins share: the range rule for optional offset/count arguments and
// cutting an array to a length.
#pragma once

#include <cstdint>

#include "core/RValue.h"

struct RefArray;

// A walk over part of an array: start index, step (+1 or -1) and the number
// of elements visited. Every visited index lies inside the array.
struct ArrayRange {
    int32_t start;
    int32_t step;
    int32_t count;
};

// The range of an array of length L for an offset and a count (both already
// truncated toward zero). A backward walk whose offset is at or past the end
// starts at the last element.
ArrayRange Array_Range(int32_t length, double offset, double count);
// Reads the optional offset (argument i) and count (argument i + 1) and
// applies the range rule to the array; defaults 0 and the length. The length
// is taken after the reads, as a struct's valueOf may change the array.
ArrayRange Array_RangeFromArgs(const RefArray* a, int32_t argc, RValue* args, int32_t i);

// Reads argument i, a length or an index, as a 32-bit integer. A plain number
// is truncated and held inside the int32 range rather than wrapped (-3e9 is a
// negative size, not a large one); one at or past 2^31 is refused with the
// too-large report (false), as no array reaches it. An int64 is read whole
// the same way.
bool Array_SizeArgument(RValue* args, int32_t i, int64_t* out);
// Sets the length; values cut off are released (n < 0 counts as 0), new slots
// hold the number 0. False, the length unchanged, when a longer block cannot be
// allocated.
bool Array_SetLength(RefArray* a, int32_t n);

// The first two arguments with those the call left out as undefined, so that
// a call without its array (or its function) is refused with the getter's
// report, as one given undefined is, not with its preset result alone. The
// copies are borrowed, never released.
RValue* Array_ArgumentsWithMissing(RValue* args, int32_t argc, RValue (&slots)[2]);

// Makes result a new empty array owned by the current array owner.
RefArray* Array_NewResult(RValue& result);

// Sets the current array owner to the array's own owner for a scope, so that
// the writes change the argument's array and never a copy.
struct ArrayOwnerScope {
    ZBObjectBase* saved;
    explicit ArrayOwnerScope(RefArray* a);
    ~ArrayOwnerScope();
    ArrayOwnerScope(const ArrayOwnerScope&) = delete;
    ArrayOwnerScope& operator=(const ArrayOwnerScope&) = delete;
};

// Attach the bodies of the array built-ins, and of the searching and
// higher-order ones, to their names (the "Math.." area).
void Array_RegisterBuiltins();
void ArraySearch_RegisterBuiltins();

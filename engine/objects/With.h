// The with-statement run time of compiled code: With_Begin selects the
// instances (or struct) of a target and makes the first the self, With_Next
// moves on, With_End puts self and other back. Instances of an object are
// collected through the with-list so that each is taken once.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CInstance;
class ZBObjectBase;

// Kept on the compiled function's stack. list[0] is always null and ends the
// walk; the cursor walks the entries backwards.
struct WithIterator {
    CInstance* savedSelf = nullptr;
    CInstance* savedOther = nullptr;
    ZBObjectBase** list = nullptr;
    ZBObjectBase** cursor = nullptr;
};

// Returns the number of objects selected (0, or -1 when the body must not run).
int32_t With_Begin(WithIterator* it, CInstance** self, CInstance** other, const RValue* target);
int32_t With_BeginObject(WithIterator* it, CInstance** self, CInstance** other, int32_t objectIndex);
bool With_Next(WithIterator* it, CInstance** self);
void With_End(WithIterator* it, CInstance** self, CInstance** other);

// The engine-wide with-list, linked through each instance's with link.
void WithList_MoveToTail(CInstance* instance);
// As WithList_MoveToTail; returns whether the instance was already on the list.
bool WithList_Add(CInstance* instance);
void WithList_Clear();
int32_t WithList_Count();

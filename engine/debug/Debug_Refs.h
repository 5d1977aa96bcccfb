// Debug references: places that hold a script value (a variable of an
// instance or struct, an element of its array, an element of an array reached
// through another reference, the index fixed or given by a reference). Debug
// view controls read and write script state only through them; a reference's
// target is weak, so reads fail once the instance or struct is gone. Scripts
// hold them as "dbgref" handles: the index in one table that never shrinks
// (ref_create, in Function_DebugView.cpp, makes them).
#pragma once

#include <cstdint>
#include <string>

#include "core/RValue.h"

class CWeakRef;
class ZBObjectBase;

constexpr uint32_t REFTYPE_DBGREF = 0x4000002;
constexpr int32_t DEBUG_REF_NO_INDEX = INT32_MIN;

struct DebugRef {
    DebugRef* parent = nullptr;  // element references: the reference whose value is the array
    DebugRef* key = nullptr;     // the reference whose value is the index, or null
    CWeakRef* target = nullptr;  // variable references: the instance or struct
    int32_t variableId = -1;
    int32_t index = DEBUG_REF_NO_INDEX;
    std::string name;

    // out must be initialised; true when the value was read. A reference
    // whose chain of parents and keys is too long to follow fails both.
    bool Get(RValue* out) const;
    bool Set(RValue* value) const;
};

// Each gives the new handle, or -1 when a parent or key handle is outside the table.
int32_t Ref_CreateFromObject(const char* name, ZBObjectBase* object, int32_t variableId, int32_t index);
int32_t Ref_CreateFromObjectRefKey(const char* name, ZBObjectBase* object, int32_t variableId, int32_t key);
int32_t Ref_CreateFromRefIndex(int32_t parent, int32_t index);
int32_t Ref_CreateFromRefKey(int32_t parent, int32_t key);
// Null for a handle outside the table.
DebugRef* Ref_Get(int32_t handle);
// A value read through a reference as a number or an int32, with no error
// report: false (and 0) when it has no such form (a text that is not a
// number, undefined, an array). The views convert what they read while the
// overlay draws, where a report would raise a script error in mid-frame and
// end the game.
bool Ref_ValueNumber(const RValue* value, double* out);
bool Ref_ValueInt32(const RValue* value, int32_t* out);
int32_t Ref_Count();

// Forgets every reference (a new pass: the old targets' weak references went with the collector).
void Ref_Reset();

// Reading and writing variables by id: on an object (instance, struct or the
// global object) or through a target (instance id, object index, all, noone,
// global). Compiled code, the interpreter and the variable built-ins call these
// with ids resolved at load.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class ZBObjectBase;
class CInstance;

// Targets.
constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;

// What this module needs of instances and rooms, supplied by the instance
// module (all null until it does: then no instance is ever found).
enum : uint32_t {
    TARGET_LIST_OBJECT = 1,              // the object's instances, descendants included
    TARGET_LIST_PENDING_CHANGE = 2,      // the pending object-change list
    TARGET_LIST_PENDING_ACTIVATION = 4,  // the pending activation list
    // With the pending lists: every matching entry of both (as a with-statement
    // takes them), also one queued for activation that never left its type's
    // lists and one that changed object; each already met moves to the end.
    TARGET_LIST_PENDING_EVERY = 8,
};
struct VariableInstanceHooks {
    // The instance with this id; exists tells a missing instance from one that
    // is destroyed or pending destroy (null is returned for both).
    ZBObjectBase* (*findById)(int32_t id, bool* exists) = nullptr;
    bool (*hasRoom)() = nullptr;
    // Visits the non-excluded instances of target (-3: the room's active list;
    // an object index: the lists in listMask) until visit answers false.
    // Returns how many matched, counting excluded ones of the pending lists.
    int32_t (*forEach)(int32_t target, uint32_t listMask, bool (*visit)(ZBObjectBase*, void*), void* ctx) = nullptr;
    const char* (*objectName)(int32_t objectIndex) = nullptr;  // null when no object has the index
    int32_t (*objectIndexOf)(ZBObjectBase* instance) = nullptr;
    const char* (*typeNameOf)(ZBObjectBase* instance) = nullptr;  // null when it has no object type
    bool (*isManaged)(ZBObjectBase* instance) = nullptr;          // its object type carries the managed flag
    int32_t (*idOf)(ZBObjectBase* instance) = nullptr;
};
// Filled by objects/Function_Instance_Hooks.cpp (Instance_InstallVariableHooks).
extern VariableInstanceHooks g_VariableInstanceHooks;

// The rollback session's state that writes into managed instances respect.
extern uint8_t g_RollbackGameRunning;
extern int32_t g_ManagedLockDepth;
extern const char* g_ManagedLockReason;

// Set when an interpreter-side target read finds no instance.
extern bool g_VariableNotFound;

bool Variable_GetValue(ZBObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite,
                       bool grow);
bool Variable_SetValue(ZBObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value);

bool Variable_GetValueFromTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, CInstance* self,
                                 CInstance* other);
bool Variable_GetValueFromTargetChecked(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out,
                                        bool prepareWrite, bool grow);
bool Variable_GetValueOnId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite, bool grow);
bool Variable_GetValueOnObject(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite,
                               bool grow);
bool Variable_GetValueOnIdOrReport(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
bool Variable_GetValueOnIdChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite,
                                  bool grow);
bool Variable_GetValueOnObjectChecked(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* out,
                                      bool prepareWrite, bool grow);

bool Variable_SetValueOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_SetValueOnId(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_SetValueOnTargetDirect(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value);
bool Variable_SetValueOnIdDirect(int32_t target, int32_t id, int32_t arrayIndex, RValue* value);

// What a message calls the target's first object.
const char* Variable_GetTargetName(CInstance* self, CInstance* other, int32_t target);
// The first object a target addresses for this self and other (null when none).
ZBObjectBase* Instance_FirstOfTarget(CInstance* self, CInstance* other, int32_t target);

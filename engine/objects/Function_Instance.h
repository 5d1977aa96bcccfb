// The instance built-ins (instance_create_depth, instance_destroy,
// instance_find, the activation built-ins, ...) and their direct entries for
// compiled code.
#pragma once

#include <cstdint>

#include "platform/List.h"

struct RValue;
class CInstance;
class ZBObjectBase;

// Changes self into object obj (reported when obj does not exist or self is
// not an instance; refused with a report for a managed instance while the
// rollback session locks managed objects); with performEvents, Destroy and
// CleanUp run first (unless destruction has started) and PreCreate and Create
// after.
void ChangeInstance(CInstance* self, int32_t obj, bool performEvents);

// Direct entries for compiled code.
void Instance_Destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args);
int32_t Instance_Exists(CInstance* self, CInstance* other, int32_t target);
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool performEvent, bool immediate);
// Destroys one instance as Instance_DestroyTarget does each it selects: refused
// with a report for a managed one while the rollback session locks managed
// objects, and, unless immediate, a managed one waits for its frame to be
// confirmed while a rollback session runs.
void Instance_DestroyOne(CInstance* instance, bool performEvent, bool immediate);
void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target);

// The live instances of the room's lists; a filter sees each as it is collected.
using InstanceListFilter = void (*)(CInstance* instance);
List<CInstance*>& Instance_GetActiveList(InstanceListFilter filter);
List<CInstance*>& Instance_GetDeactivatedList(InstanceListFilter filter);

// Live instances of a target (counting those changed into the object or
// activated this step), and the nearest and furthest of all or an object.
int32_t Instance_CountTarget(int32_t target);
CInstance* Instance_NearestOf(float x, float y, int32_t target);
CInstance* Instance_FurthestOf(float x, float y, int32_t target);

// Installs the variable layer's instance hooks (find by id, for-each over a
// target, names); Instance_RegisterBuiltins does it too.
void Instance_InstallVariableHooks();

// What this module needs of modules built later; null until they supply it.
struct InstanceBuiltinServices {
    // The rollback session is running, and its current frame.
    bool (*rollbackActive)() = nullptr;
    int64_t (*rollbackFrame)() = nullptr;
    // Creation on a layer: by id, or by name (null answers: no such layer).
    CInstance* (*createOnLayer)(int32_t layerId, float x, float y, int32_t obj, ZBObjectBase* variables,
                                bool* layerFound) = nullptr;
    CInstance* (*createOnLayerByName)(const char* name, float x, float y, int32_t obj, ZBObjectBase* variables,
                                      bool* layerFound) = nullptr;
};
// Filled by rollback/Rollback_Module.cpp (WireRollbackHooks) and rooms/Layer_Instances.cpp (Room_InstallHooks).
extern InstanceBuiltinServices g_InstanceBuiltinServices;

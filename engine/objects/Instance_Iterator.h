// InstanceIterator: turns a target (an instance id, an object index with its
// descendants, self, other, all, global) into a sequence of instances. Besides
// the object's lists it also yields instances whose object or activation
// changed during the frame and are not in those lists yet.
#pragma once

#include <cstdint>

#include "core/Variable.h"
#include "platform/SLinkedList.h"

class CInstance;
class CObjectType;
class ZBObjectBase;

// Self, other, all, noone and global are in core/Variable.h.
enum : int32_t {
    TARGET_BUILTIN = -6,
    TARGET_LOCAL = -7,
    TARGET_STACKTOP = -9,
};

// True when the instance's object or one of its ancestors has this index.
bool Instance_MatchesObject(const CInstance* instance, int32_t objectIndex);

class InstanceIterator {
public:
    // Callers loop: Start; then { i = Next(); stop at null; use i; Advance(); }.
    void Start(int32_t target, ZBObjectBase* self, ZBObjectBase* other, bool includeDeactivated);
    ZBObjectBase* Next();
    void Advance();

    enum State : int32_t {
        STATE_SINGLE = -1,
        STATE_ROOM = -2,
        STATE_OBJECT_LIST = 0,
        STATE_OBJECT_CHANGES = 1,
        STATE_ACTIVATIONS = 2,
        STATE_DEACTIVATED = 3,
    };

    SLinkedList<CInstance*>::Node* m_node = nullptr;
    CInstance* m_roomInstance = nullptr;
    CInstance* m_deactivatedInstance = nullptr;
    CObjectType* m_objectType = nullptr;
    ZBObjectBase* m_singleInstance = nullptr;
    int32_t m_target = 0;
    int32_t m_state = STATE_SINGLE;
    int32_t m_index = 0;
    bool m_includeDeactivated = false;
};

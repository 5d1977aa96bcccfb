/*
 * Runs a with statement in three steps. With_Begin saves self and other, resolves the target to an
 * array of objects and makes the last of them the self; With_Next walks the array backwards until
 * the null in entry 0; With_End frees it and restores the saved pair. Object targets are first
 * gathered in one shared linked list, which is copied to the array and emptied before the body
 * runs, so a nested with can use the list again.
 */
#include "objects/With.h"

#include "core/Conversions.h"
#include "core/Error.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"

namespace {

struct WithList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;
} s_withList;

InstanceLink& LinkOf(CInstance* i) { return i->m_links[INSTANCE_LINK_WITH]; }

// The instance must be on the list, as the count drops unconditionally. Self-links are read as
// null first, so a neighbour that becomes an end is linked to itself: taking a out of a, b leaves
// b as head and tail with prev == b.
void Unlink(CInstance* i)
{
    InstanceLink& l = LinkOf(i);
    CInstance* prev = l.prev != i ? l.prev : nullptr;
    CInstance* next = l.next != i ? l.next : nullptr;
    if (prev) LinkOf(prev).next = next ? next : prev;
    else s_withList.head = next;
    if (next) LinkOf(next).prev = prev ? prev : next;
    else s_withList.tail = prev;
    l = {i, i, nullptr};
    --s_withList.count;
}

// Self-linked ends mark the head (prev == self) and the tail (next == self).
void AppendTail(CInstance* i)
{
    InstanceLink& l = LinkOf(i);
    l.owner = &s_withList;
    l.next = i;
    if (s_withList.tail) {
        l.prev = s_withList.tail;
        LinkOf(s_withList.tail).next = i;
    } else {
        l.prev = i;
        s_withList.head = i;
    }
    s_withList.tail = i;
    ++s_withList.count;
}

bool Selected(const CInstance* i) { return !i->IsSkipped(); }

// n slots serve n objects: one of them goes straight into self, and the slot it saves is the null
// at entry 0, which the cleared memory provides.
ZBObjectBase** NewList(int32_t n)
{
    return static_cast<ZBObjectBase**>(MEM_ALLOC_CLEAR(sizeof(ZBObjectBase*) * static_cast<uint64_t>(n)));
}

// One entry {null}: the body runs once with the self already set.
int32_t Single(WithIterator* it, CInstance** self, CInstance** other, ZBObjectBase* newSelf)
{
    it->list = NewList(1);
    it->cursor = it->list + 1;
    *self = reinterpret_cast<CInstance*>(newSelf);
    *other = it->savedSelf;
    return 1;
}

// Entries 1..n-1 are the instances except the last, which becomes self; the
// walk then goes from the last back to the first.
template <typename Fill>
int32_t Many(WithIterator* it, CInstance** self, CInstance** other, int32_t n, Fill fill)
{
    it->list = NewList(n);
    CInstance* last = fill(it->list);
    // For a, b, c the array is null, a, b with c as self. The cursor starts one past b, so the
    // body runs for c, b, a.
    it->cursor = it->list + n;
    *self = last;
    *other = it->savedSelf;
    return n;
}

}  // namespace

void WithList_MoveToTail(CInstance* instance) { WithList_Add(instance); }

// An instance already listed moves to the end and is not counted twice: adding a to a, b, c gives
// b, c, a.
bool WithList_Add(CInstance* instance)
{
    bool was = LinkOf(instance).owner == &s_withList;
    if (was) Unlink(instance);
    AppendTail(instance);
    return was;
}

void WithList_Clear()
{
    for (CInstance* i = s_withList.head; i;) {
        InstanceLink& l = LinkOf(i);
        // Read before the reset below, which makes the link point at its own instance and would
        // end the walk after one step.
        CInstance* next = l.next != i ? l.next : nullptr;
        l = {i, i, nullptr};
        i = next;
    }
    s_withList = WithList();
}

int32_t WithList_Count() { return s_withList.count; }

// Needs savedSelf filled in beforehand, as With_Begin does, and leaves the iterator's list
// untouched when it returns 0.
int32_t With_BeginObject(WithIterator* it, CInstance** self, CInstance** other, int32_t objectIndex)
{
    CObjectType* t = Object_FindByIndex(objectIndex);
    if (t == nullptr) return 0;
    WithList_Clear();
    // One that changed object in this step is still on its old type's list:
    // it is taken from the change list below when it is of the object now.
    for (auto* node = t->m_instancesRecursive.First(); node && node->item; node = node->next)
        if (Selected(node->item) && !(node->item->m_instanceFlags & INSTANCE_OBJECT_CHANGED))
            WithList_MoveToTail(node->item);
    // An instance found in both lists is still taken once, because WithList_Add moves it instead
    // of adding it again.
    for (List<CInstance*>* pending : {&g_ObjectChangeList, &g_ActivationChangeList})
        for (CInstance* i : *pending)
            if (Selected(i) && Instance_MatchesObject(i, objectIndex)) WithList_Add(i);
    int32_t n = s_withList.count;
    if (n == 0) return 0;
    n = Many(it, self, other, n, [](ZBObjectBase** list) {
        int32_t k = 1;
        CInstance* i = s_withList.head;
        while (i != s_withList.tail) {
            list[k++] = i;
            i = LinkOf(i).next;
        }
        return s_withList.tail;
    });
    WithList_Clear();
    return n;
}

int32_t With_Begin(WithIterator* it, CInstance** self, CInstance** other, const RValue* target)
{
    it->savedSelf = *self;
    it->savedOther = *other;
    it->list = it->cursor = nullptr;
    switch (target->kind & KIND_MASK) {
    case VALUE_NUMBER:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: break;
    case VALUE_STRUCT: return target->pObj ? Single(it, self, other, target->pObj) : -1;
    case VALUE_UNDEFINED: return -1;
    default:
        Error_Report("invalid with reference");
        return -1;
    }
    int32_t t = RValue_ToInt32(target);
    switch (t) {
    case TARGET_LOCAL:
    case TARGET_GLOBAL:
    case TARGET_NOONE: return -1;
    // Without a self or an other (a method called from the engine with no
    // caller) the target names nothing: the body would run on no instance.
    case TARGET_BUILTIN:
    // self already has the right value; only other changes, so both name the same instance inside
    // the body.
    case TARGET_SELF:
        if (it->savedSelf == nullptr) return 0;
        it->list = NewList(1);
        it->cursor = it->list + 1;
        *other = it->savedSelf;
        return 1;
    case TARGET_OTHER: return it->savedOther ? Single(it, self, other, it->savedOther) : 0;
    case TARGET_ALL: {
        if (g_RunRoom == nullptr) return 0;
        int32_t n = 0;
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (Selected(i)) ++n;
        if (n == 0) return 0;
        return Many(it, self, other, n, [](ZBObjectBase** list) {
            int32_t k = 1;
            CInstance* last = nullptr;
            for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
                if (!Selected(i)) continue;
                // Stores one instance behind the walk, so the last selected one is returned and
                // not stored.
                if (last) list[k++] = last;
                last = i;
            }
            return last;
        });
    }
    default: break;
    }
    // 100005 is looked up as an instance id, 5 as an object index; a negative number not handled
    // above selects nothing.
    if (t >= 100000) {
        CInstance* i = Instance_FindById(t);
        return (i && Selected(i)) ? Single(it, self, other, i) : 0;
    }
    if (t >= 0) return With_BeginObject(it, self, other, t);
    return 0;
}

bool With_Next(WithIterator* it, CInstance** self)
{
    if (it->list == nullptr) return false;
    // Steps before it reads, so after a false result it must not be called again: the cursor would
    // leave the array.
    --it->cursor;
    if (*it->cursor == nullptr) return false;
    *self = reinterpret_cast<CInstance*>(*it->cursor);
    return true;
}

void With_End(WithIterator* it, CInstance** self, CInstance** other)
{
    MEM_FREE(it->list);
    it->list = it->cursor = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}

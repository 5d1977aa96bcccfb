// Element references the interpreter handed out, and the check of pointer
// values that name objects.
#include "core/VM_Refs.h"

#include <vector>

#include "core/Array.h"
#include "core/GC.h"
#include "core/ZBObjectBase.h"

namespace {

// The compiler uses an element reference at once (a multi-dimensional
// element write), or after a call in the same statement (savearef), so the
// last few of each frame are enough to keep; the table grows only while the
// frames that wait for their calls hold that many.
constexpr size_t VMRefs_Kept = 64;

struct VMRefsNote {
    const void* run = nullptr;
    const void* element = nullptr;
    GCArrayThing* thing = nullptr;
    int32_t index = 0;
    int32_t depth = 0;     // the call depth of the run that noted it
    int32_t slot = -1;     // the array's place in the collector's table when noted
    uint32_t created = 0;  // and its creation stamp: a new array at its address is another
};

// Made at the first note: a game that writes no element through a reference
// takes no block for it (nor one at start-up, among the game's first blocks).
std::vector<VMRefsNote> s_notes;
size_t s_next = 0;
// The run the built-ins' notes belong to: no run's end forgets them.
const char s_builtinRun = 0;

}  // namespace

GCArrayThing* g_VMSavedWrittenArray = nullptr;

namespace {

// A note a new one may take the place of: an empty one, a built-in's, or
// one of this run made at this depth or deeper (its frame goes on or has
// returned). The notes of outer runs and of frames waiting for a call are
// still to be used.
bool VMRefs_Replaceable(const VMRefsNote& n, const void* run, int32_t depth)
{
    return n.run == nullptr || n.run == &s_builtinRun || (n.run == run && n.depth >= depth);
}

}  // namespace

void VM_NoteElementRef(const void* run, int32_t depth, const void* element, GCArrayThing* thing, int32_t index)
{
    if (element == nullptr || thing == nullptr || index < 0) return;
    if (s_notes.empty()) s_notes.resize(VMRefs_Kept);
    const VMRefsNote note{run, element, thing, index, depth, thing->m_tableSlot, thing->m_creationStamp};
    for (VMRefsNote& n : s_notes) {
        if (n.element == element && n.run == run) {
            n = note;
            return;
        }
    }
    const size_t count = s_notes.size();
    for (size_t k = 0; k < count; k++) {
        const size_t at = (s_next + k) % count;
        if (!VMRefs_Replaceable(s_notes[at], run, depth)) continue;
        s_notes[at] = note;
        s_next = (at + 1) % count;
        return;
    }
    s_notes.push_back(note);
    s_next = 0;
}

void VM_NoteBuiltinElementRef(const void* element, GCArrayThing* thing, int32_t index)
{
    VM_NoteElementRef(&s_builtinRun, 0, element, thing, index);
}

namespace {

// Whether the noted array still lives: the code that used the reference
// may have dropped the array and run a collection (a call inside the
// statement; a built-in's note outlives any run). Its place in the table
// tells at once; after a collection moved it, the table is searched.
bool VMRefs_ArrayLives(const VMRefsNote& n)
{
    if (n.slot < 0) return n.run != &s_builtinRun || VM_LiveObject(n.thing) != nullptr;  // never in the table
    const bool inPlace = n.slot < g_GCObjectTable.capacity && g_GCObjectTable.objects[n.slot] == n.thing;
    if (!inPlace && VM_LiveObject(n.thing) == nullptr) return false;
    return n.thing->m_creationStamp == n.created;
}

}  // namespace

RValue* VM_ElementOfRef(const void* pointer, GCArrayThing** array)
{
    if (pointer == nullptr) return nullptr;
    for (const VMRefsNote& n : s_notes) {
        if (n.element != pointer || n.run == nullptr) continue;
        if (!VMRefs_ArrayLives(n)) continue;  // (a later note may name a new array there)
        RefArray* a = n.thing->m_array;
        if (a == nullptr || n.index >= a->length) return nullptr;
        if (array) *array = n.thing;
        return &a->items[n.index];
    }
    return nullptr;
}

void VM_ForgetElementRefs(const void* run)
{
    for (VMRefsNote& n : s_notes)
        if (n.run == run) n = VMRefsNote{};
    if (s_notes.size() <= VMRefs_Kept) return;
    // Grown while frames waited: back to the usual size, the notes kept.
    std::vector<VMRefsNote> kept;
    for (const VMRefsNote& n : s_notes)
        if (n.run != nullptr) kept.push_back(n);
    if (kept.size() < VMRefs_Kept) kept.resize(VMRefs_Kept);
    s_notes.swap(kept);
    s_next = 0;
}

void VM_ForgetWrittenArrays()
{
    g_LastWrittenArray = nullptr;
    g_VMSavedWrittenArray = nullptr;
}

ZBObjectBase* VM_LiveObject(const void* pointer)
{
    if (pointer == nullptr) return nullptr;
    for (int32_t i = 0; i < g_GCObjectTable.capacity; i++)
        if (g_GCObjectTable.objects[i] == pointer) return g_GCObjectTable.objects[i];
    return nullptr;
}

ZBObjectBase* VM_ObjectOfValue(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_STRUCT: return v->pObj;
    case VALUE_PTR: return VM_LiveObject(v->ptr);
    default: return nullptr;
    }
}

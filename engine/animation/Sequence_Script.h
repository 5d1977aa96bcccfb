// Script structs over sequence-family objects (sequences, instances, tracks,
// keyframes, key data, evaluation nodes, curves, channels, points). One
// struct per object at a time, found again through the object's link, so a
// script sees the same struct on every read. Ownership stays with the
// native tree: a struct owns its object only while the object belongs to no
// parent (made by a constructor built-in, or dropped from its parent while a
// script still held it); attaching it hands it to the parent. Curves,
// channels and points are shared and the struct holds a share.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/Sequence_Base.h"
#include "core/RValue.h"

struct SequenceEvalNode;
class CInstance;
class CSequenceTrack;
class CKeyFrameStore;
class CTrackKey;
class CSequenceInstance;

// Makes out a struct value showing the object (undefined for null).
void SequenceScript_SetValue(RValue* out, CSequenceBaseClass* object);
void SequenceScript_SetNodeValue(RValue* out, SequenceEvalNode* node);
void SequenceScript_SetSharedValue(RValue* out, const std::shared_ptr<CSequenceBaseClass>& object);
// A new object that belongs to no parent: its struct owns it.
void SequenceScript_SetOwnedValue(RValue* out, std::unique_ptr<CSequenceBaseClass> object);

// The struct showing the object (made on first use).
ZBObjectBase* SequenceScript_Struct(CSequenceBaseClass* object);

// The live object a struct value shows when it is of that kind, else null.
CSequenceBaseClass* SequenceScript_FromValue(const RValue* value, int32_t kind);
// The shared object a struct value holds (curves, channels, points), else null.
std::shared_ptr<CSequenceBaseClass> SequenceScript_SharedFromValue(const RValue* value, int32_t kind);

// The signature of every property getter and setter of these structs.
#define SEQ_ACCESSOR(name) RValue* name(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)

// Accessor helpers: the object behind self (null once it is gone), the node
// behind self, and the array index an accessor was called with.
CSequenceBaseClass* SequenceScript_Self(CInstance* self);
SequenceEvalNode* SequenceScript_SelfNode(CInstance* self);
inline int32_t SequenceScript_Index(RValue** args, int32_t at) { return static_cast<int32_t>(args[at]->v64); }
// Reports "trying to index a property which is not an array" for an index.
bool SequenceScript_RefuseIndex(int32_t index);
// The object of that kind behind self (null once gone or of another kind);
// Plain: the same for a read (at 0) or write (at 1) without an index,
// after refusing one.
template <typename T, int32_t Kind>
T* SequenceScript_Object(CInstance* self)
{
    CSequenceBaseClass* o = SequenceScript_Self(self);
    return (o && o->Kind() == Kind) ? static_cast<T*>(o) : nullptr;
}
template <typename T, int32_t Kind>
T* SequenceScript_Plain(CInstance* self, RValue** args, int32_t at)
{
    T* o = SequenceScript_Object<T, Kind>(self);
    return (o && !SequenceScript_RefuseIndex(SequenceScript_Index(args, at))) ? o : nullptr;
}
// A write that reads its value first: a struct value converts through its
// valueOf or toString, game code that may end the object being written, so
// the object is found again once the value is read (null when it is gone).
template <typename T, int32_t Kind, typename Read>
T* SequenceScript_WriteAfter(CInstance* self, RValue** args, Read read)
{
    if (SequenceScript_Plain<T, Kind>(self, args, 1) == nullptr) return nullptr;
    read();
    return SequenceScript_Object<T, Kind>(self);
}
// The first n items of an array (which has at least n) as numbers. The items
// are copied before any is converted: a struct item's valueOf may change the
// array.
void SequenceScript_ReadReals(const RefArray* array, int32_t n, double* out);
// A mode value as int32 and as the number its refusal line shows, from one
// conversion: a struct's valueOf is game code and runs once.
void SequenceScript_ReadMode(const RValue* value, int32_t* mode, double* shown);
// "trying to access index %d from an array with %d elements" unless 0 <= i < count.
bool SequenceScript_IndexOk(int32_t index, int32_t count);

// Ownership moves. Take: the object when its struct owns it (the struct
// keeps showing it), else null. Drop: an object its parent let go of; its
// struct takes it when it has one, else it is deleted after any of its
// children that scripts still hold were handed to their structs.
std::unique_ptr<CSequenceBaseClass> SequenceScript_TakeOwned(CSequenceBaseClass* object);
bool SequenceScript_IsOwned(const CSequenceBaseClass* object);
void SequenceScript_Drop(std::unique_ptr<CSequenceBaseClass> object);
template <typename T>
std::unique_ptr<T> SequenceScript_Take(T* object)
{
    return std::unique_ptr<T>(static_cast<T*>(SequenceScript_TakeOwned(object).release()));
}

// The list properties shared by several classes. Reads: without an index a
// new array of structs, with one the element (range checked). Writes check
// every element before anything changes; false when nothing was written.
void SequenceScript_ReadTracks(RValue* out, const std::vector<std::unique_ptr<CSequenceTrack>>& tracks, int32_t index);
// parent: the track whose sub-tracks these are (null: a sequence's list,
// which holds the tracks in reverse array order).
bool SequenceScript_WriteTracks(std::vector<std::unique_ptr<CSequenceTrack>>& tracks, CSequenceTrack* parent,
                                const RValue* value, bool reversed);
void SequenceScript_ReadKeyframes(RValue* out, const CKeyFrameStore& store, int32_t index);
bool SequenceScript_WriteKeyframes(CKeyFrameStore& store, const RValue* value);
// Members that scripts assign to a native object (a moment key's "event", a
// sequence's event members) are kept in a holder struct, a collector root
// made on the first write. Held: the member's value, null when none was
// written. Release: drops the holder's root (null does nothing).
const RValue* SequenceScript_Held(ZBObjectBase* holder, const char* name);
void SequenceScript_Hold(ZBObjectBase** holder, const char* name, RValue* value);
void SequenceScript_ReleaseHolder(ZBObjectBase* holder);
// A moment key's "event" has a holder of its own, which is no root: the
// key's struct keeps it, and the collector keeps it while the engine holds
// the key, so an event naming a key that a script made and let go does not
// keep the key. Forget: the key is going; its holder is left to the collector.
void SequenceScript_HoldKeyEvent(CTrackKey* key, RValue* value);
void SequenceScript_ForgetKeyEvent(CTrackKey* key);
// Calls a method value for the instance (as self and other, the method's own
// binding dropped), discarding the result. Nothing for any other value.
void SequenceScript_CallMethod(const RValue* value, CSequenceInstance* instance);
void SequenceScript_ReadNodes(RValue* out, const std::vector<std::unique_ptr<SequenceEvalNode>>& nodes, int32_t index);

// Set-up of each class's prototype (one file per family).
void SequenceScript_SetupSequence(ZBObjectBase* o, CSequenceBaseClass* object);
void SequenceScript_SetupTrackFamily(ZBObjectBase* o, CSequenceBaseClass* object);
void SequenceScript_SetupNode(ZBObjectBase* o);
void SequenceScript_SetupCurveFamily(ZBObjectBase* o, CSequenceBaseClass* object);

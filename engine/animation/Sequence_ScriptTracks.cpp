// Script properties of tracks, keyframes and key data (one prototype per
// track class and per key class), and the list writes that attach tracks,
// keyframes and channels to a parent. An element of a list write must be
// free-standing (its struct owns it) or already in that list: the native
// tree has one parent per object, so an object held by another parent is
// refused, and so is a track that would contain itself or lie deeper than
// the data reader takes.
#include <algorithm>
#include <cmath>
#include <string>

#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Data.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"

namespace {

// The elements of an array value; false (nothing happens) for any other
// value, a report for elements without storage. An empty array gives no
// elements: the list it is written to is emptied.
bool SeqList_Elements(const RValue* value, const char* property, RValue** items, int32_t* count)
{
    // On this path items and count keep what the caller put there, so callers must test the result
    // before using them.
    if (KindOf(value) != VALUE_ARRAY || value->pRefArray == nullptr) return false;
    RefArray* a = value->pRefArray;
    *count = Array_Length(a);
    *items = a->items;
    if (*count > 0 && *items == nullptr) {
        Error_Report("Invalid array passed to %s property", property);
        return false;
    }
    return true;
}

// The array belongs to out; the returned pointer is for filling in its n items.
RefArray* SeqList_NewArray(RValue* out, size_t n)
{
    RValue_Release(out);
    RefArray* a = RValue_InitArray(out);
    Array_Resize(a, static_cast<int32_t>(n));
    return a;
}

// Compares addresses, not contents, in a linear walk; entries that were moved out are null and
// match no real item.
template <typename T>
bool SeqList_Holds(const std::vector<std::unique_ptr<T>>& list, const T* item)
{
    for (const auto& p : list)
        if (p.get() == item) return true;
    return false;
}

// Takes the element for a new list: out of the old list, else from its struct.
template <typename T>
std::unique_ptr<T> SeqList_TakeFrom(std::vector<std::unique_ptr<T>>& old, T* item)
{
    // Moving the pointer out leaves a null entry, which marks the element as taken:
    // SeqList_DropRest then skips it. An element not found here must have been checked as owned by
    // its struct, or the take below gives null.
    for (auto& p : old)
        if (p.get() == item) return std::move(p);
    return SequenceScript_Take(item);
}

// To be run once every wanted element was taken: what is still non-null was left out of the new
// list. Each such element goes to its struct when a script holds it, and is deleted otherwise.
template <typename T>
void SeqList_DropRest(std::vector<std::unique_ptr<T>>& old)
{
    for (auto& p : old)
        if (p) SequenceScript_Drop(std::move(p));
}

// The root counts as contained in itself, so giving a track to itself is caught by the same test
// as giving it to one of its descendants.
bool SeqTrack_Contains(const CSequenceTrack* root, const CSequenceTrack* t)
{
    if (root == t) return true;
    for (const auto& c : root->tracks)
        if (c && SeqTrack_Contains(c.get(), t)) return true;
    return false;
}

// The levels below a track (0 without sub-tracks); the trees already built
// are no deeper than the limit, so neither is this walk.
int32_t SeqTrack_LevelsBelow(const CSequenceTrack* t)
{
    // A track with a child that has a child of its own gives 2: the grandchild returns 0, the
    // child 1, and this call adds one more.
    int32_t below = 0;
    for (const auto& c : t->tracks)
        if (c) below = std::max(below, 1 + SeqTrack_LevelsBelow(c.get()));
    return below;
}

// True when the track with its sub-tracks, put under parent (null: a
// sequence's own list), would reach below the deepest track level.
bool SeqTrack_TooDeep(const CSequenceTrack* t, const CSequenceTrack* parent)
{
    int32_t level = 0;
    // Counts the parent and everything above it. A parent that sits directly in a sequence gives
    // 1, so a track with two levels below it reaches 1 + 2 = 3.
    for (const CSequenceTrack* p = parent; p; p = p->parent) ++level;
    // Reaching the limit exactly is still accepted.
    return level + SeqTrack_LevelsBelow(t) > kSequenceMaxTrackDepth;
}

}  // namespace

// ---------------------------------------------------------------------------
// List reads and writes

void SequenceScript_ReadTracks(RValue* out, const std::vector<std::unique_ptr<CSequenceTrack>>& tracks, int32_t index)
{
    if (index != NO_ARRAY_INDEX) {
        if (SequenceScript_IndexOk(index, static_cast<int32_t>(tracks.size())))
            SequenceScript_SetValue(out, tracks[static_cast<size_t>(index)].get());
        return;
    }
    RefArray* a = SeqList_NewArray(out, tracks.size());
    // Each item shows a track that stays in its list; the array owns none of them.
    for (size_t i = 0; i < tracks.size(); ++i) SequenceScript_SetValue(&a->items[i], tracks[i].get());
}

// Works in two passes: the first only looks, the second moves ownership, so no return in the first
// pass needs to undo anything. The owner of the list is not marked here: the caller does that when
// the result is true.
bool SequenceScript_WriteTracks(std::vector<std::unique_ptr<CSequenceTrack>>& tracks, CSequenceTrack* parent,
                                const RValue* value, bool reversed)
{
    RValue* items = nullptr;
    int32_t count = 0;
    if (!SeqList_Elements(value, "tracks", &items, &count)) return false;
    std::vector<CSequenceTrack*> chosen;
    for (int32_t i = 0; i < count; ++i) {
        auto* t = static_cast<CSequenceTrack*>(SequenceScript_FromValue(&items[i], SEQKIND_TRACK));
        if (t == nullptr) {
            Error_Report("Entry %d in array passed to tracks property is not a track", i);
            return false;
        }
        // A track's owner is a unique_ptr, and it can be taken only from this list or from its own
        // struct. One held by another parent could not be taken, so it is refused here, before
        // anything moves.
        if (!SeqList_Holds(tracks, t) && !SequenceScript_IsOwned(t)) {
            Error_Report("Entry %d in array passed to tracks property belongs to another sequence or track", i);
            return false;
        }
        // Without this a track could come to own its own ancestor, and the pair would hang loose
        // from every sequence. A sequence's list has no parent track, so no such loop can arise
        // there.
        if (parent && SeqTrack_Contains(t, parent)) {
            Error_Report("Entry %d in array passed to tracks property contains the track it is given to", i);
            return false;
        }
        // Besides the depth limit itself, this bounds the recursive walks, such as
        // SeqTrack_Contains, that run over the tree later.
        if (SeqTrack_TooDeep(t, parent)) {
            Error_Report("Entry %d in array passed to tracks property would nest tracks deeper than %d levels", i,
                         kSequenceMaxTrackDepth);
            return false;
        }
        // One place per track: a repeat is the same track again.
        if (std::find(chosen.begin(), chosen.end(), t) == chosen.end()) chosen.push_back(t);
    }
    // Repeats are already gone, so the first mention counts: [A, B, A] became A, B and is stored
    // as B, A in a sequence.
    if (reversed) std::reverse(chosen.begin(), chosen.end());
    std::vector<std::unique_ptr<CSequenceTrack>> next;
    // Tracks that stay are moved out of the old list too, which leaves behind only those the
    // script left out.
    for (CSequenceTrack* t : chosen) {
        next.push_back(SeqList_TakeFrom(tracks, t));
        // Set for kept tracks as well as new ones; it is null when the list belongs to a sequence.
        next.back()->parent = parent;
    }
    // Must come after the takes and before the assignment: assigning over the old list would
    // delete the left-out tracks outright, including those that scripts still hold.
    SeqList_DropRest(tracks);
    tracks = std::move(next);
    Sequence_NoteTrackListChange();
    return true;
}

void SequenceScript_ReadKeyframes(RValue* out, const CKeyFrameStore& store, int32_t index)
{
    if (index != NO_ARRAY_INDEX) {
        // The count comes from the store, and an index outside it is reported and leaves out
        // alone.
        if (SequenceScript_IndexOk(index, store.GetKeyCount()))
            SequenceScript_SetValue(out, store.keys[static_cast<size_t>(index)].get());
        return;
    }
    RefArray* a = SeqList_NewArray(out, store.keys.size());
    for (size_t i = 0; i < store.keys.size(); ++i) SequenceScript_SetValue(&a->items[i], store.keys[i].get());
}

// Follows the same two passes as SequenceScript_WriteTracks, with the key class as an extra
// condition. The store marks itself changed here, so callers may ignore the result.
bool SequenceScript_WriteKeyframes(CKeyFrameStore& store, const RValue* value)
{
    RValue* items = nullptr;
    int32_t count = 0;
    if (!SeqList_Elements(value, "keyframes", &items, &count)) return false;
    std::vector<CSequenceKeyframe*> chosen;
    for (int32_t i = 0; i < count; ++i) {
        auto* k = static_cast<CSequenceKeyframe*>(SequenceScript_FromValue(&items[i], SEQKIND_KEYFRAME));
        // A keyframe's channels must be of the store's key class.
        bool fits = k != nullptr;
        // A keyframe without any channels passes this loop and fits a store of any key class.
        if (fits)
            for (const auto& [channel, key] : k->channels)
                if (key && key->keyClass != store.keyClass) fits = false;
        if (!fits) {
            Error_Report("Invalid value found in keyframe array passed to keyframes property");
            return false;
        }
        // As with tracks, a keyframe can come only from this list or from its own struct.
        if (!SeqList_Holds(store.keys, k) && !SequenceScript_IsOwned(k)) {
            Error_Report("Entry %d in array passed to keyframes property belongs to another track", i);
            return false;
        }
        // A keyframe has one owner, so a repeat in the array keeps its first place and adds no
        // second entry.
        if (std::find(chosen.begin(), chosen.end(), k) == chosen.end()) chosen.push_back(k);
    }
    // The keyframes are kept in array order (not sorted by frame).
    std::vector<std::unique_ptr<CSequenceKeyframe>> next;
    for (CSequenceKeyframe* k : chosen) next.push_back(SeqList_TakeFrom(store.keys, k));
    // Left-out keyframes must be handed over before the list is replaced, or those still held by
    // scripts would be deleted.
    SeqList_DropRest(store.keys);
    store.keys = std::move(next);
    store.MarkChanged();
    return true;
}

namespace {

// ---------------------------------------------------------------------------
// Tracks

CSequenceTrack* TrackProp_Track(CInstance* self) { return SequenceScript_Object<CSequenceTrack, SEQKIND_TRACK>(self); }

// For getters of single values, whose index is in args[0]; properties that accept an index use
// TrackProp_Track instead.
CSequenceTrack* TrackProp_Read(CInstance* self, RValue** args)
{
    return SequenceScript_Plain<CSequenceTrack, SEQKIND_TRACK>(self, args, 0);
}

CSequenceTrack* TrackProp_Write(CInstance* self, RValue** args)
{
    return SequenceScript_Plain<CSequenceTrack, SEQKIND_TRACK>(self, args, 1);
}

// A write: the value is read by `read`, then the track is found.
template <typename Read>
CSequenceTrack* TrackProp_Write(CInstance* self, RValue** args, Read read)
{
    // The track is checked once before read runs and looked up again after it, so setters using
    // this form must touch the track only through the returned pointer.
    return SequenceScript_WriteAfter<CSequenceTrack, SEQKIND_TRACK>(self, args, read);
}

SEQ_ACCESSOR(TrackProp_GetType)
{
    if (CSequenceTrack* t = TrackProp_Read(self, args)) RValue_SetReal(result, t->type);
    return result;
}

SEQ_ACCESSOR(TrackProp_GetName)
{
    // A track without a name reads as an empty string.
    if (CSequenceTrack* t = TrackProp_Read(self, args)) RValue_SetString(result, t->hasName ? t->name.c_str() : "");
    return result;
}

SEQ_ACCESSOR(TrackProp_SetName)
{
    // The text is copied into a local first, as the track pointer is good only after the
    // conversion has run.
    std::string name;
    if (CSequenceTrack* t = TrackProp_Write(self, args, [&] { name = ZBGetString(args[0], 0); })) {
        t->name = std::move(name);
        t->hasName = true;
        // subType is derived from the name and has no setter of its own, so it must be worked out
        // again on every rename.
        t->subType = SequenceTrack_ParameterId(t->name.c_str());
        t->MarkChanged();
    }
    return result;
}

SEQ_ACCESSOR(TrackProp_GetSubType)
{
    if (CSequenceTrack* t = TrackProp_Read(self, args)) RValue_SetReal(result, t->subType);
    return result;
}

SEQ_ACCESSOR(TrackProp_GetTraits)
{
    if (CSequenceTrack* t = TrackProp_Read(self, args)) {
        // Traits come back as an int32 value, unlike type and subType, which are returned as
        // reals.
        RValue_Release(result);
        RValue_InitInt32(result, t->traits);
    }
    return result;
}

SEQ_ACCESSOR(TrackProp_SetTraits)
{
    int32_t v = 0;
    if (CSequenceTrack* t = TrackProp_Write(self, args, [&] { v = RValue_ToInt32(args[0]); })) {
        t->traits = v;
        t->MarkChanged();
    }
    return result;
}

SEQ_ACCESSOR(TrackProp_GetTracks)
{
    // The index goes to the list read, which gives a single track for it, so it is not refused
    // here.
    if (CSequenceTrack* t = TrackProp_Track(self))
        SequenceScript_ReadTracks(result, t->tracks, SequenceScript_Index(args, 0));
    return result;
}

SEQ_ACCESSOR(TrackProp_SetTracks)
{
    CSequenceTrack* t = TrackProp_Track(self);
    if (t == nullptr) return result;
    if (SequenceScript_Index(args, 1) != NO_ARRAY_INDEX) {
        Error_Report("Can't currently set an individual element of the tracks property");
        return result;
    }
    // The track is passed as the parent for the loop and depth checks. Its sub-tracks keep the
    // array's order, unlike a sequence's list, hence false.
    if (SequenceScript_WriteTracks(t->tracks, t, args[0], false)) t->MarkChanged();
    return result;
}

// visible / enabled: true exactly while the track has no tag of that kind.
template <int32_t Tag>
SEQ_ACCESSOR(TrackProp_GetTagOff)
{
    if (CSequenceTrack* t = TrackProp_Read(self, args)) RValue_SetReal(result, t->tags.count(Tag) ? 0 : 1);
    return result;
}

template <int32_t Tag>
SEQ_ACCESSOR(TrackProp_SetTagOff)
{
    CSequenceTrack* t = TrackProp_Write(self, args);
    if (t == nullptr) return result;
    const bool on = RValue_ToBool(args[0]);
    // The property is the inverse of the tag: no tag means true.
    const bool now = t->tags.count(Tag) == 0;
    // Writing the value the track already has does not mark it changed.
    if (on == now) return result;
    // Setting visible to true erases the tag; setting it to false adds one.
    if (on) t->tags.erase(Tag);
    else t->tags[Tag] = SequenceTrackTag{Tag, -1};
    t->MarkChanged();
    return result;
}

SEQ_ACCESSOR(TrackProp_GetLinked)
{
    // Worked out on each read from the linked track itself, so linked and linkedTrack agree.
    if (CSequenceTrack* t = TrackProp_Read(self, args)) RValue_SetReal(result, SequenceTrack_GetLinkedTrack(t) ? 1 : 0);
    return result;
}

SEQ_ACCESSOR(TrackProp_GetLinkedTrack)
{
    CSequenceTrack* t = TrackProp_Read(self, args);
    if (t == nullptr) return result;
    if (CSequenceTrack* linked = SequenceTrack_GetLinkedTrack(t)) SequenceScript_SetValue(result, linked);
    else RValue_SetReal(result, -1);
    return result;
}

SEQ_ACCESSOR(TrackProp_GetKeyframes)
{
    CSequenceTrack* t = TrackProp_Track(self);
    if (t == nullptr) return result;
    // The index is kept for the store, which accepts one; a track without a store refuses it below
    // and otherwise reads as -1.
    const int32_t index = SequenceScript_Index(args, 0);
    if (CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(t)) SequenceScript_ReadKeyframes(result, *store, index);
    else if (!SequenceScript_RefuseIndex(index)) RValue_SetReal(result, -1);
    return result;
}

// A keyframes write with an index is refused (track property and store member).
bool KeyframesProp_RefuseIndex(RValue** args)
{
    // Reports the error itself, so callers only need to return when this gives true.
    if (SequenceScript_Index(args, 1) == NO_ARRAY_INDEX) return false;
    Error_Report("Can't currently set an individual element of the keyframes property");
    return true;
}

SEQ_ACCESSOR(TrackProp_SetKeyframes)
{
    CSequenceTrack* t = TrackProp_Track(self);
    if (t == nullptr || KeyframesProp_RefuseIndex(args)) return result;
    CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(t);
    // Reading a track without a store quietly gives -1, but writing to one is an error, as there
    // is no place to keep the keyframes.
    if (store == nullptr) {
        Error_Report("Track data is corrupted");
        return result;
    }
    // The result can be dropped because the store is marked changed inside the call.
    SequenceScript_WriteKeyframes(*store, args[0]);
    return result;
}

// A store's own member "keyframes": the same list as a track's property.
SEQ_ACCESSOR(StoreProp_GetKeyframes)
{
    if (auto* store = SequenceScript_Object<CKeyFrameStore, SEQKIND_STORE>(self))
        SequenceScript_ReadKeyframes(result, *store, SequenceScript_Index(args, 0));
    return result;
}

SEQ_ACCESSOR(StoreProp_SetKeyframes)
{
    auto* store = SequenceScript_Object<CKeyFrameStore, SEQKIND_STORE>(self);
    // The store is tested first, so once it is gone the write does nothing and reports nothing,
    // even with an index.
    if (store && !KeyframesProp_RefuseIndex(args)) SequenceScript_WriteKeyframes(*store, args[0]);
    return result;
}

SEQ_ACCESSOR(TrackProp_GetInterpolation)
{
    if (CSequenceTrack* t = TrackProp_Read(self, args)) RValue_SetReal(result, t->interpolation);
    return result;
}

SEQ_ACCESSOR(TrackProp_SetInterpolation)
{
    int32_t v = 0;
    // Kept beside v because the refusal line prints a %f and needs the number as a double.
    double shown = 0;
    CSequenceTrack* t = TrackProp_Write(self, args, [&] { SequenceScript_ReadMode(args[0], &v, &shown); });
    if (t == nullptr) return result;
    // Only 0 and 1 are accepted. Anything else is written to the console, not raised as a script
    // error, and the track keeps its mode.
    if (v != 0 && v != 1) {
        ErrorConsole_Output("Trying to set interpolation property of track to out-of-bounds value %f\n", shown);
        return result;
    }
    // Stopping here saves the store a needless rebuild when the mode stays the same.
    if (t->interpolation == v) return result;
    t->interpolation = v;
    // The sampled rows depend on it: they are rebuilt on the next read.
    if (t->store) t->store->MarkChanged();
    return result;
}

// Clip-mask tracks: the first sub-track of kind 9 (mask) or 10 (subject).
template <int32_t Kind>
SEQ_ACCESSOR(TrackProp_GetClipPart)
{
    CSequenceTrack* t = TrackProp_Read(self, args);
    if (t == nullptr) return result;
    // Only direct children are searched, and the first match wins if there are several.
    for (const auto& c : t->tracks)
        if (c && c->type == Kind) {
            SequenceScript_SetValue(result, c.get());
            return result;
        }
    RValue_SetReal(result, -1);
    return result;
}

// Puts the given track in place of the first child of this kind, or at the front of the list when
// there is none. Every check comes before the take, so a refused write leaves both tracks where
// they were.
template <int32_t Kind>
SEQ_ACCESSOR(TrackProp_SetClipPart)
{
    CSequenceTrack* t = TrackProp_Write(self, args);
    if (t == nullptr) return result;
    auto* v = static_cast<CSequenceTrack*>(SequenceScript_FromValue(args[0], SEQKIND_TRACK));
    const char* what = Kind == SEQTRACK_CLIPMASK_MASK ? "mask" : "subject";
    // A value that is no track and a track of the wrong kind get the same report; a mask track
    // cannot be given as the subject.
    if (v == nullptr || v->type != Kind) {
        Error_Report("Attempting to set %s track to an invalid value", what);
        return result;
    }
    auto slot = std::find_if(t->tracks.begin(), t->tracks.end(), [](const auto& c) { return c && c->type == Kind; });
    // Assigning the part already in place does nothing. This must come before the ownership test,
    // which would refuse that track because the tree owns it and not its struct.
    if (slot != t->tracks.end() && slot->get() == v) return result;
    if (!SequenceScript_IsOwned(v)) {
        Error_Report("Attempting to set %s track to a track that belongs to another sequence or track", what);
        return result;
    }
    // The track taken in must not hold t: the two would own each other and
    // leave every tree.
    if (SeqTrack_Contains(v, t)) {
        Error_Report("Attempting to set %s track to a track that contains the track it is given to", what);
        return result;
    }
    // Counts t, its ancestors and all levels below v, so a deep track may fit under one parent and
    // not under another.
    if (SeqTrack_TooDeep(v, t)) {
        Error_Report("Attempting to set %s track to a track that would nest tracks deeper than %d levels", what,
                     kSequenceMaxTrackDepth);
        return result;
    }
    // The take empties the struct's ownership, so no check that can fail may be placed after it.
    std::unique_ptr<CSequenceTrack> taken = SequenceScript_Take(v);
    taken->parent = t;
    if (slot != t->tracks.end()) {
        // The old part is moved out before the slot is overwritten; assigning straight away would
        // delete a track that a script may still hold.
        std::unique_ptr<CSequenceTrack> old = std::move(*slot);
        *slot = std::move(taken);
        SequenceScript_Drop(std::move(old));
    } else {
        // The insertion invalidates slot, which must not be used after it.
        t->tracks.insert(t->tracks.begin(), std::move(taken));
    }
    // Changing a part changes the track list, so the same notice is given as for a write of the
    // whole list.
    Sequence_NoteTrackListChange();
    t->MarkChanged();
    return result;
}

// The ten rows common to all track classes. There is no comma at the end, so a table that adds
// rows puts its own after the macro.
#define TRACK_ROWS                                                                                        \
    {"type", TrackProp_GetType, nullptr}, {"name", TrackProp_GetName, TrackProp_SetName},                 \
        {"subType", TrackProp_GetSubType, nullptr}, {"traits", TrackProp_GetTraits, TrackProp_SetTraits}, \
        {"tracks", TrackProp_GetTracks, TrackProp_SetTracks},                                             \
        {"visible", TrackProp_GetTagOff<SEQTAG_INVISIBLE>, TrackProp_SetTagOff<SEQTAG_INVISIBLE>},        \
        {"enabled", TrackProp_GetTagOff<SEQTAG_DISABLE>, TrackProp_SetTagOff<SEQTAG_DISABLE>},            \
        {"linked", TrackProp_GetLinked, nullptr}, {"linkedTrack", TrackProp_GetLinkedTrack, nullptr},     \
    {                                                                                                     \
        "keyframes", TrackProp_GetKeyframes, TrackProp_SetKeyframes                                       \
    }

const ZBPropertyInit kTrackRows[] = {TRACK_ROWS};
// Used by both real and colour tracks, which add the interpolation row to the common ten.
const ZBPropertyInit kParameterTrackRows[] = {
    TRACK_ROWS, {"interpolation", TrackProp_GetInterpolation, TrackProp_SetInterpolation}};
const ZBPropertyInit kClipMaskTrackRows[] = {
    TRACK_ROWS,
    {"mask", TrackProp_GetClipPart<SEQTRACK_CLIPMASK_MASK>, TrackProp_SetClipPart<SEQTRACK_CLIPMASK_MASK>},
    {"subject", TrackProp_GetClipPart<SEQTRACK_CLIPMASK_SUBJECT>, TrackProp_SetClipPart<SEQTRACK_CLIPMASK_SUBJECT>}};

// Real and colour tracks share their rows but need separate cells, since each prototype carries
// its own class name.
ZBObjectBase* s_trackPrototype = nullptr;
ZBObjectBase* s_realTrackPrototype = nullptr;
ZBObjectBase* s_colourTrackPrototype = nullptr;
ZBObjectBase* s_clipMaskTrackPrototype = nullptr;

// ---------------------------------------------------------------------------
// Keyframes

CSequenceKeyframe* KeyframeProp_Of(CInstance* self)
{
    return SequenceScript_Object<CSequenceKeyframe, SEQKIND_KEYFRAME>(self);
}

template <float CSequenceKeyframe::*Field>
SEQ_ACCESSOR(KeyframeProp_GetFloat)
{
    CSequenceKeyframe* k = KeyframeProp_Of(self);
    if (k && !SequenceScript_RefuseIndex(SequenceScript_Index(args, 0))) RValue_SetReal(result, k->*Field);
    return result;
}

template <float CSequenceKeyframe::*Field>
SEQ_ACCESSOR(KeyframeProp_SetFloat)
{
    // Converted into a local before the keyframe is looked up, because the conversion can end the
    // keyframe.
    double v = 0;
    if (CSequenceKeyframe* k = SequenceScript_WriteAfter<CSequenceKeyframe, SEQKIND_KEYFRAME>(
            self, args, [&] { v = RValue_ToReal(args[0]); })) {
        // Changing frame does not move the keyframe within its store; the list keeps the order it
        // was assigned in.
        k->*Field = static_cast<float>(v);
        k->MarkChanged();
    }
    return result;
}

template <bool CSequenceKeyframe::*Field>
SEQ_ACCESSOR(KeyframeProp_GetBool)
{
    CSequenceKeyframe* k = KeyframeProp_Of(self);
    // Flags read as the reals 1 and 0.
    if (k && !SequenceScript_RefuseIndex(SequenceScript_Index(args, 0))) RValue_SetReal(result, (k->*Field) ? 1 : 0);
    return result;
}

template <bool CSequenceKeyframe::*Field>
SEQ_ACCESSOR(KeyframeProp_SetBool)
{
    CSequenceKeyframe* k = KeyframeProp_Of(self);
    if (k && !SequenceScript_RefuseIndex(SequenceScript_Index(args, 1))) {
        k->*Field = RValue_ToBool(args[0]);
        k->MarkChanged();
    }
    return result;
}

SEQ_ACCESSOR(KeyframeProp_GetChannels)
{
    CSequenceKeyframe* k = KeyframeProp_Of(self);
    if (k == nullptr) return result;
    const int32_t index = SequenceScript_Index(args, 0);
    if (index != NO_ARRAY_INDEX) {
        // An index counts in the map's own order.
        if (!SequenceScript_IndexOk(index, static_cast<int32_t>(k->channels.size()))) return result;
        auto it = k->channels.begin();
        // The index counts map entries and is not a channel number: with two channels numbered 0
        // and 3, index 1 is valid and index 3 is out of range.
        std::advance(it, index);
        SequenceScript_SetValue(result, it->second.get());
        return result;
    }
    // Sorted by the keys' own channel numbers (a script may have changed them).
    std::vector<CTrackKey*> keys;
    // Entries without a key are left out, so the array can be shorter than the map.
    for (const auto& [channel, key] : k->channels)
        if (key) keys.push_back(key.get());
    // The sort is stable, so keys that now carry equal channel numbers stay in the map's order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const CTrackKey* a, const CTrackKey* b) { return a->channel < b->channel; });
    RefArray* a = SeqList_NewArray(result, keys.size());
    for (size_t i = 0; i < keys.size(); ++i) SequenceScript_SetValue(&a->items[i], keys[i]);
    return result;
}

// Replaces all channels of the keyframe. The elements are checked first while the map is
// untouched, then the map is emptied and filled again under each key's present channel number.
SEQ_ACCESSOR(KeyframeProp_SetChannels)
{
    CSequenceKeyframe* k = KeyframeProp_Of(self);
    if (k == nullptr) return result;
    if (SequenceScript_Index(args, 1) != NO_ARRAY_INDEX) {
        Error_Report("Can't currently set an individual element of the channels property");
        return result;
    }
    RValue* items = nullptr;
    int32_t count = 0;
    if (!SeqList_Elements(args[0], "channels", &items, &count)) return result;
    // One key class per keyframe: the class of its present keys, else the first element's.
    SequenceKeyClass cls = k->FirstChannelKey() ? k->FirstChannelKey()->keyClass : SEQKEY_NONE;
    // Raw pointers only: nothing is taken until the whole array has passed.
    std::vector<CTrackKey*> chosen;
    for (int32_t i = 0; i < count; ++i) {
        auto* key = static_cast<CTrackKey*>(SequenceScript_FromValue(&items[i], SEQKIND_KEYDATA));
        if (key == nullptr) {
            Error_Report("Entry %d in array passed to channels property is not an keyframe channel", i);
            return result;
        }
        bool here = false;
        // Searches by address rather than by channel number, because a key's own number may no
        // longer match the one it is stored under.
        for (const auto& [channel, held] : k->channels) here = here || held.get() == key;
        if (!here && !SequenceScript_IsOwned(key)) {
            Error_Report("Entry %d in array passed to channels property belongs to another keyframe", i);
            return result;
        }
        // Matters only for a keyframe without keys: the first element then sets the class. Given a
        // real key and then a colour key, the second is refused.
        if (cls == SEQKEY_NONE) cls = key->keyClass;
        if (key->keyClass != cls) {
            Error_Report("Entry %d in array passed to channels property is not of the keyframe's key type", i);
            return result;
        }
        // A key named twice counts once; the second mention would have nothing left to take.
        if (std::find(chosen.begin(), chosen.end(), key) == chosen.end()) chosen.push_back(key);
    }
    std::vector<std::unique_ptr<CTrackKey>> old;
    // All keys leave the map before any goes back, so a key whose number changed cannot collide
    // with an outdated entry.
    for (auto& [channel, held] : k->channels) old.push_back(std::move(held));
    k->channels.clear();
    for (CTrackKey* key : chosen) {
        // Keys that were in this keyframe come out of old, while new ones come from their structs.
        std::unique_ptr<CTrackKey> taken = SeqList_TakeFrom(old, key);
        // A later key with the same channel number replaces the earlier one.
        std::unique_ptr<CTrackKey>& slot = k->channels[key->channel];
        // The replaced key joins old, so the drop below deals with it as well. Of two keys that
        // both have channel 0, the later stays and the earlier goes to the struct the script
        // holds.
        if (slot) old.push_back(std::move(slot));
        slot = std::move(taken);
    }
    // Runs last, once old holds both the keys left out of the array and the ones replaced in the
    // loop.
    SeqList_DropRest(old);
    k->MarkChanged();
    return result;
}

const ZBPropertyInit kKeyframeRows[] = {
    {"frame", KeyframeProp_GetFloat<&CSequenceKeyframe::frame>, KeyframeProp_SetFloat<&CSequenceKeyframe::frame>},
    {"length", KeyframeProp_GetFloat<&CSequenceKeyframe::length>, KeyframeProp_SetFloat<&CSequenceKeyframe::length>},
    {"stretch", KeyframeProp_GetBool<&CSequenceKeyframe::stretch>, KeyframeProp_SetBool<&CSequenceKeyframe::stretch>},
    {"disabled", KeyframeProp_GetBool<&CSequenceKeyframe::disabled>,
     KeyframeProp_SetBool<&CSequenceKeyframe::disabled>},
    {"channels", KeyframeProp_GetChannels, KeyframeProp_SetChannels},
};

ZBObjectBase* s_keyframePrototype = nullptr;

// ---------------------------------------------------------------------------
// Key data

CTrackKey* KeyProp_Of(CInstance* self) { return SequenceScript_Object<CTrackKey, SEQKIND_KEYDATA>(self); }

CTrackKey* KeyProp_Read(CInstance* self, RValue** args)
{
    return SequenceScript_Plain<CTrackKey, SEQKIND_KEYDATA>(self, args, 0);
}

CTrackKey* KeyProp_Write(CInstance* self, RValue** args)
{
    return SequenceScript_Plain<CTrackKey, SEQKIND_KEYDATA>(self, args, 1);
}

// A write: the value is read by `read`, then the key is found.
template <typename Read>
CTrackKey* KeyProp_Write(CInstance* self, RValue** args, Read read)
{
    // As with tracks, a setter must use only the key returned here, not one found before read ran.
    return SequenceScript_WriteAfter<CTrackKey, SEQKIND_KEYDATA>(self, args, read);
}

// One body for channel and for the plain index fields of the key classes; the field is chosen at
// compile time.
template <int32_t CTrackKey::*Field>
SEQ_ACCESSOR(KeyProp_GetInt)
{
    if (CTrackKey* k = KeyProp_Read(self, args)) RValue_SetReal(result, k->*Field);
    return result;
}

template <int32_t CTrackKey::*Field>
SEQ_ACCESSOR(KeyProp_SetInt)
{
    int32_t v = 0;
    if (CTrackKey* k = KeyProp_Write(self, args, [&] { v = RValue_ToInt32(args[0]); })) {
        // The number is stored as given, without testing that such an asset exists. Changing
        // channel does not move the key in its keyframe's map; KeyframeProp_GetChannels sorts by
        // this field for that reason.
        k->*Field = v;
        k->MarkChanged();
    }
    return result;
}

template <bool CTrackKey::*Field>
SEQ_ACCESSOR(KeyProp_GetBool)
{
    if (CTrackKey* k = KeyProp_Read(self, args)) RValue_SetReal(result, (k->*Field) ? 1 : 0);
    return result;
}

template <bool CTrackKey::*Field>
SEQ_ACCESSOR(KeyProp_SetBool)
{
    if (CTrackKey* k = KeyProp_Write(self, args)) {
        k->*Field = RValue_ToBool(args[0]);
        k->MarkChanged();
    }
    return result;
}

SEQ_ACCESSOR(KeyProp_GetString)
{
    // The string is optional, and a key without one reads as empty.
    if (CTrackKey* k = KeyProp_Read(self, args))
        RValue_SetString(result, k->stringValue ? k->stringValue->c_str() : "");
    return result;
}

SEQ_ACCESSOR(KeyProp_SetString)
{
    // Held in a local until the key has been found again after the conversion.
    std::string text;
    if (CTrackKey* k = KeyProp_Write(self, args, [&] { text = ZBGetString(args[0], 0); })) {
        k->stringValue = std::move(text);
        k->MarkChanged();
    }
    return result;
}

SEQ_ACCESSOR(KeyProp_GetText)
{
    if (CTrackKey* k = KeyProp_Read(self, args)) RValue_SetString(result, k->text.c_str());
    return result;
}

SEQ_ACCESSOR(KeyProp_SetText)
{
    std::string text;
    if (CTrackKey* k = KeyProp_Write(self, args, [&] { text = ZBGetString(args[0], 0); })) {
        k->text = std::move(text);
        k->MarkChanged();
    }
    return result;
}

// Both alignments share one integer, horizontal in the low byte and vertical above it: 0x0102
// reads as 2 here and as 1 through alignmentV.
SEQ_ACCESSOR(KeyProp_GetAlignH)
{
    if (CTrackKey* k = KeyProp_Read(self, args)) {
        RValue_Release(result);
        RValue_InitInt32(result, k->alignment & 0xFF);
    }
    return result;
}

SEQ_ACCESSOR(KeyProp_GetAlignV)
{
    if (CTrackKey* k = KeyProp_Read(self, args)) {
        RValue_Release(result);
        // The shift is unsigned, so a set top bit does not make the result negative. Nothing is
        // masked off, though a write through KeyProp_SetAlignV leaves only bits 8 to 15 above the
        // low byte.
        RValue_InitInt32(result, static_cast<int32_t>(static_cast<uint32_t>(k->alignment) >> 8));
    }
    return result;
}

SEQ_ACCESSOR(KeyProp_SetAlignH)
{
    int32_t v = 0;
    if (CTrackKey* k = KeyProp_Write(self, args, [&] { v = RValue_ToInt32(args[0]); })) {
        // Replaces the low byte and keeps the rest. Only 8 bits of the value count, so 300 is
        // stored as 44.
        k->alignment = static_cast<int32_t>((static_cast<uint32_t>(k->alignment) & ~0xFFu) |
                                            (static_cast<uint32_t>(v) & 0xFFu));
        k->MarkChanged();
    }
    return result;
}

SEQ_ACCESSOR(KeyProp_SetAlignV)
{
    int32_t v = 0;
    if (CTrackKey* k = KeyProp_Write(self, args, [&] { v = RValue_ToInt32(args[0]); })) {
        // Keeps the horizontal byte and rebuilds everything above it: writing 1 over 0x0002 gives
        // 0x0102.
        k->alignment = static_cast<int32_t>((static_cast<uint32_t>(k->alignment) & 0xFFu) |
                                            ((static_cast<uint32_t>(v) & 0xFFu) << 8));
        k->MarkChanged();
    }
    return result;
}

SEQ_ACCESSOR(KeyProp_GetSequence)
{
    CTrackKey* k = KeyProp_Read(self, args);
    if (k == nullptr) return result;
    // The key stores an index, not a pointer, so the sequence is looked up on each read, and an
    // index that finds none reads as -1.
    if (CSequence* s = Sequence_Get(k->sequenceIndex)) SequenceScript_SetValue(result, s);
    else RValue_SetReal(result, -1);
    return result;
}

SEQ_ACCESSOR(KeyProp_SetSequence)
{
    CTrackKey* k = KeyProp_Write(self, args);
    if (k == nullptr) return result;
    // Three cases follow: a sequence struct gives its index, any other struct leaves -1 without
    // being converted, and anything else is converted to an index.
    int32_t index = -1;
    if (auto* s = static_cast<CSequence*>(SequenceScript_FromValue(args[0], SEQKIND_SEQUENCE))) index = s->index;
    else if (KindOf(args[0]) != VALUE_STRUCT) index = RValue_ToInt32(args[0]);
    // Each case goes through this one test, so the key never receives an index whose sequence does
    // not exist at this moment.
    if (!Sequence_Exists(index)) {
        Error_Report("Invalid sequence passed to sequence property of keyframe channel");
        return result;
    }
    k->sequenceIndex = index;
    k->MarkChanged();
    return result;
}

// Returns the key to having no curve, neither one it holds itself nor one named by index. Setters
// call this first so that the two forms are never set together.
void KeyProp_ClearCurve(CTrackKey& k)
{
    k.curveEmbedded = false;
    k.embeddedCurve.reset();
    k.curveIndex = -1;
}

SEQ_ACCESSOR(KeyProp_GetReal)
{
    if (CTrackKey* k = KeyProp_Read(self, args)) RValue_SetReal(result, k->realValue);
    return result;
}

SEQ_ACCESSOR(KeyProp_SetReal)
{
    double v = 0;
    if (CTrackKey* k = KeyProp_Write(self, args, [&] { v = RValue_ToReal(args[0]); })) {
        k->realValue = static_cast<float>(v);
        // Writing a plain value detaches the curve, so a script that wants both must set the curve
        // last.
        KeyProp_ClearCurve(*k);
        k->MarkChanged();
    }
    return result;
}

// Colour words keep red in bits 0-7; scripts see [alpha, red, green, blue].
constexpr int32_t kColourShift[4] = {24, 0, 8, 16};

// Takes an index itself, so it uses KeyProp_Of and not the read that refuses one. The word
// 0xFF0000FF reads as [1, 1, 0, 0]: alpha from bits 24 to 31 and red from bits 0 to 7.
SEQ_ACCESSOR(KeyProp_GetColour)
{
    CTrackKey* k = KeyProp_Of(self);
    if (k == nullptr) return result;
    const int32_t index = SequenceScript_Index(args, 0);
    if (index != NO_ARRAY_INDEX) {
        if (index < 0 || index > 3) Error_Report("trying to access index %d from an array with 4 elements", index);
        else RValue_SetReal(result, ((k->colour >> kColourShift[index]) & 0xFF) / 255.0);
        return result;
    }
    RefArray* a = SeqList_NewArray(result, 4);
    // Each byte is scaled to the range 0 to 1, so 128 reads as about 0.502.
    for (int32_t i = 0; i < 4; ++i) RValue_SetReal(&a->items[i], ((k->colour >> kColourShift[i]) & 0xFF) / 255.0);
    return result;
}

SEQ_ACCESSOR(KeyProp_SetColour)
{
    uint32_t word = 0;
    // The callback cannot return from the setter, so it notes a bad array here and the report
    // follows once it is done.
    bool invalid = false;
    CTrackKey* k = KeyProp_Write(self, args, [&] {
        if (KindOf(args[0]) != VALUE_ARRAY) {
            // A number is stored as it stands, in the key's own bit layout: 255 gives full red
            // with an alpha of 0.
            word = static_cast<uint32_t>(RValue_ToInt32(args[0]));
            return;
        }
        const RefArray* a = args[0]->pRefArray;
        // Exactly four items are needed; a longer array is refused rather than cut short.
        if (a == nullptr || Array_Length(a) != 4 || a->items == nullptr) {
            invalid = true;
            return;
        }
        double v[4];
        SequenceScript_ReadReals(a, 4, v);
        for (int32_t i = 0; i < 4; ++i) {
            // Truncated toward zero; only the low 8 bits count (no clamping).
            // They are taken modulo 256 first: a product past the 64-bit
            // integers has no integer of its own (its low bits are 0).
            const double scaled = std::fmod(std::trunc(v[i] * 255.0), 256.0);
            // 0.5 scales to 127.5 and is stored as 127, 2.0 scales to 510 and wraps to 254, and -1
            // scales to -255 and wraps to 1. An infinite or NaN item makes scaled NaN, which has
            // no integer form, so 0 is used.
            const auto bits = static_cast<uint32_t>(static_cast<int64_t>(std::isfinite(scaled) ? scaled : 0));
            // The shift table puts item 0, alpha, into bits 24 to 31 and item 1, red, into bits 0
            // to 7. word starts at 0, so the four bytes can be joined with OR.
            word |= (bits & 0xFFu) << kColourShift[i];
        }
    });
    if (invalid) {
        Error_Report("Invalid array passed to color property");
        return result;
    }
    if (k == nullptr) return result;
    k->colour = word;
    // As with a real value, a plain colour replaces any curve the key had.
    KeyProp_ClearCurve(*k);
    k->MarkChanged();
    return result;
}

SEQ_ACCESSOR(KeyProp_GetCurve)
{
    CTrackKey* k = KeyProp_Read(self, args);
    if (k == nullptr) return result;
    // curveEmbedded decides which of the two sources counts; the index is looked up only when the
    // key holds no curve of its own.
    std::shared_ptr<CAnimCurve> c = k->curveEmbedded ? k->embeddedCurve : AnimCurve_GetShared(k->curveIndex);
    if (c) SequenceScript_SetSharedValue(result, c);
    else RValue_SetReal(result, -1);
    return result;
}

SEQ_ACCESSOR(KeyProp_SetCurve)
{
    CTrackKey* k = KeyProp_Write(self, args);
    if (k == nullptr) return result;
    std::shared_ptr<CSequenceBaseClass> given = SequenceScript_SharedFromValue(args[0], SEQKIND_CURVE);
    if (given) {
        auto curve = std::static_pointer_cast<CAnimCurve>(given);
        // A curve with index -1 cannot be found again by number, so the key keeps a share of it
        // and the curve lives at least as long as the key uses it.
        if (curve->index == -1) {
            k->curveEmbedded = true;
            k->embeddedCurve = curve;
            k->curveIndex = -1;
        } else {
            // A curve that has an index is stored by that number alone, and any share of an
            // earlier embedded curve is let go.
            KeyProp_ClearCurve(*k);
            k->curveIndex = curve->index;
        }
    } else {
        // A struct that is no curve becomes -1 instead of being converted; other values are read
        // as a curve index.
        const int32_t index = KindOf(args[0]) == VALUE_STRUCT ? -1 : RValue_ToInt32(args[0]);
        // Tested before the old curve is cleared, so a refused write leaves the key as it was.
        if (!AnimCurve_Exists(index)) {
            Error_Report("Invalid curve passed to curve property of keyframe channel");
            return result;
        }
        KeyProp_ClearCurve(*k);
        k->curveIndex = index;
    }
    k->MarkChanged();
    return result;
}

// A moment key's "event": what a script last assigned (kept in the key's
// event holder), else the function the data bound (as a
// method value), else -1. The data's functions are bound on first need, so
// a read before any sequence played binds them first.
SEQ_ACCESSOR(MomentProp_GetEvent)
{
    CTrackKey* k = SequenceScript_Plain<CTrackKey, SEQKIND_KEYDATA>(self, args, 0);
    if (k == nullptr) return result;
    Sequence_Prepare();
    // A value assigned by a script hides the function from the data for as long as it is held.
    if (const RValue* held = SequenceScript_Held(k->eventHolder, "event")) {
        RValue_Release(result);
        RValue_CopyConstruct(result, held);
    } else if (k->eventFunction < 0 || !Method_FromFunctionId(result, k->eventFunction))
        RValue_SetReal(result, -1);
    return result;
}

SEQ_ACCESSOR(MomentProp_SetEvent)
{
    CTrackKey* k = SequenceScript_Plain<CTrackKey, SEQKIND_KEYDATA>(self, args, 1);
    // The value's kind is not checked here: anything is held and read back as given, whether or
    // not it can be called.
    if (k != nullptr) SequenceScript_HoldKeyEvent(k, args[0]);
    return result;
}

SEQ_ACCESSOR(KeyProp_GetEvents)
{
    CTrackKey* k = KeyProp_Of(self);
    if (k == nullptr) return result;
    const int32_t index = SequenceScript_Index(args, 0);
    // The count is taken from the key on each read, so an index is tested against the present
    // messages.
    const auto count = static_cast<int32_t>(k->messages.size());
    if (index != NO_ARRAY_INDEX) {
        if (index < 0 || index >= count)
            Error_Report("Trying to access entry %d in an array with %d elements", index, count);
        else RValue_SetString(result, k->messages[static_cast<size_t>(index)].value_or("").c_str());
        return result;
    }
    // The strings are copied into a new array; a message without a text becomes an empty string,
    // so the positions still match.
    RefArray* a = SeqList_NewArray(result, k->messages.size());
    for (int32_t i = 0; i < count; ++i)
        RValue_SetString(&a->items[i], k->messages[static_cast<size_t>(i)].value_or("").c_str());
    return result;
}

SEQ_ACCESSOR(KeyProp_SetEvents)
{
    CTrackKey* k = KeyProp_Of(self);
    if (k == nullptr) return result;
    if (SequenceScript_Index(args, 1) != NO_ARRAY_INDEX) {
        Error_Report("Can't currently set an individual element of the events property");
        return result;
    }
    RValue* items = nullptr;
    int32_t count = 0;
    if (!SeqList_Elements(args[0], "events", &items, &count)) return result;
    // Every item's kind is checked before the first is read, so numbers and structs are refused
    // rather than turned into text.
    for (int32_t i = 0; i < count; ++i)
        if (KindOf(&items[i]) != VALUE_STRING) {
            Error_Report("Entry %d in array passed to events property is not a string", i);
            return result;
        }
    // Built aside and moved in whole. Each element is set, even for an empty string, and an empty
    // array clears the list.
    std::vector<std::optional<std::string>> messages;
    for (int32_t i = 0; i < count; ++i) messages.emplace_back(std::string(ZBGetString(items, i)));
    k->messages = std::move(messages);
    k->MarkChanged();
    return result;
}

// Every key table starts with this row, so channel is available whatever the key class.
#define KEY_CHANNEL_ROW                                                                     \
    {                                                                                       \
        "channel", KeyProp_GetInt<&CTrackKey::channel>, KeyProp_SetInt<&CTrackKey::channel> \
    }
#define KEY_INT_ROW(name, field)                                                   \
    {                                                                              \
        name, KeyProp_GetInt<&CTrackKey::field>, KeyProp_SetInt<&CTrackKey::field> \
    }

// The table for the plain key class, which moment keys use; their event member is added to each
// struct at set-up instead.
const ZBPropertyInit kKeyRows[] = {KEY_CHANNEL_ROW};
const ZBPropertyInit kGraphicKeyRows[] = {KEY_CHANNEL_ROW, KEY_INT_ROW("spriteIndex", spriteIndex)};
const ZBPropertyInit kInstanceKeyRows[] = {KEY_CHANNEL_ROW, KEY_INT_ROW("objectIndex", objectIndex)};
const ZBPropertyInit kParticleKeyRows[] = {KEY_CHANNEL_ROW, KEY_INT_ROW("particleSystemIndex", particleSystemIndex)};
const ZBPropertyInit kSpriteFramesKeyRows[] = {KEY_CHANNEL_ROW, KEY_INT_ROW("imageIndex", imageIndex)};
const ZBPropertyInit kSequenceKeyRows[] = {KEY_CHANNEL_ROW, {"sequence", KeyProp_GetSequence, KeyProp_SetSequence}};
const ZBPropertyInit kAudioKeyRows[] = {KEY_CHANNEL_ROW, KEY_INT_ROW("soundIndex", soundIndex),
                                        KEY_INT_ROW("emitterIndex", emitterIndex),
                                        KEY_INT_ROW("playbackMode", playbackMode)};
// Bool, string and real keys each have a property called value, but every table ties it to a
// different field of the key.
const ZBPropertyInit kBoolKeyRows[] = {
    KEY_CHANNEL_ROW, {"value", KeyProp_GetBool<&CTrackKey::boolValue>, KeyProp_SetBool<&CTrackKey::boolValue>}};
const ZBPropertyInit kStringKeyRows[] = {KEY_CHANNEL_ROW, {"value", KeyProp_GetString, KeyProp_SetString}};
const ZBPropertyInit kTextKeyRows[] = {KEY_CHANNEL_ROW,
                                       {"text", KeyProp_GetText, KeyProp_SetText},
                                       {"wrap", KeyProp_GetBool<&CTrackKey::wrap>, KeyProp_SetBool<&CTrackKey::wrap>},
                                       {"alignmentV", KeyProp_GetAlignV, KeyProp_SetAlignV},
                                       {"alignmentH", KeyProp_GetAlignH, KeyProp_SetAlignH},
                                       KEY_INT_ROW("fontIndex", fontIndex)};
const ZBPropertyInit kRealKeyRows[] = {
    KEY_CHANNEL_ROW, {"value", KeyProp_GetReal, KeyProp_SetReal}, {"curve", KeyProp_GetCurve, KeyProp_SetCurve}};
// The two spellings share the same accessors, so a write through one is read through the other.
const ZBPropertyInit kColourKeyRows[] = {KEY_CHANNEL_ROW,
                                         {"color", KeyProp_GetColour, KeyProp_SetColour},
                                         {"colour", KeyProp_GetColour, KeyProp_SetColour},
                                         {"curve", KeyProp_GetCurve, KeyProp_SetCurve}};
const ZBPropertyInit kMessageKeyRows[] = {KEY_CHANNEL_ROW, {"events", KeyProp_GetEvents, KeyProp_SetEvents}};

// Holds what InitWithPrototype needs for one key class, so set-up can pick it by number instead of
// through a long switch.
struct KeyClassRow {
    const char* name;
    const char* prototype;
    const ZBPropertyInit* rows;
    // Kept separately because rows is a bare pointer and no longer knows how long its table is.
    int32_t count;
};

// Takes the table by reference to its array, so N is deduced and the count cannot differ from the
// rows.
template <size_t N>
constexpr KeyClassRow KeyClass(const char* name, const char* prototype, const ZBPropertyInit (&rows)[N])
{
    return {name, prototype, rows, static_cast<int32_t>(N)};
}

// By SequenceKeyClass.
const KeyClassRow kKeyClasses[] = {
    KeyClass("SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", kAudioKeyRows),
    KeyClass("SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", kBoolKeyRows),
    KeyClass("SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", kColourKeyRows),
    KeyClass("SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype", kGraphicKeyRows),
    KeyClass("SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype", kInstanceKeyRows),
    KeyClass("SequenceMessageEventKeyframeData", "SequenceMessageEventKeyframeDataPrototype", kMessageKeyRows),
    KeyClass("SequenceKeyframeData", "SequenceKeyframeDataPrototype", kKeyRows),
    KeyClass("SequenceParticleKeyframeData", "SequenceParticleKeyframeDataPrototype", kParticleKeyRows),
    KeyClass("SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", kRealKeyRows),
    KeyClass("SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype", kSequenceKeyRows),
    KeyClass("SequenceSpriteFramesKeyframeData", "SequenceSpriteFramesKeyframeDataPrototype", kSpriteFramesKeyRows),
    KeyClass("SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", kStringKeyRows),
    KeyClass("SequenceTextKeyframeData", "SequenceTextKeyframeDataPrototype", kTextKeyRows),
};
constexpr int32_t kKeyClassCount = static_cast<int32_t>(sizeof(kKeyClasses) / sizeof(kKeyClasses[0]));
// This catches a missing or extra row but not a wrong order: the rows must stay in the order of
// the enum, since its value is used as the index.
static_assert(kKeyClassCount == SEQKEY_TEXT + 1, "one row per key class");

// Indexed like kKeyClasses, so all keys of a class share one prototype.
ZBObjectBase* s_keyPrototypes[kKeyClassCount] = {};

// Deduces the row count from the table, so the calls below pass no number that could go out of
// date.
template <size_t N>
void TrackScript_Init(ZBObjectBase* o, ZBObjectBase** cell, const char* name, const char* prototype,
                      const ZBPropertyInit (&rows)[N])
{
    o->InitWithPrototype(cell, name, prototype, rows, static_cast<int32_t>(N));
}

}  // namespace

// Chooses by kind first, then by track type or key class. The last branch has no test of its own,
// so any object that is not a track, a keyframe or key data is set up as a keyframe store; callers
// must pass only these four kinds.
void SequenceScript_SetupTrackFamily(ZBObjectBase* o, CSequenceBaseClass* object)
{
    if (object->Kind() == SEQKIND_TRACK) {
        switch (static_cast<CSequenceTrack*>(object)->type) {
        case SEQTRACK_REAL:
            TrackScript_Init(o, &s_realTrackPrototype, "SequenceRealTrack", "SequenceRealTrackPrototype",
                             kParameterTrackRows);
            break;
        case SEQTRACK_COLOUR:
            TrackScript_Init(o, &s_colourTrackPrototype, "SequenceColourTrack", "SequenceColourPrototype",
                             kParameterTrackRows);
            break;
        case SEQTRACK_CLIPMASK:
            TrackScript_Init(o, &s_clipMaskTrackPrototype, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype",
                             kClipMaskTrackRows);
            break;
        // Track types without a table of their own get the common rows under one shared prototype.
        default: TrackScript_Init(o, &s_trackPrototype, "SequenceTrack", "SequenceTrackPrototype", kTrackRows); break;
        }
    } else if (object->Kind() == SEQKIND_KEYFRAME) {
        TrackScript_Init(o, &s_keyframePrototype, "SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeRows);
    } else if (object->Kind() == SEQKIND_KEYDATA) {
        // The class is used as an array index, so a value outside the table falls back to the
        // plain row in both lookups below. cls itself is not changed, so such a key does not get
        // the event member that is added for real moment keys.
        const int32_t cls = static_cast<CTrackKey*>(object)->keyClass;
        const KeyClassRow& row = kKeyClasses[cls >= 0 && cls < kKeyClassCount ? cls : SEQKEY_MOMENT];
        o->InitWithPrototype(&s_keyPrototypes[cls >= 0 && cls < kKeyClassCount ? cls : SEQKEY_MOMENT], row.name,
                             row.prototype, row.rows, row.count);
        // Each moment key has its own member "event" (the shared prototype
        // of the plain key class has none).
        if (cls == SEQKEY_MOMENT)
            o->AddObject("event", Property_Create(nullptr, MomentProp_GetEvent, MomentProp_SetEvent), 0);
    } else {
        // A store is a plain struct over the shared Object prototype with one
        // own member, "keyframes", holding its accessor.
        o->InitWithPrototype(nullptr, "SequenceKeyframeStore", nullptr, nullptr, 0);
        // Set by hand, because the call above was given neither a prototype cell nor any rows.
        o->m_prototype = Struct_GetObjectPrototype();
        // The pointer was stored straight into the struct, so the collector has to be told about
        // the new reference.
        GC_WriteBarrier(o, o->m_prototype);
        // Being an own member, the accessor is made again for each store's struct.
        o->AddObject("keyframes", Property_Create(nullptr, StoreProp_GetKeyframes, StoreProp_SetKeyframes), 0);
    }
}

// A destructor's body runs before the members are destroyed, so the key's fields can still be read
// during this call.
CTrackKey::~CTrackKey() { SequenceScript_ForgetKeyEvent(this); }

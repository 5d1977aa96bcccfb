// The sequence and animation-curve asset built-ins. Sequences are named by
// asset index or name, tracks by their track id, curves by asset index.
// Each body sets its starting result, checks its count, then resolves its
// argument; a refusal reports its line and returns that result. The rows
// that hand out sequences, tracks, keyframes, curves, channels or points
// give script structs (Sequence_Script.h); those arguments also take structs.
#include "animation/Function_Sequence.h"

#include <algorithm>
#include <string>
#include <vector>

#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Assets.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Variable.h"
#include "library/DsMap.h"
#include "objects/Object_Class.h"
#include "rooms/Layer_Args.h"

#define SEQ_FN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

namespace {

constexpr uint32_t kRefSequence = REFTYPE_ASSET + 11;
constexpr uint32_t kRefAnimCurve = REFTYPE_ASSET + 12;
// An override's replacement: up to this an object index (past it, the id of
// an instance to adopt); no object makes the channel show none.
constexpr int32_t kLastOverrideObject = 9999;
constexpr int32_t kNoOverrideObject = -1;

// A number these built-ins read as a 32-bit integer (an index, id, type or
// mode) is held at the range's nearest end, so one past the range names
// nothing instead of wrapping round onto something: 2^32 + 1 is not
// sequence, curve, track or type 1, and sequence_destroy of 2^32 does not
// remove sequence 0.
int32_t SeqFn_Int32(RValue* args, int32_t i) { return ZBGetInt32Held(args, i); }

// Names no sequence, curve, object or track.
constexpr int32_t kNoHandle = -1;

// An index argument of an asset table: a reference of another asset type
// names nothing (refused with its line unless quiet), and so does a number
// that no int32 holds (NaN is not index 0); any other value is read as a
// 32-bit integer.
int32_t SeqFn_AssetIndex(RValue* args, int32_t i, uint32_t refType, bool quiet)
{
    if (KindOf(&args[i]) != VALUE_REF) return ZBGetIdHeld(args, i, kNoHandle);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ZBGetRefTyped(args, i, refType, quiet))));
}

CSequenceTrack* SeqFn_Track(RValue* args, int32_t i)
{
    if (KindOf(&args[i]) == VALUE_STRUCT)
        return static_cast<CSequenceTrack*>(SequenceScript_FromValue(&args[i], SEQKIND_TRACK));
    return SequenceTrack_Find(ZBGetIdHeld(args, i, kNoHandle));
}

// A curve argument: a curve struct (also one outside the table), else an index.
CAnimCurve* SeqFn_Curve(RValue* args, int32_t i)
{
    if (KindOf(&args[i]) == VALUE_STRUCT)
        return static_cast<CAnimCurve*>(SequenceScript_FromValue(&args[i], SEQKIND_CURVE));
    return AnimCurve_Get(SeqFn_AssetIndex(args, i, kRefAnimCurve, false));
}

void SeqFn_Ids(RValue& result, const std::vector<std::unique_ptr<CSequenceTrack>>& tracks)
{
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, static_cast<int32_t>(tracks.size()));
    for (size_t k = 0; k < tracks.size(); ++k)
        RValue_InitReal(Array_ItemPtr(a, static_cast<int32_t>(k)), tracks[k]->trackIndex);
}

// ---- sequences ------------------------------------------------------------

SEQ_FN(F_SequenceExists)
{
    if (!LayerArg_Begin(result, 0, argc, 1, "sequence_exists() - requires a sequence ID or struct")) return;
    if (KindOf(&args[0]) == VALUE_STRUCT) {
        const auto* s = static_cast<CSequence*>(SequenceScript_FromValue(&args[0], SEQKIND_SEQUENCE));
        RValue_SetReal(&result, s && Sequence_Get(s->index) == s ? 1 : 0);
        return;
    }
    RValue_SetReal(&result, Sequence_Exists(SeqFn_AssetIndex(args, 0, kRefSequence, true)) ? 1 : 0);
}

SEQ_FN(F_SequenceDestroy)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "sequence_destroy() - requires a sequence ID or object")) return;
    CSequence* seq = SequenceArg_Sequence(args, 0);
    if (seq == nullptr) Error_Report("sequence_destroy() - specified sequence not valid");
    else if (seq->fromGameData) Error_Report("sequence_destroy() - can't delete a sequence created in the IDE");
    else {
        // Nodes that show its tracks keep plain pointers to them.
        SequenceInstance_ForgetSequence(seq);
        // What game code still holds of it (tracks, keyframes, keys, also
        // below others) outlives it, as it outlives a list that lets it go.
        for (auto& t : seq->tracks) SequenceScript_Drop(std::move(t));
        seq->tracks.clear();
        for (CKeyFrameStore* store : {&seq->messageStore, &seq->momentStore}) {
            for (auto& k : store->keys) SequenceScript_Drop(std::move(k));
            store->keys.clear();
        }
        const int32_t index = seq->index;
        Sequence_Destroy(seq);
        Asset_ForgetTags(index, ASSET_SEQUENCE);
    }
}

SEQ_FN(F_SequenceGet)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "sequence_get() - requires a sequence ID")) return;
    CSequence* seq = SequenceArg_Sequence(args, 0);
    if (seq == nullptr) Error_Report("sequence_get() - specified sequence not valid");
    else SequenceScript_SetValue(&result, seq);
}

SEQ_FN(F_SequenceGetName)
{
    if (!SequenceArg_Begin(result, -1, argc, 1, "sequence_get_name")) return;
    if (CSequence* seq = SequenceArg_Sequence(args, 0)) RValue_SetString(&result, seq->hasName ? seq->name.c_str() : "");
}

// A value argument is read after its sequence, track, curve or instance was
// found: a struct converts through its valueOf or toString, game code that
// may destroy that object, so the object is found again after it.
int32_t SeqFn_SequenceIndex(RValue* args)
{
    const CSequence* seq = SequenceArg_Sequence(args, 0);
    return seq ? seq->index : -1;
}

SEQ_FN(F_SequenceName)
{
    if (!SequenceArg_Begin(result, -1, argc, 2, "sequence_name")) return;
    const int32_t at = SeqFn_SequenceIndex(args);
    if (at < 0) return;
    const std::string name = ZBGetString(args, 1);
    if (CSequence* seq = Sequence_Get(at)) {
        seq->name = name;
        seq->hasName = true;
        Sequence_NameChanged();
    }
}

SEQ_FN(F_SequenceGetLoopmode)
{
    if (!SequenceArg_Begin(result, -1, argc, 1, "sequence_get_loopmode")) return;
    if (CSequence* seq = SequenceArg_Sequence(args, 0)) RValue_SetReal(&result, seq->loopMode);
}

SEQ_FN(F_SequenceLoopmode)
{
    if (!SequenceArg_Begin(result, -1, argc, 2, "sequence_loopmode")) return;
    const int32_t at = SeqFn_SequenceIndex(args);
    if (at < 0) return;
    const int32_t mode = SeqFn_Int32(args, 1);
    if (CSequence* seq = Sequence_Get(at)) seq->loopMode = mode;
}

SEQ_FN(F_SequenceGetFps)
{
    if (!SequenceArg_Begin(result, -1, argc, 1, "sequence_get_fps")) return;
    if (CSequence* seq = SequenceArg_Sequence(args, 0)) RValue_SetReal(&result, seq->playbackSpeed);
}

SEQ_FN(F_SequenceFps)
{
    if (!SequenceArg_Begin(result, -1, argc, 2, "sequence_fps")) return;
    const int32_t at = SeqFn_SequenceIndex(args);
    if (at < 0) return;
    const float speed = ZBGetFloat(args, 1);
    if (CSequence* seq = Sequence_Get(at)) {
        seq->playbackSpeed = speed > 0 ? speed : 0.0f;
    }
}

SEQ_FN(F_SequenceGetLength)
{
    if (!SequenceArg_Begin(result, -1, argc, 1, "sequence_get_length")) return;
    if (CSequence* seq = SequenceArg_Sequence(args, 0)) RValue_SetReal(&result, seq->length);
}

SEQ_FN(F_SequenceLength)
{
    if (!SequenceArg_Begin(result, -1, argc, 2, "sequence_length")) return;
    const int32_t at = SeqFn_SequenceIndex(args);
    if (at < 0) return;
    const int32_t length = SeqFn_Int32(args, 1);
    if (CSequence* seq = Sequence_Get(at)) {
        seq->length = static_cast<float>(length > 0 ? length : 0);
    }
}

SEQ_FN(F_SequenceGetTracks)
{
    if (!SequenceArg_Begin(result, -1, argc, 1, "sequence_get_tracks")) return;
    if (CSequence* seq = SequenceArg_Sequence(args, 0)) SeqFn_Ids(result, seq->tracks);
}

// The object indices of the instance tracks' keys, first use first, walking
// each track before its sub-tracks; a sequence track's keys walk the tracks
// of the sequences they name in place. Each sequence is walked once: a second
// walk finds no object the first did not, and walking every path would take
// time exponential in the nesting when sequences name others from several
// keys (one that nests itself ends as well).
void SeqFn_CollectObjects(const std::vector<std::unique_ptr<CSequenceTrack>>& tracks, std::vector<int32_t>& out,
                          std::vector<const CSequence*>& walked)
{
    for (const auto& t : tracks) {
        if (t->type == SEQTRACK_INSTANCE && t->store)
            for (const auto& k : t->store->keys)
                for (const auto& [channel, key] : k->channels)
                    if (key->objectIndex >= 0 && std::find(out.begin(), out.end(), key->objectIndex) == out.end())
                        out.push_back(key->objectIndex);
        if (t->type == SEQTRACK_SEQUENCE && t->store)
            for (const auto& k : t->store->keys)
                for (const auto& [channel, key] : k->channels) {
                    const CSequence* nested = Sequence_Get(key->sequenceIndex);
                    if (nested == nullptr || std::find(walked.begin(), walked.end(), nested) != walked.end())
                        continue;
                    walked.push_back(nested);
                    SeqFn_CollectObjects(nested->tracks, out, walked);
                }
        SeqFn_CollectObjects(t->tracks, out, walked);
    }
}

SEQ_FN(F_SequenceGetObjects)
{
    if (!SequenceArg_Begin(result, -1, argc, 1, "sequence_get_objects")) return;
    CSequence* seq = SequenceArg_Sequence(args, 0);
    if (seq == nullptr) return;
    std::vector<int32_t> objects;
    std::vector<const CSequence*> walked{seq};
    SeqFn_CollectObjects(seq->tracks, objects, walked);
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, static_cast<int32_t>(objects.size()));
    for (size_t k = 0; k < objects.size(); ++k)
        RValue_InitRef(Array_ItemPtr(a, static_cast<int32_t>(k)), REFTYPE_OBJECT, objects[k]);
}

SEQ_FN(F_SequenceInstanceOverrideObject)
{
    if (!SequenceArg_Begin(result, -1, argc, 3, "sequence_instance_override_object")) return;
    auto* inst = static_cast<CSequenceInstance*>(SequenceScript_FromValue(&args[0], SEQKIND_INSTANCE));
    if (inst == nullptr) {
        Error_Report("sequence_instance_override_object() - specified sequence instance is not valid");
        return;
    }
    if (Sequence_Get(inst->sequenceIndex) == nullptr) return;
    const int32_t object = SeqFn_AssetIndex(args, 1, REFTYPE_OBJECT, false);
    const int32_t replacement = SeqFn_Int32(args, 2);
    // Found again through its struct (empty once the instance is gone).
    inst = static_cast<CSequenceInstance*>(SequenceScript_FromValue(&args[0], SEQKIND_INSTANCE));
    const CSequence* seq = inst ? Sequence_Get(inst->sequenceIndex) : nullptr;
    if (seq == nullptr) return;
    // A replacement that names no object, for a channel the override would
    // take, is reported here, where game code can catch it, and nothing is
    // stored: stored, the channel lost its instance and the next update
    // failed making one.
    if (replacement <= kLastOverrideObject && replacement != kNoOverrideObject && !Object_Exists(replacement)) {
        std::vector<int32_t> objects;
        std::vector<const CSequence*> walked{seq};
        SeqFn_CollectObjects(seq->tracks, objects, walked);
        if (object == TARGET_ALL ? !objects.empty()
                                 : std::find(objects.begin(), objects.end(), object) != objects.end()) {
            Error_Report("Creating instance for non-existing object: %d", replacement);
            return;
        }
    }
    // A started instance made its track instances already: the next update
    // makes the replacement on the element's layer. Asked for first: the
    // override is stored before a replaced instance's destroy may raise a
    // report.
    if (inst->started) inst->prepareAgain = true;
    SequenceInstance_SetupTrackInstances(inst, object, replacement, -1);
}

// ---- tracks -----------------------------------------------------------------

SEQ_FN(F_SequenceTrackGetName)
{
    if (!SequenceArg_Begin(result, -1, argc, 1, "sequence_track_get_name")) return;
    if (CSequenceTrack* t = SeqFn_Track(args, 0)) RValue_SetString(&result, t->hasName ? t->name.c_str() : "");
}

SEQ_FN(F_SequenceTrackGetType)
{
    if (!SequenceArg_Begin(result, -1, argc, 1, "sequence_track_get_type")) return;
    if (CSequenceTrack* t = SeqFn_Track(args, 0)) RValue_SetReal(&result, t->type);
}

SEQ_FN(F_SequenceTrackGetNumkeyframes)
{
    if (!SequenceArg_Begin(result, 0, argc, 1, "sequence_track_get_numkeyframes")) return;
    if (CSequenceTrack* t = SeqFn_Track(args, 0)) {
        CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(t);
        RValue_SetReal(&result, store ? store->GetKeyCount() : 0);
    }
}

SEQ_FN(F_SequenceTrackGetTracks)
{
    if (!SequenceArg_Begin(result, 0, argc, 1, "sequence_track_get_tracks")) return;
    if (CSequenceTrack* t = SeqFn_Track(args, 0)) SeqFn_Ids(result, t->tracks);
}

SEQ_FN(F_SequenceTrackGetAnimcurves)
{
    if (!SequenceArg_Begin(result, -1, argc, 1, "sequence_track_get_animcurves")) return;
    CSequenceTrack* t = SeqFn_Track(args, 0);
    if (t == nullptr) return;
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, static_cast<int32_t>(t->ownedCurves.size()));
    for (size_t k = 0; k < t->ownedCurves.size(); ++k)
        RValue_InitRef(Array_ItemPtr(a, static_cast<int32_t>(k)), kRefAnimCurve,
                       t->ownedCurves[k] ? t->ownedCurves[k]->index : -1);
}

// The curve a real key's curve index names: with the embedded flag, the
// track's own curve of that id (the key's embedded copy has no id), else the
// curve table's; its id, -1 when there is none.
int32_t SeqFn_KeyCurve(const CSequenceTrack& t, const CTrackKey& key)
{
    if (key.curveIndex < 0) return -1;
    if (key.curveEmbedded) {
        for (const auto& c : t.ownedCurves)
            if (c && c->index == key.curveIndex) return c->index;
        return -1;
    }
    const CAnimCurve* c = AnimCurve_Get(key.curveIndex);
    return c ? c->index : -1;
}

SEQ_FN(F_SequenceTrackGetKeyframe)
{
    if (!SequenceArg_Begin(result, -1, argc, 2, "sequence_track_get_keyframe")) return;
    const CSequenceTrack* named = SeqFn_Track(args, 0);
    const int32_t id = named ? named->trackIndex : -1;
    const int32_t i = SeqFn_Int32(args, 1);
    CSequenceTrack* t = id >= 0 ? SequenceTrack_Find(id) : nullptr;
    if (i < 0 || t == nullptr) return;
    const int32_t type = t->type;
    const bool keyed = (type >= SEQTRACK_GRAPHIC && type <= SEQTRACK_SEQUENCE) || type == SEQTRACK_INSTANCE ||
                       type == SEQTRACK_TEXT || type == SEQTRACK_PARTICLE;
    CKeyFrameStore* store = keyed ? SequenceTrack_GetKeyframeStore(t) : nullptr;
    if (store == nullptr || i >= store->GetKeyCount()) return;
    const CSequenceKeyframe* k = store->keys[static_cast<size_t>(i)].get();
    const CTrackKey* key = k ? k->FirstChannelKey() : nullptr;
    // A keyframe without key data has nothing to describe.
    if (key == nullptr) return;
    const int32_t map = DsMap_CreateWithPairs(0);
    DsMap_AddRealLocked(map, "key", k->frame);
    DsMap_AddRealLocked(map, "length", k->length);
    DsMap_AddRealLocked(map, "stretch", k->stretch ? 1 : 0);
    DsMap_AddRealLocked(map, "disabled", k->disabled ? 1 : 0);
    switch (type) {
    case SEQTRACK_GRAPHIC: DsMap_AddRealLocked(map, "sprite_index", key->spriteIndex); break;
    case SEQTRACK_SEQUENCE: DsMap_AddRealLocked(map, "sequence_index", key->sequenceIndex); break;
    case SEQTRACK_INSTANCE: DsMap_AddRealLocked(map, "object_index", key->objectIndex); break;
    case SEQTRACK_PARTICLE: DsMap_AddRealLocked(map, "particle_index", key->particleSystemIndex); break;
    case SEQTRACK_AUDIO:
        DsMap_AddRealLocked(map, "sound_index", key->soundIndex);
        DsMap_AddRealLocked(map, "emitter_index", key->emitterIndex);
        DsMap_AddRealLocked(map, "mode", key->playbackMode);
        break;
    case SEQTRACK_REAL:
        DsMap_AddRealLocked(map, "value", key->realValue);
        DsMap_AddRealLocked(map, "curve_index", SeqFn_KeyCurve(*t, *key));
        break;
    case SEQTRACK_COLOUR: DsMap_AddRealLocked(map, "value", key->colour); break;
    case SEQTRACK_BOOL: DsMap_AddRealLocked(map, "value", key->boolValue ? 1 : 0); break;
    case SEQTRACK_STRING: DsMap_AddStringLocked(map, "value", key->stringValue ? key->stringValue->c_str() : ""); break;
    case SEQTRACK_TEXT:
        DsMap_AddStringLocked(map, "text", key->text.c_str());
        DsMap_AddRealLocked(map, "wrap", key->wrap ? 1 : 0);
        DsMap_AddRealLocked(map, "alignmentV", (key->alignment >> 8) & 0xFF);
        DsMap_AddRealLocked(map, "alignmentH", key->alignment & 0xFF);
        DsMap_AddRealLocked(map, "font_index", key->fontIndex);
        break;
    default: break;
    }
    RValue_SetReal(&result, map);
}

// ---- constructors -------------------------------------------------------------

// Track types 1-11, 13, 14, 17, 18; key types add 15 and 16 but lose 8-11.
bool SeqFn_IsKeyType(int32_t type)
{
    return type == 15 || type == 16 || SequenceTrack_KeyClass(type) != SEQKEY_NONE;
}

// The type argument is read once: a struct converts through its valueOf,
// which may give another number on a second read.
template <bool (*Valid)(int32_t)>
bool SeqFn_New(RValue& result, int32_t argc, RValue* args, const char* countMessage, const char* typeMessage,
               int32_t* type)
{
    if (!LayerArg_Begin(result, -1, argc, 1, countMessage)) return false;
    *type = SeqFn_Int32(args, 0);
    if (Valid(*type)) return true;
    Error_Report("%s", typeMessage);
    return false;
}

// The key class a key type number makes (15 message, 16 moment events).
SequenceKeyClass SeqFn_KeyClass(int32_t type)
{
    if (type == 15) return SEQKEY_MESSAGE;
    if (type == 16) return SEQKEY_MOMENT;
    return SequenceTrack_KeyClass(type);
}

// The new object belongs to its struct until a script attaches it.
SEQ_FN(F_SequenceTrackNew)
{
    int32_t type = 0;
    if (!SeqFn_New<SequenceTrack_IsType>(result, argc, args, "sequencetrack_new() - requires a type parameter",
                                         "Unsupported track type", &type))
        return;
    SequenceScript_SetOwnedValue(&result, std::make_unique<CSequenceTrack>(type));
}

SEQ_FN(F_SequenceKeyframeNew)
{
    int32_t type = 0;
    if (!SeqFn_New<SeqFn_IsKeyType>(result, argc, args, "sequencekeyframe_new() - requires a type parameter",
                                    "Unsupported keyframe type", &type))
        return;
    SequenceScript_SetOwnedValue(&result, std::make_unique<CSequenceKeyframe>());
}

SEQ_FN(F_SequenceKeyframedataNew)
{
    int32_t type = 0;
    if (!SeqFn_New<SeqFn_IsKeyType>(result, argc, args, "sequencekeyframedata_new() - requires a type parameter",
                                    "Unsupported keyframe type", &type))
        return;
    SequenceScript_SetOwnedValue(&result, std::make_unique<CTrackKey>(SeqFn_KeyClass(type)));
}

SEQ_FN(F_SequenceCreate)
{
    if (!SequenceArg_Begin(result, -1, argc, 0, "sequence_create")) return;
    if (CSequence* seq = Sequence_Create()) {
        Asset_ForgetTags(seq->index, ASSET_SEQUENCE);
        SequenceScript_SetValue(&result, seq);
    } else Error_Report("sequence_create() - could not create new sequence");
}

// ---- animation curves -------------------------------------------------------

SEQ_FN(F_AnimcurveExists)
{
    if (!LayerArg_Begin(result, 0, argc, 1, "animcurve_exists() - requires an animcurve ID or struct")) return;
    if (KindOf(&args[0]) == VALUE_STRUCT) {
        const CAnimCurve* c = SeqFn_Curve(args, 0);
        RValue_SetReal(&result, c && c->index >= 0 && AnimCurve_Get(c->index) == c ? 1 : 0);
        return;
    }
    RValue_SetReal(&result, AnimCurve_Exists(SeqFn_AssetIndex(args, 0, kRefAnimCurve, true)) ? 1 : 0);
}

SEQ_FN(F_AnimcurveDestroy)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "animcurve_destroy() - requires a curve ID or object")) return;
    CAnimCurve* curve = SeqFn_Curve(args, 0);
    if (curve && (curve->index < 0 || AnimCurve_Get(curve->index) != curve)) curve = nullptr;
    if (curve == nullptr) Error_Report("animcurve_destroy() - specified curve not valid");
    else if (curve->fromGameData) Error_Report("animcurve_destroy() - can't delete a curve created in the IDE");
    else {
        const int32_t index = curve->index;
        AnimCurve_Destroy(curve);
        Asset_ForgetTags(index, ASSET_ANIMCURVE);
    }
}

// A curve struct given as the argument is handed back as it is; a curve of
// the table gets the struct of its shared record.
void SeqFn_SetCurve(RValue& result, RValue* args, CAnimCurve* curve)
{
    if (KindOf(&args[0]) == VALUE_STRUCT) RValue_Assign(&result, &args[0]);
    else SequenceScript_SetSharedValue(&result, AnimCurve_GetShared(curve->index));
}

SEQ_FN(F_AnimcurveGet)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "animcurve_get() - requires a curve ID")) return;
    CAnimCurve* curve = SeqFn_Curve(args, 0);
    if (curve == nullptr) Error_Report("animcurve_get() - specified curve not valid");
    else SeqFn_SetCurve(result, args, curve);
}

// The index of the first channel with exactly that name, -1 for none.
int32_t SeqFn_ChannelByName(const CAnimCurve& curve, const char* name)
{
    for (size_t i = 0; i < curve.channels.size(); ++i) {
        const CAnimCurveChannel* c = curve.channels[i].get();
        if (c && c->hasName && c->name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

SEQ_FN(F_AnimcurveGetChannel)
{
    if (!SequenceArg_Begin(result, -1, argc, 2, "animcurve_get_channel")) return;
    // A curve of the table is held while the channel argument is read (a
    // struct argument holds its own). A reference of another asset type names
    // no curve, as a missing index does, without a line.
    std::shared_ptr<CAnimCurve> held;
    if (KindOf(&args[0]) != VALUE_STRUCT) held = AnimCurve_GetShared(SeqFn_AssetIndex(args, 0, kRefAnimCurve, true));
    const CAnimCurve* curve = KindOf(&args[0]) == VALUE_STRUCT ? SeqFn_Curve(args, 0) : held.get();
    if (curve == nullptr && KindOf(&args[0]) == VALUE_STRUCT) {
        Error_Report("animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
        return;
    }
    if (curve == nullptr) return;
    if (KindOf(&args[1]) == VALUE_STRING) {
        const int32_t at = SeqFn_ChannelByName(*curve, ZBGetString(args, 1));
        if (at >= 0) SequenceScript_SetSharedValue(&result, curve->channels[static_cast<size_t>(at)]);
        return;
    }
    // NaN is no channel (it read as channel 0), as numbers past the range are none.
    const int32_t i = ZBGetIdHeld(args, 1, kNoHandle);
    if (i < 0 || static_cast<size_t>(i) >= curve->channels.size())
        Error_Report("animcurve_get_channel() - specified channel index out of range");
    else if (curve->channels[static_cast<size_t>(i)] == nullptr)
        Error_Report("animcurve_get_channel() - specified channel is invalid");
    else SequenceScript_SetSharedValue(&result, curve->channels[static_cast<size_t>(i)]);
}

SEQ_FN(F_AnimcurveGetChannelIndex)
{
    if (!SequenceArg_Begin(result, -1, argc, 2, "animcurve_get_channel_index")) return;
    const CAnimCurve* curve = SeqFn_Curve(args, 0);
    if (curve == nullptr) {
        Error_Report("animcurve_get_channel_index() - specified curve not valid");
        return;
    }
    if (KindOf(&args[1]) != VALUE_STRING) {
        Error_Report("animcurve_get_channel_index() - channel name must be a string");
        return;
    }
    RValue_SetReal(&result, SeqFn_ChannelByName(*curve, ZBGetString(args, 1)));
}

SEQ_FN(F_AnimcurveChannelEvaluate)
{
    if (!LayerArg_Begin(result, 0, argc, 2, "animcurvechannel_evaluate() - wrong number of arguments")) return;
    auto* channel = static_cast<CAnimCurveChannel*>(SequenceScript_FromValue(&args[0], SEQKIND_CHANNEL));
    if (channel == nullptr) Error_Report("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    else RValue_SetReal(&result, channel->Evaluate(ZBGetFloat(args, 1)));
}

SEQ_FN(F_AnimcurveCreate)
{
    RValue_SetReal(&result, -1);
    if (std::shared_ptr<CAnimCurve> curve = AnimCurve_Create()) {
        Asset_ForgetTags(curve->index, ASSET_ANIMCURVE);
        SequenceScript_SetSharedValue(&result, curve);
    } else Error_Report("animcurve_create() - could not create new curve");
}

// Channels and points made by scripts belong to no curve until added to one.
SEQ_FN(F_AnimcurveChannelNew) { SequenceScript_SetSharedValue(&result, std::make_shared<CAnimCurveChannel>()); }

SEQ_FN(F_AnimcurvePointNew) { SequenceScript_SetSharedValue(&result, std::make_shared<CCurvePoint>()); }

// Every row reports its own wrong count.
constexpr bool kSeqOwnCount = true;

const BuiltinFunctionRow kSequenceAssetFunctions[] = {
    {"sequence_length", F_SequenceLength, 2, kSeqOwnCount},
    {"sequence_fps", F_SequenceFps, 2, kSeqOwnCount},
    {"sequence_loopmode", F_SequenceLoopmode, 2, kSeqOwnCount},
    {"sequence_name", F_SequenceName, 2, kSeqOwnCount},
    {"sequence_get_length", F_SequenceGetLength, 1, kSeqOwnCount},
    {"sequence_get_fps", F_SequenceGetFps, 1, kSeqOwnCount},
    {"sequence_get_loopmode", F_SequenceGetLoopmode, 1, kSeqOwnCount},
    {"sequence_get_name", F_SequenceGetName, 1, kSeqOwnCount},
    {"sequence_get_tracks", F_SequenceGetTracks, 1, kSeqOwnCount},
    {"sequence_track_get_name", F_SequenceTrackGetName, 1, kSeqOwnCount},
    {"sequence_track_get_type", F_SequenceTrackGetType, 1, kSeqOwnCount},
    {"sequence_track_get_animcurves", F_SequenceTrackGetAnimcurves, 1, kSeqOwnCount},
    {"sequence_track_get_numkeyframes", F_SequenceTrackGetNumkeyframes, 1, kSeqOwnCount},
    {"sequence_track_get_keyframe", F_SequenceTrackGetKeyframe, 2, kSeqOwnCount},
    {"sequence_track_get_tracks", F_SequenceTrackGetTracks, 1, kSeqOwnCount},
    {"animcurve_get", F_AnimcurveGet, 1, kSeqOwnCount},
    {"animcurve_get_channel", F_AnimcurveGetChannel, 2, kSeqOwnCount},
    {"animcurve_get_channel_index", F_AnimcurveGetChannelIndex, 2, kSeqOwnCount},
    {"animcurve_channel_evaluate", F_AnimcurveChannelEvaluate, 2, kSeqOwnCount},
    {"sequence_create", F_SequenceCreate, 0, kSeqOwnCount},
    {"sequence_destroy", F_SequenceDestroy, 1, kSeqOwnCount},
    {"sequence_get", F_SequenceGet, 1, kSeqOwnCount},
    {"sequence_exists", F_SequenceExists, 1, kSeqOwnCount},
    {"animcurve_create", F_AnimcurveCreate, 0, kSeqOwnCount},
    {"animcurve_destroy", F_AnimcurveDestroy, 1, kSeqOwnCount},
    {"animcurve_exists", F_AnimcurveExists, 1, kSeqOwnCount},
    {"animcurve_channel_new", F_AnimcurveChannelNew, 0, kSeqOwnCount},
    {"animcurve_point_new", F_AnimcurvePointNew, 0, kSeqOwnCount},
    {"sequence_keyframe_new", F_SequenceKeyframeNew, 1, kSeqOwnCount},
    {"sequence_keyframedata_new", F_SequenceKeyframedataNew, 1, kSeqOwnCount},
    {"sequence_track_new", F_SequenceTrackNew, 1, kSeqOwnCount},
    {"sequence_get_objects", F_SequenceGetObjects, 1, kSeqOwnCount},
    {"sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3, kSeqOwnCount},
};

}  // namespace

void SequenceAssets_RegisterBuiltins() { Function_Attach(kSequenceAssetFunctions); }

bool SequenceArg_Begin(RValue& result, double start, int32_t argc, int32_t want, const char* name)
{
    // The message is only made for a count that is refused.
    const std::string message = argc == want ? std::string() : std::string(name) + "() - wrong number of arguments";
    return LayerArg_Begin(result, start, argc, want, message.c_str());
}

CSequence* SequenceArg_Sequence(RValue* args, int32_t i)
{
    if (KindOf(&args[i]) == VALUE_STRUCT) {
        // A struct of a sequence that left the table names nothing.
        auto* s = static_cast<CSequence*>(SequenceScript_FromValue(&args[i], SEQKIND_SEQUENCE));
        return (s && Sequence_Get(s->index) == s) ? s : nullptr;
    }
    if (KindOf(&args[i]) == VALUE_STRING) return Sequence_Get(Sequence_FindByName(ZBGetString(args, i)));
    return Sequence_Get(SeqFn_AssetIndex(args, i, kRefSequence, false));
}

// Script properties of animation curves, their channels and points. These
// objects are shared: a curve struct holds its curve, and lists of channels
// and points may name the same object more than once.
#include "animation/AnimCurve.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/ZBObjectBase.h"

namespace {

// Gives scripts named properties on curves, channels and points. SequenceScript_SetupCurveFamily
// picks a property table by the object's kind, and an accessor then finds its native object again
// from self, doing nothing when it is gone or of another kind. Scalar properties refuse an array
// index, while the two list properties take one on reads but not on writes. A write that goes
// through also marks its object changed or invalidates it. Lists hold shares, so replacing one
// releases its old shares and leaves objects held elsewhere alive.
template <typename T, int32_t Kind>
T* CurveProp_Of(CInstance* self)
{
    return SequenceScript_Object<T, Kind>(self);
}

// Getters receive the array index in args[0], hence the 0; an indexed read of a scalar property is
// reported and gives null.
template <typename T, int32_t Kind>
T* CurveProp_Read(CInstance* self, RValue** args)
{
    return SequenceScript_Plain<T, Kind>(self, args, 0);
}

// Setters receive the value in args[0] and the index in args[1], hence the 1.
template <typename T, int32_t Kind>
T* CurveProp_Write(CInstance* self, RValue** args)
{
    return SequenceScript_Plain<T, Kind>(self, args, 1);
}

// The array made here is new, but its structs show the same shared objects: editing an element
// edits the curve, while adding to the array changes nothing until it is assigned back.
template <typename T>
void CurveProp_ReadList(RValue* out, const std::vector<std::shared_ptr<T>>& list, int32_t index)
{
    const auto count = static_cast<int32_t>(list.size());
    if (index != NO_ARRAY_INDEX) {
        // With 3 entries the indices 0 to 2 are valid; 3 or a negative one is reported and out
        // keeps its value.
        if (index < 0 || index >= count)
            Error_Report("Trying to access entry %d in an array with %d elements", index, count);
        else SequenceScript_SetSharedValue(out, list[static_cast<size_t>(index)]);
        return;
    }
    RValue_Release(out);
    RefArray* a = RValue_InitArray(out);
    Array_Resize(a, count);
    for (int32_t i = 0; i < count; ++i) SequenceScript_SetSharedValue(&a->items[i], list[static_cast<size_t>(i)]);
}

// Checks every element, then replaces the list; false when nothing changed.
template <typename T, int32_t Kind>
bool CurveProp_WriteList(std::vector<std::shared_ptr<T>>& list, RValue** args, const char* property,
                         const char* entryText)
{
    if (SequenceScript_Index(args, 1) != NO_ARRAY_INDEX) {
        Error_Report("Can't currently set an individual element of the %s property", property);
        return false;
    }
    // A value that is not an array is ignored without a report.
    if (KindOf(args[0]) != VALUE_ARRAY || args[0]->pRefArray == nullptr) return false;
    const RefArray* a = args[0]->pRefArray;
    const int32_t count = Array_Length(a);
    if (count > 0 && a->items == nullptr) {
        Error_Report("Invalid array passed to %s property", property);
        return false;
    }
    // The new list is built aside, so a bad entry at any position leaves the old list whole.
    std::vector<std::shared_ptr<T>> next;
    for (int32_t i = 0; i < count; ++i) {
        std::shared_ptr<CSequenceBaseClass> o = SequenceScript_SharedFromValue(&a->items[i], Kind);
        if (!o) {
            Error_Report("Entry %d in array passed to %s property is not %s", i, property, entryText);
            return false;
        }
        // Repeats are kept: an object named twice takes two places. The cast relies on the lookup
        // above having matched Kind to T.
        next.push_back(std::static_pointer_cast<T>(o));
    }
    // Objects that nothing but the old list held are destroyed by this assignment.
    list = std::move(next);
    return true;
}

SEQ_ACCESSOR(CurveProp_GetName)
{
    // A curve without a name reads as an empty string, not as undefined.
    if (auto* c = CurveProp_Read<CAnimCurve, SEQKIND_CURVE>(self, args))
        RValue_SetString(result, c->hasName ? c->name.c_str() : "");
    return result;
}

SEQ_ACCESSOR(CurveProp_SetName)
{
    if (auto* c = CurveProp_Write<CAnimCurve, SEQKIND_CURVE>(self, args)) {
        c->name = ZBGetString(args[0], 0);
        c->hasName = true;
        c->HasChangedSince(c->ChangeStamp());
        c->MarkChanged();
        AnimCurve_NameChanged();
    }
    return result;
}

SEQ_ACCESSOR(CurveProp_GetChannels)
{
    if (auto* c = CurveProp_Of<CAnimCurve, SEQKIND_CURVE>(self))
        CurveProp_ReadList(result, c->channels, SequenceScript_Index(args, 0));
    return result;
}

SEQ_ACCESSOR(CurveProp_SetChannels)
{
    auto* c = CurveProp_Of<CAnimCurve, SEQKIND_CURVE>(self);
    // The curve is marked only when the whole list was accepted, so a refused write leaves no
    // trace on it.
    if (c && CurveProp_WriteList<CAnimCurveChannel, SEQKIND_CHANNEL>(c->channels, args, "channels",
                                                                     "an animation curve channel"))
        c->MarkChanged();
    return result;
}

SEQ_ACCESSOR(ChannelProp_GetName)
{
    if (auto* c = CurveProp_Read<CAnimCurveChannel, SEQKIND_CHANNEL>(self, args))
        RValue_SetString(result, c->hasName ? c->name.c_str() : "");
    return result;
}

SEQ_ACCESSOR(ChannelProp_SetName)
{
    if (auto* c = CurveProp_Write<CAnimCurveChannel, SEQKIND_CHANNEL>(self, args)) {
        c->name = ZBGetString(args[0], 0);
        c->hasName = true;
        if (c->NeedsRebuild()) c->Rebuild();
        c->MarkChanged();
    }
    return result;
}

// The field is a template argument, so each use is a plain function that fits the property table;
// type and iterations share this body.
template <int32_t CAnimCurveChannel::*Field>
SEQ_ACCESSOR(ChannelProp_GetInt)
{
    if (auto* c = CurveProp_Read<CAnimCurveChannel, SEQKIND_CHANNEL>(self, args)) RValue_SetReal(result, c->*Field);
    return result;
}

template <int32_t CAnimCurveChannel::*Field>
SEQ_ACCESSOR(ChannelProp_SetInt)
{
    if (auto* c = CurveProp_Write<CAnimCurveChannel, SEQKIND_CHANNEL>(self, args)) {
        // No range is checked: whatever int32 the conversion gives is stored.
        c->*Field = RValue_ToInt32(args[0]);
        c->Invalidate();
    }
    return result;
}

SEQ_ACCESSOR(ChannelProp_GetPoints)
{
    if (auto* c = CurveProp_Of<CAnimCurveChannel, SEQKIND_CHANNEL>(self))
        CurveProp_ReadList(result, c->points, SequenceScript_Index(args, 0));
    return result;
}

SEQ_ACCESSOR(ChannelProp_SetPoints)
{
    auto* c = CurveProp_Of<CAnimCurveChannel, SEQKIND_CHANNEL>(self);
    if (c && CurveProp_WriteList<CCurvePoint, SEQKIND_POINT>(c->points, args, "points", "a point")) c->Invalidate();
    return result;
}

template <float CCurvePoint::*Field>
SEQ_ACCESSOR(PointProp_Get)
{
    if (auto* p = CurveProp_Read<CCurvePoint, SEQKIND_POINT>(self, args)) RValue_SetReal(result, p->*Field);
    return result;
}

template <float CCurvePoint::*Field>
SEQ_ACCESSOR(PointProp_Set)
{
    if (auto* p = CurveProp_Write<CCurvePoint, SEQKIND_POINT>(self, args)) {
        // Scripts pass doubles but points keep floats, so 0.1 reads back as about 0.1000000015.
        p->*Field = static_cast<float>(RValue_ToReal(args[0]));
        p->MarkChanged();
    }
    return result;
}

const ZBPropertyInit kCurveRows[] = {
    {"name", CurveProp_GetName, CurveProp_SetName},
    {"channels", CurveProp_GetChannels, CurveProp_SetChannels},
};
const ZBPropertyInit kChannelRows[] = {
    {"name", ChannelProp_GetName, ChannelProp_SetName},
    {"type", ChannelProp_GetInt<&CAnimCurveChannel::type>, ChannelProp_SetInt<&CAnimCurveChannel::type>},
    {"iterations", ChannelProp_GetInt<&CAnimCurveChannel::iterations>,
     ChannelProp_SetInt<&CAnimCurveChannel::iterations>},
    {"points", ChannelProp_GetPoints, ChannelProp_SetPoints},
};
const ZBPropertyInit kPointRows[] = {
    {"posx", PointProp_Get<&CCurvePoint::posx>, PointProp_Set<&CCurvePoint::posx>},
    {"value", PointProp_Get<&CCurvePoint::value>, PointProp_Set<&CCurvePoint::value>},
};

// One cell per kind, passed by address at set-up, so the structs of a kind share one prototype.
ZBObjectBase* s_curvePrototype = nullptr;
ZBObjectBase* s_channelPrototype = nullptr;
ZBObjectBase* s_pointPrototype = nullptr;

}  // namespace

// The row counts 2, 4 and 2 are written by hand, so a row added to a table needs its number raised
// here too. Any kind other than curve or channel gets the point table, so callers must pass only
// these three kinds.
void SequenceScript_SetupCurveFamily(ZBObjectBase* o, CSequenceBaseClass* object)
{
    if (object->Kind() == SEQKIND_CURVE)
        o->InitWithPrototype(&s_curvePrototype, "AnimationCurve", "AnimationCurvePrototype", kCurveRows, 2);
    else if (object->Kind() == SEQKIND_CHANNEL)
        o->InitWithPrototype(&s_channelPrototype, "AnimationCurveChannel", "AnimationCurveChannelPrototype",
                             kChannelRows, 4);
    else o->InitWithPrototype(&s_pointPrototype, "CurvePoint", "CurvePointPrototype", kPointRows, 2);
}

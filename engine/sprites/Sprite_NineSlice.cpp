/*
 * Gives game code an object through which nine-slice settings are read and written. Object and
 * sprites share one settings record through a shared_ptr, and the record points back, without
 * owning it, to the object that is its face, so asking again gives the same object while it lives.
 * Each accessor finds the record from the object it runs on and changes it there; a new border or
 * enabled flag also marks the instances of every sprite holding that record. The back pointer must
 * be cut before the object goes, which PreFree and the destructor both see to.
 */
#include "sprites/Sprite_NineSlice.h"

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "objects/Function_ObjectAssets.h"
#include "platform/Console.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

constexpr int32_t kNineSliceModes = 5;

// The settings of the object an accessor runs on.
CNineSliceData* NineSlice_Of(CInstance* self)
{
    // The kind is tested before the cast, since an accessor may be run on some other object. The
    // result is also null once PreFree has let the settings go; accessors then return without
    // doing anything.
    auto* base = reinterpret_cast<ZBObjectBase*>(self);
    if (base == nullptr || base->m_kind != OBJECT_KIND_NINESLICE) return nullptr;
    return static_cast<CNineSliceObject*>(base)->m_data.get();
}

// The raw 64-bit field is read without conversion, so the argument must already hold an integer.
// Getters get the index as argument 0; setters get the value there and the index as argument 1.
int32_t NineSlice_Index(RValue** args, int32_t at) { return static_cast<int32_t>(args[at]->v64); }

// A property other than "tilemode" read or written with an index is refused.
bool NineSlice_RefuseIndex(int32_t index)
{
    if (index == NO_ARRAY_INDEX) return false;
    Error_Report("trying to index a property which is not an array");
    return true;
}

// A mode outside stretch..hide becomes stretch, with a line.
int32_t NineSlice_CheckedMode(int32_t mode)
{
    // Modes 0 to 4 pass unchanged; 7, for example, is reported and becomes 0.
    if (mode >= 0 && mode < kNineSliceModes) return mode;
    ErrorConsole_Output("Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n",
                        mode);
    return 0;
}

// The borders and the enabled flag make the boxes of the instances showing a
// sprite that holds the settings (one or more): they take the new boxes.
void NineSlice_MarkUsers(const CNineSliceData* d)
{
    for (int32_t i = 0; i < Sprite_Count(); ++i) {
        const CSprite* s = Sprite_Data(i);
        // Compared by address: a sprite with equal settings in a record of its own is not touched.
        if (s != nullptr && s->m_nineSlice.get() == d) Run_MarkSpriteUsersDirty(i);
    }
}

// The member pointer is a template argument, so one body serves all four borders and each still
// gives a plain function for the property table.
template <int32_t CNineSliceData::*Field>
RValue* NineSlice_GetBorder(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    CNineSliceData* d = NineSlice_Of(self);
    if (d != nullptr && !NineSlice_RefuseIndex(NineSlice_Index(args, 0))) RValue_SetReal(result, d->*Field);
    return result;
}

template <int32_t CNineSliceData::*Field>
RValue* NineSlice_SetBorder(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    CNineSliceData* d = NineSlice_Of(self);
    if (d == nullptr || NineSlice_RefuseIndex(NineSlice_Index(args, 1))) return result;
    const int32_t border = RValue_ToInt32(args[0]);
    // Set even when the border keeps its value; only a real change goes on to the walk over all
    // sprites.
    d->geometryDirty = true;
    if (d->*Field == border) return result;
    d->*Field = border;
    NineSlice_MarkUsers(d);
    return result;
}

RValue* NineSlice_GetEnabled(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    CNineSliceData* d = NineSlice_Of(self);
    if (d != nullptr && !NineSlice_RefuseIndex(NineSlice_Index(args, 0))) RValue_SetReal(result, d->enabled ? 1 : 0);
    return result;
}

RValue* NineSlice_SetEnabled(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    CNineSliceData* d = NineSlice_Of(self);
    if (d == nullptr || NineSlice_RefuseIndex(NineSlice_Index(args, 1))) return result;
    const bool enabled = RValue_ToBool(args[0]);
    // An unchanged flag stops here and spares the walk over all sprites.
    if (d->enabled == enabled) return result;
    d->enabled = enabled;
    NineSlice_MarkUsers(d);
    return result;
}

// An index of the five modes; anything else is refused.
bool NineSlice_ModeIndexOk(int32_t index)
{
    if (index >= 0 && index < kNineSliceModes) return true;
    Error_Report("trying to access index %d from an array with %d elements", index, kNineSliceModes);
    return false;
}

// With an index this gives one mode, without one a new array of all five. The array is a copy:
// changing its elements later does not reach the settings.
RValue* NineSlice_GetTileMode(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    CNineSliceData* d = NineSlice_Of(self);
    if (d == nullptr) return result;
    const int32_t index = NineSlice_Index(args, 0);
    if (index != NO_ARRAY_INDEX) {
        if (NineSlice_ModeIndexOk(index)) RValue_SetReal(result, d->tileModes[index]);
        return result;
    }
    // What the result held before is let go of first, as the array takes its place.
    RValue_Release(result);
    RefArray* a = RValue_InitArray(result);
    Array_Resize(a, kNineSliceModes);
    for (int32_t i = 0; i < kNineSliceModes; ++i) RValue_SetReal(&a->items[i], d->tileModes[i]);
    return result;
}

RValue* NineSlice_SetTileMode(CInstance* self, CInstance*, RValue* result, int32_t, RValue** args)
{
    CNineSliceData* d = NineSlice_Of(self);
    if (d == nullptr) return result;
    const int32_t index = NineSlice_Index(args, 1);
    if (index != NO_ARRAY_INDEX) {
        if (!NineSlice_ModeIndexOk(index)) return result;
        d->tileModes[index] = RValue_ToInt32(args[0]);  // unchecked: a mode it has none of draws stretched
        d->geometryDirty = true;
        return result;
    }
    // Without an index the whole set is replaced. A value that is not an array is ignored without
    // a message, while a short or broken array is reported; elements past the fifth are not read.
    if (KindOf(args[0]) != VALUE_ARRAY) return result;
    const RefArray* a = args[0]->pRefArray;
    const int32_t length = Array_Length(a);
    if (length > 0 && a->items == nullptr) {
        Error_Report("Invalid array passed to tilemode property");
        return result;
    }
    if (length < kNineSliceModes) {
        Error_Report("Array passed to tilemode property is too small - should have %d elements", kNineSliceModes);
        return result;
    }
    // The elements are held while they convert: a struct's valueOf may
    // resize or free the array.
    const ArgumentCopies held(kNineSliceModes, a->items);
    if (held.values == nullptr) return result;
    // All five are converted into a local array before the first is stored, so script code run by
    // a conversion never sees a half-changed set.
    int32_t modes[kNineSliceModes];
    for (int32_t i = 0; i < kNineSliceModes; ++i) modes[i] = NineSlice_CheckedMode(RValue_ToInt32(&held.values[i]));
    for (int32_t i = 0; i < kNineSliceModes; ++i) d->tileModes[i] = modes[i];
    d->geometryDirty = true;
    return result;
}

// One property as game code sees it; the constructor turns each entry of the table below into an
// accessor on the new object.
struct NineSliceProperty {
    const char* name;
    TCompiledScript getter, setter;
};

const NineSliceProperty kNineSliceProperties[] = {
    {"left", NineSlice_GetBorder<&CNineSliceData::left>, NineSlice_SetBorder<&CNineSliceData::left>},
    {"top", NineSlice_GetBorder<&CNineSliceData::top>, NineSlice_SetBorder<&CNineSliceData::top>},
    {"right", NineSlice_GetBorder<&CNineSliceData::right>, NineSlice_SetBorder<&CNineSliceData::right>},
    {"bottom", NineSlice_GetBorder<&CNineSliceData::bottom>, NineSlice_SetBorder<&CNineSliceData::bottom>},
    {"enabled", NineSlice_GetEnabled, NineSlice_SetEnabled},
    {"tilemode", NineSlice_GetTileMode, NineSlice_SetTileMode},
};

}  // namespace

// Without settings to share, the object makes a record of its own, so m_data is set from the start
// and stays so until PreFree.
CNineSliceObject::CNineSliceObject(std::shared_ptr<CNineSliceData> data)
    : ZBObjectBase(0, VALUE_UNSET), m_data(data ? std::move(data) : std::make_shared<CNineSliceData>())
{
    Register(OBJECT_KIND_NINESLICE);
    m_className = "NineSlice";
    m_getProperty = JS_GetOwnProperty;
    m_deleteProperty = JS_DefaultDeleteProperty;
    m_defineProperty = JS_DefaultDefineProperty;
    // The properties hold no values of their own: each read or write goes to the shared record, so
    // a change made through it shows at once.
    for (const NineSliceProperty& p : kNineSliceProperties)
        AddObject(p.name, Property_Create(this, p.getter, p.setter), 0);
    // A record has one face at most; a second object on the same record leaves the first in place.
    if (m_data->face.object == nullptr) m_data->face.object = this;
}

// Covers an object destroyed without PreFree; after PreFree m_data is empty and this does nothing.
CNineSliceObject::~CNineSliceObject() { Unlink(); }

void CNineSliceObject::Unlink()
{
    // Only a pointer to this very object is cleared, as the record may have another object for its
    // face.
    if (m_data && m_data->face.object == this) m_data->face.object = nullptr;
}

// Main thread, before the memory goes (maybe on the collector thread): the
// settings are let go of here, where the sprites read them.
void CNineSliceObject::PreFree()
{
    // Must come before the reset, as it reaches the back pointer through m_data.
    Unlink();
    m_data.reset();
    ZBObjectBase::PreFree();
}

// A count of 1 is this object's own share; anything above means that something else, such as a
// sprite, still holds the settings.
bool CNineSliceObject::HeldByEngine(uint32_t) const { return m_data && m_data.use_count() > 1; }

CNineSliceObject* NineSlice_FromValue(const RValue* value)
{
    if (value == nullptr || KindOf(value) != VALUE_STRUCT || value->pObj == nullptr ||
        value->pObj->m_kind != OBJECT_KIND_NINESLICE)
        return nullptr;
    return static_cast<CNineSliceObject*>(value->pObj);
}

void NineSlice_SetResult(RValue& result, std::shared_ptr<CNineSliceData> data)
{
    // An object already standing for the record is used again, so two reads of one sprite's
    // settings give the same object. Null data gets a new object with default settings.
    ZBObjectBase* face = data ? data->face.object : nullptr;
    if (face == nullptr) face = new CNineSliceObject(std::move(data));
    // The fields are written directly below, so the old value has to be released by hand first.
    RValue_Release(&result);
    result.pObj = face;
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

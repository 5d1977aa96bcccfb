// The background-element (layer_background_*), sprite-element
// (layer_sprite_*) and tile-element (layer_tile_*) built-ins. Each body sets
// its default result, checks its count, then finds its element by id in the
// target room (through the element cache); an element of another kind counts
// as missing.
#include "rooms/Function_LayerElements.h"

#include <strings.h>

#include <cmath>
#include <type_traits>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "rooms/Layer.h"
#include "rooms/Layer_Args.h"

// Lets scripts create, find, change, read and destroy the background, sprite and tile elements of
// a room's layers. A create call finds its layer, converts its remaining arguments, finds the
// layer again by id, and only then allocates and links the element. A setter does the same with an
// element in place of the layer, so no layer or element pointer is used across a conversion. The
// plain setters and getters are templates over a member pointer, stamped out by macros. One table
// at the end names all the bodies, and the registration function attaches it. The hook pointer
// here starts null and is tested before it is called.
bool (*g_pLayerSpriteSequenceIndex)(int32_t sprite, float* index, float* sequencePos) = nullptr;

namespace {

// The element argument: its id, read once, and the target room it is looked
// up in. A later argument's conversion may destroy the element, so the
// setters look it up again by the id held here before they write.
struct ElemRef {
    CRoom* room;
    int32_t id;
};

// An id that no int32 holds names no element: the room is left null.
ElemRef ElemArg(RValue* args, int32_t i = 0)
{
    // Failure is carried by the room, not by the id. The id starts at 0, which is not reserved as
    // a failure mark, so code that needs to know whether the argument was usable must test
    // ref.room.
    ElemRef ref{Room_GetTargetRoom(), 0};
    if (!LayerArg_Id(args, i, &ref.id)) ref.room = nullptr;
    return ref;
}

// The kind is checked by comparing the element's tag with the tag of a default-built E, so E needs
// a default constructor that sets m_type. That test is what makes the static_cast valid. For
// example, a sprite element's id passed to layer_tile_x gives null here, and the setter then
// writes nothing.
template <typename E>
E* ElemFind(const ElemRef& ref)
{
    CLayerElementBase* e = LayerArg_ElementAgain(ref.room, ref.id);
    return e && e->m_type == E().m_type ? static_cast<E*>(e) : nullptr;
}

// What the setters and getters work on: the element, or for backgrounds the
// element's record (a background without its record counts as missing).
template <typename E>
E* ElemTarget(const ElemRef& ref)
{
    // CLayerBackgroundData is a record hanging off an element, not an element kind, so it cannot
    // go through ElemFind itself. Asking for the record looks up its background element and steps
    // to m_data, which lets the same setter and getter templates point at the record's fields.
    if constexpr (std::is_same_v<E, CLayerBackgroundData>) {
        CLayerBackgroundElement* e = ElemFind<CLayerBackgroundElement>(ref);
        return e ? e->m_data : nullptr;
    } else {
        return ElemFind<E>(ref);
    }
}

// A sprite index argument: -1, no sprite, for a number that no int32 holds
// (kept to its low word, 2^32 drew sprite 0).
int32_t ElemSpriteArg(RValue* args, int32_t i)
{
    int32_t sprite = -1;
    return LayerArg_Id(args, i, &sprite) ? sprite : -1;
}

// Argument 2 converted for a field of type T (a sprite index for a sprite field).
template <typename T, bool Sprite = false>
T ElemValue(RValue* args)
{
    // The Sprite flag must be tested first: a sprite field is a plain integer, so without the flag
    // it would fall to the last branch and lose the -1 for numbers out of range. That last branch
    // casts an int32 to the field's type, so for an unsigned 32-bit field -1 is stored as
    // 0xFFFFFFFF.
    if constexpr (Sprite) return ElemSpriteArg(args, 1);
    else if constexpr (std::is_same_v<T, float>) return ZBGetFloat(args, 1);
    else if constexpr (std::is_same_v<T, bool>) return ZBGetBool(args, 1);
    else return static_cast<T>(ZBGetInt32(args, 1));
}

// The result is set to the fallback before anything else and is not touched again, so a successful
// set also returns -1, the default that the callers here leave in place. The first lookup comes
// before the value is read: when the element is missing, the value argument is never converted and
// its side effects do not happen.
template <typename E, auto Field, bool Sprite = false>
void ElemSet(RValue& result, int32_t argc, RValue* args, const char* message, double fallback = -1)
{
    if (!LayerArg_Begin(result, fallback, argc, 2, message)) return;
    const ElemRef ref = ElemArg(args);
    E* e = ElemTarget<E>(ref);
    if (e == nullptr) return;
    // The value's type is taken from the field itself, so changing a field's type in its struct
    // also changes how the script's argument is converted.
    const auto v = ElemValue<std::remove_reference_t<decltype(e->*Field)>, Sprite>(args);
    // The pointer from the first lookup is replaced, not reused. If converting the value destroyed
    // the element, this lookup gives null and the write is skipped, where the old pointer would
    // have written to freed memory.
    if ((e = ElemTarget<E>(ref))) e->*Field = v;
}

// A getter: -1 after a wrong count, `missing` when there is no such element.
template <typename E, auto Field>
void ElemGet(RValue& result, int32_t argc, RValue* args, const char* message, double missing)
{
    // Two defaults apply in turn. For layer_sprite_get_xscale, a wrong count gives -1, an unknown
    // id gives 1, and a found element gives its own scale. Where `missing` is itself -1, as for
    // the sprite and index getters, a script cannot tell the first two cases apart.
    if (!LayerArg_Begin(result, -1, argc, 1, message)) return;
    LayerArg_Real(result, missing);
    if (E* e = ElemTarget<E>(ElemArg(args))) LayerArg_Real(result, static_cast<double>(e->*Field));
}

// Links a new element into the layer (instantiated now only in the running room).
int32_t ElemAdd(CRoom* room, CLayer* layer, CLayerElementBase* e)
{
    // The target room can differ from the running one, so the flag is worked out on each add. The
    // number returned here becomes the create call's result.
    return Layer_AddNewElement(room, layer, e, room == g_RunRoom);
}

// 1 when the layer's first element of that id is of the kind.
void ElemExistsOnLayer(RValue& result, RValue* args, uint32_t kind)
{
    // The caller must already have put 0 in the result, because every failing path below returns
    // without writing it.
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    if (layer == nullptr) return;
    // Only the id is kept across the next argument's conversion, since that conversion may destroy
    // the layer.
    const int32_t layerId = layer->m_id;
    const ElemRef ref = ElemArg(args, 1);
    // An unusable element id and a layer that has since gone both end as a null layer, so the
    // single test below covers the two and leaves the result at 0.
    layer = ref.room ? LayerArg_Again(room, layerId) : nullptr;
    if (layer == nullptr) return;
    // The layer's own list is walked, not the room-wide lookup, because the question is whether
    // this layer holds the element. The first match ends the search whatever its kind: if the
    // layer holds a tile with id 7, layer_sprite_exists(layer, 7) stays 0, and so it does when 7
    // sits in another layer.
    for (CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next)
        if (e->m_id == ref.id) {
            if (e->m_type == kind) LayerArg_Real(result, 1);
            return;
        }
}

// Any element kind goes; an instance whose element it was lives on.
void ElemDestroy(RValue& result, int32_t argc, RValue* args, const char* message)
{
    // The result stays -1 whether or not an element was destroyed, so a script has to use the
    // exists calls to learn the outcome.
    if (!LayerArg_Begin(result, -1, argc, 1, message)) return;
    const ElemRef ref = ElemArg(args);
    if (ref.room == nullptr) return;
    Room_DestroyElementKeepingInstance(ref.room, ref.id);
}

// The two instance parameters are part of the built-in signature but have no names, since these
// bodies act on the target room and not on the calling instance.
#define ELEM_FN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

// ---- background elements ----

ELEM_FN(F_LayerBackgroundCreate)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_background_create() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    if (layer == nullptr) {
        Error_Report("layer_background_create() - could not find specified layer in current room");
        return;
    }
    // The sprite's conversion may run code that removes the layer, so its id is saved here and the
    // layer is looked up a second time below.
    const int32_t layerId = layer->m_id;
    const int32_t sprite = ElemSpriteArg(args, 1);
    layer = LayerArg_NewElementLayer(room, layerId);
    if (layer == nullptr) {
        Error_Report("layer_background_create() - could not find specified layer in current room");
        return;
    }
    // Allocation waits until after the last early return, so a layer that has gone leaves no
    // element behind to free.
    CLayerBackgroundElement* b = Layer_AllocBackgroundElement();
    // The record has to be attached before the element is linked: ElemTarget treats a background
    // without one as missing, so every setter and getter would ignore it.
    b->m_data = new CLayerBackgroundData();
    b->m_data->sprite = sprite;
    b->m_data->blend = 0xFFFFFFFF;
    LayerArg_Real(result, ElemAdd(room, layer, b));
}

ELEM_FN(F_LayerBackgroundDestroy)
{
    ElemDestroy(result, argc, args, "layer_background_destroy() - wrong number of arguments");
}

ELEM_FN(F_LayerBackgroundExists)
{
    if (!LayerArg_Begin(result, 0, argc, 2, "layer_background_exists() - wrong number of arguments")) return;
    ElemExistsOnLayer(result, args, eLayerElementType_Background);
}

// The background that room data named after its layer.
ELEM_FN(F_LayerBackgroundGetId)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_background_get_id() - wrong number of arguments")) return;
    CLayer* layer = LayerArg_Find(Room_GetTargetRoom(), args, 0);
    // Both the layer's name and each element's name may be null, and strcasecmp cannot take null,
    // so each is tested before the comparison.
    if (layer == nullptr || layer->m_name == nullptr) return;
    // The first element whose name matches, ignoring case, decides the answer. On a layer named
    // "Sky" that holds a sprite "sky" ahead of a background "Sky", the search stops at the sprite
    // and the result stays -1.
    for (CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next)
        if (e->m_name && strcasecmp(e->m_name, layer->m_name) == 0) {
            if (e->m_type == eLayerElementType_Background) LayerArg_Real(result, e->m_id);
            return;
        }
}

// The index keeps the sign of the value and stays below the sprite's frame
// count; a sprite without frames stores 0. The frames are those of the
// sprite the background shows once the value is read: its conversion may
// have given the background another sprite.
ELEM_FN(F_LayerBackgroundIndex)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_background_index() - wrong number of arguments")) return;
    const ElemRef ref = ElemArg(args);
    CLayerBackgroundData* d = ElemTarget<CLayerBackgroundData>(ref);
    if (d == nullptr) return;
    const float v = ZBGetFloat(args, 1);
    if ((d = ElemTarget<CLayerBackgroundData>(ref)) == nullptr) return;
    const int32_t frames = Layer_SpriteFrames(d->sprite);
    // fmod keeps the sign of the value: with 4 frames, 7.5 is stored as 3.5 and -5 as -1. The
    // frame count is tested first because fmod by 0 gives NaN.
    d->imageIndex = frames > 0 ? std::fmod(v, static_cast<float>(frames)) : 0.0f;
    // An infinite or NaN argument comes out of fmod as NaN, which would stay in the field, so it
    // is replaced by 0.
    if (!std::isfinite(d->imageIndex)) d->imageIndex = 0;
}

// The name must be a string literal, since it is joined to the rest of the message at compile
// time. The Sprite flag is left false, so a sprite field must not be set through this macro.
#define BACK_SET(fn, field, name)                                                                           \
    ELEM_FN(fn)                                                                                             \
    {                                                                                                       \
        ElemSet<CLayerBackgroundData, &CLayerBackgroundData::field>(result, argc, args,                     \
                                                                    name "() - wrong number of arguments"); \
    }
// The last parameter is what a missing background reads as: 1 for visible and the two scales, -1
// for sprite and index, and 0 for the rest.
#define BACK_GET(fn, field, name, missing)                                                                           \
    ELEM_FN(fn)                                                                                                      \
    {                                                                                                                \
        ElemGet<CLayerBackgroundData, &CLayerBackgroundData::field>(result, argc, args,                              \
                                                                    name "() - wrong number of arguments", missing); \
    }

// layer_background_change is this body too, with this message.
ELEM_FN(F_LayerBackgroundSprite)
{
    // Written out instead of using BACK_SET because the sprite flag has to be true. The image
    // index is left as it was, even if the new sprite has fewer frames.
    ElemSet<CLayerBackgroundData, &CLayerBackgroundData::sprite, true>(
        result, argc, args, "layer_background_sprite() - wrong number of arguments");
}
BACK_SET(F_LayerBackgroundVisible, visible, "layer_background_visible")
BACK_SET(F_LayerBackgroundHtiled, htiled, "layer_background_htiled")
BACK_SET(F_LayerBackgroundVtiled, vtiled, "layer_background_vtiled")
BACK_SET(F_LayerBackgroundXscale, xscale, "layer_background_xscale")
BACK_SET(F_LayerBackgroundYscale, yscale, "layer_background_yscale")
BACK_SET(F_LayerBackgroundStretch, stretch, "layer_background_stretch")
BACK_SET(F_LayerBackgroundBlend, blend, "layer_background_blend")
BACK_SET(F_LayerBackgroundAlpha, alpha, "layer_background_alpha")
BACK_SET(F_LayerBackgroundSpeed, imageSpeed, "layer_background_speed")
BACK_GET(F_LayerBackgroundGetVisible, visible, "layer_background_get_visible", 1)
BACK_GET(F_LayerBackgroundGetXscale, xscale, "layer_background_get_xscale", 1)
BACK_GET(F_LayerBackgroundGetYscale, yscale, "layer_background_get_yscale", 1)
BACK_GET(F_LayerBackgroundGetHtiled, htiled, "layer_background_get_htiled", 0)
BACK_GET(F_LayerBackgroundGetVtiled, vtiled, "layer_background_get_vtiled", 0)
BACK_GET(F_LayerBackgroundGetStretch, stretch, "layer_background_get_stretch", 0)
BACK_GET(F_LayerBackgroundGetBlend, blend, "layer_background_get_blend", 0)
BACK_GET(F_LayerBackgroundGetAlpha, alpha, "layer_background_get_alpha", 0)
BACK_GET(F_LayerBackgroundGetSpeed, imageSpeed, "layer_background_get_speed", 0)
BACK_GET(F_LayerBackgroundGetSprite, sprite, "layer_background_get_sprite", -1)
BACK_GET(F_LayerBackgroundGetIndex, imageIndex, "layer_background_get_index", -1)

// ---- sprite elements ----

ELEM_FN(F_LayerSpriteCreate)
{
    if (!LayerArg_Begin(result, -1, argc, 4, "layer_sprite_create() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    if (layer == nullptr) {
        Error_Report("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t layerId = layer->m_id;
    // The conversions run left to right, x, y, then sprite, so any side effects come in argument
    // order. They all finish before the layer is looked up again, which keeps that second pointer
    // good until the element is linked.
    const float x = ZBGetFloat(args, 1), y = ZBGetFloat(args, 2);
    const int32_t sprite = ElemSpriteArg(args, 3);
    layer = LayerArg_NewElementLayer(room, layerId);
    if (layer == nullptr) {
        Error_Report("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    // Only the sprite and position are set here; scale, blend, alpha and the other fields keep
    // what the allocator gave them.
    CLayerSpriteElement* s = Layer_AllocSpriteElement();
    s->m_sprite = sprite;
    s->m_x = x;
    s->m_y = y;
    LayerArg_Real(result, ElemAdd(room, layer, s));
}

ELEM_FN(F_LayerSpriteDestroy) { ElemDestroy(result, argc, args, "layer_sprite_destroy() - wrong number of arguments"); }

ELEM_FN(F_LayerSpriteExists)
{
    if (!LayerArg_Begin(result, 0, argc, 2, "layer_sprite_exists() - wrong number of arguments")) return;
    ElemExistsOnLayer(result, args, eLayerElementType_Sprite);
}

ELEM_FN(F_LayerSpriteGetId)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_sprite_get_id() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    // The -1 is only a filler for a missing layer. It is never looked up, because the second
    // lookup runs only when the first one succeeded. The name argument is converted in either
    // case.
    const int32_t layerId = layer ? layer->m_id : -1;
    const char* name = ZBGetString(args, 1);
    if (layer) layer = LayerArg_Again(room, layerId);
    if (layer == nullptr || name == nullptr) return;
    // As with backgrounds, the first name match settles it: a sprite that sits behind a tile of
    // the same name is not found and the result stays -1.
    for (CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next)
        if (e->m_name && strcasecmp(e->m_name, name) == 0) {
            if (e->m_type == eLayerElementType_Sprite) LayerArg_Real(result, e->m_id);
            return;
        }
}

// A sprite driven by its own sequence reduces the index to its frame keys
// and moves the element's sequence position to match.
ELEM_FN(F_LayerSpriteIndex)
{
    // The default here is 0, where the setters built on ElemSet leave -1, and it is also what a
    // successful call returns.
    if (!LayerArg_Begin(result, 0, argc, 2, "layer_sprite_index() - wrong number of arguments")) return;
    const ElemRef ref = ElemArg(args);
    CLayerSpriteElement* e = ElemTarget<CLayerSpriteElement>(ref);
    if (e == nullptr) return;
    float index = ZBGetFloat(args, 1);
    if ((e = ElemTarget<CLayerSpriteElement>(ref)) == nullptr) return;
    // The hook gets the local index by address and may rewrite it, along with the element's
    // sequence position. Its return value is not needed, since index still holds the script's
    // value if the hook leaves it alone. With no hook installed, 12 is stored as 12: nothing here
    // wraps it to the frame count as layer_background_index does.
    if (g_pLayerSpriteSequenceIndex) g_pLayerSpriteSequenceIndex(e->m_sprite, &index, &e->m_sequencePos);
    e->m_imageIndex = index;
}

// Works like BACK_SET, but the fields sit on the element itself, so ElemTarget goes straight to
// ElemFind.
#define SPRITE_SET(fn, field, name)                                                                         \
    ELEM_FN(fn)                                                                                            \
    {                                                                                                      \
        ElemSet<CLayerSpriteElement, &CLayerSpriteElement::field>(result, argc, args,                      \
                                                                  name "() - wrong number of arguments"); \
    }
// A missing sprite element reads as -1 for sprite and index, 1 for the two scales, and 0 for the
// rest.
#define SPRITE_GET(fn, field, name, missing)                                                                \
    ELEM_FN(fn)                                                                                            \
    {                                                                                                      \
        ElemGet<CLayerSpriteElement, &CLayerSpriteElement::field>(result, argc, args,                      \
                                                                  name "() - wrong number of arguments", \
                                                                  missing);                                \
    }

ELEM_FN(F_LayerSpriteChange)
{
    // Only the sprite field changes. The image index and sequence position carry over to the new
    // sprite until layer_sprite_index sets them.
    ElemSet<CLayerSpriteElement, &CLayerSpriteElement::m_sprite, true>(
        result, argc, args, "layer_sprite_change() - wrong number of arguments");
}
SPRITE_SET(F_LayerSpriteSpeed, m_imageSpeed, "layer_sprite_speed")
SPRITE_SET(F_LayerSpriteXscale, m_xscale, "layer_sprite_xscale")
SPRITE_SET(F_LayerSpriteYscale, m_yscale, "layer_sprite_yscale")
SPRITE_SET(F_LayerSpriteAngle, m_angle, "layer_sprite_angle")
SPRITE_SET(F_LayerSpriteBlend, m_blend, "layer_sprite_blend")
SPRITE_SET(F_LayerSpriteAlpha, m_alpha, "layer_sprite_alpha")
SPRITE_SET(F_LayerSpriteX, m_x, "layer_sprite_x")
SPRITE_SET(F_LayerSpriteY, m_y, "layer_sprite_y")
SPRITE_GET(F_LayerSpriteGetSprite, m_sprite, "layer_sprite_get_sprite", -1)
SPRITE_GET(F_LayerSpriteGetIndex, m_imageIndex, "layer_sprite_get_index", -1)
SPRITE_GET(F_LayerSpriteGetSpeed, m_imageSpeed, "layer_sprite_get_speed", 0)
SPRITE_GET(F_LayerSpriteGetXscale, m_xscale, "layer_sprite_get_xscale", 1)
SPRITE_GET(F_LayerSpriteGetYscale, m_yscale, "layer_sprite_get_yscale", 1)
SPRITE_GET(F_LayerSpriteGetAngle, m_angle, "layer_sprite_get_angle", 0)
SPRITE_GET(F_LayerSpriteGetBlend, m_blend, "layer_sprite_get_blend", 0)
SPRITE_GET(F_LayerSpriteGetAlpha, m_alpha, "layer_sprite_get_alpha", 0)
SPRITE_GET(F_LayerSpriteGetX, m_x, "layer_sprite_get_x", 0)
SPRITE_GET(F_LayerSpriteGetY, m_y, "layer_sprite_get_y", 0)

// ---- tile elements ----

ELEM_FN(F_LayerTileCreate)
{
    if (!LayerArg_Begin(result, -1, argc, 8, "layer_tile_create() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    if (layer == nullptr) {
        // This body writes its message with ErrorConsole_Output where the other two create calls
        // use Error_Report. The script gets -1 in all three.
        ErrorConsole_Output("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    // Seven more arguments are converted after this point, and any of them may destroy the layer,
    // so only its id is carried past them.
    const int32_t layerId = layer->m_id;
    const float x = ZBGetFloat(args, 1), y = ZBGetFloat(args, 2);
    const int32_t sprite = ElemSpriteArg(args, 3);
    // The region is held at the range's ends: kept to its low word, 2^32 + 8 was a width of 8.
    const int32_t left = ZBGetInt32Held(args, 4), top = ZBGetInt32Held(args, 5);
    // Holding means that a width of 2^32 + 8 becomes 2147483647, the largest int32.
    const int32_t width = ZBGetInt32Held(args, 6), height = ZBGetInt32Held(args, 7);
    layer = LayerArg_NewElementLayer(room, layerId);
    if (layer == nullptr) {
        ErrorConsole_Output("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerTileElement* t = Layer_AllocTileElement();
    t->m_visible = true;
    t->m_sprite = sprite;
    t->m_x = x;
    t->m_y = y;
    t->m_left = left;
    t->m_top = top;
    t->m_width = width;
    t->m_height = height;
    LayerArg_Real(result, ElemAdd(room, layer, t));
}

ELEM_FN(F_LayerTileDestroy) { ElemDestroy(result, argc, args, "layer_tile_destroy() - wrong number of arguments"); }

ELEM_FN(F_LayerTileExists)
{
    // LayerArg_Begin accepts a single count and this call has two valid ones, so the default of 0
    // is set by hand. The old value is released before it is overwritten.
    RValue_Release(&result);
    RValue_InitReal(&result, 0);
    if (argc == 1) {
        const ElemRef ref = ElemArg(args);
        // With one argument the whole room is searched and the kind is not checked, so the id of a
        // sprite element also gives 1. The two-argument form looks in one layer and accepts tiles
        // only.
        if (Room_FindElement(ref.room, ref.id, nullptr)) LayerArg_Real(result, 1);
    } else if (argc == 2) {
        ElemExistsOnLayer(result, args, eLayerElementType_Tile);
    } else {
        Error_Report("layer_tile_exists() - takes one or two parameters");
    }
}

ELEM_FN(F_LayerTileRegion)
{
    if (!LayerArg_Begin(result, -1, argc, 5, "layer_tile_region() - wrong number of arguments")) return;
    const ElemRef ref = ElemArg(args);
    // Stops before the region arguments are converted when there is no such tile.
    if (ElemFind<CLayerTileElement>(ref) == nullptr) return;
    // Held at the range's ends, as layer_tile_create holds it.
    const int32_t left = ZBGetInt32Held(args, 1), top = ZBGetInt32Held(args, 2);
    // All four numbers are read before the second lookup and then written together, so code run by
    // a conversion never sees a region that is half old and half new.
    const int32_t width = ZBGetInt32Held(args, 3), height = ZBGetInt32Held(args, 4);
    if (CLayerTileElement* t = ElemFind<CLayerTileElement>(ref)) {
        t->m_left = left;
        t->m_top = top;
        t->m_width = width;
        t->m_height = height;
    }
}

ELEM_FN(F_LayerTileGetRegion)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_tile_get_region() - wrong number of arguments")) return;
    CLayerTileElement* t = ElemFind<CLayerTileElement>(ElemArg(args));
    if (t == nullptr) return;
    // The region is copied out first, so the tile pointer is no longer needed once the result is
    // released and the array is built.
    const int32_t region[4] = {t->m_left, t->m_top, t->m_width, t->m_height};
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    // The array is sized before its items are addressed, and the items go in as left, top, width,
    // height. A missing tile gives the number -1 instead of an array, so a script should check the
    // result before indexing it.
    Array_Resize(a, 4);
    for (int32_t k = 0; k < 4; ++k) RValue_InitReal(Array_ItemPtr(a, k), region[k]);
}

ELEM_FN(F_LayerTileVisible)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "\"layer_tile_visible\"() - wrong number of arguments")) return;
    // Only exactly 0 hides the tile; a value that is no number counts as not 0.
    const ElemRef ref = ElemArg(args);
    if (ElemFind<CLayerTileElement>(ref) == nullptr) return;
    // Written by hand because ElemValue would read a bool field with ZBGetBool, not with this
    // comparison. Here 0.2 shows the tile and -0 hides it. NaN compares unequal to 0, so it shows
    // the tile, which a test such as > 0 would not do.
    const bool visible = !(ZBGetFloat(args, 1) == 0.0f);
    if (CLayerTileElement* t = ElemFind<CLayerTileElement>(ref)) t->m_visible = visible;
}

// The quote marks around the name are part of the message text, unlike in the background and
// sprite macros.
#define TILE_SET(fn, field, name)                                                                               \
    ELEM_FN(fn)                                                                                                \
    {                                                                                                          \
        ElemSet<CLayerTileElement, &CLayerTileElement::field>(result, argc, args,                              \
                                                              "\"" name "\"() - wrong number of arguments");   \
    }
// A missing tile reads as 0 for visible, where a missing background reads as 1. The sprite gives
// -1, the scales 1, and the rest 0.
#define TILE_GET(fn, field, name, missing)                                                                      \
    ELEM_FN(fn)                                                                                                \
    {                                                                                                          \
        ElemGet<CLayerTileElement, &CLayerTileElement::field>(result, argc, args,                              \
                                                              "\"" name "\"() - wrong number of arguments",    \
                                                              missing);                                        \
    }

ELEM_FN(F_LayerTileChange)
{
    // The region is not adjusted to the new sprite; layer_tile_region has to be called for that.
    ElemSet<CLayerTileElement, &CLayerTileElement::m_sprite, true>(
        result, argc, args, "\"layer_tile_change\"() - wrong number of arguments");
}
TILE_SET(F_LayerTileXscale, m_xscale, "layer_tile_xscale")
TILE_SET(F_LayerTileYscale, m_yscale, "layer_tile_yscale")
TILE_SET(F_LayerTileBlend, m_blend, "layer_tile_blend")
TILE_SET(F_LayerTileAlpha, m_alpha, "layer_tile_alpha")
TILE_SET(F_LayerTileX, m_x, "layer_tile_x")
TILE_SET(F_LayerTileY, m_y, "layer_tile_y")
TILE_GET(F_LayerTileGetSprite, m_sprite, "layer_tile_get_sprite", -1)
TILE_GET(F_LayerTileGetXscale, m_xscale, "layer_tile_get_xscale", 1)
TILE_GET(F_LayerTileGetYscale, m_yscale, "layer_tile_get_yscale", 1)
TILE_GET(F_LayerTileGetBlend, m_blend, "layer_tile_get_blend", 0)
TILE_GET(F_LayerTileGetAlpha, m_alpha, "layer_tile_get_alpha", 0)
TILE_GET(F_LayerTileGetX, m_x, "layer_tile_get_x", 0)
TILE_GET(F_LayerTileGetY, m_y, "layer_tile_get_y", 0)
TILE_GET(F_LayerTileGetVisible, m_visible, "layer_tile_get_visible", 0)

const BuiltinFunctionRow kLayerElementFunctions[] = {
    {"layer_background_get_id", F_LayerBackgroundGetId, 1},
    {"layer_background_exists", F_LayerBackgroundExists, 2},
    {"layer_background_create", F_LayerBackgroundCreate, 2},
    {"layer_background_destroy", F_LayerBackgroundDestroy, 1},
    {"layer_background_visible", F_LayerBackgroundVisible, 2},
    {"layer_background_htiled", F_LayerBackgroundHtiled, 2},
    {"layer_background_vtiled", F_LayerBackgroundVtiled, 2},
    {"layer_background_xscale", F_LayerBackgroundXscale, 2},
    {"layer_background_yscale", F_LayerBackgroundYscale, 2},
    {"layer_background_stretch", F_LayerBackgroundStretch, 2},
    {"layer_background_blend", F_LayerBackgroundBlend, 2},
    {"layer_background_alpha", F_LayerBackgroundAlpha, 2},
    {"layer_background_index", F_LayerBackgroundIndex, 2},
    {"layer_background_speed", F_LayerBackgroundSpeed, 2},
    {"layer_background_sprite", F_LayerBackgroundSprite, 2},
    {"layer_background_change", F_LayerBackgroundSprite, 2, true},
    {"layer_background_get_visible", F_LayerBackgroundGetVisible, 1},
    {"layer_background_get_sprite", F_LayerBackgroundGetSprite, 1},
    {"layer_background_get_htiled", F_LayerBackgroundGetHtiled, 1},
    {"layer_background_get_vtiled", F_LayerBackgroundGetVtiled, 1},
    {"layer_background_get_xscale", F_LayerBackgroundGetXscale, 1},
    {"layer_background_get_yscale", F_LayerBackgroundGetYscale, 1},
    {"layer_background_get_stretch", F_LayerBackgroundGetStretch, 1},
    {"layer_background_get_blend", F_LayerBackgroundGetBlend, 1},
    {"layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1},
    {"layer_background_get_index", F_LayerBackgroundGetIndex, 1},
    {"layer_background_get_speed", F_LayerBackgroundGetSpeed, 1},
    {"layer_sprite_create", F_LayerSpriteCreate, 4},
    {"layer_sprite_destroy", F_LayerSpriteDestroy, 1},
    {"layer_sprite_exists", F_LayerSpriteExists, 2},
    {"layer_sprite_get_id", F_LayerSpriteGetId, 2},
    {"layer_sprite_change", F_LayerSpriteChange, 2},
    {"layer_sprite_index", F_LayerSpriteIndex, 2},
    {"layer_sprite_speed", F_LayerSpriteSpeed, 2},
    {"layer_sprite_xscale", F_LayerSpriteXscale, 2},
    {"layer_sprite_yscale", F_LayerSpriteYscale, 2},
    {"layer_sprite_angle", F_LayerSpriteAngle, 2},
    {"layer_sprite_blend", F_LayerSpriteBlend, 2},
    {"layer_sprite_alpha", F_LayerSpriteAlpha, 2},
    {"layer_sprite_x", F_LayerSpriteX, 2},
    {"layer_sprite_y", F_LayerSpriteY, 2},
    {"layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1},
    {"layer_sprite_get_index", F_LayerSpriteGetIndex, 1},
    {"layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1},
    {"layer_sprite_get_xscale", F_LayerSpriteGetXscale, 1},
    {"layer_sprite_get_yscale", F_LayerSpriteGetYscale, 1},
    {"layer_sprite_get_angle", F_LayerSpriteGetAngle, 1},
    {"layer_sprite_get_blend", F_LayerSpriteGetBlend, 1},
    {"layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1},
    {"layer_sprite_get_x", F_LayerSpriteGetX, 1},
    {"layer_sprite_get_y", F_LayerSpriteGetY, 1},
    {"layer_tile_create", F_LayerTileCreate, 8},
    {"layer_tile_destroy", F_LayerTileDestroy, 1},
    {"layer_tile_exists", F_LayerTileExists, -1},
    {"layer_tile_region", F_LayerTileRegion, 5},
    {"layer_tile_visible", F_LayerTileVisible, 2, true},
    {"layer_tile_change", F_LayerTileChange, 2, true},
    {"layer_tile_x", F_LayerTileX, 2, true},
    {"layer_tile_y", F_LayerTileY, 2, true},
    {"layer_tile_xscale", F_LayerTileXscale, 2, true},
    {"layer_tile_yscale", F_LayerTileYscale, 2, true},
    {"layer_tile_blend", F_LayerTileBlend, 2, true},
    {"layer_tile_alpha", F_LayerTileAlpha, 2, true},
    {"layer_tile_get_region", F_LayerTileGetRegion, 1},
    {"layer_tile_get_sprite", F_LayerTileGetSprite, 1, true},
    {"layer_tile_get_x", F_LayerTileGetX, 1, true},
    {"layer_tile_get_y", F_LayerTileGetY, 1, true},
    {"layer_tile_get_xscale", F_LayerTileGetXscale, 1, true},
    {"layer_tile_get_yscale", F_LayerTileGetYscale, 1, true},
    {"layer_tile_get_blend", F_LayerTileGetBlend, 1, true},
    {"layer_tile_get_alpha", F_LayerTileGetAlpha, 1, true},
    {"layer_tile_get_visible", F_LayerTileGetVisible, 1, true},
};

#undef ELEM_FN
#undef BACK_SET
#undef BACK_GET
#undef SPRITE_SET
#undef SPRITE_GET
#undef TILE_SET
#undef TILE_GET

}  // namespace

// The table and the bodies are local to this file, so the built-ins are reachable only after this
// call. The number in each row is the argument count and has to agree with the count its body
// checks; -1 marks layer_tile_exists, which takes one or two and checks them itself. A new
// built-in needs both a body and a row.
void LayerElements_RegisterBuiltins() { Function_Attach(kLayerElementFunctions); }

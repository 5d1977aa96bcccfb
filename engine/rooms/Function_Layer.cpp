// The layer built-ins (layer_*) and the layer instance built-ins. Every call
// resolves the target room anew; a layer argument that is a string names a
// layer (ignoring case), any other value is a layer id; each body sets its
// default result, then checks its argument count.
#include "rooms/Function_Layer.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Variable.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "rooms/Layer.h"
#include "rooms/Layer_Args.h"

namespace {

// Replaces the result with a new array holding the ids as reals, in the vector's order. An empty
// vector gives an array with no items, so a caller that wants a "nothing found" marker must push
// -1 itself, as F_LayerGetIdAtDepth does.
void LayerIdArray(RValue& result, const std::vector<int32_t>& ids)
{
    // The result may already hold the default the body set, so it is released before the array is
    // written over it.
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    // Sized once before the loop, so that each Array_ItemPtr below points at an item that exists.
    Array_Resize(a, static_cast<int32_t>(ids.size()));
    for (size_t k = 0; k < ids.size(); ++k) RValue_InitReal(Array_ItemPtr(a, static_cast<int32_t>(k)), ids[k]);
}

// The one signature every row of the function table needs. The two instance parameters are left
// unnamed, so no body here can depend on which instance made the call.
#define LAYER_FN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

// The argument is read as a name only, without LayerArg_Find, since turning a name into an id is
// the point of the call. An unknown name leaves -1, with no console line.
LAYER_FN(F_LayerGetId)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_get_id() - wrong number of arguments")) return;
    CLayer* l = Room_FindLayerByName(Room_GetTargetRoom(), ZBGetString(args, 0));
    if (l) LayerArg_Real(result, l->m_id);
}

// The result is an array on every path, even after a wrong argument count, so a script can index
// it without testing its type. When nothing matches, the array is the single item -1.
LAYER_FN(F_LayerGetIdAtDepth)
{
    std::vector<int32_t> ids;
    if (argc != 1) {
        LayerIdArray(result, {-1});
        Error_Report("layer_get_id_at_depth() - takes a single argument");
        return;
    }
    // Held at the nearest end: kept to its low word, 3e9 was a depth below 0.
    const int32_t depth = ZBGetInt32Held(args, 0);
    // Leaving the walk at the first greater depth relies on the room's list being kept in
    // ascending depth. With depths -100, 0, 0, 50 and a request for 0, the walk passes -100, takes
    // both zeros and stops at 50. Dynamic layers at the depth are passed over, as in
    // layer_get_all.
    if (CRoom* room = Room_GetTargetRoom())
        for (CLayer* l = room->m_layers.first; l && l->m_depth <= depth; l = l->m_next)
            if (l->m_depth == depth && !l->m_dynamic) ids.push_back(l->m_id);
    // Also reached when there is no target room, which therefore reads the same as a room with no
    // layer at that depth.
    if (ids.empty()) ids.push_back(-1);
    LayerIdArray(result, ids);
}

// A missing layer leaves -1, which is also a possible depth; only the console line tells the two
// apart.
LAYER_FN(F_LayerGetDepth)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_get_depth() - wrong number of arguments")) return;
    CLayer* l = LayerArg_Find(Room_GetTargetRoom(), args, 0);
    if (l == nullptr) ErrorConsole_Output("layer_get_depth() - layer not found in current room\n");
    else LayerArg_Real(result, l->m_depth);
}

// The default is set by hand here because the count is a minimum, not an exact number: the name
// may be left out, and arguments past the second are ignored.
LAYER_FN(F_LayerCreate)
{
    RValue_Release(&result);
    RValue_InitReal(&result, -1);
    if (argc < 1) {
        Error_Report("layer_create() - must have at least 1 argument");
        return;
    }
    const int32_t depth = ZBGetInt32Held(args, 0);
    // Null means that no name was passed, which is not the same as an empty string: only null
    // leads to a generated name below.
    const char* name = argc >= 2 ? ZBGetString(args, 1) : nullptr;
    CLayer* layer = Layer_CreateInRoom(Room_GetTargetRoom(), depth, name);
    // The generated name contains the layer's id, so it can only be set once the layer exists. Id
    // 26 gives "_layer_1a".
    if (name == nullptr) {
        // Exactly large enough: "_layer_" takes 7 characters, a 32-bit id at most 8 hex digits,
        // and the terminator 1. A longer prefix needs a larger buffer, or snprintf would cut off
        // digits and names could coincide.
        char made[16];
        snprintf(made, sizeof made, "%s_%x", "_layer", static_cast<uint32_t>(layer->m_id));
        Layer_SetName(layer, made);
    }
    LayerArg_Real(result, layer->m_id);
}

// The result stays -1 whether or not a layer was destroyed; a failure shows only on the console.
LAYER_FN(F_LayerDestroy)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_destroy() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* l = LayerArg_Find(room, args, 0);
    if (l == nullptr) ErrorConsole_Output("layer_destroy() - layer not found in current room\n");
    else Room_DestroyLayer(room, l->m_id);
}

LAYER_FN(F_LayerSetVisible)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_set_visible() - wrong number of arguments")) return;
    CLayer* l = LayerArg_Find(Room_GetTargetRoom(), args, 0);
    if (l == nullptr) ErrorConsole_Output("layer_set_visible() - could not find specified layer in current room\n");
    else l->m_visible = ZBGetBool(args, 1);
}

// The default is 0, so a layer that is not found reads as hidden.
LAYER_FN(F_LayerGetVisible)
{
    if (!LayerArg_Begin(result, 0, argc, 1, "layer_get_visible() - wrong number of arguments")) return;
    CLayer* l = LayerArg_Find(Room_GetTargetRoom(), args, 0);
    if (l == nullptr) ErrorConsole_Output("layer_get_visible() - could not find specified layer in current room\n");
    else LayerArg_Real(result, l->m_visible ? 1 : 0);
}

// A missing layer is an ordinary answer here, so unlike its neighbours this call writes no console
// line.
LAYER_FN(F_LayerExists)
{
    if (!LayerArg_Begin(result, 0, argc, 1, "layer_exists() - wrong number of arguments")) return;
    if (LayerArg_Find(Room_GetTargetRoom(), args, 0)) LayerArg_Real(result, 1);
}

// The float fields that the setters and getters share.
template <float CLayer::*Field>
void LayerSetFloat(RValue& result, int32_t argc, RValue* args, const char* message)
{
    // Wrong counts are reported with the caller's message, since this body serves several
    // built-ins and does not know which one it is running for.
    if (!LayerArg_Begin(result, -1, argc, 2, message)) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* l = LayerArg_Find(room, args, 0);
    if (l == nullptr) return;
    // The id outlives the pointer. The value is read between the two lookups, and the layer is
    // then found again by id, so the write never goes through a pointer taken before the read. If
    // the layer has gone by then, nothing is written.
    const int32_t id = l->m_id;
    const float v = ZBGetFloat(args, 1);
    if ((l = LayerArg_Again(room, id))) l->*Field = v;
}

// The reading counterpart of LayerSetFloat. A missing layer silently gives 0, which a script
// cannot tell from a field that holds 0. One lookup is enough, as no argument is read after it.
template <float CLayer::*Field>
void LayerGetFloat(RValue& result, int32_t argc, RValue* args, const char* message)
{
    if (!LayerArg_Begin(result, 0, argc, 1, message)) return;
    if (CLayer* l = LayerArg_Find(Room_GetTargetRoom(), args, 0)) LayerArg_Real(result, l->*Field);
}

// The field is a template argument, so each built-in gets its own instance of the shared body. A
// setter and its getter must name the same member, or a script would read back a different value
// from the one it set.
LAYER_FN(F_LayerX) { LayerSetFloat<&CLayer::m_x>(result, argc, args, "layer_x() - wrong number of arguments"); }
LAYER_FN(F_LayerY) { LayerSetFloat<&CLayer::m_y>(result, argc, args, "layer_y() - wrong number of arguments"); }
LAYER_FN(F_LayerHspeed)
{
    LayerSetFloat<&CLayer::m_hspeed>(result, argc, args, "layer_hspeed() - wrong number of arguments");
}
LAYER_FN(F_LayerVspeed)
{
    LayerSetFloat<&CLayer::m_vspeed>(result, argc, args, "layer_vspeed() - wrong number of arguments");
}
LAYER_FN(F_LayerGetX) { LayerGetFloat<&CLayer::m_x>(result, argc, args, "layer_get_x() - wrong number of arguments"); }
LAYER_FN(F_LayerGetY) { LayerGetFloat<&CLayer::m_y>(result, argc, args, "layer_get_y() - wrong number of arguments"); }
LAYER_FN(F_LayerGetHspeed)
{
    LayerGetFloat<&CLayer::m_hspeed>(result, argc, args, "layer_get_hspeed() - wrong number of arguments");
}
LAYER_FN(F_LayerGetVspeed)
{
    LayerGetFloat<&CLayer::m_vspeed>(result, argc, args, "layer_get_vspeed() - wrong number of arguments");
}

// One body for both ends of a layer's drawing scripts; begin chooses the error text, the setter
// and the test that follows.
void LayerScript(RValue& result, int32_t argc, RValue* args, bool begin)
{
    if (!LayerArg_Begin(result, -1, argc, 2,
                    begin ? "layer_script_begin() - wrong number of arguments"
                          : "layer_script_end() - wrong number of arguments"))
        return;
    CLayer* l = LayerArg_Find(Room_GetTargetRoom(), args, 0);
    if (l == nullptr) return;
    // The argument goes to the setter as the raw value, without a conversion here, so what counts
    // as a script is for the setter to decide.
    if (begin) l->SetBeginScript(&args[1]);
    else l->SetEndScript(&args[1]);
    // Asked of the layer after the setter has run, not judged from the argument: a call that
    // leaves the layer without a script does not bring the script instance into being.
    if (begin ? l->HasBeginScript() : l->HasEndScript()) Layer_EnsureScriptInstance();
}

LAYER_FN(F_LayerScriptBegin) { LayerScript(result, argc, args, true); }
LAYER_FN(F_LayerScriptEnd) { LayerScript(result, argc, args, false); }

void LayerGetScript(RValue& result, int32_t argc, RValue* args, bool begin)
{
    if (!LayerArg_Begin(result, -1, argc, 1,
                    begin ? "layer_get_script_begin() - wrong number of arguments"
                          : "layer_get_script_end() - wrong number of arguments"))
        return;
    CLayer* l = LayerArg_Find(Room_GetTargetRoom(), args, 0);
    // The stored value is assigned as it is, not turned into a real as in the numeric getters, so
    // the script gets back the kind of value the layer holds.
    if (l) RValue_Assign(&result, begin ? &l->m_beginScript : &l->m_endScript);
}

LAYER_FN(F_LayerGetScriptBegin) { LayerGetScript(result, argc, args, true); }
LAYER_FN(F_LayerGetScriptEnd) { LayerGetScript(result, argc, args, false); }

// The shader a layer keeps for a number past the int32 range: no shader has it.
constexpr int32_t kLayerShaderOfNoInt32 = INT32_MIN;

LAYER_FN(F_LayerShader)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_shader() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* l = LayerArg_Find(room, args, 0);
    if (l == nullptr) return;
    // Kept for the second lookup below, as in LayerSetFloat: the shader argument is read in
    // between.
    const int32_t id = l->m_id;
    // Any number is kept, but one that no int32 holds (NaN, 2^32 and past)
    // names no shader: read wrapped, NaN and 2^32 named shader 0.
    int32_t shader = 0;
    // The failed read is replaced by the marker explicitly, so whatever LayerArg_Id leaves in
    // shader does not matter. 5 is stored as 5, while 2^32 is stored as INT32_MIN.
    if (!LayerArg_Id(args, 1, &shader)) shader = kLayerShaderOfNoInt32;
    if ((l = LayerArg_Again(room, id))) l->m_shader = shader;
}

// The stored number comes back unchanged, so a layer that was given a number outside the int32
// range reports -2147483648 and not the number passed.
LAYER_FN(F_LayerGetShader)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_get_shader() - wrong number of arguments")) return;
    if (CLayer* l = LayerArg_Find(Room_GetTargetRoom(), args, 0)) LayerArg_Real(result, l->m_shader);
}

LAYER_FN(F_LayerSetTargetRoom)
{
    // Called without its room nothing changes (there is no argument to read).
    // A number that no int32 holds names no room, so the running room is
    // the target (kept to its low word, 2^32 + 1 was room 1).
    if (argc < 1) return;
    int32_t room = -1;
    // The index is stored without a check that such a room exists. It stays in force for later
    // calls until it is set again or reset.
    g_LayerTargetRoomIndex = LayerArg_Id(args, 0, &room) ? room : -1;
}

// Gives the stored index and not the room it resolves to: -1 while the running room is the target.
LAYER_FN(F_LayerGetTargetRoom) { LayerArg_Real(result, g_LayerTargetRoomIndex); }
LAYER_FN(F_LayerResetTargetRoom) { g_LayerTargetRoomIndex = -1; }

// Ids come in list order. A room without listed layers gives an empty array, but a missing room
// leaves the number -1, so a script may meet either type.
LAYER_FN(F_LayerGetAll)
{
    if (!LayerArg_Begin(result, -1, argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    if (room == nullptr) return;
    std::vector<int32_t> ids;
    for (CLayer* l = room->m_layers.first; l; l = l->m_next)
        if (!l->m_dynamic) ids.push_back(l->m_id);
    LayerIdArray(result, ids);
}

LAYER_FN(F_LayerGetAllElements)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_get_all_elements() - takes one argument")) return;
    CRoom* room = Room_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* l = LayerArg_Find(room, args, 0);
    if (l == nullptr) {
        ErrorConsole_Output("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<int32_t> ids;
    // Goes from head to tail, so the array follows the layer's own element order.
    for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
        // An instance that is destroyed or about to be is left out although its element is still
        // linked. An element with no instance pointer, such as one holding only an id for a room
        // that has not started, is still listed.
        if (e->m_type == eLayerElementType_Instance) {
            const CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
            if (i && (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING))) continue;
        }
        ids.push_back(e->m_id);
    }
    LayerIdArray(result, ids);
}

// A layer that exists but has no name gives an empty string, while a missing layer leaves the
// number -1, so the two cases can be told apart.
LAYER_FN(F_LayerGetName)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_get_name() - takes a layer name or ID")) return;
    CLayer* l = LayerArg_Find(Room_GetTargetRoom(), args, 0);
    if (l == nullptr) return;
    // The default is released only once the layer is found; the early return above needs it in
    // place.
    RValue_Release(&result);
    RValue_InitString(&result, l->m_name ? l->m_name : "");
}

LAYER_FN(F_LayerDepth)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_depth() - wrong number of parameters")) return;
    CRoom* room = Room_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* l = LayerArg_Find(room, args, 0);
    if (l == nullptr) {
        ErrorConsole_Output("layer_depth() - can't find specified layer\n");
        return;
    }
    // The depth argument is read between two lookups, and the second one decides: a layer that
    // vanished in between gets the same console line as one that was never there.
    const int32_t id = l->m_id;
    const int32_t depth = ZBGetInt32Held(args, 1);
    l = LayerArg_Again(room, id);
    if (l == nullptr) {
        ErrorConsole_Output("layer_depth() - can't find specified layer\n");
        return;
    }
    // An unchanged depth ends the call here, so the layer keeps its place and no instance is
    // queued for a depth change.
    if (depth == l->m_depth) return;
    Layer_SetDepth(room, l, depth, false);
    // An instance carries a depth of its own, so moving the layer alone would leave its instances
    // at the old one. Elements of other kinds are skipped.
    for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
        if (e->m_type != eLayerElementType_Instance) continue;
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
        if (i == nullptr) continue;
        i->m_depth = static_cast<float>(depth);
        // The depth is already written; the list records which instances changed. AddUnique keeps
        // an instance to one entry even if its layer's depth changes several times before the list
        // is used.
        g_DepthChangeList.AddUnique(i);
    }
}

// The element of argument 0 in the target room, or null after the console line.
CLayerElementBase* ElementArg(RValue* args, const char* name, CRoom** roomOut)
{
    CRoom* room = Room_GetTargetRoom();
    // Written before the null test, so the caller's variable is set on every path.
    if (roomOut) *roomOut = room;
    if (room == nullptr) {
        ErrorConsole_Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    int32_t id = 0;
    // A number that no int32 holds skips the search and counts as not found, so it cannot wrap
    // round to the id of another element.
    CLayerElementBase* e = LayerArg_Id(args, 0, &id) ? Room_FindElement(room, id, nullptr) : nullptr;
    if (e == nullptr) ErrorConsole_Output("%s() - can't find specified element\n", name);
    return e;
}

LAYER_FN(F_LayerGetElementLayer)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    CLayerElementBase* e = ElementArg(args, "layer_get_element_layer", nullptr);
    if (e == nullptr) return;
    // An element can be found and still have no layer; that case gets its own message and leaves
    // -1.
    if (e->m_layer == nullptr) ErrorConsole_Output("layer_get_element_layer() - element is not on a valid layer\n");
    else LayerArg_Real(result, e->m_layer->m_id);
}

LAYER_FN(F_LayerGetElementType)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    if (CLayerElementBase* e = ElementArg(args, "layer_get_element_type", nullptr)) LayerArg_Real(result, e->m_type);
}

LAYER_FN(F_LayerElementMove)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = nullptr;
    CLayerElementBase* e = ElementArg(args, "layer_element_move", &room);
    if (e == nullptr) return;
    // Reading the target argument comes between finding the element and using it, so the element
    // is found again by id afterwards.
    const int32_t id = e->m_id;
    int32_t targetId = 0;
    // The outcome is remembered rather than acted on at once, so a missing element is reported
    // before a bad target.
    const bool held = LayerArg_Id(args, 1, &targetId);
    e = LayerArg_ElementAgain(room, id);
    if (e == nullptr) {
        ErrorConsole_Output("layer_element_move() - can't find specified element\n");
        return;
    }
    CLayer* target = held ? Room_FindLayer(room, targetId) : nullptr;
    // A layer being destroyed (from a Destroy event its destruction runs)
    // takes nothing new: what joined it would go with it, an instance too.
    if (target && target->m_destroying) target = nullptr;
    if (target == nullptr) {
        ErrorConsole_Output("layer_element_move() - can't find target layer\n");
        return;
    }
    // Moving an element to the layer it is on changes nothing. Without this return it would be
    // unlinked and linked again, and could lose its place in the order.
    if (e->m_layer == target) return;
    // The element has a single pair of list links, so it must leave the old list before it enters
    // the new one; otherwise the old list would run on into the new layer's elements.
    if (e->m_layer) Layer_UnlinkElement(e->m_layer, e);
    CInstance* instance = nullptr;
    if (e->m_type == eLayerElementType_Instance) {
        instance = static_cast<CLayerInstanceElement*>(e)->m_instance;
        if (instance) {
            // The instance keeps its own record of its layer, which layer_has_instance compares
            // when it is given an instance id. It has to change together with the element, or the
            // two would disagree.
            instance->m_layerId = target->m_id;
            instance->m_instanceFlags |= INSTANCE_ON_LAYER;
        }
    }
    Room_LinkLayerElement(room, target, e, false);
    // Comes after the link, since an instance can only be put in order within a list it already
    // belongs to. Other elements, and instance elements without an instance, are left where the
    // link put them.
    if (instance) Layer_ReorderInstanceElement(room, instance);
}

LAYER_FN(F_LayerForceDrawDepth)
{
    if (argc != 2) {
        Error_Report("layer_force_draw_depth() - takes two parameters");
        return;
    }
    // The switch and the depth are stored separately: passing false still records the depth, which
    // layer_get_forced_depth then returns.
    g_LayerForceDepth = ZBGetBool(args, 0);
    float depth = static_cast<float>(ZBGetInt32Held(args, 1));
    // The depth is held between -16000 and 16000: 20000 is stored as 16000, and -16000 stays as it
    // is. The value was read as an int32 first, so a fraction is already gone.
    if (depth < -16000.0f) depth = -16000.0f;
    if (depth > 16000.0f) depth = 16000.0f;
    g_LayerForcedDepth = depth;
}

LAYER_FN(F_LayerIsDrawDepthForced) { LayerArg_Real(result, g_LayerForceDepth ? 1 : 0); }
LAYER_FN(F_LayerGetForcedDepth) { LayerArg_Real(result, g_LayerForcedDepth); }

// ---------------------------------------------------------------------------
// Instances on layers

LAYER_FN(F_LayerAddInstance)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_add_instance() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    if (layer == nullptr) {
        Error_Report("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    // Two lookups again, around the reading of the instance id. A layer that has disappeared by
    // the second one is reported just like one not found at first.
    const int32_t layerId = layer->m_id;
    // An id that no int32 holds names no instance, as in instance_exists (kept
    // to its low word, 2^32 + id named instance id).
    const int32_t id = ZBGetIdHeld(args, 1, TARGET_NOONE);
    layer = LayerArg_Again(room, layerId);
    // A layer being destroyed would take the instance with it.
    if (layer == nullptr || layer->m_destroying) {
        Error_Report("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    // In the running room the instance itself must exist and is moved at once. For a different
    // room only the id is recorded, and it is not checked against the existing instances.
    if (room == g_RunRoom) {
        CInstance* i = Instance_FindById(id);
        if (i == nullptr) {
            Error_Report("layer_add_instance() - could not find specified instance");
            return;
        }
        // The instance is taken from its old place before it is added, so it is not held on two
        // layers at once.
        Room_RemoveInstanceKeepingLayer(room, i, layer);
        Layer_AddInstance(room, layer, i);
        return;
    }
    // Another room: the element holds the id until that room starts.
    if (CLayerElementBase* const* found = room->m_layers.instanceMap.FindValue(id)) {
        // Copied out of the map because found points into the map's own storage, which the Delete
        // below may change.
        CLayerElementBase* old = *found;
        // The owner is accepted only if the room still lists, under that id, the very layer the
        // element points to. A match of the number alone would not prove that the pointer is good
        // for unlinking.
        CLayer* owner = old->m_layer ? Room_FindLayer(room, old->m_layer->m_id) : nullptr;
        if (owner && owner == old->m_layer) {
            // The order matters: everything that refers to the element (the room, the id map, the
            // layer's list) lets go of it first, and only then is it freed.
            Room_ForgetElement(room, old);
            room->m_layers.instanceMap.Delete(id);
            Layer_UnlinkElement(owner, old);
            Layer_FreeElement(old);
            // Not the layer about to take the new element: it would be linked into a freed layer.
            if (owner != layer && owner->m_dynamic && owner->m_elementCount == 0) Room_DestroyLayer(room, owner->m_id);
        } else {
            ErrorConsole_Output("Layer system integrity compromised, instance %d not on layer %d\n", id,
                                old->m_layer ? old->m_layer->m_id : -1);
        }
    }
    // The element is complete, with both the instance's id and its own element id, before it is
    // linked, so the room never lists it half filled.
    CLayerInstanceElement* e = Layer_AllocInstanceElement();
    e->m_instanceId = id;
    e->m_id = Layer_NextElementId(room);
    Room_LinkLayerElement(room, layer, e, false);
}

void LayerActivate(RValue& result, int32_t argc, RValue* args, bool deactivate)
{
    if (!LayerArg_Begin(result, 0, argc, 1,
                    deactivate ? "instance_deactivate_layer() - wrong number of arguments"
                               : "instance_activate_layer() - wrong number of arguments"))
        return;
    CLayer* l = LayerArg_Find(Room_GetTargetRoom(), args, 0);
    if (l == nullptr) return;
    // Instances are gathered first and changed in a second loop, so changing one cannot disturb
    // the element list while it is being walked.
    std::vector<CInstance*> changed;
    // Deactivation goes from head to tail and activation from tail to head. The direction sets the
    // order in which instances enter the change list, so it matters even though every element is
    // visited both ways.
    for (CLayerElementBase* e = deactivate ? l->m_elementsHead : l->m_elementsTail; e;
         e = deactivate ? e->m_next : e->m_prev) {
        if (e->m_type != eLayerElementType_Instance) continue;
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
        if (i == nullptr) continue;
        // Every instance of the layer is looked at: one changed earlier in
        // this step has not yet moved to its end of the list, so the order
        // tells nothing until the step's changes are applied.
        if (((i->m_instanceFlags & INSTANCE_DEACTIVATED) != 0) == deactivate) continue;
        // One destroyed, or whose destruction waits for a confirmed rollback
        // frame, is gone: deactivated it would leave the active list that
        // the waiting destructions are taken from, and never go.
        if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) continue;
        changed.push_back(i);
    }
    for (CInstance* i : changed) {
        i->SetActive(deactivate);
        // Calls made before the changes are applied may reach the same instance more than once;
        // AddUnique leaves it a single entry.
        g_ActivationChangeList.AddUnique(i);
    }
}

LAYER_FN(F_InstanceDeactivateLayer) { LayerActivate(result, argc, args, true); }
LAYER_FN(F_InstanceActivateLayer) { LayerActivate(result, argc, args, false); }

// The second argument may be an instance id or an object index, and its size decides which. The
// answer is a boolean, false by default, so the result is set up here without LayerArg_Begin.
LAYER_FN(F_LayerHasInstance)
{
    RValue_Release(&result);
    RValue_InitBool(&result, 0);
    int32_t value = 0;
    if (argc != 2) {
        Error_Report("layer_has_instance() - wrong number of arguments");
        return;
    }
    CRoom* room = Room_GetTargetRoom();
    CLayer* l = LayerArg_Find(room, args, 0);
    if (l != nullptr) {
        const int32_t id = l->m_id;
        // An instance id or object index that no int32 holds names neither.
        const int32_t read = ZBGetIdHeld(args, 1, TARGET_NOONE);
        l = LayerArg_Again(room, id);
        // Set only when a layer was found at first. Otherwise value keeps 0, which is never looked
        // at, because the null test below returns.
        value = read;
    }
    if (l == nullptr) {
        ErrorConsole_Output("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    // Numbers from 100000 up are taken as instance ids, smaller ones as object indexes. 100012
    // asks about one instance; 5 asks whether the layer holds any instance of object 5.
    if (value >= 100000) {
        CInstance* i = Instance_FindById(value);
        if (i == nullptr) {
            ErrorConsole_Output("layer_has_instance() - could not find specified instance\n");
            return;
        }
        // Answered from the instance's own record without walking the layer. Both tests are
        // needed: the layer id counts only while the flag says that the instance is on a layer.
        RValue_SetBool(&result, (i->m_instanceFlags & INSTANCE_ON_LAYER) && i->m_layerId == l->m_id);
        return;
    }
    for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
        if (e->m_type != eLayerElementType_Instance) continue;
        const CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
        if (i == nullptr) continue;
        // Climbs from the instance's object through its parents, so a child counts as its
        // ancestor. If object 7 has parent 3, an instance of 7 answers true for both 7 and 3. The
        // first match ends the search.
        for (const CObjectType* t = i->m_pObject; t; t = t->m_parent) {
            if (t->m_index != value) continue;
            RValue_SetBool(&result, 1);
            return;
        }
    }
}

LAYER_FN(F_LayerInstanceGetInstance)
{
    if (!LayerArg_Begin(result, -4, argc, 1, "layer_instance_get_instance() - wrong number of arguments")) return;
    int32_t id = 0;
    CLayerElementBase* e = LayerArg_Id(args, 0, &id) ? Room_FindElement(Room_GetTargetRoom(), id, nullptr) : nullptr;
    // An id that belongs to another kind of element is treated like an unknown one: the default -4
    // stays and nothing is written to the console.
    if (e == nullptr || e->m_type != eLayerElementType_Instance) return;
    RValue_Release(&result);
    // The id comes from the element and not through its instance pointer, so this also works for
    // an element that so far holds only an id. The script gets an instance reference, not a plain
    // number.
    RValue_InitRef(&result, REFTYPE_INSTANCE, static_cast<CLayerInstanceElement*>(e)->m_instanceId);
}

LAYER_FN(F_LayerDestroyInstances)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = Room_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* l = LayerArg_Find(room, args, 0);
    if (l == nullptr) {
        ErrorConsole_Output("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    // Kept beside the pointer because the layer may be freed during the loop: after each
    // destruction the room is asked for this id, and l is used again only if the same layer comes
    // back.
    const int32_t layerId = l->m_id;
    // The instances on the layer when the call began: a Destroy event that
    // makes an instance on this layer (an instance element goes to the head)
    // would else have it destroyed too, and one that does so in every
    // instance it destroys would never let the walk end.
    std::vector<int32_t> elementIds;
    // Element ids are collected rather than pointers, since an id can be looked up after its
    // element is freed and a pointer cannot.
    for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next)
        if (e->m_type == eLayerElementType_Instance) elementIds.push_back(e->m_id);
    for (const int32_t elementId : elementIds) {
        // An earlier Destroy event may have removed the element or moved it away.
        const CLayerElementBase* e = Room_FindElement(room, elementId, nullptr);
        // l is only compared here, not followed. An element that now sits on another layer is
        // spared, although it was on this one when the call began.
        if (e == nullptr || e->m_layer != l || e->m_type != eLayerElementType_Instance) continue;
        // A deactivated instance is out of a destroy's reach: it stays, and
        // keeps its place on the layer (taken off, it would be drawn nowhere
        // once activated again).
        const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->m_instance;
        if (i && (i->m_instanceFlags & INSTANCE_DEACTIVATED)) continue;
        Room_DestroyElement(room, elementId, false, true);
        // The Destroy event may have destroyed the layer.
        if (Room_FindLayer(room, layerId) != l) return;
    }
}

#undef LAYER_FN

// Each row joins the name a script uses to its body and the number of arguments it declares. That
// number has to agree with the check inside the body: if one is changed without the other, calls
// the body would accept are refused, or the reverse.
const BuiltinFunctionRow kLayerFunctions[] = {
    {"layer_get_id", F_LayerGetId, 1},
    {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1, true},
    {"layer_get_depth", F_LayerGetDepth, 1},
    // One argument is enough (the name is optional): the table refuses fewer
    // than a row declares.
    {"layer_create", F_LayerCreate, 1, true},
    {"layer_destroy", F_LayerDestroy, 1},
    {"layer_destroy_instances", F_LayerDestroyInstances, 1, true},
    {"layer_add_instance", F_LayerAddInstance, 2},
    {"layer_has_instance", F_LayerHasInstance, 2},
    {"layer_set_visible", F_LayerSetVisible, 2},
    {"layer_get_visible", F_LayerGetVisible, 1},
    {"layer_exists", F_LayerExists, 1},
    {"layer_x", F_LayerX, 2},
    {"layer_y", F_LayerY, 2},
    {"layer_get_x", F_LayerGetX, 1},
    {"layer_get_y", F_LayerGetY, 1},
    {"layer_hspeed", F_LayerHspeed, 2},
    {"layer_vspeed", F_LayerVspeed, 2},
    {"layer_get_hspeed", F_LayerGetHspeed, 1},
    {"layer_get_vspeed", F_LayerGetVspeed, 1},
    {"layer_script_begin", F_LayerScriptBegin, 2},
    {"layer_script_end", F_LayerScriptEnd, 2},
    {"layer_shader", F_LayerShader, 2},
    {"layer_get_script_begin", F_LayerGetScriptBegin, 1},
    {"layer_get_script_end", F_LayerGetScriptEnd, 1},
    {"layer_get_shader", F_LayerGetShader, 1},
    {"layer_set_target_room", F_LayerSetTargetRoom, 1},
    {"layer_get_target_room", F_LayerGetTargetRoom, 0},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0},
    {"layer_get_all", F_LayerGetAll, 0},
    {"layer_get_all_elements", F_LayerGetAllElements, 1, true},
    {"layer_get_name", F_LayerGetName, 1, true},
    {"layer_depth", F_LayerDepth, 2, true},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1, true},
    {"layer_get_element_type", F_LayerGetElementType, 1, true},
    {"layer_element_move", F_LayerElementMove, 2, true},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2, true},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0},
    {"instance_activate_layer", F_InstanceActivateLayer, 1},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1},
    {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1},
};

}  // namespace

void Layer_RegisterBuiltins()
{
    // Done before the functions are attached, so no layer built-in can be called while the room
    // hooks are still absent.
    Room_InstallHooks();
    // The table is passed without a count and has no closing row, so a new built-in needs only its
    // body and a row above.
    Function_Attach(kLayerFunctions);
}

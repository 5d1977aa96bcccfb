// The effect and layer-effect built-ins (fx_*, layer_*_fx), the native
// methods of the effects' hosts, and the hooks through which the step and the
// room draw reach the layers' effects.
#include <cstdio>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Steps.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "rooms/Layer_Args.h"
#include "scene/Graphics_Effects.h"

namespace {

// Connects scripts and the room's drawing to the effects held by layers. A built-in first stores a
// fallback result, then resolves its arguments to an effect or a layer, and leaves the fallback in
// place when that fails. The built-ins that change a layer's effect first end the pass the layer
// may have open, then keep the room's effectLayerIds in step with the change. The native methods
// at the end are attached to host structs one object at a time and act on whichever struct they
// are called on.
#define FX_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

// The effect of argument i, or null after "<built-in>() - <message>".
EffectInstance* FxFn_Effect(RValue* args, int32_t i, const char* builtin, const char* message)
{
    EffectInstance* fx = Effect_GetInstanceArg(&args[i]);
    if (fx == nullptr) Error_Report("%s() - %s", builtin, message);
    return fx;
}

constexpr const char* kFxParam = "parameter should be an FX object";
constexpr const char* kFxFirst = "first parameter should be an FX object";

// The old value is released before the fields are overwritten by hand, otherwise whatever the
// result held would be lost without being freed.
void FxFn_SetStruct(RValue& result, ZBObjectBase* o)
{
    RValue_Release(&result);
    result.pObj = o;
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

FX_BUILTIN(F_FxCreate)
{
    RValue_SetReal(&result, -1);
    if (EffectInstance* fx = EffectsManager_CreateEffectInstance(ZBGetString(args, 0))) FxFn_SetStruct(result, fx);
}

FX_BUILTIN(F_FxGetName)
{
    RValue_SetReal(&result, -1);
    EffectInstance* fx = FxFn_Effect(args, 0, "fx_get_name", kFxParam);
    // An effect without info keeps the -1, so a script can get a number here instead of a string.
    if (fx && fx->m_info) RValue_InitString(&result, fx->m_info->name.c_str());
}

FX_BUILTIN(F_FxGetParameterNames)
{
    RValue_SetReal(&result, -1);
    if (EffectInstance* fx = FxFn_Effect(args, 0, "fx_get_parameter_names", kFxParam)) Effect_GetParameterNames(fx, &result);
}

FX_BUILTIN(F_FxGetParameter)
{
    RValue_SetReal(&result, -1);
    EffectInstance* fx = FxFn_Effect(args, 0, "fx_get_parameter", kFxFirst);
    if (fx == nullptr) return;
    // An unknown parameter name reports nothing and leaves -1. On a hit, the -1 is released before
    // the copy is constructed over it.
    if (RValue* v = Effect_GetParameter(fx, ZBGetString(args, 1))) {
        RValue_Release(&result);
        RValue_CopyConstruct(&result, v);
    }
}

FX_BUILTIN(F_FxGetParameters)
{
    RValue_SetReal(&result, -1);
    if (EffectInstance* fx = FxFn_Effect(args, 0, "fx_get_parameters", kFxParam)) Effect_GetParameters(fx, &result);
}

FX_BUILTIN(F_FxSetParameter)
{
    RValue_SetReal(&result, -1);
    // The table registers this built-in with -1 arguments, so the count has to be checked here
    // before args[1] and args[2] are read.
    if (argc < 3) {
        Error_Report("fx_set_parameter() - wrong number of arguments");
        return;
    }
    EffectInstance* fx = FxFn_Effect(args, 0, "fx_set_parameter", kFxFirst);
    if (fx == nullptr) return;
    const char* name = ZBGetString(args, 1);
    // A single value is passed on as it is, so an array given by the script stays one array and is
    // not nested in another.
    if (argc == 3) {
        Effect_SetParameter(fx, name, &args[2]);
        return;
    }
    RValue values;
    RValue_InitArray(&values);
    // Loose values are gathered from index 0: with argc 6, args[2] to args[5] become elements 0 to
    // 3 of one array.
    for (int32_t i = 2; i < argc; ++i) Array_SetValueDirect(&values, &args[i], nullptr, i - 2);
    Effect_SetParameter(fx, name, &values);
    RValue_Release(&values);
}

FX_BUILTIN(F_FxSetParameters)
{
    RValue_SetReal(&result, -1);
    EffectInstance* fx = FxFn_Effect(args, 0, "fx_set_parameters", kFxFirst);
    if (fx == nullptr) return;
    // The kind is tested before pObj, which holds an object pointer only for a struct; a null
    // struct is reported in the same way.
    if (KindOf(&args[1]) != VALUE_STRUCT || args[1].pObj == nullptr) {
        Error_Report("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    Effect_SetParameters(fx, args[1].pObj);
}

FX_BUILTIN(F_FxGetSingleLayer)
{
    // The fallback is 0 here, not -1, so an effect with no such value reads as false.
    RValue_SetReal(&result, 0);
    EffectInstance* fx = FxFn_Effect(args, 0, "fx_get_single_layer", kFxParam);
    const RValue* v = Effect_GetSingleLayer(fx);
    if (v && RValue_ToBool(v)) RValue_SetReal(&result, 1);
}

FX_BUILTIN(F_FxSetSingleLayer)
{
    RValue_SetReal(&result, -1);
    EffectInstance* fx = FxFn_Effect(args, 0, "fx_set_single_layer", kFxFirst);
    if (fx == nullptr) return;
    // SetParameter takes its values as an array of doubles with a count, so the flag becomes one
    // double, 1 or 0.
    const double flag = ZBGetBool(args, 1) ? 1 : 0;
    fx->SetParameter(kEffectSingleLayerMember, EFFECT_PARAM_BOOL, 1, &flag, nullptr);
}

// Searches the target room, which need not be the running one.
CLayer* FxFn_Layer(RValue* args) { return LayerArg_Find(Room_GetTargetRoom(), args, 0); }

// Ends the layer's open pass before its effect changes; the layer found again
// after, null when it went: the pass reads the filter's parameters, whose
// valueOf may destroy it (its record then goes back to the pool that makes
// the next layer). Only the running room's layers draw: a layer of another
// room (a room's definition, whose layers share the ids and effects of the
// running copy made from it) has no pass of its own to end.
CLayer* FxFn_EndPass(CRoom* room, CLayer* layer, const RValue* replacement)
{
    if (room != g_RunRoom) return layer;
    const int32_t id = layer->m_id;
    Effects_EndLayerPass(layer, replacement);
    return Room_FindLayer(room, id);
}

FX_BUILTIN(F_LayerSetFx)
{
    RValue_SetReal(&result, -1);
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    if (layer == nullptr) return;
    // The effect is checked before the pass is ended, so a bad argument leaves both the layer's
    // effect and its open pass as they were.
    if (FxFn_Effect(args, 1, "layer_set_fx", "second parameter should be an FX object") == nullptr) return;
    const int32_t layerId = layer->m_id;
    layer = FxFn_EndPass(room, layer, &args[1]);
    if (layer == nullptr) return;
    Layer_SetEffect(layer, &args[1]);
    // The id is appended only when absent, so replacing an effect does not list the layer twice:
    // with {4, 7}, setting layer 7 changes nothing and setting layer 9 gives {4, 7, 9}.
    std::vector<int32_t>& ids = room->m_layers.effectLayerIds;
    for (int32_t id : ids)
        if (id == layerId) return;
    ids.push_back(layerId);
}

FX_BUILTIN(F_LayerGetFx)
{
    RValue_SetReal(&result, -1);
    CLayer* layer = FxFn_Layer(args);
    // A layer that holds no effect gives -1, the same as a layer that is not found.
    if (layer && Effect_GetInstanceArg(&layer->m_effect)) {
        RValue_Release(&result);
        RValue_CopyConstruct(&result, &layer->m_effect);
    }
}

FX_BUILTIN(F_LayerClearFx)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_clear_fx() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    if (layer == nullptr) return;
    RValue none;
    RValue_InitUndefined(&none);
    // Kept apart from the layer because the pointer may be null after the pass ends, and the id
    // must still leave the list then.
    const int32_t layerId = layer->m_id;
    layer = FxFn_EndPass(room, layer, &none);
    if (layer) Layer_SetEffect(layer, &none);
    std::vector<int32_t>& ids = room->m_layers.effectLayerIds;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == layerId) {
            // The erase shifts the later ids down and keeps their order; the loop stops at once,
            // as the list holds an id at most once.
            ids.erase(ids.begin() + long(i));
            break;
        }
    }
}

FX_BUILTIN(F_LayerEnableFx)
{
    RValue_SetReal(&result, -1);
    // Only the flag changes: the effect stays on the layer and its id stays in effectLayerIds, so
    // enabling it again needs no new layer_set_fx.
    if (CLayer* layer = FxFn_Layer(args)) layer->m_effectEnabled = ZBGetBool(args, 1);
}

FX_BUILTIN(F_LayerFxIsEnabled)
{
    // A layer that is not found reads as enabled.
    RValue_SetReal(&result, 1);
    if (CLayer* layer = FxFn_Layer(args)) RValue_SetReal(&result, layer->m_effectEnabled ? 1 : 0);
}

// The last column is the argument count; the rows with -1 check argc in their own bodies.
const BuiltinFunctionRow kEffectFunctions[] = {
    {"fx_create", F_FxCreate, 1},
    {"fx_get_name", F_FxGetName, 1},
    {"fx_get_parameter_names", F_FxGetParameterNames, 1},
    {"fx_get_parameter", F_FxGetParameter, 2},
    {"fx_get_parameters", F_FxGetParameters, 1},
    {"fx_set_parameter", F_FxSetParameter, -1},
    {"fx_set_parameters", F_FxSetParameters, 2},
    {"fx_get_single_layer", F_FxGetSingleLayer, 1},
    {"fx_set_single_layer", F_FxSetSingleLayer, 2},
    {"layer_set_fx", F_LayerSetFx, 2},
    {"layer_get_fx", F_LayerGetFx, 1},
    {"layer_clear_fx", F_LayerClearFx, -1},
    {"layer_enable_fx", F_LayerEnableFx, 2},
    {"layer_fx_is_enabled", F_LayerFxIsEnabled, 1},
};

#undef FX_BUILTIN

// ---- the methods of the hosts ----

FilterHost* FxFn_FilterHostOf(CInstance* self)
{
    // A script can call a host method on another struct, so the kind tag is tested before the
    // downcast; a null or foreign self gives null and the methods then do nothing.
    auto* o = reinterpret_cast<ZBObjectBase*>(self);
    return (o && o->m_kind == OBJECT_KIND_FILTER_HOST) ? static_cast<FilterHost*>(o) : nullptr;
}

// Both type and number must match, so layer_begin and layer_end are ignored in other events, such
// as type 8 with number 1.
bool FxFn_InDrawEvent() { return g_CurrentEventType == 8 && g_CurrentEventNumber == 0; }

void F_FilterStep(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    if (FilterHost* h = FxFn_FilterHostOf(self)) h->Step();
}
void F_FilterLayerBegin(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    FilterHost* h = FxFn_FilterHostOf(self);
    // A call without the layer argument passes -1 on.
    if (h && FxFn_InDrawEvent()) h->LayerBegin(argc > 0 ? RValue_ToInt32(&args[0]) : -1);
}
void F_FilterLayerEnd(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    FilterHost* h = FxFn_FilterHostOf(self);
    if (h && FxFn_InDrawEvent()) h->RenderFilter();
}
// Does nothing, but is still attached, so a host has a method under the name "room_start".
void F_FilterRoomStart(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
void F_FilterRoomEnd(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    if (FilterHost* h = FxFn_FilterHostOf(self)) h->RoomEnd();
}
void F_FilterCleanup(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    if (FilterHost* h = FxFn_FilterHostOf(self)) h->Cleanup();
}
// An effect struct's dispose runs its "cleanup" method.
void F_EffectStructDispose(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    // Goes through the method name, so the struct's own "cleanup" runs, unlike a filter host,
    // whose dispose calls the native cleanup directly.
    Effect_CallMethod(reinterpret_cast<ZBObjectBase*>(self), "cleanup", 0, nullptr);
}

void FxFn_AddNative(ZBObjectBase* o, const char* name, TBuiltinFunction fn, int32_t argc)
{
    // The scope makes the object the current container while the method is created and stored; the
    // write barrier follows the store, to tell the collector of the new reference.
    GCContainerScope scope(o);
    CScriptRef* m = JS_NewBuiltinFunction(fn, argc, false);
    o->AddObject(name, m, PROP_DEFAULT);
    GC_WriteBarrier(o, m);
}

}  // namespace

void Effects_RegisterBuiltins() { Function_Attach(kEffectFunctions); }

void Effects_AddFilterMethods(ZBObjectBase* host)
{
    FxFn_AddNative(host, "cleanup", F_FilterCleanup, 0);
    FxFn_AddNative(host, "step", F_FilterStep, 0);
    FxFn_AddNative(host, "layer_begin", F_FilterLayerBegin, 1);
    FxFn_AddNative(host, "layer_end", F_FilterLayerEnd, 1);
    FxFn_AddNative(host, "room_start", F_FilterRoomStart, 0);
    FxFn_AddNative(host, "room_end", F_FilterRoomEnd, 0);
    // The same function serves "cleanup" and dispose, so Cleanup can run twice on one host: once
    // when called by name and again on disposal.
    FxFn_AddNative(host, "@@Dispose@@", F_FilterCleanup, 0);
}

void Effects_AddEffectDispose(ZBObjectBase* host) { FxFn_AddNative(host, "@@Dispose@@", F_EffectStructDispose, 0); }

// The sequence-element built-ins (layer_sequence_*) and
// sequence_instance_exists. Each body sets its default result, checks its
// count, then finds its element by id in the target room; an element of
// another kind counts as missing, and so, for the built-ins that work on the
// playing instance, does an element without a live instance.
#include "animation/Function_LayerSequence.h"

#include "animation/Function_Sequence.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Event_Kinds.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "rooms/Layer.h"
#include "rooms/Layer_Args.h"

#define LSEQ_FN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

namespace {

// No element has this id.
constexpr int32_t kNoElementId = -1;

// An element or sequence number argument into *out; false for a number no
// int32 holds (also an int64 past the range), which names none: kept to its
// low word, 2^32 + n would be element n.
bool LSeq_IdInRange(RValue* args, int32_t i, int32_t* out) { return ZBGetInt32InRange(args, i, out); }

int32_t LSeq_Id(RValue* args, int32_t i)
{
    int32_t id = 0;
    return LSeq_IdInRange(args, i, &id) ? id : kNoElementId;
}

CLayerSequenceElement* LSeq_ElementById(int32_t id) { return SequenceRoom_FindElement(Room_GetTargetRoom(), id); }

CLayerSequenceElement* LSeq_Element(RValue* args) { return LSeq_ElementById(LSeq_Id(args, 0)); }

CSequenceInstance* LSeq_InstanceById(int32_t id, CLayerSequenceElement** element = nullptr)
{
    CLayerSequenceElement* e = LSeq_ElementById(id);
    if (element) *element = e;
    // An element released with its room (a persistent room that ended) keeps
    // the index of its gone instance, which may name another element's now.
    return e && e->m_instantiated ? SequenceInstance_Get(e->m_instanceId) : nullptr;
}

CSequenceInstance* LSeq_Instance(RValue* args, CLayerSequenceElement** element = nullptr)
{
    return LSeq_InstanceById(LSeq_Id(args, 0), element);
}

// A value argument is read after the element was found: a struct converts
// through its valueOf, game code that may remove the element (and end its
// instance), so both are looked up again by the id after it.

// The element setters: a missing element is named on the error console.
template <float CLayerSequenceElement::*Field, uint32_t Bit>
void LSeq_Set(RValue& result, int32_t argc, RValue* args, const char* name)
{
    if (!SequenceArg_Begin(result, -1, argc, 2, name)) return;
    const int32_t id = LSeq_Id(args, 0);
    if (LSeq_ElementById(id) == nullptr) {
        ErrorConsole_Output("%s() - invalid sequence element specified\n", name);
        return;
    }
    const float v = ZBGetFloat(args, 1);
    CLayerSequenceElement* e = LSeq_ElementById(id);
    if (e == nullptr) return;
    e->*Field = v;
    e->m_dirty |= Bit;
}

template <float CLayerSequenceElement::*Field>
void LSeq_Get(RValue& result, int32_t argc, RValue* args, const char* name)
{
    if (!SequenceArg_Begin(result, -1, argc, 1, name)) return;
    if (CLayerSequenceElement* e = LSeq_Element(args)) LayerArg_Real(result, e->*Field);
}

// An instance getter: `missing` without an element or instance.
template <typename F>
void LSeq_InstanceGet(RValue& result, int32_t argc, RValue* args, const char* name, double missing, F value)
{
    if (!SequenceArg_Begin(result, missing, argc, 1, name)) return;
    if (CSequenceInstance* inst = LSeq_Instance(args)) LayerArg_Real(result, value(*inst));
}

LSEQ_FN(F_LayerSequenceCreate)
{
    if (!LayerArg_Begin(result, -1, argc, 4, "layer_sequence_create() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    // A layer being destroyed (from a Destroy event its destruction runs)
    // would take the new element with it at once.
    if (layer == nullptr || layer->m_destroying) {
        Error_Report("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    const int32_t layerId = layer->m_id;
    const auto at = ZBGetReals<2>(args, 1);
    CSequence* seq = SequenceArg_Sequence(args, 3);
    if (seq == nullptr) {
        Error_Report("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    // Found again: the position's conversion may have destroyed the layer.
    if ((layer = Room_FindLayer(room, layerId)) == nullptr || layer->m_destroying) return;
    CLayerSequenceElement* e = Layer_AllocSequenceElement();
    e->m_x = static_cast<float>(at[0]);
    e->m_y = static_cast<float>(at[1]);
    e->m_sequence = seq->index;
    LayerArg_Real(result, Layer_AddNewElement(room, layer, e, room == g_RunRoom));
}

LSEQ_FN(F_LayerSequenceDestroy)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_sequence_destroy() - wrong number of arguments")) return;
    const int32_t id = LSeq_Id(args, 0);
    CRoom* room = Room_GetTargetRoom();
    if (room == nullptr) return;
    // An event_destroy that removes its own element again runs only once. The
    // id read above names the instance too: a struct's valueOf may give
    // another number when asked again.
    if (CSequenceInstance* inst = LSeq_InstanceById(id); inst && !inst->inDestroyEvent) {
        SequenceInstanceHold hold;
        inst->inDestroyEvent = true;
        Sequence_DispatchInstanceEvent(inst, EVENT_DESTROY, 0);
        if (SequenceInstance_IsLive(inst)) inst->inDestroyEvent = false;
    }
    // Any element kind goes, as with the other element destroyers; an
    // instance whose element it was lives on, on the layer of its depth.
    Room_DestroyElementKeepingInstance(room, id);
}

LSEQ_FN(F_LayerSequenceExists)
{
    if (!LayerArg_Begin(result, 0, argc, 2, "layer_sequence_exists() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    if (layer == nullptr) return;
    const int32_t layerId = layer->m_id;
    const int32_t id = LSeq_Id(args, 1);
    if ((layer = Room_FindLayer(room, layerId)) == nullptr) return;
    for (CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next)
        if (e->m_id == id) {
            LayerArg_Real(result, e->m_type == eLayerElementType_Sequence ? 1 : 0);
            return;
        }
}

LSEQ_FN(F_LayerSequenceX) { LSeq_Set<&CLayerSequenceElement::m_x, 0x4000>(result, argc, args, "layer_sequence_x"); }
LSEQ_FN(F_LayerSequenceY) { LSeq_Set<&CLayerSequenceElement::m_y, 0x4000>(result, argc, args, "layer_sequence_y"); }
LSEQ_FN(F_LayerSequenceAngle)
{
    LSeq_Set<&CLayerSequenceElement::m_angle, 0x100>(result, argc, args, "layer_sequence_angle");
}
LSEQ_FN(F_LayerSequenceXscale)
{
    LSeq_Set<&CLayerSequenceElement::m_xscale, 0x8000>(result, argc, args, "layer_sequence_xscale");
}
LSEQ_FN(F_LayerSequenceYscale)
{
    LSeq_Set<&CLayerSequenceElement::m_yscale, 0x8000>(result, argc, args, "layer_sequence_yscale");
}
LSEQ_FN(F_LayerSequenceGetX) { LSeq_Get<&CLayerSequenceElement::m_x>(result, argc, args, "layer_sequence_get_x"); }
LSEQ_FN(F_LayerSequenceGetY) { LSeq_Get<&CLayerSequenceElement::m_y>(result, argc, args, "layer_sequence_get_y"); }
LSEQ_FN(F_LayerSequenceGetAngle)
{
    LSeq_Get<&CLayerSequenceElement::m_angle>(result, argc, args, "layer_sequence_get_angle");
}
LSEQ_FN(F_LayerSequenceGetXscale)
{
    LSeq_Get<&CLayerSequenceElement::m_xscale>(result, argc, args, "layer_sequence_get_xscale");
}
LSEQ_FN(F_LayerSequenceGetYscale)
{
    LSeq_Get<&CLayerSequenceElement::m_yscale>(result, argc, args, "layer_sequence_get_yscale");
}

LSEQ_FN(F_LayerSequenceHeadpos)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_sequence_headpos() - wrong number of arguments")) return;
    const int32_t id = LSeq_Id(args, 0);
    if (LSeq_InstanceById(id) == nullptr) return;
    float p = ZBGetFloat(args, 1);
    CLayerSequenceElement* e = nullptr;
    CSequenceInstance* inst = LSeq_InstanceById(id, &e);
    if (inst == nullptr) return;
    if (!(p > 0)) p = 0;
    if (const CSequence* seq = Sequence_Get(inst->sequenceIndex); seq && !(p < seq->length)) p = seq->length;
    if (inst->headPosition == p && inst->previousHeadPosition == p) return;
    inst->headPosition = inst->previousHeadPosition = p;
    e->m_dirty |= 0x4000000;
}

LSEQ_FN(F_LayerSequenceHeaddir)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_sequence_headdir() - wrong number of arguments")) return;
    const int32_t id = LSeq_Id(args, 0);
    if (LSeq_InstanceById(id) == nullptr) return;
    const float d = ZBGetFloat(args, 1);
    CSequenceInstance* inst = LSeq_InstanceById(id);
    if (inst == nullptr) return;
    if (d > 0) inst->headDirection = 1.0f;
    else if (d < 0) inst->headDirection = -1.0f;
}

LSEQ_FN(F_LayerSequenceSpeedscale)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "layer_sequence_speedscale() - wrong number of arguments")) return;
    const int32_t id = LSeq_Id(args, 0);
    if (LSeq_InstanceById(id) == nullptr) return;
    const float v = ZBGetFloat(args, 1);
    if (CSequenceInstance* inst = LSeq_InstanceById(id)) inst->speedScale = v;
}

LSEQ_FN(F_LayerSequencePause)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_sequence_pause() - wrong number of arguments")) return;
    SequenceInstance_Pause(LSeq_Instance(args));
}

LSEQ_FN(F_LayerSequencePlay)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_sequence_play() - wrong number of arguments")) return;
    CSequenceInstance* inst = LSeq_Instance(args);
    if (inst == nullptr) return;
    SequenceInstance_Play(inst);
    if (!inst->finished) return;
    const CSequence* seq = Sequence_Get(inst->sequenceIndex);
    if (inst->headDirection < 0) {
        if (seq) inst->headPosition = inst->previousHeadPosition = seq->length - 1;
    } else {
        inst->headPosition = inst->previousHeadPosition = 0;
    }
    inst->finished = false;
}

LSEQ_FN(F_LayerSequenceGetHeadpos)
{
    LSeq_InstanceGet(result, argc, args, "layer_sequence_get_headpos", -1, [](auto& i) { return i.headPosition; });
}
LSEQ_FN(F_LayerSequenceGetHeaddir)
{
    LSeq_InstanceGet(result, argc, args, "layer_sequence_get_headdir", 1, [](auto& i) { return i.headDirection; });
}
LSEQ_FN(F_LayerSequenceGetSpeedscale)
{
    LSeq_InstanceGet(result, argc, args, "layer_sequence_get_speedscale", -1, [](auto& i) { return i.speedScale; });
}
LSEQ_FN(F_LayerSequenceIsPaused)
{
    LSeq_InstanceGet(result, argc, args, "layer_sequence_is_paused", -1, [](auto& i) { return i.paused ? 1.0 : 0.0; });
}
LSEQ_FN(F_LayerSequenceIsFinished)
{
    LSeq_InstanceGet(result, argc, args, "layer_sequence_is_finished", -1,
                     [](auto& i) { return i.finished ? 1.0 : 0.0; });
}
LSEQ_FN(F_LayerSequenceGetLength)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_sequence_get_length() - wrong number of arguments")) return;
    if (CSequenceInstance* inst = LSeq_Instance(args))
        if (const CSequence* seq = Sequence_Get(inst->sequenceIndex)) LayerArg_Real(result, seq->length);
}
// The instance and its sequence as script structs.
LSEQ_FN(F_LayerSequenceGetInstance)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_sequence_get_instance() - wrong number of arguments")) return;
    if (CSequenceInstance* inst = LSeq_Instance(args)) SequenceScript_SetValue(&result, inst);
}
LSEQ_FN(F_LayerSequenceGetSequence)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_sequence_get_sequence() - wrong number of arguments")) return;
    if (CSequenceInstance* inst = LSeq_Instance(args))
        if (CSequence* seq = Sequence_Get(inst->sequenceIndex)) SequenceScript_SetValue(&result, seq);
}

LSEQ_FN(F_SequenceInstanceExists)
{
    RValue_SetBool(&result, 0);
    if (argc != 1) {
        Error_Report("sequence_instance_exists() - wrong number of arguments");
        return;
    }
    const CSequence* seq = SequenceArg_Sequence(args, 0);
    int32_t value = seq ? seq->index : 0;
    if (seq == nullptr && !LSeq_IdInRange(args, 0, &value)) return;
    CRoom* room = Room_GetTargetRoom();
    if (room == nullptr) return;
    for (int32_t id : room->m_layers.sequenceElementIds) {
        const CLayerSequenceElement* e = SequenceRoom_FindElement(room, id);
        if (e && e->m_sequence == value) {
            RValue_SetBool(&result, 1);
            return;
        }
    }
}

const BuiltinFunctionRow kLayerSequenceFunctions[] = {
    {"layer_sequence_create", F_LayerSequenceCreate, 4},
    {"layer_sequence_destroy", F_LayerSequenceDestroy, 1},
    {"layer_sequence_exists", F_LayerSequenceExists, 2},
    {"layer_sequence_x", F_LayerSequenceX, 2},
    {"layer_sequence_y", F_LayerSequenceY, 2},
    {"layer_sequence_angle", F_LayerSequenceAngle, 2},
    {"layer_sequence_xscale", F_LayerSequenceXscale, 2},
    {"layer_sequence_yscale", F_LayerSequenceYscale, 2},
    {"layer_sequence_headpos", F_LayerSequenceHeadpos, 2},
    {"layer_sequence_headdir", F_LayerSequenceHeaddir, 2},
    {"layer_sequence_pause", F_LayerSequencePause, 1},
    {"layer_sequence_play", F_LayerSequencePlay, 1},
    {"layer_sequence_speedscale", F_LayerSequenceSpeedscale, 2},
    {"layer_sequence_get_x", F_LayerSequenceGetX, 1},
    {"layer_sequence_get_y", F_LayerSequenceGetY, 1},
    {"layer_sequence_get_angle", F_LayerSequenceGetAngle, 1},
    {"layer_sequence_get_xscale", F_LayerSequenceGetXscale, 1},
    {"layer_sequence_get_yscale", F_LayerSequenceGetYscale, 1},
    {"layer_sequence_get_headpos", F_LayerSequenceGetHeadpos, 1},
    {"layer_sequence_get_headdir", F_LayerSequenceGetHeaddir, 1},
    {"layer_sequence_get_sequence", F_LayerSequenceGetSequence, 1},
    {"layer_sequence_get_instance", F_LayerSequenceGetInstance, 1},
    {"layer_sequence_is_paused", F_LayerSequenceIsPaused, 1},
    {"layer_sequence_is_finished", F_LayerSequenceIsFinished, 1},
    {"layer_sequence_get_speedscale", F_LayerSequenceGetSpeedscale, 1},
    {"layer_sequence_get_length", F_LayerSequenceGetLength, 1},
    {"sequence_instance_exists", F_SequenceInstanceExists, 1},
};

}  // namespace

void LayerSequence_RegisterBuiltins() { Function_Attach(kLayerSequenceFunctions); }

#include "animation/Sequence_Events.h"

#include <cmath>
#include <vector>

#include "animation/Sequence_Data.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Script.h"
#include "core/Function_Script.h"
#include "core/RValue.h"
#include "objects/Event_Kinds.h"

void (*g_pSequenceBroadcast)(const char* eventType, int32_t elementId, const char* message) = nullptr;

namespace {

// Keys are held by their sequence and keyframe index so that a sequence or
// instance destroyed by a called function leaves nothing dangling. The
// keyframe is kept to compare only: a called function may rewrite the store,
// and the index then names another key.
struct KeyRecord {
    int32_t sequence;
    int32_t key;
    int32_t elementId;  // messages
    int32_t instance;   // moments
    const CSequence* spriteSequence = nullptr;  // messages of a sprite's own sequence (kept till the data goes)
    uint32_t instanceSerial = 0;                // moments
    const CSequenceKeyframe* keyframe = nullptr;
};

std::vector<KeyRecord> s_messageKeys, s_momentKeys, s_spriteMessages;

int32_t Sequence_EventIndex(int32_t type, int32_t sub)
{
    switch (type) {
    case EVENT_CREATE: return SEQEVENT_CREATE;
    case EVENT_DESTROY: return SEQEVENT_DESTROY;
    case EVENT_CLEANUP: return SEQEVENT_CLEAN_UP;
    case EVENT_STEP:
        return sub == STEP_NORMAL  ? SEQEVENT_STEP
               : sub == STEP_BEGIN ? SEQEVENT_STEP_BEGIN
               : sub == STEP_END   ? SEQEVENT_STEP_END
                                   : -1;
    case EVENT_OTHER:
        return sub == ASYNC_SYSTEM_EVENT        ? SEQEVENT_ASYNC_SYSTEM
               : sub == OTHER_BROADCAST_MESSAGE ? SEQEVENT_BROADCAST_MESSAGE
                                                : -1;
    default: return -1;
    }
}

// Moments and event members the data binds run with the sequence instance's
// struct as self and other, as the ones scripts assign do.
void Sequence_CallFunction(int32_t functionId, CSequenceInstance* instance)
{
    RValue self, result;
    RValue_InitUndefined(&self);
    RValue_InitUndefined(&result);
    SequenceScript_SetValue(&self, instance);
    auto* as = reinterpret_cast<CInstance*>(self.pObj);
    Callable_Run(functionId, as, as, result, 0, nullptr);
    RValue_Release(&result);
    RValue_Release(&self);
}

// What a script assigned to the member replaces what the data bound: a
// method is called, any other value calls nothing.
void Sequence_CallMember(CSequenceInstance* instance, int32_t event)
{
    CSequence* seq = Sequence_Get(instance->sequenceIndex);
    if (seq == nullptr || event < 0) return;
    Sequence_Prepare();
    if (const RValue* held = SequenceScript_Held(seq->eventHolder, g_SequenceEventNames[event])) {
        SequenceScript_CallMethod(held, instance);
        return;
    }
    const int32_t fn = seq->events[static_cast<size_t>(event)];
    if (fn >= 0) Sequence_CallFunction(fn, instance);
}

void Sequence_CollectStore(std::vector<KeyRecord>& out, CSequenceInstance* inst, CSequence* seq,
                           const CKeyFrameStore& store, int32_t elementId, double fps)
{
    if (store.keys.empty()) return;
    // A head that neither moved nor wrapped (a speed scale of 0) crossed
    // nothing: the ping-pong test would read the still step as a bounce, and
    // a key ending at the head would count on every frame.
    if (!inst->wrapped && inst->previousHeadPosition == inst->headPosition) return;
    float rate = seq->playbackSpeed;
    if (seq->playbackSpeedType == 0) rate = fps > 0 ? static_cast<float>(rate / fps) : 0.0f;
    if (inst->speedScale != 0) rate *= inst->speedScale;
    float direction = inst->headDirection;
    if (rate < 0) direction = -direction;
    const float step = rate != 0 ? 1.0f / std::fabs(rate) : 0.0f;
    int32_t start[2], end[2];
    if (!SequenceStore_GetKeysInRange(store, seq->loopMode, step, seq->length, inst->previousHeadPosition,
                                      inst->headPosition, direction, start, end, true, inst->wrapped))
        return;
    for (int r = 0; r < 2; ++r) {
        if (start[r] < 0) continue;
        const int32_t dir = end[r] >= start[r] ? 1 : -1;
        for (int32_t i = start[r];; i += dir) {
            out.push_back({seq->index, i, elementId, inst->index, nullptr, inst->serial,
                           store.keys[static_cast<size_t>(i)].get()});
            if (i == end[r]) break;
        }
    }
}

const CTrackKey* Sequence_RecordKey(const KeyRecord& r, bool moments)
{
    const CSequence* seq = r.spriteSequence ? r.spriteSequence : Sequence_Get(r.sequence);
    if (seq == nullptr) return nullptr;
    const CKeyFrameStore& store = moments ? seq->momentStore : seq->messageStore;
    // The keyframe crossed, wherever a function called before it moved it in
    // its store; none once it left the store.
    if (r.key >= 0 && r.key < store.GetKeyCount() && store.keys[static_cast<size_t>(r.key)].get() == r.keyframe)
        return r.keyframe->FirstChannelKey();
    for (const auto& k : store.keys)
        if (k.get() == r.keyframe) return k->FirstChannelKey();
    return nullptr;
}

void Sequence_SendMessages(const std::vector<KeyRecord>& list, const char* eventType)
{
    for (const KeyRecord& r : list) {
        const CTrackKey* key = Sequence_RecordKey(r, false);
        if (key == nullptr) continue;
        // The texts are copied: a receiver may change the sequence.
        const std::vector<std::optional<std::string>> texts = key->messages;
        for (const auto& text : texts)
            if (g_pSequenceBroadcast) g_pSequenceBroadcast(eventType, r.elementId, text ? text->c_str() : "");
    }
}

}  // namespace

void Sequence_DispatchInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t sub)
{
    if (instance) Sequence_CallMember(instance, Sequence_EventIndex(type, sub));
}

void Sequence_DispatchEventToInstances(const int32_t* indices, int32_t count, int32_t type, int32_t sub,
                                       const uint32_t* serials)
{
    const int32_t event = Sequence_EventIndex(type, sub);
    if (event < 0 || event == SEQEVENT_CREATE || event == SEQEVENT_DESTROY || event == SEQEVENT_CLEAN_UP) return;
    for (int32_t i = 0; i < count; ++i) {
        CSequenceInstance* inst = SequenceInstance_Get(indices[i]);
        if (inst == nullptr || inst->paused || inst->finished) continue;
        if (serials && inst->serial != serials[i]) continue;
        Sequence_CallMember(inst, event);
    }
}

void Sequence_ClearKeyLists()
{
    s_messageKeys.clear();
    s_momentKeys.clear();
}

void Sequence_ClearSpriteMessages() { s_spriteMessages.clear(); }

void Sequence_StepInstance(CSequenceInstance* inst, SequenceElementView& view, bool drawOnly, double fps)
{
    if (inst == nullptr) return;
    SequenceInstanceHold hold;
    const bool collect = !drawOnly && !inst->paused && !inst->finished;
    SequenceInstance_Update(inst, view, drawOnly, fps);
    if (!collect || !SequenceInstance_IsLive(inst)) return;
    if (CSequence* seq = Sequence_Get(inst->sequenceIndex)) Sequence_CollectKeys(inst, seq, view.id, fps);
}

void Sequence_CollectKeys(CSequenceInstance* inst, CSequence* seq, int32_t elementId, double fps)
{
    if (inst == nullptr || seq == nullptr) return;
    Sequence_CollectStore(s_messageKeys, inst, seq, seq->messageStore, elementId, fps);
    Sequence_CollectStore(s_momentKeys, inst, seq, seq->momentStore, elementId, fps);
}

void Sequence_DeliverKeys()
{
    const std::vector<KeyRecord> messages = std::move(s_messageKeys);
    const std::vector<KeyRecord> moments = std::move(s_momentKeys);
    s_messageKeys.clear();
    s_momentKeys.clear();
    Sequence_SendMessages(messages, "sequence event");
    if (!moments.empty()) Sequence_Prepare();
    for (const KeyRecord& r : moments) {
        const CTrackKey* key = Sequence_RecordKey(r, true);
        // An earlier moment may have ended the instance and placed another
        // in its slot: that one did not cross this key.
        CSequenceInstance* inst = SequenceInstance_Get(r.instance);
        if (key == nullptr || inst == nullptr || inst->serial != r.instanceSerial) continue;
        if (const RValue* held = SequenceScript_Held(key->eventHolder, "event")) SequenceScript_CallMethod(held, inst);
        else if (key->eventFunction >= 0) Sequence_CallFunction(key->eventFunction, inst);
    }
}

void Sequence_DispatchMessages()
{
    const std::vector<KeyRecord> list = std::move(s_spriteMessages);
    s_spriteMessages.clear();
    Sequence_SendMessages(list, "sprite event");
}

void Sequence_CollectSpriteKeys(const CSequence* seq, int32_t elementId, float rate, float direction, float previous,
                                float current, bool wrapped)
{
    if (seq == nullptr || seq->messageStore.keys.empty()) return;
    // A head held still (an image speed of 0) crossed nothing.
    if (!wrapped && previous == current) return;
    if (rate < 0) direction = -direction;
    const float step = rate != 0 ? 1.0f / std::fabs(rate) : 0.0f;
    int32_t start[2], end[2];
    if (!SequenceStore_GetKeysInRange(seq->messageStore, seq->loopMode, step, seq->length, previous, current,
                                      direction, start, end, true, wrapped))
        return;
    for (int r = 0; r < 2; ++r) {
        if (start[r] < 0) continue;
        const int32_t dir = end[r] >= start[r] ? 1 : -1;
        for (int32_t i = start[r];; i += dir) {
            s_spriteMessages.push_back(
                {-1, i, elementId, -1, seq, 0, seq->messageStore.keys[static_cast<size_t>(i)].get()});
            if (i == end[r]) break;
        }
    }
}

bool Sequence_AnyPendingKeys() { return !s_messageKeys.empty() || !s_momentKeys.empty() || !s_spriteMessages.empty(); }

#include "animation/Sequence_Instance.h"

#include <algorithm>
#include <cmath>

#include "animation/Sequence_Events.h"
#include "animation/Sequence_Script.h"
#include "animation/Sequence_Sprite.h"
#include "audio/Audio_Emitter.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_Settings.h"
#include "core/GC.h"
#include "objects/Command_Instance.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "objects/Room.h"

SequenceTrackHooks g_SequenceTrackHooks;

namespace {

constexpr int32_t kPrepareNesting = 16;
constexpr uint32_t kDrivenFlags = INSTANCE_SEQUENCE_B | INSTANCE_IN_SEQUENCE;  // 0x820000
constexpr uint32_t kCreatedFlags = kDrivenFlags | INSTANCE_SEQUENCE_A;        // 0x830000

// Keeps the path in step with a walk: pushed on construction, popped after.
struct SeqPathPush {
    SequencePath& path;
    size_t n;
    SeqPathPush(SequencePath& p, std::initializer_list<const void*> items) : path(p), n(items.size())
    {
        path.insert(path.end(), items);
    }
    ~SeqPathPush() { path.resize(path.size() - n); }
    SeqPathPush(const SeqPathPush&) = delete;
    SeqPathPush& operator=(const SeqPathPush&) = delete;
};

CInstance* SeqPlay_GameInstance(int32_t id) { return id >= 0 ? Instance_FindById(id) : nullptr; }

// The same, also while a persistent room is put away: its instances are out
// of the id lookup by the time its elements are released, but they stay in
// the room's lists, and the release must still reach them.
CInstance* SeqPlay_ReleasedInstance(int32_t id)
{
    if (CInstance* g = SeqPlay_GameInstance(id)) return g;
    if (id < 0 || g_RunRoom == nullptr) return nullptr;
    for (const RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
        for (CInstance* g = list->first; g; g = g->m_roomNext)
            if (g->m_id == id && !(g->m_instanceFlags & INSTANCE_DESTROYED)) return g;
    return nullptr;
}

// Ties a game instance to the sequence instance driving it (null: unties
// it); scripts read the link as sequence_instance.
void SeqPlay_Link(CInstance* g, CSequenceInstance* inst)
{
    ZBObjectBase* owner = inst ? SequenceScript_Struct(inst) : nullptr;
    if (g->m_sequenceInstance == owner) return;
    g->m_sequenceInstance = owner;
    if (owner) GC_WriteBarrier(g, owner);
}

// No longer driven by a sequence.
void SeqPlay_Untie(CInstance* g)
{
    g->m_instanceFlags &= ~kDrivenFlags;
    SeqPlay_Link(g, nullptr);
}

// A game instance the sequence made and lets go of: untied first, then
// destroyed as instance_destroy does, so a managed one holds to the rollback
// session's lock and delayed destroy; refused, it stays as a plain instance.
// A deactivated one (a put-away room's) is destroyed all the same.
void SeqPlay_DestroyInstance(CInstance* g)
{
    SeqPlay_Untie(g);
    if (g->m_instanceFlags & INSTANCE_DEACTIVATED) Command_Destroy(g);
    else Instance_DestroyOne(g, true, false);
}

CAudioEmitter* SeqPlay_Emitter(int32_t index)
{
    // The table reports an index outside it; an emitter freed by script is
    // simply gone.
    return index >= 0 ? Audio_GetEmitter(index) : nullptr;
}

// ---------------------------------------------------------------------------
// Preparation

// A game instance the walk found missing: made once the walk is over.
struct SeqPendingInstance {
    SequencePath path;
    int32_t object;
    const CTrackKey* channel;
};

struct SeqPrepare {
    CSequenceInstance* inst;
    int32_t objectIndex, id, layerId;
    bool audio;  // emitters instead of game instances
    SequencePath path;
    // The walk runs no game code: the Create and Destroy events could change
    // the tracks it walks. These wait for its end.
    std::vector<SeqPendingInstance> create;
    std::vector<int32_t> destroy;
    // Adopted instances whose channel an override gives another: let go of.
    std::vector<int32_t> untie;
    int32_t nestedLeft = kSequenceNestedEntries;
};

int32_t SeqPlay_CreateGameInstance(const SeqPrepare& p, int32_t object)
{
    CInstance* g = Command_Create(object, 0, 0, 0, SequenceScript_Struct(p.inst), nullptr, p.layerId);
    if (g == nullptr) return -1;
    g->m_instanceFlags |= kCreatedFlags;
    return g->m_id;
}

void SeqPlay_PrepareInstanceChannel(SeqPrepare& p, const CTrackKey& c)
{
    auto& map = p.inst->trackInstances;
    auto it = map.find(p.path);
    if (p.objectIndex == -3 || p.objectIndex == c.objectIndex) {
        if (it != map.end()) {
            if (it->second.createdBySequence && it->second.instanceId >= 0)
                p.destroy.push_back(it->second.instanceId);
            else if (it->second.instanceId >= 0) p.untie.push_back(it->second.instanceId);
            map.erase(it);
        }
        SequenceTrackInstance e;
        e.channel = &c;
        if (p.id > 9999) e.instanceId = p.id;
        else {
            e.objectIndex = p.id;
            e.createdBySequence = true;
        }
        map[p.path] = e;
        return;
    }
    // An override pass leaves the other channels to the update, which makes
    // them on the element's layer.
    if (p.objectIndex != -1) return;
    if (it != map.end()) {
        if (it->second.objectIndex != -1 && it->second.instanceId == -1)
            p.create.push_back({p.path, it->second.objectIndex, &c});
        return;
    }
    p.create.push_back({p.path, c.objectIndex, &c});
}

// A game instance made for a channel that no longer takes it: untied and
// destroyed.
void SeqPlay_Discard(int32_t made)
{
    if (CInstance* g = SeqPlay_GameInstance(made)) SeqPlay_DestroyInstance(g);
}

// Runs what the walk left: the destroys, then the creations in walk order,
// each stored in its entry. Their events may override channels still
// waiting (sequence_instance_override_object): the entry as it is when its
// turn comes decides what is made. False once the events ended the instance.
bool SeqPlay_FinishPrepare(SeqPrepare& p)
{
    // No longer driven, unless another channel (or this one again) holds it:
    // left marked, its layer would leave its drawing to a sequence that no
    // longer draws it.
    for (int32_t id : p.untie) {
        const auto& map = p.inst->trackInstances;
        const bool held = std::any_of(map.begin(), map.end(), [id](const auto& e) { return e.second.instanceId == id; });
        CInstance* g = held ? nullptr : SeqPlay_GameInstance(id);
        if (g != nullptr) SeqPlay_Untie(g);
    }
    // The replaced instances left the entries already: each goes, also once
    // an earlier one's Destroy event ended the instance.
    for (int32_t id : p.destroy)
        if (CInstance* g = SeqPlay_GameInstance(id)) SeqPlay_DestroyInstance(g);
    for (const SeqPendingInstance& c : p.create) {
        if (!SequenceInstance_IsLive(p.inst)) return false;
        int32_t object = c.object;
        if (auto it = p.inst->trackInstances.find(c.path); it != p.inst->trackInstances.end()) {
            // An instance to adopt, or an override to no object: nothing to make.
            if (it->second.instanceId != -1 || it->second.objectIndex == -1) continue;
            object = it->second.objectIndex;
        }
        const int32_t made = SeqPlay_CreateGameInstance(p, object);
        if (made < 0) continue;
        if (!SequenceInstance_IsLive(p.inst)) {
            // Its Create event ended the instance before it joined the
            // ones the release destroys: it goes the same way.
            SeqPlay_Discard(made);
            return false;
        }
        auto& map = p.inst->trackInstances;
        auto it = map.find(c.path);
        if (it == map.end()) map[c.path] = {c.channel, -1, made, true};
        else if (it->second.instanceId == -1) it->second.instanceId = made;
        // Its own Create event gave the channel another instance.
        else if (it->second.instanceId != made) SeqPlay_Discard(made);
    }
    return SequenceInstance_IsLive(p.inst);
}

void SeqPlay_PrepareList(SeqPrepare& p, const std::vector<std::unique_ptr<CSequenceTrack>>& tracks, int32_t depth)
{
    for (const auto& tp : tracks) {
        CSequenceTrack& t = *tp;
        SeqPathPush pushTrack(p.path, {&t});
        const bool own = p.audio ? t.type == SEQTRACK_AUDIO : t.type == SEQTRACK_INSTANCE;
        // The keys evaluation plays: a linked track's are those of the track
        // it links to.
        const CKeyFrameStore* store = own || t.type == SEQTRACK_SEQUENCE ? SequenceTrack_GetKeyframeStore(&t) : nullptr;
        if (store) {
            for (const auto& k : store->keys) {
                for (const auto& [ch, c] : k->channels) {
                    SeqPathPush pushKey(p.path, {k.get(), c.get()});
                    if (t.type == SEQTRACK_SEQUENCE) {
                        CSequence* d = Sequence_Get(c->sequenceIndex);
                        if (d == nullptr || depth >= kPrepareNesting || p.nestedLeft <= 0) continue;
                        --p.nestedLeft;
                        SeqPathPush pushSeq(p.path, {d});
                        SeqPlay_PrepareList(p, d->tracks, depth + 1);
                    } else if (p.audio) {
                        if (c->soundIndex == -1 || p.inst->audioStates.count(p.path)) continue;
                        const int32_t emitter = Audio_CreateEmitter();
                        if (emitter >= 0) p.inst->audioStates[p.path] = {-1, 1, emitter, Audio_EmitterSerial(emitter)};
                    } else if (c->objectIndex != -1) {
                        SeqPlay_PrepareInstanceChannel(p, *c);
                    }
                }
            }
        }
        SeqPlay_PrepareList(p, t.tracks, depth);
    }
}

// The instance's decomposed world: angle, scales and position.
struct SeqPlacement {
    float angle, xscale, yscale, x, y;
};

SeqPlacement SeqPlay_Decompose(const float* w, float nodeRotation)
{
    SeqPlacement p;
    p.angle = static_cast<float>(std::atan2(w[1], w[0]) * -57.295776);
    p.xscale = std::sqrt(w[0] * w[0] + w[1] * w[1]);
    p.yscale = std::sqrt(w[4] * w[4] + w[5] * w[5]);
    p.x = w[12];
    p.y = w[13];
    if (w[0] * w[5] - w[4] * w[1] < 0) {
        if (std::fabs(p.angle - nodeRotation) > 0.0001f) {
            p.angle -= 180;
            p.xscale = -p.xscale;
        } else {
            p.yscale = -p.yscale;
        }
    }
    return p;
}

// A colour component times 255 as an integer's low 8 bits. Taken modulo 256
// first: a script may write any real to a node's colour, and past the
// integers' range the product has no integer of its own (its low bits are
// 0); no number gives 0.
uint32_t SeqPlay_ColourByte(float scaled)
{
    const double low = std::fmod(std::trunc(static_cast<double>(scaled)), 256.0);
    return std::isfinite(low) ? static_cast<uint32_t>(static_cast<int32_t>(low)) & 0xFFu : 0u;
}

void SeqPlay_ApplyToInstance(const SequenceEvalContext& cx, const CSequence& seq, const SequenceEvalNode& node,
                             const SeqPlacement& at, CInstance* g)
{
    const SequenceElementView& e = *cx.element;
    const uint32_t bits = e.changeBits;
    const int32_t set = node.setMask;
    if ((set & 0x4000) || (bits & 0x4000) || e.layerX != 0 || e.layerY != 0) g->SetPosition(at.x, at.y);
    if ((set & 0x100) || (bits & 0x100)) g->SetImageAngle(at.angle);
    if ((set & 0x8000) || (bits & 0x8000)) {
        g->SetImageXScale(at.xscale);
        g->SetImageYScale(at.yscale);
    }
    const bool plainColour = (e.blend & 0xFFFFFFu) == 0xFFFFFFu;
    if ((set & 0x400) || !plainColour || e.alpha != 1) {
        uint32_t blend = 0;
        for (int i = 0; i < 3; ++i) {
            const float f = plainColour ? 1.0f : static_cast<float>((e.blend >> (8 * i)) & 0xFFu) / 255.0f;
            blend |= SeqPlay_ColourByte(node.colourMultiply[i] * f * 255.0f) << (8 * i);
        }
        g->m_imageBlend = blend;
        g->UpdateSimpleDrawFlag();
        g->m_imageAlpha = e.alpha * node.colourMultiply[3];
        g->UpdateSimpleDrawFlag();
    }
    if (set & 0x20000) g->m_imageSpeed = node.imageSpeed;
    // The image speed track's frames since the key began, in the frames of
    // the sprite's own sequence, pick image_index there.
    if ((set & 0x20000) && !(set & 0x40000) && (node.valueFlags & 4) && node.computedFrame >= 0) {
        const CSequence* own =
            (g_pSpriteExists && g_pSpriteExists(g->m_spriteIndex)) ? SpriteSequence_Get(g->m_spriteIndex) : nullptr;
        float frame = -1;
        if (own && SpriteSequence_FrameIndex(
                       *own, node.computedFrame * SpriteSequence_TimeScale(*own, seq, cx.inst->fps), 1.0f, &frame))
            g->m_imageIndex = frame;
    }
    if (set & 0x40000) g->m_imageIndex = node.imageIndex;
}

}  // namespace

bool SequenceInstance_SetupTrackInstances(CSequenceInstance* inst, int32_t objectIndex, int32_t id, int32_t layerId)
{
    if (!SequenceInstance_IsLive(inst) || inst->releasing) return false;
    CSequence* seq = Sequence_Get(inst->sequenceIndex);
    if (seq == nullptr) return true;
    SequenceInstanceHold hold;
    SeqPrepare p{inst, objectIndex, id, layerId, false, {}, {}, {}, {}};
    SeqPlay_PrepareList(p, seq->tracks, 0);
    return SeqPlay_FinishPrepare(p);
}

void SequenceInstance_PrepareAudioTracks(CSequenceInstance* inst)
{
    CSequence* seq = inst ? Sequence_Get(inst->sequenceIndex) : nullptr;
    if (seq == nullptr) return;
    SeqPrepare p{inst, -1, -1, -1, true, {}, {}, {}, {}};
    SeqPlay_PrepareList(p, seq->tracks, 0);
}

void SequenceInstance_AttachTrackInstances(CSequenceInstance* inst, bool attach)
{
    if (inst == nullptr) return;
    for (const auto& [path, e] : inst->trackInstances) {
        CInstance* g = SeqPlay_GameInstance(e.instanceId);
        if (g == nullptr) continue;
        if (attach) g->m_instanceFlags |= INSTANCE_IN_SEQUENCE;
        else g->m_instanceFlags &= ~uint32_t(INSTANCE_IN_SEQUENCE);
        SeqPlay_Link(g, attach ? inst : nullptr);
    }
}

void SequenceInstance_StopVoices(CSequenceInstance* inst)
{
    if (inst == nullptr) return;
    for (auto& [path, a] : inst->audioStates) {
        if (a.voice != -1) Audio_StopSound(a.voice);
        a.voice = -1;
    }
}

void SequenceInstance_PauseVoices(CSequenceInstance* inst, bool pause)
{
    if (inst == nullptr) return;
    for (const auto& [path, a] : inst->audioStates) {
        if (a.voice == -1 || Audio_IsPaused(a.voice) == pause) continue;
        if (pause) Audio_PauseSound(a.voice);
        else Audio_ResumeSound(a.voice);
    }
}

void SequenceInstance_ReleaseTracks(CSequenceInstance* inst)
{
    if (inst == nullptr) return;
    // Taken out first: a Destroy event run below may reach the instance.
    auto instances = std::move(inst->trackInstances);
    inst->trackInstances.clear();
    // All are untied and the emitters and systems freed before any is
    // destroyed: a destroy refused with a report leaves nothing half released.
    for (const auto& [path, e] : instances)
        if (CInstance* g = SeqPlay_ReleasedInstance(e.instanceId)) SeqPlay_Untie(g);
    for (auto& [path, a] : inst->audioStates) {
        CAudioEmitter* emitter = SequencePlay_HoldsEmitter(a) ? SeqPlay_Emitter(a.emitter) : nullptr;
        if (emitter == nullptr) continue;
        if (a.voice != -1) Audio_StopSound(a.voice);
        Audio_FreeEmitter(emitter);
        a.voice = a.emitter = -1;
    }
    inst->audioStates.clear();
    for (auto& [track, s] : inst->particleSystems)
        if (SequencePlay_HoldsParticles(s) && g_SequenceTrackHooks.destroyParticles)
            g_SequenceTrackHooks.destroyParticles(s.system);
    inst->particleSystems.clear();
    for (const auto& [path, e] : instances)
        if (CInstance* g = e.createdBySequence ? SeqPlay_ReleasedInstance(e.instanceId) : nullptr)
            SeqPlay_DestroyInstance(g);
}

// ---------------------------------------------------------------------------
// Kind steps

void SequencePlay_Audio(SequenceEvalContext& cx, const CSequence& seq, SequenceEvalNode& node, CSequenceTrack& t,
                        float head, float prev, float direction)
{
    node.emitterIndex = node.soundIndex = -1;
    CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(&t);
    if (store == nullptr) return;
    CSequenceInstance& inst = *cx.inst;
    int32_t active = SequenceStore_FindActiveKey(*store, head, seq.length);
    if (inst.finished || inst.paused || !t.IsVisible()) active = -1;
    const float gain = inst.volume * node.gain * seq.volume;
    for (size_t i = 0; i < store->keys.size(); ++i) {
        const CSequenceKeyframe& k = *store->keys[i];
        for (const auto& [ch, c] : k.channels) {
            SeqPathPush push(cx.path, {&k, c.get()});
            auto it = inst.audioStates.find(cx.path);
            if (it == inst.audioStates.end()) continue;
            SequenceAudioState& a = it->second;
            if (!SequencePlay_HoldsEmitter(a)) continue;
            if (static_cast<int32_t>(i) != active) {
                if (a.voice != -1) Audio_StopSound(a.voice);
                a.voice = -1;
                continue;
            }
            // A head that did not move the way the voice started restarts it.
            if (a.voice != -1 && (a.startDirection * direction <= 0 || (head - prev) * a.startDirection <= 0)) {
                Audio_StopSound(a.voice);
                a.voice = -1;
            }
            if (a.voice == -1) {
                a.startDirection = static_cast<int32_t>(direction);
                AudioPlayParams play;
                AudioPlayParams_Init(&play);
                play.mode = 2;
                play.sound = c->soundIndex;
                play.emitter = a.emitter;
                play.priority = 1.0;
                play.loop = c->playbackMode == 0;
                a.voice = Audio_PlaySoundWithParams(play);
                if (a.voice == -1) {
                    node.emitterIndex = a.emitter;
                    node.soundIndex = -1;
                    continue;
                }
                const float q = a.startDirection > 0 ? head - k.frame : std::max(0.0f, k.frame + k.length - 1 - head);
                const float r = inst.speedScale * seq.playbackSpeed;
                Audio_SetSoundPosition(a.voice, r > 0 ? q / r : q);
            }
            if (CAudioEmitter* e = SeqPlay_Emitter(a.emitter)) {
                Audio_EmitterGain(e, gain);
                Audio_EmitterPitch(e, node.pitch);
                // A placement that is no finite number (a NaN or infinite
                // position or scale) leaves the emitter where it last was:
                // the audio library refuses such a position every frame.
                if (std::isfinite(cx.world[12]) && std::isfinite(cx.world[13])) {
                    e->x = cx.world[12];
                    e->y = cx.world[13];
                    e->z = 0;
                }
            }
            node.emitterIndex = a.emitter;
            node.soundIndex = a.voice;
        }
    }
}

void SequencePlay_Instance(SequenceEvalContext& cx, const CSequence& seq, SequenceEvalNode& node, CSequenceTrack& t,
                           float head)
{
    node.instanceId = -4;
    node.shownInstances.clear();
    CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(&t);
    if (store == nullptr) return;
    const SeqPlacement at = SeqPlay_Decompose(cx.world, node.rotation);
    const int32_t active = SequenceStore_FindActiveKey(*store, head, seq.length);
    for (size_t i = 0; i < store->keys.size(); ++i) {
        const CSequenceKeyframe& k = *store->keys[i];
        for (const auto& [ch, c] : k.channels) {
            SeqPathPush push(cx.path, {&k, c.get()});
            auto it = cx.inst->trackInstances.find(cx.path);
            if (it == cx.inst->trackInstances.end()) continue;
            CInstance* g = SeqPlay_GameInstance(it->second.instanceId);
            if (g == nullptr) continue;
            g->m_instanceFlags |= kDrivenFlags;
            SeqPlay_Link(g, cx.inst);
            if (static_cast<int32_t>(i) != active) {
                g->m_instanceFlags &= ~uint32_t(INSTANCE_VISIBLE);
                continue;
            }
            node.instanceId = g->m_id;
            node.shownInstances.push_back(g->m_id);
            g->m_instanceFlags |= INSTANCE_VISIBLE;
            SeqPlay_ApplyToInstance(cx, seq, node, at, g);
        }
    }
    // An override that adopts one game instance gives it to every key of its
    // object: a later key that is not active must not hide what the active
    // one shows.
    for (int32_t id : node.shownInstances)
        if (CInstance* g = SeqPlay_GameInstance(id)) g->m_instanceFlags |= INSTANCE_VISIBLE;
}

void SequencePlay_GraphicMessages(SequenceEvalContext& cx, const CSequence& seq, const SequenceEvalNode& node,
                                  const CKeyFrameStore& store, int32_t active, float head, float prev, float direction)
{
    // Only a step that moved the head crosses anything; an image index
    // given by a track shows no frames of the sprite's sequence.
    if (head == prev || (node.valueFlags & 8) || active < 0) return;
    const CSequence* own = SpriteSequence_Get(node.spriteIndex);
    if (own == nullptr || !g_pSpriteFrameCount || g_pSpriteFrameCount(node.spriteIndex) < 2) return;
    float firstFrame = 0;
    if (!SpriteSequence_FrameIndex(*own, 0, 1.0f, &firstFrame)) return;
    // Both positions as times since the key began (or as the image speed
    // track's frames), in the sprite sequence's frames, its loop mode applied.
    const CSequenceKeyframe& k = *store.keys[static_cast<size_t>(active)];
    const float end = k.frame + SequenceStore_KeySpan(store, static_cast<size_t>(active), seq.length);
    float t = std::clamp(head, k.frame, end) - k.frame;
    float p = std::clamp(prev, k.frame, end) - k.frame;
    if ((node.valueFlags & 4) && node.computedFrame >= 0) {
        t = node.computedFrame;
        p = node.priorComputedFrame >= 0 ? node.priorComputedFrame : 0.0f;
    }
    const double fps = cx.inst ? cx.inst->fps : 60.0;
    const float scale = SpriteSequence_TimeScale(*own, seq, fps);
    t *= scale;
    p *= scale;
    // The sprite's units this step moved: a ping-pong step shorter than the
    // expected advance reads as a bounce, and the key's time runs at the
    // speed scale and image speed, not at the sprite sequence's own pace.
    const float moved = std::fabs(t - p);
    // Wrapped between the two when they lie in different rounds of the
    // sprite's sequence.
    const float L = own->length;
    const bool wrapped = own->loopMode != 0 && L > 0 && std::floor(t / L) != std::floor(p / L);
    // A ping-pong bounce gives the way a forward step runs in the round it
    // lands in; a step backwards runs the other way there.
    float d = 1.0f, pd = 1.0f;
    bool finished = false, ignored = false;
    Sequence_WrapHeadPosition(own, p, pd, finished, ignored);
    Sequence_WrapHeadPosition(own, t, d, finished, ignored);
    if (direction < 0) d = -d;
    float rate = own->playbackSpeed;
    if (own->playbackSpeedType == 0) rate = fps > 0 ? static_cast<float>(rate / fps) : 0.0f;
    Sequence_CollectSpriteKeys(own, cx.inst ? cx.inst->index : -1, std::copysign(moved, rate), d, p, t, wrapped);
}

void SequencePlay_Particle(SequenceEvalContext& cx, const CSequence& seq, CSequenceTrack& t, float head)
{
    CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(&t);
    const int32_t active = store ? SequenceStore_FindActiveKey(*store, head, seq.length) : -1;
    if (active < 0 || store->keys[static_cast<size_t>(active)]->FirstChannelKey() == nullptr) return;
    auto it = cx.inst->particleSystems.find(t.trackIndex);
    if (it == cx.inst->particleSystems.end() || !SequencePlay_HoldsParticles(it->second)) return;
    const SequenceTrackHooks& h = g_SequenceTrackHooks;
    // A placement that is no finite number (a NaN or infinite position or
    // scale) leaves the system where it last was: a global-space system
    // would emit its particles at no finite place, in no finite direction.
    if (h.placeParticles && std::all_of(cx.world, cx.world + 16, [](float v) { return std::isfinite(v); }))
        h.placeParticles(it->second.system, cx.world);
    if (h.stepParticles) h.stepParticles(it->second.system, cx.inst->wrapped);
}

bool SequencePlay_HoldsParticles(SequenceParticleState& state)
{
    if (state.system == -1) return false;
    const auto serial = g_SequenceTrackHooks.particlesSerial;
    if (serial == nullptr || serial(state.system) == state.serial) return true;
    state.system = -1;
    state.serial = 0;
    state.gone = true;
    return false;
}

bool SequencePlay_HoldsEmitter(SequenceAudioState& state)
{
    if (state.emitter == -1) return false;
    if (Audio_EmitterSerial(state.emitter) == state.serial) return true;
    // Freeing the emitter stopped its voices; a voice id is never reused.
    if (state.voice != -1) Audio_StopSound(state.voice);
    state.voice = state.emitter = -1;
    state.serial = 0;
    return false;
}

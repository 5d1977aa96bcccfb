/*
 * Gives sprites that carry their own sequence their animation. A sprite index is turned into a
 * record offset, and the offset into a sequence that is read once and then owned by a map until
 * SpriteSequence_FreeAll. Each step works out a rate, moves the head, lets the loop mode wrap it,
 * reads the image index from the frames track and passes the stretch just crossed on for message
 * collection. Instances go through SpriteSequence_MoveHead, which also raises Animation End; layer
 * elements make the same moves on their own fields without that event.
 */
#include "animation/Sequence_Sprite.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "animation/Sequence.h"
#include "animation/Sequence_Data.h"
#include "animation/Sequence_Events.h"
#include "core/Array.h"
#include "core/Conversions.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rooms/Layer.h"

uint32_t (*g_pSpriteSequenceOffset)(int32_t sprite) = nullptr;

namespace {

constexpr uint32_t kSpriteTag = 0x54525053;  // "SPRT"

// By the record's offset in the game data: a sprite index may be reused by
// another sprite, an offset names one record. A damaged record is kept as
// null so that it is reported once.
std::unordered_map<uint32_t, std::unique_ptr<CSequence>> s_spriteSequences;

// Only the first track counts: a sprite-frames track further back is not looked for. The pointer
// is borrowed from the sequence.
const CSequenceTrack* SpriteSeq_FrameTrack(const CSequence& seq)
{
    if (seq.tracks.empty() || seq.tracks.front()->type != SEQTRACK_SPRITEFRAMES) return nullptr;
    return seq.tracks.front().get();
}

// The id of the running room's layer element that holds the instance; -1
// for an instance on no layer.
int32_t SpriteSeq_LayerElementOf(const CInstance* inst)
{
    if (g_RunRoom == nullptr) return -1;
    CLayerElementBase* const* e = g_RunRoom->m_layers.instanceMap.FindValue(inst->m_id);
    return e && *e ? (*e)->m_id : -1;
}

}  // namespace

CSequence* SpriteSequence_Get(int32_t sprite)
{
    // Without the hook the offset is 0, which reads as no sequence.
    return SpriteSequence_AtOffset(g_pSpriteSequenceOffset ? g_pSpriteSequenceOffset(sprite) : 0);
}

CSequence* SpriteSequence_AtOffset(uint32_t offset)
{
    if (offset == 0) return nullptr;
    auto it = s_spriteSequences.find(offset);
    if (it == s_spriteSequences.end())
        it = s_spriteSequences.emplace(offset, Sequence_ReadOutsideTable(offset + 4, kSpriteTag)).first;
    // The map holds pointers, so a sequence handed out earlier stays where it is while others are
    // added.
    return it->second.get();
}

void SpriteSequence_FreeAll()
{
    // Collected messages go before the sequences they were collected from. Pointers from
    // SpriteSequence_Get are dead after this.
    Sequence_ClearSpriteMessages();
    s_spriteSequences.clear();
}

float SpriteSequence_FrameAt(const CSequence& seq, float p, float direction)
{
    bool finished = false, wrapped = false;
    // p is wrapped in place, so the lookup below sees the wrapped position; p and direction are
    // copies, and the caller's values stay as they were.
    Sequence_WrapHeadPosition(&seq, p, direction, finished, wrapped);
    const CSequenceTrack* frames = SpriteSeq_FrameTrack(seq);
    return frames ? SequenceTrack_GetFrameAt(frames, p) : 0.0f;
}

bool SpriteSequence_FrameIndex(const CSequence& seq, float p, float direction, float* frame)
{
    const CSequenceTrack* frames = SpriteSeq_FrameTrack(seq);
    // On false, *frame is left untouched.
    if (frames == nullptr || !frames->store) return false;
    bool finished = false, wrapped = false;
    Sequence_WrapHeadPosition(&seq, p, direction, finished, wrapped);
    *frame = SequenceTrack_GetFrameAt(frames, p);
    return true;
}

float SpriteSequence_TimeScale(const CSequence& own, const CSequence& outer, double fps)
{
    float c = own.playbackSpeed;
    // A speed per game frame becomes one per second: 0.5 at 60 fps is 30, and against an outer
    // speed of 60 the result is 0.5. An outer speed of 0 leaves the value undivided.
    if (own.playbackSpeedType != 0) c *= static_cast<float>(fps);
    if (outer.playbackSpeed != 0) c /= outer.playbackSpeed;
    return c;
}

void SpriteSequence_MoveHead(CInstance* inst, CSequence& seq, float head, bool skipEvents, double fps)
{
    // Kept before the head is overwritten, since message collection needs both ends of the move.
    const float previous = inst->m_sequenceFrameTime;
    inst->m_sequenceFrameTimePrevious = previous;
    float direction = inst->m_sequenceSpeedFactor;
    bool finished = false, wrapped = false;
    // A negative image speed or playback speed (not both) runs the head
    // against its direction.
    Sequence_WrapMovingHead(&seq, head, direction, inst->m_imageSpeed * seq.playbackSpeed < 0, finished, wrapped);
    // The wrap may have changed both head and direction, so they are stored only after it.
    inst->m_sequenceFrameTime = head;
    inst->m_sequenceSpeedFactor = direction;
    if (const CSequenceTrack* frames = SpriteSeq_FrameTrack(seq))
        inst->m_imageIndex = SequenceTrack_GetFrameAt(frames, head);
    // skipEvents holds back the messages only; Animation End below does not depend on it.
    if (!skipEvents && seq.playbackSpeed != 0 && !seq.messageStore.keys.empty()) {
        float rate = seq.playbackSpeed;
        // Type 0 counts per second: a speed of 30 at 60 fps gives 0.5 a step. Without a positive
        // fps the rate is 0 rather than a division by zero.
        if (seq.playbackSpeedType == 0) rate = fps > 0 ? static_cast<float>(rate / fps) : 0.0f;
        Sequence_CollectSpriteKeys(&seq, SpriteSeq_LayerElementOf(inst), rate * inst->m_imageSpeed, direction,
                                   previous, head, wrapped);
    }
    // Raised last, so that the event's code sees the new head, direction and image index.
    if (finished || wrapped) Perform_EventCatch(inst, inst, EVENT_OTHER, OTHER_ANIMATION_END);
}

bool SpriteSequence_AdvanceInstance(CInstance* inst, double fps)
{
    CSequence* seq = inst ? SpriteSequence_Get(inst->m_spriteIndex) : nullptr;
    if (seq == nullptr) return false;
    // A script that set image_index moves the head to the key that shows it
    // (an index that is no number of frames names no key).
    const CSequenceTrack* frames = SpriteSeq_FrameTrack(*seq);
    const int32_t count = inst->GetImageNumber();
    if (frames && count > 0 && !frames->store->keys.empty() && std::isfinite(inst->m_imageIndex) &&
        std::fabs(inst->m_imageIndex - SequenceTrack_GetFrameAt(frames, inst->m_sequenceFrameTime)) > g_CompareEpsilon) {
        const auto& keys = frames->store->keys;
        // The index is taken as a fraction of the image count and spread over the keys. With 4
        // images and 4 keys, 2.5 gives f 0.625 and k 2.5, so key 2 at half its length; -1 gives
        // -0.25, raised to 0.75, so key 3.
        double f = std::fmod(static_cast<double>(inst->m_imageIndex) / count, 1.0);
        if (f < 0) f += 1.0;
        const double k = static_cast<double>(keys.size()) * f;
        auto key = static_cast<int64_t>(std::floor(k));
        double rest = k - static_cast<double>(key);
        // A k that rounding left just below a whole number means the start of the next key, not
        // the very end of this one.
        if (rest + g_CompareEpsilon >= 1.0) {
            ++key;
            rest = 0;
        }
        // The step up above can lead one past the last key; the clamp brings it back to that key's
        // start.
        key = std::clamp<int64_t>(key, 0, static_cast<int64_t>(keys.size()) - 1);
        const CSequenceKeyframe& at = *keys[static_cast<size_t>(key)];
        // Keys may differ in length, so the rest is scaled: half of a key at frame 10 with length
        // 4 is head 12. This is a jump, so the messages in between are skipped.
        SpriteSequence_MoveHead(inst, *seq, static_cast<float>(rest * at.length + at.frame), true, fps);
    }
    float rate = seq->playbackSpeed;
    if (seq->playbackSpeedType == 0) rate = fps > 0 ? static_cast<float>(rate / fps) : 0.0f;
    // Starts from the head as matched above, so an index set by a script is still advanced in the
    // same step: head 3 at image speed 1, direction 1 and rate 0.5 goes to 3.5.
    SpriteSequence_MoveHead(inst, *seq,
                            inst->m_sequenceFrameTime + inst->m_imageSpeed * inst->m_sequenceSpeedFactor * rate, false,
                            fps);
    return true;
}

bool SpriteSequence_AdvanceElement(CLayerSpriteElement* e, float fps)
{
    CSequence* seq = e ? SpriteSequence_Get(e->m_sprite) : nullptr;
    if (seq == nullptr) return false;
    float speed = seq->playbackSpeed;
    bool perFrame = seq->playbackSpeedType == 1;
    // The hook gets pointers to both the speed and its unit, so it has to run before the rate is
    // worked out; the sequence's own values are the defaults.
    if (g_LayerRuntimeHooks.spriteSpeed) g_LayerRuntimeHooks.spriteSpeed(e->m_sprite, &speed, &perFrame);
    // A game speed of 0 holds a sprite that counts in seconds.
    const float rate = perFrame ? speed : fps > 0 ? speed / fps : 0.0f;
    const float previous = e->m_sequencePos;
    float head = previous + rate * e->m_sequenceDir * e->m_imageSpeed;
    float direction = e->m_sequenceDir;
    bool finished = false, wrapped = false;
    Sequence_WrapMovingHead(seq, head, direction, rate * e->m_imageSpeed < 0, finished, wrapped);
    e->m_sequencePos = head;
    e->m_sequenceDir = direction;
    if (const CSequenceTrack* frames = SpriteSeq_FrameTrack(*seq))
        e->m_imageIndex = SequenceTrack_GetFrameAt(frames, head);
    // At rate 0 the head stands still and there is nothing to collect.
    if (rate != 0)
        Sequence_CollectSpriteKeys(seq, e->m_id, rate * e->m_imageSpeed, direction, previous, head, wrapped);
    return true;
}

bool SpriteSequence_LayerIndex(int32_t sprite, float* index, float* sequencePos)
{
    const CSequence* seq = SpriteSequence_Get(sprite);
    const CSequenceTrack* frames = seq ? SpriteSeq_FrameTrack(*seq) : nullptr;
    // On false neither output has been written.
    if (frames == nullptr || frames->store->keys.empty()) return false;
    // An index that is no number of frames names no key: the position stays.
    if (!std::isfinite(*index)) return true;
    // With 4 keys, 5.5 becomes 1.5, which is key 1 at half its length; if that key starts at frame
    // 2 and lasts 2, the position is 3.
    const auto n = static_cast<float>(frames->store->keys.size());
    *index = std::fmod(*index, n);
    const float whole = std::trunc(*index);
    // A negative index has no key of its own: the position stays.
    if (whole < 0) return true;
    const CSequenceKeyframe& k = *frames->store->keys[static_cast<size_t>(whole)];
    *sequencePos = (*index - whole) * k.length + k.frame;
    return true;
}

void SpriteSequence_Info(int32_t sprite, RValue* messages, RValue* frameInfo)
{
    // Both are set before the lookup, so a sprite without a sequence leaves them undefined.
    RValue_InitUndefined(messages);
    RValue_InitUndefined(frameInfo);
    const CSequence* seq = SpriteSequence_Get(sprite);
    if (seq == nullptr) return;
    // Filled element by element into a value that starts as 0.
    auto add = [](RValue* list, int32_t& n, auto fill) {
        RValue item;
        ZBObjectBase* s = RValue_SetNewStruct(&item);
        fill(s);
        // n is the caller's counter and moves only when an entry is added, so skipped keys leave
        // no gaps.
        Array_SetValue(list, &item, nullptr, n++);
        RValue_Release(&item);
    };
    // The message store always exists; the sequence "has" it when keys were
    // stored for it.
    if (!seq->messageStore.keys.empty()) {
        RValue_InitReal(messages, 0);
        int32_t n = 0;
        for (const auto& k : seq->messageStore.keys) {
            const CTrackKey* c = k->FirstChannelKey();
            if (c == nullptr) continue;
            // A key with several texts gives one entry per text, all with the same frame.
            for (const auto& text : c->messages)
                add(messages, n, [&](ZBObjectBase* s) {
                    s->AddReal("frame", k->frame, PROP_DEFAULT);
                    s->AddString("message", text ? text->c_str() : "", PROP_DEFAULT);
                });
        }
    }
    if (const CSequenceTrack* frames = SpriteSeq_FrameTrack(*seq)) {
        RValue_InitReal(frameInfo, 0);
        int32_t n = 0;
        for (const auto& k : frames->store->keys) {
            const CTrackKey* c = k->FirstChannelKey();
            add(frameInfo, n, [&](ZBObjectBase* s) {
                s->AddReal("frame", k->frame, PROP_DEFAULT);
                s->AddReal("duration", k->length, PROP_DEFAULT);
                // A key without a channel is still listed, with image index 0, so entries match
                // the track's keys one to one.
                s->AddInt("image_index", c ? c->imageIndex : 0, PROP_DEFAULT);
            });
        }
    }
}

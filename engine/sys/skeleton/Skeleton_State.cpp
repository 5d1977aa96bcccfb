// Animations applied to a skeleton, and the animation state: tracks of
// entries, mixing from the entry played before, and the listener told of
// starts, interruptions, ends, completions and key events.
#include "sys/skeleton/Skeleton.h"

#include <cmath>

namespace {

// Brings an angle difference to the shorter way round: 350 becomes -10.
float SkelState_Wrap180(float degrees)
{
    return degrees - 360.0f * std::round(degrees / 360.0f);
}

float SkelState_Bezier(const float* c, float percent)
{
    // The curve runs from (0, 0) through (c0, c1), (c2, c3) to (1, 1); x grows with s.
    float lo = 0, hi = 1, s = percent;
    // Finds the s whose x equals percent by halving the interval 24 times, which relies on x
    // growing with s. The y at that s is the eased fraction; when both control points have x equal
    // to y, it comes out as percent itself.
    for (int i = 0; i < 24; ++i) {
        s = (lo + hi) / 2;
        float is = 1 - s;
        float x = 3 * is * is * s * c[0] + 3 * is * s * s * c[2] + s * s * s;
        if (x < percent) lo = s;
        else hi = s;
    }
    float is = 1 - s;
    return 3 * is * is * s * c[1] + 3 * is * s * s * c[3] + s * s * s;
}

// The index of the last key at or before time (keys are sorted), -1 before the first.
int32_t SkelState_KeyAt(const std::vector<SkelKey>& keys, float time)
{
    // Binary search for the first key after time; the one before it is the answer. With keys at 0,
    // 0.5 and 1, time 0.7 ends at lo = 2 and gives 1. Of keys sharing a time the last wins.
    size_t lo = 0, hi = keys.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (keys[mid].time <= time) lo = mid + 1;
        else hi = mid;
    }
    return int32_t(lo) - 1;
}

// Interpolated values of a timeline at a time; false before its first key.
bool SkelState_Values(const SkelTimeline& tl, float time, float* out, int count, bool angle)
{
    int32_t i = SkelState_KeyAt(tl.keys, time);
    if (i < 0) return false;
    const SkelKey& k = tl.keys[size_t(i)];
    // The last key holds its value for good, and curve 1 holds it until the next key.
    if (size_t(i) + 1 >= tl.keys.size() || k.curve == 1) {
        for (int c = 0; c < count; ++c) out[c] = k.v[c];
        return true;
    }
    const SkelKey& n = tl.keys[size_t(i) + 1];
    float span = n.time - k.time;
    // Two keys at the same time leave no span to divide by.
    float percent = span > 0 ? (time - k.time) / span : 1;
    if (k.curve == 2) percent = SkelState_Bezier(k.bezier, percent);
    for (int c = 0; c < count; ++c) {
        float d = n.v[c] - k.v[c];
        // Angles take the shorter way: from 170 to -170 the step is 20, not -340.
        if (angle) d = SkelState_Wrap180(d);
        out[c] = k.v[c] + d * percent;
    }
    return true;
}

// The setup drawing order (every slot in slot order).
void SkelState_SetupDrawOrder(Skel* s)
{
    for (size_t i = 0; i < s->drawOrder.size(); ++i) s->drawOrder[i] = int32_t(i);
}

// The slot's deform for the timeline's attachment, made (all zero) when the
// slot held none for it.
std::vector<float>& SkelState_Deform(Skel* s, const SkelTimeline& tl, size_t length)
{
    SkelSlot& slot = s->slots[size_t(tl.target)];
    // A deform of another length is stale too. Starting from zeros means the blend begins at the
    // undeformed shape.
    if (slot.deformFor != tl.attachment || slot.deform.size() != length) {
        slot.deform.assign(length, 0.0f);
        slot.deformFor = tl.attachment;
    }
    return slot.deform;
}

// Moves a timeline's property toward its setup value by alpha.
void SkelState_ToSetup(const SkelTimeline& tl, Skel* s, float alpha)
{
    if (tl.type == SKEL_TL_DRAWORDER) {
        // An order cannot be part way between two others, so it switches once the weight reaches a
        // half; the bend side and the attachment below do the same.
        if (alpha >= 0.5f) SkelState_SetupDrawOrder(s);
        return;
    }
    if (tl.type == SKEL_TL_IK) {
        SkelIk& ik = s->ik[size_t(tl.target)];
        ik.mix += (ik.data->mix - ik.mix) * alpha;
        if (alpha >= 0.5f) ik.bend = ik.data->bend;
        return;
    }
    if (tl.type == SKEL_TL_DEFORM) {
        SkelSlot& slot = s->slots[size_t(tl.target)];
        // Setup means no offsets, so they shrink toward zero. Offsets belonging to another
        // attachment are not this timeline's to change.
        if (slot.deformFor == tl.attachment)
            for (float& d : slot.deform) d -= d * alpha;
        return;
    }
    // Relies on the enum listing the bone timelines first and shear last among them; a new type
    // placed before shear would be taken for a bone's.
    if (tl.type <= SKEL_TL_SHEAR) {
        SkelBone& b = s->bones[size_t(tl.target)];
        const SkelBoneData& d = *b.data;
        switch (tl.type) {
        case SKEL_TL_ROTATE: b.rotation += SkelState_Wrap180(d.rotation - b.rotation) * alpha; break;
        case SKEL_TL_TRANSLATE: b.x += (d.x - b.x) * alpha, b.y += (d.y - b.y) * alpha; break;
        case SKEL_TL_SCALE: b.scaleX += (d.scaleX - b.scaleX) * alpha, b.scaleY += (d.scaleY - b.scaleY) * alpha; break;
        default: b.shearX += (d.shearX - b.shearX) * alpha, b.shearY += (d.shearY - b.shearY) * alpha; break;
        }
        return;
    }
    if (tl.type == SKEL_TL_EVENT) return;
    SkelSlot& slot = s->slots[size_t(tl.target)];
    if (tl.type == SKEL_TL_COLOR) {
        const SkelColor& c = slot.data->color;
        slot.color.r += (c.r - slot.color.r) * alpha;
        slot.color.g += (c.g - slot.color.g) * alpha;
        slot.color.b += (c.b - slot.color.b) * alpha;
        slot.color.a += (c.a - slot.color.a) * alpha;
    } else if (alpha >= 0.5f) {
        // Only attachment timelines get this far. The setup name is looked up again through the
        // present skin, and an empty name clears the slot.
        const std::string& name = slot.data->attachmentName;
        slot.attachment = name.empty() ? nullptr : Skel_GetAttachment(s, tl.target, name.c_str());
    }
}

// Moves the timeline's property from its present value toward the value at time by alpha; 1 sets
// it outright. Before a timeline's first key most types head for the setup value instead. It
// writes the local pose only.
void SkelState_ApplyTimeline(const SkelTimeline& tl, Skel* s, float time, float alpha)
{
    float v[4];
    // Events are gathered by SkelState_CollectEvents, which needs a span of time and not a single
    // moment.
    if (tl.type == SKEL_TL_EVENT) return;
    if (tl.type == SKEL_TL_DRAWORDER) {
        // Like attachments, an order changes only where the animation weighs at least half.
        int32_t i = SkelState_KeyAt(tl.keys, time);
        if (alpha < 0.5f) return;
        if (i < 0 || tl.keys[size_t(i)].drawOrder.size() != s->drawOrder.size()) SkelState_SetupDrawOrder(s);
        else s->drawOrder = tl.keys[size_t(i)].drawOrder;
        return;
    }
    if (tl.type == SKEL_TL_DEFORM) {
        // A deform is meant for one attachment and is passed over while the slot shows another. An
        // attachment timeline on the same slot therefore has to run earlier to make its choice
        // count.
        if (s->slots[size_t(tl.target)].attachment != tl.attachment) return;
        int32_t i = SkelState_KeyAt(tl.keys, time);
        if (i < 0) {
            SkelState_ToSetup(tl, s, alpha);
            return;
        }
        const size_t length = SkelAttachment_DeformLength(tl.attachment);
        std::vector<float>& deform = SkelState_Deform(s, tl, length);
        const SkelKey& k = tl.keys[size_t(i)];
        // No next key to blend with when this is the last one or its curve is stepped; the key is
        // then held.
        const SkelKey* n = size_t(i) + 1 < tl.keys.size() && k.curve != 1 ? &tl.keys[size_t(i) + 1] : nullptr;
        float percent = 0;
        if (n) {
            float span = n->time - k.time;
            percent = span > 0 ? (time - k.time) / span : 1;
            if (k.curve == 2) percent = SkelState_Bezier(k.bezier, percent);
        }
        for (size_t j = 0; j < length; ++j) {
            // A key with an empty deform stands for the undeformed shape, so its offsets read as
            // 0.
            float from = k.deform.empty() ? 0 : k.deform[j];
            float to = n && !n->deform.empty() ? n->deform[j] : (n ? 0 : from);
            deform[j] += (from + (to - from) * percent - deform[j]) * alpha;
        }
        return;
    }
    if (tl.type == SKEL_TL_ATTACHMENT) {
        int32_t i = SkelState_KeyAt(tl.keys, time);
        // A key takes hold at any alpha above zero, and before the first key the slot keeps what
        // it shows.
        if (i < 0 || alpha <= 0) return;
        const std::string& name = tl.keys[size_t(i)].name;
        s->slots[size_t(tl.target)].attachment = name.empty() ? nullptr : Skel_GetAttachment(s, tl.target, name.c_str());
        return;
    }
    // How many of a key's values are interpolated. For a constraint that is only the mix; the bend
    // side in v[1] must not be blended and is read from the key below.
    const int count = tl.type == SKEL_TL_ROTATE || tl.type == SKEL_TL_IK ? 1 : (tl.type == SKEL_TL_COLOR ? 4 : 2);
    if (!SkelState_Values(tl, time, v, count, tl.type == SKEL_TL_ROTATE)) {
        SkelState_ToSetup(tl, s, alpha);
        return;
    }
    if (tl.type == SKEL_TL_IK) {
        // The mix follows the keys; the bend side is the last key's.
        SkelIk& ik = s->ik[size_t(tl.target)];
        ik.mix += (v[0] - ik.mix) * alpha;
        if (alpha >= 0.5f) ik.bend = tl.keys[size_t(SkelState_KeyAt(tl.keys, time))].v[1] < 0 ? -1 : 1;
        return;
    }
    if (tl.type == SKEL_TL_COLOR) {
        SkelColor& c = s->slots[size_t(tl.target)].color;
        c.r += (v[0] - c.r) * alpha, c.g += (v[1] - c.g) * alpha, c.b += (v[2] - c.b) * alpha;
        c.a += (v[3] - c.a) * alpha;
        return;
    }
    // Bone keys are relative to the setup pose: rotation, position and shear are added, scale is
    // multiplied. Setup rotation 30 with key 20 aims at 50, so a bone at 30 goes to 40 at alpha
    // 0.5; setup scale 2 with key 1.5 aims at 3.
    SkelBone& b = s->bones[size_t(tl.target)];
    const SkelBoneData& d = *b.data;
    switch (tl.type) {
    case SKEL_TL_ROTATE: b.rotation += SkelState_Wrap180(d.rotation + v[0] - b.rotation) * alpha; break;
    case SKEL_TL_TRANSLATE: b.x += (d.x + v[0] - b.x) * alpha, b.y += (d.y + v[1] - b.y) * alpha; break;
    case SKEL_TL_SCALE:
        b.scaleX += (d.scaleX * v[0] - b.scaleX) * alpha, b.scaleY += (d.scaleY * v[1] - b.scaleY) * alpha;
        break;
    default: b.shearX += (d.shearX + v[0] - b.shearX) * alpha, b.shearY += (d.shearY + v[1] - b.shearY) * alpha; break;
    }
}

// Whether an animation drives the same property. The attachment is compared too, so deforms of two
// attachments on one slot count as separate properties. No animation drives nothing.
bool SkelState_Keys(const SkelAnimation* anim, const SkelTimeline& tl)
{
    if (!anim) return false;
    for (const SkelTimeline& o : anim->timelines)
        if (o.type == tl.type && o.target == tl.target && o.attachment == tl.attachment) return true;
    return false;
}

float SkelState_LocalTime(const SkelAnimation* anim, float time, bool loop)
{
    // Guards the fmod below against a zero duration.
    if (!anim || anim->duration <= 0) return 0;
    // With duration 2, track time 5 plays at 1 when looping and holds at 2 when not. A looping
    // time of exactly 2 is already 0 again.
    if (loop) return std::fmod(time, anim->duration);
    return std::fmin(time, anim->duration);
}

// Key events of an animation between two track times (last < 0: from the start).
void SkelState_CollectEvents(const SkelData* data, const SkelAnimation* anim, float last, float time, bool loop,
                             std::vector<SkelEvent>* out)
{
    if (!anim || !data) return;
    for (const SkelTimeline& tl : anim->timelines) {
        if (tl.type != SKEL_TL_EVENT) continue;
        // The span leaves out its start and includes its end, so two updates in a row do not both
        // report a key on their border. The start is included only where a lap begins, for keys at
        // time 0.
        auto fire = [&](float from, bool inclusiveFrom, float to) {
            for (const SkelKey& k : tl.keys)
                if ((k.time > from || (inclusiveFrom && k.time == from)) && k.time <= to)
                    out->push_back(SkelEvent{&data->events[size_t(k.event)], k.time, k.intValue, k.floatValue,
                                             k.stringValue});
        };
        float d = anim->duration;
        if (!loop || d <= 0) {
            // Past the end of an animation that does not loop, no key is left to fire.
            if (last < 0) fire(0, true, time);
            else if (last < d) fire(last, false, time);
        } else {
            float lastLocal = last < 0 ? 0 : std::fmod(last, d);
            bool inclusive = last < 0;
            // Whole laps counted as floats: a short loop on a long track runs past any integer.
            const float laps = std::trunc(time / d) - (last < 0 ? 0.0f : std::trunc(last / d));
            if (laps == 0) {
                // Still within the same lap, so one span covers it.
                fire(lastLocal, inclusive, std::fmod(time, d));
            } else {
                // The step crossed the loop point: finish the old lap, then start the new one.
                // With duration 2, going from 1.5 to 2.5 reports keys after 1.5 up to 2, then from
                // 0 up to 0.5.
                fire(lastLocal, inclusive, d);
                if (laps > 1) fire(0, true, d);  // a whole lap in one step: its events once
                fire(0, true, std::fmod(time, d));
            }
        }
    }
}

// Runs the listener on the spot. It may call back into the state and replace or free entries, so
// callers must not rely on an entry afterwards without checking.
void SkelState_Notify(SkelState* state, SkelEventType type, SkelTrackEntry* entry, const SkelEvent* event)
{
    if (state->listener) state->listener(state, type, entry, event);
}

// Ends an entry and whatever it still mixed from. The listener hears each notice while the entry
// is alive; after the dispose notice the pointer is dead.
void SkelState_DisposeEntry(SkelState* state, SkelTrackEntry* entry, bool interrupted)
{
    while (entry) {
        // Read before the entry is deleted below.
        SkelTrackEntry* from = entry->mixingFrom;
        if (interrupted) SkelState_Notify(state, SKEL_EVENT_INTERRUPT, entry, nullptr);
        SkelState_Notify(state, SKEL_EVENT_END, entry, nullptr);
        SkelState_Notify(state, SKEL_EVENT_DISPOSE, entry, nullptr);
        delete entry;
        entry = from;
    }
}

void SkelState_ApplyEntry(SkelTrackEntry* entry, Skel* s, float alpha)
{
    SkelTrackEntry* from = entry->mixingFrom;
    const SkelAnimation* anim = entry->animation;
    float time = SkelState_LocalTime(anim, entry->trackTime, entry->loop);
    if (from) {
        // The old animation is applied in full first and serves as the base the new one is blended
        // over.
        SkelState_ApplyEntry(from, s, 1);
        // Share of the new animation: 0.1 into a mix of 0.4 is 0.25. It stops at 1 when an update
        // overshoots.
        float mix = entry->mixDuration > 0 ? std::fmin(1.0f, entry->mixTime / entry->mixDuration) : 1;
        // Properties only the old animation keys return toward the setup pose.
        for (const SkelTimeline& tl : from->animation ? from->animation->timelines : std::vector<SkelTimeline>{})
            if (!SkelState_Keys(anim, tl)) SkelState_ToSetup(tl, s, mix);
        // An empty animation has no timelines; the loop above alone fades the old pose to setup.
        if (anim) {
            for (const SkelTimeline& tl : anim->timelines) {
                // A property only the new animation keys starts from setup on each call. Without
                // this the partial blend would build on the last frame's result and arrive too
                // early.
                if (!SkelState_Keys(from->animation, tl)) SkelState_ToSetup(tl, s, 1);
                SkelState_ApplyTimeline(tl, s, time, mix * alpha);
            }
        }
        return;
    }
    if (anim)
        for (const SkelTimeline& tl : anim->timelines) SkelState_ApplyTimeline(tl, s, time, alpha);
}

}  // namespace

// Applies one animation without a state. Times are track times, not wrapped for looping, and a
// negative lastTime includes keys at 0. Events are added to the list without clearing it; a null
// list skips them. World matrices need Skel_UpdateWorldTransform afterwards.
void SkelAnimation_Apply(const SkelAnimation* animation, Skel* skeleton, float lastTime, float time, bool loop,
                         std::vector<SkelEvent>* events, float alpha)
{
    if (!animation || !skeleton) return;
    if (events) SkelState_CollectEvents(skeleton->data, animation, lastTime, time, loop, events);
    float local = SkelState_LocalTime(animation, time, loop);
    for (const SkelTimeline& tl : animation->timelines) SkelState_ApplyTimeline(tl, skeleton, local, alpha);
}

SkelStateData* SkelStateData_Create(const SkelData* data)
{
    auto* d = new SkelStateData;
    d->data = data;
    return d;
}

void SkelStateData_Free(SkelStateData* stateData)
{
    delete stateData;
}

// Mixes have a direction: from a to b is separate from b to a. Setting a pair again overwrites its
// duration; an unknown name stores nothing and returns false.
bool SkelStateData_SetMixByName(SkelStateData* stateData, const char* from, const char* to, float duration)
{
    const SkelAnimation* a = SkelData_FindAnimation(stateData->data, from);
    const SkelAnimation* b = SkelData_FindAnimation(stateData->data, to);
    if (!a || !b) return false;
    for (SkelStateData::Mix& m : stateData->mixes) {
        if (m.from == a && m.to == b) {
            m.duration = duration;
            return true;
        }
    }
    stateData->mixes.push_back(SkelStateData::Mix{a, b, duration});
    return true;
}

float SkelStateData_GetMix(const SkelStateData* stateData, const SkelAnimation* from, const SkelAnimation* to)
{
    for (const SkelStateData::Mix& m : stateData->mixes)
        if (m.from == from && m.to == to) return m.duration;
    // Pairs without a mix of their own use the default. So does a change from the empty animation,
    // as SkelStateData_SetMixByName stores no pair with a null side.
    return stateData->defaultMix;
}

SkelState* SkelState_Create(SkelStateData* data)
{
    auto* s = new SkelState;
    s->data = data;
    return s;
}

void SkelState_Free(SkelState* state)
{
    if (!state) return;
    // Goes through SkelState_ClearTrack so the listener still hears the end of each entry.
    for (size_t i = 0; i < state->tracks.size(); ++i) SkelState_ClearTrack(state, int32_t(i));
    delete state;
}

namespace {

// Puts a new entry on a track and either mixes from the current one or disposes of it. The start
// notice is not sent here but by the entry's first SkelState_Update.
SkelTrackEntry* SkelState_Start(SkelState* state, int32_t track, const SkelAnimation* animation, bool loop,
                                float mixDuration, bool useMix)
{
    if (track < 0 || track > SKEL_MAX_TRACK) return nullptr;
    // Tracks skipped over are filled with null, which the loops over tracks pass by.
    if (size_t(track) >= state->tracks.size()) state->tracks.resize(size_t(track) + 1, nullptr);
    SkelTrackEntry* current = state->tracks[size_t(track)];
    auto* entry = new SkelTrackEntry;
    entry->animation = animation;
    entry->trackIndex = track;
    entry->loop = loop;
    // Tells entries apart even when a new one is allocated at a freed one's address;
    // SkelState_Update depends on it.
    entry->serial = ++state->entriesMade;
    if (current) {
        // The empty animation brings its own mix time; others take the one set for the pair.
        float mix = useMix ? mixDuration : SkelStateData_GetMix(state->data, current->animation, animation);
        // An entry that has not been through an update yet has not begun to play, so there is
        // nothing to mix from and it is dropped at once.
        if (mix > 0 && current->lastTrackTime >= 0) {
            // The old entry keeps playing under the new one; anything it still mixed from goes now.
            SkelState_DisposeEntry(state, current->mixingFrom, true);
            // What it pointed at has just been deleted. This also keeps a mix to two entries,
            // never a longer chain.
            current->mixingFrom = nullptr;
            SkelState_Notify(state, SKEL_EVENT_INTERRUPT, current, nullptr);
            entry->mixingFrom = current;
            entry->mixDuration = mix;
        } else {
            SkelState_DisposeEntry(state, current, true);
        }
    }
    state->tracks[size_t(track)] = entry;
    return entry;
}

}  // namespace

SkelTrackEntry* SkelState_SetAnimation(SkelState* state, int32_t track, const SkelAnimation* animation, bool loop)
{
    // A null animation is refused here; SkelState_SetEmptyAnimation is the way to play nothing.
    if (!state || !animation) return nullptr;
    return SkelState_Start(state, track, animation, loop, 0, false);
}

// An unknown name finds no animation, so the result is null and the track plays on as before.
SkelTrackEntry* SkelState_SetAnimationByName(SkelState* state, int32_t track, const char* name, bool loop)
{
    if (!state) return nullptr;
    return SkelState_SetAnimation(state, track, SkelData_FindAnimation(state->data->data, name), loop);
}

// Fades the track to the setup pose over mixDuration. With a duration of 0 the current entry is
// dropped instead and the pose stays as last applied, since an empty entry without a mix changes
// nothing.
SkelTrackEntry* SkelState_SetEmptyAnimation(SkelState* state, int32_t track, float mixDuration)
{
    if (!state) return nullptr;
    return SkelState_Start(state, track, nullptr, false, mixDuration, true);
}

void SkelState_ClearTrack(SkelState* state, int32_t track)
{
    if (!state || track < 0 || size_t(track) >= state->tracks.size()) return;
    SkelTrackEntry* entry = state->tracks[size_t(track)];
    // The track is emptied before the notices go out, so an animation the listener starts on it is
    // kept and not overwritten.
    state->tracks[size_t(track)] = nullptr;
    // Not an interruption: the listener hears end and dispose only. The skeleton's pose is left as
    // it is.
    SkelState_DisposeEntry(state, entry, false);
}

// The state owns the entry; the pointer is good only until the track is replaced or cleared.
SkelTrackEntry* SkelState_GetCurrent(const SkelState* state, int32_t track)
{
    if (!state || track < 0 || size_t(track) >= state->tracks.size()) return nullptr;
    return state->tracks[size_t(track)];
}

// Advances time and sends notices but does not touch a skeleton; SkelState_Apply does that next.
// The track count is read anew on each turn, as a listener may add tracks.
void SkelState_Update(SkelState* state, float delta)
{
    if (!state) return;
    std::vector<SkelEvent> events;
    for (size_t t = 0; t < state->tracks.size(); ++t) {
        SkelTrackEntry* entry = state->tracks[t];
        if (!entry) continue;
        float d = delta * state->timeScale * entry->timeScale;
        // The old entry runs on at the new one's speed while it fades, and its key events are not
        // reported.
        if (SkelTrackEntry* from = entry->mixingFrom) {
            from->lastTrackTime = from->trackTime;
            from->trackTime += d;
            entry->mixTime += d;
        }
        // The listener runs script that may start another animation here, and the
        // new entry may be made where the old one was freed.
        const uint64_t serial = entry->serial;
        // Compares the track's present pointer first and then reads the serial through it, so the
        // old entry, which may be freed by now, is not read. It has to be asked after each notice
        // before entry is used again.
        const auto replaced = [state, t, entry, serial] {
            const SkelTrackEntry* now = state->tracks[t];
            return now != entry || now->serial != serial;
        };
        float last = entry->lastTrackTime;
        // A negative last time marks an entry that has not played yet, so the start notice goes
        // out once, before any of its events.
        if (last < 0) SkelState_Notify(state, SKEL_EVENT_START, entry, nullptr);
        if (replaced()) continue;
        entry->trackTime += d;
        events.clear();
        const SkelAnimation* anim = entry->animation;
        SkelState_CollectEvents(state->data->data, anim, last, entry->trackTime, entry->loop, &events);
        // Set before the events go out, so that an animation started by a listener sees this entry
        // as having played and can mix from it.
        entry->lastTrackTime = entry->trackTime;
        for (const SkelEvent& e : events) {
            // Once the entry is replaced its remaining events are dropped.
            if (replaced()) break;
            SkelState_Notify(state, SKEL_EVENT_EVENT, entry, &e);
        }
        if (replaced() || !anim || anim->duration <= 0) continue;
        float dur = anim->duration;
        // Whole laps compared as floats: a lap count past the 64-bit range has no integer.
        bool complete = entry->loop ? std::trunc(entry->trackTime / dur) > std::trunc(std::fmax(last, 0.0f) / dur)
                                    : (entry->trackTime >= dur && (last < 0 || last < dur));
        // Looping, this is sent when the lap count rises: going from 3.9 to 5 with duration 2
        // takes it from 1 to 2. Several laps in one update give one notice. Without looping it is
        // sent once, on the update that reaches the end.
        if (complete) SkelState_Notify(state, SKEL_EVENT_COMPLETE, entry, nullptr);
    }
}

// Applies the tracks in index order, so a higher track overrides a lower one where both key a
// property. Run Skel_UpdateWorldTransform afterwards to bring the matrices up to date.
void SkelState_Apply(SkelState* state, Skel* skeleton)
{
    if (!state || !skeleton) return;
    for (size_t t = 0; t < state->tracks.size(); ++t) {
        SkelTrackEntry* entry = state->tracks[t];
        if (!entry) continue;
        SkelState_ApplyEntry(entry, skeleton, 1);
        // A finished mix has been applied in full once: the old entry goes.
        if (entry->mixingFrom && entry->mixTime >= entry->mixDuration) {
            SkelTrackEntry* from = entry->mixingFrom;
            // Detached first, so a listener does not meet the dying entry through the current one.
            // Its interruption was already reported when the mix began, hence false below.
            entry->mixingFrom = nullptr;
            SkelState_DisposeEntry(state, from, false);
        }
    }
}

// The position within the animation, wrapped or held at the end, where trackTime itself keeps
// growing. Null gives 0.
float SkelTrackEntry_AnimationTime(const SkelTrackEntry* entry)
{
    if (!entry) return 0;
    return SkelState_LocalTime(entry->animation, entry->trackTime, entry->loop);
}

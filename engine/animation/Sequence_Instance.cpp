/*
 * Keeps the table of live sequence instances and advances them one update at a time. An update
 * moves the head, wraps it by the loop mode, then walks the tracks into a matching tree of nodes
 * holding parameter values and matrices. Nested sequences go through the same walk at their own
 * local time, and a shared context carries the world matrix and the path down it. An update can
 * end instances, so destruction parks them in a second list until the last hold ends. The key
 * searches by position rely on keys sorted by frame.
 */
#include "animation/Sequence_Instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "objects/Instance.h"
#include "render/Graphics_MatrixMath.h"

// ---------------------------------------------------------------------------
// The live-instance table

namespace {

// An instance's index is its slot here. Destroying leaves a null slot for reuse, so a walk over
// the table has to test each entry.
std::vector<std::unique_ptr<CSequenceInstance>> s_instances;
int32_t s_instanceCount = 0;
// Counts creations, not live instances. Two instances that use the same slot one after the other
// differ by serial, which is how a saved index is checked against the instance it meant.
uint32_t s_instanceSerial = 0;
// Instances destroyed under a hold, freed when the last hold ends.
int32_t s_holds = 0;
// Still owned but no longer reachable by index, so SequenceInstance_IsLive is false for them while
// pointers to them stay readable.
std::vector<std::unique_ptr<CSequenceInstance>> s_retired;

}  // namespace

// The table keeps ownership; the caller gets a plain pointer that lasts until the instance is
// destroyed and no hold is open.
CSequenceInstance* SequenceInstance_Create()
{
    const size_t at = SequenceTable_FreeSlot(s_instances);
    s_instances[at] = std::make_unique<CSequenceInstance>();
    s_instances[at]->index = static_cast<int32_t>(at);
    s_instances[at]->serial = ++s_instanceSerial;
    ++s_instanceCount;
    return s_instances[at].get();
}

CSequenceInstance* SequenceInstance_Get(int32_t index)
{
    // A negative or too large index gives null, and so does a slot emptied by a destroy, so
    // callers may pass an index saved earlier.
    if (index < 0 || static_cast<size_t>(index) >= s_instances.size()) return nullptr;
    return s_instances[static_cast<size_t>(index)].get();
}

bool SequenceInstance_IsLive(const CSequenceInstance* instance)
{
    // Reads the index through the pointer, so the memory must still exist. Code that runs events
    // between taking a pointer and testing it opens a SequenceInstanceHold first.
    return instance != nullptr && SequenceInstance_Get(instance->index) == instance;
}

SequenceInstanceHold::SequenceInstanceHold() { ++s_holds; }

SequenceInstanceHold::~SequenceInstanceHold()
{
    // Holds nest by count. An inner one ending frees nothing, as an outer caller may still use a
    // retired instance.
    if (--s_holds == 0) s_retired.clear();
}

void SequenceInstance_Destroy(CSequenceInstance* instance)
{
    if (!SequenceInstance_IsLive(instance)) return;
    // Declared before retire and so destructed after it: the instance has moved to s_retired when
    // this hold ends, and with no outer hold it is freed right there.
    SequenceInstanceHold hold;
    // Retired once its tracks are released, also when a destroy there raised
    // a report; the Destroy events of its game instances may have ended it
    // already.
    struct Retire {
        CSequenceInstance* instance;
        ~Retire()
        {
            if (!SequenceInstance_IsLive(instance)) return;
            // Moving the pointer out leaves the slot null, which ends the instance's life for
            // index lookups without freeing it.
            s_retired.push_back(std::move(s_instances[static_cast<size_t>(instance->index)]));
            --s_instanceCount;
        }
    } retire{instance};
    // The Destroy events of its game instances make no new ones for it.
    instance->releasing = true;
    SequenceInstance_ReleaseTracks(instance);
}

int32_t SequenceInstance_Count() { return s_instanceCount; }
// The bound for walking indices, empty slots included. With three created and the middle one
// destroyed, the count is 2 and this is still 3.
int32_t SequenceInstance_Capacity() { return static_cast<int32_t>(s_instances.size()); }

// Frees live and retired instances directly, without the track release SequenceInstance_Destroy
// does. The serial counter runs on, so serials saved earlier do not match instances made later.
void SequenceInstance_FreeAll()
{
    s_instances.clear();
    s_retired.clear();
    s_instanceCount = 0;
}

namespace {

// Appends depth first, a track before its subtracks, so one flat list covers the whole hierarchy.
void SeqInstance_CollectTracks(const std::vector<std::unique_ptr<CSequenceTrack>>& tracks,
                            std::vector<const CSequenceTrack*>& out)
{
    for (const auto& t : tracks) {
        out.push_back(t.get());
        SeqInstance_CollectTracks(t->tracks, out);
    }
}

// Clears the pointers but keeps the nodes. Children are visited even under a node just cleared,
// since deeper nodes may refer to the same tracks or sequence.
void SeqInstance_ForgetNodes(std::vector<std::unique_ptr<SequenceEvalNode>>& nodes, const CSequence* seq,
                       const std::vector<const CSequenceTrack*>& tracks)
{
    for (auto& n : nodes) {
        if (!n) continue;
        if (n->nested == seq) n->nested = nullptr;
        if (std::find(tracks.begin(), tracks.end(), n->track) != tracks.end()) n->track = nullptr;
        SeqInstance_ForgetNodes(n->children, seq, tracks);
    }
}

}  // namespace

// Must run while the sequence still has its tracks, because the list of pointers to drop is
// collected from them.
void SequenceInstance_ForgetSequence(const CSequence* seq)
{
    if (seq == nullptr) return;
    std::vector<const CSequenceTrack*> tracks;
    SeqInstance_CollectTracks(seq->tracks, tracks);
    // Instances ended under a hold keep their nodes till it ends, and
    // scripts may still read them.
    for (auto* table : {&s_instances, &s_retired})
        for (auto& inst : *table)
            if (inst) SeqInstance_ForgetNodes(inst->tree, seq, tracks);
}

void SequenceInstance_ForgetTrack(const CSequenceTrack* track)
{
    if (track == nullptr) return;
    const std::vector<const CSequenceTrack*> tracks{track};
    // Passing a null sequence leaves the nested pointers as they are, so the track pointers alone
    // are dropped here.
    for (auto* table : {&s_instances, &s_retired})
        for (auto& inst : *table)
            if (inst) SeqInstance_ForgetNodes(inst->tree, nullptr, tracks);
}

void SequenceInstance_Pause(CSequenceInstance* instance)
{
    // Pausing twice does nothing the second time, so the voices and track instances are touched
    // once per change of state.
    if (instance == nullptr || instance->paused) return;
    instance->paused = true;
    SequenceInstance_PauseVoices(instance, true);
    SequenceInstance_AttachTrackInstances(instance, false);
}

void SequenceInstance_Play(CSequenceInstance* instance)
{
    if (instance == nullptr || !instance->paused) return;
    instance->paused = false;
    SequenceInstance_PauseVoices(instance, false);
}

// ---------------------------------------------------------------------------
// Matrices (row vectors, v' = v x M)

namespace {

void SeqMat_Translate(float m[16], float x, float y)
{
    Matrix_Identity(m);
    m[12] = x;
    m[13] = y;
}

// Appends a transform: with row vectors, what m already holds acts first and by acts after it. The
// product goes through a temporary because m is also an input.
void SeqMat_Apply(float m[16], const float by[16])
{
    float out[16];
    Matrix_Multiply(out, m, by);
    std::memcpy(m, out, sizeof out);
}

}  // namespace

// Appends to m instead of resetting it, so a plain transform needs an identity passed in. The
// order is origin to zero, scale, rotate, move to position. With origin (8,8), scale 2, rotation
// 90 and position (100,50), the point (16,8) goes to (8,0), (16,0), (0,-16) and ends at (100,34).
void SequenceNode_BuildMatrix(float m[16], float px, float py, float sx, float sy, float rotation, float ox, float oy)
{
    float t[16];
    SeqMat_Translate(t, -ox, -oy);
    SeqMat_Apply(m, t);
    Matrix_Identity(t);
    t[0] = sx;
    t[5] = sy;
    SeqMat_Apply(m, t);
    // Degrees, counter-clockwise on screen (y points down).
    const double a = -rotation * 3.14159265358979323846 / 180.0;
    Matrix_Identity(t);
    t[0] = static_cast<float>(std::cos(a));
    t[1] = static_cast<float>(std::sin(a));
    t[4] = -t[1];
    t[5] = t[0];
    SeqMat_Apply(m, t);
    SeqMat_Translate(t, px, py);
    SeqMat_Apply(m, t);
}

// ---------------------------------------------------------------------------
// Keys by position

namespace {

float Store_KeyEnd(const CKeyFrameStore& store, size_t i)
{
    const CSequenceKeyframe& k = *store.keys[i];
    if (!k.stretch) return k.frame + k.length;
    if (i + 1 < store.keys.size()) return store.keys[i + 1]->frame;
    // The last stretched key has no end of its own; the largest float lies past any normal head
    // position.
    return 3.4028235e38f;
}

// The keys whose spans meet the range between from and to; false for none.
bool Store_FindKeysBetween(const CKeyFrameStore& store, float from, float to, float direction, bool inclusive,
                           float length, int32_t& first, int32_t& last)
{
    const int32_t n = store.GetKeyCount();
    if (n == 0) return false;
    const float lo = std::min(from, to), hi = std::max(from, to);
    // Which end of the range counts depends on the direction, so two steps that meet at a frame do
    // not both take a key starting there. Forward from 2 to 5 and then 5 to 8, a key starting at 5
    // belongs to the second step. The inclusive flag adds the sequence's far end, which no
    // following step would cover.
    bool loIncluded, hiIncluded;
    if (direction > 0) {
        loIncluded = true;
        hiIncluded = inclusive && hi == length;
    } else {
        loIncluded = inclusive && lo == 0;
        hiIncluded = true;
    }
    const float firstFrame = store.keys[0]->frame;
    if (hi < firstFrame || (hi == firstFrame && !hiIncluded)) return false;
    const CSequenceKeyframe& lastKey = *store.keys[static_cast<size_t>(n - 1)];
    if (!lastKey.stretch) {
        const float e = lastKey.frame + lastKey.length;
        if (e < lo || (e == lo && !loIncluded)) return false;
    }
    // f becomes the last key starting at or before the low end, l the last one starting before the
    // high end (or on it, when that end counts).
    int32_t f = -1, l = -1;
    for (int32_t i = 0; i < n; ++i) {
        const float fr = store.keys[static_cast<size_t>(i)]->frame;
        if (fr <= lo) f = i;
        if (fr < hi || (hiIncluded && fr == hi)) l = i;
    }
    if (f < 0) f = 0;
    else {
        const float e = Store_KeyEnd(store, static_cast<size_t>(f));
        // That key may be over before the range begins. With keys at 0 and 10, each 1 long, and a
        // range of 3 to 6, f moves on to 1 while l is 0, and the test below reports no key.
        if (e < lo || (e == lo && !loIncluded)) ++f;
    }
    if (l < 0 || f > l) return false;
    // A backward range is returned with first above last, so the caller walks the keys in the
    // order the head met them.
    if (from <= to) first = f, last = l;
    else first = l, last = f;
    return true;
}

}  // namespace

// Unlike Store_KeyEnd, a last stretched key is measured to the end of the sequence: starting at 40
// in a sequence of length 60, it spans 20.
float SequenceStore_KeySpan(const CKeyFrameStore& store, size_t i, float sequenceLength)
{
    const CSequenceKeyframe& k = *store.keys[i];
    if (!k.stretch) return k.length;
    return (i + 1 < store.keys.size() ? store.keys[i + 1]->frame : sequenceLength) - k.frame;
}

int32_t SequenceStore_FindActiveKey(const CKeyFrameStore& store, float p, float length)
{
    const int32_t n = store.GetKeyCount();
    for (int32_t i = n - 1; i >= 0; --i) {
        const float f = store.keys[static_cast<size_t>(i)]->frame;
        if (f <= p) {
            if (p < Store_KeyEnd(store, static_cast<size_t>(i))) return i;
            // The latest key started by p decides alone. If it is already over, p lies in a gap,
            // and earlier keys are not searched.
            break;
        }
    }
    // Spans exclude their end, so a head resting exactly on the sequence's length would find
    // nothing; a last key that ends there still counts as active.
    if (n > 0 && p == length && Store_KeyEnd(store, static_cast<size_t>(n - 1)) == length) return n - 1;
    return -1;
}

// P is the previous head, C the current one, D the direction after the step and L the sequence
// length. A step that wraps or bounces crosses two stretches, so up to two index ranges are
// filled, in crossing order; unused entries stay -1. Forward looping from 58 to 2 with length 60
// searches 58 to 60, then 0 to 2.
bool SequenceStore_GetKeysInRange(const CKeyFrameStore& store, int32_t mode, float step, float L, float P, float C,
                                  float D, int32_t start[2], int32_t end[2], bool inclusive, bool wrapped)
{
    start[0] = start[1] = end[0] = end[1] = -1;
    int32_t filled = 0;
    auto range = [&](float from, float to, float dir, bool incl, float length) {
        int32_t a = -1, b = -1;
        if (filled < 2 && Store_FindKeysBetween(store, from, to, dir, incl, length, a, b)) {
            start[filled] = a;
            end[filled] = b;
            ++filled;
        }
    };
    // Step is the inverse of the head's advance, so this gives back how far a full step moves.
    const float R = step > 0 ? 1.0f / step : 0.0f;
    switch (mode) {
    case 0: range(P, C, D, inclusive, L); break;
    case 1:
        if (D > 0) {
            if (!wrapped && P <= C) range(P, C, D, inclusive, L);
            else {
                // A head that stood exactly on the end had the keys there counted by the step that
                // reached it, as the range includes L. Searching from L to L would count them
                // again.
                if (!(inclusive && P == L)) range(P, L, D, inclusive, L);
                range(0, C, D, inclusive, L);
            }
        } else {
            if (!wrapped && C <= P) range(P, C, D, inclusive, L);
            else {
                if (!(inclusive && P == 0)) range(P, 0, D, inclusive, L);
                range(L, C, D, inclusive, L);
            }
        }
        break;
    case 2:
        if (D > 0) {
            // A bounce shows as a move shorter than a full step, with a little slack for rounding.
            // With an advance of 1, going from 0.4 to 0.6 covers just 0.2, so it is searched as
            // 0.4 down to 0 and then 0 up to 0.6.
            if (!wrapped && P <= C && C - P >= 0.99f * R) range(P, C, D, false, -1);
            else {
                // This leg leaves out the turning point and the next one includes it, so a key
                // starting at 0 is found once for the bounce.
                if (!(inclusive && P <= 0)) range(P, 0, -D, false, -1);
                range(0, C, D, inclusive, L);
            }
        } else {
            if (!wrapped && C <= P && P - C >= 0.99f * R) range(P, C, D, false, -1);
            else {
                if (!(inclusive && P >= L)) range(P, L, -D, false, -1);
                range(L, C, D, inclusive, L);
            }
        }
        break;
    default: break;
    }
    return filled > 0;
}

// ---------------------------------------------------------------------------
// Evaluation

namespace {

constexpr int32_t kMaxNesting = 16;

// The lowest byte goes to out[0], each scaled to 0..1: 0xFF804000 gives about 0, 0.25, 0.5 and 1.
void Colour_Unpack(uint32_t c, float out[4])
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((c >> (8 * i)) & 0xFFu) / 255.0f;
}

void Node_EvaluateParameters(CSequenceTrack& track, float head, float prev, float length, SequenceEvalNode& node,
                             int32_t inherit)
{
    // The bits still set mark parameters whose creation-track value was read earlier and is kept.
    // The origin's bit (0x10000) is masked out because the origin is reset to zero below and must
    // be read again at each evaluation.
    int32_t m = node.creationMask & inherit & ~0x10000;
    node.setMask = 0;
    node.valueFlags = 0;
    node.xorigin = node.yorigin = 0;
    for (const auto& sp : track.tracks) {
        CSequenceTrack& s = *sp;
        if (!s.IsParameter() && s.type != SEQTRACK_BOOL && s.type != SEQTRACK_STRING) continue;
        if (!s.IsEnabled()) continue;
        // The subtype picks the bit that Node_Compose tests: 10 gives 0x400, the multiply colour.
        const int32_t b = static_cast<int32_t>(1u << (static_cast<uint32_t>(s.subType) % 32));
        // An ordinary track ends the keeping of a creation value, so this parameter follows the
        // head from now on.
        if (!s.creationTrack) m &= ~b;
        else {
            // Read once already: the node's value stays, with its parent's share composed in. The
            // setMask bit stays clear, so Node_Compose does not multiply that share in a second
            // time through its own-value branch.
            if (m & b) continue;
            if (!(node.setMask & b)) m |= b;
        }
        // An ordinary track listed earlier has set this parameter, and a creation track does not
        // replace it.
        if (s.creationTrack && (node.setMask & b)) continue;
        float v0 = 0, v1 = 0;
        uint32_t colour = 0;
        const bool real = s.type == SEQTRACK_REAL;
        auto get = [&](int32_t row, float& out) { return SequenceTrack_GetParameterValue(&s, row, head, length, &out, nullptr); };
        bool applied = false;
        switch (s.subType) {
        case 5: if (real && get(0, v0)) node.gain = v0, applied = true; break;
        case 6: if (real && get(0, v0)) node.pitch = v0, applied = true; break;
        case 7: if (real && get(0, v0)) node.falloff = v0, applied = true; break;
        case 8: if (get(0, v0)) node.rotation = v0, applied = true; break;
        case 9:
        case 10: {
            float* dst = s.subType == 9 ? node.colourAdd : node.colourMultiply;
            if (s.type == SEQTRACK_COLOUR) {
                // Without a value the colour falls back to the neutral one, zero for add and white
                // for multiply. Colours therefore count as set whenever their track is enabled.
                if (!SequenceTrack_GetParameterValue(&s, 0, head, length, nullptr, &colour))
                    colour = s.subType == 9 ? 0u : 0xFFFFFFFFu;
            } else {
                colour = s.subType == 9 ? 0u : 0xFFFFFFFFu;
            }
            Colour_Unpack(colour, dst);
            applied = true;
            break;
        }
        // Both rows must give a value or neither is used. When one is missing the node keeps its
        // earlier position and the bit stays clear.
        case 14: if (get(0, v0) && get(1, v1)) node.posx = v0, node.posy = v1, applied = true; break;
        case 15: if (get(0, v0) && get(1, v1)) node.scalex = v0, node.scaley = v1, applied = true; break;
        case 16:
            // An offset from the sprite's (nested sequence's) own origin,
            // which the kind step adds; only a script's origin replaces it.
            if (get(0, v0) && get(1, v1)) node.xorigin = v0, node.yorigin = v1, applied = true;
            break;
        case 17:
            if (real && get(0, v0)) {
                node.imageSpeed = v0, applied = true;
                node.valueFlags |= 4;
                // -1 means no frame was computed, which remains so when no key is active or the
                // integration fails.
                node.computedFrame = node.priorComputedFrame = -1;
                // Graphic and instance tracks: the frames elapsed under the
                // image speed since their active key began, at the head and
                // at the previous head (the key's start when it lay before
                // it), which a graphic track's sprite messages run between.
                if (track.type == SEQTRACK_GRAPHIC || track.type == SEQTRACK_INSTANCE) {
                    const CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(&track);
                    const int32_t a = store ? SequenceStore_FindActiveKey(*store, head, length) : -1;
                    if (a >= 0) {
                        const auto i = static_cast<size_t>(a);
                        const float from = store->keys[i]->frame;
                        // The end limits the previous head after a loop. With a key from 0 to 20
                        // and a previous head of 58, the integral stops at 20.
                        const float end = from + SequenceStore_KeySpan(*store, i, length);
                        if (SequenceTrack_Integrate(&s, 0, from, head, &node.computedFrame))
                            SequenceTrack_Integrate(&s, 0, from, std::min(std::max(prev, from), end),
                                                    &node.priorComputedFrame);
                    }
                }
            }
            break;
        case 18:
            if (real && get(0, v0)) {
                node.imageIndex = v0, applied = true;
                node.valueFlags |= 8;
            }
            break;
        case 20:
            if (real && get(0, v0) && get(1, v1)) node.frameSizeX = v0, node.frameSizeY = v1, applied = true;
            break;
        case 21: if (real && get(0, v0)) node.characterSpacing = v0, applied = true; break;
        case 22: if (real && get(0, v0)) node.lineSpacing = v0, applied = true; break;
        case 23: if (real && get(0, v0)) node.paragraphSpacing = v0, applied = true; break;
        default: break;
        }
        // Set after a value was really stored, since Node_Compose combines or copies depending on
        // this bit.
        if (applied) node.setMask |= b;
    }
    node.creationMask = m & inherit & ~0x10000;
}

// A value the parent alone set is copied; one the node set is combined with the parent's, whether
// or not the parent's bit is set. Gain 0.5 under gain 0.5 gives 0.25, while image index 2 under 3
// gives 5. It writes in place, so it must follow a fresh evaluation or the parent's share would
// build up. Position, scale and rotation are left to the matrices.
void Node_Compose(SequenceEvalNode& n, const SequenceEvalNode& p)
{
    auto only = [&](int32_t bit) { return (p.setMask & bit) && !(n.setMask & bit); };
    auto has = [&](int32_t bit) { return (n.setMask & bit) != 0; };
    for (int i = 0; i < 4; ++i) {
        if (only(0x400)) n.colourMultiply[i] = p.colourMultiply[i];
        else if (has(0x400)) n.colourMultiply[i] *= p.colourMultiply[i];
        if (only(0x200)) n.colourAdd[i] = p.colourAdd[i];
        else if (has(0x200)) n.colourAdd[i] += p.colourAdd[i];
    }
    struct {
        int32_t bit;
        float SequenceEvalNode::*v;
        bool add;
    } const rows[] = {{0x20, &SequenceEvalNode::gain, false},
                      {0x40, &SequenceEvalNode::pitch, false},
                      {0x80, &SequenceEvalNode::falloff, false},
                      {0x20000, &SequenceEvalNode::imageSpeed, false},
                      {0x40000, &SequenceEvalNode::imageIndex, true}};
    for (const auto& r : rows) {
        if (only(r.bit)) n.*r.v = p.*r.v;
        else if (has(r.bit)) n.*r.v = r.add ? n.*r.v + p.*r.v : n.*r.v * p.*r.v;
    }
    // The merged mask lets values reach grandchildren even through a node that set nothing itself.
    n.setMask |= p.setMask;
}

float Sequence_LoopLocal(const CSequence& d, float n, float& q)
{
    const float L = d.length;
    switch (d.loopMode) {
    // The inner max keeps the clamp's bounds in order when the length is negative.
    case 0: return std::clamp(n, 0.0f, std::max(L, 0.0f));
    case 1:
        // fmod keeps the sign of its first argument, hence the second pass: with length 60, -5
        // becomes 55 and 130 becomes 10.
        if ((n < 0 || n >= L) && L > 0) n = std::fmod(std::fmod(n, L) + L, L);
        // Before the start of an endless sequence the wrap gives no number.
        return std::isfinite(n) ? n : 0.0f;
    case 2: {
        bool finished = false, wrapped = false;
        Sequence_WrapHeadPosition(&d, n, q, finished, wrapped);
        return n;
    }
    default: return n;
    }
}

// Declared ahead because this function and Sequence_EvaluateNested call each other.
void Sequence_EvaluateTrackList(SequenceEvalContext& cx, const CSequence& seq,
                                std::vector<std::unique_ptr<SequenceEvalNode>>& slot, SequenceEvalNode* parent,
                                const CSequenceTrack* parentTrack,
                                const std::vector<std::unique_ptr<CSequenceTrack>>& tracks, float head, float prev,
                                float direction, bool force, int32_t depth);

// A sequence track: the key under the head gives the nested sequence, played
// at its own local time as the node's children.
void Sequence_EvaluateNested(SequenceEvalContext& cx, const CSequence& seq, SequenceEvalNode& node, CSequenceTrack& t,
                             float head, float prev, int32_t phase, bool changed, int32_t depth)
{
    // Called twice per visit. Phase 0 adds the nested sequence's origin before the node's matrix
    // is built; phase 1 evaluates the nested tracks once that matrix is in the world transform.
    // Clearing first leaves no nested sequence behind when the head is outside the keys.
    if (phase == 1) {
        node.nested = nullptr;
        node.nestedIndex = -1;
    }
    CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(&t);
    if (store == nullptr) return;
    // The head's whole frame, kept as a float: a head past the int32 range
    // (or not a number) has no integer of its own.
    const float h = std::trunc(head);
    for (size_t i = 0; i < store->keys.size(); ++i) {
        const CSequenceKeyframe& k = *store->keys[i];
        const CTrackKey* key = k.FirstChannelKey();
        CSequence* d = key ? Sequence_Get(key->sequenceIndex) : nullptr;
        if (d == nullptr) continue;
        const float H = SequenceStore_KeySpan(*store, i, seq.length);
        // Written as a negated test so that a head that is not a number matches no key and is
        // skipped.
        if (!(k.frame <= h && h < k.frame + H)) continue;
        if (phase == 0) {
            if (changed && !(node.valueFlags & 1)) node.xorigin += d->xorigin;
            if (changed && !(node.valueFlags & 2)) node.yorigin += d->yorigin;
            continue;
        }
        // A sequence that contains itself, directly or through others, stops
        // at the nesting guard.
        if (depth >= kMaxNesting || cx.nestedLeft <= 0) return;
        // Depth limits a single chain of nesting, while this budget is shared by the whole update,
        // so sequences that branch at several levels cannot multiply without bound.
        --cx.nestedLeft;
        node.nested = d;
        node.nestedIndex = d->index;
        float n = std::clamp(head, k.frame, k.frame + H) - k.frame;
        float o = std::clamp(prev, k.frame, k.frame + H) - k.frame;
        float p = 1.0f;
        // Converts outer frames into nested ones. With an outer speed of 60 per second and a
        // nested speed of 30, p is 0.5, so 10 frames into the key is local time 5. An outer speed
        // of 0 keeps the factor 1 and avoids the division.
        if (seq.playbackSpeed != 0) {
            p = d->playbackSpeed;
            if (seq.playbackSpeedType == 0) p /= seq.playbackSpeed;
        }
        n *= p;
        o *= p;
        // The previous local time is placed in the nested sequence as the
        // head is: left unwrapped, every step after the first loop would look
        // like a step backwards there and restart its voices each frame.
        float oq = 1.0f;
        o = Sequence_LoopLocal(*d, o, oq);
        // A ping-pong bounce gives the way a forward step runs in the round
        // it lands in; a step backwards runs the other way there.
        float q = 1.0f;
        n = Sequence_LoopLocal(*d, n, q);
        if (head < prev) q = -q;
        cx.path.insert(cx.path.end(), {&k, key, d});
        Sequence_EvaluateTrackList(cx, *d, node.children, &node, &t, d->tracks, n, o, q, changed, depth + 1);
        // Removes exactly the three entries added above, so the next key or sibling track starts
        // from the same path.
        cx.path.resize(cx.path.size() - 3);
    }
}

void Sequence_EvaluateTrackList(SequenceEvalContext& cx, const CSequence& seq,
                                std::vector<std::unique_ptr<SequenceEvalNode>>& slot, SequenceEvalNode* parent,
                                const CSequenceTrack* parentTrack,
                                const std::vector<std::unique_ptr<CSequenceTrack>>& tracks, float head, float prev,
                                float direction, bool force, int32_t depth)
{
    // Nodes are matched to tracks by their order among the tracks that have one. A node can
    // therefore pass to another track when the list changes, which is why its track pointer is
    // written at each visit.
    size_t at = 0;
    for (const auto& tp : tracks) {
        CSequenceTrack& t = *tp;
        if (!SequenceTrack_HasNode(t)) continue;
        if (at == slot.size()) {
            // Nodes are allocated one by one, so parent pointers and references to them survive
            // the vector growing.
            slot.push_back(std::make_unique<SequenceEvalNode>());
            slot.back()->parent = parent;
        }
        SequenceEvalNode& node = *slot[at++];
        node.track = &t;
        cx.path.push_back(&t);
        // An unchanged head keeps the parameters and the matrix. The track's own work below still
        // runs on each visit, and force carries a parent's re-evaluation down to its children.
        const bool changed = force || node.evaluatedHead != head;
        if (changed) {
            // Lets a child keep a creation value where the parent set nothing or holds a creation
            // value too. Where an ordinary parent track changes the parameter, the child must read
            // its own again, because the stored one already has the parent's old share in it.
            const int32_t inherit = parent ? (~parent->setMask | parent->creationMask) : ~0;
            Node_EvaluateParameters(t, head, prev, seq.length, node, inherit);
            node.evaluatedHead = head;
        }
        if (t.type == SEQTRACK_GRAPHIC) {
            // Reset on each visit, so a gap between keys or a sprite that no longer exists leaves
            // no sprite on the node.
            node.spriteIndex = -1;
            CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(&t);
            const int32_t a = store ? SequenceStore_FindActiveKey(*store, head, seq.length) : -1;
            const CTrackKey* key = a >= 0 ? store->keys[static_cast<size_t>(a)]->FirstChannelKey() : nullptr;
            if (key && g_pSpriteExists && g_pSpriteExists(key->spriteIndex)) {
                node.spriteIndex = key->spriteIndex;
                // The sprite's origin joins the origin parameter only right
                // after the parameters reset it, so it never accumulates.
                SpriteMetrics metrics;
                if (changed && g_pSpriteGetMetrics && g_pSpriteGetMetrics(key->spriteIndex, &metrics)) {
                    if (!(node.valueFlags & 1)) node.xorigin += static_cast<float>(metrics.originX);
                    if (!(node.valueFlags & 2)) node.yorigin += static_cast<float>(metrics.originY);
                }
                SequencePlay_GraphicMessages(cx, seq, node, *store, a, head, prev, direction);
            }
        } else if (t.type == SEQTRACK_SEQUENCE) {
            Sequence_EvaluateNested(cx, seq, node, t, head, prev, 0, changed, depth);
        }
        if (changed) {
            Matrix_Identity(node.matrix);
            SequenceNode_BuildMatrix(node.matrix, node.posx, node.posy, node.scalex, node.scaley, node.rotation,
                                     node.xorigin, node.yorigin);
            if (parent) {
                // The parent's matrix begins by subtracting its origin. Adding that origin here
                // cancels it, so the child is placed relative to the parent's origin point; with
                // the trait bit set, it is measured from the parent's own zero instead.
                if (!(parentTrack && (parentTrack->traits & 1))) {
                    float tr[16];
                    SeqMat_Translate(tr, parent->xorigin, parent->yorigin);
                    SeqMat_Apply(node.matrix, tr);
                }
                Node_Compose(node, *parent);
            }
        }
        float saved[16];
        std::memcpy(saved, cx.world, sizeof saved);
        // The node's matrix acts first, then everything above it. The track's work and its
        // children see this product, and the saved copy is put back for the next sibling.
        Matrix_Multiply(cx.world, node.matrix, saved);
        switch (t.type) {
        case SEQTRACK_AUDIO: SequencePlay_Audio(cx, seq, node, t, head, prev, direction); break;
        case SEQTRACK_SEQUENCE: Sequence_EvaluateNested(cx, seq, node, t, head, prev, 1, changed, depth); break;
        case SEQTRACK_INSTANCE: SequencePlay_Instance(cx, seq, node, t, head); break;
        case SEQTRACK_PARTICLE: SequencePlay_Particle(cx, seq, t, head); break;
        default: break;
        }
        // Subtracks share this sequence's head and length, so the time is passed on unchanged and
        // the nesting depth does not grow.
        if (!t.tracks.empty())
            Sequence_EvaluateTrackList(cx, seq, node.children, &node, &t, t.tracks, head, prev, direction, changed,
                                       depth);
        std::memcpy(cx.world, saved, sizeof saved);
        cx.path.pop_back();
    }
}

}  // namespace

void SequenceInstance_Update(CSequenceInstance* inst, SequenceElementView& element, bool drawOnly, double fps)
{
    if (inst == nullptr) return;
    // Pending change bits force an update even when the instance is paused, finished or just being
    // drawn. Without them a paused instance still gets its first update, which sets it up.
    if (element.changeBits == 0 && (drawOnly || (inst->paused && inst->started) || inst->finished)) return;
    // The work below can end this very instance; the hold keeps its memory valid until the
    // function returns.
    SequenceInstanceHold hold;
    inst->wrapped = false;
    if (!inst->started) {
        // A failed set-up returns before started is set, so the next update tries again from the
        // beginning.
        if (!SequenceInstance_SetupTrackInstances(inst, -1, -1, element.layerId)) return;
        SequenceInstance_PrepareAudioTracks(inst);
    } else if (inst->prepareAgain) {
        if (!SequenceInstance_SetupTrackInstances(inst, -1, -1, element.layerId)) return;
    }
    inst->prepareAgain = false;
    inst->started = true;
    CSequence* seq = Sequence_Get(inst->sequenceIndex);
    if (seq == nullptr) return;
    // Taken on draw-only updates as well, so previous and current head are equal there unless the
    // wrap moves the head.
    inst->previousHeadPosition = inst->headPosition;
    if (!drawOnly) inst->fps = fps;
    if (!drawOnly && !inst->paused && !inst->finished) {
        float rate = seq->playbackSpeed;
        // Speed type 0 is in frames per second: 30 at 60 fps advances 0.5 per step. A frame rate
        // of 0 or less stops the head instead of dividing by it.
        if (seq->playbackSpeedType == 0) rate = fps > 0 ? static_cast<float>(seq->playbackSpeed / fps) : 0.0f;
        // A step that is no number (a speed scale or speed of NaN) would leave
        // a head no later step or wrap could place again: the head stays.
        const float step = inst->speedScale * inst->headDirection * rate;
        if (!std::isnan(step)) inst->headPosition += step;
    }
    bool finished = false, wrapped = false;
    // A negative speed scale or playback speed (not both) runs the head
    // against its direction.
    Sequence_WrapMovingHead(seq, inst->headPosition, inst->headDirection, inst->speedScale * seq->playbackSpeed < 0,
                            finished, wrapped);
    // Key collection reads this after the update, to tell a wrapped step from one that ran
    // straight through.
    inst->wrapped = wrapped;
    SequenceEvalContext cx;
    cx.inst = inst;
    cx.element = &element;
    const SequenceElementView& e = element;
    if (seq->xorigin != 0 || seq->yorigin != 0 || e.x != 0 || e.y != 0 || e.angle != 0 || e.xscale != 1 ||
        e.yscale != 1 || e.layerX != 0 || e.layerY != 0)
        SequenceNode_BuildMatrix(cx.world, e.x + e.layerX, e.y + e.layerY, e.xscale, e.yscale, e.angle, seq->xorigin,
                                 seq->yorigin);
    // The tracks run the way the head moves: a negative speed scale (or
    // playback speed) plays it against its direction, and an audio voice
    // started for the head direction would restart on every such step.
    float travel = inst->headDirection;
    if (inst->speedScale * seq->playbackSpeed < 0) travel = -travel;
    // Force is false at the top, so nodes whose head has not moved keep their values; the root
    // nodes have no parent to inherit from.
    Sequence_EvaluateTrackList(cx, *seq, inst->tree, nullptr, nullptr, seq->tracks, inst->headPosition,
                               inst->previousHeadPosition, travel, false, 0);
    // Done after the evaluation, so the tracks have been placed at the final head before their
    // instances are detached and the voices stopped.
    if (finished) {
        SequenceInstance_AttachTrackInstances(inst, false);
        SequenceInstance_StopVoices(inst);
    }
    // Assigned on each full update, not just raised, so a finished instance whose head was moved
    // back can play on.
    inst->finished = finished;
    // Cleared at the very end: the early returns above leave the bits set, and the changes stay
    // pending for the next update.
    element.changeBits = 0;
}

/*
 * Keeps the tables of live sequences and tracks, resolves links between tracks, and brings a
 * playback head back within its sequence's length. Tracks enter and leave their table in their
 * constructor and destructor, and links are stored as track indexes, so a link to a destroyed
 * track finds nothing. Sequences are owned by the slots of a vector, and a sequence's index is its
 * slot. Creating, destroying or renaming one must invalidate the name index, and destruction also
 * advances a change counter for track lists.
 */
#include "animation/Sequence.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <unordered_map>

#include "data/AssetNameIndex.h"

const char* const g_SequenceEventNames[SEQEVENT_COUNT] = {
    "event_create",   "event_destroy",    "event_clean_up",     "event_step",
    "event_step_begin", "event_step_end", "event_async_system", "event_broadcast_message"};

// ---------------------------------------------------------------------------
// Tracks

namespace {

// Holds plain pointers and owns nothing; the tracks' destructor keeps it free of dead entries.
std::unordered_map<int32_t, CSequenceTrack*> s_trackTable;
// Only ever counts up, even across Sequence_FreeAll, so a link left over from a destroyed track
// does not land on a newer one.
int32_t s_nextTrackIndex = 0;

}  // namespace

SequenceKeyClass SequenceTrack_KeyClass(int32_t type)
{
    switch (type) {
    case SEQTRACK_GRAPHIC: return SEQKEY_GRAPHIC;
    case SEQTRACK_AUDIO: return SEQKEY_AUDIO;
    case SEQTRACK_REAL: return SEQKEY_REAL;
    case SEQTRACK_COLOUR: return SEQKEY_COLOUR;
    case SEQTRACK_BOOL: return SEQKEY_BOOL;
    case SEQTRACK_STRING: return SEQKEY_STRING;
    case SEQTRACK_SEQUENCE: return SEQKEY_SEQUENCE;
    case SEQTRACK_SPRITEFRAMES: return SEQKEY_SPRITEFRAMES;
    case SEQTRACK_INSTANCE: return SEQKEY_INSTANCE;
    case SEQTRACK_TEXT: return SEQKEY_TEXT;
    case SEQTRACK_PARTICLE: return SEQKEY_PARTICLE;
    default: return SEQKEY_NONE;
    }
}

// Types without keyframes are accepted by range, which relies on the enumerators from
// SEQTRACK_CLIPMASK to SEQTRACK_GROUP staying contiguous.
bool SequenceTrack_IsType(int32_t type)
{
    return SequenceTrack_KeyClass(type) != SEQKEY_NONE || (type >= SEQTRACK_CLIPMASK && type <= SEQTRACK_GROUP);
}

CSequenceTrack::CSequenceTrack(int32_t trackType)
    : CSequenceBaseClass(SEQKIND_TRACK), trackIndex(s_nextTrackIndex++), type(trackType)
{
    const SequenceKeyClass cls = SequenceTrack_KeyClass(trackType);
    // A type without a key class leaves the store null, so users of SequenceTrack_GetKeyframeStore
    // must expect null.
    if (cls != SEQKEY_NONE) store = std::make_unique<CKeyFrameStore>(cls);
    s_trackTable[trackIndex] = this;
}

CSequenceTrack::~CSequenceTrack()
{
    // Runs in the destructor's body because the members, and with them the curves, are still alive
    // at this point.
    for (const auto& c : ownedCurves) AnimCurve_Destroy(c.get());
    s_trackTable.erase(trackIndex);
}

int32_t SequenceTrack_NextIndex() { return s_nextTrackIndex; }

CSequenceTrack* SequenceTrack_Find(int32_t trackIndex)
{
    auto it = s_trackTable.find(trackIndex);
    return it == s_trackTable.end() ? nullptr : it->second;
}

CSequenceTrack* SequenceTrack_GetLinkedTrack(const CSequenceTrack* track)
{
    if (track == nullptr) return nullptr;
    auto it = track->tags.find(SEQTAG_LINK);
    return it == track->tags.end() ? nullptr : SequenceTrack_Find(it->second.linkedIndex);
}

// Returns the last track of the chain: the track itself if it has no link or its target is gone.
// With A and B linked to each other, the walk from A makes 64 moves and ends on A.
CSequenceTrack* SequenceTrack_FollowLinks(CSequenceTrack* track)
{
    // A chain of links that comes back on itself ends after a bounded walk.
    for (int32_t depth = 0; track && depth < 64; ++depth) {
        CSequenceTrack* next = SequenceTrack_GetLinkedTrack(track);
        if (next == nullptr) break;
        track = next;
    }
    return track;
}

// A linked track uses the keyframes of the track at the end of its chain, so a change through one
// shows in both. The store stays owned by that track.
CKeyFrameStore* SequenceTrack_GetKeyframeStore(CSequenceTrack* track)
{
    track = SequenceTrack_FollowLinks(track);
    return track ? track->store.get() : nullptr;
}

// Case is ignored but underscores count: "Image_Angle" gives 8, the same as "rotation", while
// "imageangle" gives 0, the answer for an unknown name.
int32_t SequenceTrack_ParameterId(const char* name)
{
    if (name == nullptr) return 0;
    static const struct {
        const char* name;
        int32_t id;
    } kIds[] = {{"gain", 5},
                {"pitch", 6},
                {"falloff", 7},
                {"rotation", 8},
                {"image_angle", 8},
                {"blend_add", 9},
                {"blend_multiply", 10},
                {"image_blend", 10},
                {"mask", 12},
                {"subject", 13},
                {"position", 14},
                {"scale", 15},
                {"origin", 16},
                {"image_speed", 17},
                {"image_index", 18},
                {"frameSize", 20},
                {"frame_size", 20},
                {"characterSpacing", 21},
                {"character_spacing", 21},
                {"lineSpacing", 22},
                {"line_spacing", 22},
                {"paragraphSpacing", 23},
                {"paragraph_spacing", 23}};
    for (const auto& row : kIds)
        if (strcasecmp(row.name, name) == 0) return row.id;
    return 0;
}

// ---------------------------------------------------------------------------
// Head position

namespace {

float Sequence_WrapMod(float a, float b)
{
    if (b <= 0 || (a >= 0 && a < b)) return a;
    // The inner fmod keeps the sign of a, so b is added and the remainder taken again. With b =
    // 10, -3 becomes 7, and 23 goes through 3 and 13 back to 3.
    return std::fmod(std::fmod(a, b) + b, b);
}

}  // namespace

void Sequence_WrapHeadPosition(const CSequence* seq, float& h, float& d, bool& finished, bool& wrapped)
{
    finished = false;
    wrapped = false;
    if (seq == nullptr) return;
    const float L = seq->length;
    switch (seq->loopMode) {
    case 0:
        // At an end the head is clamped, but playback finishes only if it is moving outwards. With
        // length 60, a head at 60 and d = 1 finishes, while d = -1 does not, so reverse play can
        // start there.
        if (h <= 0) {
            h = 0;
            if (d < 0) finished = wrapped = true;
        } else if (h >= L) {
            h = L;
            if (d > 0) finished = wrapped = true;
        }
        break;
    case 1:
        if (h < 0 || h >= L) {
            // An infinite head (a huge speed scale) has no place in the loop,
            // nor has a head before the start of an endless one (the wrap
            // gives no number): it starts again.
            h = std::isfinite(h) ? Sequence_WrapMod(h, L) : 0.0f;
            if (!std::isfinite(h)) h = 0.0f;
            wrapped = true;
        }
        break;
    case 2:
        if (h < 0 || h >= L) {
            // Passes are counted from zero and odd ones run backwards. With length 60, a head at
            // 70 has m = 10 and n = 1, giving 50 with d = -1; 130 has n = 2, giving 10 with d = 1;
            // -10 is mirrored to 10 with d = 1.
            const float a = std::fabs(h);
            if (!std::isfinite(a)) {
                h = 0;
                d = 1.0f;
                wrapped = true;
                break;
            }
            const float m = Sequence_WrapMod(a, L);
            // The count of passes stays a float: for a huge head it does not
            // fit an integer, and only its parity is needed.
            const float n = L > 0 ? std::trunc(a / L) : 0.0f;
            if (std::fmod(n, 2.0f) == 0) {
                h = m;
                d = 1.0f;
            } else {
                h = L - m;
                d = -1.0f;
            }
            wrapped = true;
        }
        break;
    default: break;
    }
}

void Sequence_WrapMovingHead(const CSequence* seq, float& h, float& d, bool against, bool& finished, bool& wrapped)
{
    // For a head that moves opposite to d. Mode 2 sets the direction of movement, so d is negated
    // going in and coming out: with length 60, d = 1 and a head at -10, the head becomes 10 moving
    // forwards, and d comes back as -1.
    against = against && seq != nullptr && seq->loopMode == 2;
    float moving = against ? -d : d;
    Sequence_WrapHeadPosition(seq, h, moving, finished, wrapped);
    d = against ? -moving : moving;
}

// ---------------------------------------------------------------------------
// The sequence table

namespace {

// Slots can be null, so loops over the table must test each one. The sequences live on the heap,
// so pointers to them survive the vector's growth.
std::vector<std::unique_ptr<CSequence>> s_sequences;
int32_t s_sequenceCount = 0;
AssetNameIndex s_sequenceNames;
uint32_t s_trackListChanges = 0;

}  // namespace

CSequence* Sequence_Create()
{
    const size_t at = SequenceTable_FreeSlot(s_sequences);
    s_sequences[at] = std::make_unique<CSequence>();
    s_sequences[at]->index = static_cast<int32_t>(at);
    ++s_sequenceCount;
    s_sequenceNames.Invalidate();
    return s_sequences[at].get();
}

CSequence* Sequence_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= s_sequences.size()) return nullptr;
    return s_sequences[static_cast<size_t>(index)].get();
}

bool Sequence_Exists(int32_t index) { return Sequence_Get(index) != nullptr; }

// The pointer belongs to the sequence's own string and does not outlast a rename or the sequence
// itself. An unnamed sequence gives null, like a missing one.
const char* Sequence_GetName(int32_t index)
{
    const CSequence* s = Sequence_Get(index);
    return (s && s->hasName) ? s->name.c_str() : nullptr;
}

int32_t Sequence_FindByName(const char* name)
{
    return s_sequenceNames.Find(name, [](auto visit) {
        for (const auto& s : s_sequences)
            if (s && s->hasName) visit(s->name.c_str(), s->index);
    });
}

void Sequence_Destroy(CSequence* seq)
{
    // If the table does not release the sequence, nothing else happens, so the count drops only
    // for one it really held.
    if (seq == nullptr || !SequenceTable_Release(s_sequences, seq)) return;
    Sequence_NoteTrackListChange();
    --s_sequenceCount;
    s_sequenceNames.Invalidate();
}

int32_t Sequence_Count() { return s_sequenceCount; }
// The number of slots, empty ones included: the bound for a loop over indexes, where
// Sequence_Count would stop short once there are gaps.
int32_t Sequence_Capacity() { return static_cast<int32_t>(s_sequences.size()); }
// Must follow a change to a sequence's name or hasName made elsewhere, or lookups by name could
// answer from the old names.
void Sequence_NameChanged() { s_sequenceNames.Invalidate(); }

// The counter tells only that something changed: a reader keeps the value it saw and compares for
// inequality.
void Sequence_NoteTrackListChange() { ++s_trackListChanges; }
uint32_t Sequence_TrackListChanges() { return s_trackListChanges; }

void Sequence_FreeAll()
{
    Sequence_NoteTrackListChange();
    s_sequences.clear();
    s_sequenceCount = 0;
    s_sequenceNames.Invalidate();
}

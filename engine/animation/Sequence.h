// Sequences: animation assets of tracks along a timeline of frames. A track
// holds keyframes in a store (one key class per track type) and sub-tracks;
// a sequence holds its top-level tracks and two event stores (broadcast
// messages and moments). Sequence instances play them: the sequence table and
// the live-instance table give each object the lowest free slot.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/AnimCurve.h"
#include "animation/Sequence_Base.h"

enum SequenceTrackType : int32_t {
    SEQTRACK_GRAPHIC = 1,
    SEQTRACK_AUDIO = 2,
    SEQTRACK_REAL = 3,
    SEQTRACK_COLOUR = 4,
    SEQTRACK_BOOL = 5,
    SEQTRACK_STRING = 6,
    SEQTRACK_SEQUENCE = 7,
    SEQTRACK_CLIPMASK = 8,
    SEQTRACK_CLIPMASK_MASK = 9,
    SEQTRACK_CLIPMASK_SUBJECT = 10,
    SEQTRACK_GROUP = 11,
    SEQTRACK_SPRITEFRAMES = 13,
    SEQTRACK_INSTANCE = 14,
    SEQTRACK_TEXT = 17,
    SEQTRACK_PARTICLE = 18,
};

// The deepest level a track may lie at (a sequence's own tracks are level 0):
// the data reader refuses deeper nesting and script writes do not build it,
// so every walk of a track tree stays shallow.
constexpr int32_t kSequenceMaxTrackDepth = 64;

enum SequenceKeyClass : int32_t {
    SEQKEY_NONE = -1,
    SEQKEY_AUDIO,
    SEQKEY_BOOL,
    SEQKEY_COLOUR,
    SEQKEY_GRAPHIC,
    SEQKEY_INSTANCE,
    SEQKEY_MESSAGE,
    SEQKEY_MOMENT,
    SEQKEY_PARTICLE,
    SEQKEY_REAL,
    SEQKEY_SEQUENCE,
    SEQKEY_SPRITEFRAMES,
    SEQKEY_STRING,
    SEQKEY_TEXT,
};

// The key class a track type stores (SEQKEY_NONE for group and clip-mask
// tracks and for numbers that are no track type).
SequenceKeyClass SequenceTrack_KeyClass(int32_t type);
// True for the fifteen track type numbers.
bool SequenceTrack_IsType(int32_t type);

// Key data of one channel of a keyframe. One record serves all key classes;
// `keyClass` says which fields mean something.
class CTrackKey : public CSequenceBaseClass {
public:
    explicit CTrackKey(SequenceKeyClass cls) : CSequenceBaseClass(SEQKIND_KEYDATA), keyClass(cls) {}
    ~CTrackKey() override;
    void Refresh() override;
    // A colour or real key with a curve (in the table or embedded).
    CAnimCurve* Curve() const { return curveEmbedded ? embeddedCurve.get() : AnimCurve_Get(curveIndex); }

    SequenceKeyClass keyClass;
    int32_t channel = -1;
    int32_t soundIndex = -1, emitterIndex = -1, playbackMode = 0;  // audio
    bool boolValue = false;                                        // bool
    uint32_t colour = 0xFFFFFFFFu;                                 // colour: red in bits 0-7
    float realValue = 0;                                           // real
    bool curveEmbedded = false;                                    // colour and real
    int32_t curveIndex = -1;
    std::shared_ptr<CAnimCurve> embeddedCurve;
    int32_t spriteIndex = -1;                     // graphic
    int32_t objectIndex = -1;                     // instance
    int32_t particleSystemIndex = -1;             // particle
    int32_t sequenceIndex = -1;                   // sequence
    int32_t imageIndex = 0;                       // sprite frames
    std::optional<std::string> stringValue;       // string
    std::vector<std::optional<std::string>> messages;  // message
    std::optional<std::string> pendingEvent;      // moment: function name until bound
    int32_t eventFunction = -1;                   // moment: bound function id, -1 none
    // moment: a collected object whose member "event" holds what a script
    // assigned to the key's "event" (it then replaces eventFunction); null
    // when none (see SequenceScript_HoldKeyEvent)
    ZBObjectBase* eventHolder = nullptr;
    std::string text;                             // text
    bool wrap = false;
    int32_t alignment = 0;  // bits 0-7 horizontal, 8-15 vertical
    int32_t fontIndex = -1;
};

using SequenceChannelMap = std::map<int32_t, std::unique_ptr<CTrackKey>>;

class CSequenceKeyframe : public CSequenceBaseClass {
public:
    CSequenceKeyframe() : CSequenceBaseClass(SEQKIND_KEYFRAME) {}
    void Refresh() override;
    // The key data of the lowest channel, null for a keyframe without any.
    CTrackKey* FirstChannelKey() const { return channels.empty() ? nullptr : channels.begin()->second.get(); }

    float frame = 0, length = 0;
    bool stretch = false, disabled = false;
    SequenceChannelMap channels;
};

class CKeyFrameStore : public CSequenceBaseClass {
public:
    explicit CKeyFrameStore(SequenceKeyClass cls) : CSequenceBaseClass(SEQKIND_STORE), keyClass(cls) {}
    void Refresh() override;
    // Inserts in frame order; false (the channels stay the caller's) when a
    // keyframe at exactly that frame exists, or a channel's key is not of the
    // store's key class.
    bool AddKeyframe(float frame, float length, bool stretch, bool disabled, SequenceChannelMap& channels);
    int32_t GetKeyCount() const { return static_cast<int32_t>(keys.size()); }

    SequenceKeyClass keyClass;
    std::vector<std::unique_ptr<CSequenceKeyframe>> keys;
};

enum SequenceTagKind : int32_t { SEQTAG_LINK = 0, SEQTAG_INVISIBLE = 1, SEQTAG_DISABLE = 2 };

struct SequenceTrackTag {
    int32_t kind = SEQTAG_LINK;
    int32_t linkedIndex = -1;  // a link: the trackIndex it names
};

class CSequenceTrack : public CSequenceBaseClass {
public:
    explicit CSequenceTrack(int32_t type);
    ~CSequenceTrack() override;

    bool IsEnabled() const { return tags.count(SEQTAG_DISABLE) == 0; }
    bool IsVisible() const { return tags.count(SEQTAG_INVISIBLE) == 0; }
    bool IsParameter() const { return type == SEQTRACK_REAL || type == SEQTRACK_COLOUR; }

    int32_t trackIndex;
    int32_t type;
    std::string name;
    bool hasName = false;
    int32_t subType = 0;  // the parameter the track drives
    int32_t traits = 0;
    bool creationTrack = false;
    std::vector<std::shared_ptr<CAnimCurve>> ownedCurves;
    CSequenceTrack* parent = nullptr;
    std::vector<std::unique_ptr<CSequenceTrack>> tracks;  // sub-tracks, in list order
    std::map<int32_t, SequenceTrackTag> tags;               // by kind
    std::unique_ptr<CKeyFrameStore> store;                  // null for group and clip-mask tracks
    // Parameter tracks: 0 holds each sample, else interpolates; sampled rows
    // (colour: alpha, red, green, blue; real: one per channel), unbuilt rows
    // are absent.
    int32_t interpolation = 0;
    std::vector<std::optional<std::vector<CurveSample>>> rows;
    float rowsLength = 0;  // the sequence length the rows were built for
};

// The trackIndex the next track will take.
int32_t SequenceTrack_NextIndex();
// The live track with that trackIndex, else null.
CSequenceTrack* SequenceTrack_Find(int32_t trackIndex);
// The track a link tag names (null without one or when it names no track).
CSequenceTrack* SequenceTrack_GetLinkedTrack(const CSequenceTrack* track);
// The last track of the link chain that starts at the track (the track
// itself without a link).
CSequenceTrack* SequenceTrack_FollowLinks(CSequenceTrack* track);
// The store of the last track of the link chain (null without a store).
CKeyFrameStore* SequenceTrack_GetKeyframeStore(CSequenceTrack* track);
// The parameter id a track name selects (case does not matter).
int32_t SequenceTrack_ParameterId(const char* name);
// Colour and real tracks: the value at position p (a packed colour in
// *colour, a real in *real). False for a disabled track or one without keys.
bool SequenceTrack_GetParameterValue(CSequenceTrack* track, int32_t row, float p, float length, float* real,
                                     uint32_t* colour);
// Real tracks: the area under the channel's sampled row between two
// positions (the row held at its ends), never below 0; false (out as it
// was) for a disabled track or one whose row was never sampled or is empty.
bool SequenceTrack_Integrate(CSequenceTrack* track, int32_t row, float from, float to, float* out);
// Sprite-frames tracks: the image index the track's own keys give at x, -1
// where no keyframe covers it.
float SequenceTrack_GetFrameAt(const CSequenceTrack* track, float x);

enum SequenceEvent : int32_t {
    SEQEVENT_CREATE,
    SEQEVENT_DESTROY,
    SEQEVENT_CLEAN_UP,
    SEQEVENT_STEP,
    SEQEVENT_STEP_BEGIN,
    SEQEVENT_STEP_END,
    SEQEVENT_ASYNC_SYSTEM,
    SEQEVENT_BROADCAST_MESSAGE,
    SEQEVENT_COUNT
};
extern const char* const g_SequenceEventNames[SEQEVENT_COUNT];

class CSequence : public CSequenceBaseClass {
public:
    CSequence() : CSequenceBaseClass(SEQKIND_SEQUENCE) {}
    ~CSequence() override;

    int32_t index = 0;
    std::string name;
    bool hasName = false;
    int32_t loopMode = 0;  // 0 stop, 1 loop, 2 ping-pong
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;  // 0 frames per second, else frames per game frame
    float length = 0;
    float xorigin = 0, yorigin = 0;
    float volume = 1.0f;
    bool fromGameData = false;
    CKeyFrameStore messageStore{SEQKEY_MESSAGE};
    CKeyFrameStore momentStore{SEQKEY_MOMENT};
    std::vector<std::unique_ptr<CSequenceTrack>> tracks;  // top-level tracks, in list order
    int32_t eventFunctionCount = 0;
    std::map<int32_t, int32_t> eventFunctions;  // event index -> function id, from the data
    // The event members the data binds: a function id, -1 when not bound.
    std::array<int32_t, SEQEVENT_COUNT> events{-1, -1, -1, -1, -1, -1, -1, -1};
    // A rooted struct whose members, by event name, hold what scripts
    // assigned to the event members (they replace the data's); null when none.
    ZBObjectBase* eventHolder = nullptr;
};

// Steps one head position by the loop mode: stop clamps (and finishes when
// moving past an end), loop wraps, ping-pong reflects and turns.
void Sequence_WrapHeadPosition(const CSequence* seq, float& head, float& direction, bool& finished, bool& wrapped);
// The same for a head moved by a speed of its own sign: run against its
// direction (a negative speed), a ping-pong bounce is taken for the way the
// head moved and the direction set back for it, else every bounce at the
// start would turn it back towards the start and it shook there for good.
void Sequence_WrapMovingHead(const CSequence* seq, float& head, float& direction, bool against, bool& finished,
                             bool& wrapped);

// The sequence table.
CSequence* Sequence_Create();
CSequence* Sequence_Get(int32_t index);
bool Sequence_Exists(int32_t index);
const char* Sequence_GetName(int32_t index);
int32_t Sequence_FindByName(const char* name);
// Frees the sequence's slot; a sequence not in the table changes nothing.
void Sequence_Destroy(CSequence* seq);
int32_t Sequence_Count();
// The table's length (slots, empty or not).
int32_t Sequence_Capacity();
void Sequence_NameChanged();
void Sequence_FreeAll();
// A count that grows whenever a track list may have lost, gained or moved
// tracks (a script's list write, a sequence freed): a walk that runs game
// code between its steps compares it to know its lists still stand.
void Sequence_NoteTrackListChange();
uint32_t Sequence_TrackListChanges();

// Playing sequences: sequence instances in the live-instance table, their
// head advance, the evaluated tree of track nodes, and the event keys a step
// crosses. The room's sequence elements drive them through
// SequenceInstance_Update; what the element gives is a SequenceElementView.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "animation/Sequence.h"

class CInstance;

// The tracks that get an evaluation node: the enabled ones that hold no
// parameter (real, colour, bool or string). Drawing pairs tracks with nodes
// by the same rule.
inline bool SequenceTrack_HasNode(const CSequenceTrack& t)
{
    return (t.type < SEQTRACK_REAL || t.type > SEQTRACK_STRING) && t.IsEnabled();
}

// One node per evaluated track; children mirror the sub-tracks, or the
// tracks of the nested sequence of a sequence track.
struct SequenceEvalNode {
    CSequenceTrack* track = nullptr;
    float matrix[16] = {};  // local transform (row vectors)
    float evaluatedHead = -1.0f;
    uint8_t valueFlags = 0;  // 1, 2 origin x, y set; 4 image speed, 8 image index from a track
    int32_t creationMask = 0, setMask = 0;
    float posx = 0, posy = 0, rotation = 0, scalex = 1, scaley = 1;
    float colourMultiply[4] = {1, 1, 1, 1};  // r, g, b, a
    float colourAdd[4] = {0, 0, 0, 0};
    float xorigin = 0, yorigin = 0;
    float gain = 1, pitch = 1, falloff = 0;
    float imageIndex = 0, imageSpeed = 1;
    // Frames elapsed under the image speed since the active key began (-1:
    // not worked out); the same at the previous head beside it.
    float computedFrame = 0, priorComputedFrame = -1;
    int32_t spriteIndex = -1;  // graphic tracks
    CSequence* nested = nullptr;  // sequence tracks
    int32_t nestedIndex = -1;
    int32_t emitterIndex = -1, soundIndex = -1;  // audio tracks
    int32_t instanceId = -4;                     // instance tracks: the active key's (last channel's)
    std::vector<int32_t> shownInstances;         // instance tracks: every channel of the active key
    SequenceEvalNode* parent = nullptr;
    std::vector<std::unique_ptr<SequenceEvalNode>> children;
    // Text tracks: set by the text parameter tracks or by scripts (-1 until
    // then; the set mask says which are set).
    float frameSizeX = -1, frameSizeY = -1;
    float characterSpacing = -1, lineSpacing = -1, paragraphSpacing = -1;
    SequenceScriptLink scriptLink;
};

// A key channel reached along one chain of tracks, keys and nested
// sequences from the top level: equal paths are the same channel played
// along the same chain (one sequence nested twice keeps two states).
using SequencePath = std::vector<const void*>;

struct SequenceTrackInstance {
    const CTrackKey* channel = nullptr;
    int32_t objectIndex = -1;
    int32_t instanceId = -1;
    bool createdBySequence = false;
};

struct SequenceAudioState {
    int32_t voice = -1;
    int32_t startDirection = 1;
    int32_t emitter = -1;
    // The serial of the emitter made (a script may free it by its number and
    // make its own in the slot); one freed from outside is let go, and the
    // channel stays silent.
    uint32_t serial = 0;
};

struct SequenceParticleState {
    int32_t system = -1;
    // The serial of the system made (ids are reused: a script may destroy it
    // by its number and make its own in the slot); gone: it was destroyed
    // from outside, and the key showing is not given another.
    uint32_t serial = 0;
    bool gone = false;
    const CSequenceKeyframe* shownKey = nullptr;  // the key last drawn
    bool keyShown = false;
};

class CSequenceInstance : public CSequenceBaseClass {
public:
    CSequenceInstance() : CSequenceBaseClass(SEQKIND_INSTANCE) {}

    int32_t index = -1;
    // Never the same for two instances of one run (slots are reused): what
    // was collected for an instance is not given to a later one in its slot.
    uint32_t serial = 0;
    std::vector<std::unique_ptr<SequenceEvalNode>> tree;  // the first-level nodes
    int32_t sequenceIndex = -1;
    float headPosition = 0, previousHeadPosition = 0;
    float headDirection = 1.0f;
    float speedScale = 1.0f;
    float volume = 1.0f;
    bool paused = false, finished = false, started = false, wrapped = false;
    bool prepareAgain = false;  // an object override after the start waits for the next update
    bool inDestroyEvent = false;  // its event_destroy runs (layer_sequence_destroy)
    bool releasing = false;       // its destruction lets go of its track instances
    int32_t elementId = -1;
    double fps = 60;  // the game speed of the last update
    std::map<SequencePath, SequenceTrackInstance> trackInstances;
    std::map<SequencePath, SequenceAudioState> audioStates;
    std::map<int32_t, SequenceParticleState> particleSystems;  // by trackIndex
};

// What sequence tracks need of the modules above this one; an empty entry
// leaves that part of a track undone.
struct SequenceTrackHooks {
    // Particle tracks: a system made from an asset (no layer, neither drawn
    // nor stepped automatically, kept over room ends: the instance destroys
    // it), -1 on failure; its end, drawing, placement and one step (burst:
    // first every burst emitter whose delay ran out fires).
    int32_t (*createParticles)(int32_t asset) = nullptr;
    void (*destroyParticles)(int32_t system) = nullptr;
    void (*drawParticles)(int32_t system, uint32_t colour, float alpha) = nullptr;
    void (*placeParticles)(int32_t system, const float world[16]) = nullptr;
    void (*stepParticles)(int32_t system, bool burst) = nullptr;
    // The serial of the system in the slot, 0 for an empty one (none: every
    // id is taken as still the one made).
    uint32_t (*particlesSerial)(int32_t system) = nullptr;
    // Text tracks: lays the key's text out with its font (frame -1: none),
    // returning the layout and its size; draws it at (0, 0) of the world;
    // frees it and puts the font back.
    void* (*layoutText)(const CTrackKey& key, float frameWidth, float frameHeight, const float spacing[3],
                        float* width, float* height) = nullptr;
    void (*drawText)(void* layout, float charSpacing) = nullptr;
    void (*freeText)(void* layout) = nullptr;
    // Instance tracks: a game instance drawn as its layer would (its Draw
    // event, else its sprite).
    void (*drawInstance)(CInstance* instance) = nullptr;
};
// Filled by runner/Run_SequenceHooks.cpp (Run_InstallSequenceHooks).
extern SequenceTrackHooks g_SequenceTrackHooks;

// What the layer element showing an instance gives its update.
struct SequenceElementView {
    int32_t id = -1;
    uint32_t changeBits = 0;  // 0x100 angle, 0x4000 position, 0x8000 scale, 0x4000000 head
    int32_t layerId = -1;
    float layerX = 0, layerY = 0;  // the layer's offset
    float x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
};

// The live-instance table (lowest free slot; a destroy that finds nothing
// changes nothing).
CSequenceInstance* SequenceInstance_Create();
CSequenceInstance* SequenceInstance_Get(int32_t index);
// Releases what the instance's tracks made (game instances the sequence
// created, voices and emitters, particle systems), then frees its slot.
void SequenceInstance_Destroy(CSequenceInstance* instance);
int32_t SequenceInstance_Count();
int32_t SequenceInstance_Capacity();
void SequenceInstance_FreeAll();
// True while the instance still holds its table slot.
bool SequenceInstance_IsLive(const CSequenceInstance* instance);

// While a hold is alive, an instance that is destroyed leaves its slot at
// once but its memory stays until the last hold ends: game code run from a
// walk over an instance (Create and Destroy events of its track instances)
// may end the very instance the walk is using.
class SequenceInstanceHold {
public:
    SequenceInstanceHold();
    ~SequenceInstanceHold();
    SequenceInstanceHold(const SequenceInstanceHold&) = delete;
    SequenceInstanceHold& operator=(const SequenceInstanceHold&) = delete;
};

// Every evaluation node (also of instances ended under a hold) forgets the
// tracks of a sequence that is about to be freed, and the nested sequence
// when it is that one.
void SequenceInstance_ForgetSequence(const CSequence* seq);
// The same for one track that leaves its sequence.
void SequenceInstance_ForgetTrack(const CSequenceTrack* track);

// One update of the instance an element shows: the head advance (unless
// drawOnly), the wrap, the evaluation of the tracks and (unless drawOnly)
// the event keys crossed, queued for delivery. The element's changeBits are
// cleared when the sequence exists.
void SequenceInstance_Update(CSequenceInstance* instance, SequenceElementView& element, bool drawOnly, double fps);
void SequenceInstance_Pause(CSequenceInstance* instance);
void SequenceInstance_Play(CSequenceInstance* instance);

// The node's local transform: T(-origin) S(scale) Rz(rotation) T(position).
void SequenceNode_BuildMatrix(float m[16], float px, float py, float sx, float sy, float rotation, float ox, float oy);

// Keys of a store crossed between two head positions: up to two index
// ranges, each listed in the direction of travel (-1 where not filled).
bool SequenceStore_GetKeysInRange(const CKeyFrameStore& store, int32_t loopMode, float step, float length,
                                  float previous, float current, float direction, int32_t start[2], int32_t end[2],
                                  bool inclusive, bool wrapped);
// The frames key i of a sequence track spans: its length, or, when it
// stretches, up to the next key (the sequence's end for the last key).
float SequenceStore_KeySpan(const CKeyFrameStore& store, size_t i, float sequenceLength);
// The index of the key whose span holds p (the last key also at p = length
// when it ends there), else -1.
int32_t SequenceStore_FindActiveKey(const CKeyFrameStore& store, float p, float length);

// Playing a sequence's outside effects (Sequence_Playback.cpp): voices of
// audio tracks, game instances of instance tracks, particle systems of
// particle tracks, the preparation that makes the emitters and game instances
// before the first evaluation, and their release.

// The most nested sequences one pass over an instance (preparation,
// evaluation or drawing) enters. The nesting depth is bounded too, but
// sequences that name themselves from several keys or tracks would
// otherwise branch at every level.
constexpr int32_t kSequenceNestedEntries = 4096;

// What the track walk hands the kind steps: the instance, the element, the
// path of the track being walked (tracks, keys, channels, nested sequences)
// and the world transform down to it.
struct SequenceEvalContext {
    CSequenceInstance* inst = nullptr;
    int32_t nestedLeft = kSequenceNestedEntries;
    const SequenceElementView* element = nullptr;
    SequencePath path;
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Kind steps, run after the node's transform is built (the world includes it).
void SequencePlay_Audio(SequenceEvalContext& cx, const CSequence& seq, SequenceEvalNode& node, CSequenceTrack& track,
                        float head, float prev, float direction);
void SequencePlay_Instance(SequenceEvalContext& cx, const CSequence& seq, SequenceEvalNode& node, CSequenceTrack& track,
                           float head);
// Graphic tracks whose sprite has its own sequence: the sprite sequence's
// message keys crossed since the key under the head began, queued as sprite
// messages (active: that key's index, -1 for none).
void SequencePlay_GraphicMessages(SequenceEvalContext& cx, const CSequence& seq, const SequenceEvalNode& node,
                                  const CKeyFrameStore& store, int32_t active, float head, float prev, float direction);
void SequencePlay_Particle(SequenceEvalContext& cx, const CSequence& seq, CSequenceTrack& track, float head);
// Whether the track's system is still the one it made; one destroyed from
// outside is let go (its id may name another system by now).
bool SequencePlay_HoldsParticles(SequenceParticleState& state);
// Whether the channel's emitter is still the one it made; one freed from
// outside is let go with its voice.
bool SequencePlay_HoldsEmitter(SequenceAudioState& state);

// The game instances of the instance tracks. objectIndex -3, or the object of
// a channel, overrides: id > 9999 adopts that game instance, else the object
// `id` is made for the channel at the next preparation. layerId -1: by depth.
// The game instances are made and destroyed after the walk, in walk order;
// false when their events destroyed the sequence instance (it must not be
// touched then).
bool SequenceInstance_SetupTrackInstances(CSequenceInstance* inst, int32_t objectIndex, int32_t id, int32_t layerId);
// An emitter for every audio key channel that names a sound.
void SequenceInstance_PrepareAudioTracks(CSequenceInstance* inst);
// Sets (attach) or clears the driven-by-sequence flag of the track instances.
void SequenceInstance_AttachTrackInstances(CSequenceInstance* inst, bool attach);
// Stops every voice the audio tracks play (the emitters stay).
void SequenceInstance_StopVoices(CSequenceInstance* inst);
void SequenceInstance_PauseVoices(CSequenceInstance* inst, bool pause);
// Destroys the game instances the sequence created, stops the voices, frees
// the emitters and destroys the particle systems.
void SequenceInstance_ReleaseTracks(CSequenceInstance* inst);

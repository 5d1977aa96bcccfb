// The outside effects of playing a sequence: voices of audio tracks, game
// instances of instance tracks, particle systems of particle tracks, the
// preparation that makes the emitters and game instances before the first
// evaluation, and their release.
#pragma once

#include <cstdint>

#include "animation/Sequence_Instance.h"

// What the track walk hands the kind steps: the instance, the element, the
// path of the track being walked (tracks, keys, channels, nested sequences)
// and the world transform down to it.
struct SequenceEvalContext {
    CSequenceInstance* inst = nullptr;
    const SequenceElementView* element = nullptr;
    SequencePath path;
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Kind steps, run after the node's transform is built (the world includes it).
void SequencePlay_Audio(SequenceEvalContext& cx, const CSequence& seq, SequenceEvalNode& node, CSequenceTrack& track,
                        float head, float prev, float direction);
void SequencePlay_Instance(SequenceEvalContext& cx, const CSequence& seq, SequenceEvalNode& node, CSequenceTrack& track,
                           float head);
void SequencePlay_Particle(SequenceEvalContext& cx, const CSequence& seq, CSequenceTrack& track, float head);

// The game instances of the instance tracks. objectIndex -3, or the object of
// a channel, overrides: id > 9999 adopts that game instance, else the object
// `id` is made for the channel at the next preparation. layerId -1: by depth.
void SequenceInstance_SetupTrackInstances(CSequenceInstance* inst, int32_t objectIndex, int32_t id, int32_t layerId);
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

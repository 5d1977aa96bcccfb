// A sequence of 20 frames at one frame a step with one audio track whose one
// key plays the sound on channel 0 for the key's length: the audio-track
// checks build on it.
#pragma once

#include <memory>

#include "animation/Sequence_Instance.h"

// The sequence, or null when the key could not be added.
inline CSequence* SeqAudioTrack_Make(int32_t sound, float keyLength)
{
    CSequence* s = Sequence_Create();
    s->length = 20;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    auto track = std::make_unique<CSequenceTrack>(SEQTRACK_AUDIO);
    SequenceChannelMap keys;
    keys[0] = std::make_unique<CTrackKey>(SEQKEY_AUDIO);
    keys[0]->channel = 0;
    keys[0]->soundIndex = sound;
    if (!track->store->AddKeyframe(0, keyLength, false, false, keys)) return nullptr;
    s->tracks.push_back(std::move(track));
    return s;
}

// Writers of the timeline, sequence and animation-curve chunks "TMLN", "SEQN",
// "ACRV". A chunk with nothing to write is empty (a zero-length chunk, which
// the loader skips).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PackForm.h"

struct PackMoment {
    int32_t step = 0;
    int32_t codeIndex = 0;  // the code entry the moment runs
};

struct PackTimeline {
    std::string name;
    std::vector<PackMoment> moments;  // in step order
};

// {i32 n, n x u32 record offset (0: empty slot)}, then the records {u32 name
// string, i32 moment count, moments {i32 step, u32 event record offset}}; an
// event record is the action list of object events.
void Pack_WriteTMLN(PackForm& form, const std::vector<std::optional<PackTimeline>>& timelines = {});

struct PackCurvePoint {
    float posx = 0, value = 0, inX = 0, inY = 0, outX = 0, outY = 0;
};

struct PackCurveChannel {
    std::optional<std::string> name;
    int32_t type = 0;  // 0 linear, 1 smooth, 2 Bezier
    int32_t iterations = 16;
    std::vector<PackCurvePoint> points;
};

struct PackCurve {
    std::optional<std::string> name;
    std::vector<PackCurveChannel> channels;
};

// One word of a keyframe's channel record: an i32, a float or a string
// reference (nullopt writes 0).
using PackSeqWord = std::variant<int32_t, float, std::optional<std::string>>;

struct PackSeqChannel {
    int32_t channel = 0;
    std::vector<PackSeqWord> words;   // the record after the channel number
    std::optional<PackCurve> curve;   // an embedded curve after the words (real and colour keys)
};

struct PackSeqKeyframe {
    float frame = 0, length = 1;
    bool stretch = false, disabled = false;
    std::vector<PackSeqChannel> channels;
};

struct PackSeqTag {
    int32_t kind = 0;    // 0 link, 1 invisible, 2 disabled
    std::string linkTo;  // a link: the name of the track it reads its keys from
};

struct PackSeqTrack {
    std::string model;  // two characters and the kind name, "TXRealTrack"
    std::optional<std::string> name;
    int32_t subType = 0, traits = 0;
    bool creationTrack = false;
    std::vector<PackSeqTag> tags;
    std::vector<std::optional<PackCurve>> curves;  // nullopt: a slot without a curve
    std::vector<PackSeqTrack> tracks;              // sub-tracks, in list order
    int32_t interpolation = 0;                     // real and colour tracks
    std::vector<PackSeqKeyframe> keyframes;
};

struct PackSeqEvent {
    int32_t event = 0;  // 0 create .. 6 async system, -1 none
    std::optional<std::string> function;
};

struct PackSequence {
    std::optional<std::string> name;
    int32_t loopMode = 0;
    float playbackSpeed = 30;
    int32_t playbackSpeedType = 0;
    float length = 60;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1;
    std::vector<PackSeqKeyframe> messages;  // channels {n, n message strings}
    std::vector<PackSeqTrack> tracks;       // top-level tracks, in list order
    std::vector<PackSeqEvent> events;
    std::vector<PackSeqKeyframe> moments;  // channels {n, function name}
};

// "ACRV": {u32 0, i32 n, n x u32 record offset}; a record is {u32 name,
// u32 0, i32 channel count, channels {u32 name, i32 type, i32 iterations,
// i32 point count, 24-byte points}}.
void Pack_WriteACRV(PackForm& form, const std::vector<std::optional<PackCurve>>& curves = {});
// "SEQN": {u32 0, i32 n, n x u32 record offset}, then the sequence records.
// Tracks are stored in reverse list order (the loader puts each track it
// reads at the front of its list); a link names its track by the track's
// pre-order position among all tracks of the chunk.
void Pack_WriteSEQN(PackForm& form, const std::vector<std::optional<PackSequence>>& sequences = {});
// One sequence record; `order` numbers the tracks links may name.
void Pack_WriteSequenceRecord(PackForm& form, const PackSequence& s, const std::vector<const PackSeqTrack*>& order);
// A sequence record of its own (a sprite's): its links name its own tracks.
void Pack_WriteLoneSequence(PackForm& form, const PackSequence& s);

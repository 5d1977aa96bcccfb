// Animation curves: named assets of channels, each a function over 0..1 given
// by points and an interpolation type (linear, smooth, Bezier). A channel is
// read through a cached polyline of (x, y) samples, built once from the
// points and rebuilt only when a point changes; a value is found by bisection
// and linear interpolation. The curve table holds curves by index; "ACRV"
// fills it and scripts add to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/Sequence_Base.h"

struct WadChunk;
struct WadSpan;

// The most samples a channel's polyline takes, and a track's row sampled
// from curves: an iteration count from damaged data or a script would
// otherwise ask for gigabytes.
constexpr int64_t kAnimCurveMaxSamples = int64_t{1} << 20;

enum AnimCurveType : int32_t { ANIMCURVE_LINEAR = 0, ANIMCURVE_SMOOTH = 1, ANIMCURVE_BEZIER = 2 };

class CCurvePoint : public CSequenceBaseClass {
public:
    CCurvePoint() : CSequenceBaseClass(SEQKIND_POINT) {}
    float posx = 0, value = 0;
    float inX = 0, inY = 0;    // handle of the segment ending here (Bezier)
    float outX = 0, outY = 0;  // handle of the segment starting here (Bezier)
};

struct CurveSample {
    float x, y;
};

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    CAnimCurveChannel() : CSequenceBaseClass(SEQKIND_CHANNEL) {}
    void Refresh() override;

    // The channel's value at x (clamped to 0..1). A polyline of one sample
    // gives that sample's value everywhere, an empty one gives 0.
    float Evaluate(float x);
    bool NeedsRebuild();
    void Rebuild();
    // Forgets the polyline (after a change of type, iterations or points).
    void Invalidate()
    {
        polyline.clear();
        MarkChanged();
    }

    std::string name;
    bool hasName = false;
    int32_t type = ANIMCURVE_LINEAR;
    int32_t iterations = 16;
    std::vector<std::shared_ptr<CCurvePoint>> points;
    std::vector<CurveSample> polyline;
};

class CAnimCurve : public CSequenceBaseClass {
public:
    CAnimCurve() : CSequenceBaseClass(SEQKIND_CURVE) {}
    void Refresh() override;

    int32_t index = -1;  // slot in the curve table, -1 when not in it
    std::string name;
    bool hasName = false;
    std::vector<std::shared_ptr<CAnimCurveChannel>> channels;
    bool fromGameData = false;
};

// The curve table.
std::shared_ptr<CAnimCurve> AnimCurve_Create();
CAnimCurve* AnimCurve_Get(int32_t index);
std::shared_ptr<CAnimCurve> AnimCurve_GetShared(int32_t index);
// Takes the curve out of the table; nothing for null or a curve not in it.
void AnimCurve_Destroy(CAnimCurve* curve);
bool AnimCurve_Exists(int32_t index);
int32_t AnimCurve_FindByName(const char* name);
const char* AnimCurve_GetName(int32_t index);
int32_t AnimCurve_Count();
void AnimCurve_NameChanged();
void AnimCurve_FreeAll();

// "ACRV": u32 (not read), i32 count, count curve record offsets.
bool AnimCurve_LoadChunk(const WadChunk& chunk);
// Reads channel records {u32 name, i32 type, i32 iterations, i32 point count,
// 24-byte points} at `at` (absolute) into the curve, leaving `at` after them.
bool AnimCurve_ReadChannels(const WadChunk& chunk, CAnimCurve& curve, uint32_t channelCount, uint64_t& at);
// An embedded curve {u32 (not read), i32 channel count, channels} at `at`;
// `registered` puts it in the curve table. Null (after a console line) when
// the record does not lie whole inside the file.
std::shared_ptr<CAnimCurve> AnimCurve_ReadEmbedded(const WadChunk& chunk, uint64_t& at, bool registered);

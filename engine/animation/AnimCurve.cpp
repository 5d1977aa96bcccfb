/*
 * Turns a channel's points into a cached polyline, reads values from it, and keeps the table that
 * gives curves their index. Evaluate asks NeedsRebuild, which compares change stamps, and calls
 * Rebuild when a point is newer; Rebuild hands smooth and Bezier channels to the two builders and
 * copies the points of other types straight across. Chunks and embedded curves both read their
 * channels through AnimCurve_ReadChannels. A change to the table or to a name has to invalidate
 * s_curveNames, or lookups could go on answering from old names.
 */
#include "animation/AnimCurve.h"

#include <algorithm>
#include <cmath>

#include "core/Assets.h"
#include "data/AssetNameIndex.h"
#include "data/Wad.h"
#include "platform/Console.h"

SequenceStamp g_SequenceChangeCounter = 0;

// ---------------------------------------------------------------------------
// Channels

void CAnimCurveChannel::Refresh()
{
    const SequenceStamp s = m_changeStamp;
    for (const auto& p : points)
        if (p && p->HasChangedSince(s)) {
            Rebuild();
            return;
        }
}

void CAnimCurve::Refresh()
{
    // Copied first, since RaiseChangeStamp in the loop changes this curve's own stamp; the
    // channels are all compared with the stamp from before the loop.
    const SequenceStamp s = m_changeStamp;
    for (const auto& c : channels)
        if (c && c->HasChangedSince(s)) RaiseChangeStamp(c->ChangeStamp());
}

// A true answer has to be followed by Rebuild: m_refreshStamp is moved up before returning, so a
// second call at the same counter value answers false while the polyline still holds old samples.
// An empty polyline asks for a rebuild whatever the stamps say, which is what Invalidate relies
// on.
bool CAnimCurveChannel::NeedsRebuild()
{
    if (polyline.empty()) return true;
    if (m_refreshStamp >= g_SequenceChangeCounter) return false;
    bool stale = false;
    for (const auto& p : points)
        if (p && p->HasChangedSince(m_changeStamp)) {
            stale = true;
            break;
        }
    m_refreshStamp = g_SequenceChangeCounter;
    return stale;
}

namespace {

// Centripetal Catmull-Rom segments through the points, values normalised to
// their range while the spline is built.
void Curve_BuildSmooth(CAnimCurveChannel& ch, const std::vector<const CCurvePoint*>& pts, int32_t steps)
{
    const size_t n = pts.size();
    // The range in double: values as far from each other as -3e38 and
    // 3e38 span more than a float holds, and an infinite range made every
    // sample no number.
    double lo = pts[0]->value, hi = pts[0]->value;
    for (const CCurvePoint* p : pts) {
        lo = std::min(lo, static_cast<double>(p->value));
        hi = std::max(hi, static_cast<double>(p->value));
    }
    // Values spanning more than 1 are scaled into 0..1, so that they do not swamp x in the knot
    // distances: for values from 0 to 200, 50 becomes 0.25. A smaller span is only shifted by lo,
    // which also keeps a flat channel from dividing by zero.
    const double s = (hi - lo > 1.0) ? hi - lo : 1.0;
    struct P {
        double x, y;
    };
    std::vector<P> padded;
    padded.reserve(n + 2);
    auto norm = [&](const CCurvePoint* p) { return P{p->posx, (p->value - lo) / s}; };
    // The first and last points are doubled so that the end segments also have four points to work
    // with: segment i uses padded[i] to padded[i + 3].
    padded.push_back(norm(pts.front()));
    for (const CCurvePoint* p : pts) padded.push_back(norm(p));
    padded.push_back(norm(pts.back()));
    // The square root of the distance, taken as the fourth root of its square. Two points at one
    // place count as 0.0001 squared distance, a knot step of 0.1, so the doubled end points still
    // get an interval of some width.
    auto dist = [](const P& a, const P& b) {
        double d2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        if (d2 == 0.0) d2 = 0.0001;
        return std::sqrt(std::sqrt(d2));
    };
    auto blend = [](double ta, double tb, double t, const P& a, const P& b) {
        const double w = tb - ta;
        return P{static_cast<float>(((tb - t) * a.x + (t - ta) * b.x) / w),
                 static_cast<float>(((tb - t) * a.y + (t - ta) * b.y) / w)};
    };
    // The next knot. Points so close (after the values are normalised)
    // that their distance is lost in the sum count as points at one place:
    // a knot equal to the one before divided its segment by zero, and the
    // samples that were no number misled the bisection everywhere.
    auto knot = [&](double t, const P& a, const P& b) {
        const double next = t + dist(a, b);
        return next > t ? next : t + dist(a, a);
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        const P& p0 = padded[i];
        const P& p1 = padded[i + 1];
        const P& p2 = padded[i + 2];
        const P& p3 = padded[i + 3];
        const double t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
        float bound = static_cast<float>(p1.x);
        for (int32_t j = 0; j < steps; ++j) {
            const double t = t1 + j * (t2 - t1) / steps;
            // Repeated linear blends over the four knots: three between neighbouring points, two
            // of those, then one. At t = t1 the result is p1, apart from rounding; t2 is not
            // sampled, as the next segment starts there.
            const P a1 = blend(t0, t1, t, p0, p1), a2 = blend(t1, t2, t, p1, p2), a3 = blend(t2, t3, t, p2, p3);
            const P b1 = blend(t0, t2, t, a1, a2), b2 = blend(t1, t3, t, a2, a3);
            const P c = blend(t1, t2, t, b1, b2);
            // Evaluate bisects on x, so x must not run backwards within the segment: each sample
            // is held between the one before it and the segment's end point.
            float x = std::max(static_cast<float>(c.x), bound);
            x = std::min(x, static_cast<float>(p2.x));
            bound = x;
            ch.polyline.push_back({x, static_cast<float>(c.y * s + lo)});
        }
    }
}

void Curve_BuildBezier(CAnimCurveChannel& ch, const std::vector<const CCurvePoint*>& pts, int32_t k)
{
    const float step = 1.0f / static_cast<float>(k);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const CCurvePoint& a = *pts[i];
        const CCurvePoint& b = *pts[i + 1];
        // Handles are offsets from their own point: posx 0.2 with outX 0.1 puts the first control
        // point at x 0.3.
        const double c0x = double{a.posx} + a.outX, c0y = double{a.value} + a.outY;
        const double c1x = double{b.posx} + b.inX, c1y = double{b.value} + b.inY;
        // With k = 4, t takes 0, 0.25, 0.5 and 0.75. t = 1 is left to the next segment's first
        // sample or to the closing sample Rebuild adds.
        for (int32_t j = 0; j < k; ++j) {
            const float t = static_cast<float>(j) * step, u = 1.0f - t;
            // Summed in double: with values past a third of the float range
            // a float term overflowed, and infinity times t = 0 was no number.
            auto mix = [&](double p0, double c0, double c1, double p1) {
                const double dt = t, du = u;
                return static_cast<float>(((3 * c0 * du * du * dt + du * du * du * p0) + 3 * c1 * du * dt * dt) +
                                          dt * dt * dt * p1);
            };
            ch.polyline.push_back({mix(a.posx, c0x, c1x, b.posx), mix(a.value, c0y, c1y, b.value)});
        }
    }
}

}  // namespace

void CAnimCurveChannel::Rebuild()
{
    polyline.clear();
    std::vector<const CCurvePoint*> pts;
    for (const auto& p : points)
        if (p) pts.push_back(p.get());
    if (type == ANIMCURVE_SMOOTH || type == ANIMCURVE_BEZIER) {
        if (pts.size() < 2) {
            DebugConsole_Output(type == ANIMCURVE_SMOOTH
                                    ? "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n"
                                    : "Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
        } else {
            // Samples per segment: the iterations (smooth), twice as many (Bezier).
            int64_t steps = type == ANIMCURVE_SMOOTH ? int64_t{iterations} : 2 * int64_t{iterations};
            // Leaves room for the closing sample: three points make two segments, so the limit is
            // 1048575 / 2 = 524287 and the polyline has at most 1048575 samples. The steps are
            // 64-bit because doubling a large iteration count would overflow an int32.
            const int64_t limit = (kAnimCurveMaxSamples - 1) / static_cast<int64_t>(pts.size() - 1);
            if (steps > limit) {
                ErrorConsole_Output(
                    "Animation curve channel with %d iterations: its polyline is limited to %lld "
                    "samples per segment\n",
                    iterations, static_cast<long long>(limit));
                steps = limit;
            }
            if (steps > 0 && type == ANIMCURVE_SMOOTH) Curve_BuildSmooth(*this, pts, static_cast<int32_t>(steps));
            if (steps > 0 && type == ANIMCURVE_BEZIER) Curve_BuildBezier(*this, pts, static_cast<int32_t>(steps));
            // The builders leave out the final point. With zero or negative iterations it is the
            // only sample, and the channel has that point's value everywhere.
            polyline.push_back({pts.back()->posx, pts.back()->value});
        }
    } else {
        for (const CCurvePoint* p : pts) polyline.push_back({p->posx, p->value});
    }
    for (const CCurvePoint* p : pts) RaiseChangeStamp(p->ChangeStamp());
}

float CAnimCurveChannel::Evaluate(float x)
{
    // The rebuilt channel keeps the newest stamp of its points, so a point
    // changed right after this evaluation is still seen as newer.
    if (NeedsRebuild()) Rebuild();
    // A polyline needs two samples to be read; fewer give the one sample's
    // value or 0.
    const int32_t m = static_cast<int32_t>(polyline.size());
    if (m == 0) return 0.0f;
    if (m == 1) return polyline[0].y;
    if (x < 0.0f) x = 0.0f;
    else if (x > 1.0f) x = 1.0f;
    // Finds the segment by bisection. mid stops below the last sample, so mid + 1 stays inside the
    // polyline: with m = 5 and x past every sample, mid goes 2, 3 and ends at 3. Linear points (0,
    // 1), (0.5, 1), (0.5, 3), (1, 3) make a step that reads 3 from x = 0.5 on, as the later of two
    // equal x is taken there.
    int32_t hi = m - 1, lo = 0, mid = hi >> 1;
    while (mid != lo) {
        if (polyline[mid].x <= x) lo = mid;
        else hi = mid;
        mid = (lo + hi) / 2;
    }
    const CurveSample& q = polyline[mid];
    const CurveSample& r = polyline[mid + 1];
    if (q.x == r.x) return q.y;
    // In double: the rise between values as far from each other as -3e38
    // and 3e38 overflows a float, which gave infinity inside the segment
    // and no number at its start (0 times infinity).
    const double f = (double{x} - q.x) / (double{r.x} - q.x);
    return static_cast<float>(q.y + f * (double{r.y} - q.y));
}

// ---------------------------------------------------------------------------
// The curve table

namespace {

// Slots can be null, so s_curveCount and not the vector's size tells how many curves there are.
std::vector<std::shared_ptr<CAnimCurve>> s_curves;
int32_t s_curveCount = 0;
AssetNameIndex s_curveNames;

}  // namespace

std::shared_ptr<CAnimCurve> AnimCurve_Create()
{
    auto curve = std::make_shared<CAnimCurve>();
    const size_t at = SequenceTable_FreeSlot(s_curves);
    curve->index = static_cast<int32_t>(at);
    s_curves[at] = curve;
    ++s_curveCount;
    s_curveNames.Invalidate();
    return curve;
}

CAnimCurve* AnimCurve_Get(int32_t index) { return AnimCurve_GetShared(index).get(); }

std::shared_ptr<CAnimCurve> AnimCurve_GetShared(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= s_curves.size()) return nullptr;
    return s_curves[static_cast<size_t>(index)];
}

void AnimCurve_Destroy(CAnimCurve* curve)
{
    if (curve == nullptr) return;
    // A curve that leaves the table no longer names a slot (a script may
    // still hold it); the release may free it, so the index goes first.
    const int32_t index = curve->index;
    curve->index = -1;
    // After a true result the curve may be gone, so nothing below touches it. After a false one it
    // was not released, and it gets its index back.
    if (!SequenceTable_Release(s_curves, curve)) {
        curve->index = index;
        return;
    }
    --s_curveCount;
    s_curveNames.Invalidate();
}

bool AnimCurve_Exists(int32_t index) { return AnimCurve_Get(index) != nullptr; }

int32_t AnimCurve_FindByName(const char* name)
{
    return s_curveNames.Find(name, [](auto visit) {
        for (const auto& c : s_curves)
            if (c && c->hasName) visit(c->name.c_str(), c->index);
    });
}

const char* AnimCurve_GetName(int32_t index)
{
    const CAnimCurve* c = AnimCurve_Get(index);
    return (c && c->hasName) ? c->name.c_str() : nullptr;
}

int32_t AnimCurve_Count() { return s_curveCount; }
void AnimCurve_NameChanged() { s_curveNames.Invalidate(); }

void AnimCurve_FreeAll()
{
    // Curves held elsewhere outlive the table, so they lose their index before the table lets go
    // of them.
    for (auto& c : s_curves)
        if (c) c->index = -1;
    s_curves.clear();
    s_curveCount = 0;
    s_curveNames.Invalidate();
}

// ---------------------------------------------------------------------------
// Reading

namespace {

bool Curve_ReadName(const WadChunk& chunk, uint64_t at, std::string& name, bool& hasName)
{
    uint32_t ref = 0;
    const char* text = nullptr;
    if (!Wad_FileSpan().Read(at, ref) || !Wad_String(ref, text))
        return Wad_ChunkError(chunk, "name reference at %llu lies outside the file", static_cast<unsigned long long>(at));
    hasName = text != nullptr;
    name = text ? text : "";
    return true;
}

}  // namespace

// On failure the curve keeps the channels read so far and `at` may already have moved;
// AnimCurve_LoadChunk then clears the channels and AnimCurve_ReadEmbedded drops the curve.
bool AnimCurve_ReadChannels(const WadChunk& chunk, CAnimCurve& curve, uint32_t channelCount, uint64_t& at)
{
    const WadSpan file = Wad_FileSpan();
    for (uint32_t c = 0; c < channelCount; ++c) {
        auto ch = std::make_shared<CAnimCurveChannel>();
        int32_t points = 0;
        if (!Curve_ReadName(chunk, at, ch->name, ch->hasName) || !file.Read(at + 4, ch->type) ||
            !file.Read(at + 8, ch->iterations) || !file.Read(at + 12, points))
            return Wad_ChunkError(chunk, "curve channel %u is cut short", c);
        if (points < 0) points = 0;
        at += 16;
        // Checked before the reserve, so that a damaged count cannot ask for more memory than the
        // file's size justifies. It also covers the float reads below, whose results are not
        // looked at. A channel with 3 points takes 16 + 72 = 88 bytes.
        if (!file.Has(at, 24ull * static_cast<uint64_t>(points)))
            return Wad_ChunkError(chunk, "curve channel %u: %d points do not fit in the file", c, points);
        ch->points.reserve(static_cast<size_t>(points));
        for (int32_t p = 0; p < points; ++p, at += 24) {
            auto pt = std::make_shared<CCurvePoint>();
            float f[6] = {};
            for (int k = 0; k < 6; ++k) file.Read(at + 4ull * k, f[k]);
            pt->posx = f[0], pt->value = f[1], pt->inX = f[2], pt->inY = f[3], pt->outX = f[4], pt->outY = f[5];
            pt->MarkChanged();
            ch->points.push_back(std::move(pt));
        }
        ch->MarkChanged();
        curve.channels.push_back(std::move(ch));
    }
    return true;
}

std::shared_ptr<CAnimCurve> AnimCurve_ReadEmbedded(const WadChunk& chunk, uint64_t& at, bool registered)
{
    int32_t channels = 0;
    if (!Wad_FileSpan().Read(at + 4, channels)) {
        Wad_ChunkError(chunk, "embedded curve at %llu is cut short", static_cast<unsigned long long>(at));
        return nullptr;
    }
    if (channels < 0) channels = 0;
    at += 8;
    if (!Wad_FileSpan().Has(at, 16ull * static_cast<uint64_t>(channels))) {
        Wad_ChunkError(chunk, "embedded curve: %d channels do not fit in the file", channels);
        return nullptr;
    }
    std::shared_ptr<CAnimCurve> curve = registered ? AnimCurve_Create() : std::make_shared<CAnimCurve>();
    curve->MarkChanged();
    if (!AnimCurve_ReadChannels(chunk, *curve, static_cast<uint32_t>(channels), at)) {
        // The local shared pointer still holds the curve here, so taking it out of the table does
        // not free it under AnimCurve_Destroy.
        if (registered) AnimCurve_Destroy(curve.get());
        return nullptr;
    }
    return curve;
}

bool AnimCurve_LoadChunk(const WadChunk& chunk)
{
    AnimCurve_FreeAll();
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 4, 4, count, "animation curves")) return false;
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        body.Read(8 + 4ull * i, at);
        // Made for every entry, even one with offset 0 or a bad record, so that later curves keep
        // the index that matches their place in the chunk.
        std::shared_ptr<CAnimCurve> curve = AnimCurve_Create();
        curve->fromGameData = true;
        if (at == 0) continue;
        int32_t channels = 0;
        if (!Curve_ReadName(chunk, at, curve->name, curve->hasName) || !Wad_FileSpan().Read(at + 8ull, channels) ||
            channels < 0 || !Wad_FileSpan().Has(at + 12ull, 16ull * static_cast<uint64_t>(channels))) {
            // One bad record makes the result false, but the remaining curves are still loaded.
            ok = Wad_ChunkError(chunk, "animation curve %u: its record does not lie inside the file", i);
            continue;
        }
        curve->MarkChanged();
        uint64_t pos = at + 12ull;
        if (!AnimCurve_ReadChannels(chunk, *curve, static_cast<uint32_t>(channels), pos)) {
            curve->channels.clear();
            ok = false;
        }
    }
    // The names were filled in after AnimCurve_Create invalidated the index, so it has to be done
    // once more.
    s_curveNames.Invalidate();
    return ok;
}

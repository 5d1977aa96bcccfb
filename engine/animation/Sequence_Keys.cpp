// Keyframe stores, keyframes, the sprite-frame lookup and the sampled rows of
// colour and real tracks.
#include <algorithm>
#include <cmath>
#include <limits>

#include "animation/Sequence.h"
#include "core/VM_Trunc.h"
#include "platform/Console.h"

void CTrackKey::Refresh()
{
    // A colour or real key changes with the curve it reads (embedded or in
    // the table), so the rows sampled from it are rebuilt when a point moves.
    if (keyClass != SEQKEY_REAL && keyClass != SEQKEY_COLOUR) return;
    if (CAnimCurve* curve = Curve(); curve && curve->HasChangedSince(m_changeStamp))
        RaiseChangeStamp(curve->ChangeStamp());
}

void CSequenceKeyframe::Refresh()
{
    const SequenceStamp s = m_changeStamp;
    for (auto& [channel, key] : channels)
        if (key && key->HasChangedSince(s)) RaiseChangeStamp(key->ChangeStamp());
}

void CKeyFrameStore::Refresh()
{
    const SequenceStamp s = m_changeStamp;
    for (auto& k : keys)
        if (k->HasChangedSince(s)) RaiseChangeStamp(k->ChangeStamp());
}

bool CKeyFrameStore::AddKeyframe(float frame, float length, bool stretch, bool disabled, SequenceChannelMap& channels)
{
    for (const auto& k : keys)
        if (k->frame == frame) return false;
    for (const auto& [channel, key] : channels)
        if (key && key->keyClass != keyClass) return false;
    auto at = std::find_if(keys.begin(), keys.end(), [frame](const auto& k) { return k->frame > frame; });
    auto kf = std::make_unique<CSequenceKeyframe>();
    kf->frame = frame;
    kf->length = length;
    kf->stretch = stretch;
    kf->disabled = disabled;
    kf->channels = std::move(channels);
    channels.clear();
    kf->MarkChanged();
    keys.insert(at, std::move(kf));
    MarkChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Sprite frames

namespace {

float Keyframe_Duration(const std::vector<std::unique_ptr<CSequenceKeyframe>>& keys, size_t i)
{
    const CSequenceKeyframe& k = *keys[i];
    if (!k.stretch) return k.length;
    if (i + 1 < keys.size()) return keys[i + 1]->frame - k.frame;
    return 3.4028235e38f;
}

bool Keyframe_Covers(const std::vector<std::unique_ptr<CSequenceKeyframe>>& keys, size_t i, float x)
{
    return keys[i]->frame <= x && x < keys[i]->frame + Keyframe_Duration(keys, i);
}

}  // namespace

float SequenceTrack_GetFrameAt(const CSequenceTrack* track, float x)
{
    if (track == nullptr || !track->store) return -1.0f;
    const auto& keys = track->store->keys;
    const size_t n = keys.size();
    if (n == 0) return -1.0f;
    size_t lo = 0, hi = n, mid = n / 2;
    while (mid != lo) {
        if (Keyframe_Covers(keys, mid, x)) break;
        if (x < keys[mid]->frame) hi = mid;
        else lo = mid;
        mid = (lo + hi) / 2;
    }
    const CSequenceKeyframe* r = Keyframe_Covers(keys, mid, x) ? keys[mid].get() : nullptr;
    const CSequenceKeyframe* q = (r && mid + 1 < n) ? keys[mid + 1].get() : nullptr;
    const CTrackKey* a = r ? r->FirstChannelKey() : nullptr;
    const CTrackKey* b = q ? q->FirstChannelKey() : nullptr;
    // In double: the step between indices at the ends of the int32 range
    // (a data file's) does not fit an int.
    if (a && b)
        return static_cast<float>(a->imageIndex + double{x - r->frame} / (q->frame - r->frame) *
                                                      (static_cast<double>(b->imageIndex) - a->imageIndex));
    if (a) {
        float e = r->frame + r->length;
        if (e == r->frame) e = r->frame + 1.0f;
        return a->imageIndex + (x - r->frame) / (e - r->frame);
    }
    if (r && b) return static_cast<float>(b->imageIndex);
    return -1.0f;
}

// ---------------------------------------------------------------------------
// Parameter rows

namespace {

float Colour_Byte(uint32_t colour, int32_t row)
{
    int shift = 24;
    if (row == 1) shift = 0;
    else if (row == 2) shift = 8;
    else if (row == 3) shift = 16;
    return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
}

void Param_BuildRow(CSequenceTrack& t, int32_t row, float length)
{
    std::vector<CurveSample>& out = t.rows[static_cast<size_t>(row)].emplace();
    const bool colour = t.type == SEQTRACK_COLOUR;
    const float end = length + 1.0f;
    const float scale = colour ? 1.0f / 255.0f : 1.0f;
    // The row in order: held values, and the polylines of the curves keys
    // read, placed over their spans. Collected first: every key may read a
    // curve of the largest polyline, and a row of all of them in full would
    // take gigabytes, so past the limit each polyline gives every n-th sample
    // (and its last).
    struct Piece {
        CurveSample held;                       // without a curve
        const std::vector<CurveSample>* curve;  // else its polyline, from held.x over span frames
        float span;
    };
    std::vector<Piece> pieces;
    int64_t total = 0;
    const auto& keys = t.store->keys;
    for (size_t i = 0; i < keys.size(); ++i) {
        const CSequenceKeyframe& kf = *keys[i];
        const bool last = i + 1 == keys.size();
        const float next = last ? 0.0f : keys[i + 1]->frame;
        auto found = kf.channels.find(row);
        const CTrackKey* k = found != kf.channels.end() ? found->second.get() : kf.FirstChannelKey();
        if (k == nullptr) continue;
        if (k->curveEmbedded || k->curveIndex != -1) {
            float span = kf.length;
            if (kf.stretch && last) {
                if (end <= 0) continue;
                span = end - kf.frame;
            } else if (kf.stretch && next > kf.frame) {
                span = next - kf.frame;
            }
            span = std::trunc(span);
            CAnimCurve* curve = k->Curve();
            if (curve == nullptr) {
                DebugConsole_Output("Could not find anim curve.\n");
                continue;
            }
            if (curve->channels.empty()) continue;
            CAnimCurveChannel* ch = curve->channels[std::min<size_t>(static_cast<size_t>(row), curve->channels.size() - 1)].get();
            if (ch == nullptr) continue;
            ch->Evaluate(0.0f);  // builds the polyline when due
            pieces.push_back({{kf.frame, 0.0f}, &ch->polyline, span});
            total += static_cast<int64_t>(ch->polyline.size());
            continue;
        }
        const float v = colour ? Colour_Byte(k->colour, row) : k->realValue;
        pieces.push_back({{kf.frame, v}, nullptr, 0.0f});
        const float hold = colour ? 1.0f : 0.0f;  // a colour ramps over the span's last frame
        if (!kf.stretch && kf.length > 1) pieces.push_back({{kf.frame + kf.length - hold, v}, nullptr, 0.0f});
        else if (kf.stretch && last && end - kf.frame > 1) pieces.push_back({{end, v}, nullptr, 0.0f});
        else if (kf.stretch && !last && next > kf.frame + 1) pieces.push_back({{next - hold, v}, nullptr, 0.0f});
        total += 2;
    }
    const int64_t stride = total > kAnimCurveMaxSamples ? (total + kAnimCurveMaxSamples - 1) / kAnimCurveMaxSamples : 1;
    for (const Piece& p : pieces) {
        if (p.curve == nullptr) {
            out.push_back(p.held);
            continue;
        }
        const auto m = static_cast<int64_t>(p.curve->size());
        for (int64_t j = 0; j < m; ++j)
            if (j % stride == 0 || j == m - 1) {
                const CurveSample& s = (*p.curve)[static_cast<size_t>(j)];
                out.push_back({p.held.x + p.span * s.x, scale * s.y});
            }
    }
}

bool Param_SampleRow(CSequenceTrack& t, int32_t row, float p, float length, float& out)
{
    if (row < 0) return false;
    bool rebuild = static_cast<size_t>(row) >= t.rows.size() || !t.rows[static_cast<size_t>(row)] ||
                   t.rows[static_cast<size_t>(row)]->empty();
    // A stretched last keyframe spans up to the sequence's end, so the rows
    // also depend on the length they were built for.
    if (!rebuild && t.rowsLength != length) rebuild = true;
    if (!rebuild && t.store->HasChangedSince(t.ChangeStamp())) rebuild = true;
    if (rebuild) {
        t.rowsLength = length;
        if (static_cast<size_t>(row) >= t.rows.size()) t.rows.resize(static_cast<size_t>(row) + 1);
        t.rows[static_cast<size_t>(row)].emplace();
        for (size_t i = 0; i < t.rows.size(); ++i)
            if (t.rows[i]) Param_BuildRow(t, static_cast<int32_t>(i), length);
        t.RaiseChangeStamp(t.store->ChangeStamp());
    }
    const std::vector<CurveSample>& s = *t.rows[static_cast<size_t>(row)];
    const size_t n = s.size();
    if (n == 0) return false;
    if (p < s.front().x) {
        out = s.front().y;
        return true;
    }
    if (p > s.back().x) {
        out = s.back().y;
        return true;
    }
    size_t lo = 0, hi = n, mid = n / 2;
    while (mid != lo) {
        if (s[mid].x <= p) lo = mid;
        else hi = mid;
        mid = (lo + hi) / 2;
    }
    if (t.interpolation != 0 && mid + 1 < n) {
        const float dx = s[mid + 1].x - s[mid].x;
        const float f = dx > 0 ? (p - s[mid].x) / dx : 0.0f;
        out = (1 - f) * s[mid].y + f * s[mid + 1].y;
    } else {
        out = s[mid].y;
    }
    return true;
}

}  // namespace

bool SequenceTrack_GetParameterValue(CSequenceTrack* track, int32_t row, float p, float length, float* real,
                                     uint32_t* colour)
{
    track = SequenceTrack_FollowLinks(track);
    if (track == nullptr || !track->IsParameter() || !track->IsEnabled() || !track->store ||
        track->store->keys.empty())
        return false;
    if (track->type == SEQTRACK_REAL) return real != nullptr && Param_SampleRow(*track, row, p, length, *real);
    if (colour == nullptr) return false;
    uint32_t bytes[4];
    for (int32_t r = 0; r < 4; ++r) {
        float v = 0;
        if (!Param_SampleRow(*track, r, p, length, v)) return false;
        const auto b = static_cast<uint32_t>(VM_Trunc32(v * 255.0f));
        bytes[r] = b < 255u ? b : 255u;
    }
    *colour = (bytes[0] << 24) | (bytes[3] << 16) | (bytes[2] << 8) | bytes[1];
    return true;
}

bool SequenceTrack_Integrate(CSequenceTrack* track, int32_t row, float from, float to, float* out)
{
    track = SequenceTrack_FollowLinks(track);
    if (track == nullptr || !track->IsEnabled() || row < 0 || static_cast<size_t>(row) >= track->rows.size() ||
        !track->rows[static_cast<size_t>(row)] || track->rows[static_cast<size_t>(row)]->empty())
        return false;
    const std::vector<CurveSample>& s = *track->rows[static_cast<size_t>(row)];
    if (to - from <= 0) {
        *out = 0;
        return true;
    }
    // Before the first sample and after the last the row holds its end
    // values; each piece is clipped to [from, to]. Summed in double: the rise
    // between values far apart (3e38 to -3e38) overflows a float, and its
    // infinite slope times a zero offset gave no number.
    auto held = [&](double a, double b, double v) { return b > a ? (b - a) * v : 0.0; };
    double sum = held(from, std::min(s.front().x, to), s.front().y);
    for (size_t i = 0; i + 1 < s.size() && s[i].x < to; ++i) {
        const double a = std::max(from, s[i].x), b = std::min(to, s[i + 1].x);
        if (b <= a) continue;
        if (track->interpolation == 0) {
            sum += (b - a) * s[i].y;
            continue;
        }
        const double dx = double{s[i + 1].x} - s[i].x;
        const double slope = dx > 0 ? (double{s[i + 1].y} - s[i].y) / dx : 0.0;
        const double v = s[i].y + slope * (a - s[i].x);
        sum += slope / 2 * (b - a) * (b - a) + v * (b - a);
    }
    sum += held(std::max(double{from}, double{s.back().x}), to, s.back().y);
    // A count past every float is infinite, as it was summed in float.
    sum = std::max(sum, 0.0);
    *out = sum > std::numeric_limits<float>::max() ? std::numeric_limits<float>::infinity() : static_cast<float>(sum);
    return true;
}

// Two-finger recognisers: the detectors that start a pinch or a rotation for
// a pair of touches, and the recognisers that raise their events.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "core/VM_Trunc.h"
#include "input/IO_Gesture.h"
#include "input/IO_GestureTypes.h"
#include "input/IO_Mapping.h"

namespace {

// Detects when two touches start to pinch or rotate, then follows the pair and raises start,
// change and end events. The two detect functions test pairs of held touches that are still free
// and append a recogniser for each pair that passes. Each Process call then reads the pair afresh
// from the shared touch records and steps m_state from 0 (raise the start) to 1 (running) to -1
// (ended). The first Process must come before any other event, because it fixes the point, view
// and instances that later events reuse.
constexpr float kGesturePi = 3.14159265358979f;
// Degrees in one radian: angles stay in radians inside the recogniser and are converted only as an
// event is raised.
constexpr float kGestureDegrees = 57.295776f;

// The direction of Q seen from P (inches), in [0, 2pi); false when they coincide.
bool Gesture_DirectionAngle(float px, float py, float qx, float qy, float* angle)
{
    const float vx = qx - px, vy = qy - py, length = std::sqrt(vx * vx + vy * vy);
    // On false the caller's angle is left untouched, so callers must test the result before using
    // it.
    if (length <= 0.0f) return false;
    // Measured from the +y axis: Q straight along +x gives acos(0), a quarter turn. The clamp
    // matters because rounding can push the ratio just past 1, where acos returns NaN.
    float theta = std::acos(std::clamp(vy / length, -1.0f, 1.0f));
    // acos covers only half a turn, so a Q on the -x side is mirrored into the other half:
    // straight along -x becomes 3pi/2 instead of pi/2.
    if (vx / length < 0.0f) theta = 2.0f * kGesturePi - theta;
    *angle = theta;
    return true;
}

// Brings the difference of two directions to the shorter way round. One correction is enough, as
// two angles within one turn differ by less than 2pi: from 6.2 to 0.1 the raw -6.1 becomes about
// 0.18.
float Gesture_WrapAngle(float delta)
{
    if (delta > kGesturePi) delta -= 2.0f * kGesturePi;
    else if (delta < -kGesturePi) delta += 2.0f * kGesturePi;
    return delta;
}

// Keeps touch ids rather than record pointers and looks the records up at each use, so a record
// that has gone shows up as null and is handled.
class CTwoFingerGesture : public CGesture {
public:
    CTwoFingerGesture(int32_t kind, int32_t touch1, int32_t touch2) : m_touch1(touch1), m_touch2(touch2)
    {
        // Set in the body because m_kind belongs to the base class and cannot be named in this
        // initialiser list.
        m_kind = kind;
    }
    // Matches by device, which needs the live record: a touch whose record is gone matches no
    // device, while HasTouchId still recognises its id.
    bool UsesTouch(int32_t device) const override
    {
        const TouchRecord* a = Gesture_FindTouch(m_touch1);
        const TouchRecord* b = Gesture_FindTouch(m_touch2);
        return (a && a->device == device) || (b && b->device == device);
    }
    bool HasTouchId(int32_t id) const override { return id == m_touch1 || id == m_touch2; }
    int32_t TouchCount() const override { return 2; }

protected:
    // The pair's latest window positions (zeros when missing) and whether it ended.
    bool Read(float& px, float& py, float& qx, float& qy, const TouchSample** a, const TouchSample** b) const
    {
        const TouchRecord* ta = Gesture_FindTouch(m_touch1);
        const TouchRecord* tb = Gesture_FindTouch(m_touch2);
        *a = ta ? ta->Latest() : nullptr;
        *b = tb ? tb->Latest() : nullptr;
        px = *a ? static_cast<float>((*a)->x) : 0.0f;
        py = *a ? static_cast<float>((*a)->y) : 0.0f;
        qx = *b ? static_cast<float>((*b)->x) : 0.0f;
        qy = *b ? static_cast<float>((*b)->y) : 0.0f;
        // A released touch whose record remains still supplies its last position, so the end event
        // can report where the fingers were. A missing record also counts as ended.
        return !ta || !tb || ta->released || tb->released;
    }
    // Compares only the two newest samples in the ring, in window units, so a touch with a single
    // sample has not moved. It does not tell whether the sample is new since the last Process.
    bool Moved(int32_t touchId) const
    {
        const TouchRecord* t = Gesture_FindTouch(touchId);
        if (!t) return false;
        const int32_t i = t->LatestIndex(), p = t->PreviousIndex(i);
        return p >= 0 && (t->ring[i].x != t->ring[p].x || t->ring[i].y != t->ring[p].y);
    }
    // Raises kind with the 23-entry map; point is the key stem of the midpoint or pivot.
    void RaiseEvent(int32_t kind, float px, float py, float qx, float qy, const char* point, const char* relativeKey,
                    double relative, const char* absoluteKey, double absolute)
    {
        const TouchRecord* a = Gesture_FindTouch(m_touch1);
        const TouchRecord* b = Gesture_FindTouch(m_touch2);
        double rp[2], gp[2], rq[2], gq[2], rm[2], gm[2];
        // All three points go through the view found in Begin, even if a finger has since crossed
        // into another view. Room positions start from whole window units, GUI positions from the
        // unrounded ones.
        Gesture_RoomPosition(m_view, std::trunc(px), std::trunc(py), &rp[0], &rp[1]);
        Gesture_RoomPosition(m_view, std::trunc(qx), std::trunc(qy), &rq[0], &rq[1]);
        Gesture_RoomPosition(m_view, std::trunc(m_pointX), std::trunc(m_pointY), &rm[0], &rm[1]);
        Gesture_GuiPosition(px, py, &gp[0], &gp[1]);
        Gesture_GuiPosition(qx, qy, &gq[0], &gq[1]);
        Gesture_GuiPosition(m_pointX, m_pointY, &gm[0], &gm[1]);
        // The stem builds three key pairs: "midpoint" gives midpointX, rawmidpointX and
        // guimidpointX, with the matching Y keys.
        const std::string stem(point);
        const std::string raw = "raw" + stem, gui = "gui" + stem;
        const int32_t map = Gesture_NewMap();
        Gesture_MapAdd(map, "gesture", m_id);
        Gesture_MapAdd(map, "touch1", a ? a->device : -1);
        Gesture_MapAdd(map, "touch2", b ? b->device : -1);
        Gesture_MapAdd(map, "posX1", rp[0]);
        Gesture_MapAdd(map, "posY1", rp[1]);
        Gesture_MapAdd(map, "rawposX1", px);
        Gesture_MapAdd(map, "rawposY1", py);
        Gesture_MapAdd(map, "guiposX1", gp[0]);
        Gesture_MapAdd(map, "guiposY1", gp[1]);
        Gesture_MapAdd(map, "posX2", rq[0]);
        Gesture_MapAdd(map, "posY2", rq[1]);
        Gesture_MapAdd(map, "rawposX2", qx);
        Gesture_MapAdd(map, "rawposY2", qy);
        Gesture_MapAdd(map, "guiposX2", gq[0]);
        Gesture_MapAdd(map, "guiposY2", gq[1]);
        Gesture_MapAdd(map, (stem + "X").c_str(), rm[0]);
        Gesture_MapAdd(map, (stem + "Y").c_str(), rm[1]);
        Gesture_MapAdd(map, (raw + "X").c_str(), m_pointX);
        Gesture_MapAdd(map, (raw + "Y").c_str(), m_pointY);
        Gesture_MapAdd(map, (gui + "X").c_str(), gm[0]);
        Gesture_MapAdd(map, (gui + "Y").c_str(), gm[1]);
        Gesture_MapAdd(map, relativeKey, relative);
        Gesture_MapAdd(map, absoluteKey, absolute);
        Gesture_Raise(kind, map, this);
    }
    // Fixes the midpoint, collects the instances there for the kinds (the
    // first replacing) and finds the view under it.
    void Begin(float px, float py, float qx, float qy, std::initializer_list<int32_t> kinds)
    {
        m_pointX = (px + qx) * 0.5f;
        m_pointY = (py + qy) * 0.5f;
        // Held at the ends of the range: points at its edge read back as floats just past it.
        const int32_t x = VM_TruncHeld32(m_pointX), y = VM_TruncHeld32(m_pointY);
        bool append = false;
        // Instances for every kind are gathered now, so one that handles only the end event is
        // still reached after the fingers have left it.
        for (int32_t kind : kinds) {
            Gesture_CollectInstances(Gesture_EventSubKind(kind, false), x, y, m_instances, append);
            append = true;
        }
        m_view = IO_ViewAtPoint(x, y);
    }

    int32_t m_touch1, m_touch2;
    // Written by Begin and never moved afterwards: events report the point where the gesture
    // began, not the current middle of the fingers.
    float m_pointX = 0, m_pointY = 0;
    int32_t m_view = -1;
};

class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch(int32_t touch1, int32_t touch2) : CTwoFingerGesture(GESTURE_KIND_PINCH, touch1, touch2) {}
    void Process(int64_t) override
    {
        float px, py, qx, qy;
        const TouchSample *a, *b;
        const bool ended = Read(px, py, qx, qy, &a, &b);
        // Tested before ended, so a pair that is released before its first Process still raises a
        // start, and its end at the next call.
        if (m_state == 0) {
            Begin(px, py, qx, qy, {GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END});
            m_startDistance = m_lastDistance = Gesture_DistanceInches(qx - px, qy - py);
            Raise(GESTURE_PINCH_START, px, py, qx, qy, 1.0, 1.0);
            m_state = 1;
            return;
        }
        if (ended) {
            // The end carries neutral scales of 1, not the final scale reached.
            Raise(GESTURE_PINCH_END, px, py, qx, qy, 1.0, 1.0);
            m_state = -1;
            return;
        }
        if (!Moved(m_touch1) && !Moved(m_touch2)) return;
        const float s = Gesture_DistanceInches(qx - px, qy - py);
        // Scale since the start: a pinch begun at 2 inches, last at 3 and now at 4 gives absolute
        // 2 and relative about 1.33. If the fingers began on one point, absolute stays 1
        // throughout.
        const float absolute = m_startDistance != 0.0f ? s / m_startDistance : 1.0f;
        // From fingers that met there is no finite scale: the distance is
        // taken up so the pinch goes on once they separate.
        if (m_lastDistance == 0.0f) {
            m_lastDistance = s;
            return;
        }
        const float relative = s / m_lastDistance;
        m_lastDistance = s;
        // Fingers moving in parallel keep their distance, so relative is exactly 1 and no event is
        // raised. A repeated call on the same samples ends here too.
        if (relative > 1.0f) Raise(GESTURE_PINCH_OUT, px, py, qx, qy, relative, absolute);
        else if (relative < 1.0f) Raise(GESTURE_PINCH_IN, px, py, qx, qy, relative, absolute);
    }

private:
    void Raise(int32_t kind, float px, float py, float qx, float qy, double relative, double absolute)
    {
        RaiseEvent(kind, px, py, qx, qy, "midpoint", "relativescale", relative, "absolutescale", absolute);
    }
    float m_startDistance = 0, m_lastDistance = 0;
};

class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate(int32_t touch1, int32_t touch2) : CTwoFingerGesture(GESTURE_KIND_ROTATE, touch1, touch2) {}
    void Process(int64_t) override
    {
        float px, py, qx, qy;
        const TouchSample *a, *b;
        const bool ended = Read(px, py, qx, qy, &a, &b);
        float angle = 0.0f;
        // Uses inches, so differing horizontal and vertical dpi do not skew the angle. A touch
        // without a sample counts as the origin.
        const bool apart = Gesture_DirectionAngle(a ? a->xInches : 0.0f, a ? a->yInches : 0.0f, b ? b->xInches : 0.0f,
                                                  b ? b->yInches : 0.0f, &angle);
        if (m_state == 0) {
            Begin(px, py, qx, qy, {GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END});
            if (apart) m_startAngle = m_lastAngle = angle;
            m_haveAngle = apart;
            Raise(GESTURE_ROTATE_START, px, py, qx, qy, 0.0, 0.0);
            m_state = 1;
            return;
        }
        if (ended) {
            // Unlike the pinch, the end reports the whole turn made.
            Raise(GESTURE_ROTATE_END, px, py, qx, qy, 0.0, m_totalAngle * kGestureDegrees);
            m_state = -1;
            return;
        }
        // While the fingers coincide the last angle is kept, so the turn resumes from it once they
        // part.
        if (!apart || (m_haveAngle && angle == m_lastAngle)) return;
        // Fingers that began on one point have no angle to turn from: the
        // first direction they show is taken up without a turn.
        if (!m_haveAngle) {
            m_startAngle = m_lastAngle = angle;
            m_haveAngle = true;
            return;
        }
        // Wrapping lets the turn cross the zero direction: 350 to 10 degrees counts as 20, not
        // -340. The total itself is not wrapped, so two full turns add up to 720.
        const float delta = Gesture_WrapAngle(angle - m_lastAngle);
        m_totalAngle += delta;
        m_lastAngle = angle;
        Raise(GESTURE_ROTATING, px, py, qx, qy, delta * kGestureDegrees, m_totalAngle * kGestureDegrees);
    }

private:
    void Raise(int32_t kind, float px, float py, float qx, float qy, double relative, double absolute)
    {
        RaiseEvent(kind, px, py, qx, qy, "pivot", "relativeangle", relative, "absoluteangle", absolute);
    }
    float m_startAngle = 0, m_lastAngle = 0, m_totalAngle = 0;
    bool m_haveAngle = false;
};

// Pairs of touches still down that no recogniser of this kind follows and
// that share no single touch with a running two-finger recogniser.
template <typename F>
void Gesture_ForEachFreePair(int32_t kind, F&& f)
{
    for (size_t i = 0; i < g_IO.gestures.touches.size(); ++i) {
        const TouchRecord* a = g_IO.gestures.touches[i];
        if (a->released) continue;
        // Starting at i + 1 visits each pair once, with the touch earlier in the list as a.
        for (size_t j = i + 1; j < g_IO.gestures.touches.size(); ++j) {
            const TouchRecord* b = g_IO.gestures.touches[j];
            if (b->released) continue;
            bool taken = false;
            for (const CGesture* g : g_IO.gestures.list) {
                const bool hasA = g->HasTouchId(a->touchId), hasB = g->HasTouchId(b->touchId);
                // With a pinch on touches 1 and 2, that pair is still open to a rotation but not
                // to a second pinch, and pairs 1-3 and 2-3 are closed to both. A recogniser counts
                // while it is listed, whatever its state.
                if ((g->m_kind == kind && hasA && hasB) || (g->TouchCount() >= 2 && hasA != hasB)) taken = true;
            }
            // Called after the scan of the recogniser list has finished, so f may append to that
            // list, and the next pair's scan then takes the new recogniser into account.
            if (!taken) f(*a, *b);
        }
    }
}

}  // namespace

void Gesture_DetectPinch(int64_t now)
{
    const float toRadians = kGesturePi / 180.0f;
    // The limits become cosines so they can be compared directly with dot products of unit
    // vectors; a smaller angle means a larger cosine.
    const float kt = std::cos(g_IO.gestures.settings.pinchAngleTowards * toRadians);
    const float ka = std::cos(g_IO.gestures.settings.pinchAngleAway * toRadians);
    const float ko = std::cos(g_IO.gestures.settings.pinchOppositionAngle * toRadians);
    const float d = g_IO.gestures.settings.pinchDistance;
    Gesture_ForEachFreePair(GESTURE_KIND_PINCH, [&](const TouchRecord& a, const TouchRecord& b) {
        const TouchSample* la = a.Latest();
        const TouchSample* lb = b.Latest();
        const float dax = la ? la->xInches - a.start.xInches : 0.0f, day = la ? la->yInches - a.start.yInches : 0.0f;
        const float dbx = lb ? lb->xInches - b.start.xInches : 0.0f, dby = lb ? lb->yInches - b.start.yInches : 0.0f;
        // Squares avoid the roots. At least one finger must have travelled more than d from its
        // start; exactly d is not enough.
        if (dax * dax + day * day <= d * d && dbx * dbx + dby * dby <= d * d) return;
        const float lA = std::sqrt(dax * dax + day * day), lB = std::sqrt(dbx * dbx + dby * dby);
        float nx = (lb ? lb->xInches : 0.0f) - (la ? la->xInches : 0.0f);
        float ny = (lb ? lb->yInches : 0.0f) - (la ? la->yInches : 0.0f);
        // Unit vector from a to b; it stays zero when the fingers coincide, avoiding a division by
        // zero.
        const float nl = std::sqrt(nx * nx + ny * ny);
        nx = nl > 0.0f ? nx / nl : 0.0f;
        ny = nl > 0.0f ? ny / nl : 0.0f;
        // A finger that has barely left its start has no meaningful direction, so it is treated as
        // still.
        const bool movedA = lA >= 0.001f, movedB = lB >= 0.001f;
        const float ux = movedA ? dax / lA : 0.0f, uy = movedA ? day / lA : 0.0f;
        const float wx = movedB ? dbx / lB : 0.0f, wy = movedB ? dby / lB : 0.0f;
        // ta and tb are 1 for a finger heading straight at the other and -1 for straight away; tb
        // is negated because the vector points from a to b. c is -1 when the two moves are
        // opposite. With a going from x 0 to 1 and b from 4 to 3, ta = 1, tb = 1 and c = -1.
        const float ta = ux * nx + uy * ny, tb = -(wx * nx + wy * ny), c = ux * wx + uy * wy;
        const auto pinching = [kt, ka](float v) { return v > kt || v < -ka; };
        bool pinch = false;
        // When both move they must oppose each other, but only one needs to follow the line
        // between them. This rejects two fingers dragged the same way.
        if (movedA && movedB) pinch = c < -ko && (pinching(ta) || pinching(tb));
        else if (movedA) pinch = pinching(ta);
        else if (movedB) pinch = pinching(tb);
        if (pinch) Gesture_Append(new CGesturePinch(a.touchId, b.touchId), now);
    });
}

void Gesture_DetectRotate(int64_t now)
{
    const float limit = g_IO.gestures.settings.rotateAngle * kGesturePi / 180.0f;
    // A rotate time beyond the clock's range (a huge or NaN setting) holds the
    // window start at the range's end instead of overflowing.
    const int64_t rotateTime = g_IO.gestures.settings.rotateTime;
    int64_t windowStart = 0;
    // The builtin stores a wrapped value on overflow, so it is replaced; the sign of the time
    // tells which end was passed.
    if (__builtin_sub_overflow(now, rotateTime, &windowStart)) windowStart = rotateTime < 0 ? INT64_MAX : INT64_MIN;
    Gesture_ForEachFreePair(GESTURE_KIND_ROTATE, [&](const TouchRecord& a, const TouchRecord& b) {
        int32_t ia = a.LatestIndex(), ib = b.LatestIndex();
        float accumulated = 0.0f, previous = 0.0f;
        bool havePrevious = false;
        int64_t tMin = now;
        // Walks both rings from newest to oldest, so turns are summed backwards in time. That
        // flips their sign, which does not matter as only the size is tested.
        while (ia >= 0 && ib >= 0) {
            const TouchSample& sa = a.ring[ia];
            const TouchSample& sb = b.ring[ib];
            // Set before the break, so a sample at or before the window start is recorded as proof
            // that the history spans the whole window.
            tMin = std::min(sa.time, sb.time);
            if (sa.time < windowStart && sb.time < windowStart) break;
            float theta = 0.0f;
            if (Gesture_DirectionAngle(sa.xInches, sa.yInches, sb.xInches, sb.yInches, &theta)) {
                if (havePrevious) {
                    const float delta = Gesture_WrapAngle(theta - previous);
                    // Stops where the sum would change sign. From 0.3 a step of -0.1 is tolerated,
                    // a step of -0.4 is not. The first step cannot stop the walk, as the sum is
                    // still 0.
                    if ((accumulated + delta) * accumulated < 0.0f) break;
                    accumulated += delta;
                }
                // Reached only for samples that are apart, so after coinciding ones the next turn
                // is measured from the last known direction.
                previous = theta;
                havePrevious = true;
            }
            // Only the finger with the later sample steps back, which pairs samples close in time
            // even when the touches report at different rates.
            if (sa.time == sb.time) {
                ia = a.PreviousIndex(ia);
                ib = b.PreviousIndex(ib);
            } else if (sa.time > sb.time) {
                ia = a.PreviousIndex(ia);
            } else {
                ib = b.PreviousIndex(ib);
            }
        }
        // Both are needed: with now 1000 and a time of 160 the walk must reach back to 840 or
        // earlier, so a quick turn by newly placed fingers does not start a rotation.
        if (tMin <= windowStart && std::fabs(accumulated) > limit)
            Gesture_Append(new CGestureRotate(a.touchId, b.touchId), now);
    });
}

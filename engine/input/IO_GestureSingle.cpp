// One-finger recognisers: a touch starts unknown and becomes a tap (with
// counting and double taps) or a drag (ending in a flick when fast).
#include <cmath>

#include "input/IO_Gesture.h"
#include "input/IO_GestureTypes.h"
#include "input/IO_Mapping.h"

namespace {

// Follows one device from press to release and sorts it into taps, double taps, drags and flicks.
// Each recogniser is a small state machine run once a step; to change its mind about a touch it
// appends a successor to the shared list and sets its own state to -1. A press starts as unknown,
// becomes a drag when held too long or moved too fast, and otherwise a tap on release. The base
// class tracks the position, builds the event map and raises events, and the derived classes
// decide when. The limits come from g_IO.gestures.settings.
class CSingleFingerGesture : public CGesture {
public:
    // The previous position starts equal to the current one, so the first step has no false
    // movement. The start point is separate because a tap is created at release but keeps the
    // point of the press.
    CSingleFingerGesture(int32_t kind, int32_t device, int32_t x, int32_t y, int32_t startX, int32_t startY)
        : m_device(device), m_x(x), m_y(y), m_previousX(x), m_previousY(y), m_startX(startX), m_startY(startY)
    {
        m_kind = kind;
    }
    bool UsesTouch(int32_t device) const override { return device == m_device; }
    bool HasTouchId(int32_t) const override { return false; }
    int32_t TouchCount() const override { return 1; }

protected:
    bool Held() const { return Gesture_DeviceHeld(m_device); }
    // The movement of the last held step, not the distance since the press. A finger that creeps
    // stays under the distance limit and becomes a drag through the time limit instead.
    float FrameMove() const { return Gesture_DistanceInches(static_cast<float>(m_deltaX), static_cast<float>(m_deltaY)); }

    void TrackPosition()
    {
        // After release the positions and deltas keep their last held values, which the drag needs
        // to work out its flick speed.
        if (Held()) {
            m_previousX = m_x;
            m_previousY = m_y;
            Gesture_DevicePosition(m_device, &m_x, &m_y);
            m_deltaX = static_cast<int64_t>(m_x) - m_previousX;
            m_deltaY = static_cast<int64_t>(m_y) - m_previousY;
        }
        // Looked up until a view is found, then kept, so a finger that crosses into another view
        // is still reported in the first one's coordinates.
        if (m_view == -1) m_view = IO_ViewAtPoint(m_x, m_y);
    }

    // Takes window positions and maps the current, previous and start points to room and GUI
    // space. The differences are taken after mapping, so they are in the units of their own space.
    int32_t BuildEventMap(int32_t x, int32_t y, int32_t px, int32_t py)
    {
        double rx, ry, rpx, rpy, rsx, rsy, gx, gy, gpx, gpy, gsx, gsy;
        const auto fx = [](int32_t v) { return static_cast<float>(v); };
        Gesture_RoomPosition(m_view, fx(x), fx(y), &rx, &ry);
        Gesture_RoomPosition(m_view, fx(px), fx(py), &rpx, &rpy);
        Gesture_RoomPosition(m_view, fx(m_startX), fx(m_startY), &rsx, &rsy);
        Gesture_GuiPosition(fx(x), fx(y), &gx, &gy);
        Gesture_GuiPosition(fx(px), fx(py), &gpx, &gpy);
        Gesture_GuiPosition(fx(m_startX), fx(m_startY), &gsx, &gsy);
        const int32_t map = Gesture_NewMap();
        const auto add = [map](const char* key, double value) { Gesture_MapAdd(map, key, value); };
        add("gesture", m_id);
        add("touch", m_device);
        add("posX", rx);
        add("posY", ry);
        add("rawposX", x);
        add("rawposY", y);
        add("guiposX", gx);
        add("guiposY", gy);
        add("diffX", rx - rpx);
        add("diffY", ry - rpy);
        // Subtracted as double, since the difference of two int32 positions at opposite ends of
        // the range would overflow.
        add("rawdiffX", static_cast<double>(x) - px);
        add("rawdiffY", static_cast<double>(y) - py);
        add("guidiffX", gx - gpx);
        add("guidiffY", gy - gpy);
        add("rawstartposX", m_startX);
        add("rawstartposY", m_startY);
        add("guistartposX", gsx);
        add("guistartposY", gsy);
        add("viewstartposX", rsx);
        add("viewstartposY", rsy);
        return map;
    }

    // Raises kind at (x, y) with the map of (x, y) and (px, py), collecting
    // (or, appending, adding) the instances under the point.
    void RaiseAt(int32_t kind, int32_t x, int32_t y, int32_t px, int32_t py, const char* extraKey = nullptr,
                 double extra = 0, bool append = false)
    {
        const int32_t map = BuildEventMap(x, y, px, py);
        if (extraKey) Gesture_MapAdd(map, extraKey, extra);
        // Collecting comes before the raise, which records the list's length. Without append the
        // list is replaced, and an event already queued by this recogniser in the same step would
        // then read the new ids.
        Gesture_CollectInstances(Gesture_EventSubKind(kind, false), x, y, m_instances, append);
        Gesture_Raise(kind, map, this);
    }
    void Raise(int32_t kind, const char* extraKey = nullptr, double extra = 0)
    {
        RaiseAt(kind, m_x, m_y, m_previousX, m_previousY, extraKey, extra);
    }
    // Raises kind with the instances as they are (no collection).
    void RaiseKept(int32_t kind, const char* extraKey = nullptr, double extra = 0)
    {
        const int32_t map = BuildEventMap(m_x, m_y, m_previousX, m_previousY);
        if (extraKey) Gesture_MapAdd(map, extraKey, extra);
        Gesture_Raise(kind, map, this);
    }
    // Hands over to a drag starting at this recogniser's start position.
    void StartDrag(int64_t now);

    int32_t m_device;
    int32_t m_view = -1;
    int32_t m_x, m_y, m_previousX, m_previousY, m_startX, m_startY;
    // 64-bit: positions read back from a recording may lie at the ends of the range.
    int64_t m_deltaX = 0, m_deltaY = 0;
};

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag(int32_t device, int32_t x, int32_t y)
        : CSingleFingerGesture(GESTURE_KIND_DRAG, device, x, y, x, y)
    {
    }
    void Process(int64_t now) override
    {
        TrackPosition();
        if (m_state == 0) {
            // Reported at the point of the press, although the finger has usually moved on by the
            // time the touch is known to be a drag.
            RaiseAt(GESTURE_DRAG_START, m_startX, m_startY, m_startX, m_startY);
            // Adds instances under the start point that handle only the later events. They then
            // receive the whole drag even when the finger has left them. The drag start is already
            // queued with its shorter count.
            for (int32_t kind : {GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK})
                Gesture_CollectInstances(Gesture_EventSubKind(kind, false), m_startX, m_startY, m_instances, true);
            m_state = 1;
            return;
        }
        if (Held()) {
            // A finger held still raises nothing.
            if (m_x != m_previousX || m_y != m_previousY) RaiseKept(GESTURE_DRAGGING);
            return;
        }
        const double dt = static_cast<double>(now - m_lastTime) / 1000000.0;
        // The last held movement over the time since the previous step. At 96 dpi, 48 pixels in
        // 0.02 s is 2400 pixels per second, or 25 inches per second. A finger that rested in its
        // last held step gives 0 and no flick.
        const double moveX = static_cast<double>(m_x) - m_previousX, moveY = static_cast<double>(m_y) - m_previousY;
        const double vx = dt != 0.0 ? moveX / dt : 0.0, vy = dt != 0.0 ? moveY / dt : 0.0;
        const float speed = Gesture_DistanceInches(std::trunc(static_cast<float>(vx)), std::trunc(static_cast<float>(vy)));
        const bool flick = speed > g_IO.gestures.settings.flickSpeed;
        RaiseKept(GESTURE_DRAG_END, "isflick", flick ? 1.0 : 0.0);
        // Appends the instances under the release point to those of the drag, so both the dragged
        // instance and the one it was thrown over can react.
        if (flick) RaiseAt(GESTURE_FLICK, m_x, m_y, m_previousX, m_previousY, nullptr, 0, true);
        m_state = -1;
    }
};

void CSingleFingerGesture::StartDrag(int64_t now)
{
    // The new drag runs later in the same step and raises its start there. The caller still has to
    // end itself by setting its state to -1.
    Gesture_Append(new CGestureDrag(m_device, m_startX, m_startY), now);
}

class CGestureDoubleTap : public CSingleFingerGesture {
public:
    // counting: the tap counting of the tap it follows.
    CGestureDoubleTap(int32_t device, int32_t x, int32_t y, bool counting)
        : CSingleFingerGesture(GESTURE_KIND_DOUBLE_TAP, device, x, y, x, y), m_counting(counting)
    {
    }
    void Process(int64_t now) override
    {
        TrackPosition();
        // The second press was released within the limits.
        if (!Held()) {
            Raise(GESTURE_DOUBLE_TAP);
            m_state = -1;
            return;
        }
        if (now - m_startTime <= g_IO.gestures.settings.dragTime && FrameMove() <= g_IO.gestures.settings.dragDistance)
            return;
        // Without counting, the first tap ended silently when it handed over to this recogniser,
        // so it is reported here once the second press turns out to be a drag. With counting, the
        // tap is still alive and handles both the drag and the reports.
        if (!m_counting) {
            StartDrag(now);
            RaiseAt(GESTURE_TAP, m_startX, m_startY, m_previousX, m_previousY, "tapcount", 1);
        }
        m_state = -1;
    }

private:
    const bool m_counting;
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap(int32_t device, int32_t x, int32_t y, int32_t startX, int32_t startY)
        : CSingleFingerGesture(GESTURE_KIND_TAP, device, x, y, startX, startY)
    {
    }
    void Process(int64_t now) override
    {
        TrackPosition();
        if (m_counting) Counting(now);
        else Single(now);
    }

private:
    bool NearStart() const
    {
        // Measured from the first press, not from the last tap, so a series of taps cannot wander
        // away. Widened to 64 bits before subtracting to avoid overflow.
        return Gesture_DistanceInches(static_cast<float>(static_cast<int64_t>(m_x) - m_startX),
                                      static_cast<float>(static_cast<int64_t>(m_y) - m_startY)) <
               g_IO.gestures.settings.doubleTapDistance;
    }
    // State 0 reports the release that created the tap, 1 waits with the finger up, and 2 follows
    // a further press. Three quick taps give tapcount 1, 2 and 3 as they happen.
    void Counting(int64_t now)
    {
        switch (m_state) {
        case 0:
            m_tapCount = 1;
            Raise(GESTURE_TAP, "tapcount", m_tapCount);
            m_startTime = now;
            m_state = 1;
            break;
        case 1:
            if (now - m_startTime > g_IO.gestures.settings.doubleTapTime) {
                m_state = -1;
            } else if (Held()) {
                if (!NearStart()) {
                    // A press elsewhere is a new touch. Once this tap is deleted nothing follows
                    // the device, so the step starts a new unknown for it.
                    m_state = -1;
                    break;
                }
                m_state = 2;
                m_startTime = now;
                // Only the second press of a series can be a double tap. That recogniser runs
                // beside this one, so its release raises both a tap with count 2 and a double tap.
                if (m_tapCount == 1) Gesture_Append(new CGestureDoubleTap(m_device, m_x, m_y, true), now);
            }
            break;
        case 2:
            if (Held()) {
                if (now - m_startTime > g_IO.gestures.settings.dragTime ||
                    FrameMove() > g_IO.gestures.settings.dragDistance) {
                    StartDrag(now);
                    m_state = -1;
                }
                break;
            }
            ++m_tapCount;
            Raise(GESTURE_TAP, "tapcount", m_tapCount);
            // The wait for the next press is counted from this release.
            m_startTime = now;
            m_state = 1;
            break;
        default: break;
        }
    }
    // Without counting a tap waits out the double-tap time before it is reported.
    void Single(int64_t now)
    {
        if (now - m_startTime > g_IO.gestures.settings.doubleTapTime) {
            Raise(GESTURE_TAP, "tapcount", 1);
            m_state = -1;
        } else if (Held()) {
            // Close to the first press, the tap is left unreported for now: the double-tap
            // recogniser either replaces it with a double tap or reports it itself.
            if (NearStart()) Gesture_Append(new CGestureDoubleTap(m_device, m_x, m_y, false), now);
            else Raise(GESTURE_TAP, "tapcount", 1);
            m_state = -1;
        }
    }

    int32_t m_tapCount = 0;
    // The tap counting it began with: switched while a tap waits, it would be
    // reported again (counted, then once more single) or never (single,
    // waiting, then counted).
    const bool m_counting = g_IO.gestures.settings.tapCount;
};

class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown(int32_t device, int32_t x, int32_t y)
        : CSingleFingerGesture(GESTURE_KIND_UNKNOWN, device, x, y, x, y)
    {
    }
    void Process(int64_t now) override
    {
        TrackPosition();
        if (Held()) {
            // Either limit is enough, and both must be exceeded, not just reached.
            if (now - m_startTime > g_IO.gestures.settings.dragTime ||
                FrameMove() > g_IO.gestures.settings.dragDistance) {
                StartDrag(now);
                m_state = -1;
            }
            return;
        }
        // Appending sets the tap's start time to the release, so the double-tap time does not
        // include how long the finger was down.
        Gesture_Append(new CGestureTap(m_device, m_x, m_y, m_startX, m_startY), now);
        m_state = -1;
    }
};

}  // namespace

// The caller owns the result and has to pass it to Gesture_Append, which sets its state and times.
CGesture* Gesture_NewUnknown(int32_t device, int32_t x, int32_t y) { return new CGestureUnknown(device, x, y); }

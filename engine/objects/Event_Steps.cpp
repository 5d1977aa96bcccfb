/*
 * Runs the frame's object events by walking the per-event object lists and performing the matching
 * event on each instance a walk yields. Every walk compares creation stamps with a stamp taken
 * before it starts, so work an event creates does not join the walk in progress. View events first
 * turn each visible view into a ViewGeometry of integer bounds, corners and edge vectors, which
 * the outside and boundary tests then share. Time lines walk the room's active instances instead,
 * reach their moments through g_TimelineHooks, and look indices up again after each moment because
 * game code may have edited the list.
 */
#include "objects/Event_Steps.h"

#include <cmath>

#include "core/VM_Trunc.h"
#include "data/Header.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Walk.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "platform/Profiler.h"

void (*g_pSequenceDispatchObjectEvent)(CRoom* room, int32_t type, int32_t sub) = nullptr;
bool (*g_pViewCameraCorners)(int32_t cameraId, float corners[4][2]) = nullptr;

namespace {

// With the hook unset this is false for every instance, and the callers then treat the instance as
// the bare point (m_x, m_y) or leave it out.
bool SpriteOrMaskExists(const CInstance* i)
{
    return g_pSpriteExists && (g_pSpriteExists(i->m_spriteIndex) || g_pSpriteExists(i->m_maskIndex));
}

void UpdateBoundingBox(CInstance* i)
{
    if (i->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, true);
}

// Corner k and edge k belong together: e[k] runs from c[k] to the next corner, wrapping from 3 to
// 0. The integer bounds enclose the corners and serve as the cheap first test; the edges matter
// only when rotated is set.
struct ViewGeometry {
    float c[4][2] = {};
    float e[4][2] = {};
    int32_t vl = 0, vt = 0, vr = 0, vb = 0;
    bool rotated = false;

    // Cross product of edge k with the vector from its corner to the point. The sign depends on
    // the order the corners go round: in the order the angle branch of ComputeView builds, a
    // positive value is the outer side and 0 is on the edge line.
    float Edge(int32_t k, float px, float py) const { return (py - c[k][1]) * e[k][0] - (px - c[k][0]) * e[k][1]; }
    // True when, for some edge, every point lies on its outer side (C >= 0).
    bool AllOutsideSomeEdge(const float (*points)[2], int32_t n) const
    {
        for (int32_t k = 0; k < 4; ++k) {
            bool all = true;
            for (int32_t p = 0; p < n && all; ++p) all = Edge(k, points[p][0], points[p][1]) >= 0;
            if (all) return true;
        }
        return false;
    }
};

void SetBoundsFromCorners(ViewGeometry& g)
{
    // fmin and fmax ignore a NaN operand when the other is a number, so one bad corner does not
    // spoil the bounds; a bound is NaN only if all four are.
    float minX = g.c[0][0], maxX = minX, minY = g.c[0][1], maxY = minY;
    for (int32_t k = 1; k < 4; ++k) {
        minX = std::fmin(minX, g.c[k][0]);
        maxX = std::fmax(maxX, g.c[k][0]);
        minY = std::fmin(minY, g.c[k][1]);
        maxY = std::fmax(maxY, g.c[k][1]);
    }
    // A corner no integer holds (NaN, a camera moved past the range) gives a
    // bound held at the range's ends.
    g.vl = VM_TruncHeld32(minX);
    g.vt = VM_TruncHeld32(minY);
    g.vr = VM_TruncHeld32(maxX);
    g.vb = VM_TruncHeld32(maxY);
}

// Three sources feed the same structure: camera corners through the hook, the view rectangle
// turned about its centre, or the rounded upright rectangle. The edges are derived last, once
// whichever branch ran has set the corners.
ViewGeometry ComputeView(const RoomView& v)
{
    ViewGeometry g;
    if (g_GameHeader.majorVersion >= 2) {
        g.rotated = true;
        // If the hook is unset the corners and bounds stay zero. Each Edge value is then 0 for
        // finite points, so AllOutsideSomeEdge holds: instances count as outside this view and
        // none meets its boundary.
        if (g_pViewCameraCorners && g_pViewCameraCorners(v.cameraId, g.c)) SetBoundsFromCorners(g);
    } else if (v.angle > 0.0001f) {
        double a = -v.angle * 0.017453292;
        double ca = std::cos(a), sa = std::sin(a);
        double hw = v.width / 2.0, hh = v.height / 2.0;
        double cx = v.x + hw, cy = v.y + hh;
        // Half extents are rotated and added to the centre. A 200 by 100 view at (0, 0) with angle
        // 90 has centre (100, 50) and gets corners near (50, -50), (50, 150), (150, 150), (150,
        // -50), so its bounds are about 50..150 by -50..150.
        const double offsets[4][2] = {{-hw * ca + hh * sa, hw * sa + hh * ca},
                                      {hw * ca + hh * sa, -hw * sa + hh * ca},
                                      {hw * ca - hh * sa, -hw * sa - hh * ca},
                                      {-hw * ca - hh * sa, hw * sa - hh * ca}};
        for (int32_t k = 0; k < 4; ++k) {
            g.c[k][0] = static_cast<float>(cx + offsets[k][0]);
            g.c[k][1] = static_cast<float>(cy + offsets[k][1]);
        }
        SetBoundsFromCorners(g);
        g.rotated = true;
    } else {
        // The far edges round the sum, not the size, so both ends are rounded from their true
        // positions. In the default rounding mode halves go to the even number: x 10.5 with width
        // 100 gives 10 and 110.
        g.vl = VM_TruncHeld32(std::nearbyint(v.x));
        g.vt = VM_TruncHeld32(std::nearbyint(v.y));
        g.vr = VM_TruncHeld32(std::nearbyint(v.x + v.width));
        g.vb = VM_TruncHeld32(std::nearbyint(v.y + v.height));
        const float c[4][2] = {{float(g.vl), float(g.vt)}, {float(g.vr), float(g.vt)},
                               {float(g.vr), float(g.vb)}, {float(g.vl), float(g.vb)}};
        for (int32_t k = 0; k < 4; ++k) g.c[k][0] = c[k][0], g.c[k][1] = c[k][1];
    }
    // This must follow the corner assignments of all branches, since each edge is the difference
    // of two finished corners.
    for (int32_t k = 0; k < 4; ++k) {
        int32_t n = (k + 1) % 4;
        g.e[k][0] = g.c[n][0] - g.c[k][0];
        g.e[k][1] = g.c[n][1] - g.c[k][1];
    }
    return g;
}

void BoxCorners(const CInstance* i, float out[4][2])
{
    out[0][0] = i->m_bboxLeft, out[0][1] = i->m_bboxTop;
    out[1][0] = i->m_bboxRight, out[1][1] = i->m_bboxTop;
    out[2][0] = i->m_bboxRight, out[2][1] = i->m_bboxBottom;
    out[3][0] = i->m_bboxLeft, out[3][1] = i->m_bboxBottom;
}

// The comparisons are strict, so a box that only touches a bound still counts as meeting it.
bool BoxMissesBounds(const CInstance* i, const ViewGeometry& g)
{
    return i->m_bboxRight < g.vl || i->m_bboxLeft > g.vr || i->m_bboxBottom < g.vt || i->m_bboxTop > g.vb;
}

// Fires on every step the instance is outside; unlike the outside-room event, no flag remembers
// the previous step. The bounds reject first, and the edge test then catches a box that lies in an
// empty corner between a turned view and its enclosing bounds.
void OutsideView(CInstance* i, const ViewGeometry& g, int32_t sub)
{
    bool fire;
    if (SpriteOrMaskExists(i)) {
        UpdateBoundingBox(i);
        if (BoxMissesBounds(i, g)) {
            fire = true;
        } else {
            float corners[4][2];
            BoxCorners(i, corners);
            fire = g.rotated && g.AllOutsideSomeEdge(corners, 4);
        }
    } else if (i->m_x < g.vl || i->m_x > g.vr || i->m_y < g.vt || i->m_y > g.vb) {
        fire = true;
    } else {
        const float point[1][2] = {{i->m_x, i->m_y}};
        // A point exactly on an edge line counts as outside here, because the edge test accepts 0,
        // while a point on an upright view's bound counts as inside.
        fire = g.rotated && g.AllOutsideSomeEdge(point, 1);
    }
    if (fire) Perform_EventCatch(i, i, EVENT_OTHER, sub);
}

// An instance without sprite or mask has no extent to cross an edge with, so it gets no boundary
// event. A box wholly outside is rejected as well, which leaves that case to OutsideView.
void BoundaryView(CInstance* i, const ViewGeometry& g, int32_t sub)
{
    if (!SpriteOrMaskExists(i)) return;
    UpdateBoundingBox(i);
    if (BoxMissesBounds(i, g)) return;
    bool fire;
    if (!g.rotated) {
        // Fires unless the box is strictly within all four bounds. In a view of 0..640, a box from
        // 600 to 640 fires, while 600 to 639 does not if its top and bottom are also inside.
        fire = !(i->m_bboxRight < g.vr && i->m_bboxLeft > g.vl && i->m_bboxBottom < g.vb && i->m_bboxTop > g.vt);
    } else {
        float corners[4][2];
        BoxCorners(i, corners);
        bool anyInside = false;
        // The flag is set by a box corner strictly on the positive, outer side of some edge.
        // Together with the test below, the event needs a box that is not separated from the view
        // by an edge yet has a corner beyond one.
        for (int32_t k = 0; k < 4 && !anyInside; ++k)
            for (int32_t p = 0; p < 4 && !anyInside; ++p) anyInside = g.Edge(k, corners[p][0], corners[p][1]) > 0;
        fire = !g.AllOutsideSomeEdge(corners, 4) && anyInside;
    }
    if (fire) Perform_EventCatch(i, i, EVENT_OTHER, sub);
}

}  // namespace

void HandleStep(int32_t sub)
{
    PROFILER_SCOPE(HandleStep);
    int64_t stamp = Event_TakeStamp();
    EventOfListedType event(EVENT_STEP, sub);
    Event_ForEachListed(EVENT_STEP, sub, stamp, [sub, &event](CInstance* i, CObjectType* t) {
        Perform_EventListed(i, t, event.Of(t), EVENT_STEP, sub);
    });
}

void HandleAlarm()
{
    PROFILER_SCOPE(HandleAlarm);
    // One stamp serves all alarms, so an instance made by alarm 0's event is not counted down by a
    // later alarm in the same step.
    int64_t stamp = Event_TakeStamp();
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) {
        EventOfListedType event(EVENT_ALARM, a);
        Event_ForEachListed(EVENT_ALARM, a, stamp, [a, &event](CInstance* i, CObjectType* t) {
            // An alarm of 1 drops to 0 and fires; left at 0, it drops to -1 on the next step
            // without firing and then rests there. Only instances whose type is listed for alarm a
            // are counted down.
            if (i->m_alarms[a] >= 0) --i->m_alarms[a];
            if (i->m_alarms[a] == 0) Perform_EventListed(i, t, event.Of(t), EVENT_ALARM, a);
        });
    }
}

void HandleOther()
{
    PROFILER_SCOPE(HandleOther);
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    const float w = static_cast<float>(room->m_width), h = static_cast<float>(room->m_height);
    // Both edges of the room are inside. A NaN position fails the comparisons and so counts as
    // outside.
    auto pointInside = [w, h](const CInstance* i) { return 0 <= i->m_x && i->m_x <= w && 0 <= i->m_y && i->m_y <= h; };

    Event_ForEachListed(EVENT_OTHER, OTHER_OUTSIDE_ROOM, Event_TakeStamp(), [&](CInstance* i) {
        bool inside;
        if (SpriteOrMaskExists(i)) {
            UpdateBoundingBox(i);
            inside = i->m_bboxRight >= 0 && i->m_bboxLeft <= w && i->m_bboxBottom >= 0 && i->m_bboxTop <= h;
        } else {
            inside = pointInside(i);
        }
        // The flag makes the event fire on the crossing only: it is set on the first step outside,
        // suppresses the event while the instance stays out, and is cleared once it is back
        // inside.
        if (inside) {
            i->m_instanceFlags &= ~INSTANCE_OUTSIDE_ROOM;
        } else {
            if (!(i->m_instanceFlags & INSTANCE_OUTSIDE_ROOM)) Perform_EventCatch(i, i, EVENT_OTHER, OTHER_OUTSIDE_ROOM);
            i->m_instanceFlags |= INSTANCE_OUTSIDE_ROOM;
        }
    });

    // Here any part beyond the room's edges is enough, so this event also fires for an instance
    // entirely outside, and it repeats on each step.
    Event_ForEachListed(EVENT_OTHER, OTHER_INTERSECT_BOUNDARY, Event_TakeStamp(), [&](CInstance* i) {
        bool within;
        if (SpriteOrMaskExists(i)) {
            UpdateBoundingBox(i);
            within = i->m_bboxLeft >= 0 && i->m_bboxRight <= w && i->m_bboxTop >= 0 && i->m_bboxBottom <= h;
        } else {
            within = pointInside(i);
        }
        if (!within) Perform_EventCatch(i, i, EVENT_OTHER, OTHER_INTERSECT_BOUNDARY);
    });

    if (!room->m_viewsEnabled) return;
    // All view geometry is computed before the first view event, so an event that moves or hides a
    // view does not change the tests of the remaining views in this step.
    ViewGeometry views[8];
    bool visible[8];
    for (int32_t j = 0; j < 8; ++j) {
        visible[j] = room->m_views[j].visible;
        if (visible[j]) views[j] = ComputeView(room->m_views[j]);
    }
    int64_t stamp = Event_TakeStamp();
    for (int32_t j = 0; j < 8; ++j) {
        if (!visible[j]) continue;
        int32_t sub = OTHER_OUTSIDE_VIEW0 + j;
        Event_ForEachListed(EVENT_OTHER, sub, stamp, [&](CInstance* i) { OutsideView(i, views[j], sub); });
    }
    stamp = Event_TakeStamp();
    for (int32_t j = 0; j < 8; ++j) {
        if (!visible[j]) continue;
        int32_t sub = OTHER_BOUNDARY_VIEW0 + j;
        Event_ForEachListed(EVENT_OTHER, sub, stamp, [&](CInstance* i) { BoundaryView(i, views[j], sub); });
    }
}

void Instance_UpdateTimelines()
{
    CRoom* room = g_RunRoom;
    int64_t stamp = Event_TakeStamp();
    const TimelineHooks& h = g_TimelineHooks;
    if (room == nullptr || !h.exists || !h.momentCount || !h.momentTime || !h.findMoment || !h.findMomentAtOrBefore)
        return;
    for (CInstance* i = room->m_active.first; i;) {
        // The successor is taken first, because a moment may remove this instance from the active
        // list.
        CInstance* next = i->m_roomNext;
        InstancePathTimeline* p = i->m_pathTimeline;
        if (i->IsSkipped() || i->m_createStamp > stamp || !(i->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) ||
            p == nullptr || p->timelineIndex < 0 || !h.exists(p->timelineIndex) || h.momentCount(p->timelineIndex) <= 0) {
            i = next;
            continue;
        }
        // The step works from these copies; a moment that assigns the position or speed does not
        // alter which moments this step passes.
        const int32_t line = p->timelineIndex;
        const float pos = p->timelinePosition, speed = p->timelineSpeed;
        // A position or speed of no number, or a step to no number (an
        // infinite position stepped by the opposite infinity), passes no
        // moment (every search of it would give a wrong bound) and moves
        // nothing: the timeline goes on once the game gives it numbers again.
        if (std::isnan(pos + speed)) {
            i = next;
            continue;
        }
        const float prev = std::isnan(p->timelinePrevPosition) ? pos : p->timelinePrevPosition;
        // A moment may add or clear moments of its own timeline, which moves
        // the indices: the bound is looked up again after every moment, and
        // the next moment is found from the step of the one that ran. The
        // index it ran at holds it still only when it is inside the list (a
        // moment clearing those below it can leave the index past the end).
        const auto stillAt = [&h, line](int32_t m, int32_t at) {
            return m >= 0 && m < h.momentCount(line) && h.momentTime(line, m) == at;
        };
        // A moment that deletes its time line (or one before it) ends the
        // step's moments: the time line moved into the index is not this one.
        const void* running = h.identity ? h.identity(line) : nullptr;
        const auto gone = [&h, line, running] { return h.identity && h.identity(line) != running; };
        float end;
        if (speed >= 0) {
            // Forward, the moments in [pos, end) run: position 10 and speed 2.5 run those at 10,
            // 11 and 12, leaving 13 for the next step from 12.5. At speed 0 the span is [prev,
            // pos), so a position the game moved by hand still passes moments.
            end = speed == 0 ? pos : pos + speed;
            for (int32_t m = h.findMoment(line, speed == 0 ? prev : pos); m < h.findMoment(line, end);) {
                const int32_t at = h.momentTime(line, m);
                Perform_TimelineMoment(i, i, line, m);
                if (gone()) break;
                // If the moment at step 5 sat at index 2 and cleared one below it, it is now at
                // index 1; the lookup finds 1 and continues at 2, neither repeating nor skipping a
                // moment.
                m = stillAt(m, at) ? m + 1 : h.findMomentAtOrBefore(line, at) + 1;
            }
        } else {
            // Backwards the moments in (end, pos] run, highest first: the
            // one at or before the end is the first left out (the first at or
            // after it would leave out the lowest moment the step passes).
            end = pos + speed;
            for (int32_t m = h.findMomentAtOrBefore(line, pos); m > h.findMomentAtOrBefore(line, end);) {
                const int32_t at = h.momentTime(line, m);
                Perform_TimelineMoment(i, i, line, m);
                if (gone()) break;
                m = stillAt(m, at) ? m - 1 : h.findMoment(line, at) - 1;
            }
        }
        // A position assigned by a moment wins over the step's own end; the advance is stored only
        // when the position is unchanged.
        if (p->timelinePosition == pos) p->timelinePosition = end;
        p->timelinePrevPosition = pos;
        // Identity is checked before the line index is used again, since a deleted time line's
        // index may now name another one.
        if ((i->m_instanceFlags & INSTANCE_TIMELINE_LOOP) && !gone()) {
            int32_t count = h.momentCount(line);
            float lastTime = count > 0 ? static_cast<float>(h.momentTime(line, count - 1)) : 0;
            // The test is strict because a position equal to the last moment has not run it yet.
            // With the last moment at 30, position 30 runs it on the next step, and only then does
            // 31 wrap to 0. The overshoot is dropped in both directions.
            if (speed >= 0 && p->timelinePosition > lastTime) p->timelinePosition = 0;
            else if (speed < 0 && p->timelinePosition < 0) p->timelinePosition = lastTime;
        }
        i = next;
    }
}

void Event_BroadcastAsync(int32_t sub)
{
    // 64 has no name and is delivered; 65 and 76-79 are not.
    bool delivered = (sub >= ASYNC_IMAGE_LOADED && sub <= 64) || (sub >= ASYNC_IAP && sub <= ASYNC_SYSTEM_EVENT) ||
                     sub == ASYNC_AUDIO_PLAYBACK_ENDED;
    if (!delivered) return;
    // Sequences are served before the stamp below is taken, so their handling comes entirely
    // before the instance walk.
    if (g_pSequenceDispatchObjectEvent) g_pSequenceDispatchObjectEvent(g_RunRoom, EVENT_OTHER, sub);
    Event_ForEachListed(EVENT_OTHER, sub, Event_TakeStamp(), [sub](CInstance* i) {
        Perform_EventDirect(i, i, i->m_objectIndex, EVENT_OTHER, sub);
    });
}

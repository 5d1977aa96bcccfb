// The gesture framework: touch records, the recogniser list, the frame step
// and event dispatch (see IO_Gesture.h).
#include "input/IO_Gesture.h"

#include <algorithm>
#include <cmath>

#include "core/VM_Trunc.h"
#include "data/Header.h"
#include "input/IO_GestureTypes.h"
#include "input/IO_Mapping.h"
#include "input/IO_State.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Walk.h"
#include "platform/Timing.h"
#include "sys/os/OsServices.h"

// Runs the gesture step: it drops the last step's events, updates the touch history of the held
// devices, lets the recognisers run, then sends what they raised to instances. Recognisers only
// queue events, and the queue is walked once they have all run. A queued event borrows its
// recogniser's instance list, so finished recognisers are deleted after dispatch, not before. A
// held device that no recogniser follows then gets a new one, which first runs on the next step.
// Touches and recognisers are owned through raw pointers in g_IO.gestures; the queue, id counters
// and dpi live in s_gestureState.
int64_t (*g_pGestureNow)() = nullptr;

namespace {

struct GestureEventRecord {
    int32_t kind = -1;
    int32_t map = -1;
    const std::vector<int32_t>* instances = nullptr;
    // The list's length when the event was raised. The recogniser may append ids for a later event
    // of the same step: with 3 ids at drag end and 2 more added for the flick, the drag end walks
    // 3 and the flick 5.
    size_t count = 0;
    // The map's slot serial: event code may destroy event_data and make a
    // map of its own in the freed slot, which is not the queue's to destroy.
    uint32_t serial = 0;
};

// The module's state: events queued this step, id counters and the display's dpi.
struct GestureModuleState {
    std::vector<GestureEventRecord> events;

    // Counts up with each new press, so two presses of one device get different ids.
    // Gesture_FreeAll does not reset it.
    int32_t nextTouchId = 0;
    int32_t nextId = 0;
    int32_t handlerCount = -1;  // Gesture events in the game, -1 until counted
    float dpiX = 96.0f, dpiY = 96.0f;
};
GestureModuleState s_gestureState;

// Runs at the start of the next step rather than after dispatch, so maps stay allocated for a
// while after their events have run.
void GestureEvent_FreeAll()
{
    for (const GestureEventRecord& e : s_gestureState.events)
        if (e.map != -1) DsMap_DestroyIfSerial(e.map, e.serial);
    s_gestureState.events.clear();
}

// Adds up both forms of each sub-kind, so a game with only global handlers still has its gestures
// processed.
int32_t Gesture_CountHandlers()
{
    int32_t count = 0;
    for (int32_t kind = 0; kind < GESTURE_KIND_COUNT; ++kind)
        count += EventList_Count(EVENT_GESTURE, kind) + EventList_Count(EVENT_GESTURE, kind + GESTURE_GLOBAL_OFFSET);
    return count;
}

void Touch_Update(int64_t now)
{
    std::erase_if(g_IO.gestures.touches, [now](TouchRecord* t) {
        // A released touch stays in the list for one more step, so the recognisers of the step
        // that saw the release can still find it.
        if (t->released) {
            delete t;
            return true;
        }
        if (Gesture_DeviceHeld(t->device)) {
            int32_t x = 0, y = 0;
            Gesture_DevicePosition(t->device, &x, &y);
            t->AddSample(now, x, y);
        } else {
            t->released = true;
            t->releaseTime = now;
        }
        return false;
    });
    for (int32_t device = 0; device < GESTURE_DEVICES; ++device) {
        if (!Gesture_DeviceHeld(device)) continue;
        // The released record of a device pressed again was erased above, so the new press gets a
        // fresh record, id and history.
        const bool known = std::any_of(g_IO.gestures.touches.begin(), g_IO.gestures.touches.end(),
                                       [device](const TouchRecord* t) { return t->device == device; });
        if (known) continue;
        auto* t = new TouchRecord;
        t->device = device;
        t->touchId = s_gestureState.nextTouchId++;
        int32_t x = 0, y = 0;
        Gesture_DevicePosition(device, &x, &y);
        t->AddSample(now, x, y);
        t->start = *t->Latest();
        g_IO.gestures.touches.push_back(t);
    }
}

void Gesture_DispatchEvents()
{
    for (const GestureEventRecord& e : s_gestureState.events) {
        // Taken before any handler of this event runs. An instance created by one of them has a
        // later stamp and receives neither form of the event.
        const int64_t stamp = Event_TakeStamp();
        g_EventDataMap = e.map;
        const int32_t sub = Gesture_EventSubKind(e.kind, false);
        // Ids are looked up again at each turn because an earlier handler may have destroyed the
        // instance. The second bound covers a list that has become shorter since the raise.
        for (size_t k = 0; e.instances && k < e.count && k < e.instances->size(); ++k) {
            const int32_t id = (*e.instances)[k];
            CInstance* inst = id >= 0 ? Instance_FindById(id) : nullptr;
            if (!inst || inst->IsSkipped() || inst->m_createStamp > stamp || !inst->m_pObject ||
                !inst->m_pObject->HasEvent(EVENT_GESTURE, sub))
                continue;
            Perform_EventCatch(inst, inst, EVENT_GESTURE, sub);
        }
        const int32_t global = Gesture_EventSubKind(e.kind, true);
        Event_ForEachListed(EVENT_GESTURE, global, stamp,
                            [global](CInstance* i) { Perform_EventCatch(i, i, EVENT_GESTURE, global); });
        g_EventDataMap = -1;
    }
}

}  // namespace

// ---- touch records -----------------------------------------------------------

void TouchRecord::AddSample(int64_t time, int32_t x, int32_t y)
{
    TouchSample& s = ring[write];
    s.time = time;
    s.x = x;
    s.y = y;
    s.xInches = static_cast<float>(x) / Gesture_DpiX();
    s.yInches = static_cast<float>(y) / Gesture_DpiY();
    s.velocityX = s.velocityY = 0.0f;
    const int32_t at = write;
    write = (write + 1) % GESTURE_RING;
    // The slot at write is kept free, so write == oldest can only mean empty. A full ring gives up
    // its oldest sample here and holds GESTURE_RING - 1 of them.
    if (write == oldest) oldest = (oldest + 1) % GESTURE_RING;
    const int32_t before = PreviousIndex(at);
    if (before < 0) return;
    const TouchSample& p = ring[before];
    // Microseconds to seconds, giving inches per second: 48 pixels at 96 dpi in 20000 microseconds
    // is 0.5 / 0.02 = 25. The first sample, or one with the same time as the last, keeps velocity
    // 0.
    const float dt = static_cast<float>(time - p.time) / 1000000.0f;
    if (dt != 0.0f) {
        s.velocityX = (s.xInches - p.xInches) / dt;
        s.velocityY = (s.yInches - p.yInches) / dt;
    }
}

// GESTURE_RING is added before the modulo so that write == 0 wraps to the last slot instead of
// going negative.
int32_t TouchRecord::LatestIndex() const { return write == oldest ? -1 : (write + GESTURE_RING - 1) % GESTURE_RING; }

int32_t TouchRecord::PreviousIndex(int32_t i) const
{
    if (i < 0 || i == oldest || write == oldest) return -1;
    return (i + GESTURE_RING - 1) % GESTURE_RING;
}

const TouchSample* TouchRecord::Latest() const
{
    const int32_t i = LatestIndex();
    return i < 0 ? nullptr : &ring[i];
}

// ---- shared helpers ------------------------------------------------------------

CGesture::CGesture() : m_id(s_gestureState.nextId++) {}

// Safe to call from a recogniser's Process only because the step walks the list by index. The
// start time is set here, so a recogniser's time limits count from when it joined.
void Gesture_Append(CGesture* gesture, int64_t now)
{
    gesture->m_state = 0;
    gesture->m_startTime = gesture->m_lastTime = now;
    g_IO.gestures.list.push_back(gesture);
}

TouchRecord* Gesture_FindTouch(int32_t touchId)
{
    for (TouchRecord* t : g_IO.gestures.touches)
        if (t->touchId == touchId) return t;
    return nullptr;
}

float Gesture_DpiX() { return s_gestureState.dpiX; }
float Gesture_DpiY() { return s_gestureState.dpiY; }

float Gesture_DistanceInches(float dx, float dy)
{
    // Each axis is scaled by its own dpi before the length is taken: (96, 72) pixels at 96 dpi is
    // (1, 0.75), or 1.25 inches.
    const float x = dx / s_gestureState.dpiX, y = dy / s_gestureState.dpiY;
    return std::sqrt(x * x + y * y);
}

bool Gesture_DeviceHeld(int32_t device) { return IO_ButtonDown(1, device); }

void Gesture_DevicePosition(int32_t device, int32_t* x, int32_t* y)
{
    *x = IO_Frame().deviceX[device];
    *y = IO_Frame().deviceY[device];
}

void Gesture_RoomPosition(int32_t view, float x, float y, double* rx, double* ry)
{
    // Held at the ends of the range: a point at the edge of it reads back as a float just past it.
    const int32_t wx = VM_TruncHeld32(x), wy = VM_TruncHeld32(y);
    // The room mapping first: a view that has gone since the gesture found it
    // (hidden, or a room without it) maps nothing, and the point would read 0.
    int32_t ix = 0, iy = 0;
    IO_WindowToRoom(wx, wy, &ix, &iy);
    if (view != -1) IO_WindowToView(view, wx, wy, &ix, &iy);
    *rx = ix;
    *ry = iy;
}

void Gesture_GuiPosition(float x, float y, double* gx, double* gy)
{
    float fx = 0, fy = 0;
    IO_WindowToGUI(x, y, &fx, &fy);
    *gx = fx;
    *gy = fy;
}

// Stores ids, not pointers, since instances may be gone by dispatch. The point is in window
// coordinates and is tested in the room.
void Gesture_CollectInstances(int32_t sub, int32_t wx, int32_t wy, std::vector<int32_t>& ids, bool append)
{
    if (!append) ids.clear();
    const size_t before = ids.size();
    int32_t rx = 0, ry = 0;
    IO_WindowToRoom(wx, wy, &rx, &ry);
    const float x = static_cast<float>(rx), y = static_cast<float>(ry);
    Event_ForEachListed(EVENT_GESTURE, sub, Event_TakeStamp(), [&](CInstance* inst) {
        if (!inst->CollisionPoint(x, y, true)) return;
        // Only ids present before this call are compared: {5, 7} with 7 and 9 under the point
        // becomes {5, 7, 9}.
        if (append && std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(before), inst->m_id) !=
                          ids.begin() + static_cast<std::ptrdiff_t>(before))
            return;
        ids.push_back(inst->m_id);
    });
}

int32_t Gesture_NewMap() { return DsMap_CreateWithPairs(0); }

void Gesture_MapAdd(int32_t map, const char* key, double value) { DsMap_AddRealLocked(map, key, value); }

// Call it after the instances are collected, because the list's length is recorded now. The
// gesture must stay alive until dispatch, as the event points into it.
void Gesture_Raise(int32_t kind, int32_t map, CGesture* gesture)
{
    s_gestureState.events.push_back(
        {kind, map, &gesture->m_instances, gesture->m_instances.size(), DsMap_SlotSerial(map)});
}

// ---- public ----------------------------------------------------------------------

int32_t Gesture_EventSubKind(int32_t kind, bool global)
{
    // A flick (5) is 5 for an instance and 69 for the global form.
    if (kind < 0 || kind >= GESTURE_KIND_COUNT) return -1;
    return global ? kind + GESTURE_GLOBAL_OFFSET : kind;
}

void Gesture_ProcessTouches()
{
    if (g_GameHeader.majorVersion < 2) return;
    if (s_gestureState.handlerCount < 0) s_gestureState.handlerCount = Gesture_CountHandlers();
    if (s_gestureState.handlerCount <= 0) return;
    GestureEvent_FreeAll();
    const int64_t now = g_pGestureNow ? g_pGestureNow() : Timing_Time();
    s_gestureState.dpiX = Display_GetDPIX();
    s_gestureState.dpiY = Display_GetDPIY();
    Touch_Update(now);
    // Process may append to the list, which would invalidate iterators. The size is read again
    // each turn, so a recogniser appended here also runs in this step.
    for (size_t i = 0; i < g_IO.gestures.list.size(); ++i) {
        CGesture* g = g_IO.gestures.list[i];
        g->Process(now);
        // Set after Process, which therefore still sees the previous step's time and can work out
        // the step's length.
        g->m_lastTime = now;
    }
    Gesture_DispatchEvents();
    // State -1 marks a finished recogniser. Deleting it frees the instance list its events pointed
    // to, so this has to follow the dispatch.
    std::erase_if(g_IO.gestures.list, [](CGesture* g) {
        if (g->m_state != -1) return false;
        delete g;
        return true;
    });
    for (int32_t device = 0; device < GESTURE_DEVICES; ++device) {
        if (!Gesture_DeviceHeld(device)) continue;
        const bool followed = std::any_of(g_IO.gestures.list.begin(), g_IO.gestures.list.end(),
                                          [device](const CGesture* g) { return g->UsesTouch(device); });
        // A tap waiting for a second press still counts as following its device, so that press
        // goes to the tap and not to a new recogniser.
        if (followed) continue;
        int32_t x = 0, y = 0;
        Gesture_DevicePosition(device, &x, &y);
        Gesture_Append(Gesture_NewUnknown(device, x, y), now);
    }
    Gesture_DetectPinch(now);
    Gesture_DetectRotate(now);
}

void Gesture_FreeAll()
{
    for (CGesture* g : g_IO.gestures.list) delete g;
    g_IO.gestures.list.clear();
    // Works after the recognisers are gone because it reads only the map and serial of each event,
    // not the borrowed instance list.
    GestureEvent_FreeAll();
    for (TouchRecord* t : g_IO.gestures.touches) delete t;
    g_IO.gestures.touches.clear();
    s_gestureState.handlerCount = -1;
}

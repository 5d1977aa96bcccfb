// The gesture framework's records, shared by its modules: touch records with
// their sample rings, the recogniser base classes, and the helpers
// recognisers raise events through. The settings and the lists of touches and
// recognisers are the input state record's g_IO.gestures.
#pragma once

#include <cstdint>
#include <vector>

#include "input/IO_State.h"

constexpr int32_t GESTURE_RING = 64;
constexpr int32_t GESTURE_DEVICES = 10;

struct TouchSample {
    int64_t time = 0;
    int32_t x = 0, y = 0;
    float xInches = 0, yInches = 0;
    float velocityX = 0, velocityY = 0;
};

struct TouchRecord {
    int32_t device = 0, touchId = 0;
    TouchSample start;
    TouchSample ring[GESTURE_RING];
    int32_t write = 0, oldest = 0;
    bool released = false;
    int64_t releaseTime = -1;

    void AddSample(int64_t time, int32_t x, int32_t y);
    // Ring index of the newest sample, or -1 when empty.
    int32_t LatestIndex() const;
    // Ring index of the sample before index i, or -1 at the oldest.
    int32_t PreviousIndex(int32_t i) const;
    const TouchSample* Latest() const;
};

enum GestureRecogniserKind : int32_t {
    GESTURE_KIND_BASE = -1,
    GESTURE_KIND_UNKNOWN,
    GESTURE_KIND_TAP,
    GESTURE_KIND_DOUBLE_TAP,
    GESTURE_KIND_DRAG,
    GESTURE_KIND_PINCH,
    GESTURE_KIND_ROTATE
};

class CGesture {
public:
    CGesture();
    virtual ~CGesture() = default;
    CGesture(const CGesture&) = delete;
    CGesture& operator=(const CGesture&) = delete;
    virtual void Process(int64_t now) = 0;
    virtual bool UsesTouch(int32_t device) const = 0;
    virtual bool HasTouchId(int32_t touchId) const = 0;
    virtual int32_t TouchCount() const = 0;

    int32_t m_id;
    int32_t m_kind = GESTURE_KIND_BASE;
    std::vector<int32_t> m_instances;
    int32_t m_state = -2;
    int64_t m_startTime = -1, m_lastTime = 0;
};

// Appends a recogniser: state 0, start and last time now.
void Gesture_Append(CGesture* gesture, int64_t now);
TouchRecord* Gesture_FindTouch(int32_t touchId);
float Gesture_DistanceInches(float dx, float dy);
float Gesture_DpiX();
float Gesture_DpiY();
// Button 1 of the device held this frame, and its window position.
bool Gesture_DeviceHeld(int32_t device);
void Gesture_DevicePosition(int32_t device, int32_t* x, int32_t* y);
// Room position of a window point through the view (-1: the room mapping);
// GUI position through the room draw's transform.
void Gesture_RoomPosition(int32_t view, float x, float y, double* rx, double* ry);
void Gesture_GuiPosition(float x, float y, double* gx, double* gy);
// Fills (or, appending, extends without duplicates) the ids of instances
// under the window point whose type has Gesture event sub.
void Gesture_CollectInstances(int32_t sub, int32_t wx, int32_t wy, std::vector<int32_t>& ids, bool append);
// A new map under the data-structure lock, and one number entry.
int32_t Gesture_NewMap();
void Gesture_MapAdd(int32_t map, const char* key, double value);
// Queues event kind with the map for the recogniser's instances (as they are now).
void Gesture_Raise(int32_t kind, int32_t map, CGesture* gesture);

// The one-finger and two-finger parts.
CGesture* Gesture_NewUnknown(int32_t device, int32_t x, int32_t y);
void Gesture_DetectPinch(int64_t now);
void Gesture_DetectRotate(int64_t now);

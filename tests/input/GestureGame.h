// The game of the gesture tests: object 0 "pad" takes every instance-form
// Gesture event (sprite 0, 16x16, under the point), object 1 "all" every
// global-form one; each event is recorded with its map's values. Frames run
// on a virtual clock at 96 DPI with the devices held where a test says.
#pragma once

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Square16Sprite.h"
#include "data/Header.h"
#include "input/IO_Gesture.h"
#include "input/IO_GestureTypes.h"
#include "input/IO_Main.h"
#include "input/IO_Mapping.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"

namespace gesturetest {

struct GestureSeen {
    int32_t sub;
    int32_t instance;
    std::map<std::string, double> values;
};
inline std::vector<GestureSeen> s_gesturesSeen;
inline int64_t s_gestureClock = 0;

inline void RecordGesture(CInstance* self, CInstance*)
{
    GestureSeen seen{g_CurrentEventNumber, self->m_id, {}};
    if (const CDS_Map* map = DsMap_Get(g_EventDataMap))
        map->ForEach([&](const DsMapEntry* e) { seen.values[RValue_GetText(&e->key)] = e->value.val; });
    s_gesturesSeen.push_back(std::move(seen));
}

struct GestureGame : objtest::GameTest {
    CInstance* pad = nullptr;
    // What the two objects run for every Gesture event.
    virtual TCompiledEvent Handler() const { return RecordGesture; }
    void SetUp() override
    {
        GameTest::SetUp();
        square16::Install();
        std::vector<objtest::EventDef> local, global;
        for (int32_t kind = 0; kind < GESTURE_KIND_COUNT; ++kind) {
            local.push_back({EVENT_GESTURE, kind, Handler()});
            global.push_back({EVENT_GESTURE, kind + GESTURE_GLOBAL_OFFSET, Handler()});
        }
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"pad", -1, local}, objtest::ObjectDef{"all", -1, global}}));
        pad = Create(0, 100, 100);
        pad->m_spriteIndex = 0;
        Create(1);
        IO_ResetState();
        // The room and window mapping that an earlier test filled in (any
        // that attached the built-ins) would map the fingers through its views.
        g_IOMappingHooks = IOMappingHooks{};
        g_GameHeader.majorVersion = 2;
        s_gestureClock = 1000000;
        g_pGestureNow = [] { return s_gestureClock; };
        s_gesturesSeen.clear();
    }
    void TearDown() override
    {
        Gesture_FreeAll();
        g_pGestureNow = nullptr;
        g_IOMappingHooks = IOMappingHooks{};
        g_GameHeader.majorVersion = 0;
        square16::Remove();
        GameTest::TearDown();
    }
    // One frame (step microseconds later, 1/60 s by default) with these
    // devices held at these points.
    void Frame(std::initializer_list<std::tuple<int32_t, int32_t, int32_t>> held, int64_t step = 16667)
    {
        s_gestureClock += step;
        std::memset(IO_Frame().mouseHeld, 0, sizeof IO_Frame().mouseHeld);
        for (const auto& [device, x, y] : held) {
            IO_Frame().mouseHeld[device * 5] = 1;
            IO_Frame().deviceX[device] = x;
            IO_Frame().deviceY[device] = y;
        }
        Gesture_ProcessTouches();
        EXPECT_EQ(g_EventDataMap, -1);
    }
    void Idle(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) Frame({});
    }
    // The instance-form and global-form events seen, as sub-kinds.
    std::vector<int32_t> Local() const
    {
        std::vector<int32_t> out;
        for (const GestureSeen& s : s_gesturesSeen)
            if (s.sub < GESTURE_GLOBAL_OFFSET) out.push_back(s.sub);
        return out;
    }
    std::vector<int32_t> Global() const
    {
        std::vector<int32_t> out;
        for (const GestureSeen& s : s_gesturesSeen)
            if (s.sub >= GESTURE_GLOBAL_OFFSET) out.push_back(s.sub - GESTURE_GLOBAL_OFFSET);
        return out;
    }
    std::vector<const GestureSeen*> Of(int32_t sub) const
    {
        std::vector<const GestureSeen*> out;
        for (const GestureSeen& s : s_gesturesSeen)
            if (s.sub == sub) out.push_back(&s);
        return out;
    }
};

}  // namespace gesturetest

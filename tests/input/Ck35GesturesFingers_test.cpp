// Fingers as the window system reports them to a running game: the first
// finger down also presses the mouse (device 0), the others take devices 1
// and up. Three fingers, the first lifted while the others go on, then a
// fourth that presses the mouse again; a tap shorter than a frame; a second
// finger tapping while the first is held.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "EventRowLink.h"
#include "input/IO_Gesture.h"
#include "input/IO_State.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Dispatch.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

namespace {

struct Ck35GesturesFingersSeen {
    int32_t kind;
    std::map<std::string, double> values;
};
std::vector<Ck35GesturesFingersSeen> s_ck35GesturesFingersSeen;

void Ck35GesturesFingers_Event(CInstance*, CInstance*)
{
    Ck35GesturesFingersSeen seen{g_CurrentEventNumber - GESTURE_GLOBAL_OFFSET, {}};
    if (const CDS_Map* map = DsMap_Get(g_EventDataMap))
        map->ForEach([&](const DsMapEntry* e) { seen.values[RValue_GetText(&e->key)] = e->value.val; });
    s_ck35GesturesFingersSeen.push_back(std::move(seen));
}

constexpr EventRowKind kCk35GesturesFingersEvents[] = {
    {EVENT_GESTURE, GESTURE_TAP + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_DRAG_START + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_DRAG_END + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_PINCH_IN + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_PINCH_END + GESTURE_GLOBAL_OFFSET},
};
constexpr const char* kCk35GesturesFingersObjects[] = {"obj_ck35gestures_watch"};

std::vector<std::string>& Ck35GesturesFingers_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk35GesturesFingersObjects, kCk35GesturesFingersEvents);
    return names;
}

// A 320 x 240 room shown one to one in a window of that size.
struct Ck35GesturesFingers : RunnerEventGameTest {
    void SetUp() override
    {
        s_ck35GesturesFingersSeen.clear();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck35gestures"));
        PackGame g = EventGame_Make("Ck35Fingers", 320, 240, 1, Ck35GesturesFingers_RowNames());
        EventGame_AddObjects(g, kCk35GesturesFingersObjects, kCk35GesturesFingersEvents, nullptr);
        g.rooms = {EventGame_Room("ck35gestures_r0", 320, 240, {{10, 20, 0, 100001}})};
        ASSERT_NO_FATAL_FAILURE(
            WriteGame(g, EventRows_FillLink<Ck35GesturesFingers_RowNames, Ck35GesturesFingers_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        for (int32_t i = 0; i < 2; ++i) Run_Step();
    }
    static SDL_Event Mouse(uint32_t type, int32_t x, int32_t y)
    {
        SDL_Event e{};
        e.type = type;
        const uint32_t id = SDL_GetWindowID(SysWindow_Handle());
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = id, e.motion.which = SDL_TOUCH_MOUSEID, e.motion.x = x, e.motion.y = y;
        } else {
            e.button.windowID = id, e.button.which = SDL_TOUCH_MOUSEID, e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x, e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        return e;
    }
    static SDL_Event Finger(uint32_t type, int64_t finger, int32_t x, int32_t y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = finger;
        e.tfinger.x = static_cast<float>(x) / 320.0f;
        e.tfinger.y = static_cast<float>(y) / 240.0f;
        return e;
    }
    static void Send(std::initializer_list<SDL_Event> events)
    {
        for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        ProcessMessages();  // as the frame loop does between frames
    }
    // A finger that also drives the mouse: SDL queues the mouse's events first.
    static void MouseFinger(uint32_t type, int64_t finger, int32_t x, int32_t y)
    {
        const uint32_t button = type == SDL_FINGERDOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        Send({Mouse(SDL_MOUSEMOTION, x, y), Mouse(button, x, y), Finger(type, finger, x, y)});
    }
    static void Steps(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) Run_Step();
    }
    static std::vector<const Ck35GesturesFingersSeen*> Of(int32_t kind)
    {
        std::vector<const Ck35GesturesFingersSeen*> out;
        for (const Ck35GesturesFingersSeen& s : s_ck35GesturesFingersSeen)
            if (s.kind == kind) out.push_back(&s);
        return out;
    }
};

TEST_F(Ck35GesturesFingers, TheFirstFingerLiftedWhileTheOthersGoOn)
{
    MouseFinger(SDL_FINGERDOWN, 1, 50, 50);
    Send({Finger(SDL_FINGERDOWN, 2, 250, 50)});
    Send({Finger(SDL_FINGERDOWN, 3, 250, 200)});
    Run_Step();
    // The second finger comes straight towards the first: a pinch of devices 0 and 1.
    for (int32_t x : {240, 230, 220, 210}) {
        Send({Finger(SDL_FINGERMOTION, 2, x, 50)});
        Run_Step();
    }
    MouseFinger(SDL_FINGERUP, 1, 50, 50);
    Steps(2);
    ASSERT_EQ(Of(GESTURE_PINCH_START).size(), 1u);
    EXPECT_EQ(Of(GESTURE_PINCH_START)[0]->values.at("touch1"), 0);
    EXPECT_EQ(Of(GESTURE_PINCH_START)[0]->values.at("touch2"), 1);
    EXPECT_EQ(Of(GESTURE_PINCH_IN).size(), 2u);
    // Ended in the frame the first finger went, where it was last held.
    ASSERT_EQ(Of(GESTURE_PINCH_END).size(), 1u);
    EXPECT_EQ(Of(GESTURE_PINCH_END)[0]->values.at("touch1"), 0);
    EXPECT_EQ(Of(GESTURE_PINCH_END)[0]->values.at("rawposX1"), 50);
    EXPECT_EQ(Of(GESTURE_PINCH_END)[0]->values.at("rawposX2"), 210);
    // The first finger, still and lifted within the drag time, tapped.
    ASSERT_EQ(Of(GESTURE_TAP).size(), 1u);
    EXPECT_EQ(Of(GESTURE_TAP)[0]->values.at("touch"), 0);
    EXPECT_EQ(Of(GESTURE_TAP)[0]->values.at("rawposX"), 50);

    // The third finger moves on as device 2; a fourth finger presses the
    // mouse again and is device 0, tapping where it went down.
    for (int32_t y : {190, 180, 170, 160}) {
        Send({Finger(SDL_FINGERMOTION, 3, 250, y)});
        Run_Step();
    }
    MouseFinger(SDL_FINGERDOWN, 4, 100, 100);
    Run_Step();
    MouseFinger(SDL_FINGERUP, 4, 100, 100);
    Run_Step();
    Send({Finger(SDL_FINGERUP, 2, 210, 50), Finger(SDL_FINGERUP, 3, 250, 160)});
    Steps(12);
    ASSERT_EQ(Of(GESTURE_TAP).size(), 2u);
    EXPECT_EQ(Of(GESTURE_TAP)[1]->values.at("touch"), 0);
    EXPECT_EQ(Of(GESTURE_TAP)[1]->values.at("rawposX"), 100);
    EXPECT_EQ(Of(GESTURE_TAP)[1]->values.at("rawposY"), 100);
    const auto ends = Of(GESTURE_DRAG_END);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0]->values.at("touch"), 1);
    EXPECT_EQ(ends[0]->values.at("rawposX"), 210);
    EXPECT_EQ(ends[1]->values.at("touch"), 2);
    EXPECT_EQ(ends[1]->values.at("rawposY"), 160);
    EXPECT_TRUE(g_IO.gestures.list.empty());
    EXPECT_TRUE(g_IO.gestures.touches.empty());
}

// A finger down and up between two frames is never held: the mouse it
// pressed shows only as released, so no touch and no gesture. A second
// finger held for one frame while the first rests taps as device 1.
TEST_F(Ck35GesturesFingers, ShortTapsOfTheFirstAndOfASecondFinger)
{
    MouseFinger(SDL_FINGERDOWN, 5, 100, 100);
    MouseFinger(SDL_FINGERUP, 5, 100, 100);
    Steps(12);
    EXPECT_TRUE(s_ck35GesturesFingersSeen.empty());
    EXPECT_TRUE(g_IO.gestures.touches.empty());

    MouseFinger(SDL_FINGERDOWN, 6, 20, 20);
    Send({Finger(SDL_FINGERDOWN, 7, 200, 200)});
    Run_Step();
    Send({Finger(SDL_FINGERUP, 7, 200, 200)});
    Steps(30);
    MouseFinger(SDL_FINGERUP, 6, 20, 20);
    Steps(12);
    ASSERT_EQ(Of(GESTURE_TAP).size(), 1u);
    EXPECT_EQ(Of(GESTURE_TAP)[0]->values.at("touch"), 1);
    EXPECT_EQ(Of(GESTURE_TAP)[0]->values.at("rawposX"), 200);
    // The resting first finger became a drag by time, starting where it went down.
    ASSERT_EQ(Of(GESTURE_DRAG_START).size(), 1u);
    EXPECT_EQ(Of(GESTURE_DRAG_START)[0]->values.at("touch"), 0);
    EXPECT_EQ(Of(GESTURE_DRAG_START)[0]->values.at("rawposX"), 20);
    ASSERT_EQ(Of(GESTURE_DRAG_END).size(), 1u);
    EXPECT_EQ(Of(GESTURE_DRAG_END)[0]->values.at("isflick"), 0);
    for (int32_t device = 0; device < IO_DEVICE_COUNT; ++device) EXPECT_FALSE(IO_ButtonDown(1, device)) << device;
}

}  // namespace

// Gestures in a game run by the runner: the mouse and fingers come through
// the window's events, the room shows its left part through a view with a
// camera at twice the size, and the GUI is half the window; the global-form
// Gesture events read their maps from event_data.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "TestValues.h"
#include "input/IO_Gesture.h"
#include "input/IO_State.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

namespace {

using testval::Num;

struct Ck33GestRoomSeen {
    int32_t sub;
    int32_t instance;
    std::map<std::string, double> values;
};
std::vector<Ck33GestRoomSeen> s_ck33GestRoomSeen;

void Ck33GestRoom_Event(CInstance* self, CInstance*)
{
    Ck33GestRoomSeen seen{g_CurrentEventNumber, self->m_id, {}};
    if (const CDS_Map* map = DsMap_Get(g_EventDataMap))
        map->ForEach([&](const DsMapEntry* e) { seen.values[RValue_GetText(&e->key)] = e->value.val; });
    s_ck33GestRoomSeen.push_back(std::move(seen));
}

constexpr EventRowKind kCk33GestRoomEvents[] = {
    {EVENT_GESTURE, GESTURE_TAP},
    {EVENT_GESTURE, GESTURE_TAP + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_DRAG_START + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_DRAGGING + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_DRAG_END + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_PINCH_START + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_PINCH_IN + GESTURE_GLOBAL_OFFSET},
    {EVENT_GESTURE, GESTURE_PINCH_END + GESTURE_GLOBAL_OFFSET},
};
// The watcher has no sprite; the pad a 16 x 16 box around its position.
constexpr const char* kCk33GestRoomObjects[] = {"obj_ck33gest_watch", "obj_ck33gest_pad"};
constexpr int32_t kCk33GestRoomPad = 100002;

std::vector<std::string>& Ck33GestRoom_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk33GestRoomObjects, kCk33GestRoomEvents);
    return names;
}

// A 2000 x 1000 room with the pad at (1050, 530); view 0 shows (1000, 500)
// 160 x 120 of it over the whole 320 x 240 window.
struct Ck33GestRoom : RunnerEventGameTest {
    void SetUp() override
    {
        s_ck33GestRoomSeen.clear();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck33gest"));
        PackGame g = EventGame_Make("GestRoom", 320, 240, 1, Ck33GestRoom_RowNames());
        EventGame_AddObjects(g, kCk33GestRoomObjects, kCk33GestRoomEvents, nullptr);
        // One white 16 x 16 frame on a page of its own.
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(16, 16, 0, std::vector<uint8_t>(16 * 16 * 4, 0xFF));
        g.texturePages.push_back(page);
        PackTPageEntry entry;
        entry.sourceWidth = entry.sourceHeight = entry.targetWidth = entry.targetHeight = 16;
        entry.boundingWidth = entry.boundingHeight = 16;
        g.texturePageEntries = {entry};
        PackSprite box;
        box.name = "spr_ck33gest_box";
        box.frames = {0};
        box.width = box.height = 16;
        box.bboxRight = box.bboxBottom = 15;
        box.bboxMode = 2;
        box.collisionKind = 0;
        box.originX = box.originY = 8;
        g.sprites = {box};
        g.objects[1]->sprite = 0;
        PackRoom room =
            EventGame_Room("ck33gest_r0", 2000, 1000, {{10, 20, 0, 100001}, {1050, 530, 1, kCk33GestRoomPad}});
        room.flags = 1;  // views on
        PackRoomView view;
        view.x = 1000, view.y = 500, view.width = 160, view.height = 120;
        view.portX = 0, view.portY = 0, view.portWidth = 320, view.portHeight = 240;
        room.views = {view};
        g.rooms = {room};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck33GestRoom_RowNames, Ck33GestRoom_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        Real("display_set_gui_size", {Num(160), Num(120)});
        for (int32_t i = 0; i < 2; ++i) Run_Step();
    }
    void TearDown() override
    {
        RunnerEventGameTest::TearDown();
        g_IO.gui = GUISettings{};
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? -1.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    static SDL_Event Mouse(uint32_t type, int32_t x, int32_t y, uint32_t which = 0)
    {
        SDL_Event e{};
        e.type = type;
        const uint32_t id = SDL_GetWindowID(SysWindow_Handle());
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = id, e.motion.which = which, e.motion.x = x, e.motion.y = y;
        } else {
            e.button.windowID = id, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x, e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        return e;
    }
    static void Send(std::initializer_list<SDL_Event> events)
    {
        for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        ProcessMessages();  // as the frame loop does between frames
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
    // The first finger as the window system reports it: the mouse it moves
    // and presses first, then the finger itself.
    static void FirstFinger(uint32_t type, int32_t x, int32_t y)
    {
        const uint32_t mouse = type == SDL_FINGERDOWN ? SDL_MOUSEBUTTONDOWN
                               : type == SDL_FINGERUP ? SDL_MOUSEBUTTONUP
                                                      : SDL_MOUSEMOTION;
        if (mouse == SDL_MOUSEMOTION) Send({Mouse(mouse, x, y, SDL_TOUCH_MOUSEID), Finger(type, 1, x, y)});
        else
            Send({Mouse(SDL_MOUSEMOTION, x, y, SDL_TOUCH_MOUSEID), Mouse(mouse, x, y, SDL_TOUCH_MOUSEID),
                  Finger(type, 1, x, y)});
    }
    // The instances that received the instance form of Tap.
    static std::vector<int32_t> InstanceTaps()
    {
        std::vector<int32_t> out;
        for (const Ck33GestRoomSeen& s : s_ck33GestRoomSeen)
            if (s.sub == GESTURE_TAP) out.push_back(s.instance);
        return out;
    }
    // The global form of kind, as the watcher saw it.
    static std::vector<const Ck33GestRoomSeen*> Of(int32_t kind)
    {
        std::vector<const Ck33GestRoomSeen*> out;
        for (const Ck33GestRoomSeen& s : s_ck33GestRoomSeen)
            if (s.sub == kind + GESTURE_GLOBAL_OFFSET && s.instance != kCk33GestRoomPad) out.push_back(&s);
        return out;
    }
};

}  // namespace

// A click and a drag of the mouse: the maps' room positions go through the
// view's camera (window pixels are half a room unit, from (1000, 500)), where
// device_mouse_x reads the mouse, and their GUI positions are half the window's.
TEST_F(Ck33GestRoom, TheMouseTapsAndDragsInRoomAndGuiCoordinates)
{
    Send({Mouse(SDL_MOUSEMOTION, 100, 60), Mouse(SDL_MOUSEBUTTONDOWN, 100, 60)});
    Run_Step();
    EXPECT_EQ(Real("device_mouse_x", {Num(0)}), 1050);
    EXPECT_EQ(Real("device_mouse_y", {Num(0)}), 530);
    Send({Mouse(SDL_MOUSEBUTTONUP, 100, 60)});
    Run_Step();
    const auto taps = Of(GESTURE_TAP);
    ASSERT_EQ(taps.size(), 1u);
    const std::map<std::string, double> tap = {
        {"touch", 0},           {"posX", 1050},       {"posY", 530},         {"rawposX", 100},
        {"rawposY", 60},        {"guiposX", 50},      {"guiposY", 30},       {"viewstartposX", 1050},
        {"viewstartposY", 530}, {"guistartposX", 50}, {"rawstartposX", 100}, {"tapcount", 1},
    };
    for (const auto& [key, value] : tap) EXPECT_EQ(taps[0]->values.at(key), value) << key;
    // The instance form went to the pad under the point in the room.
    ASSERT_EQ(InstanceTaps().size(), 1u);
    EXPECT_EQ(InstanceTaps()[0], kCk33GestRoomPad);
    // A click at window (20, 20) is room (1010, 510): away from the pad.
    for (int32_t i = 0; i < 8; ++i) Run_Step();
    Send({Mouse(SDL_MOUSEMOTION, 20, 20), Mouse(SDL_MOUSEBUTTONDOWN, 20, 20)});
    Run_Step();
    Send({Mouse(SDL_MOUSEBUTTONUP, 20, 20)});
    Run_Step();
    ASSERT_EQ(Of(GESTURE_TAP).size(), 2u);
    EXPECT_EQ(Of(GESTURE_TAP)[1]->values.at("posX"), 1010);
    EXPECT_EQ(InstanceTaps().size(), 1u);

    // Held past the double-tap time, then moved 20 pixels a frame.
    s_ck33GestRoomSeen.clear();
    for (int32_t i = 0; i < 8; ++i) Run_Step();
    Send({Mouse(SDL_MOUSEMOTION, 100, 60), Mouse(SDL_MOUSEBUTTONDOWN, 100, 60)});
    for (int32_t x = 120; x <= 180; x += 20) {
        Run_Step();
        Send({Mouse(SDL_MOUSEMOTION, x, 60)});
    }
    Run_Step();
    Send({Mouse(SDL_MOUSEBUTTONUP, 180, 60)});
    Run_Step();
    ASSERT_EQ(Of(GESTURE_DRAG_START).size(), 1u);
    EXPECT_EQ(Of(GESTURE_DRAG_START)[0]->values.at("posX"), 1050);
    const auto dragging = Of(GESTURE_DRAGGING);
    ASSERT_EQ(dragging.size(), 3u);  // the first step made it a drag
    const auto& last = dragging[2]->values;
    EXPECT_EQ(last.at("posX"), 1090);
    EXPECT_EQ(last.at("diffX"), 10);
    EXPECT_EQ(last.at("rawdiffX"), 20);
    EXPECT_EQ(last.at("guiposX"), 90);
    EXPECT_EQ(last.at("guidiffX"), 10);
    EXPECT_EQ(last.at("viewstartposX"), 1050);
    ASSERT_EQ(Of(GESTURE_DRAG_END).size(), 1u);
    EXPECT_EQ(Of(GESTURE_DRAG_END)[0]->values.at("posX"), 1090);
}

// Two fingers as the window reports them, the first also moving the mouse:
// the first is device 0, the second device 1, and the second coming towards
// the first pinches, both fingers and the midpoint mapped through the camera.
TEST_F(Ck33GestRoom, TwoFingersPinchThroughTheView)
{
    FirstFinger(SDL_FINGERDOWN, 100, 100);
    Send({Finger(SDL_FINGERDOWN, 2, 300, 100)});
    Run_Step();
    for (int32_t x : {290, 280, 270, 260}) {
        Send({Finger(SDL_FINGERMOTION, 2, x, 100)});
        Run_Step();
    }
    Send({Finger(SDL_FINGERUP, 2, 260, 100)});
    Run_Step();
    FirstFinger(SDL_FINGERUP, 100, 100);
    Run_Step();
    const auto starts = Of(GESTURE_PINCH_START);
    ASSERT_EQ(starts.size(), 1u);
    const std::map<std::string, double> start = {
        {"touch1", 0},        {"touch2", 1},        {"posX1", 1050},      {"posY1", 550},
        {"rawposX1", 100},    {"guiposX1", 50},     {"posX2", 1140},      {"rawposX2", 280},
        {"guiposX2", 140},    {"midpointX", 1095},  {"midpointY", 550},   {"rawmidpointX", 190},
        {"guimidpointX", 95}, {"guimidpointY", 50}, {"relativescale", 1}, {"absolutescale", 1},
    };
    for (const auto& [key, value] : start) EXPECT_EQ(starts[0]->values.at(key), value) << key;
    const auto ins = Of(GESTURE_PINCH_IN);
    ASSERT_EQ(ins.size(), 2u);
    EXPECT_NEAR(ins[1]->values.at("absolutescale"), 160.0 / 180.0, 1e-5);
    EXPECT_EQ(ins[1]->values.at("posX2"), 1130);
    ASSERT_EQ(Of(GESTURE_PINCH_END).size(), 1u);
    EXPECT_EQ(Of(GESTURE_PINCH_END)[0]->values.at("midpointX"), 1095);
    // The still first finger, lifted within the drag time, taps; the second drags.
    ASSERT_EQ(Of(GESTURE_TAP).size(), 1u);
    EXPECT_EQ(Of(GESTURE_TAP)[0]->values.at("touch"), 0);
    EXPECT_EQ(Of(GESTURE_TAP)[0]->values.at("posX"), 1050);
    ASSERT_EQ(Of(GESTURE_DRAG_START).size(), 1u);
    EXPECT_EQ(Of(GESTURE_DRAG_START)[0]->values.at("touch"), 1);
}
